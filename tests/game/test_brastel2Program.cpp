// The built program starting the second castle game on a display of its own, as a user runs
// it: the first castle comes up with the player on its near edge, the Up key held walks a line
// across the field, the ground left of the line shows through, and Alt+F4 ends the program
// cleanly with the profile kept.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastel2ProgramSupport.h"
#include "lockstepDriver.h"

#include "engine/game/brastel2/cBrastel2Profile.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brastel2ProgramTests {

using brastel2program::bluish;
using brastel2program::coveredAround;
using brastel2program::green;

constexpr char READY_LINE[] = "Level <levels/green/12/green_level_12.kvl> started.";
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;

// Window pixels of game points (the game's y grows upwards): inside the field left and right
// of the line the player walks up from (500, 96).
constexpr int LEFT_X = 250, RIGHT_X = 900, FIELD_Y = HEIGHT - 400;
// On the program's frames (50 a second): at most the time a walk across the field takes, and
// what the walled-in player's longest stretch takes to walk back.
constexpr int WALK_FRAMES = 750;
constexpr int STRETCH_FRAMES = 250;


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
    display.press(window, {key});
}

// Waits for the level's field under its cover, both sides of it, once the level has faded in.
bool fieldShows(cXvfbDisplay& display, Window window, cXvfbDisplay::tShot& shot)
{
    return waitFor([&] {
        shot = display.capture(window);
        return shot.width == WIDTH && shot.height == HEIGHT && bluish(shot.at(LEFT_X, FIELD_Y)) &&
               bluish(shot.at(RIGHT_X, FIELD_Y));
    });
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
    ASSERT_TRUE(fieldShows(display, window, shot)) << shot.width << "x" << shot.height << " " << std::hex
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
    // Nothing of the field shows through the dialog, however faint: where the wall lies under its
    // right side the parchment looks as it does at the same place on its left.
    const uint32_t overWall = shot.at(840, HEIGHT - 340), mirrored = shot.at(1280 - 840, HEIGHT - 340);
    for (int shift : {0, 8, 16})
        EXPECT_LE(std::abs(int((overWall >> shift) & 0xFF) - int((mirrored >> shift) & 0xFF)), 1)
            << std::hex << overWall << " " << mirrored;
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
    EXPECT_TRUE(coveredAround(shot, RIGHT_X, FIELD_Y));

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

// The capture line: red, pulsing to yellow.
bool linePixel(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 190 && b < 90 && r > g - 10;
}
// Whether the window pixel is line-coloured, outside the picture counting as not.
bool lineAt(const cXvfbDisplay::tShot& shot, int x, int y)
{
    return x >= 0 && y >= 0 && x < shot.width && y < shot.height && linePixel(shot.at(x, y));
}
// Line pixels in a rectangle of game points (y up, both corners included). The field's balls are
// of the line's colours too: a line is at most a few pixels wide, so a 5 x 5 block all of its
// colour lies inside a ball (about 20 pixels across), and nothing within a ball's reach of such
// a block counts.
int linePixels(const cXvfbDisplay::tShot& shot, int x0, int y0, int x1, int y1)
{
    constexpr int BALL = 14;
    const int left = x0, right = x1, top = HEIGHT - y1, bottom = HEIGHT - y0;
    auto solid = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (!lineAt(shot, x + dx, y + dy))
                    return false;
        return true;
    };
    std::vector<std::pair<int, int>> balls;
    for (int y = top - BALL; y <= bottom + BALL; ++y)
        for (int x = left - BALL; x <= right + BALL; ++x)
            if (lineAt(shot, x, y) && solid(x, y))
                balls.emplace_back(x, y);
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            if (!lineAt(shot, x, y))
                continue;
            bool inBall = false;
            for (const auto& [bx, by] : balls)
                if (std::abs(bx - x) <= BALL && std::abs(by - y) <= BALL) {
                    inBall = true;
                    break;
                }
            n += inBall ? 0 : 1;
        }
    return n;
}

