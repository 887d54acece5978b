#pragma once

// A copy of sample content for a test's working folder. What a run of the game in the source
// folder left behind is not copied: the readers' scrambled twins (a ".dat" beside its ".ini"),
// as a copy takes no file times along, so a stale twin could come out newer than its plain file
// and be read in its place; and the player's profiles ("profiles.dat", with the copy kept of a
// damaged one and the temporary of a save), which would make every test that starts as a new
// installation start on that player's settings and progress.

#include <filesystem>

// Whether the file in the source folder is one a run of the game wrote there.
inline bool leftBehindByARun(const std::filesystem::path& file)
{
    const bool twin =
        file.extension() == ".dat" && std::filesystem::exists(std::filesystem::path(file).replace_extension(".ini"));
    return twin || file.filename().string().rfind("profiles.dat", 0) == 0;
}

// Copies the folder's files into the folder given (made when missing), but those a run left
// behind; options as std::filesystem::copy takes them for a file (skip_existing, say).
inline void copySampleContent(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::filesystem::copy_options options = std::filesystem::copy_options::none)
{
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
        const std::filesystem::path target = to / std::filesystem::relative(entry.path(), from);
        if (entry.is_directory())
            std::filesystem::create_directories(target);
        else if (!leftBehindByARun(entry.path()))
            std::filesystem::copy(entry.path(), target, options);
    }
}
