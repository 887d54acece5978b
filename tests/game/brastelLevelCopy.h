#pragma once

// A test's copy of a first castle game level without its monsters: the instances of objects of
// the "/game" set (towers, dragons, catapults) are taken out of the level file in the working
// folder, so that a test about the menus, the capture or the sound plays on an empty field. The
// castle's notes still open the level, as they go by the territory.

#include <fstream>
#include <sstream>
#include <string>

inline bool removeMonstersFrom(const char* levelFile)
{
    std::ifstream in(levelFile);
    std::stringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    if (text.empty())
        return false;
    for (size_t at = text.find("<objectref set=\"/game\""); at != std::string::npos;
         at = text.find("<objectref set=\"/game\"")) {
        const size_t start = text.rfind("\t\t<instance ", at);
        const size_t end = text.find("</instance>\n", at);
        if (start == std::string::npos || end == std::string::npos)
            return false;
        text.erase(start, end + std::string("</instance>\n").size() - start);
    }
    std::ofstream(levelFile, std::ios::trunc) << text;
    return true;
}
