// The second castle game played headless from "-loadLevel": the player walks off the edge,
// draws a line across the field and closes it; the level rules capture, score, take the flags
// under the captured ground, win, and the profile keeps the result.

#include "brastel2TestSupport.h"

#include "engine/base/menu/cMenu.h"
#include "engine/game/brastel2/cBrastel2HudScriptNativeStruct.h"
#include "engine/game/brastel2/cBrastel2MenuMainMenuPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuMapPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuTerritoryButtonScript.h"
#include "engine/game/brastel2/cBrastel2Profile.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/base/IText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>


namespace brastel2PlayTests {

using namespace brastel2test;
using tPlayer = tBrastel2PlayerControlScriptData;

constexpr const char* LEVEL_12 = "kovrane -loadLevel \"levels/green/12/green_level_12.kvl\"";

using Brastel2Play = cBrastel2EngineTest;

TEST_F(Brastel2Play, LoadLevelStartsTheLevelWithThePlayerOnTheEdge)
{
    cBrastel2 game;
    game.init(LEVEL_12, engine.perspective, engine.view);
    ASSERT_NE(game.getLevelScriptComponent(), nullptr) << engine.log.all();
    ASSERT_NE(game.getPlayerControlScriptComponent(), nullptr) << engine.log.all();
    engine.passes(3);
    tBrastel2GameScriptData* rules = levelRules(game);
    tPlayer* me = player(game);
    ASSERT_NE(rules, nullptr);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(rules->currTerritory, 0);
    EXPECT_EQ(rules->currCastle, 0);
    EXPECT_EQ(rules->paused, 0);
    EXPECT_EQ(rules->nLevelFlag, 2u);
    EXPECT_EQ(rules->numRemainingLevelFlags, 2u);
    // The castle's tower, which its first page describes.
    EXPECT_EQ(rules->numActiveTowers, 1u);
    EXPECT_EQ(rules->nWalls, 1u);
    EXPECT_FLOAT_EQ(rules->levelTime, 180.0f);
    EXPECT_STREQ(rules->backgroundMaterialName, "/levels/green12_b");
    EXPECT_FLOAT_EQ(rules->totalLevelAreaSize, 1224.0f * 676.0f);
    EXPECT_FLOAT_EQ(me->alignedPos[0], 500.0f);
    EXPECT_FLOAT_EQ(me->alignedPos[1], 96.0f);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The game's texts in its fonts: a size survives a turn and a turn a new size; centred texts
// stand around their position; reference names read from the language file.
TEST_F(Brastel2Play, CastleTextsKeepSizeAndTurnAndSpeakTheLanguageFile)
{
    cBrastel2 game;
    game.init(LEVEL_12, engine.perspective, engine.view);
    ASSERT_NE(game.getHudLevel(), nullptr);
    EXPECT_EQ(createCastleText("NoSuchFont", game.getHudLevel()), nullptr);
    IText* text = createCastleText("Otari-Bold", game.getHudLevel());
    ASSERT_NE(text, nullptr) << engine.log.all();
    setCastleText(text, "Score");
    alignCastleText(text, IText::ALIGN_MIDDLE);
    placeCastleText(text, 640.0f, 400.0f, 0.0f);
    auto width = [text] { const glm::vec4* q = text->getBoundingQuad(); return glm::length(glm::vec3(q[1] - q[0])); };
    auto centre = [text] { const glm::vec4* q = text->getBoundingQuad(); return glm::vec3(q[0] + q[2]) * 0.5f; };
    const float one = width();
    ASSERT_GT(one, 0.0f);
    EXPECT_NEAR(centre().x, 640.0f, one * 0.01f);

    scaleCastleText(text, 2.0f);
    EXPECT_NEAR(width(), 2.0f * one, one * 0.01f);
    // A quarter turn about z, the rows of a camera frame given at another length.
    const float quarter[12] = {0, 3, 0, 0, -3, 0, 0, 0, 0, 0, 3, 0};
    turnCastleText(text, quarter);
    EXPECT_NEAR(width(), 2.0f * one, one * 0.01f);
    auto across = [text] { const glm::vec4* q = text->getBoundingQuad(); return q[1].x - q[0].x; };
    EXPECT_NEAR(across(), 0.0f, one * 0.01f);
    scaleCastleText(text, 0.5f);
    EXPECT_NEAR(width(), 0.5f * one, one * 0.01f);
    EXPECT_NEAR(across(), 0.0f, one * 0.01f);
    destroyCastleText(text);
    EXPECT_EQ(text, nullptr);
    setCastleText(text, "nothing");   // a missing text is taken quietly

    EXPECT_STREQ(localizedText("achiName2"), "Flawless");
    EXPECT_STREQ(localizedText("notInTheFile"), "notInTheFile");
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

cMenu* menuOf()
{
    return kernelSingleton<cMenu>(ClassID::MENU);
}

std::string activePageId()
{
    cMenu* menu = menuOf();
    const char* id = menu && menu->getActivePage() ? menu->getActivePage()->root->getPropertyString("id") : nullptr;
    return id ? id : "";
}

// Started without "-loadLevel", the game is led from its main menu to the map.
template <class E> void openTheMap(cBrastel2& game, E& engine)
{
    game.init("kovrane", engine.perspective, engine.view);
    for (int i = 0; i < 10 && activePageId() != "main_menu"; ++i)
        engine.passes(1);
    EXPECT_EQ(menuOf()->runCommand("runSequence", "goToMapSeq"), 1);
    for (int i = 0; i < 5 && activePageId() != "map"; ++i)
        engine.passes(1);
}

// Started without "-loadLevel", the menu file's first sequence shows the main menu, which asks
// for a player first when none is chosen.
TEST_F(Brastel2Play, WithoutLoadLevelAndWithoutAPlayerTheProfilesPageAsksForOne)
{
    std::filesystem::remove("profiles.dat");
    cBrastel2 game;
    game.init("kovrane", engine.perspective, engine.view);
    for (int i = 0; i < 10 && activePageId().empty(); ++i)
        engine.passes(1);
    // No player: the profiles page, typing the first name into field 0.
    ASSERT_EQ(activePageId(), "profiles") << engine.log.all();
    IScriptEnvironment* page = environmentOf(cBrastel2::findMenuItem("profiles"));
    EXPECT_EQ(valueOf<int32_t>(page, "hasActiveInput"), 1);
    EXPECT_EQ(valueOf<int32_t>(page, "selectedProfile"), 0);
    // Still no player: the main menu sends the player back.
    EXPECT_EQ(menuOf()->runCommand("setPage", "'main_menu'"), 1);
    EXPECT_EQ(activePageId(), "profiles");
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// A player greeted on the main menu goes to the map, which opens on the next territory to win;
// that territory's castle starts from it.
TEST_F(Brastel2Play, WithoutLoadLevelTheMainMenuLeadsOverTheMapToTheNextCastle)
{
    std::filesystem::remove("profiles.dat");
    {
        cBrastel2Profile setup;
        setup.load("profiles.dat");
        setup.createProfile("Tester", IBrastel2Profile::GENDER_FEMALE);
        setup.setTerritoryCompleted(0);
    }
    cBrastel2 game;
    game.init("kovrane", engine.perspective, engine.view);
    for (int i = 0; i < 10 && activePageId().empty(); ++i)
        engine.passes(1);
    ASSERT_EQ(activePageId(), "main_menu") << engine.log.all();
    auto* greeting = cBrastel2MenuMainMenuPageScript::dataOf(environmentOf(cBrastel2::findMenuItem("main_menu")));
    ASSERT_NE(greeting, nullptr);
    EXPECT_STREQ(greeting->playername, "Tester");
    EXPECT_STREQ(greeting->gender, "Lady");
    EXPECT_EQ(valueOf<int32_t>(environmentOf(cBrastel2::findMenuItem("button_new_game")), "isNewGame"), 0);

    EXPECT_EQ(menuOf()->runCommand("runSequence", "goToMapSeq"), 1);
    for (int i = 0; i < 5 && activePageId() != "map"; ++i)
        engine.passes(1);
    ASSERT_EQ(activePageId(), "map");
    auto* map = cBrastel2MenuMapPageScript::dataOf(environmentOf(cBrastel2::findMenuItem("map")));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->active, 1);
    EXPECT_EQ(map->territoryId, 1);
    EXPECT_EQ(menuOf()->runCommand("runFunction", "prepareTerritory"), 1);
    for (int i = 0; i < 10 && !levelRules(game); ++i)
        engine.passes(1);
    tBrastel2GameScriptData* rules = levelRules(game);
    ASSERT_NE(rules, nullptr) << engine.log.all();
    EXPECT_EQ(rules->currTerritory, 1);
    EXPECT_EQ(rules->currCastle, 0);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// Every castle of the map's seventeen territories has its level: it loads as its territory's
// castle, holds flags, puts the player on the edge, counts its towers, and its actors run
// through the fade-in and the first seconds of play without a complaint.
TEST_F(Brastel2Play, EveryCastleOfTheCampaignLoadsAndPlays)
{
    cBrastel2 game;
    game.init("kovrane -loadLevel levels/green/12/green_level_12.kvl", engine.perspective, engine.view);
    engine.stopDrawing(game);
    cBrastel2Profile castles;
    uint32_t played = 0;
    for (uint8_t t = 0; t < IBrastel2Profile::NUM_BRASTEL2_TERRITORIES; ++t)
        for (uint8_t c = 0; c < castles.getNumTerritoryCastles(t); ++c) {
            const char* file = cBrastel2::levelFileNamesWithPath[t][c];
            SCOPED_TRACE(file);
            game.killGame();
            engine.log.lines.clear();
            game.initGame(file);
            tBrastel2GameScriptData* rules = levelRules(game);
            ASSERT_NE(rules, nullptr) << engine.log.all();
            EXPECT_EQ(rules->currTerritory, t);
            EXPECT_EQ(rules->currCastle, c);
            rules->isGlobalFadeInFinished = 1;
            engine.passes(30);
            EXPECT_GE(rules->nLevelFlag, 2u);
            auto* level = dynamic_cast<ILevel*>(game.getLevel());
            EXPECT_EQ(rules->numActiveTowers, level->getNScriptComponents("brastel2TowerScript") +
                                                  level->getNScriptComponents("brastel2TowerDarkScript"));
            tPlayer* me = player(game);
            ASSERT_NE(me, nullptr);
            const float x = me->alignedPos[0], y = me->alignedPos[1];
            EXPECT_TRUE(x == 28.0f || x == 1252.0f || y == 96.0f || y == 772.0f) << x << ", " << y;
            EXPECT_EQ(engine.log.count("Invalid player position"), 0) << engine.log.all();
            EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
            EXPECT_EQ(engine.log.count("ERR"), 0) << engine.log.all();
            ++played;
        }
    EXPECT_EQ(played, 30u);
}

// A castle whose file has gone missing does not leave the player before an empty window: the
// game says so and goes back to the map, where the next castle still starts.
TEST_F(Brastel2Play, ACastleWhoseFileIsMissingLeadsBackToTheMap)
{
    std::filesystem::remove("profiles.dat");
    {
        cBrastel2Profile setup;
        setup.load("profiles.dat");
        setup.createProfile("Tester", IBrastel2Profile::GENDER_FEMALE);
        setup.setTerritoryCompleted(0);
    }
    std::filesystem::remove("levels/green/13/green_level_13.kvl");
    cBrastel2 game;
    openTheMap(game, engine);
    ASSERT_EQ(activePageId(), "map");
    EXPECT_EQ(menuOf()->runCommand("runFunction", "prepareTerritory"), 1);
    for (int i = 0; i < 20 && engine.log.count("back to the map") == 0; ++i)
        engine.passes(1);
    for (int i = 0; i < 20 && activePageId() != "map"; ++i)
        engine.passes(1);
    EXPECT_EQ(activePageId(), "map") << engine.log.all();
    EXPECT_EQ(game.getLevel(), nullptr);
    EXPECT_EQ(engine.log.count("Failed to load level file <levels/green/13/green_level_13.kvl>"), 1)
        << engine.log.all();
    EXPECT_EQ(engine.log.count("No castle to play in <levels/green/13/green_level_13.kvl>: back to the map."), 1);
    // Another castle still starts from there.
    auto* map = cBrastel2MenuMapPageScript::dataOf(environmentOf(cBrastel2::findMenuItem("map")));
    ASSERT_NE(map, nullptr);
    map->territoryId = 0;
    EXPECT_EQ(menuOf()->runCommand("runFunction", "prepareTerritory"), 1);
    for (int i = 0; i < 10 && !levelRules(game); ++i)
        engine.passes(1);
    ASSERT_NE(levelRules(game), nullptr) << engine.log.all();
    EXPECT_EQ(levelRules(game)->currTerritory, 0);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// A castle won leads back to the map, where its territory appears conquered: its picture fades
// in to full, also when a busy machine's frames each last longer than the whole fade.
TEST_F(Brastel2Play, TheTerritoryJustWonFadesInToFullHoweverLongTheFrames)
{
    for (float framesPerSecond : {30.0f, 1.5f, 0.4f}) {
        SCOPED_TRACE(framesPerSecond);
        std::filesystem::remove("profiles.dat");
        {
            cBrastel2Profile setup;
            setup.load("profiles.dat");
            setup.createProfile("Tester", IBrastel2Profile::GENDER_FEMALE);
        }
        gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER)->setFixedStep(10.0f);
        cBrastel2 game;
        openTheMap(game, engine);
        EXPECT_EQ(menuOf()->runCommand("runFunction", "prepareTerritory"), 1);
        for (int i = 0; i < 10 && !levelRules(game); ++i)
            engine.passes(1);
        ASSERT_NE(levelRules(game), nullptr) << engine.log.all();
        ASSERT_EQ(levelRules(game)->currTerritory, 0);
        // Won.
        game.getProfile()->setTerritoryCompleted(0);
        gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER)->setFixedStep(framesPerSecond);
        cBrastel2::gameContinueCB();
        for (int i = 0; i < 10 && activePageId() != "map"; ++i)
            engine.passes(1);
        ASSERT_EQ(activePageId(), "map") << engine.log.all();
        auto* button = cBrastel2MenuTerritoryButtonScript::dataOf(environmentOf(cBrastel2::findMenuItem("territory0")));
        ASSERT_NE(button, nullptr);
        engine.passes(2);
        for (int i = 0; i < 100 && button->fadeInTimer != 0.0f; ++i)
            engine.passes(1);
        EXPECT_EQ(button->fadeInTimer, 0.0f);
        auto* map = cBrastel2MenuMapPageScript::dataOf(environmentOf(cBrastel2::findMenuItem("map")));
        ASSERT_NE(map, nullptr);
        IObject* picture = map->level->getObjectByName("map_territory0_0");
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(castletest::shownIn(game, picture));
        EXPECT_EQ(renderComponentOf(picture)->getColor()[3], 1.0f);
        EXPECT_FALSE(castletest::shownIn(game, map->level->getObjectByName("map_halberd0_0")));
    }
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The last land's castle won leads to the victory the first time at a difficulty, kept in the
// profile; won again, it leads back to the map.
TEST_F(Brastel2Play, TheVictoryShowsOnceADifficulty)
{
    std::filesystem::remove("profiles.dat");
    {
        cBrastel2Profile setup;
        setup.load("profiles.dat");
        setup.createProfile("Tester", IBrastel2Profile::GENDER_MALE);
        for (uint8_t t = 0; t < IBrastel2Profile::NUM_BRASTEL2_TERRITORIES; ++t)
            setup.setTerritoryCompleted(t);
    }
    cBrastel2 game;
    game.init("kovrane -loadLevel levels/dark/09/dark_level_09.kvl", engine.perspective, engine.view);
    engine.passes(2);
    ASSERT_EQ(levelRules(game)->currTerritory, 16);
    cBrastel2::gameContinueCB();
    for (int i = 0; i < 20 && activePageId() != "final_win"; ++i)
        engine.passes(1);
    EXPECT_EQ(activePageId(), "final_win") << engine.log.all();
    // Under the victory the main menu greets the player: its labels take their texts while it is
    // the active page, before the victory comes over it.
    std::string greeting;
    for (size_t i = 0; i < menuOf()->getNumPages(); ++i) {
        cMenu::tPage* page = menuOf()->getPage(i);
        if (std::string(page->root->getPropertyString("id")) == "main_menu")
            for (const cMenu::tLabel& label : page->labels)
                if (std::string(label.node->getText()) == "MENU_GREETING")
                    greeting = textOf(label.text);
    }
    EXPECT_EQ(greeting, "Welcome, Sir Tester!");
    {
        cBrastel2Profile kept;
        kept.load("profiles.dat");
        EXPECT_EQ(kept.getFinalWin(), 1);
    }
    // The last land's castle again, from the map, and won again.
    EXPECT_EQ(menuOf()->runCommand("setPage", "'map'"), 1);
    engine.passes(2);
    auto* map = cBrastel2MenuMapPageScript::dataOf(environmentOf(cBrastel2::findMenuItem("map")));
    ASSERT_NE(map, nullptr);
    map->territoryId = 16;
    EXPECT_EQ(menuOf()->runCommand("runFunction", "prepareTerritory"), 1);
    for (int i = 0; i < 10 && !levelRules(game); ++i)
        engine.passes(1);
    ASSERT_NE(levelRules(game), nullptr) << engine.log.all();
    cBrastel2::gameContinueCB();
    for (int i = 0; i < 20 && (activePageId() != "map" || levelRules(game)); ++i)
        engine.passes(1);
    EXPECT_EQ(activePageId(), "map") << engine.log.all();
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

TEST_F(Brastel2Play, TwoCapturesTakeBothFlagsWinAndSaveTheProfile)
{
    {
        cBrastel2Profile setup;
        setup.load("profiles.dat");
        setup.createProfile("Tester", IBrastel2Profile::GENDER_FEMALE);
    }
    cBrastel2 game;
    game.init(LEVEL_12, engine.perspective, engine.view);
    engine.passes(2);
    engine.stopDrawing(game);
    EXPECT_EQ(silenceTowers(game), 1u);
    tBrastel2GameScriptData* rules = levelRules(game);
    ASSERT_NE(rules, nullptr);
    ASSERT_NE(player(game), nullptr);
    EXPECT_EQ(player(game)->life, 5u);

    // Up from (500, 96) across the field to the far edge: the left part is captured.
    ASSERT_TRUE(engine.hold(game, &tPlayer::keyUp, [](tPlayer& me) { return me.playerCapturedState != 0; }))
        << engine.log.all();
    engine.passes(2);
    ICaptureArea* area = rules->captureArea;
    ASSERT_NE(area, nullptr);
    EXPECT_FLOAT_EQ(area->getCapturedArea(), 472.0f * 676.0f);
    EXPECT_FLOAT_EQ(rules->capturedLevelAreaSize, 472.0f * 676.0f);
    // trunc(319072 / 827424 x 10000) at difficulty 0.
    EXPECT_EQ(player(game)->score, 3856u);
    EXPECT_EQ(rules->numRemainingLevelFlags, 1u);
    EXPECT_EQ(rules->playerWinPostCaptureState, 0);
    EXPECT_FLOAT_EQ(player(game)->alignedPos[0], 500.0f);
    EXPECT_FLOAT_EQ(player(game)->alignedPos[1], 772.0f);
    EXPECT_EQ(player(game)->isCapturing, 0);
    EXPECT_EQ(player(game)->capturingLinePointArray.nElem, 0u);

    // Right along the far edge, down into the field, right again to the right edge: the corner
    // with the second flag and the tower is captured, and with it the level.
    ASSERT_TRUE(engine.hold(game, &tPlayer::keyRight, [](tPlayer& me) { return me.alignedPos[0] >= 900.0f; }));
    ASSERT_TRUE(engine.hold(game, &tPlayer::keyDown, [](tPlayer& me) { return me.alignedPos[1] <= 500.0f; }));
    EXPECT_EQ(player(game)->isCapturing, 1);
    ASSERT_TRUE(engine.hold(game, &tPlayer::keyRight, [](tPlayer& me) { return me.playerCapturedState != 0; }));
    engine.passes(2);
    EXPECT_EQ(rules->numRemainingLevelFlags, 0u);
    EXPECT_EQ(rules->numActiveTowers, 0u);
    EXPECT_NE(rules->playerWinPostCaptureState, 0);
    EXPECT_EQ(rules->paused, 1);

    // The win sequence: the rest of the field goes, the results are shown and kept.
    for (int i = 0; i < 200 && rules->playerWinPostCaptureState != tBrastel2GameScriptData::POSTCAPTURE_FINISHED; ++i)
        engine.passes(1);
    ASSERT_EQ(rules->playerWinPostCaptureState, tBrastel2GameScriptData::POSTCAPTURE_FINISHED);
    auto* hud = blockOf<tBrastel2HudScriptData>(environmentOf(game.getHudScriptComponent()), "cBrastel2HudScriptNativeStruct");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->visible, 1);
    EXPECT_EQ(hud->dialogType, tBrastel2HudScriptData::DIALOG_WIN);
    const uint32_t total = player(game)->score;
    EXPECT_EQ(hud->stats[3], total);
    EXPECT_EQ(hud->stats[2], 2000u);   // no life lost

    cBrastel2Profile saved;
    saved.load("profiles.dat");
    EXPECT_TRUE(saved.getTerritoryCompleted(0));
    EXPECT_TRUE(saved.getLevelPerfect(0, 0));
    EXPECT_EQ(saved.getLevelBestScore(0, 0), total);
    EXPECT_EQ(saved.getTotalScore(), total);
    EXPECT_EQ(saved.getLives(), 5);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

} // namespace brastel2PlayTests
