/*
 * Stores compiled shader stages in files and reads them back, checking what the disk cache serves,
 * what it refuses and which folders it removes. The stages come from compiledStage, which runs the
 * real compiler on LIGHTS_SHADER or SAMPLED_SHADER, and most tests work in a cTempFolder of their
 * own. A key goes through store to the file named by entryPath and comes back through load, which
 * answers null for anything it cannot serve. Several tests write to that file or folder directly
 * between the two calls, so they depend on the entry's layout and on the folders' modification
 * times.
 */
#include "platform/gfx/cGfxShaderDiskCache.h"

#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxShaderCompiler.h"

#include "lightsShader.h"
#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace platform;

// Samplers, varyings and a matrix beside the lights shader's structures and
// arrays.
const char* const SAMPLED_SHADER = R"(
float4x4 matWorld;
float2 offsets[4];
sampler2D tex0;
samplerCUBE tex1 : register(s2);
struct VS_OUTPUT { float4 position : POSITION; float2 uv : TEXCOORD0; float3 normal : TEXCOORD1; };
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(position, matWorld);
    output.uv = uv + offsets[3];
    output.normal = position.xyz;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(VS_OUTPUT input) : COLOR0 { return tex2D(tex0, input.uv) + texCUBE(tex1, input.normal); }
#endif
)";

// Compiles one stage for shader model 3 and hands back only its shared description. Answers null
// when the compile fails, so each caller asserts on the pointer before using it.
std::shared_ptr<const tShaderStage> compiledStage(bool pixel, const char* source = LIGHTS_SHADER)
{
    const D3DXMACRO macros[] = {{pixel ? "PIXEL_SHADER" : "VERTEX_SHADER", "1"}, {nullptr, nullptr}};
    cGfxShaderCode* code = nullptr;
    const HRESULT result = compileShader(source, static_cast<uint32_t>(std::strlen(source)), macros, nullptr, "main",
                                         pixel ? "ps_3_0" : "vs_3_0", 0, &code, nullptr, nullptr);
    if (FAILED(result) || !code)
        return nullptr;
    // The shared pointer keeps the stage alive after the code object is released on the next line.
    std::shared_ptr<const tShaderStage> stage = code->getStage();
    code->release();
    return stage;
}

// Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives an
// empty string, not an error.
std::string readCacheFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The stream is a temporary, so it is flushed and closed at the end of
// the statement and a load that follows sees all the data.
void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// Compares field by field, so a failure names the field and the constant. The size checks are
// ASSERTs because the loops index both lists with one counter; they leave only this function, and
// the calling test goes on.
void expectSameStage(const tShaderStage& read, const tShaderStage& written)
{
    EXPECT_EQ(read.pixel, written.pixel);
    EXPECT_EQ(read.glsl, written.glsl);
    EXPECT_EQ(read.blockSize, written.blockSize);
    EXPECT_EQ(read.plainGlobals, written.plainGlobals);
    EXPECT_EQ(read.writesTarget0, written.writesTarget0);
    ASSERT_EQ(read.constants.size(), written.constants.size());
    for (size_t i = 0; i < read.constants.size(); ++i) {
        const tShaderConstant &a = read.constants[i], &b = written.constants[i];
        EXPECT_EQ(a.name, b.name);
        // The nameId is the handle that a table built from the stage answers, so it has to survive
        // the trip through the file as well.
        EXPECT_EQ(a.nameId, b.nameId) << a.name;
        EXPECT_EQ(a.offset, b.offset) << a.name;
        EXPECT_EQ(a.baseType, b.baseType) << a.name;
        EXPECT_EQ(a.rows, b.rows) << a.name;
        EXPECT_EQ(a.columns, b.columns) << a.name;
        EXPECT_EQ(a.rowMajor, b.rowMajor) << a.name;
        EXPECT_EQ(a.arraySize, b.arraySize) << a.name;
        EXPECT_EQ(a.arrayStride, b.arrayStride) << a.name;
        EXPECT_EQ(a.matrixStride, b.matrixStride) << a.name;
    }
    ASSERT_EQ(read.samplers.size(), written.samplers.size());
    for (size_t i = 0; i < read.samplers.size(); ++i) {
        EXPECT_EQ(read.samplers[i].name, written.samplers[i].name);
        EXPECT_EQ(read.samplers[i].nameId, written.samplers[i].nameId);
        EXPECT_EQ(read.samplers[i].index, written.samplers[i].index);
    }
    ASSERT_EQ(read.varyings.size(), written.varyings.size());
    for (size_t i = 0; i < read.varyings.size(); ++i) {
        EXPECT_EQ(read.varyings[i].semantic, written.varyings[i].semantic);
        EXPECT_EQ(read.varyings[i].components, written.varyings[i].components);
    }
}

}  // namespace

