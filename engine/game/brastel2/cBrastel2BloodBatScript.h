#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ICaptureArea;
class ILevel;
class IObject;
struct cUvData;

// The environment block of a blood bat ("brastel2BloodBatScript"). A bat cave writes
// initPosition x and y, flyingDirection and isSeakingLevelEdge before the bat's init runs.
struct tBrastel2BloodBatScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    float speed;
    float radius;
    float objectPos[3];
    float initPosition[3];
    float nearestLinePos[2];
    float startPos[2];
    float moveDirVec[2];
    float distSquareToCover;
    float scale;
    float maxStepDistance;
    cUvData* uvData;
    float animationFps;
    float animationTimer;
    uint8_t animationFramesX;
    uint8_t animationFramesY;
    uint16_t activeFrameId;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint16_t width;
    uint16_t height;
    uint8_t deathAnimationFramesX;
    uint8_t deathAnimationFramesY;
    uint16_t deathAnimationActiveFrameId;
    uint16_t deathAnimationTextureWidth;
    uint16_t deathAnimationTextureHeight;
    uint16_t deathAnimationWidth;
    uint16_t deathAnimationHeight;
    float deathAnimationFps;
    cUvData* deathAnimationUvData;
    IObject* deathAnimationObj;
    uint16_t currLevelEdgePoint;
    int8_t active;
    int8_t lastActive;
    int8_t difficulty;
    int8_t flyingDirection;
    uint8_t isSeakingLevelEdge;
    uint8_t canBeKilledByPowerup;
};

class cBrastel2BloodBatScriptNativeStruct : public NativeStruct {
public:
    cBrastel2BloodBatScriptNativeStruct();
};

// A blood bat: it hunts along the level edge, point to point, in one of the two directions round
// the field, and hurts the player by touching the player's body. A bat from a cave first flies
// to the nearest point of the edge, growing from a tenth of its size. After a capture a bat on
// the new edge flies on; one that is no longer on it has been captured
// ("bloodBatCapturedAtPosition").
//
// Named calls: "handlePlayerCapture" (the capture test; 1).
class cBrastel2BloodBatScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2BloodBatScriptData;

    static constexpr float BAT_Z = 50.0f;
    static constexpr float SEEKING_SCALE = 0.1f;
    static constexpr float DEATH_SCALE = 0.5f;

    cBrastel2BloodBatScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The point after edge point i in the flying direction, among m distinct points.
    static uint32_t nextEdgePoint(uint32_t i, int8_t direction, uint32_t m);

    // The nearest point of the level edge becomes the seeking bat's goal.
    void findNearestPosition(tData* stmp, ICaptureArea* area);
    void stepSeeking(tData* stmp, tBrastel2GameScriptData* game, float dt);
    void stepEdgeFlight(tData* stmp, tBrastel2GameScriptData* game, float dt);

private:
    void updateOrientation(tData* stmp);
    void hitTest(tData* stmp, const glm::vec4& point);
};

class cBrastel2BloodBatScriptResource : public IScriptResource {
public:
    cBrastel2BloodBatScriptResource() : IScriptResource(new cBrastel2BloodBatScript) {}
};
