/*
 * Checks how queued levels are started one at a time, by counting passes of a simulated main loop.
 * The fixture writes its level files through a fresh kernel, queue() remembers each level handed
 * out, and frame() applies graph links, runs the loader and then runs the loading levels, in that
 * order. Expectations are tied to exact frame counts, so a change in that order or in the number
 * of elements handled per frame shifts them. The last test goes round the queue and loads a level
 * directly.
 */
#include "levelTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace leveltest;

const char* const kSmallLevel = "<level version=\"0.1\"><lights><light type=\"Point\" /></lights></level>";

class LevelLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loader = registry.levelLoader();
        ASSERT_NE(loader, nullptr);
        registry.tmp.write("levels/a.kvl", kSmallLevel);
        registry.tmp.write("levels/b.kvl", kSmallLevel);
        std::string big = "<level version=\"0.1\"><lights>";
        for (int i = 0; i < 15; ++i)
            big += "<light type=\"Distant\" />";
        registry.tmp.write("levels/big.kvl", big + "</lights></level>");
    }

    // One pass of the main loop: the graph's links as they are now, the loader, then its levels.
    void frame()
    {
        // Links asked for since the last pass must be in the graph before the loader runs.
        registry.graph.applyLinkRequests();
        loader->resolve();
        // Running after the loader gives a level its first step in the same pass that started it,
        // which is why a one-light level is already loaded in the frame it becomes current.
        for (cLevel* level : queued)
            if (level && level->getLoadingState() == cLevel::STATE_LOADING)
                level->resolve();
    }

    cLevel* queue(const char* fileName)
    {
        cLevel* level = loader->queueLevel(fileName, nullptr, nullptr, "text");
        queued.push_back(level);
        return level;
    }

    cLevelTestKernel registry;
    cLevelLoader* loader = nullptr;
    // Raw pointers that frame() dereferences: a test that deletes or removes a level must null or
    // drop its entry first.
    std::vector<cLevel*> queued;
};

TEST_F(LevelLoaderTest, QueuedLevelsLoadOneAfterTheOther)
{
    cLevel* big = queue("levels/big.kvl");
    cLevel* second = queue("levels/a.kvl");
    EXPECT_EQ(loader->getState(), cLevelLoader::STATE_NEXT_REQUEST);
    EXPECT_EQ(loader->getNumRequests(), 2);
    EXPECT_EQ(loader->getNumLevels(), 2);

    frame();
    EXPECT_EQ(loader->getCurrentLevel(), big);
    EXPECT_EQ(big->getLoadingState(), cLevel::STATE_LOADING);
    EXPECT_EQ(second->getLoadingState(), cLevel::STATE_NOT_LOADING);
    // A request leaves the count when its level starts, not when it finishes.
    EXPECT_EQ(loader->getNumRequests(), 1);

    // Fifteen elements: the big level finishes in its second frame; the loader notices the
    // frame after and takes the next request the frame after that.
    frame();
    EXPECT_EQ(big->getLoadingState(), cLevel::STATE_LOADED);
    frame();
    EXPECT_EQ(loader->getCurrentLevel(), nullptr);
    EXPECT_EQ(second->getLoadingState(), cLevel::STATE_NOT_LOADING);
    frame();
    EXPECT_EQ(loader->getCurrentLevel(), second);
    EXPECT_EQ(second->getLoadingState(), cLevel::STATE_LOADED);
    // One pass to notice that the second level is done, one more to find no request left.
    frame();
    frame();
    EXPECT_EQ(loader->getState(), cLevelLoader::STATE_IDLE);
}

TEST_F(LevelLoaderTest, NothingStartsWithoutTime)
{
    queue("levels/a.kvl");
    // With a zero time step the request stays queued; the tiny step below is already enough to
    // start it.
    registry.timer.delta = 0.0f;
    frame();
    EXPECT_EQ(loader->getCurrentLevel(), nullptr);
    registry.timer.delta = 0.00002f;
    frame();
    EXPECT_NE(loader->getCurrentLevel(), nullptr);
}

TEST_F(LevelLoaderTest, QueuedLevelIsResolvedThroughTheLoadersLink)
{
    cLevel* level = queue("levels/a.kvl");
    // Only the links are applied and the loader is not run, so the one blocker comes from queueing
    // alone.
    registry.graph.applyLinkRequests();
    ASSERT_NE(level->getGraphData(), nullptr);
    EXPECT_EQ(level->getGraphData()->nBlocker, 1);
}

TEST_F(LevelLoaderTest, LevelFileThatDoesNotParseLetsTheLoaderMoveOn)
{
    cCaptureLog log;
    // SetUp writes no such file, yet queueLevel still hands back a level; the failure shows only
    // when the loader starts it.
    cLevel* broken = queue("levels/missing.kvl");
    cLevel* next = queue("levels/a.kvl");
    frame();
    EXPECT_EQ(loader->getCurrentLevel(), broken);
    EXPECT_EQ(broken->getLoadingState(), cLevel::STATE_NOT_LOADING);
    // The failed level stays current for its own frame; these two let the loader drop it and take
    // the next.
    frame();
    frame();
    EXPECT_EQ(loader->getCurrentLevel(), next);
}

TEST_F(LevelLoaderTest, RemovedLevelIsNeverLoaded)
{
    cLevel* first = queue("levels/a.kvl");
    cLevel* removed = queue("levels/b.kvl");
    cLevel* last = queue("levels/big.kvl");
    loader->removeLevel(removed);
    queued[1] = nullptr;
    EXPECT_EQ(loader->getNumRequests(), 2);
    EXPECT_EQ(loader->getNumLevels(), 2);
    // Frame one loads the first level, frame two releases it, frame three starts the next request.
    // Had the removed level stayed queued, it would be current here instead of the last.
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(first->getLoadingState(), cLevel::STATE_LOADED);
    EXPECT_EQ(loader->getCurrentLevel(), last);
    EXPECT_EQ(loader->getNumRequests(), 0);
}

TEST_F(LevelLoaderTest, LevelDeletedWhileLoadingIsForgotten)
{
    cLevel* level = queue("levels/big.kvl");
    frame();
    ASSERT_EQ(loader->getCurrentLevel(), level);
    // No removeLevel call comes before this, so the loader has to forget its current level as a
    // result of the deletion itself.
    delete level;
    queued.clear();
    EXPECT_EQ(loader->getCurrentLevel(), nullptr);
    EXPECT_EQ(loader->getNumLevels(), 0);
    frame();
    frame();
    EXPECT_EQ(loader->getState(), cLevelLoader::STATE_IDLE);
}

TEST_F(LevelLoaderTest, LoadLevelNowStartsAtOnceAndRefusesFilesThatDoNotParse)
{
    int called = 0;
    // The third argument comes back as the callback's word, so the counter must live until loading
    // has finished.
    cLevel* level = loader->loadLevelNow(
        "levels/big.kvl", [](ILevel*, void* word) { ++*static_cast<int*>(word); }, &called);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getLoadingState(), cLevel::STATE_LOADING);
    // Completes the remaining elements in one call, without any frame().
    level->finishLoading();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(loader->getNumLevels(), 0) << "the caller owns it";
    delete level;

    cCaptureLog log;
    // Unlike queueLevel, a file that cannot be loaded gives no level at all.
    EXPECT_EQ(loader->loadLevelNow("levels/missing.kvl", nullptr, nullptr), nullptr);
}

} // namespace
