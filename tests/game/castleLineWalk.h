#pragma once

// Capture lines drawn by a castle game's player with its input and movement alone, without a
// level or a window, and walked back: random turns, taps and holds, frames of any length, tight
// inward spirals that end in a pocket of the line itself. Walking back along the line, corner by
// corner, must always reach the edge where it began, the line gone.
//
// tWalker derives from cLineWalk<tWalker, tPlayer> and gives: me (the player's block), step(dt)
// (one frame of the player's input and movement), position() (the player's grid point),
// placeAt(point), the field's LEFT, RIGHT, BOTTOM and TOP (a rectangle, its edge closed) and
// GRID (the pixels of one step of the player's grid).

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>

namespace castletest {

template <class tWalker, class tPlayer> class cLineWalk {
public:
    using tKey = float tPlayer::*;
    using tBlock = tPlayer;

    explicit cLineWalk(uint32_t seed) : random(seed) {}

    static glm::vec4 at(float x, float y) { return glm::vec4(x, y, 60.0f, 0.0f); }

    // One frame with the key held (none: no key), about as long as the ones before it: a
    // machine draws at its own pace, a busy one slowly. With the mouse, a key is the left button
    // held and the mouse moved that way by more than a wobble; no key, the button up.
    void frame(tKey key)
    {
        tPlayer& me = walker().me;
        if (byMouse) {
            me.mouseButton0 = key ? 1.0f : 0.0f;
            const float pixels = static_cast<float>(6 + pick(75));
            // The window's y runs down, the field's up.
            if (key == &tPlayer::keyLeft || key == &tPlayer::keyRight)
                me.mouseX += key == &tPlayer::keyLeft ? -pixels : pixels;
            else if (key)
                me.mouseY += key == &tPlayer::keyUp ? -pixels : pixels;
        } else if (key) {
            me.*key = 1.0f;
        }
        walker().step(frameLength * (0.9f + 0.2f * pick(100) / 100.0f));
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

    // On a point of the bottom edge and up into the field, frames of 1/60 s to 0.1 s.
    void startOnTheBottomEdge()
    {
        static const float LENGTHS[] = {1.0f / 60.0f, 1.0f / 30.0f, 0.05f, 0.1f};
        frameLength = LENGTHS[pick(4)];
        start = at(tWalker::LEFT + 12.0f + pick(static_cast<int>(tWalker::RIGHT - tWalker::LEFT) - 32), tWalker::BOTTOM);
        walker().placeAt(start);
        if (byMouse)
            walker().me.lastMouseButton0 = 1.0f; // pressed on the player: the drag starts as the mouse moves
        for (int i = 0; i < 30 && !walker().me.isCapturing; ++i)
            frame(&tPlayer::keyUp);
        hold(&tPlayer::keyUp, [this] { return position().y >= tWalker::BOTTOM + 4.0f; }, 30);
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

    // Up, right, down, left and again, each stretch one or two grid steps inside the one before
    // (on a grid of single pixels, one to eight), until the player is walled in.
    void drawASpiral()
    {
        const glm::vec2 from = position();
        float top = std::min(tWalker::TOP - 8.0f, from.y + 24.0f + 4.0f * pick(30));
        float right = std::min(tWalker::RIGHT - 8.0f, from.x + 24.0f + 4.0f * pick(60));
        float bottom = from.y, left = from.x;
        for (int turn = 0; drawing() && turn < 200; ++turn) {
            const float inset = tWalker::GRID > 1.0f ? tWalker::GRID * (1 + pick(2)) : static_cast<float>(1 + pick(8));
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

    // Back along the line, a corner at a time, held or tapped: true when the player stands on
    // the line's start with no line left.
    bool walkBack(std::string& why)
    {
        const bool taps = pick(2) != 0;
        int stuck = 0;
        for (int press = 0; press < 4000 && drawing(); ++press) {
            const uint32_t n = corners();
            const glm::vec2 here = position();
            // The corner behind the player, or the one before it when it stands on one.
            glm::vec2 target(line()[n - 1]);
            if (target == here && n >= 2)
                target = glm::vec2(line()[n - 2]);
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
            const bool moved = position() != here || corners() != n;
            stuck = moved ? 0 : stuck + 1;
            if (stuck > 20) {
                std::ostringstream text;
                text << "no way back from (" << here.x << ", " << here.y << ") towards (" << target.x << ", "
                     << target.y << ")";
                why = text.str();
                return false;
            }
        }
        if (walker().me.playerCapturedState != 0) {
            why = "the line was closed on the way back";
            return false;
        }
        if (walker().me.isCapturing) {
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

    const glm::vec4* line() const { return static_cast<const glm::vec4*>(walker().me.capturingLinePointArray.data); }
    uint32_t corners() const { return walker().me.capturingLinePointArray.nElem; }
    bool drawing() const { return walker().me.isCapturing && walker().me.playerCapturedState == 0; }
    glm::vec2 position() const { return walker().position(); }

    std::string lineText() const
    {
        std::ostringstream text;
        for (uint32_t i = 0; i <= corners(); ++i)
            text << "(" << line()[i].x << ", " << line()[i].y << ") ";
        return text.str();
    }

    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); }

    std::mt19937 random;
    glm::vec4 start{0.0f};
    float frameLength = 1.0f / 60.0f;
    // Drawn and walked back by dragging the mouse, not with the keys.
    bool byMouse = false;

private:
    tWalker& walker() { return static_cast<tWalker&>(*this); }
    const tWalker& walker() const { return static_cast<const tWalker&>(*this); }
};

// Up from the bottom edge with the key held over one frame, from a quick machine's to a busy
// one's of seconds: the player walks on, but no frame walks it further than one of a fifth of a
// second, so a key let go once the player has passed a mark stops it near there, and not across
// the field at its far edge (which would close the line). makeWalk(seed) gives a walker.
template <class F> void aLongFrameWalksNoFurtherThanAShortOne(F makeWalk, float longestWalk)
{
    for (float length : {1.0f / 30.0f, 0.2f, 0.5f, 2.5f, 30.0f}) {
        SCOPED_TRACE(testing::Message() << "a frame of " << length << " s");
        auto walk = makeWalk(7u);
        walk->startOnTheBottomEdge();
        ASSERT_TRUE(walk->drawing()) << "the line did not start";
        using tBlock = typename std::remove_reference_t<decltype(*walk)>::tBlock;
        const glm::vec2 before = walk->position();
        walk->frameLength = length;
        walk->frame(&tBlock::keyUp);
        const float walked = walk->position().y - before.y;
        EXPECT_EQ(walk->position().x, before.x);
        EXPECT_LE(walked, longestWalk * walk->me.speed + std::remove_reference_t<decltype(*walk)>::GRID);
        if (length >= 0.2f) {
            EXPECT_GT(walked, 0.0f);
        }
        EXPECT_TRUE(walk->drawing()) << "the line closed: " << walk->lineText();
    }
}

// Lines from seeds 1 to 1500, every third a spiral, some drawn with the mouse (where mouse
// says which): every line still being drawn is walked back to its start. makeWalk(seed) gives
// a walker.
template <class F, class M> void walkEveryLineBack(F makeWalk, M mouse)
{
    int walledIn = 0, randomWalked = 0;
    for (uint32_t seed = 1; seed <= 1500; ++seed) {
        auto walk = makeWalk(seed);
        walk->byMouse = mouse(seed);
        walk->startOnTheBottomEdge();
        ASSERT_TRUE(walk->drawing()) << "seed " << seed << ": the line did not start";
        if (walk->byMouse) {
            ASSERT_EQ(walk->me.mouseControlState, 1) << "seed " << seed << ": no drag";
        }
        const bool spiral = seed % 3 == 0;
        if (spiral)
            walk->drawASpiral();
        else
            walk->drawAtRandom();
        if (!walk->drawing())
            continue; // closed on the edge, or gone
        const std::string drawn = walk->lineText();
        if (spiral && walk->corners() >= 8)
            ++walledIn;
        else if (!spiral)
            ++randomWalked;
        std::string why;
        ASSERT_TRUE(walk->walkBack(why)) << "seed " << seed << (spiral ? " (spiral)" : "")
                                         << (walk->byMouse ? " (mouse)" : "") << ", frames of " << walk->frameLength
                                         << " s: " << why << "\nline drawn: " << drawn
                                         << "\nline left: " << walk->lineText();
    }
    // Nearly every spiral winds in until the player is walled in; a good many random lines
    // neither close on the edge nor vanish before they are walked back.
    EXPECT_GT(walledIn, 450);
    EXPECT_GT(randomWalked, 80);
}

} // namespace castletest
