/*
 * Describes the fields of the race and run-out blocks by name and type, in the order tStruct
 * declares them. The names match the strings setupRaceMode looks up, so a field renamed here has
 * to be renamed there too.
 */
#include "engine/game/cindervale/cCindervaleRaceModeNativeStructs.h"

#include <cstddef>

cCindervaleLoopScriptRaceNativeStruct::cCindervaleLoopScriptRaceNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, lastCarLaps, "int32[5]");
    NATIVE_STRUCT_MEMBER(T, currLapTime, "float[5]");
    NATIVE_STRUCT_MEMBER(T, carControlScriptNativeStructs, "void *[5]");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, laps, "int32");
    NATIVE_STRUCT_MEMBER(T, raceStarted, "int32");
    NATIVE_STRUCT_MEMBER(T, timeToModifyPositions, "float");
    NATIVE_STRUCT_MEMBER(T, chanceToWinAi, "int32");
    NATIVE_STRUCT_MEMBER(T, chanceToWinPlayer, "int32");
    // Comes after the last member: with 8-byte pointers the fields end at byte 108 and the struct
    // at 112, which leaves four bytes to cover.
    addTailPadding();
}

cCindervaleLoopScriptRunOutNativeStruct::cCindervaleLoopScriptRunOutNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, lastCarLaps, "int32[5]");
    NATIVE_STRUCT_MEMBER(T, currLapTime, "float[5]");
    NATIVE_STRUCT_MEMBER(T, currScoreDecrease, "float[5]");
    // The three arrays above end at byte 60, so with 8-byte pointers this one starts at 64.
    NATIVE_STRUCT_MEMBER(T, carControlScriptNativeStructs, "void *[5]");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, aiEnvironment, "IScriptEnvironment*[5]");
    NATIVE_STRUCT_MEMBER(T, runOutScoreDecreasePercentage, "float");
    NATIVE_STRUCT_MEMBER(T, initialScore, "float");
    NATIVE_STRUCT_MEMBER(T, laps, "int32");
    NATIVE_STRUCT_MEMBER(T, raceStarted, "int32");
    NATIVE_STRUCT_MEMBER(T, playerFellOut, "int32");
    addTailPadding();
}
