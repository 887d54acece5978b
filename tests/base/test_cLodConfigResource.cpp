/*
 * Checks LOD configuration from a single line up to files on disk. The line tests call the parser
 * directly and compare names, distances and markers. The load tests write ini files into a
 * temporary tree, then add an object to the instance pool, which makes the pool load the matching
 * configuration; the test level records each mesh and distance it is asked for. Files must
 * therefore be written before the object is added, and the record cleared before a reload.
 */
#include "engine/base/cLodConfigResource.h"

#include "base/instancePoolTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct tExpectedLevel {
    const char* mesh;  // NULL: a level without mesh
    float distance;
};

// The size check guards the indexing below, but a failed ASSERT leaves only this helper; the
// calling test goes on.
void expectLevels(const cLodConfigResource::tLodDesc& desc, const std::vector<tExpectedLevel>& expected)
{
    ASSERT_EQ(desc.levels.size(), expected.size()) << desc.name;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(desc.levels[i].hasMesh, expected[i].mesh != nullptr) << desc.name << " " << i;
        if (expected[i].mesh) {
            EXPECT_EQ(desc.levels[i].meshName, expected[i].mesh) << desc.name << " " << i;
        }
        EXPECT_EQ(desc.levels[i].distance, expected[i].distance) << desc.name << " " << i;
    }
}

TEST(LodConfigLine, DistancesShadowReflectionAndOffDistance)
{
    struct tCase {
        const char* line;
        std::vector<tExpectedLevel> levels;
        float off;
    };
    // Shadow and reflection entries are appended after the distances, marked by distance -3 and
    // -5. Their number picks a mesh: 0 is the plain name, 2 is the one ending in _lod2. "none"
    // appends a level without mesh, and a key with no value appends nothing.
    const tCase cases[] = {
        {"car = 10,20,30 shadow: 2", {{"car_lod1", 10}, {"car_lod2", 20}, {"car_lod3", 30}, {"car_lod2", -3}}, 0},
        {"car = 10 reflection: none", {{"car_lod1", 10}, {nullptr, -5}}, 0},
        {"car = 10 shadow: 0, reflection:  1, off: 500", {{"car_lod1", 10}, {"car", -3}, {"car_lod1", -5}}, 500},
        // The first "shadow" of the line is the name's: the entry after it is not read.
        {"carshadow = 10 shadow: 1", {{"carshadow_lod1", 10}}, 0},
        {"car = 10 shadow:, off:", {{"car_lod1", 10}}, 0},
        {"tree=5", {{"tree_lod1", 5}}, 0},
    };
    for (const tCase& c : cases) {
        const cLodConfigResource::tLodDesc desc = cLodConfigResource::parseLodDesc(c.line);
        EXPECT_TRUE(desc.hasName) << c.line;
        expectLevels(desc, c.levels);
        EXPECT_EQ(desc.offDistance, c.off) << c.line;
    }
    EXPECT_FALSE(cLodConfigResource::parseLodDesc("").hasName);
}

TEST(LodConfigLine, AShadowOrReflectionIndexBeyondTheDistancesIsRefused)
{
    // One distance allows only 0 and 1 as index. A refused entry is left out while the distance
    // before it is kept.
    for (const char* line : {"car = 10 shadow: 2", "car = 10 reflection: 7", "car = 10 shadow: -1"}) {
        // A fresh log per line, so that an earlier line's assert cannot satisfy the check.
        cCaptureLog log;
        const cLodConfigResource::tLodDesc desc = cLodConfigResource::parseLodDesc(line);
        expectLevels(desc, {{"car_lod1", 10}});
        EXPECT_TRUE(log.contains("ASSERT lodLevel < desc->nLodLevel")) << line;
    }
}

TEST(LodConfigLine, AnObjectFileNameIsReportedAndUsed)
{
    cCaptureLog log;
    const cLodConfigResource::tLodDesc desc = cLodConfigResource::parseLodDesc("car.kvo = 10");
    EXPECT_TRUE(log.contains("ASSERT strstr(nameTmp, \".kvo\") == NULL"));
    // The extension is not stripped: the suffix goes behind it.
    expectLevels(desc, {{"car.kvo_lod1", 10}});
}

TEST(LodConfigFile, TheFolderIsBetweenTheFirstAndTheLastSlash)
{
    cCaptureLog log;
    cLodConfigResource resource;
    // Only forward slashes count, so the backslash after "ini" does not start the folder. The
    // second name has none, which gives an empty folder and an assert.
    resource.setFilename("ini\\lod/cars/car1/car1.ini");
    EXPECT_EQ(resource.getFolder(), "cars/car1");
    resource.setFilename("ini\\lodtrees.ini");
    EXPECT_EQ(resource.getFolder(), "");
    EXPECT_TRUE(log.contains("ASSERT per != NULL"));
}

