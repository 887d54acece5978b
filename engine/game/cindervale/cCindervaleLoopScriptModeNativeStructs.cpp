/*
 * Describes the race modes' data blocks at run time, so that members can be found by name along
 * with a type text. Each constructor hands the block's name and size to NativeStruct, registers
 * the members in the order tStruct declares them, and finishes with the tail padding. The type
 * texts are written by hand, so a member that is added, moved or retyped in the header has to be
 * changed here as well.
 */
#include "engine/game/cindervale/cCindervaleLoopScriptModeNativeStructs.h"

#include <cstddef>

// The size is taken from sizeof(tStruct) and follows the header by itself; the member list below
// does not.
cCindervaleLoopScriptRaceNativeStruct::cCindervaleLoopScriptRaceNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    // The [5] is CINDERVALE_LAP_MODE_CARS written out. The text cannot pick up the constant, so
    // both have to change together.
    NATIVE_STRUCT_MEMBER(T, lastCarLaps, "int32[5]");
    NATIVE_STRUCT_MEMBER(T, currLapTime, "float[5]");
    // The struct holds these untyped too, so the description says nothing about the car record's
    // type; cindervaleModeCar supplies it.
    NATIVE_STRUCT_MEMBER(T, carControlScriptNativeStructs, "void *[5]");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, laps, "int32");
    NATIVE_STRUCT_MEMBER(T, raceStarted, "int32");
    NATIVE_STRUCT_MEMBER(T, timeToModifyPositions, "float");
    NATIVE_STRUCT_MEMBER(T, chanceToWinAi, "int32");
    NATIVE_STRUCT_MEMBER(T, chanceToWinPlayer, "int32");
    // With 8-byte pointers the last member ends at byte 108, but the struct is rounded up to 112,
    // so 4 bytes at the end belong to no member. This has to stay behind the last member line.
    addTailPadding();
}

cCindervaleLoopScriptKnockoutNativeStruct::cCindervaleLoopScriptKnockoutNativeStruct()
    : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, lastCarLaps, "int32[5]");
    NATIVE_STRUCT_MEMBER(T, currLapTime, "float[5]");
    NATIVE_STRUCT_MEMBER(T, carControlScriptNativeStructs, "void *[5]");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, laps, "int32");
    NATIVE_STRUCT_MEMBER(T, raceStarted, "int32");
    NATIVE_STRUCT_MEMBER(T, playerFellOut, "int32");
    // Five members of their own rather than an array: a lookup needs the full name with its digit,
    // 1 to 5.
    NATIVE_STRUCT_MEMBER(T, pointsForCompleOneLap1, "float");
    NATIVE_STRUCT_MEMBER(T, pointsForCompleOneLap2, "float");
    NATIVE_STRUCT_MEMBER(T, pointsForCompleOneLap3, "float");
    NATIVE_STRUCT_MEMBER(T, pointsForCompleOneLap4, "float");
    NATIVE_STRUCT_MEMBER(T, pointsForCompleOneLap5, "float");
    NATIVE_STRUCT_MEMBER(T, knockoutSoundTimer, "float");
    // Nine 4-byte fields run from byte 88 to 124, so with 8-byte pointers this one starts at 128,
    // after a gap of 4 bytes.
    NATIVE_STRUCT_MEMBER(T, knockoutSound, "ISoundInstance*");
    addTailPadding();
}

cCindervaleLoopScriptRunOutNativeStruct::cCindervaleLoopScriptRunOutNativeStruct()
    : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, lastCarLaps, "int32[5]");
    NATIVE_STRUCT_MEMBER(T, currLapTime, "float[5]");
    NATIVE_STRUCT_MEMBER(T, currScoreDecrease, "float[5]");
    // Three arrays of five 4-byte values make 60 bytes, so with 8-byte pointers this list starts
    // at 64 and not directly behind them.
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

cCindervaleLoopScriptSuddenDeathNativeStruct::cCindervaleLoopScriptSuddenDeathNativeStruct()
    : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, lastCarLaps, "int32[5]");
    NATIVE_STRUCT_MEMBER(T, currLapTime, "float[5]");
    NATIVE_STRUCT_MEMBER(T, carControlScriptNativeStructs, "void *[5]");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, laps, "int32");
    NATIVE_STRUCT_MEMBER(T, raceStarted, "int32");
    NATIVE_STRUCT_MEMBER(T, initialScore, "float");
    NATIVE_STRUCT_MEMBER(T, playerFellOut, "int32");
    // With 8-byte pointers the members end at byte 104, a multiple of 8, so there are no spare
    // bytes now. The call still matters once a member is added that ends off that boundary.
    addTailPadding();
}

