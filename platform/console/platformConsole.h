#pragma once

namespace platform {

// Console text attributes as the logger names them: 7 normal, 12 light red, 14 yellow.
// Shown as ANSI colours, and only when standard output is a terminal.
enum tConsoleAttribute { CONSOLE_NORMAL = 7, CONSOLE_LIGHT_RED = 12, CONSOLE_YELLOW = 14 };

void setConsoleTextAttribute(int attribute);
// The attribute last set (7 when none was).
int getConsoleTextAttribute();

} // namespace platform
