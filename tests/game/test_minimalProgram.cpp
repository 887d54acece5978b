// The built program starting the minimal game on a display of its own, as a user runs it: the
// window shows the boxes, and ESC ends the program cleanly after the game unwound its scene.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "programOnDisplay.h"

namespace minimalProgramTests {

constexpr char READY_LINE[] = "Minimal game running: 8 boxes.";
constexpr char KILLED_LINE[] = "Minimal game unwound.";

// Also with the crash report installed: the exceptions it unmasks stay out of the drivers. That
// run taps ESC (pressed and released at once, between two frames) instead of holding it.
class MinimalProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(MinimalProgram, ShowsTheBoxesAndEndsCleanlyOnEsc)
{
    cProgramOnDisplay run("minimalApplication");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_TRUE(run.start(READY_LINE, GetParam())) << run.output();
    cXvfbDisplay& display = run.display;
    cRunningProgram& program = *run.program;
    const Window window = run.window;

    // The nearest boxes stand in the middle of the view; nothing reaches its right or top
    // quarter, where the background shows. Frames keep coming: wait for one with the boxes.
    cXvfbDisplay::tShot shot;
    const bool boxesShown = waitFor([&] {
        shot = display.capture(window);
        if (shot.width < 64 || shot.height < 64)
            return false;
        const uint32_t background = shot.at(shot.width * 9 / 10, shot.height / 10);
        return differs(shot.at(shot.width / 2, shot.height / 2), background);
    });
    ASSERT_TRUE(boxesShown) << program.text;
    EXPECT_EQ(shot.width, 1024);
    EXPECT_EQ(shot.height, 768);
    const uint32_t background = shot.at(shot.width * 9 / 10, shot.height / 10);
    int boxPixels = 0, shades = 0, strays = 0;
    uint32_t lastShade = background;
    for (int y = 0; y < shot.height; y += 4)
        for (int x = 0; x < shot.width; x += 4) {
            const uint32_t pixel = shot.at(x, y);
            if (!differs(pixel, background))
                continue;
            ++boxPixels;
            if (differs(pixel, lastShade)) {
                ++shades;
                lastShade = pixel;
            }
            if (x >= shot.width * 3 / 4 || y <= shot.height / 4)
                ++strays;
        }
    EXPECT_EQ(strays, 0);
    // A good part of the view is boxes, lit and textured in more than one shade.
    EXPECT_GT(boxPixels, (shot.width / 4) * (shot.height / 4) / 20);
    EXPECT_GT(shades, 10);

    const bool tap = GetParam() != nullptr;
    ASSERT_TRUE(display.sendKey(window, XK_Escape, true));
    if (tap)
        display.sendKey(window, XK_Escape, false);
    const bool ended = waitFor([&] { return program.poll(); });
    if (!tap)
        display.sendKey(window, XK_Escape, false);
    ASSERT_TRUE(ended) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count(KILLED_LINE), 1) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
    EXPECT_EQ(program.count("MSG Video driver: x11, window system: X11\n"), 1) << program.text;
}

INSTANTIATE_TEST_SUITE_P(Switches, MinimalProgram, ::testing::Values(nullptr, "-report"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param ? "WithReport" : "Plain");
                         });

} // namespace minimalProgramTests
