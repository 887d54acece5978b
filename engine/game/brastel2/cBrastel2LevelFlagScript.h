#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>

class ILevel;
class IObject;
struct cUvData;

// The environment block of a level flag ("brastel2LevelFlagScript").
struct tBrastel2LevelFlagScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerControlScriptEnvironment;
    ILevel* level;
    IObject* object;
    cUvData* uvData;
    float timeBetweenFrames;
    float animationTimer;
    uint8_t numFrames;
    uint8_t numFramesPerLine;
    uint16_t activeFrameId;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint16_t width;
    uint16_t height;
    float transformAnimShowTimer;
    float transformAnimationTimer;
    int8_t active;
};

class cBrastel2LevelFlagScriptNativeStruct : public NativeStruct {
public:
    cBrastel2LevelFlagScriptNativeStruct();
};

// A flag of the level's group "level_flag": it plays a looping sprite animation, waves now and
// then (a swell and a swing) once the player has stood still for a while, and is taken when the
// player captures the ground under it, or comes within 5 pixels of its edge. Capturing every
// flag is one way to win. "handlePlayerCapture" answers 1 when the newest captured polygon
// takes the flag, -1 when it does not.
class cBrastel2LevelFlagScript : public IScript {
public:
    using tData = tBrastel2LevelFlagScriptData;

    static constexpr float FLAG_Z = 78.0f;
    static constexpr float CAPTURE_RADIUS = 5.0f;
    static constexpr float FRAME_TIME = 0.083333336f;
    // The player must stand this long before the flag waves again.
    static constexpr float WAVE_AFTER_STANDING = 6.0f;

    cBrastel2LevelFlagScript();

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // Whether the polygon takes a flag at the point: inside, or within 5 pixels of an edge.
    static bool isCaptured(const glm::vec4& position, const glm::vec4* polygon, uint32_t n);

private:
    void stepAnimation(tData* stmp, float dt);
    void stepWave(tData* stmp, float dt);
    void showFrame(tData* stmp);
};

class cBrastel2LevelFlagScriptResource : public IScriptResource {
public:
    cBrastel2LevelFlagScriptResource() : IScriptResource(new cBrastel2LevelFlagScript) {}
};
