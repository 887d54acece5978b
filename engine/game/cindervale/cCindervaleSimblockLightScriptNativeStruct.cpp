/*
 * Describes the lights' record to NativeStruct field by field, giving each member's type as text.
 */
#include "engine/game/cindervale/cCindervaleSimblockLightScriptNativeStruct.h"

#include <cstddef>

cCindervaleSimblockLightScriptNativeStruct::cCindervaleSimblockLightScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    // The members are listed in the order in which tStruct declares them; a field added there
    // needs its line here too.
    NATIVE_STRUCT_MEMBER(T, nSimblock, "uint32");
    NATIVE_STRUCT_MEMBER(T, simblockObjects, "class IObject **");
    NATIVE_STRUCT_MEMBER(T, simblockLightObjects, "class IObject **");
    // Declared as float * in tStruct; the script gives each entry four floats, not three.
    NATIVE_STRUCT_MEMBER(T, simblockLightObjectWorldPositions, "Vector3 *");
    NATIVE_STRUCT_MEMBER(T, simblockLightActive, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, activeCameraPtr, "class ICamera **");
    NATIVE_STRUCT_MEMBER(T, lightFlashTime, "float");
    NATIVE_STRUCT_MEMBER(T, lightPosIdx, "int32");
    NATIVE_STRUCT_MEMBER(T, configResource, "class IConfigResource *");
    NATIVE_STRUCT_MEMBER(T, cutSceneRunning, "int32");
    NATIVE_STRUCT_MEMBER(T, paused, "int32");
    NATIVE_STRUCT_MEMBER(T, simblockLightFlashTime, "float");
    NATIVE_STRUCT_MEMBER(T, simblockLightScaleFactor, "float");
    NATIVE_STRUCT_MEMBER(T, simblockLightMaxScale, "float");
    addTailPadding();
}
