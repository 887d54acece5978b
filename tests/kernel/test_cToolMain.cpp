// The tool start-up: the built program started with each tool command, and the converters'
// command-line readers.

#include "base/objectFileTestKernel.h"
#include "engine/application/IApplicationDescriptor.h"
#include "engine/application/cToolApplications.h"
#include "engine/application/cToolMain.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cKvbLoader.h"
#include "engine/base/cKvoLoader.h"
#include "support/cCaptureLog.h"
#include "support/cTempFolder.h"
#include "support/programRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using programRun::run;
using programRun::tRun;

namespace {

// Root of the source tree, under which the fixture objects lie. An unset variable gives an empty
// string, as a std::string must not be built from a null pointer.
std::string sourceDir()
{
    const char* dir = std::getenv("KV_SOURCE_DIR");
    return dir ? dir : "";
}

// A folder holding a copy of the program with an `init` file of the tool command beside it.
class ToolProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* binary = std::getenv("KV_BINARY_DIR");
        const std::string program = std::string(binary ? binary : "") + "/kovrane";
        // A skip in SetUp also keeps the test body from running, so a build without the program
        // reports these tests as skipped, not as failed.
        if (!binary || !std::filesystem::exists(program))
            GTEST_SKIP() << "kovrane is not built (KV_BINARY_DIR)";
        // The program takes its command from the `init` file in the folder it is started in, so
        // each test gets a folder and a copy of its own.
        std::filesystem::copy_file(program, folder / "kovrane");
    }

    // Writes the command to `init` and starts the program through the shell. The arguments are
    // passed on as they stand, so names with blanks must come already quoted. The time limit turns
    // a program that hangs into a failing exit code.
    tRun runTool(const std::string& command, const std::string& arguments)
    {
        folder.write("init", command);
        return run("cd '" + folder.path + "' && timeout 120 ./kovrane " + arguments);
    }

    // Folders are listed as well as files. The names are sorted because a directory is read in no
    // fixed order, and the lists are compared element by element.
    std::vector<std::string> filesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path))
            names.push_back(std::filesystem::relative(entry.path(), folder.path).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    cTempFolder folder;
};

} // namespace

TEST_F(ToolProgram, Kvo2KvbWritesAKvbOfTheSameGeometry)
{
    std::ifstream in(sourceDir() + "/tests/base/fixtures/objects/three_surfaces.kvo", std::ios::binary);
    // The iterators copy the bytes unchanged, where reading with >> would drop the white space.
    folder.write("objects/box.kvo", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    const tRun result = runTool("kvo2kvb", "objects/box.kvo objects/box.kvb");
    EXPECT_NE(result.output.find("kvo2kvb\nSRC:objects/box.kvo\nDST:objects/box.kvb\n"), std::string::npos) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;

    cCaptureLog log;
    cObjectFileTestKernel scene;
    // With this root the loaders open the very files the program used, under the same relative
    // names.
    scene.manager.setRootDirectory(folder.path.c_str());
    cKvoLoader kvoLoader;
    cKvbLoader kvbLoader;
    tObjectData expected(kvoLoader.load("objects/box.kvo"));
    tObjectData converted(kvbLoader.load("objects/box.kvb"));
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(converted, nullptr) << log.all();
    // Has to stop the test on failure, since the loop indexes the converted surfaces by the count
    // of the expected ones.
    ASSERT_EQ(converted->surfaces.size(), expected->surfaces.size());
    EXPECT_STREQ(converted->scriptName, expected->scriptName);
    for (size_t s = 0; s < expected->surfaces.size(); ++s) {
        SCOPED_TRACE(s);
        EXPECT_STREQ(converted->surfaces[s].materialName, expected->surfaces[s].materialName);
        cKvoGeometryTightPacked* reference = tightPacked(expected->surfaces[s]);
        // The kvb carries the tangents its writer adds.
        reference->calculateTangents();
        EXPECT_EQ(geometryCornersOf(*tightPacked(converted->surfaces[s])), geometryCornersOf(*reference));
    }
}

TEST_F(ToolProgram, ConverterWithNothingToReadWritesNothingAndFails)
{
    // An opening tag that is never closed, so the file can be read but does not load as an object.
    folder.write("broken.kvo", "<object version=\"1.0\">\n");
    const struct {
        const char* command;
        const char* arguments;
        const char* printed;
        const char* notWritten;
    } cases[] = {
        {"kvo2kvb", "missing.kvo out.kvb", "kvo2kvb\nSRC:missing.kvo\nDST:out.kvb\n", "out.kvb"},
        {"kvo2kvb", "broken.kvo out.kvb", "kvo2kvb\nSRC:broken.kvo\nDST:out.kvb\n", "out.kvb"},
        {"ini2dat", "missing.ini", "ini2dat\nSRC:missing.ini\n", "missing.dat"},
        {"ini2dat", "", "ini2dat\nSRC:\n", ".dat"},
    };
    // An empty source name would lead to a data file named just ".dat", which is why the last case
    // looks for that name.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.arguments);
        const tRun result = runTool(c.command, c.arguments);
        EXPECT_NE(result.output.find(c.printed), std::string::npos) << result.output;
        EXPECT_NE(result.exitCode, 0) << result.output;
        EXPECT_FALSE(folder.exists(c.notWritten));
    }
}

