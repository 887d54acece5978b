/*
 * Reads and writes compiled shader stages as binary files, one per key, in a folder that belongs
 * to one build of the program. store flattens a stage through cWriter and load takes the same
 * fields back through cReader in the same order, so the two bodies have to change together.
 * cReader remembers a failed read, which lets load run on through a damaged file and reject it by
 * a few checks instead of one after each field. The handles of names are left out of the file and
 * made anew after a complete read. A store that creates the folder also removes surplus folders of
 * other builds.
 */
#include "platform/gfx/cGfxShaderDiskCache.h"

#include "platform/gfx/cGfxConstantTable.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <elf.h>
#include <link.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char MAGIC[4] = {'K', 'V', 'S', 'C'};
// Raised when the layout of a file changes.
constexpr uint32_t FORMAT = 2;
// No stage comes near this; a larger file is not one of ours.
constexpr std::uintmax_t MAX_FILE_SIZE = 16u << 20;

// Xors each byte in before the multiplication (64-bit FNV-1a) and lets the product wrap. The
// result names the file, so after a change here load would no longer find what was stored before.
uint64_t hashKey(const std::string& key)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Callback for dl_iterate_phdr: appends the identity to the string behind data in lower-case hex,
// two digits a byte, so 20 bytes give 40 digits. The non-zero return ends the walk after the first
// object whether or not a note was found; without one the string stays as it was.
int findBuildIdentity(dl_phdr_info* info, size_t, void* data)
{
    auto* identity = static_cast<std::string*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        const auto* at = reinterpret_cast<const uint8_t*>(info->dlpi_addr + header.p_vaddr);
        const uint8_t* const end = at + header.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const uint8_t* name = at + sizeof(ElfW(Nhdr));
            // Name and description are each padded to four bytes while their sizes in the header
            // are not, hence the rounding: a size of 5 takes up (5 + 3) & ~3 = 8 bytes.
            const uint8_t* description = name + ((note->n_namesz + 3) & ~3u);
            at = description + ((note->n_descsz + 3) & ~3u);
            // at already stands on the next note, so a note that reaches past the segment is
            // dropped before its name or description is read.
            if (at > end)
                break;
            // The name's size of 4 counts its terminating zero, and the comparison takes in that
            // byte too.
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                static const char DIGITS[] = "0123456789abcdef";
                for (uint32_t b = 0; b < note->n_descsz; ++b) {
                    *identity += DIGITS[description[b] >> 4];
                    *identity += DIGITS[description[b] & 15];
                }
                return 1;
            }
        }
    }
    // The program is the first object listed: a library's identity would not do.
    return 1;
}

// Collects a file's bytes in memory; numbers go in with the machine's own byte order, which
// cReader expects back.
class cWriter {
public:
    void bytes(const void* data, size_t size)
    {
        const auto* at = static_cast<const char*>(data);
        text.append(at, size);
    }
    void u8(uint8_t value) { bytes(&value, 1); }
    void u32(uint32_t value) { bytes(&value, 4); }
    // The length goes first and no terminator follows, so text holding zero bytes comes back
    // intact.
    void string(const std::string& value)
    {
        u32(static_cast<uint32_t>(value.size()));
        bytes(value.data(), value.size());
    }

    std::string text;
};

// Every read checks what is left: a short or damaged file fails, never reads
// past its end.
class cReader {
public:
    // Keeps pointers into data, which therefore has to outlive the reader unchanged.
    explicit cReader(const std::string& data) : at(data.data()), end(data.data() + data.size()) {}

