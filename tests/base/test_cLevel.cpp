/*
 * Tests cLevel against small level files: parsing and loading in frames, saving and reading back,
 * graph files, cameras, lights, scripts, groups, templates and instance names. Most tests start a
 * level through the fixture, which parses a file, hands the document to the level and leaves it
 * loading, and the test then drives it with resolve or finishLoading before it looks at the
 * content. The fixture shares one test kernel, one recording render target and one temporary
 * folder among the levels of a test, so a second level can read what the first one saved. The last
 * group of tests decides between the two object file formats by surface count.
 */
#include "engine/base/ICameraContainer.h"
#include "engine/base/cAnimCurve.h"
#include "engine/render/cAnimatedCamera.h"
#include "engine/base/IGeometry.h"
#include "engine/base/ILodData.h"
#include "engine/base/cGraph.h"
#include "engine/base/cKvbLoader.h"
#include "engine/base/cKvoLoader.h"
#include "engine/base/tKvoObjectData.h"
#include "engine/base/cLevelLoaderDependencyGraph.h"
#include "engine/base/cLevelLoaderSpacePartitionManager.h"
#include "engine/kernel/cXmlProcessor.h"
#include "levelTestSupport.h"
#include "support/cCaptureLog.h"
#include "support/cFileSizeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace leveltest;

// The list ends with a null pointer, and a group's place in it is its index: "bonus" is group 0
// throughout the tests that use this default.
const char* const kActiveGroups[] = {"bonus", nullptr};

// The names of the level's instances, in list order.
std::vector<std::string> instanceNames(cLevel& level)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < level.getNumInstances(); ++i)
        names.push_back(level.getInstance(i)->getObjectName());
    return names;
}

glm::vec3 worldPosition(IObject* object)
{
    // The matrix is sixteen floats with the translation in elements 12 to 14, the layout the save
    // tests below also read and write directly.
    float matrix[16];
    object->getTransform()->getMatrix(matrix);
    return glm::vec3(matrix[12], matrix[13], matrix[14]);
}

// Owns the levels a test starts. The kernel, the target and the callback's record are members too,
// so they outlive every level deleted in TearDown.
class LevelTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Deleting here rather than at the end of a test also covers a test that a failed ASSERT
        // left early. GoogleTest calls TearDown before the fixture's members are destroyed, so the
        // levels still find the kernel and the target alive while they go.
        for (cLevel* level : levels)
            delete level;
        levels.clear();
    }

    // A level with the active groups, the recording target and the scene manager, started on
    // the file.
    cLevel* startLevel(const char* fileName, const char* const* groups = kActiveGroups)
    {
        auto* level = new cLevel;
        // Recorded before anything else is called on it, so TearDown deletes the level whatever
        // happens next.
        levels.push_back(level);
        level->setActiveGroups(groups);
        IRenderTarget* targets[] = {&target, nullptr};
        level->setRenderTargets(targets);
        level->setSpacePartitionManager(registry.kernel.getInstance<ISpacePartitionManager>(
            ClassID::SPACE_PARTITION_MANAGER));
        // The lambda captures nothing; it reaches the fixture through the word passed after it.
        // Since load comes last, the callback, the groups and the targets are all in place before
        // the first element is read.
        level->setLoadedCallback(
            [](ILevel* loaded, void* word) { static_cast<LevelTest*>(word)->loadedLevels.push_back(loaded); }, this);
        auto* document = new cXmlProcessor;
        document->parseFromFile(fileName);
        // load only starts the work. The level comes back still loading, or not loading at all if
        // the file had nothing to load, and the caller must call resolve or finishLoading.
        level->load(document);
        return level;
    }
    cLevel* startText(const std::string& text, const char* const* groups = kActiveGroups)
    {
        // Every inline text goes to the same file, so a second call overwrites the first. That
        // does not disturb the earlier level, whose document was parsed before its startLevel
        // returned.
        registry.tmp.write("levels/inline.kvl", text);
        return startLevel("levels/inline.kvl", groups);
    }

    // How many frames the level needed to finish, at most 100.
    static int framesToLoad(cLevel* level)
    {
        int frames = 0;
        // The bound keeps a level that never finishes from hanging the test run: the answer is
        // then 100, which fails the comparison. A level that is not loading answers 0.
        while (level->getLoadingState() == cLevel::STATE_LOADING && frames < 100) {
            level->resolve();
            ++frames;
        }
        return frames;
    }

    cLevelTestKernel registry;
    cRecordingTarget target;
    std::vector<cLevel*> levels;
    std::vector<ILevel*> loadedLevels;
};

TEST_F(LevelTest, FixtureLoadsTenElementsPerFrameAndCommitsAfterTheLastOne)
{
    // The whole file is parsed by now, yet no element has been taken: the level stands at its
    // first section, the properties.
    cLevel* level = startLevel("levels/small.kvl");
    EXPECT_EQ(level->getLoadingState(), cLevel::STATE_LOADING);
    EXPECT_EQ(level->getCurrentSection(), cLevel::SECTION_PROPERTIES);

    // 2 properties, 2 cameras, 1 light, 28 instance elements: 33 elements, four frames.
    for (int frame = 1; frame <= 3; ++frame) {
        // Each call takes ten elements, so after the third one 30 of the 33 are read and the level
        // is still loading.
        level->resolve();
        EXPECT_EQ(level->getLoadingState(), cLevel::STATE_LOADING) << frame;
        EXPECT_TRUE(target.added.empty()) << "nothing is drawn before the commit";
        EXPECT_TRUE(loadedLevels.empty());
    }
    // The fourth call reads the remaining three elements and commits in the same frame: the state,
    // the callback and the render target all change within this one resolve.
    level->resolve();
    EXPECT_EQ(level->getLoadingState(), cLevel::STATE_LOADED);
    EXPECT_EQ(level->getCurrentSection(), cLevel::SECTION_FINISHED);
    ASSERT_EQ(loadedLevels.size(), 1u);
    EXPECT_EQ(loadedLevels[0], level);
    // 21 crates, 2 trees and 2 houses of two parts each.
    EXPECT_EQ(target.added.size(), 27u);
    // Both proxies only collect work during the load; the commit must have handed everything on
    // and left them empty.
    EXPECT_EQ(level->getDependencyGraphProxy()->getNumRecords(), 0u);
    EXPECT_EQ(level->getSpacePartitionProxy()->getNumComponents(), 0u);
}

