// The third castle game played headless: it boots "levels/level0.kvl" with the player on the edge
// and the background's pixels counted; the Up key held walks a line across the field whose
// smaller side holds the castle, which wins; the clock running out loses; a level without
// sparkles captures all the same; a level that fails to load leaves a game that still ends
// cleanly.

#include "brastel3TestSupport.h"
#include "castleTestSupport.h"

#include "engine/base/ITexture.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleFieldRules.h"
#include "engine/game/common/cBrastelWhiteFlashTexture.h"
#include "engine/kernel/cKernel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace brastel3PlayTests {

using namespace brastel3test;

// The castle of level0: x 900 to 1079, y 360 to 499; the game area x 138 to 1260, y 21 to 779.
constexpr uint32_t CASTLE_PIXELS = 180 * 140;
constexpr uint32_t AREA_PIXELS = 1123 * 759;

// The text of level0 and where its "magicPowder" template instance stands in it.
struct tSparkleTemplate {
    std::string level;
    size_t at = std::string::npos;
    size_t end = std::string::npos;
};
tSparkleTemplate sparkleTemplate()
{
    tSparkleTemplate found;
    std::stringstream text;
    text << std::ifstream("levels/level0.kvl").rdbuf();
    found.level = text.str();
    found.at = found.level.find("\t\t<instance name=\"magicPowder\">");
    if (found.at != std::string::npos)
        found.end = found.level.find("</instance>", found.at) + std::string("</instance>\n").size();
    return found;
}

uint8_t backgroundAlpha(tRules* rules, int x, int y)
{
    return rules->backgroundTexture->getData(0, 0)[((800 - y) * 2048 + x) * 4 + 3];
}

using Brastel3Play = cBrastel3EngineTest;

// The capture flash's memory texture, given back to the texture loader by its material, is the
// one texture the loader does not know at the end.
TEST_F(Brastel3Play, AtTheEndTheLoaderMissesOnlyTheCaptureFlashsTexture)
{
    {
        cBrastel3 game;
        game.init("kovrane", engine.perspective, engine.view);
        engine.passes(2);
    }
    EXPECT_EQ(engine.log.count("Texture not found in textureLoader!"), 1) << engine.log.all();
    EXPECT_TRUE(engine.log.contains("Texture not found in textureLoader! <not read from a file, 2048 x 1024>"))
        << engine.log.all();
}