class LodConfigLoad : public ::testing::Test {
protected:
    // Adding "/set/crate" loads ini/lod/set/set.ini, the configuration the pool knows as
    // "/set/set".
    int32_t addCrate()
    {
        list = env.surfaces({"wood"}, &level);
        return env.pool->addObject(&list, "/set/crate");
    }

    // Declared first, so it exists before the kernel is built and until after it is destroyed.
    cCaptureLog log;
    cPoolTestKernel env;
    cPoolTestLevel level;
    cInstancePool::tSurfaceList list;
};

TEST_F(LodConfigLoad, TheModifierScalesDistancesButNotTheShadowAndReflectionMarkers)
{
    env.tmp.write("ini/lod/set/set.ini", "lod_modifier = 2\ncrate = 50,80 shadow: 1, reflection: none\n");
    level.mask = 1u << 7;
    const int32_t id = addCrate();

    // 50 and 80 are doubled, but the shadow marker stays -3 instead of becoming -6. The "none"
    // reflection has no mesh and so asks for no load.
    const std::vector<std::pair<std::string, float>> expected = {
        {"set/crate_lod1", 100.0f}, {"set/crate_lod2", 160.0f}, {"set/crate_lod1", -3.0f}};
    EXPECT_EQ(level.loaded, expected);
    // "none" takes the reflection level the owner's targets gave the surface.
    cLodData* lod = env.pool->getLodData(id, 0);
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->getGeometry(-5.0f), nullptr);
    EXPECT_EQ(env.pool->getLodConfig("/set/set")->getLodModifier(), 2.0f);
}

TEST_F(LodConfigLoad, AKeyWithoutValueWarnsAndKeepsTheDefault)
{
    // The missing "=" spoils only its own line: the crate line after it is still applied, with 50
    // unscaled.
    env.tmp.write("ini/lod/set/set.ini", "lod_modifier 2\ncrate = 50\n");
    addCrate();
    EXPECT_TRUE(log.contains("Key syntax error <lod_modifier> in <ini\\lod/set/set.ini>"));
    EXPECT_EQ(env.pool->getLodConfig("/set/set")->getLodModifier(), 1.0f);
    ASSERT_EQ(level.loaded.size(), 1u);
    EXPECT_EQ(level.loaded[0].second, 50.0f);
}

TEST_F(LodConfigLoad, AWholePlainFileGetsAScrambledTwinWhichIsReadOnlyInPlaceOfTheFile)
{
    std::filesystem::create_directories(env.tmp / "ini_bin/lod/set");
    env.tmp.write("ini/lod/set/set.ini", "crate = 50 // near\n");
    addCrate();
    const std::string twin = env.tmp.read("ini_bin/lod/set/set.dat");
    ASSERT_GE(twin.size(), 7u);
    EXPECT_EQ(twin.substr(0, 7), "KVR_INI");
    // 7 bytes of header, 19 of text and 1 more make 27, so the twin keeps the trailing comment and
    // the newline.
    EXPECT_EQ(twin.size(), 7u + std::string("crate = 50 // near\n").size() + 1);

    // Under "ini\" beside the plain file the twin is not read, whatever its time.
    env.tmp.write("ini/lod/set/set.dat", twin);
    env.tmp.write("ini/lod/set/set.ini", "crate = 70\n");
    level.loaded.clear();
    // The copied twin holds 50 and the plain file 70, so the distance loaded tells which was read.
    // This load also rewrites the twin under ini_bin from the new text.
    env.pool->getLodConfig("/set/set")->load();
    ASSERT_EQ(level.loaded.size(), 1u);
    EXPECT_EQ(level.loaded[0].second, 70.0f);

    // A damaged plain file is named and writes no twin; without the plain file the twin is read.
    env.tmp.write("ini/lod/set/set.ini", "crate = 70\ncra");
    level.loaded.clear();
    env.pool->getLodConfig("/set/set")->load();
    EXPECT_TRUE(log.contains("Config file <ini\\lod/set/set.ini> is damaged")) << log.all();
    // The size is that of the twin for the intact 70 file, 27 - 19 + 11 = 19 bytes: the damaged
    // load left it alone.
    EXPECT_EQ(env.tmp.read("ini_bin/lod/set/set.dat").size(), twin.size() - std::string("crate = 50 // near\n").size() +
                                                                   std::string("crate = 70\n").size());
    std::filesystem::remove(env.tmp / "ini/lod/set/set.ini");
    level.loaded.clear();
    env.pool->getLodConfig("/set/set")->load();
    ASSERT_EQ(level.loaded.size(), 1u);
    // 50 and not 70, because the file read is the older copy placed beside the plain file, not the
    // newer twin under ini_bin.
    EXPECT_EQ(level.loaded[0].second, 50.0f);
}

TEST_F(LodConfigLoad, AMissingFileAppliesNothingAndLogsNothing)
{
    addCrate();
    EXPECT_TRUE(level.loaded.empty());
    // A message naming the configuration path would contain "lod", so an object without a
    // configuration file must pass silently.
    EXPECT_FALSE(log.contains("lod"));
}

} // namespace
