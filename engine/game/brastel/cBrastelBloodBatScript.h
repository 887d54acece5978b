#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
struct cUvData;

// The environment block of a blood bat ("brastelBloodBatScript").
struct tBrastelBloodBatScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    float speed;
    float radius;
    float objectPos[3];
    float initPosition[3];
    float startPos[2];
    float moveDirVec[2];
    float distSquareToCover;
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
    uint16_t currLevelEdgePoint;
    int8_t active;
    int8_t lastActive;
    int8_t difficulty;
    int8_t flyingDirection;
    uint8_t canBeKilledByPowerup;
    char padding[1];
};

class cBrastelBloodBatScriptNativeStruct : public NativeStruct {
public:
    cBrastelBloodBatScriptNativeStruct();
};

// The blood bat flies along the border of the field still to be captured, corner to corner,
// where the player walks, and kills the player on touch, drawing or not. A capture that cuts
// away its stretch of border catches it ("bloodBatCapturedAtPosition").
class cBrastelBloodBatScript : public IScript {
public:
    using tData = tBrastelBloodBatScriptData;

    static constexpr float Z = 50.0f;
    static constexpr const char* CONFIG_FILE = "ini/config/bloodBat.ini";

    cBrastelBloodBatScript() { blockers = {LINK_TIMER}; }

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

    void fly(tData* stmp, float dt);
    bool testCapture(tData* stmp);
};

class cBrastelBloodBatScriptResource : public IScriptResource {
public:
    cBrastelBloodBatScriptResource() : IScriptResource(new cBrastelBloodBatScript) {}
};
