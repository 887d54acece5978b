#pragma once

#include <cstddef>
#include <string>

namespace platform {

// What an open or save dialog is asked for. Texts may be NULL.
struct tFileDialogRequest {
    bool save = false;
    // Pairs of description and pattern texts ("Levels (*.kvl)", "*.kvl;*.kv2"), the list ending
    // in an empty text (two NULs in a row).
    const char* filter = nullptr;
    // The filter shown first, counted from 1; 0 or out of range keeps the list's order.
    int filterIndex = 0;
    // Separators either way; mapped like every other name.
    const char* initialDirectory = nullptr;
    const char* title = nullptr;
    // Added to a saved name that has no extension of its own (".kvl"); wildcards are ignored.
    const char* defaultExtension = nullptr;
};

// Error codes a failed dialog reports, in the numbers the engine's message refers to.
enum tFileDialogError : unsigned {
    FILE_DIALOG_NO_ERROR = 0,
    FILE_DIALOG_FAILURE = 0xFFFF,          // the dialog program could not run, or failed
    FILE_DIALOG_NO_PROGRAM = 0xFFFE,       // neither zenity nor kdialog was found
    FILE_DIALOG_BUFFER_TOO_SMALL = 0x3003, // the chosen name does not fit the buffer
};

// The dialogs are modal: while one is open the program's windows take no input. What the
// keyboard and the mouse buttons sent them meanwhile is dropped when it closes (see
// platform::dropInputQueuedDuringDialog), and so is what was waiting when it opened.

// Shows the dialog (zenity, else kdialog) and waits for it. True with the chosen name in the
// buffer; false on cancel (*error 0) or failure (*error set). The buffer is never overrun.
bool showFileDialog(const tFileDialogRequest& request, char* buffer, size_t bufferSize, unsigned* error);

// Asks a question to answer with yes or no (zenity --question, else kdialog --yesno), no being
// the default unless yesByDefault, and waits for it. True for yes; false for no (*error 0) or
// when it could not be asked (*error FILE_DIALOG_NO_PROGRAM or FILE_DIALOG_FAILURE). The text is
// shown as it is.
bool askYesNo(const char* title, const char* text, unsigned* error, bool yesByDefault = false);

// Test hooks: until cleared, every file dialog answers at once without showing anything, and
// every question as set. clearFileDialogAnswer clears both.
void setFileDialogAnswer(const char* name);
void setFileDialogCancel();
void setFileDialogError(unsigned error);
void setQuestionAnswer(bool yes);
void clearFileDialogAnswer();

// The last request a dialog was asked (texts copied; the filter up to its double NUL), and how
// many were asked since the process started.
struct tFileDialogRecord {
    int count = 0;
    bool save = false;
    std::string filter;
    int filterIndex = 0;
    std::string initialDirectory;
    std::string title;
    std::string defaultExtension;
};
const tFileDialogRecord& getLastFileDialogRequest();

// The last question asked, and how many were asked since the process started.
struct tQuestionRecord {
    int count = 0;
    std::string title;
    std::string text;
};
const tQuestionRecord& getLastQuestion();

} // namespace platform
