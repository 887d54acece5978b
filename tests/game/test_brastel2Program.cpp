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

// The dialogs' words: light captions, and the highlighted button's in dark ink.
bool caption(uint32_t p) { return ((p >> 16) & 0xFF) > 235 && ((p >> 8) & 0xFF) > 220 && (p & 0xFF) > 170; }
bool ink(uint32_t p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r > 45 && r < 110 && g < 60 && b < 30;
}

// Words on the dialog's row centred at window y (the pause and lose dialogs' buttons sit at
// 420, 480 and 540).
bool wordsOnRow(const cXvfbDisplay::tShot& shot, int y)
{
    return countIn(shot, 540, y - 15, 740, y + 15, caption) + countIn(shot, 540, y - 15, 740, y + 15, ink) > 30;
}

// A key held for a few frames, as a hand would.
void press(cXvfbDisplay& display, Window window, KeySym key)
{
    display.sendKey(window, key, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    display.sendKey(window, key, false);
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
    press(display, window, XK_Escape);
    // The title at 260, light on red.
    EXPECT_TRUE(waitFor([&] {
        shot = display.capture(window);
        return countIn(shot, 540, 245, 740, 275, caption) > 30 && wordsOnRow(shot, 420) && wordsOnRow(shot, 480) &&
               wordsOnRow(shot, 540);
    })) << program.text;
    run.keep(shot, "pause");
    press(display, window, XK_Escape);
    ASSERT_TRUE(waitFor([&] {
        shot = display.capture(window);
        return bluish(shot.at(RIGHT_X, FIELD_Y)) && countIn(shot, 540, 525, 740, 555, caption) == 0;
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

// The clock of a castle on the second difficulty runs out: the lose dialog says so above its
// three captioned buttons, and Return on the first ("Retry") starts the castle again.
TEST(Brastel2Program, TheClockRunsOutAndTheLoseDialogRetriesTheCastle)
{
    cBrastel2OnDisplay run;
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    run.addWindowedTester(true);
    {
        cBrastel2Profile profile;
        profile.load("profiles.dat");
        profile.setDifficulty(1);
    }
    // The castle's clock cut to a few seconds in this copy of the content.
    const char* level = "levels/green/12/green_level_12.kvl";
    std::string text = run.local.tmp.read(level);
    const std::string clock = "key=\"levelTime\" value=\"180\"";
    ASSERT_NE(text.find(clock), std::string::npos);
    text.replace(text.find(clock), clock.size(), "key=\"levelTime\" value=\"6\"");
    run.local.tmp.write(level, text);

    ASSERT_TRUE(run.start({"-loadLevel", "levels/green/12/green_level_12.kvl", "-report"}, READY_LINE)) << run.program->text;
    cXvfbDisplay& display = run.display;
    cRunningProgram& program = *run.program;
    const Window window = run.window;

    // The dialog over the field: what happened on its title row (280), then the buttons.
    cXvfbDisplay::tShot shot;
    const bool lost = waitFor([&] {
        shot = display.capture(window);
        return shot.width == WIDTH && shot.height == HEIGHT && bluish(shot.at(LEFT_X, FIELD_Y)) &&
               wordsOnRow(shot, 280) && wordsOnRow(shot, 420) && wordsOnRow(shot, 480) && wordsOnRow(shot, 540);
    });
    run.keep(shot, "lose");
    ASSERT_TRUE(lost) << program.text;

    // Return (now and then, until it is taken) on "Retry": the castle starts again, without the
    // dialog (its building's description may come up first, lower on the window).
    int tries = 0;
    ASSERT_TRUE(waitFor([&] {
        if (tries++ % 40 == 0)
            press(display, window, XK_Return);
        program.poll();
        return program.count(READY_LINE) == 2;
    })) << program.text;
    const bool retried = waitFor([&] {
        shot = display.capture(window);
        return bluish(shot.at(LEFT_X, FIELD_Y)) && !wordsOnRow(shot, 280);
    });
    run.keep(shot, "retried");
    ASSERT_TRUE(retried) << program.text;

    ASSERT_TRUE(run.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.soundFileFaults(), 0) << program.text;
    EXPECT_EQ(program.count("ERR"), 0) << program.text;
}

} // namespace brastel2ProgramTests
