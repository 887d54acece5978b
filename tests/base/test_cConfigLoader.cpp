/*
 * Checks how cConfigLoader turns a path into a config resource: a prefix picks a row of the kind
 * table, and the row either yields a resource or logs why it gives null. One table of paths and
 * expected rows drives both of these tests. The tests that need a real resource first install a
 * replay kind as a kernel factory. The resource then arrives unloaded, and the caller sets its
 * base, calls load and deletes it, which takes it out of the global registry. Until then,
 * reloadAll applies its file again.
 */
#include "engine/base/cConfigLoader.h"

#include "engine/base/cConfigReader.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/cConfigResourceRegistry.h"

#include "base/cConfigTestKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What a configured engine object looks like to the test kind.
struct cTarget : IBase {
    int value = 0;
};

// A kind in the common shape: a reader per load, one key with its default, pushed into the base.
class cTestConfigResource : public IConfigResource {
public:
    void load() override
    {
        auto* reader = gKernel->create<cConfigReader>(ClassID::CONFIG_READER);
        // Without a reader the load ends here, so neither the target nor the loads counter
        // changes.
        if (!KV_ASSERT(UNITTEST, reader != NULL))
            return;
        reader->load(filename, false);
        const int value = reader->getInt("value", -1);
        // The int was copied out before this, so nothing below needs the reader any more.
        releaseObject(reader);
        // A resource with no base still reads its file and counts the load; it just has nowhere to
        // put the value.
        if (base)
            static_cast<cTarget*>(base)->value = value;
        ++loads;
    }
    void setBase(IBase* object) override { base = object; }
    void addBaseNamed(const char*, IBase*) override {}

    int loads = 0;
};

class ConfigLoader : public ::testing::Test {
protected:
    // gtest builds the members below before SetUp and destroys them after TearDown, so the object
    // lists are made and freed while env is alive.
    void SetUp() override { initKernelObjectLists(); }
    void TearDown() override { freeKernelObjectLists(); }

    void installReplayKind()
    {
        // Replaces the factory for this class ID, so the loader's replay row now makes a
        // cTestConfigResource. The static_cast in the tests relies on that.
        env.kernel.factory(ClassID::REPLAY_CONFIG_RESOURCE) = kernelFactory<cTestConfigResource>;
    }

    cConfigTestKernel env;
    // The expected strings hold function, kind and text, so these fields have to be captured.
    cCaptureLog log{ILog::FIELD_KIND | ILog::FIELD_FUNCTION | ILog::FIELD_TEXT};
    cConfigLoader loader;
};

struct tPrefixCase {
    const char* path;
    int row; // 1-based row of the kind table; 0 when no prefix matches
};

// Separator and letter case both count: "ini/options.ini" is row 2 but "ini\options.ini" is 0. A
// prefix may end inside a name, so "ini\lodge.ini" falls into row 9 along with
// "ini\lod_trees.ini".
const tPrefixCase kPrefixCases[] = {
    {"ini\\level_1.ini", 1},
    {"ini/level_1.ini", 0},
    {"INI\\level_1.ini", 0},
    {"ini/options.ini", 2},
    {"ini\\options.ini", 0},
    {"ini/material/car.ini", 3},
    {"ini\\camera_free.ini", 4},
    {"ini\\camera_white.ini", 5},
    {"ini\\camera_follow2.ini", 6},
    {"ini\\anim_car.ini", 7},
    {"ini\\lights_day.ini", 8},
    {"ini\\lod_trees.ini", 9},
    {"ini\\lodge.ini", 9},
    {"ini\\physics_material\\x", 10},
    {"ini\\physics_material\\ice.ini", 10},
    {"ini\\replay.ini", 11},
    {"ini\\environment\\day.ini", 12},
    {"ini/physics_car.ini", 13},
    {"ini/physics.ini", 13},
    {"ini/physics_material/ice.ini", 13},
    {"ini\\physics_car.ini", 0},
    {"ini\\score.ini", 14},
    {"ini\\score.ini.bak", 14},
    {"ini\\Score.ini", 0},
    {"ini\\menu.ini", 15},
    {"ini\\cars\\car1.ini", 16},
    {"ini\\spark_big.ini", 17},
    {"ini\\smoke.ini", 18},
    {"ini\\physics.ini", 19},
    {"ini\\gameWindows.ini", 20},
    {"ini\\gamewindows.ini", 0},
    {"ini\\fakePostEffect.ini", 21},
    {"ini\\simblockLight_a.ini", 22},
    {"ini", 0},
    {"", 0},
};

} // namespace

TEST_F(ConfigLoader, PrefixChoosesTheFirstMatchingRow)
{
    // The rows in the table run up to 22 and are used as indexes into kinds, so a different table
    // size has to stop the test.
    ASSERT_EQ(cConfigLoader::NUM_KINDS, 22);
    // findKind answers a 0-based index, or -1 for no match. Adding 1 gives the table's numbering,
    // where -1 becomes row 0.
    for (const tPrefixCase& c : kPrefixCases)
        EXPECT_EQ(cConfigLoader::findKind(c.path) + 1, c.row) << c.path;
}

