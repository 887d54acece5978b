#pragma once

#include "engine/script/NativeStruct.h"

#include <cstdint>

class IAnimatedCamera;
class ICameraContainer;
class ISoundInstance;
class IRenderTarget;
class IScriptEnvironment;
class IObject;
class cCindervalePause;
class cCindervaleCutSceneScriptInputComponent;
struct cNearData;

// The cut scene's block: the animated cameras that play in turn, the fade plane, the HUD
// labels of the key prompt and the trophy times, the ambient sound and the switch.
class cCindervaleCutSceneScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleCutSceneScriptNativeStruct";

    struct tStruct {
        char** cameraNames;
        uint32_t nCamera;
        uint32_t currCameraId;
        IAnimatedCamera* currCamera;
        ICameraContainer* cameraContainer;
        int32_t inputComponentIndex;
        cCindervaleCutSceneScriptInputComponent* inputComponent;
        ISoundInstance* ambientSound;
        IRenderTarget* renderTarget;
        cCindervalePause* pauseNode;
        IScriptEnvironment* hudEnvironment;
        void* pressAnyKeyLabel;
        void* trophyLabel;
        IObject* planeObject;
        cNearData* planeNearData;
        int32_t keyPressed;
        int32_t running;
        int32_t lastRunning;
        char ambientSoundName[32];
        int32_t trophyTimeId;
        char bronzeTrophyText[128];
        char silverTrophyText[128];
        char goldTrophyText[128];
    };

    cCindervaleCutSceneScriptNativeStruct();
};
