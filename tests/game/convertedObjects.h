#pragma once

// Sample content converted whole by the kvo-to-kvb converter, as a designer converts a game's
// folder: every object file under "objects" of the working folder gets its kvb and loses its
// kvo, so that the game reads only what the converter wrote.

#include "engine/application/cToolApplications.h"

#include <filesystem>
#include <string>
#include <vector>

// The objects that did not convert (kept as kvo); empty when every one did.
inline std::vector<std::string> convertEveryObject(const std::filesystem::path& folder)
{
    std::vector<std::string> objects;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "objects"))
        if (entry.is_regular_file() && entry.path().extension() == ".kvo")
            objects.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::vector<std::string> failed;
    for (const std::string& kvo : objects) {
        const std::string kvb = kvo.substr(0, kvo.size() - 4) + ".kvb";
        if (cKvo2KvbConverter::convert(kvo.c_str(), kvb.c_str()) != 0)
            failed.push_back(kvo);
        else
            std::filesystem::remove(folder / kvo);
    }
    return failed;
}
