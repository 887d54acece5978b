/*
 * Exercises the shader manager, which turns a short name into a cached shader object, prefixing a
 * folder to form the path and choosing a render state from the name. getShader looks the name up
 * or makes an entry, while createShader makes or redefines one with an explicit file, defines and
 * render state, putting the global defines first. The tests share a fixture that has the kernel
 * object lists ready before a test body makes shaders and drops the manager before the lists are
 * freed. They compare public results with the manager's own entries and globalDefines, with the
 * count in gShaderFileList and with the captured log.
 */
#include "engine/base/cShaderManager.h"

#include "engine/base/IShader.h"
#include "engine/base/cFileShader.h"
#include "engine/kernel/cConfigResourceRegistry.h"

#include "base/cConfigTestKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

class ShaderManager : public ::testing::Test {
protected:
    void SetUp() override { initKernelObjectLists(); }
    void TearDown() override
    {
        // The manager goes first because destroying its shaders takes them out of the kernel
        // lists, which must still exist at that moment.
        manager.reset();
        freeKernelObjectLists();
    }

    // The shader must be a cFileShader, since the cast is used unchecked. Its name is the path
    // with the folder but without the extension, such as "shaders/sky".
    static std::string pathOf(IShader* shader) { return dynamic_cast<cFileShader*>(shader)->getName(); }
    // Copies the C strings into std::string, so that tests compare the text and order of the
    // defines rather than their pointers.
    static std::vector<std::string> definesOf(IShader* shader)
    {
        std::vector<std::string> defines;
        for (int i = 0; i < shader->getNumDefines(); ++i)
            defines.push_back(shader->getDefines()[i]);
        return defines;
    }
    // Keeps the order of the entries, which lets tests tell an entry redefined in place from one
    // removed and appended.
    std::vector<std::string> entryNames() const
    {
        std::vector<std::string> names;
        for (const cShaderManager::tShaderEntry& entry : manager->entries)
            names.push_back(entry.name);
        return names;
    }

    cConfigTestKernel env;
    cCaptureLog log;
    // Made after the lists, so that its shaders register and its end unregisters them.
    std::unique_ptr<cShaderManager> manager = std::make_unique<cShaderManager>();
};

