/*
 * Describes the package block's fields to NativeStruct and supplies the script's link answers and
 * its resource. The script declares no links of its own and has no per-frame work.
 */
#include "engine/game/cindervale/cCindervalePackageControlScript.h"

#include "engine/kernel/ILog.h"

#include <cstddef>
#include <new>

cCindervalePackageControlScriptNativeStruct::cCindervalePackageControlScriptNativeStruct()
    : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, worldMatrix, "float[16]");
    NATIVE_STRUCT_MEMBER(T, worldPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, currentMapPoint, "void*");
    NATIVE_STRUCT_MEMBER(T, nextMapPoint, "void*");
    NATIVE_STRUCT_MEMBER(T, laps, "int32");
    NATIVE_STRUCT_MEMBER(T, distanceFromStart, "float");
    addTailPadding();
}

uint32_t cCindervalePackageControlScript::getBlocker(uint32_t index)
{
    // Index 0 is the one accepted question, and even that is answered with LINK_INVALID, so there
    // is no blocker to follow.
    KV_ASSERT_AS(GAME, index == 0, "nBlocker >= index");
    return LINK_INVALID;
}

uint32_t cCindervalePackageControlScript::getDependent(uint32_t index)
{
    KV_ASSERT_AS(GAME, index == 0, "nDependent >= index");
    return LINK_INVALID;
}

// The non-throwing new passes a null script to the base when memory runs out, instead of raising
// an exception.
cCindervalePackageControlScriptResource::cCindervalePackageControlScriptResource()
    : IScriptResource(new (std::nothrow) cCindervalePackageControlScript)
{
    // Set in the body, after the base constructor has run, so this value is the one that stays.
    classId = ClassID::SCRIPT_RESURCE;
}
