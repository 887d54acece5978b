// The built program starting the minimal game on a display of its own, as a user runs it: the
// window shows the boxes, and ESC ends the program cleanly after the game unwound its scene.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "runningProgram.h"
#include "xvfbDisplay.h"

#include "support/cTempFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char READY_LINE[] = "Minimal game running: 8 boxes.";
constexpr char KILLED_LINE[] = "Minimal game unwound.";

TEST(MinimalProgram, ShowsTheBoxesAndEndsCleanlyOnEsc)
{
    const char* binary = std::getenv("KV_BINARY_DIR");
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!binary || !source || !std::filesystem::exists(std::string(binary) + "/kovrane"))
        GTEST_SKIP() << "kovrane is not built (KV_BINARY_DIR)";
    cXvfbDisplay display(1920, 1080);
    if (!display.display)
        GTEST_SKIP() << "no virtual framebuffer server";

    cTempFolder folder;
    std::filesystem::copy(std::filesystem::path(source) / "data", folder.path,
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(std::string(binary) + "/kovrane", folder / "kovrane");
    folder.write("init", "minimalApplication");

    cRunningProgram program(folder.path, display.name);
    ASSERT_TRUE(waitFor([&] { return program.poll() || program.count(READY_LINE) > 0; })) << program.text;
    ASSERT_EQ(program.exitCode, -2) << program.text;
    Window window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = display.findWindow("Kovrane")) != 0 || program.poll(); }))
        << program.text;
    ASSERT_NE(window, 0u) << program.text;

    // The nearest boxes stand in the middle of the view; nothing reaches its right or top
    // quarter, where the background shows. Frames keep coming: wait for one with the boxes.
    cXvfbDisplay::tShot shot;
    const bool boxesShown = waitFor([&] {
        shot = display.capture(window);
        if (shot.width < 64 || shot.height < 64)
            return false;
        const uint32_t background = shot.at(shot.width * 9 / 10, shot.height / 10);
        return differs(shot.at(shot.width / 2, shot.height / 2), background);
    });
    ASSERT_TRUE(boxesShown) << program.text;
    EXPECT_EQ(shot.width, 1024);
    EXPECT_EQ(shot.height, 768);
    const uint32_t background = shot.at(shot.width * 9 / 10, shot.height / 10);
    int boxPixels = 0, shades = 0, strays = 0;
    uint32_t lastShade = background;
    for (int y = 0; y < shot.height; y += 4)
        for (int x = 0; x < shot.width; x += 4) {
            const uint32_t pixel = shot.at(x, y);
            if (!differs(pixel, background))
                continue;
            ++boxPixels;
            if (differs(pixel, lastShade)) {
                ++shades;
                lastShade = pixel;
            }
            if (x >= shot.width * 3 / 4 || y <= shot.height / 4)
                ++strays;
        }
    EXPECT_EQ(strays, 0);
    // A good part of the view is boxes, lit and textured in more than one shade.
    EXPECT_GT(boxPixels, (shot.width / 4) * (shot.height / 4) / 20);
    EXPECT_GT(shades, 10);

    ASSERT_TRUE(display.sendKey(window, XK_Escape, true));
    const bool ended = waitFor([&] { return program.poll(); });
    display.sendKey(window, XK_Escape, false);
    ASSERT_TRUE(ended) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count(KILLED_LINE), 1) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
}

} // namespace
