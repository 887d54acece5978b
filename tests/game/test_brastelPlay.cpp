// The first castle game played headless from "-loadLevel": the level starts unpaused with the
// player on the edge, once its monsters' descriptions are closed; the Up key held walks a line across the field that captures the castle;
// the rules count the mask pixels, score by difficulty, unlock an achievement and win; the
// continue call-back then picks the map or the territory's next castle.

#include "brastelLevelCopy.h"
#include "brastelTestSupport.h"

#include "engine/base/ITexture.h"
#include "engine/base/cNearData.h"
#include "engine/base/menu/cMenu.h"
#include "engine/game/brastel/cBrastelAchievementScript.h"
#include "engine/game/brastel/cBrastelDragonGreenScript.h"
#include "engine/game/brastel/cBrastelMenuMapPageScript.h"
#include "engine/game/brastel/cBrastelMenuScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/cBrastelWhiteFlashTexture.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace brastelPlayTests {

using namespace brasteltest;

constexpr const char* LEVEL_1 = "kovrane -loadLevel \"levels/level01_1.kvl\"";
// The castle of the first level: x 700 to 859, y 420 to 539.
constexpr uint32_t CASTLE_PIXELS = 160 * 120;
// The game area: x 41 to 979, y 145 to 733.
constexpr uint32_t AREA_PIXELS = 939 * 589;

uint8_t maskAlpha(tRules* rules, int x, int y)
{
    return rules->backgroundTexture->getData(0, 0)[((768 - y) * 1024 + x) * 4 + 3];
}

void createPlayer(int32_t difficulty)
{
    cBrastelProfile setup;
    setup.load("profiles.dat");
    setup.createProfile("Tester", cBrastelProfile::GENDER_MALE);
    setup.setDifficulty(difficulty);
}

using BrastelPlay = cBrastelEngineTest;

