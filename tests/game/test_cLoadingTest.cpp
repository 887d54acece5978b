// The loading test in a real engine: the level of the third castle game loads through the
// level loader's queue with that game's own scripts, each giant learns its configuration file,
// the scripts run without the game, and the free camera flies over it.

#include "moduleFixture.h"

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cLevel.h"
#include "engine/base/cTransform.h"
#include "engine/game/brastel3/cBrastel3ActorScripts.h"
#include "engine/game/brastel3/cBrastel3GameScript.h"
#include "engine/game/brastel3/cBrastel3PlayerControlScript.h"
#include "engine/game/loading/cLoadingTest.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/render/cFreeCamera.h"
#include "engine/render/cRenderTarget.h"

#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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
        auto* giant = static_cast<tBrastel3GiantScriptData*>(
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

// The game's own scripts run on the level without the game: each monster reads its file of this
// data tree (the giants' and the dragons' speeds differ from the scripts' own defaults) and
// walks from where the level placed it, the rules keep the level's clock, and a player no game
// hooked up leaves the keys to the free camera. What the game would have set up is absent and
// said so in the log.
TEST_F(LoadingTest, TheGamesOwnScriptsRunOnTheLevelWithoutTheGame)
{
    engine.run(30);
    ASSERT_TRUE(game->isLoaded()) << engine.log.all();
    cLevel* level = game->getQueuedLevel();
    IScriptEnvironment* rulesEnvironment = level->getLevelScript()->getEnvironment();
    tBrastel3GameScriptData* rules = cBrastel3GameScript::dataOf(rulesEnvironment);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->levelTime, 600.0f) << "the level's own property";
    EXPECT_LT(rules->levelTimeRemaining, 600.0f);
    EXPECT_GT(rules->levelTimeRemaining, 598.0f);
    EXPECT_EQ(rules->paused, 0);
    // The rules look for the giants under the game's own name, without the leading "c".
    EXPECT_EQ(rules->nCapturableEntities, 2u) << "the two dragons";
    EXPECT_EQ(rules->levelEdgeLineObject, nullptr);

    for (uint32_t i = 0; i < 3; ++i) {
        auto* giant = cBrastel3GiantScript::dataOf(level->getScriptComponent("cBrastel3GiantScript", i)->getEnvironment());
        ASSERT_NE(giant, nullptr);
        EXPECT_EQ(giant->speed, 20.0f) << "read from " << giant->iniFileName;
        EXPECT_EQ(giant->levelScriptEnvironment, rulesEnvironment);
        EXPECT_EQ(giant->active, 1);
        EXPECT_NE(glm::vec2(giant->objPos[0], giant->objPos[1]), glm::vec2(giant->initPosition[0], giant->initPosition[1]))
            << "giant " << i << " walks";
    }
    for (uint32_t i = 0; i < 2; ++i) {
        auto* dragon = cBrastel3DragonScript::dataOf(level->getScriptComponent("brastel3DragonScript", i)->getEnvironment());
        ASSERT_NE(dragon, nullptr);
        EXPECT_EQ(dragon->speed, 4.0f) << "read from " << dragon->iniFileName;
        EXPECT_EQ(dragon->levelScriptEnvironment, rulesEnvironment);
        EXPECT_NE(glm::vec2(dragon->objPos[0], dragon->objPos[1]), glm::vec2(dragon->initPosition[0], dragon->initPosition[1]))
            << "dragon " << i << " flies";
    }

    auto* player = cBrastel3PlayerControlScript::dataOf(
        level->getScriptComponent("brastel3PlayerControlScript", 0)->getEnvironment());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->inputComponentIndex, cBrastel3PlayerControlScript::NO_INPUT_INDEX);
    EXPECT_EQ(player->capturingLineObject, nullptr);
    IInput* input = kernelSingleton<IInput>(ClassID::INPUT);
    const cInputScope* scope = input->getScope(0);
    ASSERT_LT(scope->activeInputComponent, scope->nInputComponent());
    EXPECT_EQ(scope->inputComponents[scope->activeInputComponent], game->getCamera()->getInputComponent());

    for (const char* line : {"No main render target: the field's outline is not drawn.",
                             "The level has no \"whiteFlash\" object: captures do not flash.",
                             "Player without level rules: it takes no keys and draws no line."})
        EXPECT_TRUE(engine.log.contains(line)) << line;
    EXPECT_FALSE(engine.log.contains("Failed to open file")) << engine.log.all();
    EXPECT_FALSE(engine.log.contains("Level lost.")) << engine.log.all();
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

// Flown up high, the camera looks past the ground's edge below the horizon: the sky reaches
// there too, and no band of the picture is left black.
TEST_F(LoadingTest, FlownHighTheViewPastTheGroundShowsSkyNotABlackBand)
{
    engine.run(20);
    ASSERT_TRUE(game->isLoaded()) << engine.log.all();
    game->getCamera()->setPosition(glm::vec4(0.0f, 60.0f, -6.0f, 1.0f));
    engine.run(3);
    uint32_t width = 0;
    const std::vector<uint32_t> picture = cModuleEngine::readTarget(engine.renderTarget, &width);
    ASSERT_GT(width, 0u);
    // The surface may be taller than the picture drawn into its top.
    const size_t height = std::min<size_t>(picture.size() / width, engine.renderTarget->getHeight());
    int blackRows = 0;
    for (size_t y = 0; y < height; ++y) {
        uint32_t black = 0;
        for (uint32_t x = 0; x < width; ++x)
            black += (picture[y * width + x] & 0xF0F0F0u) == 0 ? 1u : 0u;
        blackRows += black > width / 2 ? 1 : 0;
    }
    if (blackRows > 0) {
        const char* binary = std::getenv("KV_BINARY_DIR");
        cModuleEngine::savePicture(picture, width, std::string(binary ? binary : ".") + "/loading-test-flown-high.ppm");
    }
    EXPECT_EQ(blackRows, 0) << "of " << height << " rows";
}

} // namespace cLoadingTestTests
