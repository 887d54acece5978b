#pragma once

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IGeometry;
class ILevel;
class IObject;
class ISoundInstance;
struct cUvData;

// The environment block of a magic orb ("brastel2MagicOrbScript"). The catapult reads
// canBeTargeted, active and initPosition and clears active; so does the kill-every-enemy cheat.
struct tBrastel2MagicOrbScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    IObject* orbObject;
    IObject* brokenOrbObject;
    IObject* waveObject;
    IGeometry* origWaveGeometry;
    float radius;
    float initPosition[3];
    float waveScale;
    float waveSpeed;
    cUvData* uvData;
    cUvData* orbUvData;
    cUvData* waveUvData;
    int8_t canBeTargeted;
    int8_t active;
    int8_t lastActive;
    uint8_t orbActiveFrameId;
    uint8_t orbFramesX;
    char padding[3];
    uint16_t orbTotalFrames;
    uint8_t orbWidth;
    uint8_t orbHeight;
    float orbAnimationFps;
    float orbAnimationTimer;
    uint16_t orbTextureWidth;
    uint16_t orbTextureHeight;
    float fadeTimeDuration;
    float fadeTimer;
    ISoundInstance* waveSound;
};

class cBrastel2MagicOrbScriptNativeStruct : public NativeStruct {
public:
    cBrastel2MagicOrbScriptNativeStruct();
};

// A magic orb on a pedestal protecting the ground round it: a capture that would take it is
// refused (the level rules undo it) and a magic wave runs over the refused area; a line drawn
// within its radius hurts the player. Only a catapult shot or the kill-every-enemy cheat, by
// clearing active, breaks it: the orb then cross-fades into a broken orb.
//
// Named calls: "prepareForFadeIn" (pedestal and orb invisible; 1), "handlePlayerCapture" (-1
// refusing a capture that takes the whole orb, else 1).
class cBrastel2MagicOrbScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2MagicOrbScriptData;

    static constexpr float PEDESTAL_Z = 87.5f;
    // Where the wave's progress ends.
    static constexpr float WAVE_END = 7.545f;

    cBrastel2MagicOrbScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
};

class cBrastel2MagicOrbScriptResource : public IScriptResource {
public:
    cBrastel2MagicOrbScriptResource() : IScriptResource(new cBrastel2MagicOrbScript) {}
};
