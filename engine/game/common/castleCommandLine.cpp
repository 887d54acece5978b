/*
 * Finds the -loadLevel switch in a command line and copies the word or quoted text after it into
 * the caller's buffer.
 */
#include "engine/game/common/castleCommandLine.h"

#include <cctype>
#include <cstring>

bool readLoadLevelSwitch(const char* commandLine, char* name, size_t size)
{
    if (!name || size == 0)
        return false;
    name[0] = '\0';
    const char* at = commandLine ? std::strstr(commandLine, "-loadLevel") : nullptr;
    if (!at)
        return false;
    at += std::strlen("-loadLevel");
    // The cast matters because isspace is undefined for the negative values a plain char may hold.
    while (*at && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    const bool quoted = *at == '"';
    if (quoted)
        ++at;
    size_t length = 0;
    while (at[length] && length + 1 < size &&
           (quoted ? at[length] != '"' : !std::isspace(static_cast<unsigned char>(at[length]))))
        ++length;
    std::memcpy(name, at, length);
    name[length] = '\0';
    return true;
}
