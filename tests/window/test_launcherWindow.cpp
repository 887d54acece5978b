// The launcher's window: what a user gets when the program starts, in-process and as the built
// program.

#include "engine/implementation/kernel/cMain.h"

#include "support/cTempFolder.h"
#include "support/programRun.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct tSeenWindow {
    bool seen = false;
    std::string title;
    int width = 0;
    int height = 0;
    int visibleWindows = 0;
};

// Looks at the desktop's windows the moment the quit request arrives, inside the main loop.
int watchQuit(void* userdata, SDL_Event* event)
{
    if (event->type != SDL_QUIT)
        return 0;
    auto* seen = static_cast<tSeenWindow*>(userdata);
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN))
            continue;
        ++seen->visibleWindows;
        seen->seen = true;
        seen->title = SDL_GetWindowTitle(window);
        SDL_GetWindowSize(window, &seen->width, &seen->height);
    }
    return 0;
}

TEST(LauncherWindow, EngineWithoutGameOpensA1024x768WindowTitledKovrane)
{
    // An interrupt that arrived before the loop ends it at its first pass, after the set-up.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    tSeenWindow seen;
    SDL_AddEventWatch(watchQuit, &seen);
    std::raise(SIGINT);

    cMain launcher(9);
    launcher.run();

    SDL_DelEventWatch(watchQuit, &seen);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.visibleWindows, 1);
    EXPECT_EQ(seen.title, "Kovrane");
    EXPECT_EQ(seen.width, 1024);
    EXPECT_EQ(seen.height, 768);
    EXPECT_EQ(launcher.perspective, nullptr);
    EXPECT_EQ(launcher.view, nullptr);
}

class KovraneProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* binary = std::getenv("KV_BINARY_DIR");
        program = binary ? std::string(binary) + "/kovrane" : "";
        if (program.empty() || !std::filesystem::exists(program))
            GTEST_SKIP() << "kovrane is not built (KV_BINARY_DIR)";
        std::filesystem::copy_file(program, folder / "kovrane");
        folder.write("init", "soundTest");
    }

    cTempFolder folder;
    std::string program;
};

constexpr char NO_GAME_LINE[] = "No game module for game number";

TEST_F(KovraneProgram, SoundTestOpensTheWindowAndEndsCleanlyOnInterrupt)
{
    // The line comes once the window and its device exist.
    const programRun::tRun result = programRun::runUntil(folder.path, "./kovrane", NO_GAME_LINE, SIGINT);
    EXPECT_NE(result.output.find(NO_GAME_LINE), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Couldn't create Device!"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("ASSERT"), std::string::npos) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST_F(KovraneProgram, WithoutAGraphicsDeviceItEndsWithAnErrorAndAFailureCode)
{
    // The dummy video driver has no OpenGL: no window, no device.
    const programRun::tRun result = programRun::run("cd '" + folder.path + "' && SDL_VIDEODRIVER=dummy ./kovrane");
    EXPECT_NE(result.output.find("Couldn't create Device!\nError code: "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("GPU driver: "), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find(NO_GAME_LINE), std::string::npos) << result.output;
    EXPECT_EQ(result.exitCode, 1) << result.output;
}

} // namespace
