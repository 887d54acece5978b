// The built program playing the second castle game's tutorial on a display of its own: the
// first message on its large parchment, Return brings the greeting on a small one beside the
// narrator, and Alt+F4 ends the program cleanly.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastel2ProgramSupport.h"
#include "lockstepDriver.h"

namespace brastel2TutorialProgramTests {

constexpr char READY_LINE[] = "Level <levels/green/tutorial/tutorial.kvl> started.";
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
// The most of the program's frames (50 a second) the test waits for a message.
constexpr int LIMIT_FRAMES = 500;

// Window pixels of game points (the game's y grows upwards), on parchment beside the words:
// the large one of the first message and the tiny one of the greeting.
constexpr int LARGE_X = 300, LARGE_Y = HEIGHT - 200;
constexpr int TINY_X = 180, TINY_Y = HEIGHT - 600;

bool parchment(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 200 && g > 180 && b > 120 && b < 200 && r > b + 40;
}

TEST(Brastel2TutorialProgram, ShowsTheMessagesOnParchmentAndTakesReturn)
{
    cBrastel2OnDisplay run;
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    run.addWindowedTester();
    // On the program's frames: Return is held for frames of the program, and the messages are
    // looked at between two.
    ASSERT_TRUE(run.start(lockstepArguments({"-loadLevel", "levels/green/tutorial/tutorial.kvl", "-report"}), READY_LINE))
        << run.program->text;
    cRunningProgram& program = *run.program;
    cLockstepDriver frames(run.display, program, run.window);

    cXvfbDisplay::tShot shot;
    auto shows = [&](int x, int y) {
        return frames.untilShows(
            [&](auto& s) { return s.width == WIDTH && s.height == HEIGHT && parchment(s.at(x, y)); }, LIMIT_FRAMES, &shot);
    };
    ASSERT_TRUE(shows(LARGE_X, LARGE_Y)) << std::hex << (shot.width ? shot.at(LARGE_X, LARGE_Y) : 0) << program.text;
    EXPECT_FALSE(parchment(shot.at(TINY_X, TINY_Y)));

    // Return, held for a quarter of a second of the game's time as a hand would: the greeting
    // replaces the first message.
    ASSERT_TRUE(frames.hold(XK_Return, 13)) << program.text;
    ASSERT_TRUE(shows(TINY_X, TINY_Y)) << std::hex << (shot.width ? shot.at(TINY_X, TINY_Y) : 0) << program.text;
    EXPECT_FALSE(parchment(shot.at(LARGE_X, LARGE_Y)));

    ASSERT_TRUE(frames.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.soundFileFaults(), 0) << program.text;
    EXPECT_EQ(program.count("ERR"), 0) << program.text;
}

} // namespace brastel2TutorialProgramTests