TEST_F(ConfigLoader, EveryRowWithoutItsKindAnswersNullAndSaysWhy)
{
    // Unmatched paths are errors, matched rows of kinds not in the program name the class.
    for (const tPrefixCase& c : kPrefixCases) {
        // Row 0 is tested first because it would index kinds[-1]. Rows with a make entry are left
        // out, as this test is about rows that cannot build anything.
        if (c.row != 0 && cConfigLoader::kinds[c.row - 1].make)
            continue;
        // Messages from an earlier path must not satisfy the checks for this one.
        log.lines.clear();
        EXPECT_EQ(loader.load(c.path), nullptr) << c.path;
        if (c.row == 0) {
            EXPECT_TRUE(log.contains("cConfigLoader::load ERR Invalid ini prefix:<" + std::string(c.path) + ">"))
                << log.all();
            EXPECT_TRUE(log.contains("cConfigLoader::load ASSERT ASSERT FAILED")) << log.all();
        } else {
            const std::string kind = cConfigLoader::kinds[c.row - 1].kindName;
            EXPECT_TRUE(log.contains("WRN Config resource kind " + kind + " is not available: <" + c.path +
                                     "> not loaded."))
                << log.all();
        }
    }
    // These indexes are one below the row: 9, 12 and 18 are rows 10, 13 and 19, whose physics
    // prefixes are easily confused.
    EXPECT_STREQ(cConfigLoader::kinds[9].kindName, "cPhysicsMaterialConfigResource");
    EXPECT_STREQ(cConfigLoader::kinds[12].kindName, "cPhysicsMeshConfigResource");
    EXPECT_STREQ(cConfigLoader::kinds[18].kindName, "cScriptConfigResource");
}

TEST_F(ConfigLoader, ReplayRowUsesTheRegistryFactoryAndKeepsThePathUnloaded)
{
    installReplayKind();
    IConfigResource* first = loader.load("ini\\replay.ini");
    IConfigResource* second = loader.load("ini\\replay.ini");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Loading the same path twice gives two separate resources, not a shared one.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->classId, ClassID::CONFIG_RESOURCE);
    EXPECT_STREQ(first->filename, "ini\\replay.ini");
    // The loader stores the path but does not read the file; that waits for the caller's load.
    EXPECT_EQ(static_cast<cTestConfigResource*>(first)->loads, 0);
    EXPECT_EQ(gConfigResourceRegistry->count, 2);
    delete first;
    delete second;
    EXPECT_EQ(gConfigResourceRegistry->count, 0);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(ConfigLoader, ReloadOfAllResourcesReappliesEveryLiveOne)
{
    installReplayKind();
    env.tmp.write("ini/replay.ini", "value = 1\n");
    env.tmp.write("ini/replay_b.ini", "value = 10\n");
    // Three resources share one file, so the reload has to work per resource and not per path.
    const char* paths[] = {"ini\\replay.ini", "ini\\replay.ini", "ini\\replay_b.ini", "ini\\replay.ini"};
    cTarget targets[4];
    IConfigResource* resources[4];
    for (int i = 0; i < 4; ++i) {
        resources[i] = loader.load(paths[i]);
        ASSERT_NE(resources[i], nullptr);
        resources[i]->setBase(&targets[i]);
        resources[i]->load();
    }
    EXPECT_EQ(targets[0].value, 1);
    EXPECT_EQ(targets[2].value, 10);
    // Deleted before the reload, so target 3 must keep the 1 from its first load while the others
    // change.
    delete resources[3];

    // The edited files must be newer than the twins the first loads wrote.
    env.tmp.write("ini/replay.ini", "value = 2\n");
    env.tmp.write("ini/replay_b.ini", "value = 20\n");
    for (const char* name : {"ini/replay", "ini/replay_b"}) {
        env.setTime(std::string(name) + ".dat", 0);
        env.setTime(std::string(name) + ".ini", 10);
    }
    gConfigResourceRegistry->reloadAll();
    EXPECT_EQ(targets[0].value, 2);
    EXPECT_EQ(targets[1].value, 2);
    EXPECT_EQ(targets[2].value, 20);
    EXPECT_EQ(targets[3].value, 1);
    // The fourth resource is already gone, so the loop stops at three.
    for (int i = 0; i < 3; ++i)
        delete resources[i];
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(ConfigLoader, SetFilenameReplacesOrClearsTheCopy)
{
    installReplayKind();
    IConfigResource* resource = loader.load("ini\\replay.ini");
    ASSERT_NE(resource, nullptr);
    // The argument is the resource's own buffer. A setter that freed the old name before copying
    // the new one would read freed memory here.
    resource->setFilename(resource->filename);
    EXPECT_STREQ(resource->filename, "ini\\replay.ini");
    resource->setFilename(nullptr);
    EXPECT_EQ(resource->filename, nullptr);
    delete resource;
}
