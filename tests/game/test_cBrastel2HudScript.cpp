// The second castle game's head-up display on a running castle: the clock, the numbers with and
// without separators, and the dialogs driven through their key floats the way the dialog key
// map writes them (a press is 1 for one frame).

#include "brastel2TestSupport.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cLineGeometry.h"
#include "engine/game/brastel2/cBrastel2HudScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/window/IWindowComponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace cBrastel2HudScriptTests {

using namespace brastel2test;
using tHud = tBrastel2HudScriptData;
using tPlayer = tBrastel2PlayerControlScriptData;

constexpr const char* LEVEL_12 = "kovrane -loadLevel \"levels/green/12/green_level_12.kvl\"";

class Brastel2Hud : public cBrastel2GameTest {
protected:
    void SetUp() override
    {
        cBrastel2GameTest::SetUp();
        if (!IsSkipped())
            makePlayer(IBrastel2Profile::GENDER_MALE);
    }

    tHud* hud() const { return cBrastel2HudScript::dataOf(environmentOf(game->getHudScriptComponent())); }
    IObject* hudObject(const char* name) const { return findLevelObject(game->getHudLevel(), name); }

    // The castle started from "-loadLevel": it plays at once, without its first-appearance note.
    void startPlaying()
    {
        startGame(LEVEL_12);
        ASSERT_NE(hud(), nullptr) << engine.log.all();
        ASSERT_EQ(levelRules(*game)->paused, 0);
        ASSERT_EQ(hud()->dialogType, tHud::DIALOG_NONE);
    }

    // A dialog opened the way the level rules open it.
    void open(uint8_t dialogType)
    {
        levelRules(*game)->paused = 1;
        hud()->visible = 1;
        hud()->dialogType = dialogType;
        engine.passes(1);
    }

    // The mouse over the middle of the open dialog's button: its box in game-area units turned
    // into window pixels through the game's view.
    void pointAt(int button)
    {
        tHud* h = hud();
        const float* box = h->buttonBoundingBoxes[button];
        float point[2] = {(box[0] + box[2]) / 2.0f / cBrastel2::WIDTH, (box[1] + box[3]) / 2.0f / cBrastel2::HEIGHT};
        h->view->toPixels(point);
        h->mousePosX = point[0] + h->view->x;
        h->mousePosY = point[1] + h->view->y;
    }

    // A dialog key pressed for one frame.
    void press(float tHud::*key)
    {
        hud()->*key = 1.0f;
        engine.passes(1);
        hud()->*key = 0.0f;
    }

    // The highlighted look of the button shows and its plain look does not.
    bool highlighted(const char* button) const
    {
        const std::string look = std::string(button) + "_highlighted";
        return shown(hudObject(look.c_str())) && !shown(hudObject(button));
    }
};

TEST(Brastel2HudNumbers, AlignNumberSeparatesGroupsOfThreeAndKeepsWhatWouldNotFit)
{
    cCaptureLog log;
    struct tCase {
        uint32_t value;
        const char* text;
    };
    const tCase cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1 000"}, {1234567, "1 234 567"}, {123456789, "123 456 789"},
        {1000000000, "1000000000"},   // with separators thirteen characters: more than the buffer holds
        {4294967295u, "4294967295"},
    };
    for (const tCase& c : cases) {
        char buffer[cBrastel2HudScript::ALIGNED_NUMBER_SIZE + 4];
        std::memset(buffer, '#', sizeof(buffer));
        cBrastel2HudScript::alignNumber(c.value, buffer);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[cBrastel2HudScript::ALIGNED_NUMBER_SIZE], '#') << "written past the buffer";
    }
    EXPECT_EQ(log.count("ASSERT FAILED"), 2) << log.all();
    cBrastel2HudScript::alignNumber(5, nullptr);
    EXPECT_TRUE(log.contains("buffer != NULL"));
}

TEST(Brastel2HudNumbers, LevelNumbersFollowTheCampaignTable)
{
    cCaptureLog log;
    struct tCase {
        uint8_t castle, territory, level;
    };
    const tCase cases[] = {{0, 0, 1}, {0, 8, 12}, {0, 9, 10}, {1, 7, 9}, {2, 12, 18}, {0, 16, 30}, {1, 0, 255}};
    for (const tCase& c : cases)
        EXPECT_EQ(cBrastel2HudScript::getLevelId(c.castle, c.territory), c.level)
            << int(c.castle) << " " << int(c.territory);
    EXPECT_EQ(log.count("ASSERT"), 0);
    EXPECT_EQ(cBrastel2HudScript::getLevelId(3, 0), 255);
    EXPECT_EQ(cBrastel2HudScript::getLevelId(0, 17), 255);
    EXPECT_EQ(log.count("ASSERT FAILED"), 2);
}

