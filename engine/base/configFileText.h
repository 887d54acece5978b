#pragma once

#include <string>

// How the LOD and physics mesh configurations read their files, apart from the config reader:
// the file itself, or where it is missing its scrambled twin under "ini\" ("ini\<rest>dat",
// rest being the name after its first separator without the last three characters); a
// scrambled text is descrambled, and comments are removed as the config reader does. Damage is
// named as the config reader names it, and what can be read is used. A plain text read whole
// gets its scrambled twin written under "ini_bin\". Answers false, silently, when neither file
// opens.
bool readConfigFileText(const char* filename, std::string& text);
