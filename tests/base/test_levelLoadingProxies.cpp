/*
 * Checks the loading-time proxies placed in front of the dependency graph, a render target and the
 * space partition manager. The usual pattern is to feed a proxy, look at a recording object behind
 * it to see what got through at once, then call commitChanges() and look again. The target and
 * manager proxies are handed that object in their constructor, while the graph proxy finds it
 * through the kernel's instance slot, which must therefore be filled first.
 */
#include "engine/base/cLevelLoaderDependencyGraph.h"
#include "engine/base/cLevelLoaderRenderTarget.h"
#include "engine/base/cLevelLoaderSpacePartitionManager.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/render/cFixedCamera.h"
#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"

#include "levelTestSupport.h"
#include "sceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using leveltest::cRecordingTarget;

// A node that only carries a class id.
class cTestNode : public IDependencyNode {
public:
    // classId is inherited, so it has to be assigned in the body rather than in an initialiser
    // list. It decides whether the proxy holds a link back.
    explicit cTestNode(ClassID id) { classId = id; }
    bool resolve() override { return true; }
};

// Records the calls that reach the real scene manager, by name.
class cRecordingSceneManager : public cLevelLoaderSpacePartitionManager {
public:
    cRecordingSceneManager() : cLevelLoaderSpacePartitionManager(nullptr) {}
    void addSpacePartitionComponent(cSpacePartitionComponent*, uint8_t individual) override
    {
        calls.push_back("addSpacePartitionComponent " + std::to_string(individual));
    }
    void addCamera(ICamera*, IRenderTarget*) override { calls.push_back("addCamera"); }
    void addLight(ILightComponent*) override { calls.push_back("addLight"); }
    void addSecondLight(IComponent*) override { calls.push_back("addSecondLight"); }
    void setFloatSetting(float value) override
    {
        char text[64];
        // %g drops trailing zeros, so 2.5f is recorded as "setFloatSetting 2.5"; std::to_string
        // would give 2.500000.
        std::snprintf(text, sizeof(text), "setFloatSetting %g", value);
        calls.push_back(text);
    }
    void setPointerSetting(void*) override { calls.push_back("setPointerSetting"); }

    std::vector<std::string> calls;
};

// Puts the recording graph where the proxy looks for it when passing links on. TearDown empties
// the slot while graph still exists: graph is declared after registry and so is destroyed first,
// which would otherwise leave the kernel with a dangling pointer.
class LevelLoaderDependencyGraphTest : public ::testing::Test {
protected:
    void SetUp() override { registry.kernel.instance(ClassID::DEPENDENCY_GRAPH) = &graph; }
    void TearDown() override { registry.kernel.instance(ClassID::DEPENDENCY_GRAPH) = nullptr; }

    cLocalKernel registry;
    cRecordingGraph graph;
};

// A link is held back when either end is a timer, input or physics node: timer and physics are
// blockers here, input is a dependent. Of the four links, object to component alone goes to the
// graph at once, which leaves three records.
TEST_F(LevelLoaderDependencyGraphTest, LinksOfTimerInputAndPhysicsWaitForTheCommitInRecordingOrder)
{
    cTestNode timer(ClassID::TIMER), input(ClassID::INPUT), physics(ClassID::PHYSICS);
    cTestNode object(ClassID::OBJECT), component(ClassID::RENDER_COMPONENT);
    cLevelLoaderDependencyGraph proxy;

    proxy.queueLink(&timer, &object, 1, 0);
    proxy.queueLink(&object, &component, 1, 0);
    proxy.queueLink(&component, &input, 2, 5);
    proxy.queueLink(&physics, &object, 1, 0);

    ASSERT_EQ(graph.requested.size(), 1u);
    EXPECT_EQ(graph.requested[0].blocker, &object);
    EXPECT_EQ(graph.requested[0].dependent, &component);
    EXPECT_EQ(proxy.getNumRecords(), 3u);

    proxy.commitChanges();
    ASSERT_EQ(graph.requested.size(), 4u);
    EXPECT_EQ(graph.requested[1].blocker, &timer);
    EXPECT_EQ(graph.requested[2].blocker, &component);
    EXPECT_EQ(graph.requested[2].dependent, &input);
    EXPECT_EQ(graph.requested[2].word1, 2);
    EXPECT_EQ(graph.requested[2].word2, 5);
    EXPECT_EQ(graph.requested[3].blocker, &physics);
    EXPECT_EQ(proxy.getNumRecords(), 0u);

    // The first commit emptied the queue, so a second adds nothing; replaying the records would
    // raise the count from 4 to 7.
    proxy.commitChanges();
    EXPECT_EQ(graph.requested.size(), 4u);
}

TEST_F(LevelLoaderDependencyGraphTest, OperationsOtherThanLinkingAreReportedUnderTheirNames)
{
    cCaptureLog log{ILog::FIELD_KIND | ILog::FIELD_FUNCTION | ILog::FIELD_TEXT};
    cTestNode node(ClassID::OBJECT);
    cLevelLoaderDependencyGraph proxy;
    cDependencyGraph& asGraph = proxy;
    asGraph.removeLink(&node, &node);
    asGraph.invalidate(&node);
    asGraph.validate(&node);
    EXPECT_FALSE(asGraph.resolve(&node));
    asGraph.setRootNode(&node);
    asGraph.compress();
    asGraph.decompress();
    EXPECT_EQ(asGraph.dump(), nullptr);
    for (const char* name : {"removeLink", "invalidate", "validate", "resolve", "setRootNode", "compress",
                             "decompress"})
        EXPECT_TRUE(log.contains(std::string("cLevelLoaderDependencyGraph::") + name)) << name;
    // Eight operations were called but seven reports are expected: dump() just returns null and is
    // not in the name list.
    EXPECT_EQ(log.count("ASSERT FAILED"), 7);
}

