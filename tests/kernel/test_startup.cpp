/*
 * Checks how a start-up command is found, matched and turned into a launch. The command comes from
 * the trailer in the program file or else from the init file beside it; it is matched by prefix
 * against a table, and the decision goes to a launcher function together with the command line.
 * Here recordLaunch stands in as the launcher, so a decision ends in a list that the tests read.
 * The options path and the restart request outlast the call that sets them, so the tests set them
 * before they check them.
 */
#include "engine/kernel/startup.h"

#include "startupFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace startupFixtures;

namespace {

// One call of the launcher. The command line is copied into a string, so it can still be compared
// once the pointer handed over is no longer valid.
struct tLaunch {
    tStartupDecision decision;
    std::string commandLine;
};
// Shows how often the launcher was called as well as with what: a test for one launch checks the
// size before it reads the first entry.
std::vector<tLaunch> launches;

// Has the signature the start-up functions expect of a launcher, but starts nothing, so control
// returns to the test.
void recordLaunch(const tStartupDecision& decision, const char* commandLine)
{
    launches.push_back({decision, commandLine});
}

class Startup : public ::testing::Test {
protected:
    // The list is global; without this, launches of an earlier test in the same process would be
    // counted in the next.
    void SetUp() override { launches.clear(); }
};

} // namespace

TEST(StartupCommands, TableMatchesByPrefixInItsOrder)
{
    // Punctuation belongs to the literals: "initBrastel2();" needs its semicolon, while
    // "initBrastel()" has none. The parenthesis also keeps "initBrastel()" from matching
    // "initBrastel3()".
    const struct {
        const char* command;
        tStartupTarget target;
        // Counted separately for games and tools: 0 is initOstrane among the games and the editor
        // among the tools, so a number means something only together with its target.
        int number;
    } cases[] = {
        {"initBrastel3()", STARTUP_GAME, 6},
        {"initCindervale", STARTUP_GAME, 7},
        {"initBrastel()", STARTUP_GAME, 4},
        {"initBrastel2();", STARTUP_GAME, 5},
        {"initOstrane", STARTUP_GAME, 0},
        {"initVosk", STARTUP_GAME, 1},
        {"initSolwind2", STARTUP_GAME, 3},
        {"initQuorrin", STARTUP_GAME, 2},
        {"minimalApplication", STARTUP_GAME, 8},
        {"soundTest", STARTUP_GAME, 9},
        {"loadingTest();", STARTUP_GAME, 10},
        {"menuDemo", STARTUP_GAME, 11},
        {"initModelViewer", STARTUP_TOOL, 1},
        {"initEditor", STARTUP_TOOL, 0},
        {"kvo2kvb", STARTUP_TOOL, 2},
        {"ini2dat", STARTUP_TOOL, 3},
        {"editor", STARTUP_TOOL, 0},
        {"initGeomOpt", STARTUP_TOOL, 4},
        // Anything may follow the literal.
        {"initBrastel2();\r\n", STARTUP_GAME, 5},
        {"initBrastel2(); more words", STARTUP_GAME, 5},
        {"kvo2kvb car.kvo car.kvb", STARTUP_TOOL, 2},
        {"initCindervale2", STARTUP_GAME, 7},
        {"editor\n", STARTUP_TOOL, 0},
        // "initOstrane" is compared without its last letter.
        {"initOstranX", STARTUP_GAME, 0},
        {"initOstran", STARTUP_GAME, 0},
        // Near misses.
        {"initOstra", STARTUP_NONE, 0},
        {"initBrastel3(", STARTUP_NONE, 0},
        {"initBrastel2()", STARTUP_NONE, 0},
        {"initBrastel(", STARTUP_NONE, 0},
        {"initbrastel()", STARTUP_NONE, 0},
        {"loadingTest()", STARTUP_NONE, 0},
        {"initSolwind", STARTUP_NONE, 0},
        {" editor", STARTUP_NONE, 0},
        {"Editor", STARTUP_NONE, 0},
        {"edito", STARTUP_NONE, 0},
        {"", STARTUP_NONE, 0},
    };
    for (const auto& c : cases) {
        const tStartupDecision decision = matchStartupCommand(c.command);
        EXPECT_EQ(decision.target, c.target) << '"' << c.command << '"';
        // Without a match the number isn't checked; the zeros in those rows only fill the field.
        if (c.target != STARTUP_NONE) {
            EXPECT_EQ(decision.number, c.number) << '"' << c.command << '"';
        }
    }
}

