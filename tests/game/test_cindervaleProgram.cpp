// The built program starting the racing game on a display of its own, as a user starts it: the
// window "Torvex" opens at the profile's resolution, a fresh "profiles.dat" is written with the
// default settings, the sample race starts on the ring when the options skip the menu, Escape (no menu) or closing the window
// ends the program cleanly.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "programOnDisplay.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace cindervaleProgramTests {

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
    // The race's colour display fills the view: the grey road fills the lower part of the
    // picture, and the race screen's glyphs (laps and standings) stand bright in its upper left.
    const auto roadShare = [](const cXvfbDisplay::tShot& s) {
        int road = 0, all = 0;
        for (int y = s.height * 6 / 10; y < s.height * 95 / 100; y += 4)
            for (int x = 0; x < s.width; x += 4, ++all) {
                const uint32_t p = s.at(x, y);
                const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                road += r > 40 && r < 170 && std::abs(r - g) < 20 && std::abs(g - b) < 25 ? 1 : 0;
            }
        return all > 0 ? static_cast<double>(road) / all : 0.0;
    };
    const auto glyphPixels = [](const cXvfbDisplay::tShot& s) {
        int bright = 0;
        for (int y = 0; y < s.height * 3 / 10; ++y)
            for (int x = 0; x < s.width * 3 / 10; ++x) {
                const uint32_t p = s.at(x, y);
                bright += ((p >> 16) & 255) > 170 && ((p >> 8) & 255) > 170 && (p & 255) > 170 ? 1 : 0;
            }
        return bright;
    };
    EXPECT_TRUE(waitFor([&] {
        shot = run.display.capture(run.window);
        return shot.width > 0 && roadShare(shot) > 0.5 && glyphPixels(shot) > 30;
    })) << "road " << (shot.width > 0 ? roadShare(shot) : 0.0) << ", glyph pixels "
        << (shot.width > 0 ? glyphPixels(shot) : 0);
    keepShot(shot, "cindervale", "race");

    // The player's keys reach the race: Up held keeps the program running and drawing.
    ASSERT_TRUE(run.display.sendKey(run.window, XK_Up, true));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    run.display.sendKey(run.window, XK_Up, false);
    EXPECT_FALSE(program.poll()) << program.text;
    shot = run.display.capture(run.window);
    EXPECT_GT(shot.width > 0 ? roadShare(shot) : 0.0, 0.5);
    keepShot(shot, "cindervale", "race_up");

    ASSERT_TRUE(run.display.sendKey(run.window, XK_Escape, true));
    run.display.sendKey(run.window, XK_Escape, false);
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    // Every shader compiles and every file of the race's content is there.
    for (const char* missing : {"shader compile failed", "Failed to open file", "Failed to load geometry",
                                "File load failed", "crash report"})
        EXPECT_EQ(program.count(missing), 0) << missing << "\n" << program.text;
}

} // namespace cindervaleProgramTests
