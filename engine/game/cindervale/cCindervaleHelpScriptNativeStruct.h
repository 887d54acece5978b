/*
 * Fixes the memory layout of one script block, tStruct, and the name it is registered under; the
 * constructor passes the name and the size to NativeStruct.
 */
#pragma once

#include "engine/script/NativeStruct.h"

#include <cstdint>

class IRenderTarget;
class ICamera;
class IScriptEnvironment;
class ICursor;
class ILevel;
class cCindervaleProfile;
class cCindervaleTutorialScriptInputComponent;

// The help screen's block, registered for the loop script's pointer to it; no script of the
// game runs the help screen.
class cCindervaleHelpScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleHelpScriptNativeStruct";

    // Plain data whose field order is part of the layout. With 8-byte pointers the first 22
    // pointers take 176 bytes and the numbers up to inputComponentIndex end at 248, a multiple of
    // 8, so inputComponent follows without a gap.
    struct tStruct {
        void* labelInputDevice;
        void* labelBackButton;
        void* labels[10];
        void* labelControlBinds[10];
        int32_t buttonBoundingBoxesCalculated;
        float backButtonBorderPointDotNormal[4];
        float backButtonBorderNormals[4 * 3];
        int32_t inputComponentIndex;
        cCindervaleTutorialScriptInputComponent* inputComponent;
        cCindervaleProfile* profile;
        IRenderTarget* renderTarget;
        ICamera* camera;
        IScriptEnvironment* hudScriptEnvironment;
        int32_t keyReturn;
        int32_t keyEsc;
        int32_t visible;
        int32_t lastVisible;
        ICursor* cursor;
        float mouseX;
        float mouseY;
        float mouseButton0;
        float lastMouseButton0;
        ILevel* level;
    };

    cCindervaleHelpScriptNativeStruct();
};