TEST(StartupOptions, SwitchNamesTheOptionsFileUnderIni)
{
    // The longest name that fits the 128 characters with "ini/" and the NUL, and one more.
    const std::string longest(123, 'o');
    // The name ends at the first blank or tab, so "options= race.ini" has an empty name and gives
    // the default file.
    const struct {
        std::string commandLine;
        std::string path;
        // A name that is too long is not cut to fit: 4 + 124 + 1 makes 129 characters, so the
        // default path is taken and a message printed.
        bool refused;
    } cases[] = {
        {"/opt/kovrane/kovrane", "ini/options.ini", false},
        {"/opt/kovrane/kovrane options=race.ini", "ini/race.ini", false},
        {"/opt/kovrane/kovrane -report options=race.ini -logdaemon", "ini/race.ini", false},
        {"\"/opt/k v/kovrane\" -x options=a/b.ini\tmore", "ini/a/b.ini", false},
        {"/opt/kovrane/kovrane options=", "ini/options.ini", false},
        {"/opt/kovrane/kovrane options= race.ini", "ini/options.ini", false},
        {"kovrane options=" + longest, "ini/" + longest, false},
        {"kovrane options=" + longest + "o", "ini/options.ini", true},
    };
    for (const auto& c : cases) {
        // The path lasts between calls. Starting from another name shows that a missing, empty or
        // refused name brings back the default instead of leaving ini/previous.ini. This call
        // stays outside the capture, so only the output of the next one is judged.
        readOptionsSwitch("kovrane options=previous.ini");
        testing::internal::CaptureStdout();
        readOptionsSwitch(c.commandLine.c_str());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(optionsFilePath, c.path) << c.commandLine;
        EXPECT_EQ(!printed.empty(), c.refused) << printed;
    }
}

TEST_F(Startup, MatchedCommandHandsTheLauncherTheWholeCommandLine)
{
    // The words after the command, a.kvo and a.kvb, do not reach the launcher; it gets the second
    // argument unchanged.
    runStartupCommand("kvo2kvb a.kvo a.kvb", "/opt/kovrane -x", recordLaunch);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].decision.target, STARTUP_TOOL);
    EXPECT_EQ(launches[0].decision.number, 2);
    EXPECT_EQ(launches[0].commandLine, "/opt/kovrane -x");
}

TEST_F(Startup, UnmatchedCommandStartsNothingAndAnswersFalse)
{
    // Nothing is printed at this level; the message about an unknown command appears when
    // readStartupTrailer is called, as the next test shows.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(runStartupCommand("initNothing", "/opt/kovrane", recordLaunch));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(launches.empty());
    EXPECT_TRUE(runStartupCommand("initVosk", "/opt/kovrane", recordLaunch));
}

