// The second castle game's capture line drawn across the tutorial's strip by the player script's
// input and movement alone, without a level or a window (thousands of lines take well under a
// second). Whatever line a player draws (random turns, taps, frames of any length, tight inward
// spirals that end in a pocket of the line itself), walking back along it, corner by corner,
// always reaches the edge where it began, and the line is gone. A drag of the mouse draws the
// line along its whole path, however quickly the mouse went.

#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/cBrastelCaptureArea.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace cBrastel2PlayerLineWalkTests {

using tPlayer = tBrastel2PlayerControlScriptData;
using tKey = float tPlayer::*;

// The tutorial's first playing area: a strip of the field, its edge closed.
constexpr float LEFT = 28.0f, RIGHT = 800.0f, BOTTOM = 248.0f, TOP = 428.0f;

glm::vec4 at(float x, float y)
{
    return glm::vec4(x, y, cBrastel2PlayerControlScript::PLAYER_Z, 0.0f);
}

class cLineWalk {
public:
    explicit cLineWalk(uint32_t seed) : random(seed), line(tPlayer::MAX_LINE_POINTS), path(tPlayer::MAX_LINE_POINTS)
    {
        const glm::vec4 edge[] = {at(LEFT, BOTTOM), at(RIGHT, BOTTOM), at(RIGHT, TOP), at(LEFT, TOP), at(LEFT, BOTTOM)};
        area.setLevelEdge(edge, 5);
        game.captureArea = &area;
        game.gameAreaMin[0] = 28;
        game.gameAreaMin[1] = 96;
        game.gameAreaMax[0] = 1252;
        game.gameAreaMax[1] = 772;
        for (IScript::tArray* array : {&me.capturingLinePointArray, &me.pathPointArray}) {
            array->data = array == &me.pathPointArray ? path.data() : line.data();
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

    // One frame with the key held (none: no key), about as long as the ones before it: a
    // machine draws at its own pace, a busy one slowly.
    void frame(tKey key)
    {
        if (key)
            me.*key = 1.0f;
        script.stepInput(&me, &game);
        script.stepMoving(&me, &game, frameLength * (0.9f + 0.2f * pick(100) / 100.0f));
    }

    // One frame of a drag: the left button held with the mouse at (x, y) of the window.
    void dragFrame(float x, float y)
    {
        me.mouseButton0 = 1.0f;
        me.mouseX = x;
        me.mouseY = y;
        script.stepInput(&me, &game);
        script.stepMoving(&me, &game, frameLength);
    }

    // Holds the key until the condition holds, the player stops or the line closes or goes.
    template <class F> void hold(tKey key, F until, int maxFrames = 400)
    {
        int still = 0;
        for (int i = 0; i < maxFrames && still < 12 && drawing() && !until(); ++i) {
            const glm::vec2 before = position();
            frame(key);
            still = position() == before ? still + 1 : 0;
        }
    }

    void startOnTheBottomEdge()
    {
        static const float LENGTHS[] = {1.0f / 60.0f, 1.0f / 30.0f, 0.05f, 0.1f};
        frameLength = LENGTHS[pick(4)];
        start = at(static_cast<float>(40 + pick(740)), BOTTOM);
        script.setPosition(&me, start);
        for (int i = 0; i < 30 && !me.isCapturing; ++i)
            frame(&tPlayer::keyUp);
        hold(&tPlayer::keyUp, [this] { return position().y >= BOTTOM + 4.0f; }, 30);
    }

    // Turns, taps and holds at random.
    void drawAtRandom()
    {
        static const tKey KEYS[] = {&tPlayer::keyUp, &tPlayer::keyDown, &tPlayer::keyLeft, &tPlayer::keyRight};
        const int moves = 3 + pick(40);
        for (int i = 0; i < moves && drawing(); ++i) {
            const tKey key = KEYS[pick(4)];
            const int frames = 1 + pick(pick(2) ? 4 : 40);
            for (int k = 0; k < frames && drawing(); ++k)
                frame(key);
            for (int k = pick(3); k > 0 && drawing(); --k)
                frame(nullptr);
        }
    }

    // Up, right, down, left and again, each stretch one or two grid steps inside the one before,
    // until the player is walled in.
    void drawASpiral()
    {
        const glm::vec2 from = position();
        float top = std::min(TOP - 8.0f, from.y + 24.0f + 4.0f * pick(30));
        float right = std::min(RIGHT - 8.0f, from.x + 24.0f + 4.0f * pick(60));
        float bottom = from.y, left = from.x;
        for (int turn = 0; drawing() && turn < 200; ++turn) {
            const float inset = 4.0f * (1 + pick(2));
            switch (turn % 4) {
            case 0: hold(&tPlayer::keyUp, [&] { return position().y >= top; }); bottom += inset; break;
            case 1: hold(&tPlayer::keyRight, [&] { return position().x >= right; }); left += inset; break;
            case 2: hold(&tPlayer::keyDown, [&] { return position().y <= bottom; }); top -= inset; break;
            case 3: hold(&tPlayer::keyLeft, [&] { return position().x <= left; }); right -= inset; break;
            }
            if (top < bottom || right < left)
                break;
        }
        // And on into the line wherever it leads, as a player would try.
        for (tKey key : {&tPlayer::keyUp, &tPlayer::keyRight, &tPlayer::keyDown, &tPlayer::keyLeft})
            hold(key, [] { return false; }, 30);
    }

    // Back along the line, a corner at a time, the keys held or tapped: true when the player
    // stands on the line's start with no line left.
    bool walkBack(std::string& why)
    {
        const bool taps = pick(2) != 0;
        int stuck = 0;
        for (int press = 0; press < 4000 && drawing(); ++press) {
            const uint32_t n = me.capturingLinePointArray.nElem;
            const glm::vec2 here = position();
            // The corner behind the player, or the one before it when it stands on one.
            glm::vec2 target(line[n - 1]);
            if (target == here && n >= 2)
                target = glm::vec2(line[n - 2]);
            const glm::vec2 way = target - here;
            if (way.x != 0.0f && way.y != 0.0f) {
                why = "the way back is no straight stretch";
                return false;
            }
            const tKey key = way.x < 0.0f   ? &tPlayer::keyLeft
                             : way.x > 0.0f ? &tPlayer::keyRight
                             : way.y > 0.0f ? &tPlayer::keyUp
                                            : &tPlayer::keyDown;
            if (taps) {
                for (int k = 1 + pick(2); k > 0 && drawing() && position() != target; --k)
                    frame(key);
            } else {
                hold(key, [&] { return position() == target; }, 200);
            }
            if (pick(2) && drawing())
                frame(nullptr);
            const bool moved = position() != here || me.capturingLinePointArray.nElem != n;
            stuck = moved ? 0 : stuck + 1;
            if (stuck > 20) {
                std::ostringstream text;
                text << "no way back from (" << here.x << ", " << here.y << ") towards (" << target.x << ", " << target.y << ")";
                why = text.str();
                return false;
            }
        }
        if (me.playerCapturedState != tPlayer::CAPTURE_NONE) {
            why = "the line was closed on the way back";
            return false;
        }
        if (me.isCapturing) {
            why = "still drawing after every press";
            return false;
        }
        if (position() != glm::vec2(start)) {
            std::ostringstream text;
            text << "off the line's start, at (" << position().x << ", " << position().y << ")";
            why = text.str();
            return false;
        }
        return true;
    }

    bool drawing() const { return me.isCapturing && me.playerCapturedState == tPlayer::CAPTURE_NONE; }
    glm::vec2 position() const { return glm::vec2(me.alignedPos[0], me.alignedPos[1]); }
    uint32_t corners() const { return me.capturingLinePointArray.nElem; }

    std::string lineText() const
    {
        std::ostringstream text;
        for (uint32_t i = 0; i <= me.capturingLinePointArray.nElem; ++i)
            text << "(" << line[i].x << ", " << line[i].y << ") ";
        return text.str();
    }

    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); }

