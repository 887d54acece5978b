#pragma once

#include "engine/kernel/IBase.h"

// The system's open and save dialogs, for the editor. Made on demand; the chosen name lives in
// the object until the next call.
class cWin32FileDialog : public IBase {
public:
    enum { MODE_OPEN = 0, MODE_SAVE = 1 };
    static constexpr int FILE_NAME_LENGTH = 264;

    cWin32FileDialog();

    // filter: the double-NUL list of description and pattern texts; filterIndex counts from 1.
    // Answers the chosen name with "/" separators, or NULL when cancelled or failed.
    virtual const char* getFileName(const char* filter, int filterIndex, const char* initialDir,
                                    const char* title, int mode);

    char fileName[FILE_NAME_LENGTH];
};