TEST_F(LevelTest, FixtureHasItsInstancesGroupsLocatorGraphAndProperties)
{
    cLevel* level = startLevel("levels/small.kvl");
    level->finishLoading();

    const std::vector<std::string> names = instanceNames(*level);
    // 21 crates, 2 trees and 2 houses. The render target counted 27 because each house brings two
    // parts, which are drawn but are not in the instance list.
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names[0], "crate01(/set/crate)");
    // A template of two surfaces makes a root of the plain name with one part per surface.
    EXPECT_EQ(names[1], "house1");
    EXPECT_EQ(names[24], "crate.000(/set/crate)");
    // The set is built from the full names with the template in brackets, so the lookup has to
    // spell the name in that form.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).count("ghost(/set/crate)"), 0u);
    EXPECT_EQ(level->getObjectByName("house1-green(/set/house)"), nullptr) << "parts are not instances";
    // The plain name is enough here although the full name ends in "(/set/crate)". Ids run with
    // the list, so id 1 is the instance at index 1 and the next free id equals the count, 25.
    EXPECT_EQ(level->getObjectByName("crate07"), level->getInstance(7));
    EXPECT_EQ(level->getObjectByInstanceId(1), level->getInstance(1));
    EXPECT_EQ(level->getNextInstanceId(), 25u);

    EXPECT_EQ(worldPosition(level->getInstance(0)), glm::vec3(-3, 0, 0));
    EXPECT_EQ(worldPosition(level->getObjectByName("tree2")), glm::vec3(20, 0, 300));

    ASSERT_EQ(level->getNumActiveGroups(), 1);
    EXPECT_EQ(level->getGroupIndex("bonus"), 0);
    // 255 is the answer for a name that is not among the active groups.
    EXPECT_EQ(level->getGroupIndex("secret"), 255);
    // The members keep their order, and the last of the seven is "spawn", a locator: it belongs to
    // the group without being one of the 25 instances.
    ASSERT_EQ(level->getNObjectsInGroup(0), 7u);
    EXPECT_STREQ(level->getObjectFromGroup(0, 0)->getObjectName(), "crate16(/set/crate)");
    EXPECT_STREQ(level->getObjectFromGroup(0, 5)->getObjectName(), "house2");
    EXPECT_STREQ(level->getObjectFromGroup(0, 6)->getObjectName(), "spawn");

    ASSERT_EQ(level->getNumLocators(), 1u);
    // The rotation is three rows of four floats, so element 2 is the third value of the first row
    // and element 8 the first value of the third row.
    float position[4], rotation[12];
    // Starts at a value the level would not answer, so that the 0 expected below must have been
    // written by the call.
    uint8_t group = 9;
    // "spa" finds "spawn": locators are matched by the start of their name, as the graph "path" is
    // found with "pa" below.
    ASSERT_TRUE(level->getCameraFrame("spa", position, rotation, &group));
    EXPECT_EQ(glm::vec3(position[0], position[1], position[2]), glm::vec3(1, 2, 3)) << "the frame at 0.5 is ignored";
    EXPECT_EQ(rotation[2], 1.0f);
    EXPECT_EQ(rotation[8], -1.0f);
    EXPECT_EQ(group, 0);
    // The arrays still hold the frame of "spawn", with 1 in position[0]. Finding 0 there and 1 in
    // rotation[0] shows that a failed lookup overwrites them with an identity frame instead of
    // leaving the old values.
    EXPECT_FALSE(level->getCameraFrameWithoutGroup("nowhere", position, rotation));
    EXPECT_EQ(rotation[0], 1.0f);
    EXPECT_EQ(position[0], 0.0f);

    ASSERT_EQ(level->getNumGraphs(), 1u);
    EXPECT_STREQ(level->getGraphName(0), "path");
    ASSERT_NE(level->getGraph("pa"), nullptr);
    EXPECT_EQ(level->getGraph("pa")->getNumNodes(), 2u);

    ASSERT_EQ(level->getNumProperties(), 2u);
    EXPECT_STREQ(level->getPropertyKey(1), "fog");
    EXPECT_STREQ(level->getPropertyValue(1), "0.5");
    EXPECT_EQ(level->getNumDistantLights(), 1);
    EXPECT_EQ(level->getNumPointLights(), 0);
}

TEST_F(LevelTest, FixtureCamerasGoIntoTheContainerWithTheirNamesAndPoses)
{
    auto* container = dynamic_cast<ICameraContainer*>(registry.kernel.get(ClassID::CAMERA_CONTAINER));
    ASSERT_NE(container, nullptr);
    // Set up by hand and not through startLevel, because the container has to be known to the
    // level before load is called.
    cLevel* level = new cLevel;
    levels.push_back(level);
    level->setCameraContainer(container);
    auto* document = new cXmlProcessor;
    document->parseFromFile("levels/small.kvl");
    level->load(document);
    level->finishLoading();

    ASSERT_EQ(level->getNumCameras(), 2u);
    ASSERT_EQ(container->getNumCameras(), 2);
    EXPECT_STREQ(container->getCameraName(0), "front");
    EXPECT_STREQ(container->getCameraName(1), "high");
    ICamera* front = container->getCameraByName("front");
    ASSERT_EQ(front, level->getCamera(0));
    // The file gives the field of view in degrees and the camera keeps radians: 60 times pi/180 is
    // about 1.047.
    EXPECT_NEAR(front->getFov(), 60.0f * 0.017453292f, 1e-6f);
    const float* world = front->getViewMatrix();
    EXPECT_NEAR(world[14], -10.0f, 1e-5f);
    auto* high = dynamic_cast<IFixedCamera*>(level->getCamera(1));
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->getRotation(), glm::vec4(45, 0, 0, 0)) << "frames apply in document order";
    EXPECT_NEAR(level->getCamera(1)->getViewMatrix()[13], 30.0f, 1e-4f);

    // clear must take the level's cameras out of the container again, which can only be checked
    // while the container is still held. The reference taken with get is released after that.
    level->clear();
    EXPECT_EQ(container->getNumCameras(), 0);
    releaseObject(container);
}

