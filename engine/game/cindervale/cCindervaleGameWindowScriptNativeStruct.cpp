/*
 * Describes the window's block to the script system by registering each member of tStruct with its
 * type as text. The entries follow the order of the struct, so a member added, moved or retyped
 * there has to be changed here as well.
 */
#include "engine/game/cindervale/cCindervaleGameWindowScriptNativeStruct.h"

#include <cstddef>

cCindervaleGameWindowScriptNativeStruct::cCindervaleGameWindowScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, groupIdx, "int32");
    NATIVE_STRUCT_MEMBER(T, buttonBoundingBoxesCalculated, "int32");
    NATIVE_STRUCT_MEMBER(T, nButton, "int32");
    NATIVE_STRUCT_MEMBER(T, buttonNames, "char**");
    // Held as plain pointers; the window script casts each one to its tButtonCallback before
    // calling it with the parameter of the same index.
    NATIVE_STRUCT_MEMBER(T, buttonCallbacks, "void**");
    NATIVE_STRUCT_MEMBER(T, buttonCallbacksParameter, "void**");
    NATIVE_STRUCT_MEMBER(T, buttonLabelIndices, "int32*");
    // One pointer per button. The window script's init allocates both levels of these two arrays
    // and its kill frees them.
    NATIVE_STRUCT_MEMBER(T, borderPointDotNormal, "float **");
    NATIVE_STRUCT_MEMBER(T, borderNormals, "float **");
    NATIVE_STRUCT_MEMBER(T, activeButtonId, "int32");
    NATIVE_STRUCT_MEMBER(T, lastActiveButtonId, "int32");
    NATIVE_STRUCT_MEMBER(T, selectedColor, "float[3]");
    NATIVE_STRUCT_MEMBER(T, unSelectedColor, "float[3]");
    NATIVE_STRUCT_MEMBER(T, configResource, "class IConfigResource *");
    NATIVE_STRUCT_MEMBER(T, nLabel, "int32");
    NATIVE_STRUCT_MEMBER(T, labelNames, "char**");
    NATIVE_STRUCT_MEMBER(T, labelIndices, "int32*");
    NATIVE_STRUCT_MEMBER(T, visible, "int32");
    NATIVE_STRUCT_MEMBER(T, lastVisible, "int32");
    NATIVE_STRUCT_MEMBER(T, inputComponent, "void *");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "int32");
    NATIVE_STRUCT_MEMBER(T, keyUp, "float");
    NATIVE_STRUCT_MEMBER(T, keyDown, "float");
    NATIVE_STRUCT_MEMBER(T, keyLeft, "float");
    NATIVE_STRUCT_MEMBER(T, keyRight, "float");
    NATIVE_STRUCT_MEMBER(T, keyReturn, "float");
    NATIVE_STRUCT_MEMBER(T, keyEsc, "float");
    NATIVE_STRUCT_MEMBER(T, mousePosX, "float");
    NATIVE_STRUCT_MEMBER(T, mousePosY, "float");
    NATIVE_STRUCT_MEMBER(T, mouseButton0, "float");
    // The last values come from an earlier step and are compared with the current ones to detect
    // mouse movement and clicks.
    NATIVE_STRUCT_MEMBER(T, lastMousePosX, "float");
    NATIVE_STRUCT_MEMBER(T, lastMousePosY, "float");
    NATIVE_STRUCT_MEMBER(T, lastMouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, hudEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, renderTarget, "class IRenderTarget *");
    NATIVE_STRUCT_MEMBER(T, camera, "class ICamera *");
    NATIVE_STRUCT_MEMBER(T, restartDisabled, "int32");
    NATIVE_STRUCT_MEMBER(T, restartRaceQuestion, "int32");
    NATIVE_STRUCT_MEMBER(T, escActiveButtonId, "int32");
    NATIVE_STRUCT_MEMBER(T, tutorialRaceQuestion, "int32");
    NATIVE_STRUCT_MEMBER(T, cursor, "class ICursor *");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel *");
    // Comes after the last member, so new entries belong above this call.
    addTailPadding();
}
