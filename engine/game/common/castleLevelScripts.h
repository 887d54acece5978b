#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

class ICursor;
class IDependencyNode;
class ILevel;
class IRenderTarget;
class IScriptComponent;
class IScriptEnvironment;
class IWindowComponent;

// The script components a castle game adds to a level while it runs (HUD, tutorial,
// achievements) and how they hang in the dependency graph, and the set-up of its levels.

// Inserts the component into the graph and links it behind the blockers (NULL ones are skipped).
void linkScriptComponent(IScriptComponent* component, std::initializer_list<IDependencyNode*> blockers);
// Undoes linkScriptComponent and deletes the component; NULL afterwards.
void unlinkScriptComponent(IScriptComponent*& component, std::initializer_list<IDependencyNode*> blockers);

// A new script component of the name behind the frame timer (a menu or achievement script);
// NULL when none can be made.
IScriptComponent* createTimedScript(const char* scriptName);
// Undoes createTimedScript; NULL afterwards.
void destroyTimedScript(IScriptComponent*& component);

// What the HUD script is told about the level it draws over.
struct tCastleHudLinks {
    IScriptEnvironment* gameScriptEnvironment;
    IRenderTarget* renderTarget;
    ICursor* cursor;
    IWindowComponent* view;
    ILevel* level;
    ILevel* hudLevel;
    IScriptEnvironment* playerControlScriptEnvironment;
};

// Sets the links in the HUD's environment (a member it lacks is reported) and starts the script.
void startHudScript(IScriptComponent* hud, const tCastleHudLinks& links);

// The level's script components of the named scripts, name by name, into a list from std::malloc
// (the caller frees it with std::free) that replaces the old one; NULL and 0 when there are none.
void collectLevelScripts(ILevel* level, const char* const* names, size_t count, IScriptComponent**& list,
                         uint32_t& n);

// Ends the loading of a level (or the HUD level): objects from "objects", the active groups
// (NULL-ended) and the render targets (NULL-ended).
void finishCastleLevelLoading(ILevel* level, const char* const* groups, IRenderTarget** targets);
// The same for the HUD level: its dialogs' groups and the tutorial's or the achievements'.
void finishHudLevelLoading(ILevel* hudLevel, bool tutorial, IRenderTarget** targets);
// Applies the level-of-detail modifiers and steps the kernel timer twice, so that the long frame
// of loading does not reach the game as one time step.
void settleAfterLevelLoad();