TEST_F(LevelTest, SavedLevelLoadsAgainToTheSameContent)
{
    cLevel* level = startLevel("levels/small.kvl");
    level->finishLoading();
    std::filesystem::create_directories(registry.tmp / "objects/levels");
    level->saveToKvl("levels/saved.kvl", nullptr);

    cLevel* copy = startLevel("levels/saved.kvl");
    copy->finishLoading();
    ASSERT_EQ(copy->getLoadingState(), cLevel::STATE_LOADED);
    EXPECT_EQ(instanceNames(*copy), instanceNames(*level));
    // Compared element by element with a tolerance, since the matrices went through text on their
    // way to the second level.
    for (uint32_t i = 0; i < level->getNumInstances(); ++i) {
        float original[16], loaded[16];
        level->getInstance(i)->getTransform()->getMatrix(original);
        copy->getInstance(i)->getTransform()->getMatrix(loaded);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(loaded[k], original[k], 1e-5f) << level->getInstance(i)->getObjectName() << " " << k;
    }
    // The group is compared by position as well as by size, so the save must keep the order of the
    // members, the locator included.
    ASSERT_EQ(copy->getNObjectsInGroup(0), level->getNObjectsInGroup(0));
    for (uint32_t i = 0; i < level->getNObjectsInGroup(0); ++i)
        EXPECT_STREQ(copy->getObjectFromGroup(0, i)->getObjectName(), level->getObjectFromGroup(0, i)->getObjectName());
    float position[4], rotation[12];
    ASSERT_TRUE(copy->getCameraFrameWithoutGroup("spawn", position, rotation));
    // The same numbers the original file gave for "spawn", so a locator's position and rotation
    // come back with the signs they were written with.
    EXPECT_EQ(glm::vec3(position[0], position[1], position[2]), glm::vec3(1, 2, 3));
    EXPECT_EQ(rotation[8], -1.0f);
    ASSERT_EQ(copy->getNumGraphs(), 1u);
    EXPECT_EQ(copy->getGraph("path")->getNumNodes(), 2u);
    ASSERT_EQ(copy->getNumProperties(), 2u);
    EXPECT_STREQ(copy->getPropertyKey(0), "title");
    // Cameras and lights are not written.
    EXPECT_EQ(copy->getNumCameras(), 0u);
}

TEST_F(LevelTest, ExcludedTemplatesAreNotSaved)
{
    cLevel* level = startLevel("levels/small.kvl");
    level->finishLoading();
    // An exclusion matches the start of a template name: "/set/cr" drops everything made from
    // /set/crate. That removes the 21 crates of the 25 instances and leaves the houses and trees
    // in their old order. The list ends with a null pointer.
    const char* const exclusions[] = {"", "/set/cr", nullptr};
    level->saveToKvl("levels/saved.kvl", exclusions);
    cLevel* copy = startLevel("levels/saved.kvl");
    copy->finishLoading();
    EXPECT_EQ(instanceNames(*copy), (std::vector<std::string>{"house1", "house2", "tree1(/set/tree)", "tree2(/set/tree)"}));
}

// A level is saved as it was placed: where its scripts have moved or turned an object since is
// theirs, and what the game made at run time is no part of it. The graph it read goes back to
// its own file.
TEST_F(LevelTest, SavedLevelKeepsThePlacedFramesAndLeavesOutWhatTheGameMade)
{
    cLevel* level = startLevel("levels/small.kvl");
    level->finishLoading();
    IObject* crate = level->getObjectByName("crate01");
    IObject* house = level->getObjectByName("house1");
    ASSERT_TRUE(crate && house);
    // A script stands the crate at its own depth and turns it.
    crate->getTransform()->setPosition(glm::vec4(-3, 0, 40, 0));
    const glm::vec4 turned[3] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}};
    crate->getTransform()->setRotationMatrix(turned);
    // The editor moves the house.
    float placed[16];
    // The placed frame is read, changed and set as a whole; unlike a change through the transform,
    // this one must reach the file. Element 13 is the height, so the house goes from (3, 0, 0) to
    // (3, 7, 0).
    ASSERT_TRUE(level->getPlacedFrame(house, placed));
    placed[13] = 7.0f;
    level->setPlacedFrame(house, placed);
    // The game makes a shot.
    IObject* shot = level->duplicateInstanceAutoId("/set/crate", "shot");
    ASSERT_NE(shot, nullptr);
    // An instance made after the load has no placed frame, and the false answer is how it can be
    // told from those the file placed.
    EXPECT_FALSE(level->getPlacedFrame(shot, placed));
    const std::string graphBefore = registry.tmp.read("objects/set/path.kvg");

    ASSERT_TRUE(level->saveToKvl("levels/saved.kvl", nullptr));
    cLevel* copy = startLevel("levels/saved.kvl");
    copy->finishLoading();
    EXPECT_EQ(copy->getObjectByName("shot"), nullptr);
    // The live level has 26 instances with the shot, the file only the 25 it was loaded with.
    EXPECT_EQ(copy->getNumInstances(), level->getNumInstances() - 1);
    float matrix[16];
    copy->getObjectByName("crate01")->getTransform()->getMatrix(matrix);
    EXPECT_EQ(glm::vec3(matrix[12], matrix[13], matrix[14]), glm::vec3(-3, 0, 0));
    EXPECT_EQ(glm::vec3(matrix[0], matrix[1], matrix[2]), glm::vec3(1, 0, 0));
    EXPECT_EQ(worldPosition(copy->getObjectByName("house1")), glm::vec3(3, 7, 0));
    const std::string saved = registry.tmp.read("levels/saved.kvl");
    EXPECT_NE(saved.find("<graphref set=\"/set\" filename=\"path\" />"), std::string::npos) << saved;
    // The graph was not changed, so its file must read the same after the save, character for
    // character.
    EXPECT_EQ(registry.tmp.read("objects/set/path.kvg"), graphBefore);
    EXPECT_FALSE(std::filesystem::exists(registry.tmp / "objects/levels")) << "no second copy of the graph";
}

// A save writes every file or none: when one of them cannot be written (a folder stands in its
// place here), the level file and the graph file stay as they were, no half-written file is left
// behind and the save answers false.
TEST_F(LevelTest, ASaveThatCannotWriteEveryFileWritesNone)
{
    // Each turn blocks one of the two files. Blocking the level file and blocking the graph file
    // must come out alike, whichever of them the save writes first.
    for (const char* blocked : {"levels/small.kvl", "objects/set/path.kvg"}) {
        SCOPED_TRACE(blocked);
        cLevel* level = startLevel("levels/small.kvl");
        level->finishLoading();
        // The level is already in memory, so the files can be replaced by short marker texts.
        // Anything the save put in place of them would show at once.
        registry.tmp.write("levels/small.kvl", "the level as it was");
        registry.tmp.write("objects/set/path.kvg", "the graph as it was");
        // The file has to go before a folder of the same name can be made. Opening that path for
        // writing then fails with "Is a directory", the cause expected in the log.
        std::filesystem::remove(registry.tmp / blocked);
        std::filesystem::create_directories(registry.tmp / blocked);
        cCaptureLog log;

        EXPECT_FALSE(level->saveToKvl("levels/small.kvl", nullptr));
        // With the cause, which is what a designer can mend.
        EXPECT_TRUE(log.contains(std::string("Failed to open file for writing: ") + blocked + " (Is a directory)"))
            << log.all();
        // Only the file that is not blocked can be read back; its first letter picks the marker
        // text it was given above.
        for (const char* file : {"levels/small.kvl", "objects/set/path.kvg"})
            if (std::string(file) != blocked) {
                EXPECT_EQ(registry.tmp.read(file), std::string("the ") + (file[0] == 'l' ? "level" : "graph") + " as it was");
            }
        // A save first writes to a name with ".saving" added. None of these may be left anywhere
        // below the temporary folder.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(registry.tmp.path))
            EXPECT_EQ(entry.path().string().find(".saving"), std::string::npos) << entry.path();
        // Puts the fixture files back for the next turn, which loads the level again. The blocked
        // path is a folder and must be removed first; the other file still holds its marker text,
        // hence the overwrite option.
        std::filesystem::remove_all(registry.tmp / blocked);
        for (const char* file : {"levels/small.kvl", "objects/set/path.kvg"})
            std::filesystem::copy(std::string(KV_TEST_DATA_DIR) + "/fixtures/level/" + file, registry.tmp / file,
                                  std::filesystem::copy_options::overwrite_existing);
    }
}