// A converter writes nothing it cannot write whole: damaged or missing input, no input named, or
// an output that is its own input (under another spelling, or through a link) ends it with 1,
// every file as it was and none added.
TEST_F(ToolProgram, ConvertersRefuseDamagedInputAndTheirOwnOutput)
{
    std::ifstream in(sourceDir() + "/tests/base/fixtures/objects/three_surfaces.kvo", std::ios::binary);
    // The braces in the last argument matter: with round brackets the whole line would declare a
    // function instead of a string.
    const std::string object(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    folder.write("box.kvo", object);
    folder.write("cut.kvo", object.substr(0, object.size() / 2));
    folder.write("x.ini", "name=\"castle\"\ncount=12\n");
    folder.write("cut.ini", "name=\"castle\"\ncou");
    folder.write("empty.ini", "");
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    folder.write("noise.ini", std::string("\x13\x00\x9a keys\x00\x01 and\xff", 16));
    std::filesystem::create_directories(folder / "folder.ini");
    std::filesystem::create_directories(folder / "folder.kvo");
    // The target is relative, so it is looked up from the link's own folder and leads to the
    // box.kvo beside it.
    std::filesystem::create_symlink("box.kvo", folder / "link.kvo");
    // The destination is compared with the source as a file, not as text. "./BOX.kvo" is refused
    // although only the case and the leading "./" differ, and "link.kvo" because it leads back to
    // the source.
    const struct {
        const char* command;
        const char* arguments;
        const char* said;
    } cases[] = {
        {"kvo2kvb", "", "Usage: kovrane <object.kvo> <object.kvb>"},
        {"kvo2kvb", "box.kvo", "Usage: kovrane <object.kvo> <object.kvb>"},
        {"kvo2kvb", "box.kvo box.kvo", "The destination <box.kvo> is the source: nothing written."},
        {"kvo2kvb", "box.kvo ./BOX.kvo", "The destination <./BOX.kvo> is the source: nothing written."},
        {"kvo2kvb", "box.kvo link.kvo", "The destination <link.kvo> is the source: nothing written."},
        {"kvo2kvb", "cut.kvo out.kvb", "Failed to load <cut.kvo>: no kvb written."},
        {"kvo2kvb", "folder.kvo out.kvb", "Failed to read <folder.kvo> (a folder, not a file): no kvb written."},
        {"kvo2kvb", "missing.kvo out.kvb", "Failed to read <missing.kvo> (No such file or directory): no kvb written."},
        {"kvo2kvb", "box.kvo folder.kvo", "The destination <folder.kvo> is a folder, not a file: nothing written."},
        {"ini2dat", "", "Usage: kovrane <file.ini>"},
        {"ini2dat", "cut.ini", "<cut.ini> is no configuration (line 2 is no key with a value)"},
        {"ini2dat", "empty.ini", "<empty.ini> is no configuration (no key in it)"},
        {"ini2dat", "noise.ini", "<noise.ini> is no configuration"},
        {"ini2dat", "folder.ini", "Failed to read <folder.ini> (a folder, not a file): no data file written."},
        {"ini2dat", "missing.ini", "Failed to read <missing.ini> (No such file or directory): no data file written."},
    };
    // Takes a picture of the folder as name and content. Folders are entered with empty content,
    // so one that is added or removed shows too; a link is read through to its target. The program
    // itself is left out.
    auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const std::string& name : filesInFolder())
            if (name != "kovrane")
                files[name] = std::filesystem::is_regular_file(folder / name) ? folder.read(name) : "";
        return files;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.arguments);
        // Written before the picture is taken; runTool then writes the same text again, so `init`
        // does not count as a change.
        folder.write("init", c.command);
        const std::map<std::string, std::string> before = contents();
        const tRun result = runTool(c.command, c.arguments);
        EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
        // Exactly 1 is asked for, which tells a refusal from a run cut off by the time limit,
        // where timeout returns 124.
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_EQ(contents(), before);
    }
}

