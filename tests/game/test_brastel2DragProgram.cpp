// The second castle game's mouse drag as a player makes it on the built program: a quick drag
// from the player across the field, the mouse reporting steps of tens of pixels, draws the line
// along its whole path, closes it on the far edge and captures the side left of it.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastel2ProgramSupport.h"

namespace brastel2DragProgramTests {

constexpr char READY_LINE[] = "Level <levels/green/12/green_level_12.kvl> started.";
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;

// The cover over the field is bluish; the ground under it green.
bool green(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return g > r + 30 && g > b + 30;
}
bool bluish(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return b > r + 15 && b > g + 10;
}

TEST(Brastel2DragProgram, AQuickDragDrawsTheLineAlongItsWholePath)
{
    cBrastel2OnDisplay run;
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    run.addWindowedTester(true);
    ASSERT_TRUE(run.start({"-loadLevel", "levels/green/12/green_level_12.kvl"}, READY_LINE)) << run.program->text;
    cXvfbDisplay& display = run.display;
    const Window window = run.window;
    // Window pixels inside the field left and right of the player's column (x 500).
    constexpr int LEFT_X = 250, RIGHT_X = 900, FIELD_Y = HEIGHT - 400;
    cXvfbDisplay::tShot shot;
    ASSERT_TRUE(waitFor([&] {
        shot = display.capture(window);
        return shot.width == WIDTH && shot.height == HEIGHT && bluish(shot.at(LEFT_X, FIELD_Y)) &&
               bluish(shot.at(RIGHT_X, FIELD_Y));
    })) << run.program->text;
    display.watchFrames(window);

    // The button goes down on the player, where it stands on the near edge (500, 96), and the
    // mouse moves up in steps of 40 pixels, a step a frame, far past the field's top: a quick
    // flick of the wrist.
    display.movePointer(window, 500, HEIGHT - 96);
    display.drewSince();
    ASSERT_TRUE(display.waitFrames(3, std::chrono::milliseconds(100)));
    ASSERT_TRUE(display.pressButton(true));
    ASSERT_TRUE(display.waitFrames(2, std::chrono::milliseconds(0)));
    for (int i = 0; i < 18; ++i) {
        ASSERT_TRUE(display.movePointerBy(0, -40));
        ASSERT_TRUE(display.waitFrames(1, std::chrono::milliseconds(0))) << i;
    }
    ASSERT_TRUE(display.pressButton(false));

    // The player walks the whole way up, the line behind it, and closes it on the far edge.
    const bool captured = waitFor([&] {
        shot = display.capture(window);
        return green(shot.at(LEFT_X, FIELD_Y));
    });
    run.keep(shot, "quick-drag");
    ASSERT_TRUE(captured) << run.program->text;
    EXPECT_TRUE(bluish(shot.at(RIGHT_X, FIELD_Y)));
    ASSERT_TRUE(run.closeWithAltF4()) << run.program->text;
    EXPECT_EQ(run.program->exitCode, 0) << run.program->text;
}

} // namespace brastel2DragProgramTests