// A save refused for its size (a file-size limit, as a full disk) fails as any failed write:
// nothing replaced, no part of a file left beside the level's files, the cause said.
TEST_F(LevelTest, ASaveRefusedForItsSizeLeavesEveryFileAsItWas)
{
    cLevel* level = startLevel("levels/small.kvl");
    level->finishLoading();
    const std::string kvl = registry.tmp.read("levels/small.kvl");
    const std::string kvg = registry.tmp.read("objects/set/path.kvg");
    cCaptureLog log;
    // Starts as true so that the expectation below can only hold if the save itself answered
    // false.
    bool saved = true;
    {
        // The limit lives only in this block. It has to be lifted before the checks, the last of
        // which saves again and needs to write files of full size.
        cFileSizeLimit limit(64);
        ASSERT_TRUE(limit.set);
        saved = level->saveToKvl("levels/small.kvl", nullptr);
    }
    EXPECT_FALSE(saved);
    // The message names the ".saving" file: the write that broke off was to the temporary name,
    // which is why the two files read back below are untouched.
    EXPECT_TRUE(log.contains("Failed to write <levels/small.kvl.saving> whole (File too large).")) << log.all();
    EXPECT_EQ(registry.tmp.read("levels/small.kvl"), kvl);
    EXPECT_EQ(registry.tmp.read("objects/set/path.kvg"), kvg);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(registry.tmp.path))
        EXPECT_EQ(entry.path().string().find(".saving"), std::string::npos) << entry.path();
    // The same level saves normally once the limit is gone, so a failed save leaves nothing in the
    // level that blocks the next one.
    EXPECT_TRUE(level->saveToKvl("levels/small.kvl", nullptr)) << "without the limit";
}

// Levels of one folder share the folder their new graphs are written to: each new graph gets a
// file no other level names and no file of the folder bears, and keeps it from save to save.
TEST_F(LevelTest, TwoLevelsOfOneFolderEachKeepTheirOwnNewGraph)
{
    const std::string small = registry.tmp.read("levels/small.kvl");
    registry.tmp.write("levels/first.kvl", small);
    registry.tmp.write("levels/second.kvl", small);
    // A file of the second level's first choice lies in the folder already; a third level names
    // its next choice for a graph of its own.
    registry.tmp.write("objects/levels/second.graph.path.0000.kvg", "somebody's graph");
    // The third level is never loaded. It only lies in the folder as a text that names
    // "second.graph.path.0000.2.kvg", a file that does not exist on disk, so the name must be
    // found taken by reading the level file.
    std::string third = small;
    third.insert(third.find("</instances>"), "<instance iid=\"90\" name=\"graph.path.0007\">"
                                             "<graphref set=\"/levels\" filename=\"second.graph.path.0000.2.kvg\" />"
                                             "</instance>");
    registry.tmp.write("levels/third.kvl", third);

    // The second level's plain name is taken by the file in the folder and the one with ".2" by
    // the third level, so it gets ".3". The first level's plain name is free. The node counts
    // differ, 8 and 3, so that a mix-up of the two graphs would show.
    const struct {
        const char* level;
        uint32_t nodes;
        const char* file;
    } cases[] = {
        {"levels/first.kvl", 8, "objects/levels/first.graph.path.0000.kvg"},
        {"levels/second.kvl", 3, "objects/levels/second.graph.path.0000.3.kvg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        cLevel* level = startLevel(c.level);
        level->finishLoading();
        cGraph* graph = level->createGraph("graph.path.0000");
        ASSERT_NE(graph, nullptr);
        for (uint32_t i = 0; i < c.nodes; ++i)
            graph->addNode(glm::vec4(float(i), 0, 0, 1));
        // The first save picks the file name. At the second one the file already exists, but it is
        // the graph's own, so the level must reuse it and not move on to a further number.
        ASSERT_TRUE(level->saveToKvl(c.level, nullptr));
        ASSERT_TRUE(std::filesystem::exists(registry.tmp / c.file));
        // Saved again, the graph goes back to its file.
        graph->addNode(glm::vec4(0, 9, 0, 1));
        ASSERT_TRUE(level->saveToKvl(c.level, nullptr));
    }
    EXPECT_EQ(registry.tmp.read("objects/levels/second.graph.path.0000.kvg"), "somebody's graph");
    size_t graphFiles = 0;
    // The comparison counts as 0 or 1. A third graph file beyond the two saved ones is the one
    // written by hand; a fourth would mean that some save had chosen a new name.
    for (const auto& entry : std::filesystem::directory_iterator(registry.tmp / "objects/levels"))
        graphFiles += entry.path().extension() == ".kvg";
    EXPECT_EQ(graphFiles, 3u) << "one file each, and the one that lay there";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        cLevel* copy = startLevel(c.level);
        copy->finishLoading();
        cGraph* graph = copy->getGraph("graph.path.0000");
        ASSERT_NE(graph, nullptr);
        // One node more than the first save wrote, so the second save did reach the same file.
        EXPECT_EQ(graph->getNumNodes(), c.nodes + 1);
        EXPECT_EQ(copy->getGraph("path")->getNumNodes(), 2u) << "the graph the level read stays its own";
    }
}

