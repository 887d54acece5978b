// The built program reads the options file that start-up names, on the sample content in a
// folder of its own: the sample's "ini/options.ini", or the file "options=" names.

#include "support/cTempFolder.h"
#include "support/programRun.h"
#include "support/sampleContentCopy.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace optionsProgramTests {

using programRun::runUntil;

constexpr char READY_LINE[] = "Minimal game running: 8 boxes.";

class OptionsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* binary = std::getenv("KV_BINARY_DIR");
        const char* source = std::getenv("KV_SOURCE_DIR");
        if (!binary || !source || !std::filesystem::exists(std::string(binary) + "/kovrane"))
            GTEST_SKIP() << "kovrane is not built (KV_BINARY_DIR)";
        copySampleContent(std::filesystem::path(source) / "data", folder.path);
        std::filesystem::copy_file(std::string(binary) + "/kovrane", folder / "kovrane");
        folder.write("init", "minimalApplication");
    }

    // The program until its game runs, then stopped as a user stops it.
    programRun::tRun start(const std::string& arguments)
    {
        return runUntil(folder.path, "./kovrane " + arguments, READY_LINE, SIGTERM);
    }

    cTempFolder folder;
};

TEST_F(OptionsProgram, TheSampleOptionsAreReadAndTurnVerticalSyncOn)
{
    const programRun::tRun run = start("");
    EXPECT_NE(run.output.find("Options read from <ini/options.ini>."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Vertical sync on."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(READY_LINE), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(OptionsProgram, TheFileNamedOnTheCommandLineIsTheOneRead)
{
    folder.write("ini/quiet.ini", "verticalSync = 0\n");
    const programRun::tRun run = start("options=quiet.ini");
    EXPECT_NE(run.output.find("Options read from <ini/quiet.ini>."), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Vertical sync on."), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Failed to open"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

} // namespace optionsProgramTests