cCindervaleLoopScriptTimeTrialNativeStruct::cCindervaleLoopScriptTimeTrialNativeStruct()
    : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, maxLapTimeLimit, "float");
    NATIVE_STRUCT_MEMBER(T, timeDecreasePercentage, "int32");
    // The [8] stands for CINDERVALE_MODE_ENTRIES and has to follow it by hand.
    NATIVE_STRUCT_MEMBER(T, carControlScriptNativeStructs, "void*[8]");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "void *");
    addTailPadding();
}

// The layout equals the time trial's, a float, an int32, eight pointers and one more, but the
// names of the first two members differ, so a lookup by name tells the blocks apart.
cCindervaleLoopScriptNeverGiveUpNativeStruct::cCindervaleLoopScriptNeverGiveUpNativeStruct()
    : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, neverGiveUpMaxDistanceFromFirst, "float");
    NATIVE_STRUCT_MEMBER(T, neverGiveUpLapsToWin, "int32");
    NATIVE_STRUCT_MEMBER(T, carControlScriptNativeStructs, "void *[8]");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "void *");
    addTailPadding();
}

cCindervaleLoopScriptMarathonNativeStruct::cCindervaleLoopScriptMarathonNativeStruct()
    : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    // Eight entries where the lap modes have five, so a loop written for those blocks would miss
    // the last three here.
    NATIVE_STRUCT_MEMBER(T, lastCarLaps, "int32[8]");
    NATIVE_STRUCT_MEMBER(T, currLapTime, "float[8]");
    NATIVE_STRUCT_MEMBER(T, carControlScriptNativeStructs, "void*[8]");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "void*");
    NATIVE_STRUCT_MEMBER(T, gameWindowScriptComponent, "void*");
    NATIVE_STRUCT_MEMBER(T, gameWindowScriptEnvironment, "void*");
    addTailPadding();
}

cCindervaleLoopScriptTimeWindowNativeStruct::cCindervaleLoopScriptTimeWindowNativeStruct()
    : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, timeWindowTime, "float");
    NATIVE_STRUCT_MEMBER(T, timeWindowTimeDecreaseFactor, "float");
    NATIVE_STRUCT_MEMBER(T, timeWindowLapsToWin, "int32");
    // The three 4-byte values before it end at byte 12; with 8-byte pointers this member starts at
    // 16.
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "void *");
    NATIVE_STRUCT_MEMBER(T, timeWindowPlayerTime, "float[8]");
    NATIVE_STRUCT_MEMBER(T, currentLap, "int32[8]");
    NATIVE_STRUCT_MEMBER(T, carControlScriptEnvironments, "void*[8]");
    addTailPadding();
}

cCindervaleLoopScriptDeliveryNativeStruct::cCindervaleLoopScriptDeliveryNativeStruct()
    : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    // Four lists of eight pointers and the HUD pointer: 4 * 64 + 8 = 264 bytes with 8-byte
    // pointers.
    NATIVE_STRUCT_MEMBER(T, packageObjects, "void*[8]");
    NATIVE_STRUCT_MEMBER(T, packageControlScriptComponent, "void*[8]");
    NATIVE_STRUCT_MEMBER(T, packageControlScriptEnvironments, "void*[8]");
    NATIVE_STRUCT_MEMBER(T, carControlScriptNativeStructs, "void*[8]");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "void*");
    addTailPadding();
}

cCindervaleLoopScriptHitThePolesNativeStruct::cCindervaleLoopScriptHitThePolesNativeStruct()
    : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, carControlScriptEnvironments, "void*[8]");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "void*");
    NATIVE_STRUCT_MEMBER(T, numPoles, "int32");
    NATIVE_STRUCT_MEMBER(T, hitPoles, "int32[8]");
    // Registered as a bare pointer, which carries no length; the number of entries is in numPoles.
    NATIVE_STRUCT_MEMBER(T, poles, "void *");
    NATIVE_STRUCT_MEMBER(T, poleIsHit, "void *");
    addTailPadding();
}

cCindervaleLoopScriptTutorialNativeStruct::cCindervaleLoopScriptTutorialNativeStruct()
    : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, carControlScriptNativeStructs, "void*[5]");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, messageBoxScriptComponent, "IScriptComponent*");
    NATIVE_STRUCT_MEMBER(T, idleTimer, "float");
    NATIVE_STRUCT_MEMBER(T, messageTimer, "float");
    // The uint8 text matters for these four: they lie in neighbouring bytes, and access with a
    // wider type would run into the next ones.
    NATIVE_STRUCT_MEMBER(T, tutorialID, "uint8");
    NATIVE_STRUCT_MEMBER(T, raceStarted, "uint8");
    NATIVE_STRUCT_MEMBER(T, waitingForMessage, "uint8");
    NATIVE_STRUCT_MEMBER(T, lastPlayerCarCheckpointId, "uint8");
    addTailPadding();
}