// A level saved under another name is a copy: its graphs go to files of its own, named after
// it, from that save on; the files the original names stay as they were. Saved under the name
// it came from (spelled another way too), a level writes its graphs back to its own files.
TEST_F(LevelTest, ALevelSavedUnderAnotherNameWritesItsGraphsToFilesOfItsOwn)
{
    const std::string original = registry.tmp.read("objects/set/path.kvg");
    cLevel* level = startLevel("levels/small.kvl");
    // startLevel hands over only the parsed document, so the level is told here which file it came
    // from. The save compares its target with this name to tell a copy from a save in place.
    level->setFileName("levels/small.kvl");
    level->finishLoading();
    cGraph* graph = level->getGraph("path");
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->getNumNodes(), 2u);
    // The first save moves the graph to a file of the copy's own, the second must stay with that
    // file. Each adds a node, so the copy ends with 2 + 2 = 4 while the original file keeps 2.
    for (int save = 0; save < 2; ++save) {
        graph->addNode(glm::vec4(float(save), 5, 0, 1));
        ASSERT_TRUE(level->saveToKvl("levels/copy.kvl", nullptr));
    }
    EXPECT_EQ(registry.tmp.read("objects/set/path.kvg"), original);
    // Saving under another name also changes the level's own name, which makes the second save one
    // in place.
    EXPECT_EQ(level->getFileName(), "levels/copy.kvl");
    const std::string copy = registry.tmp.read("levels/copy.kvl");
    EXPECT_NE(copy.find("<graphref set=\"/levels\" filename=\"copy.path\" />"), std::string::npos) << copy;

    cLevel* reread = startLevel("levels/copy.kvl");
    reread->finishLoading();
    ASSERT_NE(reread->getGraph("path"), nullptr);
    EXPECT_EQ(reread->getGraph("path")->getNumNodes(), 4u);
    cLevel* first = startLevel("levels/small.kvl");
    first->setFileName("levels/small.kvl");
    first->finishLoading();
    ASSERT_NE(first->getGraph("path"), nullptr);
    EXPECT_EQ(first->getGraph("path")->getNumNodes(), 2u);

    first->getGraph("path")->addNode(glm::vec4(7, 7, 0, 1));
    // The path leads to the same file once "levels/.." is resolved, so this is no copy: the graph,
    // now with three nodes, goes back to objects/set/path.kvg and the reference in the level file
    // stays as it was.
    ASSERT_TRUE(first->saveToKvl("levels/../levels/small.kvl", nullptr));
    EXPECT_NE(registry.tmp.read("objects/set/path.kvg"), original) << "the level's own graph file";
    EXPECT_NE(registry.tmp.read("levels/small.kvl").find("<graphref set=\"/set\" filename=\"path\" />"), std::string::npos);
}

// A graphref's set and file name are joined to the objects folder with one '/' at each joint,
// whichever separators the level wrote: the graph is found, and a missing one is named as the
// file layer looked for it.
TEST_F(LevelTest, GraphFilesAreNamedWithOneSlashAtEachJoint)
{
    // The rows vary where the slashes stand and whether the file name has its extension. "/set"
    // with "path" and "set/" with "/path.kvg" both have to arrive at objects/set/path.kvg.
    const struct {
        const char* set;
        const char* fileName;
        bool found;
    } cases[] = {
        {"/set", "path", true},          {"set/", "/path.kvg", true}, {"/set/", "path.kvg", true},
        {"/set", "missing", false},      {"set", "/missing", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " " + c.fileName);
        cCaptureLog log;
        cLevel* level = startText(std::string("<level version=\"0.1\"><instances><instance name=\"g\"><graphref set=\"") +
                                  c.set + "\" filename=\"" + c.fileName + "\" /></instance></instances></level>");
        framesToLoad(level);
        EXPECT_EQ(level->getGraph("g") != nullptr, c.found) << log.all();
        // The failure is logged with the joined path, extension included, for the missing rows
        // only; both spellings must give the same message.
        EXPECT_EQ(log.contains("Graph load failed from <objects/set/missing.kvg>"), !c.found) << log.all();
        EXPECT_FALSE(log.contains("//")) << log.all();
    }
}

TEST_F(LevelTest, LodSwitchesAtTheIniDistance)
{
    cLevel* level = startLevel("levels/small.kvl");
    level->finishLoading();
    IObject* tree = level->getObjectByName("tree1");
    ASSERT_NE(tree, nullptr);
    auto* render = dynamic_cast<IRenderComponent*>(tree->getComponent(IObject::RENDER_COMPONENT_SLOT));
    ASSERT_NE(render, nullptr);
    ILodData* lodData = render->getLodData();
    ASSERT_NE(lodData, nullptr);
    // getGeometry takes a squared distance. A negative one lies below every threshold and so gives
    // the base geometry to compare with.
    IGeometry* base = lodData->getGeometry(-1.0f);
    ASSERT_NE(base, nullptr);
    // "tree = 50": squared distances from 2500 on draw tree_lod1.
    EXPECT_EQ(lodData->getGeometry(2400.0f), base);
    IGeometry* far = lodData->getGeometry(2600.0f);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(far, base);
    glm::vec4 minimum, maximum;
    far->getMinMax(minimum, maximum);
    // The extent tells the geometries apart: a largest x of 0.5 marks the one read for the far
    // level, so the switch is to the right geometry and not just to another one.
    EXPECT_EQ(maximum.x, 0.5f);
}

TEST_F(LevelTest, TwentyFiveElementsFinishOnTheThirdFrame)
{
    std::string text = "<level version=\"0.1\"><lights>";
    // i runs from 0 to 24, so the 13 even values make distant lights and the 12 odd ones point
    // lights.
    for (int i = 0; i < 25; ++i)
        text += i % 2 ? "<light type=\"Point\" />" : "<light type=\"Distant\" />";
    text += "</lights></level>";
    cLevel* level = startText(text);
    EXPECT_EQ(level->getCurrentSection(), cLevel::SECTION_LIGHTS);
    // Starts below the valid range, so the 0 expected next shows that setting the pointer writes
    // the current progress at once.
    float progress = -1.0f;
    level->setProgressPointer(&progress);
    EXPECT_EQ(progress, 0.0f);
    level->resolve();
    // Progress is measured against the index of the last element, 24, not the count of 25, so that
    // it can reach exactly 1 at the end.
    EXPECT_NEAR(progress, 10.0f / 24.0f, 1e-6f);
    // Ten elements are done; the other fifteen take one frame of ten and one of five.
    EXPECT_EQ(framesToLoad(level), 2);
    EXPECT_EQ(progress, 1.0f);
    EXPECT_EQ(level->getNumPointLights(), 12);
    EXPECT_EQ(level->getNumDistantLights(), 13);
}

