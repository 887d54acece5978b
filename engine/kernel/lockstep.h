#pragma once

#include <cstdint>
#include <cstdio>

// Start-up switches that put the program's clock and chance in the hands of whoever drives it
// (a program test): under them the same keys give the same game on any machine, however busy.
//
// "-lockstep" (or "-lockstep=<frames a second>", 1 to 1000; 50 without a value): the platform's
// clock, which the kernel timer reads, no longer follows the machine's but advances by one
// frame's time at each pass of the main loop, so that every delta and total of the kernel timer
// (and so the timed events, game clocks, physics) moves by the same step whatever a pass took.
// The main loop runs a pass only when granted: it reads a count of frames from a line of its
// standard input and runs that many passes; once the last one's picture is on the display it
// writes "Lockstep frame <n> shown." (n: the passes run so far) to its standard output and
// reads the next line. Each pass first takes every input event the display made before it. The
// program ends when its standard input does.
//
// "-seed=<number>": the engine's random numbers start from the number instead of the time; under
// "-lockstep" without it, from 1.

struct tLockstepSwitches {
    uint32_t framesPerSecond = 0;   // 0: the machine's clock, no grants
    bool seeded = false;
    uint32_t seed = 0;
};

constexpr uint32_t LOCKSTEP_DEFAULT_FRAMES_PER_SECOND = 50;
constexpr uint32_t LOCKSTEP_MAX_FRAMES_PER_SECOND = 1000;
constexpr uint32_t LOCKSTEP_DEFAULT_SEED = 1;

// The switches of a command line. A value that is no number in range is named on standard
// output; a bad rate gives the default rate, a bad seed none.
tLockstepSwitches readLockstepSwitches(const char* commandLine);

// The launchers call it first, before the kernel timer is made: takes the switches and, under
// "-lockstep", puts the platform's clock at 0 and under the frame grants. `stopLockstep` gives
// the machine's clock back once the launcher is done.
void startLockstep(const char* commandLine);
void stopLockstep();
bool isLockstep();
// The seed of the engine's random generator at its start: the switch's, 1 under "-lockstep"
// alone, otherwise the time.
uint32_t startupRandomSeed();

// Where the grants are read and the frames reported: standard input and output unless a test
// gives streams of its own (NULL puts those back).
void setLockstepStreams(std::FILE* grants, std::FILE* reports);

enum tFrameGrant {
    FRAME_GRANTED,       // a pass may run
    FRAME_GRANTS_ENDED,  // the grants' stream has ended (or failed): the loop ends
    FRAME_INTERRUPTED,   // a signal broke the wait: read the messages (a stop) and wait again
};

// Before a pass, from the main loop: when the last grant is used up, reports its frames shown
// (once the display has them) and waits for the next grant; then takes one frame of it.
tFrameGrant awaitFrameGrant();
// The pass's start, once granted: every input event the display made so far is queued for the
// message pump (which the main loop runs next), and the clock moves on by one frame.
void beginLockstepFrame();
// Passes run under the grants so far.
uint32_t getLockstepFrame();
