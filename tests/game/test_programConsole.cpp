// What the built program tells a user on its console at start-up, run off-screen on a copy of
// the sample content (or on none): what draws, whether sound plays, and where content was
// looked for. The sound libraries' own messages stay out of it.

#include "support/cTempFolder.h"
#include "support/programRun.h"
#include "support/sampleContentCopy.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace programConsoleTests {

constexpr char READY_LINE[] = "Minimal game running: 8 boxes.";

class ProgramConsole : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* binary = std::getenv("KV_BINARY_DIR");
        source = std::getenv("KV_SOURCE_DIR") ? std::getenv("KV_SOURCE_DIR") : "";
        if (!binary || source.empty() || !std::filesystem::exists(std::string(binary) + "/kovrane"))
            GTEST_SKIP() << "kovrane is not built (KV_BINARY_DIR)";
        std::filesystem::copy_file(std::string(binary) + "/kovrane", folder / "kovrane");
        folder.write("init", "minimalApplication");
    }

    // Runs the minimal game until it is up, then asks it to stop.
    programRun::tRun runGame(const std::string& environment)
    {
        return programRun::runUntil(folder.path, "env " + environment + " ./kovrane", READY_LINE, SIGTERM);
    }

    std::string source;
    cTempFolder folder;
};

TEST_F(ProgramConsole, SaysWhatDrawsAndWhySoundIsOffWithoutTheSoundLibrariesNoise)
{
    copySampleContent(std::filesystem::path(source) / "data", folder.path, std::filesystem::copy_options::skip_existing);
    // An ALSA output that cannot open anywhere: the library complains about its configuration.
    const programRun::tRun result = runGame("ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH=" + folder / "missing/alsa.conf");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::vector<std::string> lines = programRun::linesOf(result.output);
    const auto count = [&](const std::string& start) {
        int n = 0;
        for (const std::string& line : lines)
            n += line.rfind(start, 0) == 0;
        return n;
    };
    EXPECT_EQ(count("MSG Video driver: offscreen, window system: none"), 1) << result.output;
    EXPECT_EQ(count("MSG OpenGL renderer: llvmpipe"), 1) << result.output;
    EXPECT_EQ(count("MSG Sound is off: no audio device was found, the game runs silent (ALSA: "), 1) << result.output;
    EXPECT_EQ(result.output.find("DirectSound"), std::string::npos) << result.output;
    EXPECT_EQ(count("ALSA lib"), 0) << result.output;
    EXPECT_EQ(count("AL lib"), 0) << result.output;
    EXPECT_EQ(count("ERR Minimal game content"), 0) << result.output;
}

TEST_F(ProgramConsole, NamesTheSoundDeviceThatPlays)
{
    copySampleContent(std::filesystem::path(source) / "data", folder.path, std::filesystem::copy_options::skip_existing);
    const programRun::tRun result = runGame("ALSOFT_DRIVERS=null");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("\nMSG Sound device: "), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Sound is off"), std::string::npos) << result.output;
}

// Started where there is no content (as from the repository's root): the game says which files
// it missed in which folder, and still runs on the error resources.
TEST_F(ProgramConsole, MissingContentNamesTheWorkingFolder)
{
    const programRun::tRun result = runGame("ALSOFT_DRIVERS=null");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string expected = "ERR Minimal game content not found in the working folder " +
                                 std::filesystem::canonical(folder.path).string() +
                                 ": shaders/box.shader, ini/material/box.ini, textures/box.tga.";
    EXPECT_NE(result.output.find(expected), std::string::npos) << result.output;
}

} // namespace programConsoleTests