TEST(GfxShaderDiskCache, AStoredStageReadsBackWholeAndItsTableFindsItsConstants)
{
    cTempFolder folder;
    // The folder inside the temporary one is not made yet: exists() stays false until a store
    // creates it.
    const cGfxShaderDiskCache cache(folder / "shaders");
    EXPECT_FALSE(cache.exists());
    int keys = 0;
    // Summed over all four stages and checked at the end, so the test cannot pass with the sampler
    // and varying comparisons having run over empty lists only.
    size_t samplers = 0, varyings = 0;
    for (const char* source : {LIGHTS_SHADER, SAMPLED_SHADER})
        for (const bool pixel : {false, true}) {
            const std::shared_ptr<const tShaderStage> compiled = compiledStage(pixel, source);
            ASSERT_NE(compiled, nullptr);
            // Two sources times two stages give \"key 0\" to \"key 3\", so each store makes an
            // entry of its own and the load before it must miss.
            const std::string key = "key " + std::to_string(keys++);
            samplers += compiled->samplers.size();
            varyings += compiled->varyings.size();
            EXPECT_EQ(cache.load(key), nullptr) << "nothing stored yet";
            ASSERT_TRUE(cache.store(key, *compiled));
            const std::shared_ptr<const tShaderStage> read = cache.load(key);
            ASSERT_NE(read, nullptr);
            expectSameStage(*read, *compiled);

            // The table is built from the stage that was read, while the expected names and
            // handles come from the compiled one.
            cGfxConstantTable table(read);
            for (const tShaderConstant& constant : compiled->constants)
                EXPECT_EQ(table.getConstantByName(0, constant.name.c_str()), constant.nameId) << constant.name;
            for (const tShaderSampler& sampler : compiled->samplers)
                EXPECT_EQ(table.getSamplerIndex(sampler.nameId), static_cast<int>(sampler.index)) << sampler.name;
        }
    EXPECT_TRUE(cache.exists());
    EXPECT_GT(samplers, 0u);
    EXPECT_GT(varyings, 0u);
}

// The file holds its whole key: one stored under another key (a hash both
// share) is not served.
TEST(GfxShaderDiskCache, AnEntryIsServedOnlyForItsOwnKey)
{
    cTempFolder folder;
    const cGfxShaderDiskCache cache(folder.path);
    const std::shared_ptr<const tShaderStage> compiled = compiledStage(true);
    ASSERT_NE(compiled, nullptr);
    ASSERT_TRUE(cache.store("1\nmain\n\nfloat4 main() : COLOR0 { return 1; }", *compiled));
    // Differs from the stored key by one macro line only.
    const std::string other = "1\nmain\nEXTRA=\n\nfloat4 main() : COLOR0 { return 1; }";
    // Copying the file to the other key's path brings about the shared hash without having to find
    // two such keys.
    std::filesystem::copy_file(cache.entryPath("1\nmain\n\nfloat4 main() : COLOR0 { return 1; }"),
                               cache.entryPath(other));
    EXPECT_EQ(cache.load(other), nullptr);
}

TEST(GfxShaderDiskCache, ADamagedEntryIsAMissAndStoringAgainMendsIt)
{
    cTempFolder folder;
    const cGfxShaderDiskCache cache(folder.path);
    const std::shared_ptr<const tShaderStage> compiled = compiledStage(false);
    ASSERT_NE(compiled, nullptr);
    const std::string key = "vertex";
    ASSERT_TRUE(cache.store(key, *compiled));
    const std::string path = cache.entryPath(key);
    const std::string whole = readCacheFile(path);
    // Makes sure the cuts below reach past the first 64 bytes, and that the offsets damaged later
    // lie inside the file.
    ASSERT_GT(whole.size(), 64u);

    // Cut anywhere: nothing is read past the end, and no part of a stage is
    // served.
    for (size_t size = 0; size < whole.size(); size += (size < 64 ? 1 : 37)) {
        writeFile(path, whole.substr(0, size));
        EXPECT_EQ(cache.load(key), nullptr) << "cut at " << size;
    }
    // One change to a good entry: the bytes are written over the file's contents from the given
    // offset.
    struct tDamage {
        const char* what;
        size_t at;
        std::string bytes;
    };
    // The strings with zero bytes are built with an explicit length, since a plain literal would
    // end at the first zero.
    const tDamage damages[] = {
        {"another magic", 0, "XXXX"},
        {"another format", 4, std::string("\x7f\0\0\0", 4)},
        {"a key longer than the file", 8, std::string("\xff\xff\xff\x0f", 4)},
        {"a byte more at the end", whole.size(), "!"},
    };
    for (const tDamage& damage : damages) {
        std::string damaged = whole;
        // The count is limited to what follows the offset. At offset 0 four bytes replace four and
        // the size stays the same; at the end of the file the count is 0, so the extra byte is
        // appended.
        damaged.replace(damage.at, std::min(damage.bytes.size(), damaged.size() - damage.at), damage.bytes);
        writeFile(path, damaged);
        EXPECT_EQ(cache.load(key), nullptr) << damage.what;
    }

    // Storing over the damaged file must succeed and give the same bytes as the first time, so
    // writing a stage is repeatable.
    ASSERT_TRUE(cache.store(key, *compiled));
    ASSERT_NE(cache.load(key), nullptr);
    EXPECT_EQ(readCacheFile(path), whole);
}

