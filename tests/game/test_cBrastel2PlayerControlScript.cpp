// The player of the second castle game in a level: placing it by name, walking the edge into a
// corner, running, and the capture line's rules (reversing, its own line, walls, death).

#include "brastel2TestSupport.h"

#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/game/common/castleScripts.h"

#include <gtest/gtest.h>

#include <vector>

namespace cBrastel2PlayerControlScriptTests {

using namespace brastel2test;
using tPlayer = tBrastel2PlayerControlScriptData;

class Brastel2Player : public cBrastel2EngineTest {
protected:
    void SetUp() override
    {
        cBrastel2EngineTest::SetUp();
        if (IsSkipped())
            return;
        game.init("kovrane -loadLevel levels/green/12/green_level_12.kvl", engine.perspective, engine.view);
        engine.stopDrawing(game);
        engine.passes(2);
        // The castle's tower would cut these long lines at a moment of its own.
        silenceTowers(game);
        me = player(game);
        ASSERT_NE(me, nullptr) << engine.log.all();
    }

    // Passes with keys held until the condition holds or nothing moves any more.
    template <class F> void holdKeys(std::initializer_list<float tPlayer::*> keys, F until, int maxPasses = 200)
    {
        for (int i = 0; i < maxPasses && !until(*me); ++i) {
            for (float tPlayer::*key : keys)
                me->*key = 1.0f;
            engine.passes(1);
        }
    }

    float x() const { return me->alignedPos[0]; }
    float y() const { return me->alignedPos[1]; }