    // Copies all size bytes or none: on failure out keeps what the caller put there, so u8 and u32
    // answer 0.
    bool bytes(void* out, size_t size)
    {
        if (static_cast<size_t>(end - at) < size)
            return fail();
        std::memcpy(out, at, size);
        at += size;
        return true;
    }
    uint8_t u8()
    {
        uint8_t value = 0;
        bytes(&value, 1);
        return value;
    }
    uint32_t u32()
    {
        uint32_t value = 0;
        bytes(&value, 4);
        return value;
    }
    std::string string()
    {
        const uint32_t size = u32();
        if (!ok || static_cast<size_t>(end - at) < size) {
            fail();
            return std::string();
        }
        std::string value(at, size);
        at += size;
        return value;
    }
    // A count of records of at least minimum bytes each that the rest of the file
    // can hold.
    uint32_t count(size_t minimum)
    {
        const uint32_t value = u32();
        // Dividing what is left, rather than multiplying the count, cannot overflow. With 48 bytes
        // left and records of at least 24, a count of 3 fails before load resizes a vector by it.
        if (static_cast<size_t>(end - at) / minimum < value) {
            fail();
            return 0;
        }
        return value;
    }
    bool atEnd() const { return ok && at == end; }
    bool good() const { return ok; }

private:
    // Moving to the end makes later reads of one byte or more fail too, so nothing is taken from
    // the middle of a record after an error.
    bool fail()
    {
        ok = false;
        at = end;
        return false;
    }

    const char* at;
    const char* end;
    bool ok = true;
};

