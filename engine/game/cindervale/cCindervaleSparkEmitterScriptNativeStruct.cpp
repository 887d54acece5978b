/*
 * Describes the spark emitter's record to the script system, so that its tuning, contact data and
 * switches can be reached by name through an environment. The constructor lists the members of
 * tStruct in their declared order, and the emitter script then works on the same memory through
 * the struct type.
 */
#include "engine/game/cindervale/cCindervaleSparkEmitterScriptNativeStruct.h"

#include <cstddef>

cCindervaleSparkEmitterScriptNativeStruct::cCindervaleSparkEmitterScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, particlePos, "void *");
    NATIVE_STRUCT_MEMBER(T, particleColor, "void *");
    NATIVE_STRUCT_MEMBER(T, particleSize, "void *");
    NATIVE_STRUCT_MEMBER(T, particleNum, "uint32 *");
    NATIVE_STRUCT_MEMBER(T, sparkChanceToStraight, "float");
    NATIVE_STRUCT_MEMBER(T, sparkChanceToCurve, "float");
    NATIVE_STRUCT_MEMBER(T, sparkStraightLength, "float");
    NATIVE_STRUCT_MEMBER(T, sparkCurveLength, "float");
    NATIVE_STRUCT_MEMBER(T, sparkBrokenLength, "float");
    NATIVE_STRUCT_MEMBER(T, sparkCurveRandom, "float");
    NATIVE_STRUCT_MEMBER(T, sparkStartDirectionX, "float");
    NATIVE_STRUCT_MEMBER(T, sparkStartDirectionY, "float");
    NATIVE_STRUCT_MEMBER(T, sparkStartDirectionZ, "float");
    NATIVE_STRUCT_MEMBER(T, sparkSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, sparkLife, "float");
    NATIVE_STRUCT_MEMBER(T, sparkWidth, "float");
    NATIVE_STRUCT_MEMBER(T, sparkBrokenWidth, "float");
    NATIVE_STRUCT_MEMBER(T, sparkWidthModifier, "float");
    // The member's name is also its lookup key, so this spelling has to be kept wherever the value
    // is asked for by name.
    NATIVE_STRUCT_MEMBER(T, spartSpeedModifier, "float");
    NATIVE_STRUCT_MEMBER(T, sparkMaxForce, "float");
    NATIVE_STRUCT_MEMBER(T, sparkMinForce, "float");
    NATIVE_STRUCT_MEMBER(T, spartSpeedMultiplier, "float");
    NATIVE_STRUCT_MEMBER(T, spartWidthMultiplier, "float");
    NATIVE_STRUCT_MEMBER(T, sparkAmount, "float");
    // Listed as a plain pointer because the spark type belongs to the emitter script, which makes
    // the pool in step and deletes it in kill.
    NATIVE_STRUCT_MEMBER(T, sparks, "void *");
    NATIVE_STRUCT_MEMBER(T, prevContactPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contactPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contactNormal, "float[3]");
    NATIVE_STRUCT_MEMBER(T, remTime, "float");
    NATIVE_STRUCT_MEMBER(T, nSparks, "uint32");
    NATIVE_STRUCT_MEMBER(T, generate, "int32");
    NATIVE_STRUCT_MEMBER(T, paused, "int32");
    NATIVE_STRUCT_MEMBER(T, configResource, "class IConfigResource *");
    // Follows the last member; lines for new members go above it.
    addTailPadding();
}
