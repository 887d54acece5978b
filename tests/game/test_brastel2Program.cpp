// The built program starting the second castle game on a display of its own, as a user runs
// it: the first castle comes up with the player on its near edge, the Up key held walks a line
// across the field, the ground left of the line shows through, and Alt+F4 ends the program
// cleanly with the profile kept.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastel2ProgramSupport.h"

#include "engine/game/brastel2/cBrastel2Profile.h"


#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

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
    {
        cBrastel2Profile profile;
        profile.load("profiles.dat");
        profile.createProfile("Tester", IBrastel2Profile::GENDER_MALE);
        profile.setTerritoryCompleted(0);
        profile.setFullScreen(0);
    }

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

} // namespace
