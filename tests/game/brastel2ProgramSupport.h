#pragma once

// The second castle game's folder for a run of the built program: the sample content and the
// program copied into a temporary folder, which is also the root of this process's file manager,
// so that a test writes and reads "profiles.dat" there. Started by "initBrastel2();".

#include "support/cLocalKernel.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// False when the program is not built (KV_BINARY_DIR, KV_SOURCE_DIR).
inline bool prepareBrastel2Folder(cTempFolder& folder)
{
    const char* binary = std::getenv("KV_BINARY_DIR");
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!binary || !source || !std::filesystem::exists(std::string(binary) + "/kovrane"))
        return false;
    std::filesystem::copy(std::filesystem::path(source) / "data" / "brastel2", folder.path,
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(folder / "profiles.dat");
    std::filesystem::copy_file(std::string(binary) + "/kovrane", folder / "kovrane");
    folder.write("init", "initBrastel2();");
    return true;
}
