/*
 * Describes the LAN race's shared block to the script system: the constructor registers the fields
 * of tStruct by name, type text, byte offset and size, so that other code can find a value by its
 * name. Per-player arrays are split into one member per slot, while playerUserIDs stays one member
 * of five bytes. The calls follow the declaration order of tStruct, explicit padding included, and
 * addTailPadding comes last. A field added to the struct needs its line at the same place here.
 */
#include "engine/game/cindervale/cCindervaleLanGameScriptNativeStruct.h"

#include <cstddef>
#include <string>

namespace {

using T = cCindervaleLanGameScriptNativeStruct::tStruct;
constexpr int N = cCindervaleLanGameScriptNativeStruct::MAX_PLAYERS;

} // namespace

cCindervaleLanGameScriptNativeStruct::cCindervaleLanGameScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    // One member per player slot: "player0Score" .. "player4Score".
    auto slots = [this](const char* prefix, const char* suffix, const char* type, size_t offset, size_t size) {
        // Slot 2 of playerScore becomes "player2Score", 2 * 4 = 8 bytes after slot 0.
        for (int i = 0; i < N; ++i)
            addMember((prefix + std::to_string(i) + suffix).c_str(), type, offset + static_cast<size_t>(i) * size, size);
    };
// Offset and element size come from the struct itself, so playerName steps by 32 bytes and
// summaryName by 10. The member must be an array of N elements, because the slot count is not
// taken from it.
#define LAN_SLOTS(member, prefix, suffix, type) slots(prefix, suffix, type, offsetof(T, member), sizeof(T::member[0]))
    LAN_SLOTS(playerHuman, "player", "Human", "int32");
    LAN_SLOTS(playerStartPoint, "player", "StartPoint", "int32");
    LAN_SLOTS(playerLoadFinished, "player", "LoadFinished", "int32");
    LAN_SLOTS(playerLoadFinishedConfirmed, "player", "LoadFinishedConfirmed", "int32");
    LAN_SLOTS(playerPosition, "player", "Position", "int32");
    LAN_SLOTS(playerScore, "player", "Score", "int32");
    LAN_SLOTS(playerFinished, "player", "Finished", "int32");
    LAN_SLOTS(playerLaps, "player", "Laps", "int32");
    LAN_SLOTS(playerUseNitro, "player", "UseNitro", "float");
    LAN_SLOTS(playerTime, "player", "Time", "float");
    LAN_SLOTS(playerName, "player", "Name", "char[32]");
    LAN_SLOTS(playerReset, "player", "Reset", "float");
    NATIVE_STRUCT_MEMBER(T, playerUserIDs, "uint8[5]");
    NATIVE_STRUCT_MEMBER(T, padding, "char[3]");
    NATIVE_STRUCT_MEMBER(T, nPlayer, "int32");
    NATIVE_STRUCT_MEMBER(T, nAiPlayer, "int32");
    NATIVE_STRUCT_MEMBER(T, startRace, "int32");
    NATIVE_STRUCT_MEMBER(T, running, "int32");
    NATIVE_STRUCT_MEMBER(T, summaryCanCountdown, "int32");
    NATIVE_STRUCT_MEMBER(T, pause, "class cCindervalePause*");
    NATIVE_STRUCT_MEMBER(T, loopEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, loopData, "cCindervaleLoopScriptNativeStruct::tStruct *");
    NATIVE_STRUCT_MEMBER(T, loopScript, "cCindervaleLoopScript*");
    NATIVE_STRUCT_MEMBER(T, cutsceneData, "cCindervaleCutSceneScriptNativeStruct::tStruct *");
    NATIVE_STRUCT_MEMBER(T, summaryNeverShown, "int32");
    NATIVE_STRUCT_MEMBER(T, restartRace, "int32");
    NATIVE_STRUCT_MEMBER(T, raceMode, "int32");
    NATIVE_STRUCT_MEMBER(T, timeToSwitchCamera, "float");
    // With an empty suffix the slot number ends the name: "nitroDecreaseFactor0" to
    // "nitroDecreaseFactor4".
    LAN_SLOTS(nitroDecreaseFactor, "nitroDecreaseFactor", "", "float");
    NATIVE_STRUCT_MEMBER(T, readyPressed, "int32");
    NATIVE_STRUCT_MEMBER(T, numSummaryLines, "int32");
    LAN_SLOTS(summaryScore, "summaryScore", "", "float");
    LAN_SLOTS(summaryTime, "summaryTime", "", "float");
    LAN_SLOTS(summaryUserId, "summaryUserId", "", "int32");
    LAN_SLOTS(summaryName, "summaryName", "", "char[10]");
    // Five names of 10 bytes take 50; these two bytes bring nTimeoutUsers to a multiple of four.
    NATIVE_STRUCT_MEMBER(T, padding2, "char[2]");
    NATIVE_STRUCT_MEMBER(T, nTimeoutUsers, "int32");
    LAN_SLOTS(timeoutUser, "timeoutUser", "", "int32");
    NATIVE_STRUCT_MEMBER(T, userID, "int32");
    addTailPadding();
}

#undef LAN_SLOTS