// A player that walls itself in with its own line (up, right, down, left into the first
// stretch, up into the pocket under the top one) cannot go on up or left; it walks out the way it
// came, each stretch walked back ending on its corner while the key is held, until the line is
// gone at its start on the edge, and then captures as before.
TEST(Brastel2Program, APlayerWalledInByItsOwnLineWalksOutTheWayItCame)
{
    cBrastel2OnDisplay run;
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    run.addWindowedTester(true);
    // Without the castle's tower in this copy of the content: a shot at the line would end it by
    // a death, not by the walk.
    const char* level = "levels/green/12/green_level_12.kvl";
    std::string text = run.local.tmp.read(level);
    const size_t tower = text.find("<instance name=\"tower1\">");
    ASSERT_NE(tower, std::string::npos);
    text.erase(tower, text.find("</instance>", tower) + std::strlen("</instance>") - tower);
    run.local.tmp.write(level, text);

    // On the program's frames: a key is held for as many of them as the walk needs, and the
    // picture is looked at between two, whatever the machine's load.
    ASSERT_TRUE(run.start(lockstepArguments({"-loadLevel", level, "-report"}), READY_LINE)) << run.program->text;
    cRunningProgram& program = *run.program;
    cLockstepDriver frames(run.display, program, run.window);
    cXvfbDisplay::tShot shot;
    ASSERT_TRUE(frames.untilShows(
        [](auto& s) {
            return s.width == WIDTH && s.height == HEIGHT && bluish(s.at(LEFT_X, FIELD_Y)) && bluish(s.at(RIGHT_X, FIELD_Y));
        },
        WALK_FRAMES, &shot))
        << program.text;

    // A key held until the picture shows what is asked (looked at after each frame), or for a
    // number of frames (a walk that is to end against the line or on a corner); then two more
    // frames with it up.
    auto holdUntil = [&](const char* what, KeySym key, auto looksRight) {
        const bool seen = frames.holdUntil(
            key,
            [&] {
                shot = frames.picture();
                return looksRight(shot);
            },
            WALK_FRAMES);
        frames.frames(2);
        shot = frames.picture();
        run.keep(shot, what);
        return seen;
    };
    auto holdFor = [&](KeySym key, int count) {
        const bool held = frames.hold(key, count);
        frames.frames(2);
        shot = frames.picture();
        return held;
    };

    // The spiral, measured from the picture as it is drawn (the player's figure covers the
    // line's moving end): up from (500, 96) past 500, right past 600 along `top`, down along
    // `right` past 80 below `top`.
    ASSERT_TRUE(holdUntil("walled-in-up", XK_Up, [](auto& s) { return linePixels(s, 497, 500, 503, 504) > 0; }))
        << program.text;
    ASSERT_TRUE(holdUntil("walled-in-right", XK_Right, [](auto& s) { return linePixels(s, 598, 440, 602, 770) > 0; }))
        << program.text;
    int top = 440;
    while (top < 770 && linePixels(shot, 598, top, 602, top) == 0)
        ++top;
    ASSERT_TRUE(holdUntil("walled-in-down", XK_Down,
                          [&](auto& s) { return linePixels(s, 610, top - 82, 1240, top - 78) > 0; }))
        << program.text;
    int right = 610;
    while (right < 1240 && linePixels(shot, right, top - 82, right, top - 78) == 0)
        ++right;
    // Left into the first stretch: the line stops it there (held 20 frames more), and nothing
    // crosses to the left.
    ASSERT_TRUE(holdUntil("walled-in-left", XK_Left,
                          [&](auto& s) { return linePixels(s, 518, 100, 522, top - 20) > 0 && frames.frames(20); }))
        << program.text;
    int bottom = top - 20;
    while (bottom > 100 && linePixels(shot, 518, bottom, 522, bottom) == 0)
        --bottom;
    EXPECT_GT(bottom, 110) << "the line reached the edge";
    EXPECT_EQ(linePixels(shot, 420, 100, 494, 770), 0) << "the line crossed its first stretch";
    // Up into the pocket under the top stretch; then neither up nor left leads anywhere.
    ASSERT_TRUE(holdUntil("walled-in-pocket", XK_Up,
                          [&](auto& s) { return linePixels(s, 503, top - 30, 530, top - 26) > 0 && frames.frames(20); }))
        << program.text;
    // A second of the game's time each.
    ASSERT_TRUE(holdFor(XK_Left, 50));
    ASSERT_TRUE(holdFor(XK_Up, 50));
    run.keep(shot, "walled-in");
    EXPECT_EQ(linePixels(shot, 420, 100, 494, 770), 0) << "the line crossed its first stretch";
    EXPECT_EQ(linePixels(shot, 508, top + 6, right - 6, 770), 0) << "the line crossed its top stretch";

    // The way out: each stretch walked back, down to the line's start on the edge (each held
    // long enough to walk the longest stretch).
    for (KeySym key : {XK_Down, XK_Right, XK_Up, XK_Left, XK_Down})
        ASSERT_TRUE(holdFor(key, STRETCH_FRAMES));
    run.keep(shot, "walked-out");
    EXPECT_EQ(linePixels(shot, 480, 100, right + 20, top + 20), 0) << "a line is left";
    EXPECT_TRUE(coveredAround(shot, LEFT_X, FIELD_Y) && coveredAround(shot, RIGHT_X, FIELD_Y)) << "a capture happened";
    // Free again: up across the field captures the left part.
    ASSERT_TRUE(holdUntil("walked-out-captured", XK_Up, [](auto& s) { return green(s.at(LEFT_X, FIELD_Y)); })) << program.text;
    EXPECT_TRUE(coveredAround(shot, RIGHT_X, FIELD_Y));

    ASSERT_TRUE(frames.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.count("ERR"), 0) << program.text;
}

} // namespace brastel2ProgramTests
