// The second castle game's tutorial on its sample castle, headless: the messages confirmed by
// Return or a click on OK, the events announced the way the level rules announce them, each
// message's playing area, black planes and blinking path, the water message beside another, and
// the end that marks the tutorial done.

#include "brastel2TestSupport.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/menu/cMenu.h"
#include "engine/base/cPlaneObject.h"
#include "engine/game/brastel2/cBrastel2HudScript.h"
#include "engine/game/brastel2/cBrastel2TutorialScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleScripts.h"
#include "engine/window/IWindowComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace brastel2TutorialTests {

using namespace brastel2test;
using tTutorial = tBrastel2TutorialScriptData;
using tPlayer = tBrastel2PlayerControlScriptData;
using tRules = tBrastel2GameScriptData;

constexpr const char* TUTORIAL_LEVEL = "kovrane -loadLevel \"levels/green/tutorial/tutorial.kvl\"";

class Brastel2Tutorial : public cBrastel2GameTest {
protected:
    void SetUp() override
    {
        cBrastel2GameTest::SetUp();
        if (!IsSkipped())
            makePlayer(IBrastel2Profile::GENDER_FEMALE);
    }

    // The tutorial castle started from "-loadLevel": it plays at once, without a fade-in, and
    // the course begins by itself.
    void start()
    {
        startGame(TUTORIAL_LEVEL);
        ASSERT_NE(tutorial(), nullptr) << engine.log.all();
        EXPECT_EQ(tutorial()->currentTutorial, 0);
    }

    tRules* rules() const { return levelRules(*game); }
    tTutorial* tutorial() const
    {
        return rules() ? cBrastel2TutorialScript::dataOf(rules()->tutorialScriptEnvironment) : nullptr;
    }
    IScriptComponent* tutorialComponent() const { return rules()->tutorialScriptComponent; }

    bool planeShown(int index) const
    {
        IPlane* plane = tutorial()->blackPlanes[index];
        return plane && shown(plane->getObject());
    }
    uint32_t edgePoints() const { return rules()->captureArea->getNumLevelEdgePoints(); }
    uint32_t pathVertices() const
    {
        auto* path = dynamic_cast<cLineGeometry*>(tutorial()->blinkingPathLineGeometry);
        return path ? path->getNVertex() : 0;
    }

    // Return in play, as the player's key map writes it.
    void pressReturnInPlay()
    {
        player(*game)->keyEnter = 1.0f;
        engine.passes(1);
        player(*game)->keyEnter = 0.0f;
    }

    // The first two messages confirmed and Return pressed in play: the conquering message.
    void startConquering()
    {
        start();
        pressReturn();
        pressReturn();
        pressReturnInPlay();
        ASSERT_EQ(tutorial()->currentTutorial, 3);
    }

    void pressReturn()
    {
        tutorial()->keyReturn = 1.0f;
        engine.passes(1);
    }
    void announce(const char* event)
    {
        EXPECT_EQ(callScript(tutorialComponent(), event), 1) << event;
        engine.passes(1);
    }
};