TEST_F(ShaderManager, SkyAskedTwiceIsOneShaderReadFromTheShaderFolder)
{
    // The name passed to getShader has neither folder nor extension. The path gains "shaders/" at
    // once, while ".shader" is not part of the stored name and matters only when the file is read.
    env.tmp.write("shaders/sky.shader", "float4 main() : COLOR { return 0; }");
    IShader* sky = manager->getShader("sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(manager->getShader("sky"), sky);
    EXPECT_EQ(manager->entries.size(), 1u);
    EXPECT_EQ(sky->classId, ClassID::SHADER);
    EXPECT_EQ(sky->getRenderState(), 2);
    EXPECT_EQ(sky->getNumDefines(), 0);
    EXPECT_EQ(pathOf(sky), "shaders/sky");
    EXPECT_EQ(gShaderFileList->count, 1);

    // Not read until its user preloads it.
    auto* resource = dynamic_cast<IRenderResource*>(sky);
    EXPECT_EQ(resource->getStateFlags(), 0);
    EXPECT_EQ(sky->getSource(), nullptr);
    sky->preload();
    EXPECT_STREQ(sky->getSource(), "float4 main() : COLOR { return 0; }");
    EXPECT_EQ(resource->getStateFlags(), IRenderResource::RESOURCE_LOADED);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

struct tNameCase {
    const char* name;
    int32_t renderState;
};
// Matching is case-sensitive: "flare" gives 18 but "Flare" falls to 3, the result for names that
// fit no rule. Some words count anywhere in the name and others only at its start or as the whole
// name: "additive_display" gives 10, "xflare" gives 3, and "glass" gives 7 while "glass2" gives 3.
// Where several rules fit, one overrides: "flare_additive" gives 18, not the 10 of "my_additive".
const tNameCase kNameCases[] = {
    {"complex", 3},         {"display", 1},         {"flatdisplay_x", 1},   {"displayflare", 1},
    {"my_additive", 10},    {"additive_display", 10}, {"flare", 18},        {"flare_additive", 18},
    {"xflare", 3},          {"Flare", 3},           {"glass", 7},           {"decal", 7},
    {"cursor", 7},          {"window_notexture", 7}, {"glass2", 3},         {"sky", 2},
    {"Sky", 3},             {"particle", 17},       {"polygonemitter", 4},  {"sparkemitter", 19},
    {"flat", 6},            {"spotShadow", 9},      {"spotshadow", 3},      {"window", 21},
    {"windows", 3},
};

TEST_F(ShaderManager, NameChoosesTheRenderStateAndLaterTestsWin)
{
    // Each name is tried on the static rule and on a shader made by getShader, so a difference
    // between the two would show.
    for (const tNameCase& c : kNameCases) {
        EXPECT_EQ(cShaderManager::renderStateForName(c.name), c.renderState) << c.name;
        IShader* shader = manager->getShader(c.name);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->getRenderState(), c.renderState) << c.name;
    }
    // Names differing only in case, such as "sky" and "Sky", have entries of their own, so there
    // are as many entries as table rows.
    EXPECT_EQ(manager->entries.size(), std::size(kNameCases));
}

TEST_F(ShaderManager, CreateShaderAddsGlobalDefinesThenItsOwnAndItsRenderState)
{
    IShader* early = manager->getShader("early");
    manager->addGlobalShaderDefine("SHADOW");
    manager->addGlobalShaderDefine("MULTI_RENDER_TARGET");
    // A global define that is already present is dropped, so the list stays at two and keeps the
    // order of first addition.
    manager->addGlobalShaderDefine("SHADOW");
    EXPECT_EQ(manager->globalDefines, (std::vector<std::string>{"SHADOW", "MULTI_RENDER_TARGET"}));

    // The list ends at the null pointer. "SHADOW" already comes from the global defines and is not
    // added again, which leaves four defines: two global ones, then "REFLECTION" and "CUBE".
    const char* defines[] = {"REFLECTION", "SHADOW", "CUBE", nullptr};
    // The first name is the cache key and the second names the file, so "car" is found later
    // although its path ends in "car_body".
    manager->createShader("car", "car_body", defines, 7);
    IShader* car = manager->getShader("car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(pathOf(car), "shaders/car_body");
    EXPECT_EQ(definesOf(car), (std::vector<std::string>{"SHADOW", "MULTI_RENDER_TARGET", "REFLECTION", "CUBE"}));
    EXPECT_EQ(car->getRenderState(), 7);

    // 255 keeps the file shader's own FLAT: the name's render state is getShader's business.
    manager->createShader("sky", "sky", nullptr, 255);
    EXPECT_EQ(manager->getShader("sky")->getRenderState(), 3);
    EXPECT_EQ(definesOf(manager->getShader("sky")), (std::vector<std::string>{"SHADOW", "MULTI_RENDER_TARGET"}));
    // Global defines reach only shaders made afterwards by createShader.
    EXPECT_EQ(early->getNumDefines(), 0);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

// A material made before keeps its shader pointer: the shader made again under that name is
// the same object, now read from the new file with the new defines and render state.
TEST_F(ShaderManager, CreateShaderUnderACachedNameRedefinesTheShaderOfItsEntry)
{
    // Entries on both sides of "sky" show that redefining keeps its position: a removal followed
    // by an append would give "first", "last", "sky".
    manager->getShader("first");
    IShader* heldByAMaterial = manager->getShader("sky");
    manager->getShader("last");
    ASSERT_EQ(gShaderFileList->count, 3);
    // Sets the loaded flag by hand, without any file, so that the zero flags further down prove
    // that createShader dropped the loaded state.
    dynamic_cast<cFileShader*>(heldByAMaterial)->setStateFlags(IRenderResource::RESOURCE_LOADED);
    const char* defines[] = {"NIGHT", nullptr};
    manager->createShader("sky", "sky_night", defines, 9);
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"first", "sky", "last"}));
    EXPECT_EQ(gShaderFileList->count, 3);
    IShader* sky = manager->getShader("sky");
    EXPECT_EQ(sky, heldByAMaterial);
    EXPECT_EQ(pathOf(sky), "shaders/sky_night");
    EXPECT_EQ(definesOf(sky), std::vector<std::string>{"NIGHT"});
    EXPECT_EQ(sky->getRenderState(), 9);
    // Not loaded any more: the next draw reads the new file.
    EXPECT_EQ(dynamic_cast<cFileShader*>(sky)->getStateFlags(), 0);
    EXPECT_EQ(sky->getSource(), nullptr);
}

TEST_F(ShaderManager, RemovingAShaderDeletesItAndMovesTheLastEntryIn)
{
    manager->getShader("a");
    manager->getShader("b");
    manager->getShader("c");
    // Names are compared exactly, so "A" does not hit "a", and an unknown name is ignored without
    // touching the entries.
    manager->removeShaderByName("A");
    manager->removeShaderByName("missing");
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"a", "b", "c"}));
    // The last entry fills the gap instead of the rest shifting down: a, b, c becomes c, b.
    // Positions in the list are therefore not stable across a removal.
    manager->removeShaderByName("a");
    EXPECT_EQ(entryNames(), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(gShaderFileList->count, 2);

    manager.reset();
    EXPECT_EQ(gShaderFileList->count, 0);
}

