#pragma once

// The minimal game's sample content (data/ without the folders of the other games) copied into a
// folder of the benchmark's own: the program writes the scrambled twins of the files it reads
// beside them, and the checkout's data/ stays as it is.

#include "tests/support/cTempFolder.h"

#include <filesystem>
#include <set>
#include <string>

namespace benchData {

inline bool copyMinimalContent(const char* from, const cTempFolder& to)
{
    static const std::set<std::string> otherGames = {"brastel", "brastel2", "brastel3", "cindervale", "modules"};
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
        if (otherGames.count(entry.path().filename().string()))
            continue;
        std::filesystem::copy(entry.path(), std::filesystem::path(to.path) / entry.path().filename(),
                              std::filesystem::copy_options::recursive, error);
        if (error)
            return false;
    }
    return !error && !to.path.empty();
}

} // namespace benchData
