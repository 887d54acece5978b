#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/common/castleActors.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
struct cUvData;

// The environment block of a green dragon ("brastelDragonGreenScript").
struct tBrastelDragonGreenScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    float speed;
    float radius;
    float objectPos[3];
    float initPosition[3];
    float initRotation[9];
    float rot;
    float rotationSpeed;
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
    uint8_t canBeKilledByPowerup;
    int8_t active;
    int8_t lastActive;
    int8_t difficulty;
    int8_t isMovingClockwise;
    char padding[3];
};

class cBrastelDragonGreenScriptNativeStruct : public NativeStruct {
public:
    explicit cBrastelDragonGreenScriptNativeStruct(const char* structName = "cBrastelDragonGreenScriptNativeStruct");
};

// The green dragon: flies at a constant speed on curving paths over the field not yet captured,
// turning away at random whenever its next sub-step would come within its radius of the edge;
// kills the player when it comes within its radius of a line being drawn; is caught by a
// capture that encloses it or passes within its radius ("handlePlayerCapture"), which it
// reports to the level rules as "dragonGreenCapturedAtPosition".
//
// The bone dragon is the same dragon under its own names that, while the player draws a line,
// turns toward the player (homing above 0) instead of turning steadily.
class cBrastelDragonGreenScript : public IScript {
public:
    using tData = tBrastelDragonGreenScriptData;

    static constexpr float Z = 39.0f;
    // Flight is integrated in sub-steps of at most this many seconds.
    static constexpr float MAX_SUB_STEP = CASTLE_LONGEST_SUB_STEP;
    static constexpr const char* CONFIG_FILE = "ini/config/dragon_green.ini";

    cBrastelDragonGreenScript()
        : cBrastelDragonGreenScript("cBrastelDragonGreenScriptNativeStruct", CONFIG_FILE,
                                    "dragonGreenCapturedAtPosition", 0.0f)
    {
    }

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    // The block of a green dragon.
    static tData* dataOf(IScriptEnvironment* environment);
    // The block of this script's dragon.
    tData* blockOf(IScriptEnvironment* environment) const;
    // Speed factor of a difficulty (0.5, 0.7, 0.9, 1.0).
    static float speedFactor(int32_t difficulty);

protected:
    cBrastelDragonGreenScript(const char* structName, const char* configFile, const char* capturedCall, float homing)
        : structName(structName), configFile(configFile), capturedCall(capturedCall), homing(homing)
    {
        blockers = {LINK_TIMER};
    }

private:
    const char* structName;
    const char* configFile;
    const char* capturedCall;
    float homing;
};

class cBrastelDragonGreenScriptResource : public IScriptResource {
public:
    cBrastelDragonGreenScriptResource() : IScriptResource(new cBrastelDragonGreenScript) {}
};
