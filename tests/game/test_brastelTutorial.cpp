// The first castle game's tutorial driven headless from step 0 to 21: the dialogs confirmed by
// key, the first area captured for real, the later events announced the way the rules and the
// tower announce them; each opening step paints the old field conquered and opens the next.

#include "brastelTestSupport.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/ITexture.h"
#include "engine/base/cPlaneObject.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/brastel/cBrastelTutorialScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleObjects.h"
#include "engine/render/cRenderComponent.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace brastelTutorialTests {

using namespace brasteltest;
using tTutorial = tBrastelTutorialScriptData;

constexpr const char* TUTORIAL_LEVEL = "kovrane -loadLevel \"levels/tutorial.kvl\"";

tTutorial* tutorial(cBrastel& game)
{
    tRules* rules = levelRules(game);
    return rules ? cBrastelTutorialScript::dataOf(rules->tutorialScriptEnvironment) : nullptr;
}

ILevel* levelOf(cBrastel& game)
{
    return dynamic_cast<ILevel*>(game.getLevel());
}

bool shown(IObject* object)
{
    cRenderComponent* render = renderComponentOf(object);
    return render && !render->isHidden();
}

uint8_t maskAlpha(tRules* rules, int x, int y)
{
    return rules->backgroundTexture->getData(0, 0)[((768 - y) * 1024 + x) * 4 + 3];
}

bool edgeHasCorner(tRules* rules, float x, float y)
{
    const glm::vec4* edge = rules->captureArea->getLevelEdgePoints();
    for (uint32_t i = 0; i < rules->captureArea->getNumLevelEdgePoints(); ++i)
        if (edge[i].x == x && edge[i].y == y)
            return true;
    return false;
}

class BrastelTutorial : public cBrastelEngineTest {
protected:
    void SetUp() override
    {
        cBrastelEngineTest::SetUp();
        cBrastelProfile setup;
        setup.load("profiles.dat");
        setup.createProfile("Tester", cBrastelProfile::GENDER_MALE);
    }

    // The tutorial's level started and set up; its script's data.
    tTutorial* start(cBrastel& game)
    {
        game.init(TUTORIAL_LEVEL, engine.perspective, engine.view);
        engine.passes(2);
        return tutorial(game);
    }

    // A key of the open dialog for one pass.
    void press(cBrastel& game, float tTutorial::*key)
    {
        tutorial(game)->*key = 1.0f;
        engine.passes(1);
    }

    // An event as the rules or a tower write it; the step is set up in the next pass.
    void announce(cBrastel& game, uint8_t step)
    {
        tutorial(game)->nextTutorial = step;
        engine.passes(1);
    }
};

