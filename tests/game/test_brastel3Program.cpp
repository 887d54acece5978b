// The built program starting the third castle game on a display of its own, as a user runs it:
// "levels/level0.kvl" comes up with the whole field under fog and the player on its lower edge,
// the Up key held walks a line across the field (which shows while it is drawn), the right part
// (with the castle) comes out of the fog while the left stays under it, and Alt+F4 ends the
// program cleanly.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "programOnDisplay.h"

namespace brastel3ProgramTests {

constexpr char READY_LINE[] = "Level <levels/level0.kvl> started.";
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;

// Window pixels (y down) of field points left and right of the line the player walks up from
// (760, 21), both below the castle.
constexpr int LEFT_X = 400, RIGHT_X = 1150, FIELD_Y = HEIGHT - 250;

int red(uint32_t pixel) { return (pixel >> 16) & 0xFF; }
int green(uint32_t pixel) { return (pixel >> 8) & 0xFF; }
int blue(uint32_t pixel) { return pixel & 0xFF; }
// Grass in the clear, and grass under the grey fog of the field not yet captured.
bool clearGrass(uint32_t p) { return green(p) > red(p) + 40 && green(p) > blue(p) + 40; }
bool foggedGrass(uint32_t p) { return green(p) > red(p) + 5 && green(p) < red(p) + 40 && green(p) > blue(p); }
// The capture line: red, its green pulsing while it is drawn.
bool lineRed(uint32_t p) { return red(p) > 180 && blue(p) < 110 && red(p) > green(p) + 60; }

// Pixels of the rectangle (window pixels, y down) that pass the test.
template <class F> int countIn(const cXvfbDisplay::tShot& shot, int x0, int y0, int x1, int y1, F test)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += test(shot.at(x, y)) ? 1 : 0;
    return n;
}

TEST(Brastel3Program, StartsFromItsCommandAndACaptureClearsTheField)
{
    cProgramOnDisplay run("initBrastel3();", "data/brastel3");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    // With the crash report, which unmasks the floating-point exceptions for the engine's code.
    cRunningProgram program(run.folder.path, run.display.name, "-report");
    ASSERT_TRUE(waitFor([&] { return program.poll() || program.count(READY_LINE) > 0; }) && program.exitCode == -2)
        << program.text;
    Window window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = run.display.findWindow("Brastel 2")) != 0 || program.poll(); }))
        << program.text;

    cXvfbDisplay::tShot shot;
    ASSERT_TRUE(waitFor([&] {
        shot = run.display.capture(window);
        return shot.width == WIDTH && shot.height == HEIGHT && foggedGrass(shot.at(LEFT_X, FIELD_Y)) &&
               foggedGrass(shot.at(RIGHT_X, FIELD_Y));
    })) << std::hex << (shot.width ? shot.at(LEFT_X, FIELD_Y) : 0) << " " << program.text;

    ASSERT_TRUE(run.display.sendKey(window, XK_Up, true));
    // On its way the line shows behind the player.
    EXPECT_TRUE(waitFor([&] {
        shot = run.display.capture(window);
        return countIn(shot, 752, HEIGHT - 500, 768, HEIGHT - 25, lineRed) > 40;
    }));
    const bool captured = waitFor([&] {
        shot = run.display.capture(window);
        return clearGrass(shot.at(RIGHT_X, FIELD_Y));
    });
    run.display.sendKey(window, XK_Up, false);
    ASSERT_TRUE(captured) << std::hex << shot.at(RIGHT_X, FIELD_Y) << " " << program.text;
    EXPECT_TRUE(foggedGrass(shot.at(LEFT_X, FIELD_Y)));

    run.display.sendKey(window, XK_Alt_L, true);
    run.display.sendKey(window, XK_F4, true);
    run.display.sendKey(window, XK_F4, false);
    run.display.sendKey(window, XK_Alt_L, false);
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
    EXPECT_EQ(program.count("Level won."), 1) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.soundFileFaults(), 0) << program.text;
    EXPECT_EQ(program.count("ERR"), 0) << program.text;
}

} // namespace brastel3ProgramTests
