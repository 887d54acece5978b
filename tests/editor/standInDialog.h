#pragma once

// A stand-in for the dialog programs (zenity), first on PATH while it lives, for the programs a
// test starts: every dialog it is asked for ends at once with the exit code given (0 yes or a
// chosen file, 1 no or cancel), and each call's arguments are kept, one per line.

#include "support/cTempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class cStandInDialog {
public:
    explicit cStandInDialog(int exitCode)
    {
        const std::string program = folder.write("bin/zenity", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                                                  (folder / "asked") + "'\nexit " +
                                                                  std::to_string(exitCode) + "\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        previousPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", ((folder / "bin") + ":" + previousPath).c_str(), 1);
    }
    ~cStandInDialog() { setenv("PATH", previousPath.c_str(), 1); }
    cStandInDialog(const cStandInDialog&) = delete;
    cStandInDialog& operator=(const cStandInDialog&) = delete;

    // The arguments of every call so far.
    std::string asked() const { return folder.read("asked"); }

    cTempFolder folder;
    std::string previousPath;
};
