#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cStandInScript.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

// The four scripts of the third castle game that its level files name, as far as the loading
// test needs them to load such a level without that game: each resource hands out a script whose
// environment is its native struct. The scripts leave their objects as the level placed them.
namespace brastel3StandIn {

// The giant's record up to its configuration file, then the start pose the level writes.
struct tGiantRecord {
    void* level;
    void* levelScriptEnvironment;
    void* object;
    void* uvData;
    void* animationNames;
    char iniFileName[64];
    float initPosition[3];
    float initRotation[9];
};

// The dragon's, the rules script's and the player's records: the level, the object and the
// start pose.
struct tActorRecord {
    void* level;
    void* object;
    float initPosition[3];
    float initRotation[9];
};

class cBrastel3GiantScriptNativeStruct : public NativeStruct {
public:
    cBrastel3GiantScriptNativeStruct();
};

class cActorNativeStruct : public NativeStruct {
public:
    explicit cActorNativeStruct(const char* className);
};

// The level's scripts run nothing and wait for the frame timer.
class cStandInScriptResource : public ::cStandInScriptResource {
public:
    explicit cStandInScriptResource(const char* structName)
        : ::cStandInScriptResource(structName, {IScript::LINK_TIMER})
    {
    }
};

// Registration names of the scripts and their structs, in the loading test's order.
struct tScriptName {
    const char* scriptName;
    const char* structName;
};
inline constexpr tScriptName SCRIPTS[] = {
    {"brastel3DragonScript", "cBrastel3DragonScriptNativeStruct"},
    {"brastel3GameScript", "cBrastel3GameScriptNativeStruct"},
    {"cBrastel3GiantScript", "cBrastel3GiantScriptNativeStruct"},
    {"brastel3PlayerControlScript", "cBrastel3PlayerControlScriptNativeStruct"},
};

// A new native struct of the registration name.
NativeStruct* newNativeStruct(const char* structName);

} // namespace brastel3StandIn
