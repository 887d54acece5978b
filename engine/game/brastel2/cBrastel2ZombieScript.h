#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
struct cUvData;

// The environment block of a zombie ("brastel2ZombieScript"). A grave writes initPosition x and
// y before the zombie's init runs; any script may clear active to kill it.
struct tBrastel2ZombieScriptData {
    IScriptEnvironment* levelScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    IObject* deathAnimationObj;
    cUvData* uvData;
    cUvData* deathAnimationUvData;
    float speed;
    float radius;
    float objectPos[3];
    float initPosition[3];
    float initRotation[9];
    float rotation;
    float rotationSpeed;
    float animationFps;
    float animationTimer;
    float deathAnimationFps;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint16_t deathAnimationTextureWidth;
    uint16_t deathAnimationTextureHeight;
    uint8_t animationFramesTotal;
    uint8_t animationFramesPerLine;
    uint8_t activeFrameId;
    uint8_t width;
    uint8_t height;
    uint8_t canBeKilledByPowerup;
    uint8_t deathAnimationFramesTotal;
    uint8_t deathAnimationFramesPerLine;
    uint8_t deathAnimationActiveFrameId;
    uint8_t deathAnimationWidth;
    uint8_t deathAnimationHeight;
    uint8_t difficulty;
    uint8_t active;
    uint8_t lastActive;
    char padding[2];
};

class cBrastel2ZombieScriptNativeStruct : public NativeStruct {
public:
    cBrastel2ZombieScriptNativeStruct();
};

// A zombie of the zombie mode: it walks straight across the field, half speed in swamps and 0.7
// in water, turning away by 90 to 269 degrees from walls, gates and the level edge; while the
// player draws a line it steers toward the player. Touching the line, or the player's body
// while the player walks the edge, hurts the player. A capture around it kills it
// ("zombieCapturedAtPosition") and a death animation plays where it stood.
//
// Named calls: "handlePlayerCapture" (the capture test; 1).
class cBrastel2ZombieScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2ZombieScriptData;

    static constexpr float ZOMBIE_Z = 56.0f;
    static constexpr float STEERING_DEAD_BAND = CASTLE_STEERING_DEAD_BAND;
    static constexpr float SWAMP_FACTOR = 0.5f;
    static constexpr float WATER_FACTOR = 0.7f;

    cBrastel2ZombieScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

    // The walk of one frame, in sub-steps of at most 0.2 s with a hit test after each.
    void stepMovement(tData* stmp, tBrastel2GameScriptData* game, float dt);
    // Whether a step to the point is blocked by a wall, a gate or the level edge.
    bool isBlocked(tData* stmp, tBrastel2GameScriptData* game, const glm::vec4& point);
    // Hurts the player through the capture line, or through the body while not drawing.
    void hitTest(tData* stmp, const glm::vec4& point);
};

class cBrastel2ZombieScriptResource : public IScriptResource {
public:
    cBrastel2ZombieScriptResource() : IScriptResource(new cBrastel2ZombieScript) {}
};