TEST(GfxShaderDiskCache, AFolderThatCannotBeMadeStoresNothingAndServesNothing)
{
    cTempFolder folder;
    // A regular file in the place of a parent folder makes it impossible to create
    // \"file/shaders\" below it.
    writeFile(folder / "file", "a file where the folder would go");
    const std::shared_ptr<const tShaderStage> compiled = compiledStage(true);
    ASSERT_NE(compiled, nullptr);
    // The second path is empty, which is also what defaultFolder answers when it finds no cache
    // folder.
    for (const std::string& path : {folder / "file/shaders", std::string()}) {
        const cGfxShaderDiskCache cache(path);
        EXPECT_FALSE(cache.store("key", *compiled)) << path;
        EXPECT_EQ(cache.load("key"), nullptr) << path;
        EXPECT_FALSE(cache.exists()) << path;
    }
}

// Each build has a folder of its own under the user's cache, so no other build's entries are read.
TEST(GfxShaderDiskCache, TheFolderIsThisBuildsUnderTheUsersCache)
{
    // The variables as they were come back when the test ends.
    struct tSaved {
        const char* name;
        // Tells a variable that was not set from one that was set to nothing, so that the first is
        // unset again instead of left empty.
        bool had;
        std::string value;
        explicit tSaved(const char* variable) : name(variable), had(std::getenv(variable) != nullptr)
        {
            // The value is copied, because the pointer from getenv may not stay valid once setenv
            // changes the variable.
            value = had ? std::getenv(variable) : "";
        }
        // Runs in the destructor, so the environment is also put back when the ASSERT below leaves
        // the test early.
        ~tSaved() { had ? setenv(name, value.c_str(), 1) : unsetenv(name); }
    } cache("XDG_CACHE_HOME"), home("HOME");

    setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
    const std::string folder = cGfxShaderDiskCache::defaultFolder();
    const std::string prefix = "/somewhere/cache/kovrane/shaders/";
    ASSERT_EQ(folder.compare(0, prefix.size(), prefix), 0) << folder;
    // What follows the prefix must be lower-case hexadecimal digits only, which also means a
    // single folder name, as a slash would be found by the check.
    const std::string identity = folder.substr(prefix.size());
    EXPECT_GE(identity.size(), 16u);
    EXPECT_EQ(identity.find_first_not_of("0123456789abcdef"), std::string::npos) << identity;

    // An empty XDG_CACHE_HOME counts as not set, so the path falls back to .cache under HOME with
    // the same identity.
    setenv("XDG_CACHE_HOME", "", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(cGfxShaderDiskCache::defaultFolder(), "/home/someone/.cache/kovrane/shaders/" + identity);
    unsetenv("HOME");
    EXPECT_EQ(cGfxShaderDiskCache::defaultFolder(), "") << "no cache folder: the cache is off";
}

// A build that makes its folder removes the other builds' folders beside it but for the newest
// few; what does not look like a build's folder stays, and a build whose folder exists already
// removes nothing.
TEST(GfxShaderDiskCache, AFirstStoreOfABuildKeepsOnlyTheNewestOtherBuildsFolders)
{
    namespace fs = std::filesystem;
    cTempFolder base;
    // Forty times one hexadecimal digit, a name that passes for a build's folder.
    const auto build = [](char digit) { return std::string(40, digit); };
    const fs::file_time_type now = fs::file_time_type::clock::now();
    for (int i = 0; i < 5; ++i) {
        const std::string other = base / build(static_cast<char>('0' + i));
        fs::create_directories(other);
        std::ofstream(other + "/0123456789abcdef") << "stage";
        // Set after the file is written, because creating a file in a folder renews the folder's
        // own time. Build 0 becomes 10 hours old and build 4 becomes 6 hours old.
        fs::last_write_time(other, now - std::chrono::hours(10 - i));  // '4' the newest
    }
    // The name is not made of hexadecimal digits, so it must survive the pruning whatever its age.
    fs::create_directories(base / "notes");
    const std::shared_ptr<const tShaderStage> compiled = compiledStage(true);
    ASSERT_NE(compiled, nullptr);

    const cGfxShaderDiskCache cache(base / build('f'));
    // This store creates the folder of build f, and that is what sets off the pruning.
    ASSERT_TRUE(cache.store("1\nmain\n\nfloat4 main() : COLOR0 { return 1; }", *compiled));
    // The three newest remain: builds 2, 3 and 4, which are 8, 7 and 6 hours old. Builds 0 and 1
    // are removed.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fs::exists(base / build(static_cast<char>('0' + i))), i >= 2) << "build " << i;
    EXPECT_TRUE(fs::exists(base / "notes"));

    fs::create_directories(base / build('a'));
    // At 20 hours this is the oldest of the other builds, so a second pruning would remove it
    // first.
    fs::last_write_time(base / build('a'), now - std::chrono::hours(20));
    ASSERT_TRUE(cache.store("1\nmain\n\nfloat4 main() : COLOR0 { return 0; }", *compiled));
    EXPECT_TRUE(fs::exists(base / build('a'))) << "the folder was there: nothing pruned";
    // The second store leaves the entry of the first in place.
    EXPECT_NE(cache.load("1\nmain\n\nfloat4 main() : COLOR0 { return 1; }"), nullptr);
}