    cBrastel2 game;
    tPlayer* me = nullptr;
};

TEST_F(Brastel2Player, SetPlayerPosPlacesThePlayerOnTheGrid)
{
    IScriptComponent* component = game.getPlayerControlScriptComponent();
    EXPECT_EQ(callScript(component, "setPlayerPos", "100.4, 200.6"), 1);
    EXPECT_FLOAT_EQ(x(), 100.0f);
    EXPECT_FLOAT_EQ(y(), 201.0f);
    float matrix[16];
    component->getObject()->getTransform()->getMatrix(matrix);
    EXPECT_FLOAT_EQ(matrix[12], 100.0f);
    EXPECT_FLOAT_EQ(matrix[13], 201.0f);
    EXPECT_FLOAT_EQ(matrix[14], 60.0f);
    EXPECT_EQ(me->isCapturing, 0);
    EXPECT_EQ(me->capturingLinePointArray.nElem, 0u);
    // One number is no position: answered, nothing changes.
    EXPECT_EQ(callScript(component, "setPlayerPos", "7"), 1);
    EXPECT_FLOAT_EQ(x(), 100.0f);
    EXPECT_FLOAT_EQ(y(), 201.0f);
    EXPECT_EQ(callScript(component, "cancelDeathAnimation"), 1);
    EXPECT_EQ(callScript(component, "noSuchCall"), 0);
}

TEST_F(Brastel2Player, TheEdgeEndsInItsCornersAndRunningStaysOnIt)
{
    // Running does not leave the edge.
    holdKeys({&tPlayer::keyUp, &tPlayer::keyRunning}, [](tPlayer&) { return false; }, 10);
    EXPECT_FLOAT_EQ(y(), 96.0f);
    EXPECT_EQ(me->isCapturing, 0);
    // Along the edge it doubles the speed.
    const float start = x();
    holdKeys({&tPlayer::keyRight}, [](tPlayer&) { return false; }, 5);
    const float walked = x() - start;
    holdKeys({&tPlayer::keyRight, &tPlayer::keyRunning}, [](tPlayer&) { return false; }, 5);
    const float ran = x() - start - walked;
    EXPECT_NEAR(ran, 2.0f * walked, 8.0f) << walked << " " << ran;
    // Into the corner, and no further.
    holdKeys({&tPlayer::keyRight}, [](tPlayer&) { return false; }, 120);
    EXPECT_FLOAT_EQ(x(), 1252.0f);
    EXPECT_FLOAT_EQ(y(), 96.0f);
    EXPECT_EQ(me->lastMovedDir, tPlayer::DIR_NONE);
    // Up the other edge.
    holdKeys({&tPlayer::keyUp}, [](tPlayer&) { return false; }, 10);
    EXPECT_FLOAT_EQ(x(), 1252.0f);
    EXPECT_GT(y(), 96.0f);
    EXPECT_EQ(me->isCapturing, 0);
}

TEST_F(Brastel2Player, TheCaptureLineKeepsItsRules)
{
    tBrastel2GameScriptData* rules = levelRules(game);
    // Reversing retracts the line without a corner; back at its start it is dropped.
    holdKeys({&tPlayer::keyUp}, [](tPlayer& p) { return p.alignedPos[1] >= 160.0f; });
    EXPECT_EQ(me->isCapturing, 1);
    EXPECT_EQ(me->capturingLinePointArray.nElem, 1u);
    holdKeys({&tPlayer::keyDown}, [](tPlayer& p) { return p.isCapturing == 0; });
    EXPECT_EQ(me->capturingLinePointArray.nElem, 0u);
    EXPECT_FLOAT_EQ(x(), 500.0f);
    EXPECT_FLOAT_EQ(y(), 96.0f);

    // Up, right, down and back left: the player stops at its own line and the line flashes.
    holdKeys({&tPlayer::keyUp}, [](tPlayer& p) { return p.alignedPos[1] >= 300.0f; });
    holdKeys({&tPlayer::keyRight}, [](tPlayer& p) { return p.alignedPos[0] >= 700.0f; });
    holdKeys({&tPlayer::keyDown}, [](tPlayer& p) { return p.alignedPos[1] <= 200.0f; });
    EXPECT_EQ(me->capturingLinePointArray.nElem, 3u);
    bool flashed = false;
    holdKeys({&tPlayer::keyLeft}, [&flashed](tPlayer& p) {
        flashed = flashed || p.capturingLineFlashTimer >= 10.0f;
        return false;
    }, 40);
    EXPECT_TRUE(flashed);
    EXPECT_GT(x(), 500.0f);
    EXPECT_LE(x(), 520.0f);
    EXPECT_EQ(me->isCapturing, 1);

    // A death takes a life and puts the player back where the line started, protected.
    me->collidedWithEnemy = 1;
    engine.passes(10);
    EXPECT_EQ(me->collidedWithEnemy, 0);
    EXPECT_EQ(me->life, 0u);   // the profile without players gives one life
    EXPECT_EQ(rules->playerHasLostALife, 1);
    EXPECT_FLOAT_EQ(x(), 500.0f);
    EXPECT_FLOAT_EQ(y(), 96.0f);
    EXPECT_EQ(me->isCapturing, 0);
    EXPECT_GT(me->playerInvulnerableAfterDieTime, 0.5f);
    // No life left: the level is lost.
    engine.passes(1);
    auto* dialog = parameterOf<uint8_t>(environmentOf(game.getHudScriptComponent()), "dialogType");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(*dialog, 3);
    EXPECT_EQ(rules->paused, 1);
}

TEST_F(Brastel2Player, APlayerWalledInByItsOwnLineWalksOutTheWayItCame)
{
    // Up, right, down (onto the wall's top), left into the first stretch, then up into the
    // corner under the top one: the line blocks the way up and the way left.
    holdKeys({&tPlayer::keyUp}, [](tPlayer& p) { return p.alignedPos[1] >= 400.0f; });
    holdKeys({&tPlayer::keyRight}, [](tPlayer& p) { return p.alignedPos[0] >= 800.0f; });
    holdKeys({&tPlayer::keyDown}, [](tPlayer& p) { return p.alignedPos[1] <= 200.0f; });
    holdKeys({&tPlayer::keyLeft}, [](tPlayer&) { return false; }, 120);
    holdKeys({&tPlayer::keyUp}, [](tPlayer&) { return false; }, 120);
    ASSERT_EQ(me->isCapturing, 1);
    const uint32_t corners = me->capturingLinePointArray.nElem;
    const float pocketX = x(), pocketY = y();
    EXPECT_LT(pocketX, 520.0f);
    EXPECT_GT(pocketY, 380.0f);
    for (float tPlayer::*key : {&tPlayer::keyUp, &tPlayer::keyLeft}) {
        holdKeys({key}, [](tPlayer&) { return false; }, 20);
        EXPECT_FLOAT_EQ(x(), pocketX);
        EXPECT_FLOAT_EQ(y(), pocketY);
    }
    // Back down the last stretch is always free: the line's end goes back with the player,
    // without a corner, and stops on the stretch's corner (above the wall) while Down is held.
    const std::vector<glm::vec4> line(me->linePoints(), me->linePoints() + corners);
    ASSERT_EQ(corners, 5u);
    holdKeys({&tPlayer::keyDown}, [](tPlayer&) { return false; }, 60);
    EXPECT_FLOAT_EQ(y(), line[4].y);
    EXPECT_FLOAT_EQ(x(), pocketX);
    EXPECT_EQ(me->capturingLinePointArray.nElem, corners);
    EXPECT_EQ(me->isCapturing, 1);

    // And so is the way out: each stretch walked back ends on its corner, where the player
    // stands while the key stays held (8-unit steps here: it would overshoot otherwise), and
    // turning back along the stretch before takes that one back too, down to the line's start
    // on the edge, where the line is gone.
    float tPlayer::* const back[] = {&tPlayer::keyRight, &tPlayer::keyUp, &tPlayer::keyLeft, &tPlayer::keyDown};
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "back to corner " << 3 - i);
        holdKeys({back[i]}, [](tPlayer&) { return false; }, 60);
        EXPECT_FLOAT_EQ(x(), line[3 - i].x);
        EXPECT_FLOAT_EQ(y(), line[3 - i].y);
        if (i < 3) {
            EXPECT_EQ(me->isCapturing, 1);
        }
    }
    EXPECT_EQ(me->isCapturing, 0);
    EXPECT_EQ(me->capturingLinePointArray.nElem, 0u);
    EXPECT_FLOAT_EQ(x(), 500.0f);
    EXPECT_FLOAT_EQ(y(), 96.0f);
}

