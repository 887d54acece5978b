// The built program started as a user starts it: a copy with a trailer, or beside an `init` file.

#include "startupFixtures.h"
#include "support/programRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace startupFixtures;

namespace {

std::string binaryDir()
{
    const char* dir = std::getenv("KV_BINARY_DIR");
    return dir ? dir : "";
}

std::string quote(const std::string& text)
{
    return "'" + text + "'";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using programRun::run;
using programRun::runUntil;
using programRun::tRun;

const char kNoGameLine[] = "No game module for game number";
// What the level editor logs when it could not ask for a level ("initEditor" without a level and
// without a dialog program), before it ends with 1.
const char kEditorAskedLine[] = "Error occurred during win32FileDialog::getFileName";
const char kNoDialogLine[] = "No file dialog: install zenity (or kdialog) to choose files.";

class StartupProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = binaryDir() + "/kovrane";
        tool = binaryDir() + "/append-trailer";
        if (binaryDir().empty() || !std::filesystem::exists(program) || !std::filesystem::exists(tool))
            GTEST_SKIP() << "kovrane and append-trailer are not built (KV_BINARY_DIR)";
    }

    // A runnable copy of the program with the given bytes appended.
    std::string copyWith(const std::vector<tEntry>& entries)
    {
        const std::string image = readFile(program);
        const std::string copy = folder.write("kovrane", buildTrailerFile(image, entries).bytes);
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
        return copy;
    }

    // The command run with no dialog program to find (a PATH of an empty folder): the editor's
    // question for a level fails the same whether or not the machine has zenity or kdialog.
    std::string withoutDialogProgram(const std::string& command)
    {
        std::filesystem::create_directories(folder / "no-dialog");
        return "PATH=" + quote(folder / "no-dialog") + " " + command;
    }

    cTempFolder folder;
    std::string program;
    std::string tool;
};

} // namespace

TEST_F(StartupProgram, ToolAppendsTheExactTrailerLayout)
{
    const std::string source = folder.write("source", "0123456789");
    const std::string copy = folder / "copy";
    ASSERT_EQ(std::system((quote(tool) + " " + quote(source) + " " + quote(copy) + " 'initBrastel2();'").c_str()), 0);

    // A 15-character command gives a 36-byte trailer whose data sits 13 bytes after its start.
    std::string expected = "0123456789";
    putWord(expected, 10 + 13);
    putWord(expected, 15);
    expected += std::string("init", 5);
    expected += "initBrastel2();";
    putWord(expected, 36);
    expected += "KVRA";
    EXPECT_EQ(readFile(copy), expected);
    EXPECT_EQ(readFile(source), "0123456789");
}

TEST_F(StartupProgram, ToolRefusesAnOverlongEntryName)
{
    const std::string source = folder.write("source", "x");
    const std::string command = quote(tool) + " " + quote(source) + " " + quote(folder / "copy") + " editor " +
                                std::string(64, 'n') + " data";
    EXPECT_NE(run(command).exitCode, 0);
}

