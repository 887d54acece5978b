/*
 * Describes the summary screen's data block at run time, so that its members are known by name and
 * type and not only to the compiler. The constructor hands the base class the name and full size,
 * then registers the members one after another and closes with the tail padding. The types are
 * plain strings, so a member whose type changes in tStruct needs its string changed here too.
 */
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"

#include <cstddef>

cCindervaleSummaryScreenScriptNativeStruct::cCindervaleSummaryScreenScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, lastNPlayerEntry, "int32");
    NATIVE_STRUCT_MEMBER(T, nPlayerEntry, "int32");
    // The arrays of eight match the screen's MAX_ENTRIES, not the five lines of its table; a new
    // limit must be carried into each of these strings by hand.
    NATIVE_STRUCT_MEMBER(T, times, "float[8]");
    NATIVE_STRUCT_MEMBER(T, scores, "float[8]");
    NATIVE_STRUCT_MEMBER(T, playerNames, "const char*[8]");
    NATIVE_STRUCT_MEMBER(T, playerIDs, "int32[8]");
    NATIVE_STRUCT_MEMBER(T, scoreScales, "float[8]");
    NATIVE_STRUCT_MEMBER(T, carControlScripts, "cCindervaleCarControlScriptNativeStruct::tStruct*[8]");
    NATIVE_STRUCT_MEMBER(T, calculateFinalTimeState, "int32");
    NATIVE_STRUCT_MEMBER(T, showNextLineIdx, "int32");
    NATIVE_STRUCT_MEMBER(T, showNextLineTime, "float");
    NATIVE_STRUCT_MEMBER(T, loopScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "int32");
    NATIVE_STRUCT_MEMBER(T, inputComponent, "cCindervaleSummaryScreenScriptInputComponent *");
    NATIVE_STRUCT_MEMBER(T, renderTarget, "IRenderTarget *");
    NATIVE_STRUCT_MEMBER(T, upKeyPressed, "int32");
    NATIVE_STRUCT_MEMBER(T, downKeyPressed, "int32");
    NATIVE_STRUCT_MEMBER(T, returnKeyPressed, "int32");
    NATIVE_STRUCT_MEMBER(T, visible, "int32");
    NATIVE_STRUCT_MEMBER(T, lastVisible, "int32");
    NATIVE_STRUCT_MEMBER(T, continueSelected, "int32");
    NATIVE_STRUCT_MEMBER(T, summaryScoreDecreasePerMin, "float");
    NATIVE_STRUCT_MEMBER(T, summaryOneSecTimePriceInScores, "float");
    NATIVE_STRUCT_MEMBER(T, tutorialSummaryScreen, "int32");
    NATIVE_STRUCT_MEMBER(T, tutorialID, "int32");
    NATIVE_STRUCT_MEMBER(T, active, "int32");
    NATIVE_STRUCT_MEMBER(T, nPlayer, "int32");
    NATIVE_STRUCT_MEMBER(T, scoreSound, "ISoundInstance *");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel *");
    NATIVE_STRUCT_MEMBER(T, restartDisabled, "int32");
    NATIVE_STRUCT_MEMBER(T, mousePosX, "float");
    NATIVE_STRUCT_MEMBER(T, mousePosY, "float");
    NATIVE_STRUCT_MEMBER(T, mouseButton0, "int32");
    // Twelve floats against four dot values per button: three floats for each dot value.
    NATIVE_STRUCT_MEMBER(T, continueButtonNormals, "float[12]");
    NATIVE_STRUCT_MEMBER(T, restartButtonNormals, "float[12]");
    NATIVE_STRUCT_MEMBER(T, continueButtonNormalDotPoints, "float[4]");
    NATIVE_STRUCT_MEMBER(T, restartButtonNormalDotPoints, "float[4]");
    NATIVE_STRUCT_MEMBER(T, timeBonusAdded, "int32");
    NATIVE_STRUCT_MEMBER(T, clockTimes, "float[8]");
    // Must follow the last member: sizeof(tStruct) also counts any bytes the compiler adds after
    // clockTimes, and no member accounts for those.
    addTailPadding();
}