// Walking a stretch back onto its corner stops there only while the key stays held: let go and
// pushed again, the line's end goes on past the corner the same way.
TEST_F(Brastel2Player, AStretchWalkedBackGoesOnPastItsCornerOnANewPush)
{
    holdKeys({&tPlayer::keyUp}, [](tPlayer& p) { return p.alignedPos[1] >= 300.0f; });
    holdKeys({&tPlayer::keyRight}, [](tPlayer& p) { return p.alignedPos[0] >= 700.0f; });
    ASSERT_EQ(me->capturingLinePointArray.nElem, 2u);
    const glm::vec4 corner = me->linePoints()[1];
    holdKeys({&tPlayer::keyLeft}, [](tPlayer&) { return false; }, 80);
    EXPECT_FLOAT_EQ(x(), corner.x);
    EXPECT_FLOAT_EQ(y(), corner.y);
    engine.passes(1);
    holdKeys({&tPlayer::keyLeft}, [&](tPlayer& p) { return p.alignedPos[0] <= corner.x - 40.0f; });
    EXPECT_LE(x(), corner.x - 40.0f);
    EXPECT_FLOAT_EQ(y(), corner.y);
    EXPECT_EQ(me->isCapturing, 1);
    EXPECT_EQ(me->capturingLinePointArray.nElem, 2u);
}

