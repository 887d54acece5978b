/*
 * Shows the platform's file dialog and hands back the chosen name with "/" separators. getFileName
 * derives a default extension from the filter list, turns the start directory to backslashes,
 * fills a request and lets the platform write the answer into fileName. The returned pointer is
 * that member, so the next call overwrites it.
 */
#include "engine/kernel/cWin32FileDialog.h"

#include "engine/kernel/ILog.h"
#include "platform/dialog/platformDialog.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int MAX_DIRECTORY_LENGTH = 259;
constexpr int MAX_EXTENSION_LENGTH = 63;

// The pattern of the chosen filter without its first character, up to the first ";":
// "*.kvo;*.kvb" gives ".kvo". Empty when the list has no such filter.
void defaultExtension(const char* filter, int filterIndex, char* extension)
{
    extension[0] = '\0';
    if (!filter || filterIndex < 1)
        return;
    const char* p = filter;
    for (int i = 1; *p; ++i) {
        // The list alternates description and pattern, each ended by a NUL, so the pattern starts
        // just past the description's NUL.
        const char* pattern = p + std::strlen(p) + 1;
        if (!*pattern)
            return;
        if (i == filterIndex) {
            // Skips the first character, which exists because an empty pattern returned above.
            // With "All\0*.*\0" and index 1 the result is ".*".
            ++pattern;
            const size_t length = std::min(std::strcspn(pattern, ";"), static_cast<size_t>(MAX_EXTENSION_LENGTH));
            std::memcpy(extension, pattern, length);
            extension[length] = '\0';
            return;
        }
        p = pattern + std::strlen(pattern) + 1;
    }
}

} // namespace

cWin32FileDialog::cWin32FileDialog()
{
    classId = ClassID::FILE_DIALOG;
    std::memset(fileName, 0, sizeof(fileName));
}

const char* cWin32FileDialog::getFileName(const char* filter, int filterIndex, const char* initialDir,
                                          const char* title, int mode)
{
    char extension[MAX_EXTENSION_LENGTH + 1];
    defaultExtension(filter, filterIndex, extension);

    char directory[MAX_DIRECTORY_LENGTH + 1] = "";
    if (initialDir) {
        std::strncpy(directory, initialDir, MAX_DIRECTORY_LENGTH);
        // strncpy writes no terminator when the source fills the whole length.
        directory[MAX_DIRECTORY_LENGTH] = '\0';
        for (char* c = directory; *c; ++c)
            if (*c == '/')
                *c = '\\';
    }

    // Cleared before the mode is checked, so a refused mode also wipes the name from the last
    // call.
    std::memset(fileName, 0, sizeof(fileName));
    if (mode != MODE_OPEN && mode != MODE_SAVE)
        return nullptr;

    platform::tFileDialogRequest request;
    request.save = mode == MODE_SAVE;
    request.filter = filter;
    request.filterIndex = filterIndex;
    // A missing directory stays null instead of becoming an empty text. The request points at the
    // local buffers, which last until the dialog returns.
    request.initialDirectory = initialDir ? directory : nullptr;
    request.title = title;
    request.defaultExtension = extension;
    unsigned error = 0;
    if (!platform::showFileDialog(request, fileName, sizeof(fileName), &error)) {
        // What happened, in this system's words; the code line after it is the dialog's own.
        if (error == platform::FILE_DIALOG_NO_PROGRAM)
            LOG_WRN(KERNEL, "No file dialog: install zenity (or kdialog) to choose files.");
        else if (error == platform::FILE_DIALOG_FAILURE)
            LOG_WRN(KERNEL, "The file dialog program failed: no file chosen.");
        else if (error == platform::FILE_DIALOG_BUFFER_TOO_SMALL)
            LOG_WRN(KERNEL, "The chosen file's name is longer than %d characters: no file chosen.", FILE_NAME_LENGTH - 1);
        // With error still 0, nothing is logged and the caller just gets null.
        if (error)
            LOG_WRN(KERNEL, "Error occurred during win32FileDialog::getFileName: 0x%X. See cderr.h for error constants.", error);
        return nullptr;
    }
    for (char* c = fileName; *c; ++c)
        if (*c == '\\')
            *c = '/';
    return fileName;
}
