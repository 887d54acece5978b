#pragma once

#include <cstdint>

class IObject;
class IScriptComponent;
class IScriptEnvironment;
struct cUvData;

// What the first castle game's menu page scripts ask of the menu: the script components of its
// pages and items by id, their environments, named calls to them, and commands.

IScriptComponent* menuItem(const char* id);
IScriptEnvironment* menuItemEnvironment(const char* id);
// The item's script's answer, 0 when there is no such item.
int callMenuItem(const char* id, const char* function, const char* parameters = nullptr);
// A command of the menu's language ("setPage", "runSequence", ...); 0 without a menu.
int runMenuCommand(const char* command, const char* parameters);
// The v offset of a texture record (its u stays).
void setUvV(cUvData* uvData, float v);
// The named int32 or float parameter to read and write; a missing one is a scratch value, so
// that writing to it changes nothing.
int32_t& intOf(IScriptEnvironment* environment, const char* name);
float& floatOf(IScriptEnvironment* environment, const char* name);
// The level object of the name in the environment's "level", or NULL.
IObject* menuLevelObject(IScriptEnvironment* environment, const char* name);