TEST_F(BrastelPlay, LoadLevelStartsUnpausedWithThePlayerOnTheEdge)
{
    createPlayer(0);
    cBrastel game;
    game.init(LEVEL_1, engine.perspective, engine.view);
    engine.passes(2);
    tRules* rules = levelRules(game);
    ASSERT_NE(rules, nullptr) << engine.log.all();
    ASSERT_NE(player(game), nullptr);
    EXPECT_EQ(rules->currTerritory, 0);
    EXPECT_EQ(rules->currCastle, 0);
    EXPECT_FLOAT_EQ(player(game)->objectPos[0], 512.0f);
    EXPECT_FLOAT_EQ(player(game)->objectPos[1], 145.0f);
    EXPECT_EQ(rules->nCastlePixels, CASTLE_PIXELS);
    EXPECT_EQ(rules->nLevelPixels, AREA_PIXELS - CASTLE_PIXELS);
    EXPECT_FLOAT_EQ(rules->levelTime, 150.0f);

    // The first territory's monsters are described first: the level waits, its clock standing,
    // until the player has closed the descriptions, and then runs.
    ASSERT_EQ(hud(game)->dialogType, tHud::DIALOG_MONSTER);
    EXPECT_EQ(rules->paused, 1);
    const float clock = rules->levelTimeRemaining;
    engine.passes(10);
    EXPECT_FLOAT_EQ(rules->levelTimeRemaining, clock);
    closeDescriptions(engine, game);
    EXPECT_EQ(hud(game)->dialogType, tHud::DIALOG_NONE);
    EXPECT_EQ(rules->paused, 0);
    engine.passes(5);
    EXPECT_LT(rules->levelTimeRemaining, clock);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// Without a player chosen (a level started at once, or hosted by the level editor) the player
// has a new player's lives and the level plays; with no lives it was lost at its first pass.
TEST_F(BrastelPlay, ALevelStartedWithoutAPlayerPlaysWithANewPlayersLives)
{
    cBrastel game;
    game.init("kovrane -loadLevel \"levels/level03_1.kvl\"", engine.perspective, engine.view);
    engine.passes(30);
    tRules* rules = levelRules(game);
    ASSERT_NE(rules, nullptr) << engine.log.all();
    ASSERT_NE(player(game), nullptr);
    EXPECT_EQ(player(game)->life, static_cast<uint32_t>(cBrastel::NEW_PLAYER_LIVES));
    EXPECT_EQ(rules->paused, 0) << "no game over";
    EXPECT_FALSE(game.isPlayOver());

    // The last life lost: the play waits on the game-over dialog (the level editor then opens
    // the level again when its play test stops).
    player(game)->life = 1;
    player(game)->collidedWithEnemy = 1;
    for (int i = 0; i < 300 && !game.isPlayOver(); ++i)
        engine.passes(1);
    EXPECT_EQ(player(game)->life, 0u);
    EXPECT_TRUE(game.isPlayOver()) << engine.log.all();
}

// The capture flash's texture is made in memory and handed to its material, which gives its
// textures back to the texture loader when released: the one texture the loader does not know
// at the end, named by its size.
TEST_F(BrastelPlay, AtTheEndTheLoaderMissesOnlyTheCaptureFlashsTexture)
{
    createPlayer(0);
    {
        cBrastel game;
        game.init(LEVEL_1, engine.perspective, engine.view);
        engine.passes(2);
    }
    EXPECT_EQ(engine.log.count("Texture not found in textureLoader!"), 1) << engine.log.all();
    EXPECT_TRUE(engine.log.contains("Texture not found in textureLoader! <not read from a file, 1024 x 1024>"))
        << engine.log.all();
}

// Where no monster is described, the level runs at once.
TEST_F(BrastelPlay, LoadLevelOfALevelWithoutDescriptionsRunsAtOnce)
{
    createPlayer(0);
    cBrastel game;
    game.init("kovrane -loadLevel levels/level02_1.kvl", engine.perspective, engine.view);
    engine.passes(2);
    tRules* rules = levelRules(game);
    ASSERT_NE(rules, nullptr) << engine.log.all();
    EXPECT_EQ(hud(game)->dialogType, tHud::DIALOG_NONE);
    EXPECT_EQ(rules->paused, 0);
    const float clock = rules->levelTimeRemaining;
    engine.passes(5);
    EXPECT_LT(rules->levelTimeRemaining, clock);
}

// One line up the middle cuts the field in two; the smaller right part holds the castle, so the
// capture takes every castle pixel and wins. Area points are the captured share of the field
// times 10000, multiplied by 1 at difficulty 0 and by 3 at difficulty 3.
TEST_F(BrastelPlay, ALineAcrossTheFieldCapturesTheCastleScoresByDifficultyAndWins)
{
    const struct {
        int32_t difficulty;
        float multiplier;
    } cases[] = {{0, 1.0f}, {3, 3.0f}};
    // The capture and its score alone: the castle's towers and dragon are taken out of the copy.
    ASSERT_TRUE(removeMonstersFrom("levels/level01_1.kvl"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        std::filesystem::remove("profiles.dat");
        createPlayer(c.difficulty);
        cBrastel game;
        game.init(LEVEL_1, engine.perspective, engine.view);
        engine.passes(2);
        closeDescriptions(engine, game);
        engine.stopDrawing(game);
        tRules* rules = levelRules(game);
        ASSERT_NE(rules, nullptr);
        ASSERT_NE(rules->backgroundTexture, nullptr);
        EXPECT_EQ(maskAlpha(rules, 780, 480), 0xFF);
        EXPECT_EQ(maskAlpha(rules, 750, 300), 0x80);

        ASSERT_TRUE(engine.hold(game, &tPlayer::keyUp, [](tPlayer& me) { return me.playerCapturedState != 0; }))
            << engine.log.all();
        engine.passes(2);

        // The right part, x 512 to 980, is captured.
        ASSERT_NE(rules->captureArea, nullptr);
        const float area = rules->captureArea->getCapturedArea();
        EXPECT_FLOAT_EQ(area, 468.0f * 589.0f);
        EXPECT_EQ(rules->nCapturedCastlePixels, CASTLE_PIXELS);
        EXPECT_GT(rules->nCapturedLevelPixels, 0u);
        EXPECT_EQ(maskAlpha(rules, 780, 480), 0xFE);
        EXPECT_EQ(maskAlpha(rules, 750, 300), 0xFE);
        EXPECT_EQ(maskAlpha(rules, 250, 300), 0x80);
        const uint32_t flash = reinterpret_cast<const uint32_t*>(
            game.getWhiteFlashTexture()->getData(0, 0))[(768 - 300) * 1024 + 750];
        EXPECT_EQ(flash, 0xFFFFFFFFu);

        const auto points = static_cast<uint32_t>(area / rules->nLevelPixels * 10000.0f);
        EXPECT_EQ(rules->statAmounts[0], 1u);
        EXPECT_EQ(rules->statPoints[0], static_cast<uint32_t>(std::round(points * c.multiplier)));

        // Every castle pixel taken: won, paused, and the HUD shows the win dialog.
        EXPECT_EQ(rules->paused, 1);
        ASSERT_NE(hud(game), nullptr);
        EXPECT_EQ(hud(game)->visible, 1);
        EXPECT_EQ(hud(game)->dialogType, tHud::DIALOG_WIN);
        engine.passes(2);

        // Nearly half the field at once unlocks achievement 2; the territory is kept conquered.
        cBrastelProfile saved;
        saved.load("profiles.dat");
        EXPECT_EQ(saved.getAchievementStatus(2), cBrastelAchievementScript::UNLOCKED);
        EXPECT_TRUE(saved.getTerritoryCompleted(0));
        EXPECT_GT(saved.getLevelBestScores(0), 0);
        EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
    }
}

// After a win the continue call-back sends the menu on: the last castle of a territory back to
// the map with the territory just conquered, a castle with more to come on to the next one. The
// menu's sequences then end the level and start the next or show the map.
TEST_F(BrastelPlay, TheContinueCallBackChoosesTheMapOrTheNextCastle)
{
    createPlayer(0);
    // Territory 5 (numbered 4 from 0) has two castles.
    const struct {
        const char* command;
        int32_t continueFlag, justConquered;
        bool nextCastle;
    } cases[] = {
        {LEVEL_1, 0, 1, false},
        {"kovrane -loadLevel levels/level05_1.kvl", 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        cBrastel game;
        game.init(c.command, engine.perspective, engine.view);
        engine.passes(1);
        ASSERT_NE(levelRules(game), nullptr);
        IScriptEnvironment* menu = environmentOf(game.getMenuScriptComponent());
        ASSERT_NE(menu, nullptr);
        cBrastel::gameContinueCB();
        EXPECT_EQ(valueOf<int32_t>(menu, "continue"), c.continueFlag);
        EXPECT_EQ(valueOf<int32_t>(menu, "justConquered"), c.justConquered);
        auto arrived = [&] {
            return c.nextCastle ? levelRules(game) && levelRules(game)->currCastle == 1 : game.getLevel() == nullptr;
        };
        for (int i = 0; i < 20 && !arrived(); ++i)
            engine.passes(1);
        if (c.nextCastle) {
            ASSERT_NE(levelRules(game), nullptr) << engine.log.all();
            EXPECT_EQ(levelRules(game)->currTerritory, 4);
            EXPECT_EQ(levelRules(game)->currCastle, 1);
        } else {
            EXPECT_EQ(game.getLevel(), nullptr) << "back on the map";
        }
        engine.passes(3);
    }
}

// Every castle of territories 5 to 12 has its level, and each is won by one straight line from
// where the knight starts, walked away from its edge with SPACE held (the game's own key that
// keeps the knight from harm): a player reaches the final win by play. So is the first castle,
// past its towers and dragon. (The castles of territories 2 to 4 ask for more than one line.)
TEST_F(BrastelPlay, EveryLaterCastleHasALevelWonByOneLineFromItsStart)
{
    createPlayer(0);
    int levels = 0;
    for (uint8_t territory = 0; territory < 12; territory = territory == 0 ? 4 : territory + 1)
        for (uint8_t castle = 0; castle < cBrastelProfile::getNumTerritoryCastles(territory); ++castle) {
            char file[64];
            cBrastelMenuScript::levelFileName(territory, castle, file, sizeof(file));
            SCOPED_TRACE(file);
            cBrastel game;
            game.init((std::string("kovrane -loadLevel ") + file).c_str(), engine.perspective, engine.view);
            engine.passes(2);
            closeDescriptions(engine, game);
            engine.stopDrawing(game);
            tPlayer* me = player(game);
            ASSERT_NE(me, nullptr) << engine.log.all();
            ++levels;
            float tPlayer::*away = me->posX <= 41.0f    ? &tPlayer::keyRight
                                   : me->posX >= 980.0f ? &tPlayer::keyLeft
                                   : me->posY <= 145.0f ? &tPlayer::keyUp
                                                        : &tPlayer::keyDown;
            EXPECT_TRUE(engine.hold(game, away, [&](tPlayer&) {
                cBrastel::setInvulnerability(nullptr);
                return hud(game)->dialogType == tHud::DIALOG_WIN;
            }, 600)) << "not won";
        }
    EXPECT_EQ(levels, 19);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
    EXPECT_EQ(engine.log.count("Failed to load"), 0) << engine.log.all();
}

std::string activePageId()
{
    cMenu* menu = kernelSingleton<cMenu>(ClassID::MENU);
    const char* id = menu && menu->getActivePage() ? menu->getActivePage()->root->getPropertyString("id") : nullptr;
    return id ? id : "";
}

// A castle whose level file is missing: chosen on the map, it leaves the player on the map with
// the file named in the log; named with "-loadLevel", the main menu runs instead.
TEST_F(BrastelPlay, AMissingLevelFileLeadsBackToTheMapOrTheMenu)
{
    createPlayer(0);
    std::filesystem::remove("levels/level06_1.kvl");
    {
        cBrastel game;
        game.init("kovrane", engine.perspective, engine.view);
        for (int i = 0; i < 10 && activePageId() != "main_menu"; ++i)
            engine.passes(1);
        ASSERT_EQ(activePageId(), "main_menu") << engine.log.all();
        cMenu* menu = kernelSingleton<cMenu>(ClassID::MENU);
        ASSERT_EQ(menu->runCommand("setPage", "'map'"), 1);
        setParameter<int32_t>(environmentOf(menu->findItemById("map")), "territoryId", 5);
        ASSERT_EQ(menu->runCommand("runSequence", "startTerritory"), 1);
        for (int i = 0; i < 30 && !(engine.log.contains("Failed to load level file") && activePageId() == "map"); ++i)
            engine.passes(1);
        EXPECT_TRUE(engine.log.contains("Failed to load level file <levels/level06_1.kvl>")) << engine.log.all();
        EXPECT_EQ(activePageId(), "map") << engine.log.all();
        EXPECT_EQ(game.getLevel(), nullptr);
    }
    {
        cBrastel game;
        game.init("kovrane -loadLevel levels/level06_1.kvl", engine.perspective, engine.view);
        for (int i = 0; i < 10 && activePageId() != "main_menu"; ++i)
            engine.passes(1);
        EXPECT_EQ(activePageId(), "main_menu") << engine.log.all();
    }
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The territory just conquered fades in on the map to full brightness, also when a busy
// machine's frames each last longer than the whole fade.
TEST_F(BrastelPlay, TheConqueredTerritoryFadesInToFullHoweverLongTheFrames)
{
    createPlayer(0);
    {
        cBrastelProfile setup;
        setup.load("profiles.dat");
        setup.setTerritoryCompleted(0);
    }
    cBrastel game;
    game.init("kovrane", engine.perspective, engine.view);
    for (int i = 0; i < 10 && activePageId() != "main_menu"; ++i)
        engine.passes(1);
    cMenu* menu = kernelSingleton<cMenu>(ClassID::MENU);
    ASSERT_EQ(menu->runCommand("setPage", "'map'"), 1);
    auto* button = blockOf<tBrastelMenuTerritoryButtonScriptData>(environmentOf(menu->findItemById("territory0")),
                                                                   "cBrastelMenuTerritoryButtonScriptNativeStruct");
    ASSERT_NE(button, nullptr);
    for (float framesPerSecond : {30.0f, 1.5f, 0.4f}) {
        SCOPED_TRACE(framesPerSecond);
        gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER)->setFixedStep(framesPerSecond);
        button->fadeInTimer = cBrastelMenuTerritoryButtonScript::ANIMATION_SECONDS;
        engine.passes(1);
        ASSERT_GE(button->fadeInNearData.nElem, 1u);
        for (int i = 0; i < 100 && button->fadeInTimer != 0.0f; ++i)
            engine.passes(1);
        EXPECT_EQ(button->fadeInTimer, 0.0f);
        auto** records = static_cast<cNearData**>(button->fadeInNearData.data);
        for (uint32_t r = 0; r < button->fadeInNearData.nElem; ++r)
            EXPECT_EQ(records[r]->factor, 1.0f) << "record " << r;
    }
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// A level named after no castle of the campaign (a copy saved in the editor) is played as the
// first territory's castle, and the log says so in a plain line; a castle's own level does not.
TEST_F(BrastelPlay, ALevelNamedAfterNoCastleSaysItIsPlayedAsTheFirstCastle)
{
    createPlayer(0);
    const struct {
        const char* file;
        bool named;
        uint8_t territory;
    } cases[] = {
        {"levels/my level.kvl", false, 0},
        {"levels/level13_1.kvl", false, 0},
        {"levels/level01_5.kvl", false, 0},
        {"levels/level05_2.kvl", true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.named)
            std::filesystem::copy_file("levels/level01_1.kvl", c.file);
        engine.log.lines.clear();
        cBrastel game;
        game.init((std::string("kovrane -loadLevel \"") + c.file + "\"").c_str(), engine.perspective, engine.view);
        engine.passes(2);
        tRules* rules = levelRules(game);
        ASSERT_NE(rules, nullptr) << engine.log.all();
        EXPECT_EQ(rules->currTerritory, c.territory);
        EXPECT_EQ(rules->currCastle, c.named ? 1 : 0);
        const std::string line = std::string("Level <") + c.file +
                                 "> is not named levelTT_C.kvl after a castle of the campaign: it is played as the "
                                 "castle of territory 1, and a win is recorded in the profile as that castle's.";
        EXPECT_EQ(engine.log.contains(line), !c.named) << engine.log.all();
    }
}

// The second level's green dragon, held still where the test wants it: on the player's line it
// kills the player (one life fewer, the line gone, the player back where the line began); inside
// a captured part it is caught, scored and leaves the field.
TEST_F(BrastelPlay, TheGreenDragonKillsThePlayerOnTheLineAndIsCaughtByACapture)
{
    createPlayer(0);
    const struct {
        const char* what;
        float dragonX, dragonY;
        bool caught;
    } cases[] = {{"on the line", 300.0f, 440.0f, false}, {"in the captured part", 300.0f, 640.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cBrastel game;
        game.init("kovrane -loadLevel levels/level02_1.kvl", engine.perspective, engine.view);
        engine.passes(2);
        engine.stopDrawing(game);
        tRules* rules = levelRules(game);
        ASSERT_NE(rules, nullptr);
        ASSERT_EQ(rules->nCapturableEntityScriptComponents, 1u) << engine.log.all();
        auto* dragon = cBrastelDragonGreenScript::dataOf(
            environmentOf(rules->capturableEntityScriptComponents[0]));
        ASSERT_NE(dragon, nullptr);
        dragon->speed = dragon->rotationSpeed = 0.0f;
        placeObject(dragon->object, c.dragonX, c.dragonY, cBrastelDragonGreenScript::Z);
        engine.passes(1);
        tPlayer* me = player(game);
        ASSERT_NE(me, nullptr);
        EXPECT_FLOAT_EQ(me->objectPos[0], 41.0f);
        const uint32_t lives = me->life;

        // Right from the left edge along y = 440, across the whole field.
        const bool ended = engine.hold(game, &tPlayer::keyRight, [](tPlayer& p) {
            return p.playerCapturedState != 0 || p.collidedWithEnemy != 0;
        });
        ASSERT_TRUE(ended) << engine.log.all();
        if (c.caught) {
            engine.passes(2);
            EXPECT_EQ(dragon->active, 0);
            EXPECT_EQ(rules->statAmounts[5], 1u);
            EXPECT_EQ(rules->statPoints[5], 2000u);
            EXPECT_EQ(me->life, lives);
        } else {
            EXPECT_EQ(dragon->active, 1);
            for (int i = 0; i < 40 && me->collidedWithEnemy; ++i)
                engine.passes(1);
            EXPECT_EQ(me->collidedWithEnemy, 0);
            EXPECT_EQ(me->life, lives - 1);
            EXPECT_EQ(me->isCapturing, 0);
            EXPECT_FLOAT_EQ(me->objectPos[0], 41.0f);
            EXPECT_EQ(rules->playerHasLostALife, 1);
            EXPECT_EQ(rules->statAmounts[5], 0u);
        }
        EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
    }
}

} // namespace brastelPlayTests
