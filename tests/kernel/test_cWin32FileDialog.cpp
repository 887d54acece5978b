/*
 * Drives the file dialog through the platform's test hook: a test sets an answer, a cancel or an
 * error, calls getFileName, and then checks the returned pointer, the dialog's buffer, the
 * recorded request and the captured log. The hook's state lives outside the fixture, so TearDown
 * clears it to keep one test's answer out of the next. The last argument of getFileName picks the
 * mode: 0 opens, 1 saves, and the other values tried here show no dialog and answer null.
 */
#include "engine/kernel/cWin32FileDialog.h"
#include "platform/dialog/platformDialog.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pairs of label and pattern, each ended by a null, so the length has to come from sizeof: strlen
// would stop after the first label. The literal's own terminator adds the second null that closes
// the list. Filter indices count from 1: 1 picks "*.kvo;*.kvb", 2 picks "*.tga".
const char kObjectFilter[] = "Kovrane Objects (*.kvo;*.kvb)\0*.kvo;*.kvb\0Textures (*.tga)\0*.tga\0";

// Every dialog here answers through the platform's test hook: nothing is ever shown.
class FileDialog : public ::testing::Test {
protected:
    void TearDown() override { platform::clearFileDialogAnswer(); }

    // Declared before the dialog, so the log is built first and destroyed last and covers the
    // dialog's whole life.
    cCaptureLog log;
    cWin32FileDialog dialog;
};

} // namespace

TEST_F(FileDialog, ChosenNameComesBackWithForwardSlashes)
{
    EXPECT_EQ(dialog.classId, ClassID::FILE_DIALOG);
    platform::setFileDialogAnswer("C:\\game\\objects\\Tree.kvo");
    const char* name = dialog.getFileName(kObjectFilter, 1, "C:/game/objects", "Open Kovrane Object", 0);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "C:/game/objects/Tree.kvo");
    EXPECT_EQ(name, dialog.fileName) << "the answer is the dialog's own buffer";
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileDialog, RequestCarriesTheSystemFormOfItsArguments)
{
    platform::setFileDialogCancel();
    const int before = platform::getLastFileDialogRequest().count;
    dialog.getFileName(kObjectFilter, 1, "/game/Levels/", "Open", 0);
    // Held by reference: the checks after the later getFileName calls read this same record, so
    // they rely on the platform refilling one object.
    const platform::tFileDialogRecord& request = platform::getLastFileDialogRequest();
    EXPECT_EQ(request.count, before + 1);
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.initialDirectory, "\\game\\Levels\\");
    EXPECT_EQ(request.defaultExtension, ".kvo") << "the pattern without its first character, up to the first ';'";
    EXPECT_EQ(request.title, "Open");
    // The - 1 drops only the terminator the compiler adds; the explicit null after the last
    // pattern stays in the comparison, as do the ones between the fields.
    EXPECT_EQ(request.filter, std::string(kObjectFilter, sizeof(kObjectFilter) - 1));
    EXPECT_EQ(request.filterIndex, 1);

    dialog.getFileName(kObjectFilter, 2, nullptr, nullptr, 1);
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.defaultExtension, ".tga");
    EXPECT_EQ(request.initialDirectory, "");
    dialog.getFileName(kObjectFilter, 3, nullptr, nullptr, 1);
    EXPECT_EQ(request.defaultExtension, "") << "no third filter";
}

TEST_F(FileDialog, LongInitialFolderIsCutTo259Characters)
{
    platform::setFileDialogCancel();
    const std::string folder(400, 'd');
    dialog.getFileName(kObjectFilter, 1, folder.c_str(), "Open", 0);
    EXPECT_EQ(platform::getLastFileDialogRequest().initialDirectory, folder.substr(0, 259));
}

