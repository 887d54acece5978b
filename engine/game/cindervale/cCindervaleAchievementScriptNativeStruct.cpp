/*
 * Describes the achievement block to the script system, member by member, so that it can be
 * reached by name. The constructor hands the base class the block's name and its full size, then
 * registers the fields of tStruct in the order the header declares them, and closes with the
 * padding at the end. The registrations and the struct form a pair: a field added, moved or
 * retyped in one needs the same change in the other.
 */
#include "engine/game/cindervale/cCindervaleAchievementScriptNativeStruct.h"

#include <cstddef>

cCindervaleAchievementScriptNativeStruct::cCindervaleAchievementScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    // The type is given as text beside the member, so a new type in the header does not change it
    // by itself.
    NATIVE_STRUCT_MEMBER(T, aquiredAchievementQueue, "int32 *");
    NATIVE_STRUCT_MEMBER(T, nAquiredAchievementInQueue, "uint32");
    NATIVE_STRUCT_MEMBER(T, preallocatedAquiredAchievementQueueBufferSize, "uint32");
    NATIVE_STRUCT_MEMBER(T, achivementQueuePos, "uint32");
    NATIVE_STRUCT_MEMBER(T, profile, "class cCindervaleProfile *");
    NATIVE_STRUCT_MEMBER(T, playerCarData, "cCindervaleCarControlScriptNativeStruct::tStruct *");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, loopScriptEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, carID, "int32");
    NATIVE_STRUCT_MEMBER(T, raceID, "int32");
    NATIVE_STRUCT_MEMBER(T, raceType, "int32");
    NATIVE_STRUCT_MEMBER(T, gameType, "int32");
    NATIVE_STRUCT_MEMBER(T, nPlayer, "int32");
    NATIVE_STRUCT_MEMBER(T, nLobbyHumanPlayer, "int32");
    NATIVE_STRUCT_MEMBER(T, oneTimeAchievementsCheckedAtRaceStart, "int32");
    NATIVE_STRUCT_MEMBER(T, stopCheckingAchievements, "int32");
    NATIVE_STRUCT_MEMBER(T, carHaveWallContact, "int32");
    NATIVE_STRUCT_MEMBER(T, carHitTheWall, "int32");
    NATIVE_STRUCT_MEMBER(T, carHitOtherCar, "int32");
    // The array bound is part of the type text and has to stay equal to the one in the struct.
    NATIVE_STRUCT_MEMBER(T, carHitOtherCarObj, "class IObject*[5]");
    NATIVE_STRUCT_MEMBER(T, carHitObject, "int32");
    NATIVE_STRUCT_MEMBER(T, carFinishedStateSaved, "int32");
    NATIVE_STRUCT_MEMBER(T, carFinishedReverse, "int32");
    NATIVE_STRUCT_MEMBER(T, carFinishedDrifting, "int32");
    NATIVE_STRUCT_MEMBER(T, carFinishedNitroUsed, "int32");
    NATIVE_STRUCT_MEMBER(T, carFinishedScore, "float");
    NATIVE_STRUCT_MEMBER(T, nDriftKingInARow, "int32");
    NATIVE_STRUCT_MEMBER(T, nDemolitionManInARow, "int32");
    NATIVE_STRUCT_MEMBER(T, playerUsingNitro, "int32");
    NATIVE_STRUCT_MEMBER(T, lapsBeforeNitro, "int32");
    NATIVE_STRUCT_MEMBER(T, mapPointBeforeNitro, "void*");
    NATIVE_STRUCT_MEMBER(T, raceGoldTime, "float");
    NATIVE_STRUCT_MEMBER(T, raceSilverTime, "float");
    NATIVE_STRUCT_MEMBER(T, raceBronzeTime, "float");
    NATIVE_STRUCT_MEMBER(T, playerBestTime, "float");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, showAwardsScreen, "int32");
    NATIVE_STRUCT_MEMBER(T, awardsScreenIsVisible, "int32");
    NATIVE_STRUCT_MEMBER(T, carsToShow, "uint8[4]");
    NATIVE_STRUCT_MEMBER(T, tracksToShow, "uint8[4]");
    NATIVE_STRUCT_MEMBER(T, achievementShowTime, "float");
    // Comes after the last member because it deals with what follows it. With 8-byte pointers
    // achievementShowTime ends at byte 236, while sizeof(tStruct) rounds up to 240, leaving four
    // bytes that belong to no member.
    addTailPadding();
}
