// The racing game's split screen as the built program draws it on a display of its own: the
// sample race started at once with `splitScreen = 1`, the first player's car (blue) in the upper
// half and the second player's (yellow) in the lower half, each behind its car on the road and in
// its own proportions; the race screen over the whole window, its standings leaving most of the
// upper half free. The picture is kept under the build folder
// ("screenshots/cindervale/split_screen_program.ppm").

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "lockstepDriver.h"
#include "programOnDisplay.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace cindervaleSplitScreenProgramTests {

// The most of the program's frames (50 a second) the test waits for the race, and for its
// cameras to settle behind the cars.
constexpr int LIMIT_FRAMES = 500;

// The share of the pixels of a rectangle (fractions of the picture) that pass the test, every
// second pixel each way.
double share(const cXvfbDisplay::tShot& s, double x0, double y0, double x1, double y1,
             const std::function<bool(int, int, int)>& test)
{
    int hits = 0, all = 0;
    for (int y = static_cast<int>(s.height * y0); y < static_cast<int>(s.height * y1); y += 2)
        for (int x = static_cast<int>(s.width * x0); x < static_cast<int>(s.width * x1); x += 2, ++all) {
            const uint32_t p = s.at(x, y);
            hits += test((p >> 16) & 255, (p >> 8) & 255, p & 255) ? 1 : 0;
        }
    return all > 0 ? static_cast<double>(hits) / all : 0.0;
}

bool road(int r, int g, int b) { return r > 40 && r < 170 && std::max({r, g, b}) - std::min({r, g, b}) <= 12; }
// The sample car's paints 01 and 05, lit or in shade.
bool blue(int r, int g, int b) { return b > 100 && b > r + 50 && b > g + 40; }
bool yellow(int r, int g, int b) { return r > 120 && g > 100 && r > b + 70 && g > b + 60; }
// The blue paint without the sky's lighter blue.
bool paintBlue(int r, int g, int b) { return blue(r, g, b) && r < 110; }
// The race screen's dark panels (the sky's blue is far lighter, the cars' shadows have no blue).
bool panel(int r, int g, int b) { return r < 40 && g < 45 && b < 55 && b >= r + 5; }

// The widest row of the car's paint in the middle of the half (top at y0, height 0.5), against the
// half's height: a car drawn in the half's own proportions is as wide against it as a single view's
// car against the window's height (0.46 behind the sample car), one drawn with the whole window's
// proportions twice as wide.
double widthToHeight(const cXvfbDisplay::tShot& s, double y0, const std::function<bool(int, int, int)>& paint)
{
    int widest = 0;
    for (int y = static_cast<int>(s.height * y0); y < static_cast<int>(s.height * (y0 + 0.5)); ++y) {
        int n = 0;
        for (int x = static_cast<int>(s.width * 0.3); x < static_cast<int>(s.width * 0.7); ++x) {
            const uint32_t p = s.at(x, y);
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            n += paint(r, g, b) ? 1 : 0;
        }
        widest = std::max(widest, n);
    }
    return widest / (s.height * 0.5);
}

// How far down the upper half (0 its top, 1 the middle of the window) the race screen's panels of
// the upper left reach: the position and the standings.
double standingsReach(const cXvfbDisplay::tShot& s)
{
    const int half = s.height / 2, edge = static_cast<int>(s.width * 0.3);
    for (int y = half - 1; y >= 0; --y) {
        int n = 0;
        for (int x = 0; x < edge; ++x) {
            const uint32_t p = s.at(x, y);
            n += panel((p >> 16) & 255, (p >> 8) & 255, p & 255) ? 1 : 0;
        }
        if (n >= edge / 5)
            return static_cast<double>(y + 1) / half;
    }
    return 0.0;
}

struct tHalf {
    double roadLeft, roadRight, car;
};

// A half of the window (top at y0, height 0.5): the road on both sides of its player's car, the
// car in its lower middle (its paint and the shade of its back).
tHalf half(const cXvfbDisplay::tShot& s, double y0, const std::function<bool(int, int, int)>& paint)
{
    return {share(s, 0.32, y0 + 0.3, 0.37, y0 + 0.45, road), share(s, 0.65, y0 + 0.3, 0.78, y0 + 0.45, road),
            share(s, 0.42, y0 + 0.28, 0.58, y0 + 0.4, paint)};
}

bool shows(const tHalf& h) { return h.roadLeft > 0.5 && h.roadRight > 0.5 && h.car > 0.2; }

std::string text(const tHalf& h)
{
    return "road " + std::to_string(h.roadLeft) + " / " + std::to_string(h.roadRight) + ", car " +
           std::to_string(h.car);
}

TEST(CindervaleSplitScreenProgram, EachHalfShowsItsPlayersCarOnTheRoad)
{
    cProgramOnDisplay run("initCindervale", "data/cindervale");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    // The sample race at once, in split screen (the first line of a key wins).
    run.folder.write("ini/options.ini", "menu = 0\nmenuSkip = 1\nsplitScreen = 1\n" + run.folder.read("ini/options.ini"));
    // On the program's frames: the race does not run on while the test looks at its pictures.
    ASSERT_TRUE(run.start("Cindervale started at 1024 x 576.", lockstepArguments({"-report"}), "Torvex"))
        << run.output();
    cRunningProgram& program = *run.program;
    cLockstepDriver frames(run.display, program, run.window);
    ASSERT_TRUE(frames.until([&] { return program.count("Race on <levels/oval_01.kvl> assembled: 4 cars.") > 0; },
                             LIMIT_FRAMES))
        << program.text;

    // The chase cameras settle behind their cars within the first frames. Each half shows its
    // own car only: the second player's yellow car stands beside and behind the first player's on
    // the grid, not in its place.
    cXvfbDisplay::tShot shot;
    const auto ownCars = [](const cXvfbDisplay::tShot& s) {
        return shows(half(s, 0.0, blue)) && shows(half(s, 0.5, yellow)) && half(s, 0.0, yellow).car < 0.02 &&
               half(s, 0.5, blue).car < 0.02;
    };
    const bool seen = frames.untilShows(ownCars, LIMIT_FRAMES, &shot);
    keepShot(shot, "cindervale", "split_screen_program");
    EXPECT_TRUE(seen) << "upper half: " << text(half(shot, 0.0, blue)) << ", yellow " << half(shot, 0.0, yellow).car
                      << "; lower half: " << text(half(shot, 0.5, yellow)) << ", blue " << half(shot, 0.5, blue).car;
    // Each car in its half's proportions; the standings (four cars) end in the upper two thirds of
    // the upper half.
    EXPECT_LT(widthToHeight(shot, 0.0, paintBlue), 0.6);
    EXPECT_LT(widthToHeight(shot, 0.5, yellow), 0.6);
    EXPECT_GT(widthToHeight(shot, 0.0, paintBlue), 0.3);
    EXPECT_GT(widthToHeight(shot, 0.5, yellow), 0.3);
    EXPECT_LT(standingsReach(shot), 0.67);

    ASSERT_TRUE(frames.closeWindow()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
    EXPECT_EQ(program.count("Split screen without both players' cars"), 0) << program.text;
}

} // namespace cindervaleSplitScreenProgramTests