TEST_F(BrastelTutorial, RunsFromTheControlChoiceToTheEnd)
{
    cBrastel game;
    tTutorial* t = start(game);
    tRules* rules = levelRules(game);
    ASSERT_NE(t, nullptr) << engine.log.all();
    ASSERT_NE(rules->captureArea, nullptr);

    // Step 0: every message place but step 2's filled, keyboard offered first, the game paused,
    // the top strip already conquered and the middle field open.
    EXPECT_EQ(t->currentTutorial, 0);
    for (int i = 0; i < tTutorial::NUM_TUTORIALS; ++i)
        EXPECT_EQ(t->messageObjects[i] == nullptr, i == 2) << i;
    EXPECT_EQ(t->activeButtonIndex, cBrastelTutorialScript::BUTTON_KEYBOARD);
    EXPECT_EQ(rules->paused, 1);
    EXPECT_EQ(maskAlpha(rules, 300, 700), 0xFE);
    EXPECT_NE(maskAlpha(rules, 300, 350), 0xFE);
    EXPECT_TRUE(edgeHasCorner(rules, 41, 583));
    EXPECT_TRUE(edgeHasCorner(rules, 650, 295));

    // The control buttons are found by their names in the HUD level, which carry the template
    // behind a bracket; keyboard is lit. Arrows toggle between mouse and keyboard; Return on
    // keyboard leads to step 5.
    IObject* mouse = t->highlightedButtons[cBrastelTutorialScript::BUTTON_MOUSE];
    IObject* keyboard = t->highlightedButtons[cBrastelTutorialScript::BUTTON_KEYBOARD];
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(castletest::shownIn(game, keyboard));
    EXPECT_FALSE(castletest::shownIn(game, mouse));
    press(game, &tTutorial::keyLeft);
    EXPECT_EQ(t->activeButtonIndex, cBrastelTutorialScript::BUTTON_MOUSE);
    EXPECT_TRUE(castletest::shownIn(game, mouse));
    EXPECT_FALSE(castletest::shownIn(game, keyboard));
    press(game, &tTutorial::keyDown);
    EXPECT_EQ(t->activeButtonIndex, cBrastelTutorialScript::BUTTON_KEYBOARD);
    press(game, &tTutorial::keyReturn);
    engine.passes(1);
    EXPECT_EQ(t->currentTutorial, 5);

    // Arrows do nothing on the OK button; Return resumes the game.
    press(game, &tTutorial::keyRight);
    EXPECT_EQ(t->activeButtonIndex, cBrastelTutorialScript::BUTTON_OK);
    press(game, &tTutorial::keyReturn);
    EXPECT_EQ(rules->paused, 0);
    EXPECT_EQ(t->currentTutorial, 5);

    // The blinking path's corner walked for real: right to x 130, then down to the edge; the
    // rules announce the first capture as step 7.
    ASSERT_TRUE(engine.hold(game, &tPlayer::keyRight, [](tPlayer& me) { return me.posX >= 130.0f; }));
    ASSERT_TRUE(engine.hold(game, &tPlayer::keyDown, [&](tPlayer&) { return t->currentTutorial == 7; }))
        << engine.log.all();
    EXPECT_EQ(rules->paused, 1);

    // Dialogs confirmed by Return, events announced; each row: the step that must be open, then
    // what ends it (Return or the event's step).
    const struct {
        uint8_t open;
        uint8_t event; // 0: Return
    } script[] = {
        {7, 0}, {8, 0}, {9, 0}, {9, 10}, {10, 0}, {11, 0}, {12, 0}, {12, 13}, {13, 0}, {14, 0}, {15, 0},
        {15, 16}, {16, 0}, {17, 0}, {17, 18}, {18, 0}, {19, 0}, {20, 0}, {20, 21},
    };
    for (const auto& row : script) {
        SCOPED_TRACE(testing::Message() << "step " << int(row.open) << " event " << int(row.event));
        ASSERT_EQ(t->currentTutorial, row.open);
        if (row.open == 11) {
            EXPECT_FALSE(shown(t->blackPlanes[0]->getObject()));
            EXPECT_TRUE(shown(t->blackPlanes[1]->getObject()));
            EXPECT_EQ(maskAlpha(rules, 300, 350), 0xFE);
            EXPECT_EQ(maskAlpha(rules, 510, 200), 0xFE);
            EXPECT_TRUE(edgeHasCorner(rules, 500, 278));
            EXPECT_FLOAT_EQ(player(game)->posX, 480.0f);
            EXPECT_FLOAT_EQ(player(game)->posY, 296.0f);
        }
        if (row.open == 12) {
            EXPECT_GT(levelOf(game)->getNScriptComponents("brastelDragonGreenScript"), 0u);
        }
        if (row.open == 14) {
            EXPECT_FALSE(shown(t->blackPlanes[1]->getObject()));
            EXPECT_TRUE(edgeHasCorner(rules, 980, 584));
            EXPECT_FLOAT_EQ(player(game)->posX, 650.0f);
        }
        if (row.open == 15) {
            EXPECT_GT(levelOf(game)->getNScriptComponents("brastelTowerScript"), 0u);
        }
        if (row.open == 17) {
            EXPECT_FALSE(shown(t->blackPlanes[2]->getObject()));
            // The power-up pops in the rules' next frame.
            engine.passes(1);
            bool popped = false;
            for (int slot = 0; slot < tRules::MAX_NUM_BRASTEL_POWERUPS; ++slot)
                popped |= rules->powerupTypes[slot] == 0 && rules->powerupTimeLeft[slot] > 0.0f;
            EXPECT_TRUE(popped);
            EXPECT_TRUE(edgeHasCorner(rules, 980, 145));
        }
        if (row.event == 0) {
            EXPECT_EQ(rules->paused, 1);
            press(game, &tTutorial::keyReturn);
            // A step that follows the dialog opens in the same frame; one that waits resumes play.
            EXPECT_EQ(rules->paused, t->currentTutorial != row.open ? 1 : 0);
        } else {
            announce(game, row.event);
        }
    }

    // Step 21: yes highlighted first, no plain; Return marks the tutorial completed in the
    // profile.
    ASSERT_EQ(t->currentTutorial, 21);
    EXPECT_EQ(t->activeButtonIndex, cBrastelTutorialScript::BUTTON_YES);
    EXPECT_TRUE(castletest::shownIn(game, t->highlightedButtons[cBrastelTutorialScript::BUTTON_YES]));
    EXPECT_TRUE(castletest::shownIn(game, t->buttons[cBrastelTutorialScript::BUTTON_NO]));
    EXPECT_FALSE(castletest::shownIn(game, t->buttons[cBrastelTutorialScript::BUTTON_YES]));
    press(game, &tTutorial::keyReturn);
    cBrastelProfile saved;
    saved.load("profiles.dat");
    EXPECT_TRUE(saved.getTutorialCompleted());
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The water-and-swamp note comes up as the player first passes x 220, whatever step is being
// played, and leaves that step in place: the first area and then the fort, both captured past
// the note, still lead on to their next messages.
TEST_F(BrastelTutorial, TheWaterNoteLeavesTheFirstCaptureAndTheFortToBePlayed)
{
    cBrastel game;
    tTutorial* t = start(game);
    tRules* rules = levelRules(game);
    ASSERT_NE(t, nullptr) << engine.log.all();
    press(game, &tTutorial::keyReturn);
    press(game, &tTutorial::keyReturn);
    ASSERT_EQ(t->currentTutorial, 5);
    ASSERT_EQ(rules->paused, 0);
    auto walk = [&](float tPlayer::*key, auto until) {
        const bool reached = engine.hold(game, key, until);
        player(game)->*key = 0.0f;
        return reached;
    };

    // Past the note before the first capture: the note shows, step 5 stays, and the capture
    // leads to step 7.
    ASSERT_TRUE(walk(&tPlayer::keyRight, [](tPlayer& me) { return me.posX >= 250.0f; }));
    EXPECT_EQ(t->waterAndSwampShowed, 1);
    EXPECT_TRUE(castletest::shownIn(game, t->messageObjects[6]));
    EXPECT_EQ(t->currentTutorial, 5);
    ASSERT_TRUE(walk(&tPlayer::keyDown, [&](tPlayer&) { return t->currentTutorial == 7; })) << int(t->currentTutorial);
    EXPECT_FALSE(castletest::shownIn(game, t->messageObjects[6]));
    for (uint8_t open : {7, 8, 9}) {
        ASSERT_EQ(t->currentTutorial, open);
        press(game, &tTutorial::keyReturn);
    }
    ASSERT_EQ(rules->paused, 0);

    // The fort, (300, 420) to (370, 480), enclosed from the lower edge: step 10 follows.
    t->waterAndSwampShowed = 0;
    ASSERT_TRUE(walk(&tPlayer::keyRight, [](tPlayer& me) { return me.posX >= 280.0f; }));
    ASSERT_TRUE(walk(&tPlayer::keyUp, [](tPlayer& me) { return me.posY >= 500.0f; }));
    ASSERT_TRUE(walk(&tPlayer::keyRight, [](tPlayer& me) { return me.posX >= 390.0f; }));
    EXPECT_EQ(t->currentTutorial, 9) << "the note came up again on the way";
    ASSERT_TRUE(walk(&tPlayer::keyDown, [&](tPlayer&) { return t->currentTutorial == 10; })) << int(t->currentTutorial);
    EXPECT_GE(rules->nCapturedCastlePixels, 3780u);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The mouse choice leads to step 1, whose OK button follows the player; answering no at the
// end leaves the tutorial not completed.
TEST_F(BrastelTutorial, TheMouseChoiceAndANoAtTheEnd)
{
    cBrastel game;
    tTutorial* t = start(game);
    ASSERT_NE(t, nullptr) << engine.log.all();
    press(game, &tTutorial::keyUp);
    press(game, &tTutorial::keyReturn);
    EXPECT_EQ(t->currentTutorial, 1);
    EXPECT_EQ(levelRules(game)->paused, 1);
    const glm::vec4 ok = worldPositionOf(t->highlightedButtons[cBrastelTutorialScript::BUTTON_OK]);
    EXPECT_FLOAT_EQ(ok.x, 282.0f + 41.0f);
    EXPECT_FLOAT_EQ(ok.y, -117.0f + 438.0f);

    announce(game, 21);
    press(game, &tTutorial::keyLeft);
    EXPECT_EQ(t->activeButtonIndex, cBrastelTutorialScript::BUTTON_NO);
    press(game, &tTutorial::keyReturn);
    EXPECT_EQ(levelRules(game)->paused, 0);
    cBrastelProfile saved;
    saved.load("profiles.dat");
    EXPECT_FALSE(saved.getTutorialCompleted());
}

// A HUD level with one message too many: the surplus fills no place beyond the last step (the
// planes after the messages stay the tutorial's own) and the count is reported.
TEST_F(BrastelTutorial, ASurplusMessageFillsNoPlaceBeyondTheLast)
{
    std::stringstream text;
    text << std::ifstream("levels/game.kvl").rdbuf();
    std::string hud = text.str();
    const std::string extra = "\t\t<instance name=\"tutorialText.6(99)\" group=\"tutorial\">\n"
                              "\t\t\t<objectref set=\"/tutorial\" filename=\"message20.kvo\" />\n\t\t</instance>\n";
    const size_t end = hud.find("\t</instances>");
    ASSERT_NE(end, std::string::npos);
    hud.insert(end, extra);
    std::ofstream("levels/game.kvl") << hud;

    cBrastel game;
    tTutorial* t = start(game);
    ASSERT_NE(t, nullptr) << engine.log.all();
    EXPECT_EQ(engine.log.count("messageObjectIndex == NUM_MESSAGE_OBJECT_NAMES"), 1) << engine.log.all();
    for (IPlane* plane : t->blackPlanes)
        ASSERT_NE(plane, nullptr);
    EXPECT_STRNE(t->messageObjects[21]->getObjectName(), "tutorialText.6(99)");
    EXPECT_EQ(t->currentTutorial, 0);
}

} // namespace brastelTutorialTests
