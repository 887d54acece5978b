/*
 * Describes the block of the loose objects to NativeStruct field by field, in the order of
 * tStruct, with the type of each as text.
 */
#include "engine/game/cindervale/cCindervaleDynamicObjectControlScriptNativeStruct.h"

#include <cstddef>

cCindervaleDynamicObjectControlScriptNativeStruct::cCindervaleDynamicObjectControlScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    // These four arrays have to stay neighbours in tStruct, in this order, because the control
    // script reaches all of them by indexing from the first.
    NATIVE_STRUCT_MEMBER(T, collidedObjectArray, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, objectCollisionTimeArray, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, objectPathModifyTimeArray, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, dynamicObjects, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, carPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, carRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, dynamicObjectUpwardForce, "float");
    NATIVE_STRUCT_MEMBER(T, dynamicObjectBackwardForce, "float");
    NATIVE_STRUCT_MEMBER(T, carVelocity, "float");
    NATIVE_STRUCT_MEMBER(T, maxSpeed, "float");
    addTailPadding();
}
