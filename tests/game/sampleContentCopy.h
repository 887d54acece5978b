#pragma once

// A copy of sample content for a test's working folder. What a run of the game in the source
// folder left behind is not copied: the readers' scrambled twins (a ".dat" beside its ".ini"),
// as a copy takes no file times along, so a stale twin could come out newer than its plain file
// and be read in its place; and the player's profiles ("profiles.dat", with the copy kept of a
// damaged one and the temporary of a save), which would make every test that starts as a new
// installation start on that player's settings and progress.

#include <filesystem>

inline void copySampleContent(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(to)) {
        const std::filesystem::path& path = entry.path();
        if (!entry.is_regular_file())
            continue;
        const bool twin = path.extension() == ".dat" &&
                          std::filesystem::exists(std::filesystem::path(path).replace_extension(".ini"));
        const bool profiles = path.filename().string().rfind("profiles.dat", 0) == 0;
        if (twin || profiles)
            std::filesystem::remove(path);
    }
}
