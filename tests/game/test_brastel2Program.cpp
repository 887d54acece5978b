// The built program starting the second castle game on a display of its own, as a user runs
// it: the first castle comes up with the player on its near edge, the Up key held walks a line
// across the field, the ground left of the line shows through, and Alt+F4 ends the program
// cleanly with the profile kept.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastel2ProgramSupport.h"

#include "engine/game/brastel2/cBrastel2Profile.h"


#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace brastel2ProgramTests {

constexpr char READY_LINE[] = "Level <levels/green/12/green_level_12.kvl> started.";
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;

// Window pixels of game points (the game's y grows upwards): inside the field left and right
// of the line the player walks up from (500, 96).
constexpr int LEFT_X = 250, RIGHT_X = 900, FIELD_Y = HEIGHT - 400;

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

TEST(Brastel2Program, WalksALineAcrossTheFirstCastleAndEndsCleanly)
{
    cBrastel2OnDisplay run;
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    // A player in a window who has met the first territory's monster: play starts at once.
    run.addWindowedTester(true);

    // The level straight from the command line, past the menu.
    // With the crash report, which unmasks the floating-point exceptions for the engine's code.
    ASSERT_TRUE(run.start({"-loadLevel", "levels/green/12/green_level_12.kvl", "-report"}, READY_LINE))
        << run.program->text;
    cXvfbDisplay& display = run.display;
    cRunningProgram& program = *run.program;
    const Window window = run.window;

    // The field under its cover, once the level has faded in.
    cXvfbDisplay::tShot shot;
    ASSERT_TRUE(waitFor([&] {
        shot = display.capture(window);
        return shot.width == WIDTH && shot.height == HEIGHT && bluish(shot.at(LEFT_X, FIELD_Y)) &&
               bluish(shot.at(RIGHT_X, FIELD_Y));
    })) << shot.width << "x" << shot.height << " " << std::hex
        << (shot.width ? shot.at(LEFT_X, FIELD_Y) : 0) << " " << program.text;

    // Escape pauses: the pause dialog with its title and its three captioned buttons; Escape
    // again goes back to the game.
    display.sendKey(window, XK_Escape, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    display.sendKey(window, XK_Escape, false);
    auto count = [&](int x0, int y0, int x1, int y1, auto test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(shot.at(x, y)) ? 1 : 0;
        return n;
    };
    auto caption = [](uint32_t p) { return ((p >> 16) & 0xFF) > 235 && ((p >> 8) & 0xFF) > 220 && (p & 0xFF) > 170; };
    auto ink = [](uint32_t p) { return ((p >> 16) & 0xFF) < 110 && ((p >> 8) & 0xFF) < 60; };
    // Buttons at 420, 480 and 540 (window pixels), the highlighted one in dark ink; the title
    // at 260, light on red.
    EXPECT_TRUE(waitFor([&] {
        shot = display.capture(window);
        return count(540, 245, 740, 275, caption) > 30 && count(540, 405, 740, 435, caption) + count(540, 405, 740, 435, ink) > 30 &&
               count(540, 465, 740, 495, caption) + count(540, 465, 740, 495, ink) > 30 &&
               count(540, 525, 740, 555, caption) + count(540, 525, 740, 555, ink) > 30;
    })) << program.text;
    run.keep(shot, "pause");
    display.sendKey(window, XK_Escape, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    display.sendKey(window, XK_Escape, false);
    ASSERT_TRUE(waitFor([&] {
        shot = display.capture(window);
        return bluish(shot.at(RIGHT_X, FIELD_Y)) && count(540, 525, 740, 555, caption) == 0;
    })) << program.text;

    // Up held: the player leaves the edge, crosses the field and closes the line at the far
    // edge; the left part is captured and the ground shows there.
    ASSERT_TRUE(display.sendKey(window, XK_Up, true));
    const bool captured = waitFor([&] {
        shot = display.capture(window);
        return green(shot.at(LEFT_X, FIELD_Y));
    });
    display.sendKey(window, XK_Up, false);
    ASSERT_TRUE(captured) << program.text;
    EXPECT_TRUE(bluish(shot.at(RIGHT_X, FIELD_Y)));

    // Alt+F4 closes the window and ends the program.
    ASSERT_TRUE(run.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.soundFileFaults(), 0) << program.text;
    EXPECT_EQ(program.count("ERR"), 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;

    cBrastel2Profile kept;
    kept.load("profiles.dat");
    EXPECT_EQ(kept.getNumPlayers(), 1u);
    EXPECT_TRUE(kept.getTerritoryCompleted(0));
}

} // namespace brastel2ProgramTests