TEST_F(Brastel3Play, BootsLevelZeroWithThePlayerOnTheEdgeAndThePixelsCounted)
{
    cBrastel3 game;
    game.init("kovrane", engine.perspective, engine.view);
    engine.passes(2);
    tRules* rules = levelRules(game);
    ASSERT_NE(rules, nullptr) << engine.log.all();
    EXPECT_EQ(engine.log.count("Level <levels/level0.kvl> started."), 1);
    tPlayer* me = player(game);
    ASSERT_NE(me, nullptr);
    EXPECT_FLOAT_EQ(me->objectPos[0], 760.0f);
    EXPECT_FLOAT_EQ(me->objectPos[1], 21.0f);
    EXPECT_FLOAT_EQ(me->initPosition[0], 760.0f);
    EXPECT_EQ(me->life, 1u);
    EXPECT_EQ(rules->paused, 0);
    EXPECT_FLOAT_EQ(rules->levelTime, 120.0f);
    EXPECT_EQ(rules->nCastlePixels, CASTLE_PIXELS);
    EXPECT_EQ(rules->nLevelPixels, AREA_PIXELS - CASTLE_PIXELS);
    EXPECT_EQ(rules->gameAreaMin[0], 138);
    EXPECT_EQ(rules->gameAreaMax[1], 780);
    EXPECT_EQ(rules->whiteFlashTexture, game.getWhiteFlashTexture());
    EXPECT_EQ(game.getWhiteFlashTexture()->getWidth(), 2048);
    // A tower and a giant are told of captures; the hundred sparkles are made from the level's.
    EXPECT_EQ(rules->nCapturableEntities, 2u);
    EXPECT_NE(rules->magicPowderObjects[99], nullptr);
    // The level's own sparkle, which only brings their picture, is not drawn outside the field.
    ASSERT_NE(rules->level->getObjectByName("magicPowder"), nullptr);
    EXPECT_FALSE(castletest::shownIn(game, rules->level->getObjectByName("magicPowder")));
    EXPECT_NE(gKernel->factory(ClassID::CAPTURE_AREA), nullptr);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// A level that already holds sparkles (as one saved by the editor does) keeps them: the game
// takes each by its name and makes only the missing ones, so no sparkle is doubled.
TEST_F(Brastel3Play, SparklesTheLevelHoldsAreTakenNotMadeAgain)
{
    tSparkleTemplate found = sparkleTemplate();
    ASSERT_NE(found.at, std::string::npos);
    std::string saved;
    for (const char* name : {"magicPowder3", "magicPowder10"}) {
        std::string copy = found.level.substr(found.at, found.end - found.at);
        const size_t quote = copy.find("magicPowder") + std::string("magicPowder").size();
        copy.replace(0, quote, std::string("\t\t<instance name=\"") + name);
        saved += copy;
    }
    std::string level = found.level;
    level.insert(found.end, saved);
    std::ofstream("levels/saved.kvl") << level;

    cBrastel3 game;
    game.init("kovrane -loadLevel \"levels/saved.kvl\"", engine.perspective, engine.view);
    engine.passes(2);
    tRules* rules = levelRules(game);
    ASSERT_NE(rules, nullptr) << engine.log.all();
    ASSERT_NE(rules->level, nullptr);
    EXPECT_EQ(rules->magicPowderObjects[3], rules->level->getObjectByName("magicPowder3"));
    EXPECT_EQ(rules->magicPowderObjects[10], rules->level->getObjectByName("magicPowder10"));
    EXPECT_NE(rules->magicPowderObjects[1], rules->magicPowderObjects[10]);
    EXPECT_NE(rules->magicPowderObjects[1], nullptr);
}

// Up from (760, 21) to the far edge: the right part, x 760 to 1261, is the smaller one and holds
// the castle. Its pixels are counted and painted captured, the flash is white over them, the
// tower inside is taken, and every castle pixel taken wins.
TEST_F(Brastel3Play, ALineAcrossTheFieldCapturesTheCastleSideAndWins)
{
    cBrastel3 game;
    game.init("kovrane", engine.perspective, engine.view);
    engine.passes(2);
    tRules* rules = levelRules(game);
    ASSERT_NE(rules, nullptr);
    ASSERT_NE(rules->backgroundTexture, nullptr);
    EXPECT_EQ(backgroundAlpha(rules, 950, 400), 0xFF);
    EXPECT_EQ(backgroundAlpha(rules, 800, 300), 0x80);

    ASSERT_TRUE(engine.hold(game, &tPlayer::keyUp, [](tPlayer& me) { return me.playerCapturedState != 0; }))
        << engine.log.all();
    engine.passes(2);

    const float area = rules->captureArea->getCapturedArea();
    EXPECT_FLOAT_EQ(area, 501.0f * 759.0f);
    EXPECT_EQ(rules->nCapturedCastlePixels, CASTLE_PIXELS);
    EXPECT_NEAR(static_cast<double>(rules->nCapturedLevelPixels + rules->nCapturedCastlePixels), area, 501.0 + 759.0);
    EXPECT_EQ(backgroundAlpha(rules, 950, 400), 0xFE);
    EXPECT_EQ(backgroundAlpha(rules, 800, 300), 0xFE);
    EXPECT_EQ(backgroundAlpha(rules, 500, 300), 0x80);
    const auto* flash = reinterpret_cast<const uint32_t*>(game.getWhiteFlashTexture()->getData(0, 0));
    EXPECT_EQ(flash[(800 - 300) * 2048 + 800], 0xFFFFFFFFu);
    EXPECT_EQ(flash[(800 - 300) * 2048 + 500], 0u);
    EXPECT_EQ(rules->nMagicPowders, 99u) << "380,259 square pixels give 253 sparkles, at most 99";

    auto* tower = actorOf<cBrastel3TowerScript>(game, "brastel3TowerScript");
    auto* giant = actorOf<cBrastel3GiantScript>(game, "brastel3GiantScript");
    ASSERT_NE(tower, nullptr);
    ASSERT_NE(giant, nullptr);
    EXPECT_EQ(tower->active, 0);
    EXPECT_EQ(giant->active, 1);

    EXPECT_EQ(rules->paused, 1);
    EXPECT_EQ(engine.log.count("Level won."), 1);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// A click on the field beside the lower edge walks the player along the edge to the edge point
// straight below the click, where it stops; a drag from there steers it into the field.
TEST_F(Brastel3Play, AClickWalksThePlayerAlongTheEdgeAndADragSteersIt)
{
    cBrastel3 game;
    game.init("kovrane", engine.perspective, engine.view);
    engine.passes(2);
    tPlayer* me = player(game);
    ASSERT_NE(me, nullptr);
    // The window's pixels run downwards: the field point (400, 200).
    me->mouseX = me->prevMouseX = 400.0f;
    me->mouseY = me->prevMouseY = 600.0f;
    me->mouseButton0 = 1.0f;
    engine.passes(1);
    EXPECT_GT(me->pathPointArray.nElem, 0u);
    me->mouseButton0 = 0.0f;
    // Steps of 4 pixels, several a frame: the walk ends short of the point by less than a frame's.
    for (int i = 0; i < 100 && me->currPathPoint < me->pathPointArray.nElem; ++i)
        engine.passes(1);
    EXPECT_LE(me->objectPos[0], 412.0f);
    EXPECT_GE(me->objectPos[0], 396.0f);
    EXPECT_FLOAT_EQ(me->objectPos[1], 21.0f);
    engine.passes(5);
    EXPECT_EQ(me->currPathPoint >= me->pathPointArray.nElem, true);

    // The button held and the pointer moved up: the player leaves the edge upwards.
    me->mouseButton0 = 1.0f;
    engine.passes(1);
    for (int i = 0; i < 10; ++i) {
        me->mouseY -= 10.0f;
        engine.passes(1);
    }
    EXPECT_EQ(me->mouseControlState, 1);
    EXPECT_EQ(me->isCapturing, 1);
    EXPECT_GT(me->objectPos[1], 21.0f);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

TEST_F(Brastel3Play, TheClockRunningOutLoses)
{
    cBrastel3 game;
    game.init("kovrane -loadLevel levels/level0.kvl", engine.perspective, engine.view);
    engine.passes(1);
    tRules* rules = levelRules(game);
    ASSERT_NE(rules, nullptr);
    rules->levelTimeRemaining = 0.25f;
    engine.passes(2);
    EXPECT_EQ(rules->paused, 0);
    EXPECT_EQ(rules->isFlashTimeIncreasing, 1) << "the countdown ticks below 20 seconds";
    engine.passes(1);
    EXPECT_EQ(rules->paused, 1);
    EXPECT_FLOAT_EQ(rules->levelTimeRemaining, 0.0f);
    EXPECT_EQ(engine.log.count("Level lost."), 1);
    // Nothing moves once the level is decided.
    const float x = player(game)->objectPos[0];
    player(game)->keyLeft = 1.0f;
    engine.passes(2);
    EXPECT_FLOAT_EQ(player(game)->objectPos[0], x);
}

// Without a "magicPowder" object the hundred sparkle slots stay empty; a capture runs on them
// without a picture and the powder phase ends.
TEST_F(Brastel3Play, ALevelWithoutSparklesCapturesAllTheSame)
{
    tSparkleTemplate found = sparkleTemplate();
    ASSERT_NE(found.at, std::string::npos);
    std::string level = found.level;
    level.erase(found.at, found.end - found.at);
    std::ofstream("levels/plain.kvl") << level;

    cBrastel3 game;
    game.init("kovrane -loadLevel \"levels/plain.kvl\"", engine.perspective, engine.view);
    engine.passes(2);
    tRules* rules = levelRules(game);
    ASSERT_NE(rules, nullptr) << engine.log.all();
    EXPECT_EQ(rules->magicPowderObjects[0], nullptr);
    ASSERT_TRUE(engine.hold(game, &tPlayer::keyUp, [](tPlayer& me) { return me.playerCapturedState != 0; }));
    engine.passes(20);
    EXPECT_EQ(rules->nCapturedCastlePixels, CASTLE_PIXELS);
    EXPECT_EQ(rules->isMagicPowderFinished, 1);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

TEST_F(Brastel3Play, AFailedLoadIsReportedAndKillReleasesWhatInitMade)
{
    {
        cBrastel3 game;
        EXPECT_EQ(cBrastel3::getInstance(), &game);
        game.init("kovrane -loadLevel levels/missing.kvl", engine.perspective, engine.view);
        EXPECT_EQ(engine.log.count("Level load failed from <levels/missing.kvl>"), 1) << engine.log.all();
        EXPECT_EQ(game.getLevel(), nullptr);
        EXPECT_EQ(game.getLevelScriptComponent(), nullptr);
        EXPECT_NE(game.getCursor(), nullptr);
        engine.passes(2);
        game.kill();
        EXPECT_EQ(game.getCursor(), nullptr);
        EXPECT_EQ(game.getCamera(), nullptr);
        EXPECT_EQ(game.getWhiteFlashTexture(), nullptr);
        EXPECT_EQ(gKernel->factory(ClassID::CAPTURE_AREA), nullptr);
    }
    EXPECT_EQ(cBrastel3::getInstance(), nullptr);
}

// The level's properties: "backgroundMaterial" sets the three aliases, float, int32 and uint32
// members take their values, other members and unknown names are refused.
TEST_F(Brastel3Play, LevelPropertiesSetFloatMembersAndRefuseTheRest)
{
    cBrastel3 game;
    game.init("kovrane", engine.perspective, engine.view);
    engine.passes(1);
    IScriptComponent* rules = game.getLevelScriptComponent();
    ASSERT_NE(rules, nullptr);
    const struct {
        const char* text;
        int answer;
        const char* warning;
    } cases[] = {
        {"levelTime 90", 1, nullptr},
        {"backgroundMaterial /levels/level1", 1, nullptr},
        {"nLevelPixels 5", 1, nullptr},
        {"paused 1", -1, "The parameter type of <paused> is not supported"},
        {"noSuchThing 1", -1, "Parameter not found with name <noSuchThing>"},
        {"levelTime", -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(callScript(rules, "setProperty", c.text), c.answer);
        if (c.warning) {
            EXPECT_EQ(engine.log.count(c.warning), 1);
        }
    }
    EXPECT_FLOAT_EQ(levelRules(game)->levelTime, 90.0f);
    EXPECT_EQ(callScript(rules, "somethingElse", ""), 0);
}

// Winning: every castle pixel, or more than 97 % of the whole area (exactly 97 % is not enough).
TEST(Brastel3Rules, TheFieldIsWonByTheCastleOrAboveNinetySevenPercent)
{
    const struct {
        uint32_t level, castle, capturedLevel, capturedCastle;
        bool won;
    } cases[] = {
        {9000, 1000, 0, 1000, true},   // every castle pixel
        {10000, 0, 1, 0, true},        // no castle at all: the first capture wins
        {9000, 1000, 8702, 999, true}, // one pixel above 97 %
        {9000, 1000, 8701, 999, false}, // exactly 97 %
        {0, 1000, 0, 960, false},      // 96 %
    };
    for (const auto& c : cases) {
        tRules rules{};
        rules.nLevelPixels = c.level;
        rules.nCastlePixels = c.castle;
        rules.nCapturedLevelPixels = c.capturedLevel;
        rules.nCapturedCastlePixels = c.capturedCastle;
        EXPECT_EQ(castleField::isFieldWon(&rules), c.won) << c.level << " " << c.capturedLevel;
    }
    EXPECT_EQ(castleField::magicPowderCount(1000.0f), 4u);
    EXPECT_EQ(castleField::magicPowderCount(200000.0f), 99u);
    EXPECT_EQ(castleField::magicPowderCount(std::numeric_limits<float>::quiet_NaN()), 4u);
}

} // namespace brastel3PlayTests
