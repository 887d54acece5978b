#pragma once

#include "engine/game/common/castleMenu.h"

#include <cstdint>

class IObject;
class IScriptComponent;
class IScriptEnvironment;
struct cUvData;

// What the first castle game's menu page scripts share beside the menu calls (castleMenu.h):
// texture records, named parameters to read and write, and level objects.

// The v offset of a texture record (its u stays).
void setUvV(cUvData* uvData, float v);
// The named int32 or float parameter to read and write; a missing one is a scratch value, so
// that writing to it changes nothing.
int32_t& intOf(IScriptEnvironment* environment, const char* name);
float& floatOf(IScriptEnvironment* environment, const char* name);
// The level object of the name in the environment's "level", or NULL.
IObject* menuLevelObject(IScriptEnvironment* environment, const char* name);
