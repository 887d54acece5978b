// The built program starting each small module on a display of its own, as a user runs it on
// the sample content: the window shows the module's scene, the module's keys move its object
// (the picture changes where it is, well beyond what changes there without keys), and ESC or
// closing the window ends the program cleanly.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "programOnDisplay.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace moduleProgramTests {

struct tModuleRun {
    const char* command;      // the start-up command in `init`
    const char* readyLine;    // what the module logs once its scene is built
    std::vector<KeySym> keys; // held together while the object moves
    double holdSeconds;
    // Where the object is, in fractions of the window: x0, y0, x1, y1.
    double area[4];
    int minDiffering;         // pixels (every fourth row and column) that must change there
    bool endByClosing = false;  // the window is closed instead of ESC
    // When set, only pixels at least this bright (brightest channel) in one of the two pictures
    // count: a bright object among dark scenery that moves by itself.
    int brightFloor = 0;
};

int brightness(uint32_t pixel)
{
    return std::max({(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF});
}

// How many sampled pixels of the run's area differ between the two pictures.
int differingIn(const cXvfbDisplay::tShot& a, const cXvfbDisplay::tShot& b, const tModuleRun& run)
{
    const double* area = run.area;
    int count = 0;
    for (int y = int(area[1] * a.height); y < int(area[3] * a.height); y += 4)
        for (int x = int(area[0] * a.width); x < int(area[2] * a.width); x += 4) {
            const uint32_t p = a.at(x, y), q = b.at(x, y);
            count += differs(p, q) && std::max(brightness(p), brightness(q)) >= run.brightFloor ? 1 : 0;
        }
    return count;
}

// How many pixels of the run's area are sampled.
int samplesIn(const cXvfbDisplay::tShot& shot, const tModuleRun& run)
{
    const double* area = run.area;
    const int columns = (int(area[2] * shot.width) - int(area[0] * shot.width) + 3) / 4;
    const int rows = (int(area[3] * shot.height) - int(area[1] * shot.height) + 3) / 4;
    return columns * rows;
}

// Whether the picture shows more than one colour in the area: a scene, not an empty view.
bool showsSomething(const cXvfbDisplay::tShot& shot, const double* area)
{
    const uint32_t first = shot.at(int(area[0] * shot.width), int(area[1] * shot.height));
    for (int y = int(area[1] * shot.height); y < int(area[3] * shot.height); y += 4)
        for (int x = int(area[0] * shot.width); x < int(area[2] * shot.width); x += 4)
            if (differs(shot.at(x, y), first))
                return true;
    return false;
}

// Debug lines whose text is a bare number ("DBG 0.000000"): a developer's own trace, which the
// console a user sees does not show.
int bareNumberLines(const std::string& text)
{
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("DBG ", 0) != 0)
            continue;
        const std::string rest = line.substr(4);
        count += !rest.empty() && rest.find_first_not_of("0123456789.-+e ") == std::string::npos ? 1 : 0;
    }
    return count;
}

