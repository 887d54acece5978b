#pragma once

#include <cstddef>

// The castle games' "-loadLevel <file>" switch: the word after it, or the text between the
// quotes when it starts with one (so a quoted name may hold spaces), cut to size - 1
// characters. True when the switch is there, even with nothing after it (the name is then "").
bool readLoadLevelSwitch(const char* commandLine, char* name, size_t size);
