#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
class ISoundInstance;
struct cUvData;

// The environment block of a ballista ("brastel2BallistaScript"). The catapult reads
// canBeTargeted, active and initPosition and clears active.
struct tBrastel2BallistaScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    int8_t difficulty;
    int8_t active;
    int8_t lastActive;
    int8_t canBeTargeted;
    float radius;
    float rotation;
    float rotationSpeed;
    float initPosition[3];
    float initRotation[9];
    float shootingInterval;
    ISoundInstance* firingSound;
    ISoundInstance* turningSound;
    IObject* explosionObject;
    float explosionTimer;
    cUvData* explosionUvData;
    float explosionFps;
    uint16_t explosionWidth;
    uint16_t explosionHeight;
    uint16_t explosionTextureWidth;
    uint16_t explosionTextureHeight;
    uint8_t explosionFramesX;
    uint8_t explosionFramesY;
    uint16_t activeExplosionFrameId;
    cUvData* uvData;
    float animationTimer;
    float animationFps;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint16_t width;
    uint16_t height;
    uint8_t animationFramesX;
    uint8_t animationFramesY;
    uint8_t activeFrameId;
    uint8_t arrowActive;
    IObject* arrowObject;
    float arrowPosX;
    float arrowPosY;
    float arrowRot;
    float arrowSpeed;
    float arrowRadius;
};

class cBrastel2BallistaScriptNativeStruct : public NativeStruct {
public:
    cBrastel2BallistaScriptNativeStruct();
};

// A ballista: it never moves, turns towards the player and, once its loading animation has run
// through and it points at the player, fires an arrow along its facing. The capture line must
// keep its distance from the ballista and the arrow. A capture around it, or a catapult clearing
// active, destroys it with an explosion ("ballistaCapturedAtPosition" for a capture).
//
// Named calls: "handlePlayerCapture" (the capture test; 1).
class cBrastel2BallistaScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2BallistaScriptData;

    static constexpr float BALLISTA_Z = 70.0f;
    // From the arrow's centre to its tip, the point that hits.
    static constexpr float ARROW_TIP = 23.0f;

    cBrastel2BallistaScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // Reads "ini/config/ballista.ini" into the block.
    static void readConfig(tData* stmp);
    // Loaded: the last frame of the loading animation shows (never with no frames).
    static bool isLoaded(const tData* stmp);

    void stepLoading(tData* stmp, const tBrastel2GameScriptData* game, float dt);
    void stepAiming(tData* stmp, const tBrastel2GameScriptData* game, const tBrastel2PlayerControlScriptData* player,
                    float dt);
    void stepArrow(tData* stmp, const tBrastel2GameScriptData* game, float dt);
};

class cBrastel2BallistaScriptResource : public IScriptResource {
public:
    cBrastel2BallistaScriptResource() : IScriptResource(new cBrastel2BallistaScript) {}
};