TEST_F(LevelTest, AnimatedCamerasAreMadeWithTheirKeysOnTheCurve)
{
    // The level makes its cameras through the kernel by class id, so the class has to be
    // registered before the load begins.
    registry.kernel.factory(ClassID::ANIMATED_CAMERA) = kernelFactory<cAnimatedCamera>;
    cLevel* level = startText("<level version=\"0.1\"><cameras>"
                              "<camera type=\"animated\" name=\"fly\" fov=\"50\">"
                              "<frame time=\"0\"><position x=\"0\" y=\"1\" z=\"2\" />"
                              "<rotation x=\"90\" y=\"0\" z=\"0\" /></frame>"
                              "<frame time=\"2\"><position x=\"4\" y=\"1\" z=\"2\" /></frame>"
                              "</camera></cameras><instances /></level>");
    framesToLoad(level);
    ASSERT_EQ(level->getNumCameras(), 1u);
    auto* camera = dynamic_cast<cAnimatedCamera*>(level->getCamera(0));
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->getFov(), 50.0f * 0.017453292f, 1e-6f);
    cAnimCurve* curve = camera->getCurve();
    EXPECT_FLOAT_EQ(curve->evaluate(cAnimCurve::LOC_X, 2.0f), 4.0f);
    // The level's z is negated on the curve.
    EXPECT_FLOAT_EQ(curve->evaluate(cAnimCurve::LOC_Z, 0.0f), -2.0f);
    // Paused, so resolve only brings the view matrix up to date. Both keys have z = 2 in the file,
    // which the curve holds as -2, so the result does not depend on the time reached.
    camera->setPaused(1);
    camera->resolve();
    EXPECT_NEAR(camera->getViewMatrix()[14], -2.0f, 1e-5f);
}

TEST_F(LevelTest, LevelWithoutSectionsNeverLoadsNorCallsBack)
{
    // Sections without elements leave nothing to load. The level then never enters the loading
    // state, and resolve does not report it as loaded. This is why later tests that need an
    // otherwise empty level put a single light into it.
    cLevel* level = startText("<level version=\"0.1\"><instances /><cameras></cameras></level>");
    EXPECT_EQ(level->getLoadingState(), cLevel::STATE_NOT_LOADING);
    level->resolve();
    EXPECT_TRUE(loadedLevels.empty());

    cCaptureLog log;
    cLevel* notALevel = startText("<graph version=\"0.1\"><points /></graph>");
    EXPECT_EQ(notALevel->getLoadingState(), cLevel::STATE_NOT_LOADING);
    // An unknown version is reported but does not stop the load: the one light is still read, in
    // one frame.
    cLevel* badVersion = startText("<level version=\"2\"><lights><light type=\"Point\" /></lights></level>");
    EXPECT_TRUE(log.contains("ASSERT levelVersion < cLevel::NUM_VERSIONS"));
    EXPECT_EQ(framesToLoad(badVersion), 1);
}

TEST_F(LevelTest, PropertiesBeforeTheScriptReachItInFileOrder)
{
    // Registered before the level starts, because the script is looked up by name when its
    // property is read. The journal records the calls the script receives.
    cJournalScript* script = registry.addJournalScript("levelScript");
    cCaptureLog log;
    cLevel* level = startText("<level version=\"0.1\"><properties>"
                              "<property key=\"a\" value=\"1\" /><property key=\"b\" value=\"two words\" />"
                              "<property key=\"script\" value=\"levelScript\" />"
                              "<property key=\"c\" value=\"3\" />"
                              "<property key=\"script\" value=\"other\" />"
                              "</properties></level>");
    level->finishLoading();
    ASSERT_NE(level->getLevelScript(), nullptr);
    // "a" and "b" come before the script in the file and have to be kept until it exists; "c"
    // follows it. The two "script" properties are not passed on, but they do count among the five
    // properties.
    EXPECT_EQ(script->journal,
              (std::vector<std::string>{"setProperty a 1", "setProperty b two words", "setProperty c 3"}));
    EXPECT_EQ(script->lastLevel, level);
    EXPECT_TRUE(log.contains("Level script component already created, <other> ignored!"));
    EXPECT_EQ(level->getNumProperties(), 5u);

    cLevel* missing = startText("<level version=\"0.1\"><properties>"
                                "<property key=\"script\" value=\"nowhere\" /></properties></level>");
    // A script name nobody registered is logged and leaves the level without a script; the load
    // itself still ends.
    missing->finishLoading();
    EXPECT_EQ(missing->getLevelScript(), nullptr);
    EXPECT_TRUE(log.contains("Script not found with name <nowhere>"));
}

TEST_F(LevelTest, OldVersionReadsItsRotationKeys)
{
    // The old version names the rotation values by row and column, "11" to "33". XML names may not
    // begin with a digit, so the parser has to be lenient enough to accept these attributes.
    cLevel* level = startText("<level version=\"0.01a\"><instances><instance name=\"spot\">"
                              "<frame time=\"0\"><position x=\"4\" y=\"5\" z=\"6\" />"
                              "<rotation 11=\"0\" 12=\"1\" 13=\"0\" 21=\"-1\" 22=\"0\" 23=\"0\" 31=\"0\" 32=\"0\" "
                              "33=\"1\" /></frame></instance></instances></level>");
    level->finishLoading();
    EXPECT_EQ(level->getLevelVersion(), 0u);
    float position[4], rotation[12];
    ASSERT_TRUE(level->getCameraFrameWithoutGroup("spot", position, rotation));
    EXPECT_EQ(position[2], 6.0f);
    // Key "12" goes to row 1, column 2, which is element 1. Key "21" starts the second row and
    // lands in element 4, since the rows are four floats apart.
    EXPECT_EQ(rotation[1], 1.0f);
    EXPECT_EQ(rotation[4], -1.0f);
}

