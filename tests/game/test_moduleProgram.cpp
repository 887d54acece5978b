// The built program starting each small module on a display of its own, as a user runs it on
// the sample content: the window shows the module's scene, the module's keys move its object
// (two pictures differ where it is), and ESC or closing the window ends the program cleanly.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "runningProgram.h"
#include "xvfbDisplay.h"

#include "support/cTempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct tModuleRun {
    const char* command;      // the start-up command in `init`
    const char* readyLine;    // what the module logs once its scene is built
    std::vector<KeySym> keys; // held together while the object moves
    double holdSeconds;
    // Where the object is, in fractions of the window: x0, y0, x1, y1.
    double area[4];
    int minDiffering;         // pixels (every fourth row and column) that must change there
    bool endByClosing = false;  // the window is closed instead of ESC
};

// How many sampled pixels of the area differ between the two pictures.
int differingIn(const cXvfbDisplay::tShot& a, const cXvfbDisplay::tShot& b, const double* area)
{
    int count = 0;
    for (int y = int(area[1] * a.height); y < int(area[3] * a.height); y += 4)
        for (int x = int(area[0] * a.width); x < int(area[2] * a.width); x += 4)
            count += differs(a.at(x, y), b.at(x, y)) ? 1 : 0;
    return count;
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

void runModule(const tModuleRun& run)
{
    const char* binary = std::getenv("KV_BINARY_DIR");
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!binary || !source || !std::filesystem::exists(std::string(binary) + "/kovrane"))
        GTEST_SKIP() << "kovrane is not built (KV_BINARY_DIR)";
    cXvfbDisplay display(1920, 1080);
    if (!display.display)
        GTEST_SKIP() << "no virtual framebuffer server";

    cTempFolder folder;
    std::filesystem::copy(std::filesystem::path(source) / "data" / "modules", folder.path,
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(std::string(binary) + "/kovrane", folder / "kovrane");
    folder.write("init", run.command);

    cRunningProgram program(folder.path, display.name);
    ASSERT_TRUE(waitFor([&] { return program.poll() || program.count(run.readyLine) > 0; })) << program.text;
    ASSERT_EQ(program.exitCode, -2) << program.text;
    Window window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = display.findWindow("Kovrane")) != 0 || program.poll(); }))
        << program.text;
    ASSERT_NE(window, 0u) << program.text;

    cXvfbDisplay::tShot before;
    ASSERT_TRUE(waitFor([&] {
        before = display.capture(window);
        return before.width >= 64 && showsSomething(before, run.area);
    })) << program.text;

    for (KeySym key : run.keys)
        ASSERT_TRUE(display.sendKey(window, key, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(int(run.holdSeconds * 1000)));
    cXvfbDisplay::tShot after = display.capture(window);
    for (KeySym key : run.keys)
        display.sendKey(window, key, false);
    ASSERT_EQ(after.width, before.width);
    EXPECT_GE(differingIn(before, after, run.area), run.minDiffering) << program.text;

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
}

TEST(ModuleProgram, OstraneFliesTheShipAndEndsOnEsc)
{
    // The ship fills the lower middle of the view; UP and LEFT pitch and roll it.
    runModule({"initOstrane();", "Ostrane running: ship ready.", {XK_Up, XK_Left}, 1.5, {0.25, 0.65, 0.75, 0.95},
               200});
}

TEST(ModuleProgram, Solwind2DrivesTheCarAndEndsOnEsc)
{
    // The car stands in the lower middle of the view; UP and LEFT drive it round.
    runModule({"initSolwind2();", "Solwind2 running: car ready.", {XK_Up, XK_Left}, 1.5, {0.2, 0.5, 0.8, 0.95},
               300});
}

TEST(ModuleProgram, LoadingTestLoadsTheLevelFliesOverItAndEndsWhenClosed)
{
    // The castle stands in the middle of the view; W flies the camera towards it. The module binds
    // no quit key: the window is closed.
    runModule({"loadingTest();", "Loading test: level loaded, 3 giants.", {XK_w}, 1.0, {0.25, 0.3, 0.75, 0.7}, 300,
               true});
}

} // namespace
