// The built program starting the third castle game on a display of its own, as a user runs it:
// "levels/level0.kvl" comes up with the whole field under fog and the player on its lower edge,
// the Up key held walks a line across the field (which shows while it is drawn), the right part
// (with the castle) comes out of the fog while the left stays under it, and Alt+F4 ends the
// program cleanly.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "lockstepDriver.h"
#include "programOnDisplay.h"

#include <chrono>
#include <string>
#include <thread>

namespace brastel3ProgramTests {

constexpr char READY_LINE[] = "Level <levels/level0.kvl> started.";
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
// The program's frames to a second of the game's time: at a frame's step (4.4 field units of the
// player's walk) the line and the capture look as they do at any other, and the walk across the
// field takes fewer frames. The most of them the test waits for the field, the line or the
// capture; while Up is held, the picture is looked at every few frames (a walk that goes on a
// few frames past the line's first pixels or the capture changes neither).
constexpr int FRAMES_PER_SECOND = 25;
constexpr int LIMIT_FRAMES = 250;
constexpr int LOOK_FRAMES = 3;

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

// The strip the line takes up from the player, above the player's own (red) figure.
constexpr int LINE_X0 = 752, LINE_X1 = 768, LINE_Y0 = HEIGHT - 500, LINE_Y1 = HEIGHT - 40;

// The program has ended with no assertion, missing sound or error on the way.
void expectCleanEnd(const cRunningProgram& program)
{
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.soundFileFaults(), 0) << program.text;
    EXPECT_EQ(program.count("ERR"), 0) << program.text;
}

// Alt+F4 ends the program cleanly.
void closeCleanly(cXvfbDisplay& display, Window window, cRunningProgram& program)
{
    display.pressAltF4(window);
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    expectCleanEnd(program);
}

TEST(Brastel3Program, StartsFromItsCommandAndACaptureClearsTheField)
{
    cProgramOnDisplay run("initBrastel3();", "data/brastel3");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    // With the crash report, which unmasks the floating-point exceptions for the engine's code.
    // On the program's frames and chance: Up is held until the picture shows the capture (looked
    // at between two frames), and the level's giant and tower go the same ways in every run.
    ASSERT_TRUE(run.start(READY_LINE, lockstepArguments({"-report"}, LOCKSTEP_SEED, FRAMES_PER_SECOND), "Brastel 2")) << run.output();
    cRunningProgram& program = *run.program;
    cLockstepDriver frames(run.display, program, run.window);

    cXvfbDisplay::tShot shot;
    ASSERT_TRUE(frames.untilShows(
        [](auto& s) {
            return s.width == WIDTH && s.height == HEIGHT && foggedGrass(s.at(LEFT_X, FIELD_Y)) &&
                   foggedGrass(s.at(RIGHT_X, FIELD_Y));
        },
        LIMIT_FRAMES, &shot))
        << std::hex << (shot.width ? shot.at(LEFT_X, FIELD_Y) : 0) << " " << program.text;

    ASSERT_TRUE(run.display.sendKey(run.window, XK_Up, true));
    // On its way the line shows behind the player.
    EXPECT_TRUE(frames.untilShows(
        [](auto& s) { return countIn(s, LINE_X0, LINE_Y0, LINE_X1, LINE_Y1, lineRed) > 40; }, LIMIT_FRAMES, &shot,
        LOOK_FRAMES));
    const bool captured = frames.untilShows([](auto& s) { return clearGrass(s.at(RIGHT_X, FIELD_Y)); }, LIMIT_FRAMES,
                                            &shot, LOOK_FRAMES);
    run.display.sendKey(run.window, XK_Up, false);
    ASSERT_TRUE(captured) << std::hex << shot.at(RIGHT_X, FIELD_Y) << " " << program.text;
    EXPECT_TRUE(foggedGrass(shot.at(LEFT_X, FIELD_Y)));

    ASSERT_TRUE(frames.closeWithAltF4()) << program.text;
    expectCleanEnd(program);
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
    EXPECT_EQ(program.count("Level won."), 1) << program.text;
}

// The clock runs out: the level is lost with nothing drawn over it (this game has no dialogs)
// and the player no longer moves: Up held draws no line.
TEST(Brastel3Program, WhenTheClockRunsOutTheFieldStopsAndTheProgramStillEnds)
{
    cProgramOnDisplay run("initBrastel3();", "data/brastel3");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    // The level's clock cut to a few seconds in this copy of the content.
    std::string level = run.folder.read("levels/level0.kvl");
    const std::string clock = "key=\"levelTime\" value=\"120\"";
    ASSERT_NE(level.find(clock), std::string::npos);
    level.replace(level.find(clock), clock.size(), "key=\"levelTime\" value=\"3\"");
    run.folder.write("levels/level0.kvl", level);

    ASSERT_TRUE(run.start(READY_LINE, "-report", "Brastel 2")) << run.output();
    cRunningProgram& program = *run.program;
    ASSERT_TRUE(waitFor([&] { return program.poll() || program.count("Level lost.") > 0; })) << program.text;

    cXvfbDisplay::tShot shot;
    ASSERT_TRUE(waitFor([&] {
        shot = run.display.capture(run.window);
        return shot.width == WIDTH && shot.height == HEIGHT && foggedGrass(shot.at(LEFT_X, FIELD_Y)) &&
               foggedGrass(shot.at(RIGHT_X, FIELD_Y));
    })) << std::hex << (shot.width ? shot.at(LEFT_X, FIELD_Y) : 0) << " " << program.text;
    keepShot(shot, "brastel3", "lost");
    // Up held for two seconds and ten frames the program drew: a busy machine may draw none in
    // two seconds, and a picture that did not come would show no line either.
    ASSERT_TRUE(run.display.watchFrames(run.window));
    run.display.sendKey(run.window, XK_Up, true);
    EXPECT_TRUE(run.display.waitFrames(10, std::chrono::seconds(2)));
    shot = run.display.capture(run.window);
    run.display.sendKey(run.window, XK_Up, false);
    EXPECT_LT(countIn(shot, LINE_X0, LINE_Y0, LINE_X1, LINE_Y1, lineRed), 10);
    EXPECT_TRUE(foggedGrass(shot.at(RIGHT_X, FIELD_Y)));

    closeCleanly(run.display, run.window, program);
    EXPECT_EQ(program.count("Level lost."), 1) << program.text;
    EXPECT_EQ(program.count("Level won."), 0) << program.text;
}

} // namespace brastel3ProgramTests