void runModule(const tModuleRun& run)
{
    cProgramOnDisplay on(run.command, "data/modules");
    if (!on.unavailable.empty())
        GTEST_SKIP() << on.unavailable;
    // With the crash report, which unmasks the floating-point exceptions for the engine's code.
    ASSERT_TRUE(on.start(run.readyLine, "-report")) << on.output();
    cXvfbDisplay& display = on.display;
    cRunningProgram& program = *on.program;
    const Window window = on.window;

    cXvfbDisplay::tShot before;
    ASSERT_TRUE(waitFor([&] {
        before = display.capture(window);
        return before.width >= 64 && showsSomething(before, run.area);
    })) << program.text;
    ASSERT_TRUE(display.watchFrames(window)) << "the display cannot tell when the program draws";
    using clock = std::chrono::steady_clock;
    // Looks again once the program has drawn a new frame; false when it has not within the wait.
    cXvfbDisplay::tShot next;
    auto nextFrame = [&](clock::time_point until) {
        while (clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (display.drewSince()) {
                next = display.capture(window);
                return next.width == before.width;
            }
        }
        return false;
    };

    // Until the scene comes to rest: a camera that comes into place or a fall is not the keys'
    // doing. At rest means unchanged over several frames the program drew and over a second: on
    // a loaded machine the program may draw a frame a second or less, and a picture looked at
    // twice between two frames says nothing.
    const auto restDeadline = clock::now() + std::chrono::seconds(120);
    int quietFrames = 0;
    auto quietSince = clock::now();
    while (quietFrames < 6 || clock::now() - quietSince < std::chrono::seconds(1)) {
        ASSERT_TRUE(nextFrame(restDeadline)) << "the scene did not come to rest\n" << program.text;
        if (differingIn(before, next, run) < run.minDiffering / 4) {
            ++quietFrames;
        } else {
            before = next;
            quietFrames = 0;
            quietSince = clock::now();
        }
    }

    // As long without keys first, and over as many frames: what changes then (animation, passing
    // scenery) is not the keys'.
    const auto hold = std::chrono::milliseconds(int(run.holdSeconds * 1000));
    ASSERT_TRUE(display.waitFrames(10, hold));
    const cXvfbDisplay::tShot still = display.capture(window);
    ASSERT_EQ(still.width, before.width);
    const int unkeyed = differingIn(before, still, run);
    // What the keys must change, which a picture can show: beyond three times the change without
    // them, in an area of so many sampled pixels.
    const int sampled = samplesIn(still, run);
    const int needed = std::max(run.minDiffering, 3 * unkeyed + 1);
    ASSERT_LE(needed, sampled) << "the area changes as much without the keys (" << unkeyed << " of " << sampled
                               << " sampled pixels)";
    // Then the keys, held until the picture has changed well beyond that. How far a module's
    // object moves in a second depends on the frame rate (the ship's pushes scale with the
    // frame's length), so a loaded machine only takes longer or shorter to get there.
    for (KeySym key : run.keys)
        ASSERT_TRUE(display.sendKey(window, key, true));
    int keyed = 0;
    const auto keysDeadline = clock::now() + std::chrono::seconds(60);
    while (keyed < needed && nextFrame(keysDeadline))
        keyed = differingIn(still, next, run);
    for (KeySym key : run.keys)
        display.sendKey(window, key, false);
    EXPECT_GE(keyed, run.minDiffering) << program.text;
    EXPECT_GT(keyed, 3 * unkeyed) << "the picture changes as much without the keys";

    if (run.endByClosing)
        ASSERT_TRUE(display.closeWindow(window));
    else
        ASSERT_TRUE(display.sendKey(window, XK_Escape, true));
    const bool ended = waitFor([&] { return program.poll(); });
    if (!run.endByClosing)
        display.sendKey(window, XK_Escape, false);
    ASSERT_TRUE(ended) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.soundFileFaults(), 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
    EXPECT_EQ(bareNumberLines(program.text), 0) << program.text;
}

TEST(ModuleProgram, OstraneFliesTheShipAndEndsOnEsc)
{
    // The ship comes into the lower middle of the view; UP and LEFT pitch and roll it. Rocks pass
    // all the time, darker than the ship.
    runModule({"initOstrane();", "Ostrane running: ship ready.", {XK_Up, XK_Left}, 1.5, {0.25, 0.65, 0.75, 0.95},
               200, false, 150});
}

TEST(ModuleProgram, Solwind2DrivesTheCarAndEndsOnEsc)
{
    // The car stands in the lower middle of the view; UP and LEFT drive it round.
    runModule({"initSolwind2();", "Solwind2 running: car ready.", {XK_Up, XK_Left}, 1.5, {0.2, 0.5, 0.8, 0.95},
               300});
}

TEST(ModuleProgram, VoskRunsTheCharacterAndEndsOnEsc)
{
    // The character falls onto the ground and stands in the middle of the view, a low block across
    // its way ahead; W runs it over the block, which leaves the view (its left part is watched:
    // the limbs swing anyway).
    runModule({"initVosk();", "Vosk running: character ready.", {XK_w}, 1.5, {0.3, 0.55, 0.43, 0.65}, 80});
}

TEST(ModuleProgram, LoadingTestLoadsTheLevelFliesOverItAndEndsWhenClosed)
{
    // The castle stands in the middle of the view; W flies the camera towards it. The module binds
    // no quit key: the window is closed.
    runModule({"loadingTest();", "Loading test: level loaded, 3 giants.", {XK_w}, 1.0, {0.25, 0.3, 0.75, 0.7}, 300,
               true});
}

} // namespace moduleProgramTests