TEST_F(LevelTest, AutomaticNamesCountOnFromTheHighestNumber)
{
    cLevel* level = startText("<level version=\"0.1\"><lights><light /></lights></level>");
    level->finishLoading();
    // getObject loads the template if needed and answers its index; a negative one means there is
    // none.
    const int32_t house = level->getObject("/set/house.kvo");
    ASSERT_GE(house, 0);
    EXPECT_EQ(level->getObject("/SET/House"), house) << "templates are found without regard to case";
    IObject* first = level->createInstanceAutoId(house, nullptr, 0, nullptr);
    IObject* second = level->createInstanceAutoId(house, nullptr, 0, nullptr);
    ASSERT_NE(second, nullptr);
    // The house has two surfaces, so its name has no template in brackets; the crate further down,
    // with one surface, carries "(/set/crate)".
    EXPECT_STREQ(first->getObjectName(), "house.000");
    EXPECT_STREQ(second->getObjectName(), "house.001");
    EXPECT_EQ(second->getInstanceId(), 1);
    // Leaves a gap from 002 to 006. The next name must be 008: counting goes on from the highest
    // number in use and does not fill gaps.
    level->createInstanceWithId(house, "house.007", 0, 0, nullptr);
    char name[cLevel::UNIQUE_NAME_LENGTH];
    ASSERT_TRUE(level->getNextUniqueInstanceName("house", name));
    EXPECT_STREQ(name, "house.008");

    IObject* crate = level->duplicateInstanceAutoId("/set/crate.kvo", nullptr);
    EXPECT_EQ(crate, nullptr) << "only loaded templates are duplicated";
    // Called only for its effect: it loads the template, after which the same duplicate call
    // succeeds.
    level->getObject("/set/crate");
    crate = level->duplicateInstanceAutoId("/set/crate.kvo", nullptr);
    ASSERT_NE(crate, nullptr);
    EXPECT_STREQ(crate->getObjectName(), "crate.000(/set/crate)");

    cCaptureLog log;
    // 124 characters, a dot and three digits make 128, which with the closing zero no longer fits
    // into a name of UNIQUE_NAME_LENGTH. The call must refuse instead of cutting the name short.
    const std::string longBase(124, 'x');
    EXPECT_FALSE(level->getNextUniqueInstanceName(longBase.c_str(), name));
    EXPECT_TRUE(log.contains("Buffer too small!"));
    // As an unsigned number -1 is 0xffffffff, the value named in the expected message.
    level->createInstanceWithId(-1, "nothing", 0, 0, nullptr);
    EXPECT_TRUE(log.contains("ASSERT objectID != 0xffffffff"));
}

TEST_F(LevelTest, ObjectsAreFoundByExactNameThenByTemplateThenByPrefix)
{
    cLevel* level = startText("<level version=\"0.1\"><lights><light /></lights></level>");
    level->finishLoading();
    const int32_t crate = level->getObject("/set/crate");
    // The order matters. "car" is also the start of "carpet" and "car2", which come earlier in the
    // list, so a search by prefix alone would return the wrong object for it.
    IObject* carpet = level->createInstanceAutoId(crate, "carpet", 0, nullptr);
    IObject* car2 = level->createInstanceAutoId(crate, "car2", 0, nullptr);
    IObject* car = level->createInstanceAutoId(crate, "car", 0, nullptr);
    EXPECT_EQ(level->getObjectByName("car"), car);
    EXPECT_EQ(level->getObjectByName("car2(/set/crate)"), car2);
    EXPECT_EQ(level->getObjectByName("carp"), carpet);
    EXPECT_EQ(level->getObjectByName("bus"), nullptr);
}

TEST_F(LevelTest, DeletingTheLastInstanceFlagsItsTemplateForUnloading)
{
    cLevel* level = startText("<level version=\"0.1\"><lights><light /></lights></level>");
    level->finishLoading();
    const int32_t crate = level->getObject("/set/crate");
    IObject* a = level->createInstanceAutoId(crate, nullptr, 0, nullptr);
    IObject* b = level->createInstanceAutoId(crate, nullptr, 0, nullptr);
    EXPECT_EQ(target.added.size(), 2u) << "after the load instances reach the target at once";
    level->deleteInstance(a);
    EXPECT_EQ(target.removed.size(), 1u);
    // Instance b still uses the template, so nothing is flagged yet and the unload must leave it
    // in place.
    level->unloadFlaggedObjects();
    EXPECT_EQ(level->getNumTemplates(), 1u);
    level->deleteInstance(b);
    EXPECT_EQ(level->getNumInstances(), 0u);
    // Deleting the last instance only flags the template; it goes with this call. The old index
    // then answers 0 surfaces.
    level->unloadFlaggedObjects();
    EXPECT_EQ(level->getNumTemplates(), 0u);
    EXPECT_EQ(level->getNSurface(crate), 0);

    // Asking for the template again loads it afresh. The answer has to be used from here on, as
    // the old index need not be the same.
    const int32_t again = level->getObject("/set/crate");
    EXPECT_EQ(level->getNSurface(again), 1);
    ASSERT_NE(level->getGeometry(again, 0), nullptr);
}

TEST_F(LevelTest, ShowObjectDuringTheLoadWaitsForTheCommit)
{
    cLevel* level = startLevel("levels/small.kvl");
    // One frame reads ten of the 33 elements, so the level is certain to be in the middle of its
    // load when the extra instance is made.
    level->resolve();
    const int32_t crate = level->getObject("/set/crate");
    IObject* extra = level->createInstanceAutoId(crate, "extra", 0, nullptr);
    target.added.clear();
    level->hideObject(extra);
    level->showObject(extra);
    EXPECT_TRUE(target.added.empty());
    EXPECT_EQ(target.visibility.size(), 1u) << "visibility goes to the target at once";
    level->finishLoading();
    // Counted exactly once: the instance waits for the commit, and the hide and show before it
    // must not have queued it a second time or lost it.
    EXPECT_EQ(std::count(target.added.begin(), target.added.end(),
                         extra->getComponent(IObject::RENDER_COMPONENT_SLOT)),
              1);

    // After the load the same pair of calls acts at once: one removal, then one addition, without
    // a commit in between.
    target.added.clear();
    level->hideObject(extra);
    ASSERT_EQ(target.removed.size(), 1u);
    level->showObject(extra);
    EXPECT_EQ(target.added.size(), 1u);
}

TEST_F(LevelTest, GroupListedTwiceAnswersTheLaterIndex)
{
    cLevel* level = startText("<level version=\"0.1\"><lights><light /></lights></level>");
    const char* const groups[] = {"a", "b", "a", nullptr};
    level->setActiveGroups(groups);
    EXPECT_EQ(level->getNumActiveGroups(), 3);
    // With "a" at 0 and 2 the later place wins, while all three entries still count as active
    // groups.
    EXPECT_EQ(level->getGroupIndex("a"), 2);
    EXPECT_EQ(level->getGroupIndex("b"), 1);
    // A null list clears the groups, and a name that was active before answers 255 again.
    level->setActiveGroups(nullptr);
    EXPECT_EQ(level->getGroupIndex("a"), 255);
}

TEST_F(LevelTest, GraphsAreMadeFoundAndRemovedByName)
{
    cLevel* level = startText("<level version=\"0.1\"><lights><light /></lights></level>");
    cGraph* made = level->createGraph("route-1");
    level->createGraph("route-2");
    // Finding a graph accepts the start of a name, and the first one made wins. Removing below
    // needs the whole name: "route" would find "route-2" but must not delete it.
    EXPECT_EQ(level->getGraph("route"), made);
    level->removeGraph("route-1");
    ASSERT_EQ(level->getNumGraphs(), 1u);
    EXPECT_STREQ(level->getGraphName(0), "route-2");
    level->removeGraph("route");
    EXPECT_EQ(level->getNumGraphs(), 1u);
}