// A command that matches nothing fails with what was read, where, and the commands there are.
TEST_F(Startup, UnknownCommandIsShownWithWhereItCameFromAndTheKnownCommands)
{
    const struct {
        const char* name;
        std::string command;
        bool inTrailer;
        // The command as the message quotes it: control and invalid bytes, quotes and line ends
        // are escaped, and 100 letters are cut to 80 and three dots. In the zero byte row the
        // length 17 (8 + 1 + 8) keeps initVosk in the file, yet the text ends at the zero byte, so
        // that command must not start.
        std::string shown;
    } cases[] = {
        {"empty init file", "", false, "\"\""},
        {"typo", "initVosc\n", false, "\"initVosc\\n\""},
        {"garbage", std::string("\x01\xFFq\"\t", 5), false, "\"\\x01\\xFFq\\\"\\t\""},
        {"text after a zero byte", std::string("initVosc\0initVosk", 17), false, "\"initVosc\""},
        {"long", std::string(100, 'x'), false, "\"" + std::string(80, 'x') + "...\""},
        {"in the trailer", "initNothing", true, "\"initNothing\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so that no row finds the init file of the one before.
        cTempFolder folder;
        std::string program;
        if (c.inTrailer) {
            program = folder.write("kovrane", buildTrailerFile("image", {{"init", c.command}}).bytes);
            folder.write("init", "initVosk");   // not read: the trailer has a command
        } else {
            program = folder.write("kovrane", "image");
            folder.write("init", c.command);
        }
        testing::internal::CaptureStdout();
        EXPECT_FALSE(readStartupTrailer("kovrane", program.c_str(), recordLaunch));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(launches.empty());
        const std::string source = c.inTrailer ? "the trailer of " + program : (folder / "init");
        // Compares the whole first line with its line end. If there were no line end, npos + 1
        // would wrap to 0 and the empty text would fail the comparison.
        EXPECT_EQ(printed.substr(0, printed.find('\n') + 1),
                  "Unknown start-up command " + c.shown + " (read from " + source + "). The start-up commands are:\n");
        // A sample of the table, not all of it. The line end and two blanks before and the blank
        // after make sure that the command stands at the start of its own line.
        for (const char* known : {"initBrastel3()", "initOstrane", "minimalApplication", "soundTest", "initGeomOpt"})
            EXPECT_NE(printed.find("\n  " + std::string(known) + " "), std::string::npos) << known << printed;
    }
}

// Both places hold a valid command, so the launch tells which was read: initVosk gives game 1, the
// editor would give tool 0.
TEST_F(Startup, TrailerCommandWinsOverTheInitFile)
{
    cTempFolder folder;
    folder.write("init", "editor\n");
    const std::string program = folder.write("kovrane", buildTrailerFile("image", {{"init", "initVosk"}}).bytes);
    // The same call also takes the options switch from the command line, which the last check
    // reads back.
    EXPECT_TRUE(readStartupTrailer("kovrane options=vosk.ini", program.c_str(), recordLaunch));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].decision.target, STARTUP_GAME);
    EXPECT_EQ(launches[0].decision.number, 1);
    EXPECT_EQ(launches[0].commandLine, "kovrane options=vosk.ini");
    EXPECT_STREQ(optionsFilePath, "ini/vosk.ini");
}

TEST_F(Startup, WithoutTrailerTheInitFileBesideTheProgramIsRead)
{
    cTempFolder folder;
    folder.write("init", "initBrastel2();\r\n");
    const std::string program = folder.write("kovrane", "image without a trailer");
    // The command line holds only the bare name "kovrane", so the folder to search must come from
    // the program path. The line end in the init file does no harm, since matching is by prefix.
    EXPECT_TRUE(readStartupTrailer("kovrane", program.c_str(), recordLaunch));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].decision.target, STARTUP_GAME);
    EXPECT_EQ(launches[0].decision.number, 5);
}

// An intact trailer counts only if it has an entry named init; another entry, such as readme,
// leads to the init file just as no trailer would.
TEST_F(Startup, TrailerWithoutInitEntryFallsBackToTheInitFile)
{
    cTempFolder folder;
    folder.write("init", "initGeomOpt");
    const std::string program = folder.write("kovrane", buildTrailerFile("image", {{"readme", "x"}}).bytes);
    EXPECT_TRUE(readStartupTrailer("kovrane", program.c_str(), recordLaunch));
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].decision.target, STARTUP_TOOL);
    EXPECT_EQ(launches[0].decision.number, 4);
}

