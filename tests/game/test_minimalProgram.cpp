// The built program starting the minimal game on a display of its own, as a user runs it: the
// window shows the boxes, and ESC ends the program cleanly after the game unwound its scene.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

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

// The program running in a folder, its output collected as it comes.
class cRunningProgram {
public:
    cRunningProgram(const std::string& folder, const std::string& display, const char* argument = nullptr)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        child = fork();
        if (child == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            if (chdir(folder.c_str()) != 0)
                _exit(126);
            execl("./kovrane", "kovrane", argument, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        output = fds[0];
        fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
    }
    ~cRunningProgram()
    {
        if (child > 0 && exitCode == -2) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (output >= 0)
            close(output);
    }

    // Reads what has come; true once the program has ended (exitCode then holds its code, -1
    // when it did not exit by itself).
    bool poll()
    {
        char buffer[512];
        ssize_t count;
        while ((count = read(output, buffer, sizeof(buffer))) > 0)
            text.append(buffer, static_cast<size_t>(count));
        if (exitCode != -2)
            return true;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) != child)
            return false;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        while ((count = read(output, buffer, sizeof(buffer))) > 0)
            text.append(buffer, static_cast<size_t>(count));
        return true;
    }

    int count(const std::string& line) const
    {
        int n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }

    pid_t child = -1;
    int output = -1;
    int exitCode = -2;   // still running
    std::string text;
};

// Waits for the condition, checking every 50 ms, for at most a minute: the software
// renderer of a loaded machine may take long, but a program that hangs must not hang the test.
template <class F> bool waitFor(F condition)
{
    for (int i = 0; i < 1200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool differs(uint32_t a, uint32_t b)
{
    auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    return std::abs(channel(a, 16) - channel(b, 16)) + std::abs(channel(a, 8) - channel(b, 8)) +
               std::abs(channel(a, 0) - channel(b, 0)) > 24;
}

constexpr char READY_LINE[] = "Minimal game running: 8 boxes.";
constexpr char KILLED_LINE[] = "Minimal game unwound.";

// Also with the crash report installed: the exceptions it unmasks stay out of the drivers. That
// run taps ESC (pressed and released at once, between two frames) instead of holding it.
class MinimalProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(MinimalProgram, ShowsTheBoxesAndEndsCleanlyOnEsc)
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

    cRunningProgram program(folder.path, display.name, GetParam());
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

    const bool tap = GetParam() != nullptr;
    ASSERT_TRUE(display.sendKey(window, XK_Escape, true));
    if (tap)
        display.sendKey(window, XK_Escape, false);
    const bool ended = waitFor([&] { return program.poll(); });
    if (!tap)
        display.sendKey(window, XK_Escape, false);
    ASSERT_TRUE(ended) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count(KILLED_LINE), 1) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
    EXPECT_EQ(program.count("MSG Video driver: x11, window system: X11\n"), 1) << program.text;
}

INSTANTIATE_TEST_SUITE_P(Switches, MinimalProgram, ::testing::Values(nullptr, "-report"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param ? "WithReport" : "Plain");
                         });

} // namespace
