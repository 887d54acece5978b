// The built program starting the racing game on a display of its own, as a user starts it: the
// window "Torvex" opens at the profile's resolution, a fresh "profiles.dat" is written with the
// default settings, the sample race starts on the ring when the options skip the menu, Escape (no menu) or closing the window
// ends the program cleanly.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "programOnDisplay.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr char READY_LINE[] = "Cindervale started at 1024 x 576.";

TEST(CindervaleProgram, OpensTorvexAtTheProfilesResolutionWritesTheProfileAndEndsOnClose)
{
    cProgramOnDisplay run("initCindervale", "data/cindervale");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_TRUE(run.start(READY_LINE, nullptr, "Torvex")) << run.output();
    cRunningProgram& program = *run.program;

    cXvfbDisplay::tShot shot;
    ASSERT_TRUE(waitFor([&] {
        shot = run.display.capture(run.window);
        return shot.width == 1024 && shot.height == 576;
    })) << shot.width << " x " << shot.height << "\n" << program.text;

    std::ifstream file(run.folder / "profiles.dat", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 4340u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 16), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 2, 0}));

    ASSERT_TRUE(run.display.closeWindow(run.window));
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
}

TEST(CindervaleProgram, TheSampleRaceDrawsItsFinalPictureAndEscapeEndsTheProgram)
{
    cProgramOnDisplay run("initCindervale", "data/cindervale");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    // The sample race at once, without the menu (the first line of a key wins).
    run.folder.write("ini/options.ini", "menu = 0\nmenuSkip = 1\n" + run.folder.read("ini/options.ini"));
    ASSERT_TRUE(run.start(READY_LINE, nullptr, "Torvex")) << run.output();
    cRunningProgram& program = *run.program;
    ASSERT_TRUE(waitFor([&] { return program.count("Race on <levels/oval_01.kvl> assembled") > 0 || program.poll(); }))
        << program.text;
    cXvfbDisplay::tShot shot;
    // The race's colour display fills the view: its middle is no longer the black of an empty view.
    EXPECT_TRUE(waitFor([&] {
        shot = run.display.capture(run.window);
        return shot.width > 0 && (shot.at(shot.width / 2, shot.height / 2) & 0xFFFFFFu) != 0;
    }));
    keepShot(shot, "cindervale", "race");

    ASSERT_TRUE(run.display.sendKey(run.window, XK_Escape, true));
    run.display.sendKey(run.window, XK_Escape, false);
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    // The race loop's asserts about a race without cars are expected until the cars come.
}

} // namespace