// Paths may hold blanks (quoted on the command line), and a converter says nothing of sound or
// of a display it does not need: run here without a runtime folder for the desktop's services.
TEST_F(ToolProgram, ConvertersTakePathsWithBlanksAndSayNothingOfSoundOrDisplay)
{
    std::ifstream in(sourceDir() + "/tests/base/fixtures/objects/three_surfaces.kvo", std::ios::binary);
    folder.write("a b/box x.kvo", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    folder.write("a b/x y.ini", "count=12\n");
    const struct {
        const char* command;
        const char* arguments;
        const char* printed;
        const char* written;
    } cases[] = {
        {"kvo2kvb", "'a b/box x.kvo' 'a b/box x.kvb'", "kvo2kvb\nSRC:a b/box x.kvo\nDST:a b/box x.kvb\n", "a b/box x.kvb"},
        {"ini2dat", "'a b/x y.ini'", "ini2dat\nSRC:a b/x y.ini\n", "a b/x y.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The program is not started through runTool here, because the variable has to be removed
        // in front of it; so `init` is written by hand.
        folder.write("init", c.command);
        const tRun result = run("cd '" + folder.path + "' && env -u XDG_RUNTIME_DIR timeout 120 ./kovrane " + c.arguments);
        EXPECT_NE(result.output.find(c.printed), std::string::npos) << result.output;
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_TRUE(folder.exists(c.written));
        // "ERR" covers error lines of whatever subject, beyond the two named ones.
        for (const char* unwanted : {"SOUND", "XDG_RUNTIME_DIR", "ERR"})
            EXPECT_EQ(result.output.find(unwanted), std::string::npos) << unwanted << "\n" << result.output;
    }
}

// A data file that cannot be written whole (a file size limit stands for a full disk here)
// leaves the one that was there as it was, nothing half-written beside it, and ends with 1.
TEST_F(ToolProgram, Ini2DatThatCannotWriteWholeLeavesTheDataFileThatWasThere)
{
    // The lines come to 27,780 bytes in all, well beyond the limit set below even where a block
    // counts 1 KB.
    std::string keys;
    for (int i = 0; i < 2000; ++i)
        keys += "key" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    folder.write("ini/big.ini", keys);
    folder.write("ini/big.dat", "the data file that was there");
    folder.write("init", "ini2dat");
    // Limited to 16 blocks (8 or 16 KB): the twin of about 25 KB does not fit.
    const tRun result =
        run("cd '" + folder.path + "' && trap '' XFSZ && ulimit -f 16 && timeout 120 ./kovrane ini/big.ini");
    // Ignoring the signal is inherited by the started program, so a write past the limit fails
    // with an error that it can report instead of ending it.
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("Failed to write <ini/big.dat>"), std::string::npos) << result.output;
    EXPECT_EQ(folder.read("ini/big.dat"), "the data file that was there");
    // The complete list is compared, so a temporary file left under any name would show.
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"ini", "ini/big.dat", "ini/big.ini", "init", "kovrane"}));
}

