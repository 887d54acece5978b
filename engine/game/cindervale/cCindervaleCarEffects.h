#pragma once

#include "engine/game/cindervale/cCindervaleCarData.h"

#include <cstdint>

class IObject;
class ILevel;
class IScriptEnvironment;
class cDependencyGraph;

// What a new car's effects are built from: the car's record with its control component and
// cameras made, its index, kind and parts.
struct tCarEffectsSetUp {
    cCindervale& game;
    cCindervale::tCarData& record;
    uint8_t n;
    uint8_t isAi;
    cDependencyGraph* graph;
    ILevel* level;
    IObject* body;
    IObject* glass;
    IObject* shadow;
};

// The effect and scoring script components, the engine sound, the lights and the wheels' spark,
// smoke and skid-mark emitters, wired into the graph, the car's blocks and the replay.
void initCarEffects(tCarEffectsSetUp& setUp);
// Undoes initCarEffects: out of the graph and the targets, then deleted.
void killCarEffects(cCindervale& game, cCindervale::tCarData& record);

// A member of an environment set by name; nothing when the environment lacks it or it is too small.
void setEnvironmentPointer(IScriptEnvironment* environment, const char* name, const void* value);
void setEnvironmentInt(IScriptEnvironment* environment, const char* name, int32_t value);
void setEnvironmentFloat(IScriptEnvironment* environment, const char* name, float value);