TEST_F(FileDialog, SavedNameWithoutExtensionGetsTheFilterExtension)
{
    const char levelFilter[] = "Kovrane Level File (*.kvl)\0*.kvl\0";
    platform::setFileDialogAnswer("/game/levels/new");
    EXPECT_STREQ(dialog.getFileName(levelFilter, 1, "/game/levels", "Save", 1), "/game/levels/new.kvl");
    // An extension already in the name wins, even one the filter does not list; in open mode,
    // below, nothing is added at all.
    platform::setFileDialogAnswer("/game/levels/new.old");
    EXPECT_STREQ(dialog.getFileName(levelFilter, 1, "/game/levels", "Save", 1), "/game/levels/new.old");
    platform::setFileDialogAnswer("/game/levels/new");
    EXPECT_STREQ(dialog.getFileName(levelFilter, 1, "/game/levels", "Open", 0), "/game/levels/new");
}

TEST_F(FileDialog, CancelAnswersNullWithoutAMessage)
{
    platform::setFileDialogCancel();
    EXPECT_EQ(dialog.getFileName(kObjectFilter, 1, nullptr, "Open", 0), nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

// A failed dialog says in a plain line what happened (what to install, when there is no dialog
// program), before the line with its code.
TEST_F(FileDialog, AFailureSaysWhatHappenedBeforeItsCode)
{
    const struct {
        unsigned error;
        const char* said;
        const char* code;
    } cases[] = {
        {platform::FILE_DIALOG_FAILURE, "WRN The file dialog program failed: no file chosen.\n", "0xFFFF"},
        {platform::FILE_DIALOG_NO_PROGRAM, "WRN No file dialog: install zenity (or kdialog) to choose files.\n", "0xFFFE"},
        {platform::FILE_DIALOG_BUFFER_TOO_SMALL,
         "WRN The chosen file's name is longer than 263 characters: no file chosen.\n", "0x3003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The count of two lines below is for one case, so the lines of the case before must go.
        log.lines.clear();
        platform::setFileDialogError(c.error);
        EXPECT_EQ(dialog.getFileName(kObjectFilter, 1, nullptr, "Open", 0), nullptr);
        ASSERT_EQ(log.lines.size(), 2u) << log.all();
        EXPECT_EQ(log.lines[0], c.said);
        EXPECT_EQ(log.lines[1], std::string("WRN Error occurred during win32FileDialog::getFileName: ") + c.code +
                                    ". See cderr.h for error constants.\n");
    }
}

TEST_F(FileDialog, NameLongerThanTheBufferFailsWithoutOverrun)
{
    // 301 characters with the slash, well over the 263 that fit; the buffer must come back empty,
    // not holding a cut name.
    platform::setFileDialogAnswer(("/" + std::string(300, 'a')).c_str());
    EXPECT_EQ(dialog.getFileName(kObjectFilter, 1, nullptr, "Open", 0), nullptr);
    EXPECT_TRUE(log.contains("0x3003")) << log.all();
    EXPECT_EQ(dialog.fileName[0], '\0');

    platform::setFileDialogAnswer(("/" + std::string(262, 'a')).c_str());
    const char* name = dialog.getFileName(kObjectFilter, 1, nullptr, "Open", 0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name).size(), 263u) << "263 characters and the end fill the 264";
}

TEST_F(FileDialog, OtherModesShowNothing)
{
    // A successful call first, so the buffer holds "/x.kvl" and the empty string checked at the
    // end proves that the refused modes cleared it.
    platform::setFileDialogAnswer("/x.kvl");
    ASSERT_NE(dialog.getFileName(kObjectFilter, 1, nullptr, "Open", 0), nullptr);
    const int before = platform::getLastFileDialogRequest().count;
    EXPECT_EQ(dialog.getFileName(kObjectFilter, 1, nullptr, "Open", 2), nullptr);
    EXPECT_EQ(dialog.getFileName(kObjectFilter, 1, nullptr, "Open", -1), nullptr);
    EXPECT_EQ(platform::getLastFileDialogRequest().count, before);
    EXPECT_STREQ(dialog.fileName, "") << "the buffer is cleared first";
    EXPECT_TRUE(log.lines.empty()) << log.all();
}