// Running along the edge into the side of a captured block, with steps longer than the grid's
// (0.1 s frames), the player stops on the block's corner, not short of it: Up from there walks
// up the block's side instead of starting a line beside it.
TEST_F(Brastel2Player, RunningIntoTheCornerOfACapturedBlockStopsOnIt)
{
    holdKeys({&tPlayer::keyUp}, [](tPlayer& p) { return p.alignedPos[1] >= 300.0f; });
    holdKeys({&tPlayer::keyRight}, [](tPlayer& p) { return p.alignedPos[0] >= 702.0f; });
    holdKeys({&tPlayer::keyDown}, [](tPlayer& p) { return p.isCapturing == 0; });
    engine.passes(3);
    const float corner = x();
    ASSERT_EQ(y(), 96.0f);
    holdKeys({&tPlayer::keyRight}, [corner](tPlayer& p) { return p.alignedPos[0] >= corner + 96.0f; });
    // Steps of 20 and 24 at a run (after a first one that starts from a standstill): the first
    // one cut short by the block ends on its corner.
    me->keyLeft = me->keyRunning = 1.0f;
    engine.passes(1);
    float before = x();
    for (int i = 0; i < 20 && x() > corner; ++i) {
        me->keyLeft = me->keyRunning = 1.0f;
        engine.passes(1);
        if (before - x() < 20.0f) {
            ASSERT_FLOAT_EQ(x(), corner) << "stopped short of the corner at " << x();
        }
        before = x();
    }
    EXPECT_FLOAT_EQ(x(), corner);
    holdKeys({&tPlayer::keyUp}, [](tPlayer&) { return false; }, 3);
    EXPECT_FLOAT_EQ(x(), corner);
    EXPECT_GT(y(), 96.0f);
    EXPECT_EQ(me->isCapturing, 0) << "up the block's side, on the edge";
}

TEST_F(Brastel2Player, WallsStopTheLine)
{
    holdKeys({&tPlayer::keyRight}, [](tPlayer& p) { return p.alignedPos[0] >= 840.0f; });
    const float column = x();
    holdKeys({&tPlayer::keyUp}, [](tPlayer&) { return false; }, 60);
    EXPECT_FLOAT_EQ(x(), column);
    EXPECT_LT(y(), 300.0f);
    EXPECT_GE(y(), 284.0f);
    EXPECT_EQ(me->isCapturing, 1);
    EXPECT_EQ(me->lastMovedDir, tPlayer::DIR_NONE);
}

// A click beside the edge walks the player round it the shorter way, also where that way passes
// the edge's first point: from the bottom edge to the left one it goes left, not round the
// other three sides. (The click is given in the field's units: this fixture's camera does not
// place the main target.)
TEST_F(Brastel2Player, AClickWalksTheShorterWayRoundTheEdge)
{
    IScriptComponent* component = game.getPlayerControlScriptComponent();
    auto* script = dynamic_cast<cBrastel2PlayerControlScript*>(component->getScript());
    ASSERT_NE(script, nullptr);
    const struct {
        float fromX;
        glm::vec2 click;
        glm::vec2 firstCorner;   // the edge's corner walked to first
        glm::vec2 end;
    } cases[] = {
        {500, {30, 330}, {28, 96}, {28, 330}},
        {500, {1250, 330}, {1252, 96}, {1252, 330}},
        {1000, {1250, 700}, {1252, 96}, {1252, 700}},
        {200, {600, 770}, {28, 96}, {600, 772}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from x " << c.fromX << " to " << c.click.x << ", " << c.click.y);
        ASSERT_EQ(callScript(component, "setPlayerPos", (std::to_string(c.fromX) + ", 96").c_str()), 1);
        script->planClickPath(me, glm::vec4(c.click, 60.0f, 0.0f));
        ASSERT_GE(me->pathPointArray.nElem, 2u);
        EXPECT_EQ(glm::vec2(me->pathPoints()[0]), c.firstCorner);
        for (int i = 0; i < 600 && me->currPathPoint < me->pathPointArray.nElem; ++i)
            engine.passes(1);
        // The walk stops short of the point by less than a frame's steps (0.1 s frames).
        EXPECT_NEAR(x(), c.end.x, 12.0f);
        EXPECT_NEAR(y(), c.end.y, 12.0f);
        EXPECT_EQ(me->isCapturing, 0);
    }
}
} // namespace cBrastel2PlayerControlScriptTests
