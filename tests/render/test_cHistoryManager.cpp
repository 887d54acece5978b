/*
 * Runs whole frames over a set of moving objects and checks how the manager hands out stencil ids
 * and keeps one motion matrix per id. A frame has a fixed order: the manager's pass takes the
 * previous poses and restarts the table, the objects move, then the components resolve and ask for
 * ids. Entry 0 stands for "no motion" and is part of the count, so getMatrixCount() is one more
 * than the highest id in use. Pausing stops this cycle, and fixed ids take their places before
 * shared ones.
 */
#include "cameraTestKernel.h"

#include "engine/base/cReplaySystem.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class HistoryManager : public ::testing::Test {
protected:
    // The object owns the component through its slot, so the returned pointer is good only as long
    // as the object stays in the list. The objects are held by pointer, so their addresses do not
    // change when the list grows.
    IHistoryComponent* addMover(const glm::vec3& position = glm::vec3(0.0f))
    {
        auto object = std::make_unique<cObject>();
        IHistoryComponent* history = manager.addHistoryComponent();
        object->setComponent(IObject::HISTORY_COMPONENT_SLOT, history);
        object->getTransform()->setPosition(glm::vec4(position, 0.0f));
        objects.push_back(std::move(object));
        return history;
    }
    cObject& objectOf(size_t i) { return *objects[i]; }
    // Steps from the present world position, so repeated calls add up.
    void moveBy(size_t i, const glm::vec3& step)
    {
        float world[16];
        objects[i]->getTransform()->getMatrix(world);
        objects[i]->getTransform()->setPosition(glm::vec4(glm::vec3(matrixAt(world)[3]) + step, 0.0f));
    }
    // One frame: the manager's pass, then what moves, then the components after their objects.
    template <class tMove> void frame(tMove move)
    {
        manager.resolve();
        move();
        // Components resolve in list order, and ids go to new motions in that order; the expected
        // ids in the tests rely on it.
        for (auto& object : objects)
            object->getComponent(IObject::HISTORY_COMPONENT_SLOT)->resolve();
    }
    std::vector<int> ids()
    {
        std::vector<int> result;
        for (auto& object : objects)
            result.push_back(static_cast<IHistoryComponent*>(object->getComponent(IObject::HISTORY_COMPONENT_SLOT))->getStencilId());
        return result;
    }
    static glm::mat4 translation(const glm::vec3& offset)
    {
        glm::mat4 m(1.0f);
        m[3] = glm::vec4(offset, 1.0f);
        return m;
    }

    cCameraTestKernel scene;
    cCaptureLog log;
    // A reference into scene, so it must be declared after it. The objects come last and are
    // destroyed first, while the manager they leave still exists.
    cHistoryManager& manager = scene.historyManager;
    std::vector<std::unique_ptr<cObject>> objects;
};

// A replay system whose pause the test sets.
class cPausableReplay : public cReplaySystem {
public:
    cPausableReplay() : cReplaySystem(1024) {}
    bool isPaused() override { return paused; }
    bool paused = false;
};

} // namespace

TEST_F(HistoryManager, ObjectsThatDidNotMoveGetNoId)
{
    addMover({1, 2, 3});
    addMover();
    frame([] {});
    frame([] {});
    EXPECT_EQ(ids(), (std::vector<int>{0, 0}));
    // Only entry 0.
    EXPECT_EQ(manager.getMatrixCount(), 1);
}

TEST_F(HistoryManager, EqualMotionsShareOneIdWithinATolerance)
{
    for (int i = 0; i < 5; ++i)
        addMover({10.0f * i, 0, 0});
    frame([] {});
    frame([&] {
        moveBy(0, {1, 0, 0});
        moveBy(1, {0, 2, 0});
        moveBy(2, {1.005f, 0, 0});   // within 0.01 of the first
        moveBy(3, {1.02f, 0, 0});    // not
        // 4 stays
    });
    // The third object shares id 1 (off by 0.005), the fourth is off by 0.02 and opens id 3. The
    // different starting places do not matter, as a pure shift gives the same matrix everywhere.
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 1, 3, 0}));
    EXPECT_EQ(manager.getMatrixCount(), 4);
    // Each id keeps the motion of the object that opened it: back by the step.
    EXPECT_TRUE(nearMatrix(manager.getMotionBlurMatrix(1), translation({-1, 0, 0})));
    EXPECT_TRUE(nearMatrix(manager.getMotionBlurMatrix(2), translation({0, -2, 0})));
    EXPECT_TRUE(nearMatrix(manager.getMotionBlurMatrix(3), translation({-1.02f, 0, 0})));
}