TEST_F(Startup, DamagedTrailerIsReportedAndTheInitFileRead)
{
    cTempFolder folder;
    folder.write("init", "editor");
    tTrailerFile file = buildTrailerFile("image", {{"init", "initVosk"}});
    // Changed after the trailer is built, so that this one word is its only damage.
    setWord(file.bytes, file.headers[0] + 4, 5000);   // data past the file's end
    const std::string program = folder.write("kovrane", file.bytes);
    testing::internal::CaptureStdout();
    // Damage is reported but does not stop the start: the result is still true, and the editor
    // from the init file runs, not the initVosk named in the trailer.
    EXPECT_TRUE(readStartupTrailer("kovrane", program.c_str(), recordLaunch));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Damaged start-up trailer"), std::string::npos) << printed;
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].decision.target, STARTUP_TOOL);
    EXPECT_EQ(launches[0].decision.number, 0);
}

// Differs from an empty init file, which counts as found and is reported as an unknown command.
TEST_F(Startup, NeitherTrailerNorInitFilePrintsNoInitFound)
{
    cTempFolder folder;
    const std::string program = folder.write("kovrane", "image");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(readStartupTrailer("kovrane", program.c_str(), recordLaunch));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No init found!\n");
    EXPECT_TRUE(launches.empty());
}

TEST(StartupCommandLine, ProgramPathFirstAndBlankArgumentsQuoted)
{
    // No null pointer ends this array, so the count alone must say where to stop; with a count of
    // 1 only the program path is joined.
    const char* argv[] = {"/opt/k v/kovrane", "-report", "options=race.ini", "two words"};
    EXPECT_EQ(joinCommandLine(4, argv), "\"/opt/k v/kovrane\" -report options=race.ini \"two words\"");
    EXPECT_EQ(joinCommandLine(1, argv), "\"/opt/k v/kovrane\"");
}

TEST(StartupRestart, TheProgramRunsAgainWithItsOwnArgumentsAndTheSwitchAskedFor)
{
    const char* argv[] = {"./kovrane", "-report", "-loadSequence=demoSeq", "options=race.ini", "-loadSequenceX",
                          "+connect", "10.0.0.5:27753", "-loadSequence=joinToServerFromSteam"};
    using tList = std::vector<std::string>;
    const struct {
        // Null asks for a restart with no switch added.
        const char* set;
        tList arguments;
    } cases[] = {
        // The switch's own values go; it comes last.
        {"-loadSequence=startInLowGraphics",
         {"./kovrane", "-report", "options=race.ini", "-loadSequenceX", "+connect", "10.0.0.5:27753",
          "-loadSequence=startInLowGraphics"}},
        // A switch without a value takes the place of the same word only.
        {"-report",
         {"./kovrane", "-loadSequence=demoSeq", "options=race.ini", "-loadSequenceX", "+connect", "10.0.0.5:27753",
          "-loadSequence=joinToServerFromSteam", "-report"}},
        // None: the run's own, after a restart that asked for one.
        {nullptr, tList(std::begin(argv), std::end(argv))},
    };
    // The rows run in order and each request replaces the last. The null row therefore also shows
    // that "-report" from the row before is forgotten and that nothing is removed from the
    // arguments.
    for (const auto& row : cases) {
        ASSERT_TRUE(requestProgramRestart(row.set));
        EXPECT_TRUE(isProgramRestartRequested());
        EXPECT_EQ(programRestartArguments(8, argv), row.arguments) << (row.set ? row.set : "no switch");
    }
    // Still under the null request of the last row; with a switch requested, the list would have a
    // second entry.
    EXPECT_EQ(programRestartArguments(1, argv), tList{"./kovrane"});
}

// On Linux, fopen can open a folder for reading and only the read fails, so a successful open does
// not prove that there is an init file. The outcome must be the same as with no init at all.
TEST_F(Startup, FolderNamedInitIsNoInitFile)
{
    cTempFolder folder;
    std::filesystem::create_directory(folder / "init");
    const std::string program = folder.write("kovrane", "image");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(readStartupTrailer("kovrane", program.c_str(), recordLaunch));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No init found!\n");
    EXPECT_TRUE(launches.empty());
}
