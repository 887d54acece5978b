/*
 * Checks the file dialog and the yes/no question against shell scripts that take the place of
 * zenity and kdialog. The fixture points PATH at a temporary folder, install writes a script
 * there, and a test then compares the arguments the script recorded with the result, the buffer
 * and the error. Answers scripted through the platform functions take the place of a program
 * altogether; they outlast a call, so SetUp clears them before each test.
 */
#include "platform/dialog/platformDialog.h"

#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Pairs of a name and its patterns, each ended by a zero byte; the literal's own terminator adds
// the second zero that closes the list. filterIndex counts the pairs from 1, so 2 is the Levels
// pair.
const char kFilter[] = "All (*.*)\0*.*\0Levels (*.kvl)\0*.kvl;*.kv2\0";

// Puts a stand-in dialog program first on PATH: it writes one argument per line to "args"
// beside it, prints the answer and ends with the exit code.
class FakeDialogProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clearFileDialogAnswer();
        std::filesystem::create_directories(tmp / "bin");
        // A std::string must not be built from a null pointer, which getenv returns for an unset
        // variable.
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // PATH is replaced, not extended, so a zenity or kdialog installed on the machine cannot
        // be found and the tests see only what install wrote.
        setenv("PATH", (tmp / "bin").c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    // The answer stands between single quotes in the script, so it must not contain one. Each run
    // overwrites "args", which therefore holds the arguments of the last run only.
    void install(const std::string& program, const std::string& answer, int exitCode)
    {
        const std::string file = tmp / ("bin/" + program);
        tmp.write("bin/" + program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + (tmp / "args") +
                                        "'\nprintf '%s\\n' '" + answer + "'\nexit " + std::to_string(exitCode) + "\n");
        // Without the execute permission the script could not be started.
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    // Splits at line ends, so an argument that itself holds a line break comes back as two
    // entries; the kdialog filter and the question texts below are expected in that form.
    std::vector<std::string> arguments() const
    {
        std::vector<std::string> lines;
        std::string text = tmp.read("args");
        for (size_t pos = 0, end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1)
            lines.push_back(text.substr(pos, end - pos));
        return lines;
    }
    platform::tFileDialogRequest saveRequest() const
    {
        platform::tFileDialogRequest request;
        request.save = true;
        request.filter = kFilter;
        request.filterIndex = 2;
        request.title = "Save Level";
        request.defaultExtension = ".kvl";
        return request;
    }

    cTempFolder tmp;
    std::string savedPath;
    char buffer[264];
    // A value no test expects, so a 0 found after a call was really written by it.
    unsigned error = 12345;
};

} // namespace

TEST_F(FakeDialogProgram, ZenityGetsTheChosenFilterFirstAndAnswersTheName)
{
    install("zenity", "/levels/Track", 0);
    std::filesystem::create_directories(tmp / "Levels");
    platform::tFileDialogRequest request = saveRequest();
    // The request keeps only a pointer, so this string has to live until the dialog has been
    // shown.
    const std::string folder = tmp / "levels";
    request.initialDirectory = folder.c_str();
    ASSERT_TRUE(platform::showFileDialog(request, buffer, sizeof(buffer), &error));
    // The answer came without an extension, so the default one was added: "/levels/Track" became
    // "/levels/Track.kvl".
    EXPECT_STREQ(buffer, "/levels/Track.kvl");
    EXPECT_EQ(error, 0u);
    // The folder goes out as it is on disk, "Levels", with a slash at its end. Filter 2 moves to
    // the front, and the semicolon between its patterns becomes a space.
    const std::vector<std::string> expected = {
        "--file-selection", "--title=Save Level", "--save", "--filename=" + (tmp / "Levels/"),
        "--file-filter=Levels (*.kvl) | *.kvl *.kv2", "--file-filter=All (*.*) | *.*"};
    EXPECT_EQ(arguments(), expected);
}