TEST_F(HistoryManager, TheThirtiethDistinctMotionGetsNoId)
{
    for (int i = 0; i < 31; ++i)
        addMover();
    frame([] {});
    frame([&] {
        // Steps of 0.1 to 3.0 are 0.1 apart, ten times the tolerance, so no two of the thirty
        // share an id.
        for (size_t i = 0; i < 30; ++i)
            moveBy(i, {0.1f * static_cast<float>(i + 1), 0, 0});
        moveBy(30, {0.1f, 0, 0});   // shares with the first
    });
    const std::vector<int> got = ids();
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(got[i], i + 1) << i;
    // Ids 1 to 29 and entry 0 fill the table, so the thirtieth motion goes without blur.
    EXPECT_EQ(got[29], 0);
    // A full table still lets a motion it already holds be shared.
    EXPECT_EQ(got[30], 1);
    EXPECT_EQ(manager.getMatrixCount(), IHistoryManager::MAX_MOTION_BLUR_MATRICES);
}

TEST_F(HistoryManager, IdsStartAgainEveryFrame)
{
    addMover();
    addMover({5, 0, 0});
    frame([] {});
    frame([&] { moveBy(0, {1, 0, 0}); });
    EXPECT_EQ(ids(), (std::vector<int>{1, 0}));
    frame([&] { moveBy(1, {0, 0, 3}); });
    // The second object gets id 1, which the first had a frame earlier: ids belong to a frame, not
    // to an object.
    EXPECT_EQ(ids(), (std::vector<int>{0, 1}));
    EXPECT_EQ(manager.getMatrixCount(), 2);
    EXPECT_TRUE(nearMatrix(manager.getMotionBlurMatrix(1), translation({0, 0, -3})));
}

TEST_F(HistoryManager, PausedManagerFreezesIdsAndMatrices)
{
    addMover();
    addMover({5, 0, 0});
    frame([] {});
    frame([&] {
        moveBy(0, {1, 0, 0});
        moveBy(1, {0, 1, 0});
    });
    ASSERT_EQ(ids(), (std::vector<int>{1, 2}));

    manager.setPaused(1);
    // The move of 7 along z must not reach the table; matrix 2 below still holds the step of 1
    // along y.
    frame([&] { moveBy(1, {0, 0, 7}); });
    frame([] {});
    EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
    EXPECT_EQ(manager.getMatrixCount(), 3);
    EXPECT_TRUE(nearMatrix(manager.getMotionBlurMatrix(2), translation({0, -1, 0})));

    // Running again: the first pass takes the paused poses as the previous ones.
    manager.setPaused(0);
    frame([] {});
    // The move made during the pause is already part of the previous pose, so it does not show up
    // as a burst of blur.
    EXPECT_EQ(ids(), (std::vector<int>{0, 0}));
    EXPECT_EQ(manager.getMatrixCount(), 1);
}

TEST_F(HistoryManager, PausedReplayFreezesTheFrameTable)
{
    cPausableReplay replay;
    // The manager finds the replay system through the kernel's table, so it is placed there and
    // not passed in.
    scene.kernel.instance(ClassID::REPLAY_SYSTEM) = &replay;
    addMover();
    frame([] {});
    frame([&] { moveBy(0, {1, 0, 0}); });
    ASSERT_EQ(ids(), (std::vector<int>{1}));

    // The previous poses are not taken: the same motion keeps its id and the table its count.
    replay.paused = true;
    frame([] {});
    frame([] {});
    // The object stands still but is still compared with its pose from before the step of 1, so
    // its motion lasts as long as the pause.
    EXPECT_EQ(ids(), (std::vector<int>{1}));
    EXPECT_EQ(manager.getMatrixCount(), 2);

    replay.paused = false;
    frame([] {});
    EXPECT_EQ(ids(), (std::vector<int>{0}));
    // The replay is local to this test and is destroyed before the fixture, so the kernel must not
    // keep its address.
    scene.kernel.instance(ClassID::REPLAY_SYSTEM) = nullptr;
}

