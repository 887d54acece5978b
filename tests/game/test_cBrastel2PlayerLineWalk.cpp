// The second castle game's capture line drawn across the tutorial's strip by the player script's
// input and movement alone, without a level or a window (thousands of lines take well under a
// second). Whatever line a player draws (random turns, taps, frames of any length, tight inward
// spirals that end in a pocket of the line itself), walking back along it, corner by corner,
// always reaches the edge where it began, and the line is gone. A drag of the mouse draws the
// line along its whole path, however quickly the mouse went.

#include "castleLineWalk.h"

#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/cBrastelCaptureArea.h"
#include "engine/game/common/castleLineWalk.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace cBrastel2PlayerLineWalkTests {

using tPlayer = tBrastel2PlayerControlScriptData;

class cLineWalk : public castletest::cLineWalk<cLineWalk, tPlayer> {
public:
    // The tutorial's first playing area: a strip of the field, its edge closed.
    static constexpr float LEFT = 28.0f, RIGHT = 800.0f, BOTTOM = 248.0f, TOP = 428.0f;
    static constexpr float GRID = 4.0f;

    explicit cLineWalk(uint32_t seed)
        : castletest::cLineWalk<cLineWalk, tPlayer>(seed), linePoints(tPlayer::MAX_LINE_POINTS),
          pathPoints(tPlayer::MAX_LINE_POINTS)
    {
        const glm::vec4 edge[] = {at(LEFT, BOTTOM), at(RIGHT, BOTTOM), at(RIGHT, TOP), at(LEFT, TOP), at(LEFT, BOTTOM)};
        area.setLevelEdge(edge, 5);
        game.captureArea = &area;
        game.gameAreaMin[0] = 28;
        game.gameAreaMin[1] = 96;
        game.gameAreaMax[0] = 1252;
        game.gameAreaMax[1] = 772;
        for (IScript::tArray* array : {&me.capturingLinePointArray, &me.pathPointArray}) {
            array->data = array == &me.pathPointArray ? pathPoints.data() : linePoints.data();
            array->nAllocatedElem = tPlayer::MAX_LINE_POINTS;
            array->elemSize = sizeof(glm::vec4);
        }
        me.speed = 110.0f;
        me.speedModifier = me.runningModifier = 1.0f;
        me.defaultRunningModifier = 2.0f;
        me.joyAxisX = me.joyAxisY = 0.5f;
        me.currLandType = tPlayer::LAND_NONE;
        me.movingDir = me.prevMovingDir = me.lastMovedDir = me.overrideDirection = tPlayer::DIR_NONE;
        me.life = 3;
    }

    void step(float dt)
    {
        script.stepInput(&me, &game);
        script.stepMoving(&me, &game, dt);
    }

    // One frame of a drag: the left button held with the mouse at (x, y) of the window.
    void dragFrame(float x, float y)
    {
        me.mouseButton0 = 1.0f;
        me.mouseX = x;
        me.mouseY = y;
        step(frameLength);
    }

    void placeAt(const glm::vec4& point) { script.setPosition(&me, point); }
    glm::vec2 position() const { return glm::vec2(me.alignedPos[0], me.alignedPos[1]); }

    cBrastel2PlayerControlScript script;
    cBrastelCaptureArea area;
    tBrastel2GameScriptData game{};
    tPlayer me{};
    std::vector<glm::vec4> linePoints, pathPoints;
};

TEST(Brastel2LineWalk, EveryLineWalkedBackReachesTheEdgeWhereItBegan)
{
    castletest::walkEveryLineBack([](uint32_t seed) { return std::make_unique<cLineWalk>(seed); },
                                  [](uint32_t) { return false; });
}

TEST(Brastel2LineWalk, ALongFrameWalksNoFurtherThanAShortOne)
{
    castletest::aLongFrameWalksNoFurtherThanAShortOne([](uint32_t seed) { return std::make_unique<cLineWalk>(seed); },
                                                      LONGEST_WALK_SECONDS);
}

// The button goes down on the player on the bottom edge and the mouse goes up 160 pixels and
// right 160, in steps of a few to many pixels a frame, then rests with the button held: the
// player walks the whole path at its own pace, the line behind it turning where the mouse turned.
// (A turn of 5 pixels a frame or less is a wobble the player does not follow: slow steps go
// straight up.)
TEST(Brastel2LineWalk, ADragDrawsTheLineAlongItsWholePathAtAnySpeed)
{
    for (int pixels : {2, 4, 10, 40, 80}) {
        for (float frameLength : {1.0f / 60.0f, 0.05f}) {
            SCOPED_TRACE(testing::Message() << pixels << " pixels a frame of " << frameLength << " s");
            const bool turns = pixels > 5;
            cLineWalk walk(1);
            walk.frameLength = frameLength;
            walk.start = cLineWalk::at(300.0f, cLineWalk::BOTTOM);
            walk.script.setPosition(&walk.me, walk.start);
            // The window's y runs down, the field's up; the window is the field here.
            float x = 300.0f, y = 800.0f - cLineWalk::BOTTOM;
            walk.me.prevMouseX = x;
            walk.me.prevMouseY = y;
            walk.dragFrame(x, y);
            walk.dragFrame(x, y);
            for (float moved = 0.0f; moved < 160.0f; moved += static_cast<float>(pixels))
                walk.dragFrame(x, y -= static_cast<float>(pixels));
            for (float moved = 0.0f; turns && moved < 160.0f; moved += static_cast<float>(pixels))
                walk.dragFrame(x += static_cast<float>(pixels), y);
            for (int i = 0; i < 400 && walk.me.pathPointArray.nElem > 0; ++i)
                walk.dragFrame(x, y);
            ASSERT_TRUE(walk.drawing()) << walk.lineText();
            EXPECT_EQ(glm::vec2(walk.line()[0]), glm::vec2(300.0f, cLineWalk::BOTTOM));
            // Within a grid step of the mouse's turn and of where it came to rest.
            const glm::vec2 turn = turns ? glm::vec2(walk.line()[1]) : walk.position();
            ASSERT_EQ(walk.corners(), turns ? 2u : 1u) << walk.lineText();
            EXPECT_EQ(turn.x, 300.0f);
            EXPECT_NEAR(turn.y, cLineWalk::BOTTOM + 160.0f, 4.0f) << walk.lineText();
            EXPECT_NEAR(walk.position().x, turns ? 460.0f : 300.0f, 4.0f) << walk.lineText();
            EXPECT_EQ(walk.position().y, turn.y);
        }
    }
}

} // namespace cBrastel2PlayerLineWalkTests