TEST_F(ShaderManager, ShaderFolderIsReplacedOrCleared)
{
    manager->setShaderFolder("fx/hlsl");
    EXPECT_EQ(pathOf(manager->getShader("a")), "fx/hlsl/a");
    // A null folder leaves the bare name, without even a leading slash, whereas "fx/hlsl" above
    // had its separator added by the manager.
    manager->setShaderFolder(nullptr);
    EXPECT_EQ(pathOf(manager->getShader("b")), "b");
    env.tmp.write("c.bin", "xyz");
    size_t size = 0;
    // Unlike getShader, this call takes the file name with its extension. The caller owns the
    // returned buffer and releases it with std::free.
    char* bytes = manager->readShaderFile("c.bin", size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, size), "xyz");
    std::free(bytes);
}

TEST_F(ShaderManager, ReadShaderFileGivesTheWholeFileOrNullWithSizeZero)
{
    // The length is given explicitly because the text holds a zero byte: 13 characters, then the
    // zero, 0xff and the newline make 16. A read that treated the file as a C string would stop at
    // 13.
    const std::string content("sampler tex0;\0\xff\n", 16);
    env.tmp.write("shaders/common.fxh", content);
    // Starts at a wrong value so that the size seen later must have been written by the call.
    size_t size = 99;
    char* bytes = manager->readShaderFile("common.fxh", size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, size), content);
    std::free(bytes);

    size = 99;
    EXPECT_EQ(manager->readShaderFile("missing.fxh", size), nullptr);
    EXPECT_EQ(size, 0u);

    env.tmp.write("shaders/empty.fxh", "");
    size = 99;
    bytes = manager->readShaderFile("empty.fxh", size);
    // An empty file differs from a missing one by its non-null buffer. Both report size 0, so
    // callers must test the pointer to tell them apart.
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(size, 0u);
    std::free(bytes);
}

TEST_F(ShaderManager, GlobalDefinesRefuseNullAndA256th)
{
    manager->addGlobalShaderDefine(nullptr);
    EXPECT_TRUE(log.contains("ASSERT ASSERT define != NULL")) << log.all();
    EXPECT_TRUE(manager->globalDefines.empty());

    // D0 to D254 fill all 255 places without a report; the next new define is the first to be
    // refused.
    for (int i = 0; i < 255; ++i)
        manager->addGlobalShaderDefine(("D" + std::to_string(i)).c_str());
    EXPECT_FALSE(log.contains("nGlobalDefine")) << log.all();
    manager->addGlobalShaderDefine("D255");
    EXPECT_TRUE(log.contains("ASSERT ASSERT nGlobalDefine < 255")) << log.all();
    // The one-byte count must not wrap to 0.
    ASSERT_EQ(manager->globalDefines.size(), 255u);
    // "D0" is already stored, so even a full list raises no second assertion: the duplicate is
    // recognised before the limit matters.
    manager->addGlobalShaderDefine("D0");
    EXPECT_EQ(log.count("nGlobalDefine < 255"), 1);

    manager->createShader("all", "all", nullptr, 255);
    IShader* all = manager->getShader("all");
    EXPECT_EQ(all->getNumDefines(), 255);
    EXPECT_STREQ(all->getDefines()[254], "D254");
}

TEST_F(ShaderManager, OverlongNamesAreCutToTheirBuffers)
{
    // "shaders/" and 300 letters: cut to 259 characters, then to the shader's 127.
    const std::string name(300, 'n');
    // The path would have 8 + 300 = 308 characters. Each of the two cuts logs one error and one
    // failed assertion, hence the counts of 2 below.
    IShader* shader = manager->getShader(name.c_str());
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(pathOf(shader), ("shaders/" + name).substr(0, 127));
    EXPECT_EQ(log.count("ERR Buffer too small!"), 2) << log.all();
    EXPECT_EQ(log.count("ASSERT ASSERT FAILED"), 2) << log.all();
    // The cache keeps the name as asked.
    EXPECT_EQ(manager->getShader(name.c_str()), shader);

    log.lines.clear();
    const std::string fits(119, 'f');  // "shaders/" + 119 = 127 characters
    EXPECT_EQ(pathOf(manager->getShader(fits.c_str())), "shaders/" + fits);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

} // namespace
