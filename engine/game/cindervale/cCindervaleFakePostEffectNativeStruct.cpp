/*
 * Describes the block shared by the two overlays to NativeStruct, pairing each field of tStruct
 * with its type as text, in the order of declaration. The script's step changes only the current
 * border scale among these fields and reads the limits, speeds and flags.
 */
#include "engine/game/cindervale/cCindervaleFakePostEffectNativeStruct.h"

#include <cstddef>

cCindervaleFakePostEffectNativeStruct::cCindervaleFakePostEffectNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, borderObject, "class IObject*");
    NATIVE_STRUCT_MEMBER(T, borderScaleX, "float");
    NATIVE_STRUCT_MEMBER(T, borderScaleY, "float");
    NATIVE_STRUCT_MEMBER(T, borderMinScaleX, "float");
    NATIVE_STRUCT_MEMBER(T, borderMinScaleY, "float");
    NATIVE_STRUCT_MEMBER(T, borderMaxScaleX, "float");
    NATIVE_STRUCT_MEMBER(T, borderMaxScaleY, "float");
    NATIVE_STRUCT_MEMBER(T, borderCutSceneScaleX, "float");
    NATIVE_STRUCT_MEMBER(T, borderCutSceneScaleY, "float");
    NATIVE_STRUCT_MEMBER(T, borderPauseScaleX, "float");
    NATIVE_STRUCT_MEMBER(T, borderPauseScaleY, "float");
    NATIVE_STRUCT_MEMBER(T, borderScaleChangeTime, "float");
    // With 8-byte pointers, the first pointer and the eleven floats end at byte 52, so this
    // pointer starts at 56 after 4 bytes of padding. Adding a float before it can shift offsets by
    // less than expected.
    NATIVE_STRUCT_MEMBER(T, configResource, "class IConfigResource *");
    NATIVE_STRUCT_MEMBER(T, airLineObject, "class IObject*");
    NATIVE_STRUCT_MEMBER(T, airLineScaleX, "float");
    NATIVE_STRUCT_MEMBER(T, airLineScaleY, "float");
    NATIVE_STRUCT_MEMBER(T, airLineMinSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, airLineMaxSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, cameraSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, nitroLevel, "float");
    NATIVE_STRUCT_MEMBER(T, cutSceneRunning, "int32");
    NATIVE_STRUCT_MEMBER(T, paused, "int32");
    addTailPadding();
}