// At difficulty 0 and in zombie mode the clock shows the time played; otherwise the time left.
TEST_F(Brastel2Hud, ClockCountsUpAtDifficultyZeroAndInZombieModeElseDown)
{
    startPlaying();
    tBrastel2GameScriptData* rules = levelRules(*game);
    IText* clock = hud()->hudTexts[0];
    EXPECT_EQ(textOf(hud()->hudTexts[1]), "1");   // territory 0, castle 0
    rules->levelTimeRemaining = rules->levelTime - 61.45f;
    engine.passes(1);
    EXPECT_EQ(textOf(clock), "01:01");
    engine.passes(10);
    EXPECT_EQ(textOf(clock), "01:02");

    game->getProfile()->setDifficulty(1);
    rules->levelTimeRemaining = 125.45f;
    engine.passes(1);
    EXPECT_EQ(textOf(clock), "02:05");
    engine.passes(10);
    EXPECT_EQ(textOf(clock), "02:04");

    cBrastel2::switchZombieMode();
    ASSERT_TRUE(cBrastel2::isZombieMode());
    rules->levelTimeRemaining = rules->levelTime - 5.45f;
    engine.passes(1);
    EXPECT_EQ(textOf(clock), "00:05");
    engine.passes(10);
    EXPECT_EQ(textOf(clock), "00:06");
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// A seven-digit score: plain on the HUD, with separators in the win dialog's statistics; a
// statistic marked as cheated shows the word instead. The continue button takes no click during
// the presentation; Return skips it at once.
TEST_F(Brastel2Hud, ScoresShowPlainOnTheHudAndGroupedInTheWinDialog)
{
    startPlaying();
    tPlayer* me = player(*game);
    me->totalScoreOnLevelStart = 1000000;
    me->score = 234567;
    engine.passes(1);
    EXPECT_EQ(textOf(hud()->hudTexts[tHud::HUD_TEXT_SCORE]), "1234567");

    tHud* h = hud();
    const uint32_t stats[tHud::NUM_STAT_TYPES] = {2500, tHud::STAT_CHEATED, 0, 1234567};
    std::memcpy(h->stats, stats, sizeof(stats));
    open(tHud::DIALOG_WIN);
    engine.passes(2);
    EXPECT_EQ(h->winScreenDisplayState, 0);
    EXPECT_FALSE(shown(hudObject("win.continue")));
    EXPECT_FALSE(shown(hudObject("win.continue_highlighted")));
    // The continue button takes no click during the presentation.
    ASSERT_LT(h->buttonBoundingBoxes[0][0], h->buttonBoundingBoxes[0][2]) << "no button box";
    pointAt(0);
    h->mouseButton0 = 1.0f;
    engine.passes(1);
    h->mouseButton0 = 0.0f;
    EXPECT_EQ(h->winScreenDisplayState, 0);
    EXPECT_EQ(h->dialogType, tHud::DIALOG_WIN);
    EXPECT_FALSE(shown(hudObject("win.continue_highlighted")));
    press(&tHud::keyReturn);
    EXPECT_EQ(h->winScreenDisplayState, 3);
    EXPECT_TRUE(highlighted("win.continue"));
    EXPECT_EQ(textOf(h->statTexts[0][1]), "2 500");
    // A voided bonus shows the language file's word for it.
    EXPECT_EQ(textOf(h->statTexts[1][1]), "cheat");
    EXPECT_EQ(textOf(h->statTexts[2][1]), "0");
    EXPECT_EQ(textOf(h->statTexts[3][1]), "1 234 567");
    EXPECT_EQ(textOf(h->statTexts[3][0]), "TOTAL SCORE:");
    EXPECT_FALSE(shown(hudObject("win.perfect")));   // no perfect bonus
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// Escape in play opens the pause dialog; retry asks for confirmation, and "back" returns to the
// pause dialog with retry still highlighted. Escape returns to the game, and the next pause
// starts on "return to game".
TEST_F(Brastel2Hud, PauseRetryBackReturnsToThePauseDialogWithRetryHighlighted)
{
    startPlaying();
    tBrastel2GameScriptData* rules = levelRules(*game);
    player(*game)->keyEsc = 1.0f;
    engine.passes(2);
    tHud* h = hud();
    ASSERT_EQ(h->dialogType, tHud::DIALOG_PAUSE);
    EXPECT_EQ(rules->paused, 1);
    EXPECT_EQ(h->activeButtonIndex, 0);
    EXPECT_TRUE(highlighted("pause.return_to_game"));
    EXPECT_TRUE(shown(hudObject("pause.retry")));

    press(&tHud::keyDown);
    EXPECT_EQ(h->activeButtonIndex, 1);
    EXPECT_TRUE(highlighted("pause.retry"));
    EXPECT_FALSE(highlighted("pause.return_to_game"));

    press(&tHud::keyReturn);
    ASSERT_EQ(h->dialogType, tHud::DIALOG_CONFIRM);
    EXPECT_EQ(h->activeButtonIndex, 1);
    EXPECT_TRUE(highlighted("confirm.back"));
    EXPECT_FALSE(shown(hudObject("pause.retry_highlighted")));
    EXPECT_FALSE(shown(hudObject("pause.return_to_game")));

    press(&tHud::keyReturn);
    ASSERT_EQ(h->dialogType, tHud::DIALOG_PAUSE);
    EXPECT_EQ(h->activeButtonIndex, 1);
    EXPECT_TRUE(highlighted("pause.retry"));
    EXPECT_FALSE(shown(hudObject("confirm.back_highlighted")));
    EXPECT_FALSE(shown(hudObject("confirm.ok")));
    EXPECT_EQ(rules->paused, 1);

    press(&tHud::keyEsc);
    EXPECT_EQ(h->dialogType, tHud::DIALOG_NONE);
    EXPECT_EQ(h->visible, 0);
    EXPECT_EQ(rules->paused, 0);
    EXPECT_FALSE(shown(hudObject("pause.retry_highlighted")));
    EXPECT_FALSE(shown(hudObject("pause.return_to_game")));
    EXPECT_EQ(player(*game)->waitForMouseButtonRelease, 1);

    player(*game)->keyEsc = 1.0f;
    engine.passes(2);
    ASSERT_EQ(h->dialogType, tHud::DIALOG_PAUSE);
    EXPECT_TRUE(highlighted("pause.return_to_game"));
    // Up from the first button wraps to the last; Return there closes the dialog too.
    press(&tHud::keyUp);
    EXPECT_EQ(h->activeButtonIndex, 2);
    press(&tHud::keyDown);
    press(&tHud::keyReturn);
    EXPECT_EQ(h->dialogType, tHud::DIALOG_NONE);
    EXPECT_EQ(rules->paused, 0);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// "OK" in the confirmation after retry starts the castle again from its beginning.
TEST_F(Brastel2Hud, ConfirmedRetryStartsTheCastleAgain)
{
    startPlaying();
    levelRules(*game)->levelTimeRemaining = 100.0f;
    player(*game)->keyEsc = 1.0f;
    engine.passes(2);
    press(&tHud::keyDown);
    press(&tHud::keyReturn);
    ASSERT_EQ(hud()->dialogType, tHud::DIALOG_CONFIRM);
    press(&tHud::keyLeft);
    EXPECT_TRUE(highlighted("confirm.ok"));
    press(&tHud::keyReturn);
    for (int i = 0; i < 10 && !(levelRules(*game) && levelRules(*game)->levelTimeRemaining > 170.0f); ++i)
        engine.passes(1);
    ASSERT_NE(levelRules(*game), nullptr) << engine.log.all();
    EXPECT_GT(levelRules(*game)->levelTimeRemaining, 170.0f);
    EXPECT_EQ(hud()->dialogType, tHud::DIALOG_NONE);
    EXPECT_FALSE(shown(hudObject("confirm.ok_highlighted")));
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// Losing with lives left means the time ran out; losing the last life shows the lives message.
// Nothing is highlighted after the mouse leaves the buttons; a step forward then starts at retry.
TEST_F(Brastel2Hud, LoseDialogTellsWhyAndStepsFromNoHighlight)
{
    startPlaying();
    struct tCase {
        uint32_t life;
        bool outOfLives;
    };
    for (const tCase c : {tCase{2, false}, tCase{0, true}}) {
        SCOPED_TRACE(c.life);
        tHud* h = hud();
        player(*game)->life = c.life;
        open(tHud::DIALOG_LOSE);
        EXPECT_TRUE(highlighted("lose.retry"));
        EXPECT_EQ(shown(hudObject("lose.run_out_of_lives")), c.outOfLives);
        EXPECT_EQ(shown(hudObject("lose.run_out_of_time")), !c.outOfLives);
        cBrastel2HudScript::changeActiveButton(h, 0);
        EXPECT_FALSE(shown(hudObject("lose.retry_highlighted")));
        press(&tHud::keyDown);
        EXPECT_TRUE(highlighted("lose.retry"));
        cBrastel2HudScript::changeActiveButton(h, 0);
        press(&tHud::keyUp);
        EXPECT_TRUE(highlighted("lose.quit_to_menu"));
        // Closed by hand, as leaving through a button would end the castle.
        cBrastel2HudScript::setGroupObjectsVisible(h, "player_lose", false);
        h->visible = h->lastVisible = 0;
        h->dialogType = tHud::DIALOG_NONE;
    }
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The mouse over a button highlights it, off every button nothing is; a click on a button acts
// as Return on it, a click beside the buttons does nothing.
TEST_F(Brastel2Hud, MouseHoverHighlightsAndAClickOnAButtonActsAsReturn)
{
    startPlaying();
    player(*game)->keyEsc = 1.0f;
    engine.passes(2);
    tHud* h = hud();
    ASSERT_EQ(h->dialogType, tHud::DIALOG_PAUSE);
    auto moveTo = [&](int button) {
        pointAt(button);
        engine.passes(1);
    };
    ASSERT_LT(h->buttonBoundingBoxes[2][0], h->buttonBoundingBoxes[2][2]) << "no button box";
    moveTo(2);
    EXPECT_EQ(h->activeButtonIndex, 2);
    EXPECT_TRUE(highlighted("pause.back_to_map"));
    h->mousePosX = 5.0f;
    h->mousePosY = 5.0f;
    engine.passes(1);
    EXPECT_EQ(h->activeButtonIndex, -1);
    EXPECT_FALSE(shown(hudObject("pause.back_to_map_highlighted")));
    EXPECT_FALSE(shown(hudObject("pause.return_to_game_highlighted")));
    h->mouseButton0 = 1.0f;
    engine.passes(1);
    h->mouseButton0 = 0.0f;
    engine.passes(1);
    EXPECT_EQ(h->dialogType, tHud::DIALOG_PAUSE);
    moveTo(1);
    h->mouseButton0 = 1.0f;
    engine.passes(1);
    h->mouseButton0 = 0.0f;
    EXPECT_EQ(h->dialogType, tHud::DIALOG_CONFIRM);
    EXPECT_EQ(h->lastActivePauseButtonIndex, 1);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The note on a newly met building or monster: its heading and description show, Return
// closes it and play resumes; the blood bat's note draws a capture line, cleared on closing.
TEST_F(Brastel2Hud, MonsterDescriptionShowsTheKindAndReturnResumesPlay)
{
    startPlaying();
    struct tCase {
        int32_t type;
        const char* description;
        bool monster;
        bool line;
    };
    for (const tCase c : {tCase{0, "monsterDescription_tower", false, false},
                          tCase{3, "monsterDescription_bloodBat", true, true}}) {
        SCOPED_TRACE(c.type);
        hud()->monsterType = c.type;
        open(tHud::DIALOG_MONSTER_DESCRIPTION);
        tHud* h = hud();
        EXPECT_TRUE(shown(hudObject(c.description)));
        EXPECT_TRUE(shown(hudObject("monsterDescription_background")));
        EXPECT_EQ(shown(hudObject("monsterDescription_newMonster")), c.monster);
        EXPECT_EQ(shown(hudObject("monsterDescription_newBuilding")), !c.monster);
        auto* line = dynamic_cast<cLineGeometry*>(h->monstDescCapturingLineGeometry);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->getNVertex() != 0, c.line);
        press(&tHud::keyReturn);
        EXPECT_EQ(h->dialogType, tHud::DIALOG_NONE);
        EXPECT_EQ(h->visible, 0);
        EXPECT_EQ(levelRules(*game)->paused, 0);
        EXPECT_FALSE(shown(hudObject(c.description)));
        EXPECT_FALSE(shown(hudObject("monsterDescription_background")));
        EXPECT_EQ(line->getNVertex(), 0u);
        EXPECT_EQ(h->monster, nullptr);
    }
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// Every kind's note shows a picture where the dialog keeps its place for one: the monster or
// building made from its object file, or, for a building the dialog makes no object of, the
// picture drawn above its description.
TEST_F(Brastel2Hud, EveryKindsNoteShowsItsPicture)
{
    startPlaying();
    float icon[4], rotation[12];
    game->getHudLevel()->getCameraFrame("monsterDescription_monsterIcon", icon, rotation, nullptr);
    for (int32_t type = 0; type < cBrastel2HudScript::NUM_MONSTER_TYPES; ++type) {
        SCOPED_TRACE(type);
        hud()->monsterType = type;
        open(tHud::DIALOG_MONSTER_DESCRIPTION);
        tHud* h = hud();
        if (!h->monster) {
            float box[4];
            worldBoundingBox(h->monsterDescriptionText, box);
            EXPECT_LT(box[1], icon[1]);
            EXPECT_GT(box[3], icon[1] + 40.0f) << "no picture above the words";
        }
        press(&tHud::keyReturn);
        ASSERT_EQ(h->dialogType, tHud::DIALOG_NONE);
    }
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
    EXPECT_EQ(engine.log.count("ERR"), 0) << engine.log.all();
}

} // namespace cBrastel2HudScriptTests
