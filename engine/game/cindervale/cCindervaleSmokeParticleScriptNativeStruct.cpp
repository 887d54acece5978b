/*
 * Describes the smoke emitter's record to the script system member by member, so that code holding
 * only an environment can reach a value by its name. The constructor does all the work. The layout
 * itself comes from tStruct in the header, and the two lists have to agree.
 */
#include "engine/game/cindervale/cCindervaleSmokeParticleScriptNativeStruct.h"

#include <cstddef>

cCindervaleSmokeParticleScriptNativeStruct::cCindervaleSmokeParticleScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    // The three arrays are float pointers in tStruct but are described here as plain pointers;
    // only the particle count keeps its element type.
    NATIVE_STRUCT_MEMBER(T, particlePos, "void *");
    NATIVE_STRUCT_MEMBER(T, particleColor, "void *");
    NATIVE_STRUCT_MEMBER(T, particleRotSize, "void *");
    NATIVE_STRUCT_MEMBER(T, nParticle, "uint32 *");
    NATIVE_STRUCT_MEMBER(T, objectMatrix, "float[16]");
    NATIVE_STRUCT_MEMBER(T, generate, "int32");
    NATIVE_STRUCT_MEMBER(T, paused, "int32");
    NATIVE_STRUCT_MEMBER(T, configResource, "class IConfigResource *");
    NATIVE_STRUCT_MEMBER(T, numGenerateParticle, "float");
    NATIVE_STRUCT_MEMBER(T, scatter, "float");
    NATIVE_STRUCT_MEMBER(T, life, "float");
    NATIVE_STRUCT_MEMBER(T, initSize_x, "float");
    NATIVE_STRUCT_MEMBER(T, initSize_y, "float");
    NATIVE_STRUCT_MEMBER(T, deltaSize_x, "float");
    NATIVE_STRUCT_MEMBER(T, deltaSize_y, "float");
    NATIVE_STRUCT_MEMBER(T, initColor_r, "float");
    NATIVE_STRUCT_MEMBER(T, initColor_g, "float");
    NATIVE_STRUCT_MEMBER(T, initColor_b, "float");
    NATIVE_STRUCT_MEMBER(T, deltaColor_r, "float");
    NATIVE_STRUCT_MEMBER(T, deltaColor_g, "float");
    NATIVE_STRUCT_MEMBER(T, deltaColor_b, "float");
    NATIVE_STRUCT_MEMBER(T, initVelocity_x, "float");
    NATIVE_STRUCT_MEMBER(T, initVelocity_y, "float");
    NATIVE_STRUCT_MEMBER(T, initVelocity_z, "float");
    NATIVE_STRUCT_MEMBER(T, deltaVelocity_x, "float");
    NATIVE_STRUCT_MEMBER(T, deltaVelocity_y, "float");
    NATIVE_STRUCT_MEMBER(T, deltaVelocity_z, "float");
    NATIVE_STRUCT_MEMBER(T, deltaRotation, "float");
    // Stands after the last member, so a member added to tStruct gets its line above this one.
    addTailPadding();
}
