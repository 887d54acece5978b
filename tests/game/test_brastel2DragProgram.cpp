// The second castle game's mouse drag as a player makes it on the built program: a quick drag
// from the player across the field, the mouse reporting steps of tens of pixels, draws the line
// along its whole path, closes it on the far edge and captures the side left of it; the points
// fly off in gold over the dark cover. The pause dialog's first caption stands in the middle of
// its button.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastel2ProgramSupport.h"
#include "lockstepDriver.h"

#include <algorithm>

namespace brastel2DragProgramTests {

using brastel2program::bluish;
using brastel2program::coveredAround;
using brastel2program::green;

constexpr char READY_LINE[] = "Level <levels/green/12/green_level_12.kvl> started.";
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
// The most of the program's frames (50 a second) the test waits for the field, the capture or the
// pause dialog.
constexpr int LIMIT_FRAMES = 500;


TEST(Brastel2DragProgram, AQuickDragDrawsTheLineAlongItsWholePath)
{
    cBrastel2OnDisplay run;
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    run.addWindowedTester(true);
    // On the program's frames and chance: the drag's steps come a frame apart however busy the
    // machine, and the castle's enemies go the same ways in every run.
    ASSERT_TRUE(run.start(lockstepArguments({"-loadLevel", "levels/green/12/green_level_12.kvl"}), READY_LINE))
        << run.program->text;
    cLockstepDriver frames(run.display, *run.program, run.window);
    // Window pixels inside the field left and right of the player's column (x 500).
    constexpr int LEFT_X = 250, RIGHT_X = 900, FIELD_Y = HEIGHT - 400;
    cXvfbDisplay::tShot shot;
    ASSERT_TRUE(frames.untilShows(
        [](auto& s) {
            return s.width == WIDTH && s.height == HEIGHT && bluish(s.at(LEFT_X, FIELD_Y)) && bluish(s.at(RIGHT_X, FIELD_Y));
        },
        LIMIT_FRAMES, &shot))
        << run.program->text;

    // The button goes down on the player, where it stands on the near edge (500, 96), and the
    // mouse moves up in steps of 40 pixels, a step a frame, far past the field's top: a quick
    // flick of the wrist.
    ASSERT_TRUE(frames.pointTo(500, HEIGHT - 96));
    ASSERT_TRUE(frames.frames(3));
    ASSERT_TRUE(frames.button(true));
    ASSERT_TRUE(frames.frames(2));
    for (int i = 0; i < 18; ++i) {
        ASSERT_TRUE(frames.moveBy(0, -40));
        ASSERT_TRUE(frames.frames(1)) << i;
    }
    ASSERT_TRUE(frames.button(false));

    // The player walks the whole way up, the line behind it, and closes it on the far edge.
    const bool captured = frames.untilShows([](auto& s) { return green(s.at(LEFT_X, FIELD_Y)); }, LIMIT_FRAMES, &shot);
    run.keep(shot, "quick-drag");
    ASSERT_TRUE(captured) << run.program->text;
    EXPECT_TRUE(coveredAround(shot, RIGHT_X, FIELD_Y));
    // The points ("+" and four figures) fly off from where the line closed, right of it on the
    // cover, in gold (they last 1.4 s and go no further than 160 pixels).
    const auto gold = [](uint32_t p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return r > 200 && g > 170 && r > b + 60;
    };
    EXPECT_GT(countIn(shot, 502, 10, 700, 200, gold), 15);

    // Escape: the pause dialog, "Back to the game" lit; its dark words as far from the button's
    // left edge as from its right (the button spans x 530 to 750, rows 408 to 432).
    ASSERT_TRUE(frames.tap(XK_Escape));
    const auto ink = [](uint32_t p) { return ((p >> 16) & 0xFF) < 110 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 40; };
    ASSERT_TRUE(frames.untilShows([&](auto& s) { return countIn(s, 540, 408, 740, 432, ink) > 30; }, LIMIT_FRAMES, &shot))
        << run.program->text;
    run.keep(shot, "quick-drag-pause");
    int first = WIDTH, last = 0;
    for (int x = 535; x < 745; ++x)
        if (countIn(shot, x, 408, x + 1, 432, ink) > 0) {
            first = std::min(first, x);
            last = std::max(last, x);
        }
    EXPECT_NEAR(first - 530, 750 - last, 6) << first << " " << last;
    ASSERT_TRUE(frames.closeWithAltF4()) << run.program->text;
    EXPECT_EQ(run.program->exitCode, 0) << run.program->text;
}

} // namespace brastel2DragProgramTests
