// The built program starting the menu demo on a display of its own, as a user runs it: the
// main page fades in, a click on Options shows the options page, Escape goes back, and Escape
// on the main page fades out and ends the program cleanly.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "programOnDisplay.h"

#include <chrono>

namespace menuDemoProgramTests {

constexpr char READY_LINE[] = "Menu demo running: 2 pages.";
constexpr char KILLED_LINE[] = "Menu demo unwound.";

// Where the demo's three buttons stand in its 1024 by 768 window (the level's buttons at
// y = 1.2, 0 and -1.2 seen from 10 units away with a field of view of 50 degrees), and a
// point left of the middle button's label.
constexpr int BUTTON_X = 512;
constexpr int OPTIONS_Y = 285;
constexpr int MIDDLE_BUTTON_X = 300;
constexpr int MIDDLE_BUTTON_Y = 384;

constexpr uint32_t BUTTON = 0x293D75;     // the buttons' material colour
constexpr uint32_t BACKDROP = 0x0A0F1F;   // the backdrop's
constexpr uint32_t TITLE = 0xFFCC40;      // the titles' label colour

int pixelsLike(const cXvfbDisplay::tShot& shot, uint32_t colour, int top, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; y += 2)
        for (int x = 0; x < shot.width; x += 2)
            n += !differs(shot.at(x, y), colour);
    return n;
}

// A key held over two frames the program drew, then released: the program reads the keyboard
// once a frame, and a busy machine's frame may take longer than a short press. False when the
// program draws no two frames within a minute.
bool tap(cXvfbDisplay& display, Window window, KeySym key)
{
    const bool pressed = display.sendKey(window, key, true) && display.settle(2, std::chrono::seconds(60));
    display.sendKey(window, key, false);
    return pressed;
}

// Also with the crash report, which unmasks the floating-point exceptions for the engine's code.
class MenuDemoProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(MenuDemoProgram, ClicksThroughItsPagesAndEndsCleanlyOnEscape)
{
    cProgramOnDisplay run("menuDemo");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_TRUE(run.start(READY_LINE, GetParam())) << run.output();
    cXvfbDisplay& display = run.display;
    cRunningProgram& program = *run.program;
    const Window window = run.window;

    // The main page once faded in: the title in its colour at the top, and the middle button.
    cXvfbDisplay::tShot shot;
    auto mainPageShown = [&] {
        shot = display.capture(window);
        return shot.width == 1024 && shot.height == 768 && pixelsLike(shot, TITLE, 0, 200) > 500 &&
               !differs(shot.at(MIDDLE_BUTTON_X, MIDDLE_BUTTON_Y), BUTTON);
    };
    ASSERT_TRUE(waitFor(mainPageShown)) << program.text;
    EXPECT_EQ(pixelsLike(shot, TITLE, 200, 768), 0);
    EXPECT_FALSE(differs(shot.at(20, 20), BACKDROP));

    // Options: that page has no middle button.
    ASSERT_TRUE(display.click(window, BUTTON_X, OPTIONS_Y));
    ASSERT_TRUE(waitFor([&] {
        shot = display.capture(window);
        return !differs(shot.at(MIDDLE_BUTTON_X, MIDDLE_BUTTON_Y), BACKDROP);
    })) << program.text;
    EXPECT_GT(pixelsLike(shot, TITLE, 0, 200), 300);

    // Escape goes to the back item, which shows the main page again.
    ASSERT_TRUE(tap(display, window, XK_Escape));
    ASSERT_TRUE(waitFor(mainPageShown)) << program.text;

    // Escape on the main page: Quit fades out and ends the program.
    ASSERT_TRUE(tap(display, window, XK_Escape));
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count(KILLED_LINE), 1) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.soundFileFaults(), 0) << program.text;
    EXPECT_EQ(program.count("ERR"), 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
}

INSTANTIATE_TEST_SUITE_P(Switches, MenuDemoProgram, ::testing::Values(nullptr, "-report"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param ? "WithReport" : "Plain");
                         });

} // namespace menuDemoProgramTests
