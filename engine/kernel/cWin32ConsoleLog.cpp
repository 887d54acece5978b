/*
 * Writes each log line to standard output, coloured by its kind, and on destruction puts back the
 * text attribute read at construction.
 */
#include "engine/kernel/cWin32ConsoleLog.h"

#include "platform/console/platformConsole.h"

#include <cstdio>

cWin32ConsoleLog::cWin32ConsoleLog() : savedAttribute(platform::getConsoleTextAttribute())
{
}

cWin32ConsoleLog::~cWin32ConsoleLog()
{
    platform::setConsoleTextAttribute(savedAttribute);
}

void cWin32ConsoleLog::writeLine(uint32_t kind, const std::string& line)
{
    int attribute = 0;
    if (kind == KIND_WRN)
        attribute = platform::CONSOLE_YELLOW;
    else if (kind == KIND_ERR || kind == KIND_ASSERT)
        attribute = platform::CONSOLE_LIGHT_RED;
    if (attribute)
        platform::setConsoleTextAttribute(attribute);
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (attribute)
        platform::setConsoleTextAttribute(platform::CONSOLE_NORMAL);
    // A null stream flushes every open output stream, so the line is not left in a buffer.
    std::fflush(nullptr);
}
