#include "engine/game/brastel2/cBrastel2HudScriptNativeStruct.h"

#include <cstddef>

cBrastel2HudScriptNativeStruct::cBrastel2HudScriptNativeStruct()
    : NativeStruct("cBrastel2HudScriptNativeStruct", sizeof(tBrastel2HudScriptData))
{
    using T = tBrastel2HudScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerControlScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, renderTarget, "IRenderTarget*");
    NATIVE_STRUCT_MEMBER(T, inputComponent, "IInputComponent*");
    NATIVE_STRUCT_MEMBER(T, cursor, "ICursor*");
    NATIVE_STRUCT_MEMBER(T, view, "IView *");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "uint8");
    NATIVE_STRUCT_MEMBER(T, dialogType, "uint8");
    NATIVE_STRUCT_MEMBER(T, visible, "int8");
    NATIVE_STRUCT_MEMBER(T, lastVisible, "int8");
    NATIVE_STRUCT_MEMBER(T, scoreTextOriginalRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, confirmQuestion, "IText*[NUM_CONFIRM_QUESTIONS]");
    NATIVE_STRUCT_MEMBER(T, hudTexts, "IText*[NUM_HUD_TEXTS]");
    NATIVE_STRUCT_MEMBER(T, statTexts, "IText*[NUM_STAT_TYPES][2]");
    NATIVE_STRUCT_MEMBER(T, statAnimTimers, "float[NUM_STAT_TYPES]");
    NATIVE_STRUCT_MEMBER(T, statTextDefaultRotations, "Matrix3 *");
    NATIVE_STRUCT_MEMBER(T, buttons, "IObject*[MAX_BRASTEL_DIALOG_BUTTONS]");
    NATIVE_STRUCT_MEMBER(T, highlightedButtons, "IObject*[MAX_BRASTEL_DIALOG_BUTTONS]");
    NATIVE_STRUCT_MEMBER(T, monster, "IObject*");
    NATIVE_STRUCT_MEMBER(T, monsterDescriptionText, "IObject*");
    NATIVE_STRUCT_MEMBER(T, buttonBoundingBoxes, "float[MAX_BRASTEL_DIALOG_BUTTONS][4]");
    NATIVE_STRUCT_MEMBER(T, nButtons, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeButtonIndex, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActiveButtonIndex, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActivePauseButtonIndex, "int8");
    NATIVE_STRUCT_MEMBER(T, stats, "uint32[NUM_STAT_TYPES]");
    NATIVE_STRUCT_MEMBER(T, showNextStatTime, "float");
    NATIVE_STRUCT_MEMBER(T, monsterType, "eBrastel2MonsterTypes");
    NATIVE_STRUCT_MEMBER(T, monstDescCapturingLineObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, monstDescCapturingLineGeometry, "ILineGeometry*");
    NATIVE_STRUCT_MEMBER(T, keyUp, "float");
    NATIVE_STRUCT_MEMBER(T, keyDown, "float");
    NATIVE_STRUCT_MEMBER(T, keyLeft, "float");
    NATIVE_STRUCT_MEMBER(T, keyRight, "float");
    NATIVE_STRUCT_MEMBER(T, keyReturn, "float");
    NATIVE_STRUCT_MEMBER(T, keyEsc, "float");
    NATIVE_STRUCT_MEMBER(T, mousePosX, "float");
    NATIVE_STRUCT_MEMBER(T, mousePosY, "float");
    NATIVE_STRUCT_MEMBER(T, mouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, lastMousePosX, "float");
    NATIVE_STRUCT_MEMBER(T, lastMousePosY, "float");
    NATIVE_STRUCT_MEMBER(T, lastMouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel *");
    NATIVE_STRUCT_MEMBER(T, hudLevel, "ILevel *");
    NATIVE_STRUCT_MEMBER(T, blinkObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, blinkTimer, "float");
    NATIVE_STRUCT_MEMBER(T, isBlinking, "uint8");
    NATIVE_STRUCT_MEMBER(T, winScreenDisplayState, "int8");
    addTailPadding();
}