// The data folder is named relative to the working folder, in another letter case than on disk
// ("../Brastel2"): the dialog gets it from the root, as it is on disk.
TEST_F(FakeDialogProgram, ARelativeFolderReachesTheDialogFromTheRoot)
{
    install("zenity", "/levels/a.kvl", 0);
    std::filesystem::create_directories(tmp / "brastel2/objects");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(tmp / "brastel2");
    platform::tFileDialogRequest request = saveRequest();
    // Seen from brastel2, ".." is the temporary folder, where "Brastel2" has to match "brastel2".
    request.initialDirectory = "../Brastel2\\objects";
    const bool shown = platform::showFileDialog(request, buffer, sizeof(buffer), &error);
    // The working folder belongs to the whole process, and a failing ASSERT leaves the test at
    // once, so it is put back before the result is checked.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(shown);
    ASSERT_GE(arguments().size(), 4u);
    // canonical resolves symbolic links in the temporary folder's path, as the expected name has
    // none. Index 3 follows the selection, title and save arguments.
    EXPECT_EQ(arguments()[3], "--filename=" + std::filesystem::canonical(tmp.path).string() + "/brastel2/objects/");
}

TEST_F(FakeDialogProgram, KdialogIsTheFallback)
{
    // With no zenity on PATH, the search has to go on to kdialog.
    install("kdialog", "/levels/a.kvl", 0);
    platform::tFileDialogRequest request = saveRequest();
    request.save = false;
    ASSERT_TRUE(platform::showFileDialog(request, buffer, sizeof(buffer), &error));
    EXPECT_STREQ(buffer, "/levels/a.kvl");
    // The filter is one argument of two lines, one per filter.
    const std::vector<std::string> expected = {"--title", "Save Level", "--getopenfilename", ".",
                                               "*.kvl *.kv2|Levels (*.kvl)", "*.*|All (*.*)"};
    EXPECT_EQ(arguments(), expected);
}

TEST_F(FakeDialogProgram, ExitCodeOneIsACancelAndOthersAFailure)
{
    install("zenity", "", 1);
    EXPECT_FALSE(platform::showFileDialog(saveRequest(), buffer, sizeof(buffer), &error));
    // Both outcomes return false; only the error tells a cancel, 0, from a failure.
    EXPECT_EQ(error, 0u);
    install("zenity", "", 5);
    EXPECT_FALSE(platform::showFileDialog(saveRequest(), buffer, sizeof(buffer), &error));
    EXPECT_EQ(error, platform::FILE_DIALOG_FAILURE);
}

TEST_F(FakeDialogProgram, NoDialogProgramIsAFailureOfItsOwn)
{
    EXPECT_FALSE(platform::showFileDialog(saveRequest(), buffer, sizeof(buffer), &error));
    EXPECT_EQ(error, platform::FILE_DIALOG_NO_PROGRAM);
}

TEST_F(FakeDialogProgram, AnswerLongerThanTheBufferIsRefused)
{
    install("zenity", "/" + std::string(300, 'a'), 0);
    std::memset(buffer, 'x', sizeof(buffer));
    // The answer has 301 characters and the call is told of 20 bytes. buffer[20] is the first byte
    // beyond them and must keep its 'x'; the real array is longer, so even a stray write would
    // stay inside it.
    EXPECT_FALSE(platform::showFileDialog(saveRequest(), buffer, 20, &error));
    EXPECT_EQ(error, platform::FILE_DIALOG_BUFFER_TOO_SMALL);
    EXPECT_EQ(buffer[20], 'x');
}