    std::mt19937 random;
    cBrastel2PlayerControlScript script;
    cBrastelCaptureArea area;
    tBrastel2GameScriptData game{};
    tPlayer me{};
    std::vector<glm::vec4> line, path;
    glm::vec4 start{0.0f};
    float frameLength = 1.0f / 60.0f;
};

TEST(Brastel2LineWalk, EveryLineWalkedBackReachesTheEdgeWhereItBegan)
{
    int walledIn = 0, randomWalked = 0;
    for (uint32_t seed = 1; seed <= 1500; ++seed) {
        cLineWalk walk(seed);
        walk.startOnTheBottomEdge();
        ASSERT_TRUE(walk.drawing()) << "seed " << seed << ": the line did not start";
        const bool spiral = seed % 3 == 0;
        if (spiral)
            walk.drawASpiral();
        else
            walk.drawAtRandom();
        if (!walk.drawing())
            continue;   // closed on the edge, or gone
        const std::string drawn = walk.lineText();
        if (spiral && walk.corners() >= 8)
            ++walledIn;
        else if (!spiral)
            ++randomWalked;
        std::string why;
        ASSERT_TRUE(walk.walkBack(why)) << "seed " << seed << (spiral ? " (spiral)" : "") << ": " << why
                                        << "\nline drawn: " << drawn << "\nline left: " << walk.lineText();
    }
    // Nearly every spiral winds in until the player is walled in; a good many random lines
    // neither close on the edge nor vanish before they are walked back.
    EXPECT_GT(walledIn, 450);
    EXPECT_GT(randomWalked, 80);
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
            walk.start = at(300.0f, BOTTOM);
            walk.script.setPosition(&walk.me, walk.start);
            // The window's y runs down, the field's up; the window is the field here.
            float x = 300.0f, y = 800.0f - BOTTOM;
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
            EXPECT_EQ(glm::vec2(walk.line[0]), glm::vec2(300.0f, BOTTOM));
            // Within a grid step of the mouse's turn and of where it came to rest.
            const glm::vec2 turn = turns ? glm::vec2(walk.line[1]) : walk.position();
            ASSERT_EQ(walk.corners(), turns ? 2u : 1u) << walk.lineText();
            EXPECT_EQ(turn.x, 300.0f);
            EXPECT_NEAR(turn.y, BOTTOM + 160.0f, 4.0f) << walk.lineText();
            EXPECT_NEAR(walk.position().x, turns ? 460.0f : 300.0f, 4.0f) << walk.lineText();
            EXPECT_EQ(walk.position().y, turn.y);
        }
    }
}

} // namespace cBrastel2PlayerLineWalkTests