// Under a file-size limit the converters end as for any write that fails: exit 1, a message
// with the cause, the file that was there kept and nothing beside it. The limit's signal is
// not trapped here: the program itself must not be ended by it.
TEST_F(ToolProgram, ConvertersUnderAFileSizeLimitExitWithOneAndLeaveNoTemporaryFile)
{
    std::ifstream in(sourceDir() + "/tests/base/fixtures/objects/three_surfaces.kvo", std::ios::binary);
    folder.write("box.kvo", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    folder.write("box.kvb", "the kvb that was there");
    folder.write("x.ini", "name=\"castle\"\ncount=12\n");
    folder.write("x.dat", "the data file that was there");
    const struct {
        const char* command;
        const char* arguments;
        const char* said;
    } cases[] = {
        {"kvo2kvb", "box.kvo box.kvb", "Failed to write <box.kvb> (File too large): no kvb written."},
        {"ini2dat", "x.ini", "No data file written for <x.ini>: not written whole: File too large."},
    };
    // Both destinations exist beforehand and both are checked in each round, so a converter that
    // touched the other one's file would be noticed too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        folder.write("init", c.command);
        // The echo comes last and would hide the program's exit code behind its own, so the code
        // is read from the printed text.
        const tRun result =
            run("cd '" + folder.path + "' && ulimit -f 0 && timeout 120 ./kovrane " + c.arguments + "; echo exit=$?");
        EXPECT_NE(result.output.find("exit=1"), std::string::npos) << result.output;
        EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
        EXPECT_EQ(folder.read("box.kvb"), "the kvb that was there");
        EXPECT_EQ(folder.read("x.dat"), "the data file that was there");
        EXPECT_EQ(filesInFolder(),
                  (std::vector<std::string>{"box.kvb", "box.kvo", "init", "kovrane", "x.dat", "x.ini"}));
    }
}