TEST(LevelLoaderRenderTargetTest, RecordedComponentsReachTheTargetOnlyAtTheCommit)
{
    cRecordingTarget target(7);
    cLevelLoaderRenderTarget proxy(&target);
    cFakeRenderComponent a, b;
    proxy.addRenderComponent(&a);
    proxy.addRenderComponent(&b);
    // a is recorded twice on purpose: duplicates are neither merged nor reordered, so the commit
    // delivers a, b, a.
    proxy.addRenderComponent(&a);
    EXPECT_TRUE(target.added.empty());
    EXPECT_EQ(proxy.getNumRecords(), 3u);

    proxy.commitChanges();
    EXPECT_EQ(target.added, (std::vector<IRenderComponent*>{&a, &b, &a}));
    EXPECT_EQ(proxy.getNumRecords(), 0u);
}

TEST(LevelLoaderRenderTargetTest, RemovingARecordedComponentNeverReachesTheTarget)
{
    cRecordingTarget target(7);
    cLevelLoaderRenderTarget proxy(&target);
    cFakeRenderComponent a, b, never;
    proxy.addRenderComponent(&a);
    proxy.addRenderComponent(&b);
    proxy.addRenderComponent(&a);
    // One removal drops both records of a, leaving b. The target is not told, as it has not
    // received a yet. The component called never has no record, so its removal is forwarded at
    // once, before the commit.
    proxy.removeRenderComponent(&a);
    proxy.removeRenderComponent(&never);
    EXPECT_EQ(target.removed, (std::vector<IRenderComponent*>{&never}));

    proxy.commitChanges();
    EXPECT_EQ(target.added, (std::vector<IRenderComponent*>{&b}));
}

TEST(LevelLoaderRenderTargetTest, VisibilityAndTypeGoStraightToTheTarget)
{
    cRecordingTarget target(7);
    cLevelLoaderRenderTarget proxy(&target);
    cFakeRenderComponent a;
    proxy.setRenderComponentVisible(&a, 1, 1.0f);
    ASSERT_EQ(target.visibility.size(), 1u);
    EXPECT_EQ(target.visibility[0].component, &a);
    EXPECT_EQ(target.lastDistance, 1.0f);
    EXPECT_EQ(proxy.getType(), 7);
    EXPECT_TRUE(proxy.resolve());
    EXPECT_EQ(proxy.classId, ClassID::RENDER_TARGET);
}

// The commit has its own order: components, lights, second lights, then settings, with the pointer
// before the float although the float was set first. The one removeLight call takes gone out of
// both light lists, so each kind of light is replayed once.
TEST(LevelLoaderSpacePartitionManagerTest, CommitReplaysComponentsLightsAndSetSettings)
{
    cRecordingSceneManager scene;
    cLevelLoaderSpacePartitionManager proxy(&scene);
    cSpacePartitionComponent first, second;
    cFakeLightComponent light, gone;
    cFakeLightComponent secondLight;
    proxy.addSpacePartitionComponent(&first, 1);
    proxy.addSpacePartitionComponent(&second, 0);
    proxy.removeSpacePartitionComponent(&first);
    proxy.addLight(&light);
    proxy.addLight(&gone);
    proxy.addSecondLight(&secondLight);
    proxy.addSecondLight(&gone);
    proxy.removeLight(&gone);
    proxy.setFloatSetting(2.5f);
    int setting = 0;
    proxy.setPointerSetting(&setting);
    EXPECT_TRUE(scene.calls.empty());

    proxy.commitChanges();
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"addSpacePartitionComponent 0", "addLight", "addSecondLight",
                                                     "setPointerSetting", "setFloatSetting 2.5"}));
    EXPECT_EQ(proxy.getNumComponents(), 0u);

    // Settings are passed on once.
    scene.calls.clear();
    proxy.commitChanges();
    EXPECT_TRUE(scene.calls.empty());
}

TEST(LevelLoaderSpacePartitionManagerTest, CameraPairsAreKeptButNeverPassedOn)
{
    cSceneTestKernel registry;
    cRecordingSceneManager scene;
    cLevelLoaderSpacePartitionManager proxy(&scene);
    cRecordingTarget target(7);
    cFixedCamera fixedCamera;
    ICamera* camera = &fixedCamera;
    proxy.addCamera(camera, &target);
    // The same pair counts twice when added twice, and the single removeCamera below clears both
    // entries.
    proxy.addCamera(camera, &target);
    EXPECT_EQ(proxy.getNumCameras(), 2u);
    proxy.commitChanges();
    EXPECT_TRUE(scene.calls.empty());
    proxy.removeCamera(camera, &target);
    EXPECT_EQ(proxy.getNumCameras(), 0u);
}

TEST(LevelLoaderSpacePartitionManagerTest, CommitWithoutAManagerIsReported)
{
    cCaptureLog log;
    // With no manager to replay into, commitChanges() logs the failed condition and returns, so
    // the test can go on to read it.
    cLevelLoaderSpacePartitionManager proxy(nullptr);
    proxy.commitChanges();
    EXPECT_TRUE(log.contains("ASSERT spacePartitionManager != NULL"));
}

} // namespace
