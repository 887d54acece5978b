// The loading test in a real engine: the level of the third castle game loads through the
// level loader's queue with the stand-ins of that game's scripts, each giant learns its
// configuration file, and the free camera flies over it.

#include "moduleFixture.h"

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cLevel.h"
#include "engine/base/cTransform.h"
#include "engine/game/loading/cBrastel3StandInScripts.h"
#include "engine/game/loading/cLoadingTest.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/render/cFreeCamera.h"
#include "engine/render/cRenderTarget.h"

#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace cLoadingTestTests {

class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.ready())
            GTEST_SKIP() << "no window and graphics device";
        game = std::make_unique<cLoadingTest>();
        game->init("kovrane", engine.perspective, engine.view);
    }

    cModuleEngine engine;
    std::unique_ptr<cLoadingTest> game;
};

TEST_F(LoadingTest, TheLevelLoadsOverTheNextFramesAndEveryGiantLearnsItsFile)
{
    ASSERT_NE(game->getQueuedLevel(), nullptr);
    EXPECT_EQ(gLoadingTestRenderTarget, engine.renderTarget);
    EXPECT_FALSE(game->isLoaded()) << "queued, not read at once";
    engine.run(20);
    ASSERT_TRUE(game->isLoaded()) << engine.log.all();
    cLevel* level = game->getQueuedLevel();
    ASSERT_EQ(level->getNScriptComponents("cBrastel3GiantScript"), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        IScriptEnvironment* environment = level->getScriptComponent("cBrastel3GiantScript", i)->getEnvironment();
        auto* giant = static_cast<brastel3StandIn::tGiantRecord*>(
            environment->getParameter("cBrastel3GiantScriptNativeStruct"));
        ASSERT_NE(giant, nullptr);
        EXPECT_STREQ(giant->iniFileName, cLoadingTest::GIANT_INI);
        EXPECT_TRUE(std::filesystem::exists(cLoadingTest::GIANT_INI)) << "a file of this data tree";
        EXPECT_EQ(giant->level, static_cast<ILevel*>(level));
    }
    EXPECT_EQ(level->getNScriptComponents("brastel3DragonScript"), 2u);
    EXPECT_EQ(level->getNScriptComponents("brastel3PlayerControlScript"), 1u);
    EXPECT_NE(level->getLevelScript(), nullptr);
    // The sky, ground, wall, two towers, the player, three giants and two dragons.
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(engine.renderTarget)->getNumRenderComponentEntries(), 11u);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    EXPECT_FALSE(engine.log.contains("ERR")) << engine.log.all();
    EXPECT_TRUE(engine.log.contains("Loading test: level loaded, 3 giants."));
}

TEST_F(LoadingTest, ALevelWithoutGiantsLoadsUnchanged)
{
    std::ofstream("levels/level0.kvl")
        << "<?xml version=\"1.0\"?>\n<level version=\"0.1\">\n\t<instances>\n"
           "\t\t<instance name=\"ground\">\n\t\t\t<objectref set=\"/brastel3\" filename=\"ground.kvo\" />\n"
           "\t\t\t<frame time=\"0\">\n\t\t\t\t<position x=\"0\" y=\"-3\" z=\"20\" />\n\t\t\t</frame>\n"
           "\t\t</instance>\n\t</instances>\n</level>\n";
    game = std::make_unique<cLoadingTest>();
    game->init("kovrane", engine.perspective, engine.view);
    engine.run(10);
    ASSERT_TRUE(game->isLoaded());
    EXPECT_TRUE(engine.log.contains("Loading test: level loaded, 0 giants."));
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(LoadingTest, TheFreeCameraFliesOverTheLevelWithW)
{
    engine.run(20);
    float before[16], after[16];
    game->getCamera()->getTransform()->getMatrix(before);
    EXPECT_EQ(before[14], -6.0f);
    const std::vector<uint32_t> first = cModuleEngine::readTarget(engine.renderTarget);
    sdlEvents::pushWindowEvent(engine.window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    sdlEvents::pushKey(engine.window(), SDL_SCANCODE_W, true);
    engine.run(15);
    sdlEvents::pushKey(engine.window(), SDL_SCANCODE_W, false);
    engine.run(2);
    game->getCamera()->getTransform()->getMatrix(after);
    EXPECT_GT(after[14], before[14] + 1.0f) << "forward is +z";
    uint32_t width = 0;
    const std::vector<uint32_t> second = cModuleEngine::readTarget(engine.renderTarget, &width);
    EXPECT_GT(cModuleEngine::countDiffering(first, second, width), 10000);
}

} // namespace cLoadingTestTests
