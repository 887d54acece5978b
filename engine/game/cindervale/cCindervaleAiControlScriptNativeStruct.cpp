/*
 * Tells the NativeStruct base the name and type string of each member of the AI control block, in
 * the order the struct declares them. After that, code holding only a name can work with the block
 * that the car script component and the AI script share.
 */
#include "engine/game/cindervale/cCindervaleAiControlScriptNativeStruct.h"

#include <cstddef>

cCindervaleAiControlScriptNativeStruct::cCindervaleAiControlScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    // The type strings are written by hand, so a member whose type or place changes in the header
    // needs the same change in this list.
    NATIVE_STRUCT_MEMBER(T, aiGasPedal, "float");
    NATIVE_STRUCT_MEMBER(T, aiBrakePedal, "float");
    NATIVE_STRUCT_MEMBER(T, aiSteeringWheel, "float");
    NATIVE_STRUCT_MEMBER(T, carSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, brakeDistance, "float");
    NATIVE_STRUCT_MEMBER(T, acceleration, "float");
    NATIVE_STRUCT_MEMBER(T, steerDistance, "float");
    NATIVE_STRUCT_MEMBER(T, maxSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, steeringWheel, "float");
    NATIVE_STRUCT_MEMBER(T, wheelSlipFrontLeft, "float");
    NATIVE_STRUCT_MEMBER(T, wheelSlipFrontRight, "float");
    NATIVE_STRUCT_MEMBER(T, wheelSlipRearLeft, "float");
    NATIVE_STRUCT_MEMBER(T, wheelSlipRearRight, "float");
    NATIVE_STRUCT_MEMBER(T, carReset, "int32");
    NATIVE_STRUCT_MEMBER(T, carRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, carPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, drivingStyle, "int32");
    NATIVE_STRUCT_MEMBER(T, raceMode, "int32");
    NATIVE_STRUCT_MEMBER(T, aiNitroKey, "float");
    NATIVE_STRUCT_MEMBER(T, nitroUseTime, "float");
    NATIVE_STRUCT_MEMBER(T, canUseNitro, "int32");
    NATIVE_STRUCT_MEMBER(T, score, "int32");
    // The pointer members make the block's size depend on the platform, which is why the size
    // comes from sizeof and not from a number.
    NATIVE_STRUCT_MEMBER(T, playerCarData, "cCindervaleCarControlScriptNativeStruct::tStruct*");
    NATIVE_STRUCT_MEMBER(T, carData, "cCindervaleCarControlScriptNativeStruct::tStruct*");
    NATIVE_STRUCT_MEMBER(T, drivemodifier, "float");
    NATIVE_STRUCT_MEMBER(T, deathCornerOnMap, "int32");
    NATIVE_STRUCT_MEMBER(T, inDeathCorner, "int32");
    NATIVE_STRUCT_MEMBER(T, elapsedTime, "float");
    NATIVE_STRUCT_MEMBER(T, offset, "float");
    NATIVE_STRUCT_MEMBER(T, isFlyingStartActive, "uint8");
    NATIVE_STRUCT_MEMBER(T, needToSlowDown, "uint8");
    // The two one-byte flags and these two chars fill one four-byte word: 1 + 1 + 2.
    NATIVE_STRUCT_MEMBER(T, padding, "char[2]");
    addTailPadding();
}
