#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IGraphNode;
class ILevel;
class IObject;
struct cUvData;

// The environment block of a patrol ("brastel2PatrolScript").
struct tBrastel2PatrolScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    IObject* deathAnimationObj;
    float speed;
    float radius;
    float objectPos[3];
    float initPosition[3];
    float initRotation[9];
    IGraphNode* currWaypoint;
    IGraphNode* nextWaypoint;
    float patrolDistanceSquare;
    cUvData* uvData;
    cUvData* deathAnimationUvData;
    float animationFps;
    float animationTimer;
    uint8_t animationFramesX;
    uint8_t animationFramesY;
    uint16_t activeFrameId;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint16_t width;
    uint16_t height;
    int8_t active;
    int8_t lastActive;
    int8_t difficulty;
    int8_t isMovingForwardInGraph;
    uint16_t deathAnimationTextureWidth;
    uint16_t deathAnimationTextureHeight;
    uint8_t deathAnimationWidth;
    uint8_t deathAnimationHeight;
    uint8_t deathAnimationActiveFrameId;
    uint8_t deathAnimationFramesX;
    uint8_t deathAnimationFramesY;
    uint8_t canBeKilledByPowerup;
    char padding[2];
    float deathAnimationFps;
};

class cBrastel2PatrolScriptNativeStruct : public NativeStruct {
public:
    cBrastel2PatrolScriptNativeStruct();
};

// A patrol: a guard walking the level's path graph "graph.path.%04u" of the number in its
// object's name ("patrol.%u"), from node to node, choosing at random among the links of its
// walking direction; a dead end, or a step that would come within its radius of the level edge,
// sends it back. It hurts the player only through the capture line. A capture around it kills
// it ("patrolCapturedAtPosition").
//
// Named calls: "handlePlayerCapture" (the capture test; 1).
class cBrastel2PatrolScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2PatrolScriptData;

    static constexpr float PATROL_Z = 55.0f;

    cBrastel2PatrolScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

    // The node walked to becomes the one walked from; the next is drawn among its links in the
    // walking direction (the other direction at a dead end).
    void startLeg(tData* stmp);
    void stepMovement(tData* stmp, tBrastel2GameScriptData* game, float dt);

private:
    void headToward(tData* stmp, float x, float y);
    void hitTest(tData* stmp, const glm::vec4& point);
};

class cBrastel2PatrolScriptResource : public IScriptResource {
public:
    cBrastel2PatrolScriptResource() : IScriptResource(new cBrastel2PatrolScript) {}
};
