/*
 * Describes the tStruct block to the NativeStruct base, field by field, with a type string for
 * each. The entries follow the declaration order of tStruct one for one, so a field added, moved
 * or retyped there needs the same change here.
 */
#include "engine/game/cindervale/cCindervaleHelpScriptNativeStruct.h"

#include <cstddef>

cCindervaleHelpScriptNativeStruct::cCindervaleHelpScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, labelInputDevice, "void *");
    NATIVE_STRUCT_MEMBER(T, labelBackButton, "void *");
    // The array bound is part of a string, so the compiler cannot compare it with the 10 in
    // tStruct; keep the two equal by hand.
    NATIVE_STRUCT_MEMBER(T, labels, "void *[10]");
    NATIVE_STRUCT_MEMBER(T, labelControlBinds, "void *[10]");
    NATIVE_STRUCT_MEMBER(T, buttonBoundingBoxesCalculated, "int32");
    NATIVE_STRUCT_MEMBER(T, backButtonBorderPointDotNormal, "float[4]");
    NATIVE_STRUCT_MEMBER(T, backButtonBorderNormals, "float[4 * 3]");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "int32");
    NATIVE_STRUCT_MEMBER(T, inputComponent, "class cCindervaleTutorialScriptInputComponent *");
    NATIVE_STRUCT_MEMBER(T, profile, "class cCindervaleProfile *");
    NATIVE_STRUCT_MEMBER(T, renderTarget, "class IRenderTarget *");
    NATIVE_STRUCT_MEMBER(T, camera, "class ICamera *");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, keyReturn, "int32");
    NATIVE_STRUCT_MEMBER(T, keyEsc, "int32");
    NATIVE_STRUCT_MEMBER(T, visible, "int32");
    NATIVE_STRUCT_MEMBER(T, lastVisible, "int32");
    NATIVE_STRUCT_MEMBER(T, cursor, "class ICursor *");
    NATIVE_STRUCT_MEMBER(T, mouseX, "float");
    NATIVE_STRUCT_MEMBER(T, mouseY, "float");
    NATIVE_STRUCT_MEMBER(T, mouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, lastMouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel *");
    // Comes after the last member, as the tail begins where that one ends.
    addTailPadding();
}