TEST_F(FakeDialogProgram, ScriptedAnswersShowNothing)
{
    // Installed only to be noticed: had it been started, "args" would exist at the end.
    install("zenity", "/never", 0);
    platform::setFileDialogAnswer("C:\\x\\name.kvl");
    ASSERT_TRUE(platform::showFileDialog(saveRequest(), buffer, sizeof(buffer), &error));
    EXPECT_STREQ(buffer, "C:\\x\\name.kvl");
    platform::setFileDialogCancel();
    EXPECT_FALSE(platform::showFileDialog(saveRequest(), buffer, sizeof(buffer), &error));
    EXPECT_EQ(error, 0u);
    platform::setFileDialogError(0x3002);
    EXPECT_FALSE(platform::showFileDialog(saveRequest(), buffer, sizeof(buffer), &error));
    EXPECT_EQ(error, 0x3002u);
    EXPECT_FALSE(tmp.exists("args"));
    platform::clearFileDialogAnswer();
}

// A question before something is replaced: zenity, else kdialog, with no as the default where
// it can be, the text never read as markup; exit code 0 is yes, 1 no, others a failure.
TEST_F(FakeDialogProgram, AQuestionIsAnsweredByItsProgramsExitCode)
{
    const char* text = "levels/a&b.kvl exists already.\nReplace it?";
    const struct {
        const char* program;
        int exitCode;
        bool yes;
        unsigned error;
    } cases[] = {
        {"zenity", 0, true, 0},  {"zenity", 1, false, 0},  {"zenity", 5, false, platform::FILE_DIALOG_FAILURE},
        {"kdialog", 0, true, 0}, {"kdialog", 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + std::to_string(c.exitCode));
        // Removes the script of the case before; a zenity left there would be taken ahead of
        // kdialog.
        std::filesystem::remove_all(tmp / "bin");
        std::filesystem::create_directories(tmp / "bin");
        install(c.program, "", c.exitCode);
        EXPECT_EQ(platform::askYesNo("Save Level", text, &error), c.yes);
        EXPECT_EQ(error, c.error);
        // The text has one line break, so its single argument shows up as two entries here.
        const std::vector<std::string> expected =
            std::string(c.program) == "zenity"
                ? std::vector<std::string>{"--question", "--no-markup", "--default-cancel", "--title=Save Level",
                                           "--text=levels/a&b.kvl exists already.", "Replace it?"}
                : std::vector<std::string>{"--title", "Save Level", "--yesno", "levels/a&b.kvl exists already.",
                                           "Replace it?"};
        EXPECT_EQ(arguments(), expected);
    }
    // A question whose safe answer is yes (save before closing) has yes as its default.
    std::filesystem::remove_all(tmp / "bin");
    std::filesystem::create_directories(tmp / "bin");
    install("zenity", "", 0);
    EXPECT_TRUE(platform::askYesNo("Close", "Save?", &error, true));
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--question", "--no-markup", "--title=Close", "--text=Save?"}));
    // Now there is no program at all, yet the question is still recorded, as the last check shows.
    std::filesystem::remove_all(tmp / "bin");
    EXPECT_FALSE(platform::askYesNo("Save Level", text, &error));
    EXPECT_EQ(error, platform::FILE_DIALOG_NO_PROGRAM);
    EXPECT_EQ(platform::getLastQuestion().text, text);
}

TEST_F(FakeDialogProgram, ScriptedQuestionsShowNothingUntilCleared)
{
    install("zenity", "", 0);
    // The count runs on through the process, so only the difference is checked: two scripted
    // questions and one shown by zenity make three.
    const int asked = platform::getLastQuestion().count;
    platform::setQuestionAnswer(false);
    EXPECT_FALSE(platform::askYesNo("t", "q", &error));
    EXPECT_EQ(error, 0u);
    platform::setQuestionAnswer(true);
    EXPECT_TRUE(platform::askYesNo("t", "q", &error));
    EXPECT_FALSE(tmp.exists("args"));
    platform::clearFileDialogAnswer();
    EXPECT_TRUE(platform::askYesNo("t", "q", &error));
    EXPECT_TRUE(tmp.exists("args"));
    EXPECT_EQ(platform::getLastQuestion().count, asked + 3);
}