TEST_F(LevelTest, ObjectScriptsAreCountedByScriptName)
{
    cJournalScript* script = registry.addJournalScript("spin");
    cLevel* level = startText("<level version=\"0.1\"><lights><light /></lights></level>");
    level->finishLoading();
    const int32_t spinner = level->getObject("/set/spinner");
    IObject* a = level->createInstanceAutoId(spinner, nullptr, 0, nullptr);
    level->createInstanceAutoId(spinner, nullptr, 0, nullptr);
    EXPECT_EQ(level->getNScriptComponents("spin"), 2u);
    EXPECT_EQ(level->getNScriptComponents("other"), 0u);
    ASSERT_NE(level->getScriptComponent("spin", 1), nullptr);
    // The components of a script are listed in the order their instances were made, so index 0
    // belongs to a.
    EXPECT_EQ(a->getComponent(IObject::SCRIPT_COMPONENT_SLOT), level->getScriptComponent("spin", 0));
    level->resetObjects();
    // Both instances run the same registered script and write to its one journal, so a reset of
    // the level leaves two entries.
    EXPECT_EQ(std::count(script->journal.begin(), script->journal.end(), "kill"), 2);
    level->deleteInstance(a);
    EXPECT_EQ(level->getNScriptComponents("spin"), 1u);
    cCaptureLog log;
    // With one component left, index 1 is out of range: it is reported in the log and answered
    // with null.
    EXPECT_EQ(level->getScriptComponent("spin", 1), nullptr);
    EXPECT_TRUE(log.contains("ASSERT idx < script->nScriptComponents"));
}

TEST_F(LevelTest, RenderTargetMaskHasABitPerTargetType)
{
    cLevel level;
    cRecordingTarget plain(0), shadow(4), big(35);
    IRenderTarget* targets[] = {&plain, &shadow, &big, nullptr};
    level.setRenderTargets(targets);
    // The bit is the type modulo 32: type 35 sets bit 3, next to bits 0 and 4 for the other two.
    EXPECT_EQ(level.getRenderTargetMask(), (1u << 0) | (1u << 4) | (1u << 3));
}

TEST_F(LevelTest, ClearEmptiesTheLevel)
{
    cLevel* level = startLevel("levels/small.kvl");
    level->finishLoading();
    // Clearing also drops what was set up before the load, the active groups and the render
    // targets, so a level that is to be used again needs them set once more.
    level->clear();
    EXPECT_EQ(level->getNumInstances(), 0u);
    EXPECT_EQ(level->getNumLocators(), 0u);
    EXPECT_EQ(level->getNumGraphs(), 0u);
    EXPECT_EQ(level->getNumTemplates(), 0u);
    EXPECT_EQ(level->getNumActiveGroups(), 0);
    EXPECT_EQ(level->getNumDistantLights(), 0);
    EXPECT_EQ(level->getRenderTargetMask(), 0u);
}

} // namespace

namespace {

// crate.kvb holds the two surfaces of the house, so the surface count tells which file was read.
class LevelObjectFileTest : public LevelTest {
protected:
    void SetUp() override
    {
        auto* kvo = registry.kernel.getInstance<cKvoLoader>(ClassID::KVO_LOADER);
        auto* kvb = registry.kernel.getInstance<cKvbLoader>(ClassID::KVB_LOADER);
        tKvoObjectData* house = kvo->load("objects/set/house.kvo");
        ASSERT_NE(house, nullptr);
        // Writing deletes the geometries; the record with its texts stays with the caller.
        kvb->save(house, "objects/set/crate.kvb");
        delete house;
    }

    uint8_t surfacesOfCrate(int kvbAgeSeconds)
    {
        namespace fs = std::filesystem;
        const fs::path kvoPath = registry.tmp / "objects/set/crate.kvo";
        const fs::path kvbPath = registry.tmp / "objects/set/crate.kvb";
        // Both times come from a single reading of the clock, so an age of 0 gives two exactly
        // equal times and not merely close ones.
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(kvoPath, now);
        fs::last_write_time(kvbPath, now - std::chrono::seconds(kvbAgeSeconds));
        // A new level for each call, so the template is read from disk again and not taken from an
        // earlier answer.
        cLevel level;
        return level.getNSurface(level.getObject("/set/crate"));
    }
};

TEST_F(LevelObjectFileTest, KvbAsNewAsTheKvoWinsAndAnOlderOneLoses)
{
    // On equal times the kvb is taken; once it is ten seconds older than the kvo, the kvo is read
    // instead.
    EXPECT_EQ(surfacesOfCrate(0), 2);
    EXPECT_EQ(surfacesOfCrate(10), 1);
    std::filesystem::remove(registry.tmp / "objects/set/crate.kvo");
    cLevel level;
    EXPECT_EQ(level.getNSurface(level.getObject("/set/crate")), 2) << "a kvb without kvo is read";
}

TEST_F(LevelObjectFileTest, MissingObjectStandsInWithTheErrorGeometryAndADynamicInstanceLoadsItsCollision)
{
    cCaptureLog log;
    cLevel* level = startText("<level version=\"0.1\"><instances>"
                              "<instance name=\"lost\"><objectref set=\"/set\" filename=\"lost.kvo\" /></instance>"
                              "<instance name=\"moving\" dynamic=\"true\">"
                              "<objectref set=\"/set\" filename=\"tree.kvo\" /></instance>"
                              "</instances></level>");
    level->finishLoading();
    EXPECT_TRUE(log.contains("Failed to load geometry from </set/lost>!"));
    EXPECT_FALSE(log.contains("/set/tree_coll>")) << "a missing collision object is not reported";
    // The missing object still gets a template, whose one geometry is the kernel's shared error
    // geometry. Asking for it by name finds this template.
    EXPECT_EQ(level->getGeometry(level->getObject("/set/lost"), 0),
              registry.kernel.instance(ClassID::ERROR_GEOMETRY));
    // The collision object is looked for because "moving" is dynamic. No file for it exists, yet
    // it takes up a template of its own and is counted here.
    EXPECT_EQ(level->getNumTemplates(), 3u + 1u) << "lost, tree_coll, tree and tree's LOD level";
    // The instance of the missing object is made all the same, so a lost file does not shift the
    // instances after it.
    ASSERT_EQ(level->getNumInstances(), 2u);
    EXPECT_STREQ(level->getInstance(1)->getObjectName(), "moving(/set/tree)");
}

} // namespace
