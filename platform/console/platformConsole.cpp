/*
 * Remembers the last console attribute and shows it as an ANSI colour on a terminal.
 */
#include "platform/console/platformConsole.h"

#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {
int gAttribute = CONSOLE_NORMAL;
}

void setConsoleTextAttribute(int attribute)
{
    // Stored before the terminal check, so the getter answers it for redirected output too.
    gAttribute = attribute;
    if (!isatty(STDOUT_FILENO))
        return;
    switch (attribute) {
    case CONSOLE_YELLOW: std::fputs("\x1b[93m", stdout); break;
    case CONSOLE_LIGHT_RED: std::fputs("\x1b[91m", stdout); break;
    default: std::fputs("\x1b[0m", stdout); break;
    }
}

int getConsoleTextAttribute()
{
    return gAttribute;
}

} // namespace platform