TEST_F(HistoryManager, FixedIdsComeFirstAndSharedOnesAboveThem)
{
    IHistoryComponent* a = addMover();
    IHistoryComponent* b = addMover({5, 0, 0});
    IHistoryComponent* c = addMover({9, 0, 0});
    // Set out of order, 5 before 2, so the start of the shared ids has to come from the highest
    // fixed id and not from the last one set.
    manager.setStencilId(c, 5);
    manager.setStencilId(b, 2);
    frame([] {});
    frame([&] {
        moveBy(0, {1, 0, 0});
        moveBy(1, {1, 0, 0});
        moveBy(2, {1, 0, 0});
    });
    // The fixed ids do not share; the shared one starts above the highest fixed id.
    EXPECT_EQ(a->getStencilId(), 6);
    EXPECT_EQ(b->getStencilId(), 2);
    EXPECT_EQ(c->getStencilId(), 5);
    // Highest id 6, plus one. The entries between that nobody uses are counted too.
    EXPECT_EQ(manager.getMatrixCount(), 7);
    EXPECT_TRUE(nearMatrix(manager.getMotionBlurMatrix(2), translation({-1, 0, 0})));

    // A fixed id of 30 or more gets no blur.
    manager.setStencilId(c, 30);
    frame([&] { moveBy(2, {1, 0, 0}); });
    // The table has entries 0 to 29, so 30 is the first id that falls outside it.
    EXPECT_EQ(c->getStencilId(), 0);
}

TEST_F(HistoryManager, ComponentItDoesNotKnowGetsNoId)
{
    cObject object;
    // Built directly and not through addHistoryComponent(), so it is missing from the manager's
    // list. It is given its object by setObject() and not put in the slot, because the object
    // would delete a component that lives on the stack.
    cHistoryComponent stranger;
    stranger.setObject(&object);
    object.getTransform()->setPosition(glm::vec4(1, 0, 0, 0));
    manager.resolve();
    object.getTransform()->setPosition(glm::vec4(2, 0, 0, 0));
    stranger.resolve();
    // The object did move, by 1 along x, so 0 is the answer to an unknown component and not to a
    // lack of motion.
    EXPECT_EQ(stranger.getStencilId(), 0);
    EXPECT_TRUE(log.contains("ASSERT componentId < nHistoryComponent")) << log.all();
    EXPECT_EQ(manager.getMatrixCount(), 1);
}

TEST_F(HistoryManager, DeletedComponentsLeaveTheManager)
{
    addMover();
    addMover();
    addMover();
    EXPECT_EQ(manager.getNumHistoryComponents(), 3u);
    // Destroying the object deletes its component, which takes itself off the manager's list. The
    // third mover now has index 1.
    objects.erase(objects.begin() + 1);
    EXPECT_EQ(manager.getNumHistoryComponents(), 2u);
    frame([&] {
        moveBy(0, {1, 0, 0});
        moveBy(1, {2, 0, 0});
    });
    // The gap in the middle is closed: both remaining components are still known and get ids.
    EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
}

TEST_F(HistoryManager, UndoAllPutsObjectsBackToTheirPreviousFrame)
{
    addMover({1, 0, 0});
    addMover({0, 2, 0});
    frame([] {});
    // Takes the poses to go back to. The components are not resolved after the moves, since
    // undoAll() works from these poses alone.
    manager.resolve();
    moveBy(0, {5, 0, 0});
    moveBy(1, {0, 0, 5});
    manager.undoAll();
    float world[16];
    EXPECT_EQ(matrixAt(objectOf(0).getTransform()->getMatrix(world))[3], glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(matrixAt(objectOf(1).getTransform()->getMatrix(world))[3], glm::vec4(0, 2, 0, 1));
}
