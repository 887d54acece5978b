#pragma once

#include "engine/game/common/castleMenu.h"
#include "engine/game/common/castleScripts.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

class ILevel;
class IObject;
class IScriptComponent;
class IText;
struct cUvData;

// What the second castle game's HUD, tutorial and menu-page scripts share: the resource that
// owns one script, environments of plain named parameters, sounds, menu commands and calls to
// the menu's pages and items, and level objects that may be missing.

// The resource of a script class: it owns one script object and hands it out.
template <class S> class tBrastel2ScriptResource : public IScriptResource {
public:
    tBrastel2ScriptResource() : IScriptResource(new S) {}
};

// A parameter of an environment by type code (IScript::tParameterType) and name.
struct tPlainParameter {
    uint32_t type;
    const char* name;
};
// A new environment from the class registry with the parameters, every byte zero; NULL
// without an environment factory.
IScriptEnvironment* createPlainEnvironment(std::initializer_list<tPlainParameter> parameters);

// Plays a sound cue; nothing without a sound system.
void playSoundCue(const char* cue);
// The named object of the level, or NULL.
IObject* findLevelObject(ILevel* level, const char* name);
// Puts the object into the level's render targets or takes it out; a missing one is skipped.
void showLevelObject(ILevel* level, IObject* object, bool shown);
// The value clamped to 0..1; not a number gives 0.
float clampUnit(float value);
// Copies the text into a text parameter of its size, cut and terminated.
void copyText(char* target, size_t size, const char* text);
// Writes the text into the environment's text parameter, cut to its size; false without one.
bool setTextParameter(IScriptEnvironment* environment, const char* name, const char* text);

// The menu's colours of texts: gold on a highlight, brown otherwise.
void colourTextGold(IText* text);
void colourTextBrown(IText* text);

// The frame record of an item script ("uvData"), made and handed to the render component of
// its "object" on first use; NULL without either. releaseItemUvData takes it back and frees it.
cUvData* itemUvData(IScriptEnvironment* environment);
void releaseItemUvData(IScriptEnvironment* environment);

