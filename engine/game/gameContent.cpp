/*
 * Looks up each listed file through the file manager and names the absent ones in one error; an
 * empty list passes.
 */
#include "engine/game/gameContent.h"

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"

#include <filesystem>
#include <string>

bool checkGameContent(const char* game, std::initializer_list<const char*> files)
{
    IFileManager* manager = getFileManager();
    if (!manager)
        return false;
    std::string missing;
    for (const char* file : files) {
        // A file time of -1 counts as absent. The loop goes on after a miss so that the error
        // lists them all.
        if (manager->getFileTime(file) != -1)
            continue;
        if (!missing.empty())
            missing += ", ";
        missing += file;
    }
    if (missing.empty())
        return true;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    // An absolute root replaces the working folder here, a relative one is appended.
    if (const char* root = manager->getRootDirectory(); root && *root)
        folder /= root;
    LOG_ERR(GAME, "%s content not found in the working folder %s: %s. Start the program in the folder that "
                  "holds the game's content, as tools/run.sh does.",
            game, folder.string().c_str(), missing.c_str());
    return false;
}
