#pragma once

// A program test that holds the program's clock and chance: the program started with the
// switches of `lockstepArguments` runs a frame only when the test grants it, its clock advances
// one frame's time a frame (1/50 s unless the test asks for another rate), and its random numbers
// start from the seed. The same keys then give the same game, however busy the machine: a key is
// held for a number of the program's frames, not for however long the test takes to let go, and
// a picture is looked at between frames, while the game stands still.
//
//   cProgramOnDisplay run("initCindervale", "data/cindervale");
//   ASSERT_TRUE(run.start(readyLine, lockstepArguments({"-report"}), "Torvex"));
//   cLockstepDriver frames(run.display, *run.program, run.window);
//   ASSERT_TRUE(frames.untilLine("Race on <levels/oval_01.kvl> assembled", 500));
//   frames.hold(XK_Up, 50);                                     // Up held for 50 frames
//   ASSERT_TRUE(frames.untilShows([](auto& shot) { return ...; }, 300, &shot));
//
// Every helper answers false when the program ends, or its frames do not come within the wall
// time a hung program is given. Keys and buttons go to the display through XTest and are synced
// there before the frames are granted: the program reads them in the first frame granted after.
// The display does not repeat held keys. A program that starts itself again (the racing game
// after changed video settings) counts its frames from 0 again: a new driver takes it on. Tests
// that stay on the machine's clock use the helpers of xvfbDisplay.h and programOnDisplay.h
// instead.

#include "runningProgram.h"
#include "xvfbDisplay.h"

#include <initializer_list>
#include <string>
#include <vector>

// The seed the program tests play with unless they need another.
constexpr int LOCKSTEP_SEED = 1;

// The switches that put the program under the test's frames, before the test's own arguments:
// 50 frames to a second of the game's time, or as many as given (a test that plays long
// stretches of the game's time, where a coarser step changes nothing it looks at, needs fewer
// frames at a lower rate).
inline std::vector<std::string> lockstepArguments(std::vector<std::string> arguments = {}, int seed = LOCKSTEP_SEED,
                                                  int framesPerSecond = 0)
{
    arguments.insert(arguments.begin(),
                     {framesPerSecond ? "-lockstep=" + std::to_string(framesPerSecond) : std::string("-lockstep"),
                      "-seed=" + std::to_string(seed)});
    return arguments;
}

class cLockstepDriver {
public:
    // The program started with `lockstepArguments`, its window shown on the display.
    cLockstepDriver(cXvfbDisplay& display, cRunningProgram& program, Window window)
        : display(display), program(program), window(window)
    {
        // Held keys do not repeat (the display's repeat runs on its own clock), and the window
        // has the keyboard before the first frame: no focus comes while frames run.
        if (display.display) {
            XAutoRepeatOff(display.display);
            XSync(display.display, False);
        }
        display.focus(window);
    }

    // Grants the frames and waits until the program has shown the last of them.
    bool frames(int count = 1)
    {
        if (count <= 0)
            return true;
        const size_t from = program.text.size();
        shown += count;
        if (!program.grant(count))
            return false;
        return program.waitForOutput("Lockstep frame " + std::to_string(shown) + " shown.\n", from,
                                     cRunningProgram::WAIT_SECONDS_OF_OUTPUT + 2 * count);
    }
    // Frames shown so far.
    int frame() const { return shown; }

    // Grants frames, `step` at a time, until the condition holds (it is asked first before any
    // frame): true when it held within `most` frames.
    template <class F> bool until(F condition, int most, int step = 1)
    {
        for (int granted = 0;; granted += step) {
            if (condition())
                return true;
            if (granted >= most || !frames(step))
                return false;
        }
    }
    // The same until the output holds one more of the line than when the call began.
    bool untilLine(const std::string& line, int most, int step = 1)
    {
        const int before = program.count(line);
        return until([&] { return program.count(line) > before; }, most, step);
    }
    // The same until the window's picture passes the test; the last picture looked at is kept in
    // `shot` when given.
    template <class F> bool untilShows(F test, int most, cXvfbDisplay::tShot* shot = nullptr, int step = 1)
    {
        cXvfbDisplay::tShot last;
        const bool seen = until(
            [&] {
                last = display.readPicture(window);
                return last.width > 0 && test(last);
            },
            most, step);
        if (shot)
            *shot = std::move(last);
        return seen;
    }
    cXvfbDisplay::tShot picture() { return display.readPicture(window); }

    // Keys held together for that many frames, let go in the other order, and one frame more in
    // which the program sees them up.
    bool hold(std::initializer_list<KeySym> keys, int count)
    {
        for (KeySym key : keys)
            display.sendKey(window, key, true);
        const bool ran = frames(count);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            display.sendKey(window, *key, false);
        return frames(1) && ran;
    }
    bool hold(KeySym key, int count) { return hold({key}, count); }
    // A key held until the condition holds (asked after each frame), for at most `most` frames,
    // then let go as above. True when the condition held.
    template <class F> bool holdUntil(KeySym key, F condition, int most)
    {
        display.sendKey(window, key, true);
        const bool seen = until(condition, most);
        display.sendKey(window, key, false);
        return frames(1) && seen;
    }
    // Down for one frame and up for one.
    bool tap(KeySym key) { return hold(key, 1); }
    // Lower-case letters and digits, each tapped.
    bool type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            if (!tap(*c >= '0' && *c <= '9' ? XK_0 + (*c - '0') : XK_a + (*c - 'a')))
                return false;
        return true;
    }

    // The pointer moved onto the window point for a frame, the left button held there for that
    // many frames, and a frame with it up.
    bool click(int x, int y, int count = 1)
    {
        display.movePointer(window, x, y);
        if (!frames(1))
            return false;
        return button(true) && frames(count) && button(false) && frames(1);
    }
    // The pointer onto a window point, or moved by so many pixels, as a mouse reports it; the
    // left button down or up where it stands. The frames are the test's to grant.
    bool pointTo(int x, int y) { return display.movePointer(window, x, y); }
    bool moveBy(int dx, int dy) { return display.movePointerBy(dx, dy); }
    bool button(bool down) { return display.pressButton(down); }

    // Alt+F4, and a frame for the program to read it; true when the program then ends.
    bool closeWithAltF4()
    {
        display.sendKey(window, XK_Alt_L, true);
        display.sendKey(window, XK_F4, true);
        display.sendKey(window, XK_F4, false);
        display.sendKey(window, XK_Alt_L, false);
        program.grant(1);
        return waitFor([&] { return program.poll(); });
    }
    // The window manager's close, likewise.
    bool closeWindow()
    {
        display.closeWindow(window);
        program.grant(1);
        return waitFor([&] { return program.poll(); });
    }

    cXvfbDisplay& display;
    cRunningProgram& program;
    Window window;

private:
    int shown = 0;
};
