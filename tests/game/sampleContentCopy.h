#pragma once

// A copy of sample content for a test's working folder. The readers' scrambled twins (a ".dat"
// beside its ".ini") that a run in the source folder left behind are not copied: a copy takes
// no file times along, so a stale twin could come out newer than its plain file and be read in
// its place.

#include <filesystem>

inline void copySampleContent(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(to)) {
        const std::filesystem::path& path = entry.path();
        if (entry.is_regular_file() && path.extension() == ".dat" &&
            std::filesystem::exists(std::filesystem::path(path).replace_extension(".ini")))
            std::filesystem::remove(path);
    }
}
