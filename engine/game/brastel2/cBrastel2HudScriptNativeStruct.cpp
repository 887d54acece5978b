/*
 * Describes the HUD script's data block to the script system, giving a name and a type text per
 * field in the order tBrastel2HudScriptData declares them. The constructor is the whole of it: it
 * hands the block's name and size to the base class, registers the fields on either side of
 * addInputMembers and closes with the tail padding. A field added, moved or retyped in the struct
 * needs the same change here.
 */
#include "engine/game/brastel2/cBrastel2HudScriptNativeStruct.h"

#include <cstddef>

cBrastel2HudScriptNativeStruct::cBrastel2HudScriptNativeStruct()
    : cCastleHudNativeStruct("cBrastel2HudScriptNativeStruct", sizeof(tBrastel2HudScriptData))
{
    using T = tBrastel2HudScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerControlScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, renderTarget, "IRenderTarget*");
    NATIVE_STRUCT_MEMBER(T, inputComponent, "IInputComponent*");
    NATIVE_STRUCT_MEMBER(T, cursor, "ICursor*");
    // The type text need not repeat the C++ spelling: the struct declares view as
    // IWindowComponent* and monsterType, further down, as int32_t.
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
    // Stands where the struct has its fields from monstDescCapturingLineObject to hudLevel, which
    // get no line of their own here, so it must stay between monsterType and blinkObject.
    addInputMembers<T>();
    NATIVE_STRUCT_MEMBER(T, blinkObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, blinkTimer, "float");
    NATIVE_STRUCT_MEMBER(T, isBlinking, "uint8");
    NATIVE_STRUCT_MEMBER(T, winScreenDisplayState, "int8");
    addTailPadding();
}