TEST_F(StartupProgram, CopyWithTrailerStartsItsCommand)
{
    // The tools read their arguments from the program's own command line, not from the
    // trailer's command.
    const struct {
        std::vector<std::string> arguments;   // init command, then name and text pairs
        const char* printed;
        int exitCode;
    } cases[] = {
        {{"kvo2kvb car.kvo car.kvb", "readme", "not read", "notes", ""}, "kvo2kvb\nSRC:options=race.ini\nDST:\n", 1},
        {{"initGeomOpt"}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const std::string copy = folder / "kovrane";
        std::string command = quote(tool) + " " + quote(program) + " " + quote(copy);
        for (const std::string& argument : c.arguments)
            command += " " + quote(argument);
        ASSERT_EQ(std::system(command.c_str()), 0);
        folder.write("init", "initVosk");   // never read: the trailer has the command
        const tRun result = run(quote(copy) + " options=race.ini");
        EXPECT_NE(result.output.find(c.printed), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("Vosk"), std::string::npos) << result.output;
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    }
}

TEST_F(StartupProgram, InitFileBesideAPlainCopy)
{
    std::filesystem::copy_file(program, folder / "kovrane");
    folder.write("init", "initEditor\n");
    const tRun result = run(withoutDialogProgram(quote(folder / "kovrane")));
    // The level editor asks for a level; without a dialog program to ask with, it ends with 1.
    EXPECT_NE(result.output.find(kEditorAskedLine), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(kNoDialogLine), std::string::npos) << result.output;
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(StartupProgram, NoInitFoundEndsWithFailure)
{
    std::filesystem::copy_file(program, folder / "kovrane");
    const tRun result = run(quote(folder / "kovrane"));
    EXPECT_EQ(result.output, "No init found!\n");
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(StartupProgram, UnknownCommandSaysWhatWasReadAndEndsWithFailure)
{
    std::filesystem::copy_file(program, folder / "kovrane");
    folder.write("init", "initBrastel\n");
    const tRun result = run(quote(folder / "kovrane"));
    EXPECT_EQ(result.output.rfind("Unknown start-up command \"initBrastel\\n\" (read from " + (folder / "init") + ")", 0),
              0u)
        << result.output;
    EXPECT_NE(result.output.find("  initBrastel()"), std::string::npos) << result.output;
    EXPECT_EQ(result.exitCode, 1);
}

// "--help" and "--version" answer and end; any other word leaves the start-up as it is.
TEST_F(StartupProgram, HelpAndVersionPrintAndEndWithoutStartingTheCommand)
{
    std::filesystem::copy_file(program, folder / "kovrane");
    folder.write("init", "initEditor");
    const struct {
        const char* arguments;
        std::vector<std::string> printed;
        int exitCode;
    } cases[] = {
        {"--help", {"Kovrane 0.", "\nUsage: kovrane [-report] [-logdaemon] [options=<file>]", "\n  minimalApplication ", "\n  editor ",
                    "\n  -report ", "\n  -logdaemon ", "\n  options=<file> ", "\n  -lockstep[=<n>] ", "\n  -seed=<n> ",
                    "\n  --version "}, 0},
        {"-report --version", {"Kovrane 0."}, 0},
        // The editor starts, finds no level to edit and ends with 1.
        {"--helpful options=--help", {kEditorAskedLine}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const tRun result = run(withoutDialogProgram(quote(folder / "kovrane") + " " + c.arguments));
        for (const std::string& text : c.printed)
            EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
        EXPECT_EQ(result.output.find(kEditorAskedLine) == std::string::npos,
                  c.printed[0].find(kEditorAskedLine) == std::string::npos);
        EXPECT_EQ(result.exitCode, c.exitCode);
    }
}

TEST_F(StartupProgram, OverlongEntryNameEndsWithFailure)
{
    folder.write("init", "initEditor");
    const std::string copy = copyWith({{std::string(64, 'n'), "x"}, {"init", "initVosk"}});
    const tRun result = run(quote(copy));
    EXPECT_EQ(result.output, "Error reading file name\n");
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(StartupProgram, DamagedTrailerIsReportedAndIgnored)
{
    folder.write("init", "initEditor");
    std::string image = readFile(program);
    tTrailerFile file = buildTrailerFile(image, {{"init", "initVosk"}});
    setWord(file.bytes, file.bytes.size() - 8, 0xFFFFFF00u);   // total length past the file's start
    const std::string copy = folder.write("kovrane", file.bytes);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const tRun result = run(withoutDialogProgram(quote(copy)));
    EXPECT_NE(result.output.find("Damaged start-up trailer"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(kEditorAskedLine), std::string::npos) << result.output;
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(StartupProgram, GameRunsItsMainLoopUntilInterrupted)
{
    // "soundTest" has no game module; "initQuorrin" is the empty game. Both run the engine's
    // main loop with the window until SIGINT or SIGTERM closes it, also with the crash report
    // installed: a requested stop is no crash, and the driver's start-up does not trap.
    const struct {
        const char* command;
        int signal;
        bool withGame;
        const char* switches;
    } cases[] = {
        {"soundTest", SIGINT, false, ""},
        {"initQuorrin", SIGTERM, true, ""},
        {"soundTest", SIGINT, false, " -report"},
        {"initQuorrin", SIGTERM, true, " -report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + c.switches);
        const std::string copy = folder / "kovrane";
        // A helper the last run forked may still map the old copy, and a mapped program cannot
        // be written over: unlink it and copy afresh.
        std::filesystem::remove(copy);
        std::filesystem::copy_file(program, copy);
        folder.write("init", c.command);
        const std::string marker = c.withGame ? "StartDir:" : kNoGameLine;
        const tRun result = runUntil(folder.path, quote(copy) + c.switches, marker, c.signal);
        EXPECT_NE(result.output.find("StartDir: "), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find(kNoGameLine) != std::string::npos, !c.withGame) << result.output;
        EXPECT_EQ(result.output.find("crash report"), std::string::npos) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
}

// The program crashes inside a library call of its frame (a preloaded library makes the swap
// fault): the report names that fault and the function that caused it, and the engine's
// frames that led there by their function names.
TEST_F(StartupProgram, ReportSwitchReportsTheCrashThatHappened)
{
    const std::string injection = binaryDir() + "/libkv_crash_injection.so";
    ASSERT_TRUE(std::filesystem::exists(injection));
    const std::string copy = folder / "kovrane";
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
    folder.write("init", "soundTest");
    const char* preloaded = std::getenv("LD_PRELOAD");
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    // The sanitizer runtime would insist on coming first in the preload list.
    const std::string environment = "LD_PRELOAD=" + quote(std::string(preloaded ? preloaded : "") + " " + injection) +
                                    " ASAN_OPTIONS=" + quote(std::string(asanOptions ? asanOptions : "") +
                                                             ":verify_asan_link_order=0") +
                                    " KV_CRASH_AFTER_FRAMES=3";
    const tRun result = run("cd " + quote(folder.path) + " && " + environment + " timeout 120 " + quote(copy) + " -report");
    EXPECT_EQ(result.exitCode, 1) << result.output;

    const size_t start = result.output.find("Kovrane crash report start");
    ASSERT_NE(start, std::string::npos) << result.output;
    const std::vector<std::string> lines = programRun::linesOf(result.output.substr(start));
    ASSERT_GT(lines.size(), 5u) << result.output;
    EXPECT_EQ(lines[1], "Unhandled exception: ");
    EXPECT_EQ(lines[2], "EXCEPTION_ACCESS_VIOLATION");
    EXPECT_NE(lines[3].find("crashInjectedIntoTheSwap"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("libkv_crash_injection.so+0x"), std::string::npos) << lines[3];
    const auto frameOf = [&](const char* function) {
        for (size_t i = 4; i < lines.size(); ++i)
            if (lines[i].find(function) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(frameOf("platform::swapGLWindow(platform::tWindow*)")) << result.output;
    EXPECT_TRUE(frameOf("cScheduler::run()")) << result.output;
    EXPECT_EQ(lines.back(), "Kovrane crash report end");
}
