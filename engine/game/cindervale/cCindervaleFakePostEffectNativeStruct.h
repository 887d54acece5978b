#pragma once

#include "engine/script/NativeStruct.h"

#include <cstdint>

class IConfigResource;
class IObject;

// The record of the race screen's two overlays: the HUD level's screen border, whose size follows
// the nitro, and its air lines, which jitter and fade in with the camera's speed. The race loop
// writes cameraSpeed, nitroLevel, cutSceneRunning and paused every frame.
class cCindervaleFakePostEffectNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleFakePostEffectNativeStruct";

    struct tStruct {
        IObject* borderObject;
        float borderScaleX;
        float borderScaleY;
        float borderMinScaleX;
        float borderMinScaleY;
        float borderMaxScaleX;
        float borderMaxScaleY;
        float borderCutSceneScaleX;
        float borderCutSceneScaleY;
        float borderPauseScaleX;
        float borderPauseScaleY;
        float borderScaleChangeTime;
        IConfigResource* configResource;
        IObject* airLineObject;
        float airLineScaleX;
        float airLineScaleY;
        float airLineMinSpeed;
        float airLineMaxSpeed;
        float cameraSpeed;
        float nitroLevel;
        int32_t cutSceneRunning;
        int32_t paused;
    };

    cCindervaleFakePostEffectNativeStruct();
};