// Every message in its order: OK messages pause the game and close on Return, play messages
// close on their event; each row checks what the message did on the way.
TEST_F(Brastel2Tutorial, MessagesFollowInTheirOrderFromTheFirstToTheEnd)
{
    start();
    tTutorial* t = tutorial();
    ASSERT_NE(t, nullptr);
    auto* hud = cBrastel2HudScript::dataOf(environmentOf(game->getHudScriptComponent()));
    for (int i = 0; i < tTutorial::NUM_TUTORIALS; ++i)
        EXPECT_NE(t->messageObjects[i], nullptr) << i;
    EXPECT_NE(t->buttonOk, nullptr);
    EXPECT_NE(t->padreTuto, nullptr);
    EXPECT_EQ(game->getProfile()->getGender(), IBrastel2Profile::GENDER_FEMALE);
    EXPECT_NE(std::string(t->messageObjects[1]->getObjectName()).find("tutorial.greetingsLady"), std::string::npos);
    // The first playing area: the strip under the top band; the towers are off.
    EXPECT_EQ(edgePoints(), 5u);
    EXPECT_FLOAT_EQ(rules()->totalLevelAreaSize, (800.0f - 28.0f) * (428.0f - 248.0f));
    for (int i = 0; i < tTutorial::NUM_BLACK_PLANES; ++i)
        EXPECT_TRUE(planeShown(i)) << i;
    EXPECT_EQ(textOf(hud->hudTexts[1]), "-");

    const struct {
        uint8_t open;
        const char* event;   // nullptr: Return
    } course[] = {
        {0, nullptr}, {1, nullptr}, {2, "keyEnter"}, {3, "firstLandConquered"}, {5, nullptr},
        {6, "firstBadgeCaptured"}, {7, nullptr}, {8, nullptr}, {9, nullptr}, {10, "dragonCaptured"},
        {11, nullptr}, {12, nullptr}, {13, "towerDestroyed"}, {14, nullptr}, {15, "powerupPickedUp"},
        {16, nullptr}, {17, "tutorialFinished"}, {18, nullptr},
    };
    uint32_t entitiesBefore = 0;
    for (const auto& step : course) {
        SCOPED_TRACE(testing::Message() << "message " << int(step.open));
        ASSERT_EQ(t->currentTutorial, step.open);
        const bool ok = cBrastel2TutorialScript::isOkMessage(step.open);
        EXPECT_TRUE(shown(t->messageObjects[step.open]));
        EXPECT_EQ(rules()->paused, ok ? 1 : 0);
        EXPECT_EQ(shown(t->buttonOkHighlighted), ok);
        EXPECT_EQ(shown(t->pergamentLarge), step.open == 0);
        EXPECT_EQ(shown(t->padreTuto), step.open != 0);
        switch (step.open) {
        case 3:
            EXPECT_EQ(t->conqueringExplained, 1);
            EXPECT_EQ(pathVertices(), 3u * 6u);
            break;
        case 10:
            // The green dragon came out in the pass after message 9.
            EXPECT_EQ(rules()->nCapturableEntityScriptComponents, entitiesBefore + 1);
            EXPECT_NE(pathVertices(), 0u);
            break;
        case 6:
        case 13:
            EXPECT_NE(pathVertices(), 0u);
            break;
        case 5:
        case 7:
        case 11:
            EXPECT_EQ(pathVertices(), 0u);
            break;
        case 9:
            EXPECT_EQ(edgePoints(), 9u);
            EXPECT_FALSE(planeShown(0));
            EXPECT_FALSE(planeShown(1));
            EXPECT_TRUE(planeShown(2));
            entitiesBefore = rules()->nCapturableEntityScriptComponents;
            break;
        case 12:
            EXPECT_EQ(edgePoints(), 5u);
            EXPECT_FLOAT_EQ(rules()->totalLevelAreaSize, (1252.0f - 800.0f) * (772.0f - 296.0f));
            EXPECT_FALSE(planeShown(2));
            EXPECT_TRUE(planeShown(3));
            break;
        case 15:
            EXPECT_NE(pathVertices(), 0u);
            EXPECT_FALSE(planeShown(3));
            EXPECT_FLOAT_EQ(player(*game)->alignedPos[0], 1080.0f);
            break;
        default:
            break;
        }
        if (!step.event) {
            pressReturn();
        } else if (std::string(step.event) == "keyEnter") {
            pressReturnInPlay();
        } else {
            announce(step.event);
        }
        EXPECT_FALSE(shown(t->messageObjects[step.open]));
    }
    // The last OK: the tutorial is done and the game goes on (to the map).
    EXPECT_EQ(game->getProfile()->getTutorialState(), IBrastel2Profile::TUTORIAL_STATE_DONE);
    EXPECT_EQ(rules() ? rules()->paused : 0, 0);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The blinking path walked for real: down the edge, along it, into the land and back to the
// edge; the level rules report the first land and the course moves on.
TEST_F(Brastel2Tutorial, WalkingTheBlinkingPathConquersTheFirstLand)
{
    startConquering();
    tTutorial* t = tutorial();
    ASSERT_TRUE(engine.hold(*game, &tPlayer::keyDown, [](tPlayer& me) { return me.alignedPos[1] <= 248.0f; }))
        << engine.log.all();
    ASSERT_TRUE(engine.hold(*game, &tPlayer::keyRight, [](tPlayer& me) { return me.alignedPos[0] >= 88.0f; }));
    ASSERT_TRUE(engine.hold(*game, &tPlayer::keyUp, [](tPlayer& me) { return me.alignedPos[1] >= 348.0f; }));
    EXPECT_EQ(player(*game)->isCapturing, 1);
    ASSERT_TRUE(engine.hold(*game, &tPlayer::keyLeft, [&](tPlayer&) { return t->currentTutorial == 5; }))
        << engine.log.all();
    EXPECT_EQ(rules()->paused, 1);
    // About the 60 x 100 box of the path (the steps overshoot its corners a little).
    EXPECT_GT(rules()->capturedLevelAreaSize, 5000.0f);
    EXPECT_LT(rules()->capturedLevelAreaSize, 9000.0f);
    EXPECT_EQ(pathVertices(), 0u);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// Events out of turn: a second first capture skips nothing, an opened gate changes nothing, an
// unknown name is not taken.
TEST_F(Brastel2Tutorial, RepeatedAndUnrelatedEventsChangeNothing)
{
    start();
    tTutorial* t = tutorial();
    pressReturn();
    pressReturn();
    ASSERT_EQ(t->currentTutorial, 2);
    announce("firstLandConquered");
    ASSERT_EQ(t->currentTutorial, 5);
    pressReturn();
    ASSERT_EQ(t->currentTutorial, 6);
    announce("firstLandConquered");
    announce("gateOpened");
    EXPECT_EQ(t->currentTutorial, 6);
    EXPECT_TRUE(shown(t->messageObjects[6]));
    EXPECT_EQ(callScript(tutorialComponent(), "noSuchEvent"), 0);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// Slowed in water during message 3, the water message stands beside it; the first capture
// closes both. Each is shown only once.
TEST_F(Brastel2Tutorial, WaterMessageStandsBesideTheCurrentOneAndClosesWithIt)
{
    startConquering();
    tTutorial* t = tutorial();
    // The frame after the player's step found the water.
    IScriptComponent* component = tutorialComponent();
    player(*game)->speedModifier = 0.5f;
    component->getScript()->step(component->getEnvironment());
    engine.passes(1);
    EXPECT_EQ(t->currentTutorial, 4);
    EXPECT_EQ(t->simultanTutorialId, 3);
    EXPECT_TRUE(shown(t->messageObjects[3]));
    EXPECT_TRUE(shown(t->messageObjects[4]));
    EXPECT_TRUE(shown(t->pergamentWater));
    EXPECT_EQ(rules()->paused, 0);
    announce("firstLandConquered");
    EXPECT_EQ(t->currentTutorial, 5);
    EXPECT_FALSE(shown(t->messageObjects[3]));
    EXPECT_FALSE(shown(t->messageObjects[4]));
    EXPECT_FALSE(shown(t->pergamentWater));
    EXPECT_EQ(t->simultanTutorialId, tTutorial::NO_TUTORIAL);
    player(*game)->speedModifier = 0.5f;
    component->getScript()->step(component->getEnvironment());
    EXPECT_EQ(t->nextTutorial, tTutorial::NO_TUTORIAL);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// A click on OK closes the message; the click does not start a walk for the player. A click
// beside OK does nothing.
TEST_F(Brastel2Tutorial, AClickOnOkClosesTheMessageWithoutWalking)
{
    start();
    tTutorial* t = tutorial();
    // The mouse moved to a point of the game area and its button pressed there.
    auto click = [&](float gameX, float gameY) {
        float point[2] = {gameX / cBrastel2::WIDTH, gameY / cBrastel2::HEIGHT};
        t->view->toPixels(point);
        t->mousePosX = point[0] + t->view->x;
        t->mousePosY = point[1] + t->view->y;
        engine.passes(1);
        t->mouseButton0 = 1.0f;
        engine.passes(1);
    };
    ASSERT_LT(t->okBoundingBox[0], t->okBoundingBox[2]);
    click(t->okBoundingBox[0] - 40.0f, t->okBoundingBox[1]);
    EXPECT_EQ(t->currentTutorial, 0);
    EXPECT_FALSE(t->isOverButton);
    t->mouseButton0 = 0.0f;
    engine.passes(1);
    click((t->okBoundingBox[0] + t->okBoundingBox[2]) / 2.0f, (t->okBoundingBox[1] + t->okBoundingBox[3]) / 2.0f);
    EXPECT_EQ(t->currentTutorial, 1);
    EXPECT_EQ(player(*game)->waitForMouseButtonRelease, 1);
    EXPECT_EQ(player(*game)->lastMouseButton0, 1.0f);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// From the menu: "yes" to the tutorial question starts the tutorial castle, and the course
// begins by itself once the level has faded in, with the game paused on the first message; the
// last message leads back to the map.
TEST_F(Brastel2Tutorial, YesToTheTutorialQuestionStartsTheCourse)
{
    game = std::make_unique<cBrastel2>();
    game->init("kovrane", engine.perspective, engine.view);
    engine.passes(3);
    IScriptComponent* question = cBrastel2::findMenuItem("messageBoxSelectTutorial");
    ASSERT_NE(question, nullptr) << engine.log.all();
    EXPECT_EQ(callScript(question, "setTutorial"), 1);
    auto* menu = kernelSingleton<cMenu>(ClassID::MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->runCommand("runSequence", "startTerritory"), 1);
    for (int i = 0; i < 60 && !(tutorial() && tutorial()->currentTutorial == 0); ++i)
        engine.passes(1);
    ASSERT_NE(tutorial(), nullptr) << engine.log.all();
    EXPECT_EQ(tutorial()->currentTutorial, 0);
    EXPECT_EQ(rules()->currTerritory, cBrastel2::TUTORIAL_TERRITORY);
    EXPECT_EQ(rules()->paused, 1);
    EXPECT_TRUE(shown(tutorial()->messageObjects[0]));

    // The last message closed: the tutorial is done and the map shows.
    tutorial()->nextTutorial = 18;
    engine.passes(1);
    pressReturn();
    for (int i = 0; i < 10 && !(menu->getActivePage() && tutorial() == nullptr); ++i)
        engine.passes(1);
    EXPECT_EQ(game->getProfile()->getTutorialState(), IBrastel2Profile::TUTORIAL_STATE_DONE);
    ASSERT_NE(menu->getActivePage(), nullptr) << engine.log.all();
    const char* page = menu->getActivePage()->root->getPropertyString("id");
    EXPECT_STREQ(page ? page : "", "map");
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

} // namespace brastel2TutorialTests
