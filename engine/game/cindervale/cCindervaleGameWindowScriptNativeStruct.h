#pragma once

#include "engine/script/NativeStruct.h"

#include <cstdint>

class IScriptEnvironment;
class IRenderTarget;
class IConfigResource;
class ICamera;
class ICursor;
class ILevel;

// The block of one in-race window (pause, yes/no, after summary): its scene group, its buttons
// with their functions and screen quads, extra labels, the key and mouse values its input
// component drives, and what its owner hands it.
class cCindervaleGameWindowScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleGameWindowScriptNativeStruct";

    struct tStruct {
        int32_t groupIdx;
        int32_t buttonBoundingBoxesCalculated;
        int32_t nButton;
        char** buttonNames;
        void** buttonCallbacks;
        void** buttonCallbacksParameter;
        int32_t* buttonLabelIndices;
        float** borderPointDotNormal;
        float** borderNormals;
        int32_t activeButtonId;
        int32_t lastActiveButtonId;
        float selectedColor[3];
        float unSelectedColor[3];
        IConfigResource* configResource;
        int32_t nLabel;
        char** labelNames;
        int32_t* labelIndices;
        int32_t visible;
        int32_t lastVisible;
        void* inputComponent;
        int32_t inputComponentIndex;
        float keyUp;
        float keyDown;
        float keyLeft;
        float keyRight;
        float keyReturn;
        float keyEsc;
        float mousePosX;
        float mousePosY;
        float mouseButton0;
        float lastMousePosX;
        float lastMousePosY;
        float lastMouseButton0;
        IScriptEnvironment* hudEnvironment;
        IRenderTarget* renderTarget;
        ICamera* camera;
        int32_t restartDisabled;
        int32_t restartRaceQuestion;
        int32_t escActiveButtonId;
        int32_t tutorialRaceQuestion;
        ICursor* cursor;
        ILevel* level;
    };

    cCindervaleGameWindowScriptNativeStruct();
};
