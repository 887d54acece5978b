/*
 * Describes the cut scene's block to NativeStruct, one entry per field of tStruct with its name
 * and type as text, in the order of declaration. The type texts are plain strings that the
 * compiler does not compare with the fields, so a field changed in the header has to be changed
 * here too.
 */
#include "engine/game/cindervale/cCindervaleCutSceneScriptNativeStruct.h"

#include <cstddef>

cCindervaleCutSceneScriptNativeStruct::cCindervaleCutSceneScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, cameraNames, "char **");
    NATIVE_STRUCT_MEMBER(T, nCamera, "uint32");
    NATIVE_STRUCT_MEMBER(T, currCameraId, "uint32");
    NATIVE_STRUCT_MEMBER(T, currCamera, "class IAnimatedCamera *");
    NATIVE_STRUCT_MEMBER(T, cameraContainer, "class ICameraContainer *");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "int32");
    NATIVE_STRUCT_MEMBER(T, inputComponent, "class cCindervaleCutSceneScriptInputComponent *");
    NATIVE_STRUCT_MEMBER(T, ambientSound, "class ISoundInstance *");
    NATIVE_STRUCT_MEMBER(T, renderTarget, "IRenderTarget *");
    NATIVE_STRUCT_MEMBER(T, pauseNode, "class cCindervalePause *");
    NATIVE_STRUCT_MEMBER(T, hudEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, pressAnyKeyLabel, "void *");
    NATIVE_STRUCT_MEMBER(T, trophyLabel, "void *");
    NATIVE_STRUCT_MEMBER(T, planeObject, "class IObject *");
    NATIVE_STRUCT_MEMBER(T, planeNearData, "class cNearData *");
    NATIVE_STRUCT_MEMBER(T, keyPressed, "int32");
    NATIVE_STRUCT_MEMBER(T, running, "int32");
    NATIVE_STRUCT_MEMBER(T, lastRunning, "int32");
    // The length is part of the type text: resizing this buffer or the three trophy texts in
    // tStruct means editing the number here as well.
    NATIVE_STRUCT_MEMBER(T, ambientSoundName, "char[32]");
    NATIVE_STRUCT_MEMBER(T, trophyTimeId, "int32");
    NATIVE_STRUCT_MEMBER(T, bronzeTrophyText, "char[128]");
    NATIVE_STRUCT_MEMBER(T, silverTrophyText, "char[128]");
    NATIVE_STRUCT_MEMBER(T, goldTrophyText, "char[128]");
    addTailPadding();
}
