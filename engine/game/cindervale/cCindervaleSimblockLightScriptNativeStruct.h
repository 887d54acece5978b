#pragma once

#include "engine/script/IScript.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ICamera;
class IConfigResource;
class IObject;

// The record of the track blockers' running lights: the blocks and their light objects (filled
// by the game class), the lights' world positions, one lit flag per light (room for
// MAX_SIMBLOCK), the camera to scale against and the tuning of "ini\simblockLight.ini". The two
// object arrays are allocated with malloc by whoever fills them; the script frees them in its kill.
class cCindervaleSimblockLightScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleSimblockLightScriptNativeStruct";
    static constexpr uint32_t MAX_SIMBLOCK = 80;

    struct tStruct {
        uint32_t nSimblock;
        IObject** simblockObjects;
        IObject** simblockLightObjects;
        float* simblockLightObjectWorldPositions;
        IScript::tArray simblockLightActive;
        ICamera** activeCameraPtr;
        float lightFlashTime;
        int32_t lightPosIdx;
        IConfigResource* configResource;
        int32_t cutSceneRunning;
        int32_t paused;
        float simblockLightFlashTime;
        float simblockLightScaleFactor;
        float simblockLightMaxScale;
    };

    cCindervaleSimblockLightScriptNativeStruct();
};