// A data file that cannot be made says why: in a folder its user may not write into, "Permission
// denied" (run as another user where the test runs with every right).
TEST_F(ToolProgram, Ini2DatIntoAReadOnlyFolderSaysPermissionDenied)
{
    folder.write("ro/x.ini", "count=12\n");
    folder.write("init", "ini2dat");
    std::string prefix;
    // Permission bits do not hold root back, so under root the program has to run as another user
    // for the folder to refuse it.
    if (geteuid() == 0) {
        if (std::system("command -v setpriv > /dev/null") != 0)
            GTEST_SKIP() << "run as root without setpriv to run as another user";
        // Sets the real and the effective ids and drops the extra groups, so that no right of
        // root's groups remains.
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        // The other user must be able to enter the temporary folder and to read the program and
        // `init` in it. Write permission stays with the owner.
        std::filesystem::permissions(folder.path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
    }
    // Comes after x.ini was written into the folder. The owner loses the write permission as well,
    // which is what counts when the tests run as an ordinary user.
    std::filesystem::permissions(folder / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                    std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
    const tRun result = run("cd '" + folder.path + "' && " + prefix + "timeout 120 ./kovrane ro/x.ini");
    // Given back before the checks, because an ordinary user could not delete the files in a
    // folder without write permission when the temporary folder is cleared away.
    std::filesystem::permissions(folder / "ro", std::filesystem::perms::owner_all);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // The message names the file with ".writing" added: the data is first written beside the
    // destination, so a folder that takes no new files already stops it there.
    EXPECT_NE(result.output.find("No data file written for <ro/x.ini>: <ro/x.dat.writing> cannot be made "
                                 "(Permission denied)."),
              std::string::npos)
        << result.output;
    EXPECT_FALSE(folder.exists("ro/x.dat"));
}

TEST_F(ToolProgram, Ini2DatWritesAScrambledTwinWithTheSameKeys)
{
    // Covers a quoted text, a trailing comment, a whole number and a fraction, so that each getter
    // used below has a key to read.
    folder.write("ini/x.ini", "name=\"castle\" // a comment\ncount=12\nwidth=2.5\n");
    const tRun result = runTool("ini2dat", "ini/x.ini");
    EXPECT_NE(result.output.find("ini2dat\nSRC:ini/x.ini\n"), std::string::npos) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ASSERT_TRUE(folder.exists("ini/x.dat"));
    // Position 0 means that the file begins with the header.
    EXPECT_EQ(folder.read("ini/x.dat").rfind(cConfigReader::SCRAMBLED_HEADER, 0), 0u);

    cCaptureLog log;
    cFileTestKernel files;
    files.manager.setRootDirectory(folder.path.c_str());
    cConfigReader reader;
    reader.load("ini/x.dat", true);
    // The quotation marks belong to the value, while the comment behind it is gone.
    EXPECT_EQ(reader.getText("name", ""), "\"castle\"");
    EXPECT_EQ(reader.getInt("count", 0), 12);
    EXPECT_FLOAT_EQ(reader.getFloat("width", 0), 2.5f);
}

TEST_F(ToolProgram, GeometryOptimizerEndsAtOnceAndWritesNothing)
{
    // Written before the first listing, so that `init` is in both lists.
    folder.write("init", "initGeomOpt");
    const std::vector<std::string> before = filesInFolder();
    const tRun result = runTool("initGeomOpt", "");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(filesInFolder(), before);
}

TEST_F(ToolProgram, ModelViewerRunsUntilStoppedFromOutside)
{
    folder.write("init", "initModelViewer");
    // Forked directly, not started through the shell, because the test needs the program's own
    // process id to read its figures under /proc and to send it a signal.
    const pid_t child = fork();
    // The child leaves through _exit, so that it neither flushes output buffers copied from the
    // test process nor runs its exit handlers a second time.
    if (child == 0) {
        if (chdir(folder.path.c_str()) != 0)
            _exit(126);
        // Keeps whatever the viewer prints out of the test's own output.
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        // Returns only when the program could not be started; the 127 behind it then marks that
        // case for the check at the end.
        execl("./kovrane", "./kovrane", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // The processor time the child has used, in clock ticks (user and system).
    auto cpuTicks = [child] {
        std::ifstream in("/proc/" + std::to_string(child) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The second field is the program's name in brackets and may itself hold blanks or
        // brackets, so counting starts behind the last closing bracket. Two characters on begins
        // field 3, and fields 14 and 15 are the user and the system time.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14)
                ticks += std::stol(field);
        return ticks;
    };
    // How often the child has waited of its own accord: its main loop does once a frame.
    auto waits = [child] {
        std::ifstream in("/proc/" + std::to_string(child) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::stol(line.substr(std::strlen("voluntary_ctxt_switches:")));
        // Returned when there is no such line, for example once the process is gone. It lies below
        // any count waited for, so the polling runs into its time limit and reports a failure.
        return -1L;
    };
    // Polls until the condition holds, for at most 180 s (a busy machine starts it slowly).
    auto waitUntil = [](auto condition) {
        // A steady clock, so that a change of the system time can neither shorten nor stretch the
        // limit.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Asked once more after the loop, so a condition that came true during the last sleep
        // still counts.
        return condition();
    };
    // Past its start (a score of waits at most), it waits between its frames: a small share of
    // one core, where a loop that spins takes all it gets, and waits no more.
    ASSERT_TRUE(waitUntil([&] { return waits() >= 100; }))
        << "the model viewer does not wait between frames: " << waits() << " waits";
    // Measured from here, so the heavy work of starting up is not charged to the frames.
    const auto from = std::chrono::steady_clock::now();
    const long ticksBefore = cpuTicks();
    const long waitsBefore = waits();
    // Over a hundred frames more and at least 2 s, so that the share is measured in many ticks.
    EXPECT_TRUE(waitUntil([&] {
        // Both must hold: the waits show that the loop is still running, and the 2 s give enough
        // ticks for a fair share.
        return waits() >= waitsBefore + 100 && std::chrono::steady_clock::now() - from >= std::chrono::seconds(2);
    })) << "the model viewer stopped waiting between frames: " << waits() - waitsBefore << " waits";
    const long used = cpuTicks() - ticksBefore;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    // A core fully used gives _SC_CLK_TCK ticks a second, and a fifth of that is allowed. With 100
    // ticks a second and 2 s measured, the viewer must stay below 40 of 200.
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) * seconds / 5) << used << " ticks in " << seconds << " s";
    int status = 0;
    // With WNOHANG the call returns 0 while the child is running, and its process id if it has
    // already ended.
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the model viewer ended by itself";
    kill(child, SIGINT);
    // Waits for the end without a time limit and collects the child, so no finished process is
    // left behind.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Either end is accepted: by the signal itself, or by an exit after the program has handled
    // it.
    EXPECT_TRUE(WIFSIGNALED(status) || WIFEXITED(status));
    if (WIFEXITED(status)) {
        EXPECT_NE(WEXITSTATUS(status), 127);
    }
}

TEST(ToolCommandLine, Kvo2KvbReadsThreeBoundedWords)
{
    // Longer than one buffer: 1023 characters fit beside the closing zero, and the other 477
    // become the next word.
    const std::string longWord(1500, 'a');
    const struct {
        std::string commandLine;
        std::string words[3];
    } cases[] = {
        {"kovrane a.kvo b.kvb", {"kovrane", "a.kvo", "b.kvb"}},
        {"kovrane   a.kvo\tb.kvb extra", {"kovrane", "a.kvo", "b.kvb"}},
        {"kovrane a.kvo", {"kovrane", "a.kvo", ""}},
        {"", {"", "", ""}},
        // A word longer than the buffers is cut; its rest is read as the next word.
        {"kovrane " + longWord, {"kovrane", std::string(1023, 'a'), std::string(477, 'a')}},
        // The program quotes an argument that holds blanks.
        {"\"/opt/my tools/kovrane\" \"a b.kvo\" \"c d.kvb\"", {"/opt/my tools/kovrane", "a b.kvo", "c d.kvb"}},
        {"kovrane \"a b.kvo", {"kovrane", "a b.kvo", ""}},
    };
    for (const auto& c : cases) {
        // Shortened, so that the case with the long word does not fill the report.
        SCOPED_TRACE(c.commandLine.substr(0, 40));
        // New strings for each case, so a word left over from the one before cannot pass for a
        // result.
        std::string words[3];
        cKvo2KvbConverter::readWords(c.commandLine.c_str(), words);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(words[i], c.words[i]) << i;
    }
}

// The first word is the program itself, so without a blank behind it there is no path and the
// result is empty. Several blanks count as one gap, and a quoted path keeps the blanks inside it.
TEST(ToolCommandLine, Ini2DatTakesTheWordAfterTheFirstBlank)
{
    const struct {
        const char* commandLine;
        const char* path;
    } cases[] = {
        {"kovrane ini/x.ini", "ini/x.ini"},
        {"kovrane    ini/x.ini more", "ini/x.ini"},
        {"kovrane", ""},
        {"kovrane ", ""},
        {"kovrane \"ini/x y.ini\" more", "ini/x y.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(cIni2DatConverter::readSourcePath(c.commandLine), c.path);
    }
}

TEST(ToolStartup, DescriptorsByToolType)
{
    // The caller owns the descriptor it gets, so each one is held in a unique_ptr.
    std::unique_ptr<IApplicationDescriptor> editor(cToolMain::createDescriptor(cToolMain::EDITOR));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->usesWindow());
    EXPECT_EQ(editor->width(), 1280);
    EXPECT_EQ(editor->height(), 800);
    EXPECT_STREQ(editor->title(), "Kovrane Editor");
    // Both types are described alike, without a window and under the same title, so the title does
    // not tell them apart.
    for (int32_t type : {cToolMain::MODEL_VIEWER, cToolMain::KVO2KVB}) {
        std::unique_ptr<IApplicationDescriptor> converter(cToolMain::createDescriptor(type));
        ASSERT_NE(converter, nullptr);
        EXPECT_FALSE(converter->usesWindow());
        EXPECT_STREQ(converter->title(), "Kvo to kvb converter");
    }
    // Null is a regular answer for these two types, so whoever asks for a descriptor has to check
    // for it before using it.
    EXPECT_EQ(cToolMain::createDescriptor(cToolMain::INI2DAT), nullptr);
    EXPECT_EQ(cToolMain::createDescriptor(cToolMain::GEOMETRY_OPTIMIZER), nullptr);
}
