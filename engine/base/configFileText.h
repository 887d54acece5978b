#pragma once

#include <string>

// How the LOD and physics mesh configurations read their files, apart from the config reader:
// the scrambled twin under "ini\" ("ini\<rest>dat", rest being the name after its first
// separator without the last three characters) is read first, else the file itself; a
// scrambled text is descrambled, and comments are removed as the config reader does. A plain
// text gets its scrambled twin written under "ini_bin\". No file times are compared.
// Answers false, silently, when neither file opens.
bool readConfigFileText(const char* filename, std::string& text);