// A folder named as a build's identity (hexadecimal digits).
bool namedAsBuild(const std::string& name)
{
    // Keeps pruning away from folders with ordinary names: both the cache's own folder and a
    // candidate for removal must pass.
    return name.size() >= 16 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

cGfxShaderDiskCache::cGfxShaderDiskCache(std::string path) : folder(std::move(path)) {}

std::string cGfxShaderDiskCache::defaultFolder()
{
    std::string base;
    // A relative XDG_CACHE_HOME is passed over like an unset one, and HOME is tried instead.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && home[0])
        base = std::string(home) + "/.cache";
    std::string identity;
    dl_iterate_phdr(findBuildIdentity, &identity);
    if (base.empty() || identity.empty())
        return std::string();
    return base + "/kovrane/shaders/" + identity;
}

void cGfxShaderDiskCache::pruneOtherBuilds() const
{
    namespace fs = std::filesystem;
    const fs::path own(folder);
    if (!namedAsBuild(own.filename().string()))
        return;
    // The error_code forms report through error instead of throwing. is_directory and
    // last_write_time overwrite it inside the loop, but increment sets it afresh before the
    // condition looks at it again.
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, fs::path>> others;
    for (fs::directory_iterator entry(own.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (entry->is_directory(error) && namedAsBuild(name) && name != own.filename().string())
            others.emplace_back(entry->last_write_time(error), entry->path());
    }
    // Newest first, so the folders to go start at index KEPT_OTHER_BUILDS: with 3 kept and 5
    // found, the last two are removed.
    std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = KEPT_OTHER_BUILDS; i < others.size(); ++i)
        fs::remove_all(others[i].second, error);
}

bool cGfxShaderDiskCache::exists() const
{
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

// An empty folder would put the path in the root directory, so load and store turn back before
// calling this.
std::string cGfxShaderDiskCache::entryPath(const std::string& key) const
{
    char name[24];
    std::snprintf(name, sizeof(name), "%016llx", static_cast<unsigned long long>(hashKey(key)));
    return folder + "/" + name;
}

std::shared_ptr<const tShaderStage> cGfxShaderDiskCache::load(const std::string& key) const
{
    if (folder.empty())
        return nullptr;
    const std::string path = entryPath(key);
    std::error_code error;
    // A missing file shows up here as an error, the ordinary miss. The size limit is tested before
    // the content is read into memory.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > MAX_FILE_SIZE)
        return nullptr;
    std::ifstream file(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    cReader reader(data);
    char magic[sizeof(MAGIC)] = {};
    reader.bytes(magic, sizeof(magic));
    // good() matters for an empty key, which the empty string of a failed read would equal.
    if (std::memcmp(magic, MAGIC, sizeof(MAGIC)) != 0 || reader.u32() != FORMAT || reader.string() != key ||
        !reader.good())
        return nullptr;

    auto stage = std::make_shared<tShaderStage>();
    stage->pixel = reader.u8() != 0;
    stage->plainGlobals = reader.u8() != 0;
    stage->writesTarget0 = reader.u8() != 0;
    stage->writtenTargets = reader.u8();
    stage->blockSize = reader.u32();
    stage->glsl = reader.string();
    // 24 is the smallest constant record: 4 bytes for the length of an empty name, 4 for the
    // offset, 4 single bytes and three 4-byte numbers. The 8 and 5 below are reckoned the same
    // way, and all three change with the layout.
    stage->constants.resize(reader.count(24));
    for (tShaderConstant& constant : stage->constants) {
        constant.name = reader.string();
        constant.offset = reader.u32();
        // The raw byte is kept so that the check below can reject an unknown type; FLOAT only
        // fills the field until then.
        const uint8_t baseType = reader.u8();
        constant.baseType = baseType <= tShaderConstant::BOOL ? static_cast<tShaderConstant::tBaseType>(baseType)
                                                              : tShaderConstant::FLOAT;
        constant.rows = reader.u8();
        constant.columns = reader.u8();
        constant.rowMajor = reader.u8() != 0;
        constant.arraySize = reader.u32();
        constant.arrayStride = reader.u32();
        constant.matrixStride = reader.u32();
        if (baseType > tShaderConstant::BOOL || constant.rows < 1 || constant.rows > 4 || constant.columns < 1 ||
            constant.columns > 4)
            return nullptr;
    }
    stage->samplers.resize(reader.count(8));
    for (tShaderSampler& sampler : stage->samplers) {
        sampler.name = reader.string();
        sampler.index = reader.u32();
    }
    stage->varyings.resize(reader.count(5));
    for (tShaderVarying& varying : stage->varyings) {
        varying.semantic = reader.string();
        varying.components = reader.u8();
    }
    // Bytes left over fail as well as bytes missing. Names are interned only after this check, so
    // a rejected file adds none.
    if (!reader.atEnd())
        return nullptr;
    // Handles are this process's own.
    for (tShaderConstant& constant : stage->constants)
        constant.nameId = internConstantName(constant.name.c_str());
    for (tShaderSampler& sampler : stage->samplers)
        sampler.nameId = internConstantName(sampler.name.c_str());
    return stage;
}

bool cGfxShaderDiskCache::store(const std::string& key, const tShaderStage& stage) const
{
    if (folder.empty())
        return false;
    cWriter writer;
    writer.bytes(MAGIC, sizeof(MAGIC));
    writer.u32(FORMAT);
    writer.string(key);
    writer.u8(stage.pixel);
    writer.u8(stage.plainGlobals);
    writer.u8(stage.writesTarget0);
    writer.u8(stage.writtenTargets);
    writer.u32(stage.blockSize);
    writer.string(stage.glsl);
    writer.u32(static_cast<uint32_t>(stage.constants.size()));
    for (const tShaderConstant& constant : stage.constants) {
        writer.string(constant.name);
        writer.u32(constant.offset);
        writer.u8(constant.baseType);
        writer.u8(constant.rows);
        writer.u8(constant.columns);
        writer.u8(constant.rowMajor);
        writer.u32(constant.arraySize);
        writer.u32(constant.arrayStride);
        writer.u32(constant.matrixStride);
    }
    writer.u32(static_cast<uint32_t>(stage.samplers.size()));
    for (const tShaderSampler& sampler : stage.samplers) {
        writer.string(sampler.name);
        writer.u32(sampler.index);
    }
    writer.u32(static_cast<uint32_t>(stage.varyings.size()));
    for (const tShaderVarying& varying : stage.varyings) {
        writer.string(varying.semantic);
        writer.u8(varying.components);
    }

    std::error_code error;
    // True only when a folder was made, so pruning does not run with every store. A failure needs
    // no test here: the temporary file then cannot be opened and store returns false.
    if (std::filesystem::create_directories(folder, error))
        pruneOtherBuilds();
    static std::atomic<uint32_t> written{0};
    const std::string path = entryPath(key);
    // The process id and the counter keep two processes or two threads that store the same key
    // from writing into one temporary file.
    const std::string temporary = path + "." + std::to_string(getpid()) + "." + std::to_string(written++) + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        // flush brings out an error such as a full disk while it can still be answered; the
        // destructor would close the file without reporting it.
        if (!file || !file.write(writer.text.data(), static_cast<std::streamsize>(writer.text.size())) ||
            !file.flush()) {
            file.close();
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    // The block above has closed the file by now. The rename replaces an entry of the same name,
    // so of two keys with one hash the last stored remains.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace platform
