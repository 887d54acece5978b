// The menu script's block descriptor: every member of the block in the order the menu's files and
// pages know it, with the type texts they read, and sizes that add up to the block as this build
// lays it out.

#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace cCindervaleMenuScriptNativeStructTests {

// Checks that a runtime list of a struct's members (name, type text, size) agrees with a
// hand-written table and with the compiler's own layout. The table is written once for 4-byte
// pointers; the first test walks it beside the descriptor, widening pointer rows to the build's
// pointer size and stepping over alignment gaps. The sum of the sizes met must then equal the
// struct's size. The second test adds up the table alone, so the 4-byte total is checked whatever
// the build's pointer size, and the third asks for an index one past the last member.
struct tExpectedMember {
    // Rows are matched by this text, one after the other, and not by offset.
    const char* name;
    // Compared character for character, spacing included: "IObject*[NUM_ARROW_OBJECT]" has no
    // space before the star, "IMaterial *[NUM_CINDERVALE_PAINTS_PER_CAR]" has one. A star anywhere
    // in it also marks the row as holding pointers, which decides how its size is read.
    const char* type;
    // The size of the member in a block of 4-byte pointers.
    uint32_t size;
};

// Row order is part of what is tested, since the walk only moves forward: two swapped rows fail
// even with the right sizes. Array rows give the size of the whole array, so five 4-byte pointers
// are 20. The rows lobbyPadding, padding and padding2 are named members and stay in the table,
// unlike alignment gaps. The rows before padding2 add up to 3164, and its 4 bytes bring
// lobbyToConnect, a uint64, to 3168, a multiple of 8.
const tExpectedMember EXPECTED[] = {
    {"carSelectFromFreePlay", "int32", 4},
    {"freePlayLaps", "int32", 4},
    {"freePlayAiPlayers", "int32", 4},
    {"freePlayAiDifficulty", "int32", 4},
    {"freePlayEnvironment", "int32", 4},
    {"freePlayRaceType", "int32", 4},
    {"profile0Name", "char[MAX_CINDERVALE_PROFILENAME_LENGTH + 10]", 20},
    {"profile1Name", "char[MAX_CINDERVALE_PROFILENAME_LENGTH + 10]", 20},
    {"profile2Name", "char[MAX_CINDERVALE_PROFILENAME_LENGTH + 10]", 20},
    {"profile3Name", "char[MAX_CINDERVALE_PROFILENAME_LENGTH + 10]", 20},
    {"profile4Name", "char[MAX_CINDERVALE_PROFILENAME_LENGTH + 10]", 20},
    {"selectedProfileID", "uint32", 4},
    {"videoResolution", "int32", 4},
    {"videoMotionBlur", "int32", 4},
    {"videoDOF", "int32", 4},
    {"videoShadowDetail", "int32", 4},
    {"videoReflectionDetail", "int32", 4},
    {"videoParticleDetail", "int32", 4},
    {"videoDrawDistance", "int32", 4},
    {"audioSoundVol", "int32", 4},
    {"audioMusicVol", "int32", 4},
    {"musicTrack0", "char[32]", 32},
    {"musicTrack1", "char[32]", 32},
    {"musicTrack2", "char[32]", 32},
    {"musicTrack3", "char[32]", 32},
    {"musicTrack4", "char[32]", 32},
    {"selectedMusicTrackID", "int32", 4},
    {"musicTrackListStartIdx", "int32", 4},
    {"waitingForControlKey", "int32", 4},
    {"rebindControlId", "int32", 4},
    {"inputDevice", "char[24]", 24},
    {"trophyListStartIdx", "int32", 4},
    {"trophyNumFirstPos", "char[32]", 32},
    {"trophyNumGoldTrophy", "char[32]", 32},
    {"trophyRaceName0", "char[32]", 32},
    {"trophyRaceName1", "char[32]", 32},
    {"trophyRaceName2", "char[32]", 32},
    {"trophyRaceName3", "char[32]", 32},
    {"trophyRaceName4", "char[32]", 32},
    {"trophyRaceName5", "char[32]", 32},
    {"trophyBestTime0", "char[12]", 12},
    {"trophyBestTime1", "char[12]", 12},
    {"trophyBestTime2", "char[12]", 12},
    {"trophyBestTime3", "char[12]", 12},
    {"trophyBestTime4", "char[12]", 12},
    {"trophyBestTime5", "char[12]", 12},
    {"trophyPos0", "char[2]", 2},
    {"trophyPos1", "char[2]", 2},
    {"trophyPos2", "char[2]", 2},
    {"trophyPos3", "char[2]", 2},
    {"trophyPos4", "char[2]", 2},
    {"trophyPos5", "char[2]", 2},
    {"trophyTrophy0", "char[12]", 12},
    {"trophyTrophy1", "char[12]", 12},
    {"trophyTrophy2", "char[12]", 12},
    {"trophyTrophy3", "char[12]", 12},
    {"trophyTrophy4", "char[12]", 12},
    {"trophyTrophy5", "char[12]", 12},
    {"achievementListStartIdx", "int32", 4},
    {"achievementCompleted", "char[32]", 32},
    {"achievementName", "char[32]", 32},
    {"achievementDescLine0", "char[64]", 64},
    {"achievementDescLine1", "char[64]", 64},
    {"achievementDescLine2", "char[64]", 64},
    {"carSelectFromLobbyScreen", "int32", 4},
    {"lobbyPlayerFlashTime", "float", 4},
    {"lobbyPlayerNameVisibleTime", "float", 4},
    {"lobbyPlayerCarVisibleTime", "float", 4},
    {"lobbyStartRace", "int32", 4},
    {"nLobbyPlayer", "int32", 4},
    {"prevNLobbyPlayer", "int32", 4},
    {"lobbyLocation", "int32", 4},
    {"prevLobbyLocation", "int32", 4},
    {"lobbyAiNumber", "int32", 4},
    {"lobbyHumanNumber", "int32", 4},
    {"lobbyAiDifficulty", "int32", 4},
    {"lobbyLapNumber", "int32", 4},
    {"lobbyEnvironment", "int32", 4},
    {"lobbyRaceType", "int32", 4},
    {"lobbyPlayer0Name", "char[64]", 64},
    {"lobbyPlayer1Name", "char[64]", 64},
    {"lobbyPlayer2Name", "char[64]", 64},
    {"lobbyPlayer3Name", "char[64]", 64},
    {"lobbyPlayer4Name", "char[64]", 64},
    {"lobbyPlayer0NameText", "char[64]", 64},
    {"lobbyPlayer1NameText", "char[64]", 64},
    {"lobbyPlayer2NameText", "char[64]", 64},
    {"lobbyPlayer3NameText", "char[64]", 64},
    {"lobbyPlayer4NameText", "char[64]", 64},
    {"lobbyPlayer0Car", "int32", 4},
    {"lobbyPlayer1Car", "int32", 4},
    {"lobbyPlayer2Car", "int32", 4},
    {"lobbyPlayer3Car", "int32", 4},
    {"lobbyPlayer4Car", "int32", 4},
    {"lobbyPlayer0Timeout", "float", 4},
    {"lobbyPlayer1Timeout", "float", 4},
    {"lobbyPlayer2Timeout", "float", 4},
    {"lobbyPlayer3Timeout", "float", 4},
    {"lobbyPlayer4Timeout", "float", 4},
    {"lobbyPlayer0PaintID", "int32", 4},
    {"lobbyPlayer1PaintID", "int32", 4},
    {"lobbyPlayer2PaintID", "int32", 4},
    {"lobbyPlayer3PaintID", "int32", 4},
    {"lobbyPlayer4PaintID", "int32", 4},
    {"lobbyPlayer0Ready", "int32", 4},
    {"lobbyPlayer1Ready", "int32", 4},
    {"lobbyPlayer2Ready", "int32", 4},
    {"lobbyPlayer3Ready", "int32", 4},
    {"lobbyPlayer4Ready", "int32", 4},
    {"lobbyPlayer0Startpoint", "int32", 4},
    {"lobbyPlayer1Startpoint", "int32", 4},
    {"lobbyPlayer2Startpoint", "int32", 4},
    {"lobbyPlayer3Startpoint", "int32", 4},
    {"lobbyPlayer4Startpoint", "int32", 4},
    {"lobbyPlayer0Human", "int32", 4},
    {"lobbyPlayer1Human", "int32", 4},
    {"lobbyPlayer2Human", "int32", 4},
    {"lobbyPlayer3Human", "int32", 4},
    {"lobbyPlayer4Human", "int32", 4},
    {"lobbyServerName", "char[32]", 32},
    {"timer", "float", 4},
    {"playerRole", "uint8", 1},
    {"lobbyState", "uint8", 1},
    {"lobbyPadding", "char[2]", 2},
    {"lastServerName", "char[32]", 32},
    {"currMapName", "char[32]", 32},
    {"raceName1", "char[32]", 32},
    {"raceName2", "char[32]", 32},
    {"raceName3", "char[32]", 32},
    {"raceName4", "char[32]", 32},
    {"raceName5", "char[32]", 32},
    {"currRaceType", "char[32]", 32},
    {"currRaceBestTime", "char[12]", 12},
    {"currRaceLaps", "char[4]", 4},
    {"currRaceOpponents", "char[4]", 4},
    {"currRaceDifficulty", "char[32]", 32},
    {"selectedLevelID", "int32", 4},
    {"selectedRaceID", "int32", 4},
    {"currCarName", "char[32]", 32},
    {"loadedCarID", "int32", 4},
    {"currCarUnlocked", "int32", 4},
    {"currCarID", "int32", 4},
    {"currTypeID", "int32", 4},
    {"currModelID", "int32", 4},
    {"prevCurrCarID", "int32", 4},
    {"currCarPaintID", "int32", 4},
    {"server0_Name", "char[32]", 32},
    {"server1_Name", "char[32]", 32},
    {"server2_Name", "char[32]", 32},
    {"server3_Name", "char[32]", 32},
    {"server4_Name", "char[32]", 32},
    {"server5_Name", "char[32]", 32},
    {"currMultiplayerServerID", "int32", 4},
    {"nMultiplayerServer", "int32", 4},
    {"areYouSureBoxMessage", "char[64]", 64},
    {"messageBoxLine0", "char[64]", 64},
    {"messageBoxLine1", "char[64]", 64},
    {"currRaceUnlocked", "int32", 4},
    {"currRaceID", "int32", 4},
    {"gameType", "int32", 4},
    {"nRaceProperty", "int32", 4},
    {"raceNames", "char **", 4},
    {"raceTypes", "int32 *", 4},
    {"raceShotIds", "int32 *", 4},
    {"raceDifficulties", "int32 *", 4},
    {"raceGoldTrophyTimeMin", "int32 *", 4},
    {"raceGoldTrophyTimeSec", "int32 *", 4},
    {"raceGoldTrophyTimeMiliSec", "int32 *", 4},
    {"raceSilverTrophyTimeMin", "int32 *", 4},
    {"raceSilverTrophyTimeSec", "int32 *", 4},
    {"raceSilverTrophyTimeMiliSec", "int32 *", 4},
    {"raceBronzeTrophyTimeMin", "int32 *", 4},
    {"raceBronzeTrophyTimeSec", "int32 *", 4},
    {"raceBronzeTrophyTimeMiliSec", "int32 *", 4},
    {"paintUnlockRaceWin", "int32 *", 4},
    {"paintUnlockRaceBronze", "int32 *", 4},
    {"paintUnlockRaceSilver", "int32 *", 4},
    {"paintUnlockRaceGold", "int32 *", 4},
    {"nCarProperty", "int32", 4},
    {"carNames", "char **", 4},
    {"carHandlings", "int32 *", 4},
    {"carAccelerations", "int32 *", 4},
    {"carMaxSpeeds", "int32 *", 4},
    {"playerCarName", "char[32]", 32},
    {"playerWheelName", "char[32]", 32},
    {"playerMaterialName", "char[32]", 32},
    {"arrowObjects", "IObject*[NUM_ARROW_OBJECT]", 20},
    {"arrowObjectTargets", "IObject*[NUM_ARROW_OBJECT]", 20},
    {"profile", "cCindervaleProfile *", 4},
    {"mainRenderTarget", "IRenderTarget *", 4},
    {"depthRenderTarget", "IRenderTarget *", 4},
    {"shadowRenderTarget", "IRenderTarget *", 4},
    {"cubeRenderTarget", "IRenderTarget *", 4},
    {"view3dRenderTarget", "IRenderTarget *", 4},
    {"loopScriptEnvironment", "IScriptEnvironment *", 4},
    {"cameraContainer", "ICameraContainer *", 4},
    {"menuCamera", "ICameraMenu *", 4},
    {"applicationInitGameFunctor", "IFunctor *", 4},
    {"applicationKillGameFunctor", "IFunctor *", 4},
    {"cindervale", "cCindervale *", 4},
    {"configResource", "IConfigResource *", 4},
    {"menuCarData", "void *", 4},
    {"activeEventType", "int32", 4},
    {"activeEventTime", "float", 4},
    {"activeEventVolumeChange", "int32", 4},
    {"activeEventCanSkip", "int32", 4},
    {"eventTimer", "float", 4},
    {"origGlobalVolume", "float", 4},
    {"keyPressed", "int32", 4},
    {"nDisconnectedUsers", "int32", 4},
    {"disconnectedUser0", "int32", 4},
    {"disconnectedUser1", "int32", 4},
    {"disconnectedUser2", "int32", 4},
    {"disconnectedUser3", "int32", 4},
    {"disconnectedUser4", "int32", 4},
    {"nConnectedUsers", "int32", 4},
    {"connectedUser0", "int32", 4},
    {"connectedUser1", "int32", 4},
    {"connectedUser2", "int32", 4},
    {"connectedUser3", "int32", 4},
    {"connectedUser4", "int32", 4},
    {"cameraIdleMovementX", "float", 4},
    {"cameraIdleMovementY", "float", 4},
    {"cameraIdleMovementSpeed", "float", 4},
    {"environmentLoaded", "int32", 4},
    {"mapSelectorTransformID", "uint32", 4},
    {"serverToConnectIP", "uint32", 4},
    {"prevServerListScrollPosition", "int32", 4},
    {"loadingProgress", "float", 4},
    {"serverToConnectPort", "uint32", 4},
    {"serverListScrollPosition", "int32", 4},
    {"gameInitStarted", "int32", 4},
    {"gameInitFinished", "int32", 4},
    {"level", "ILevel *", 4},
    {"bodyMaterials", "IMaterial *[NUM_CINDERVALE_PAINTS_PER_CAR]", 20},
    {"glassMaterials", "IMaterial *[NUM_CINDERVALE_PAINTS_PER_CAR]", 20},
    {"prevBodyMaterial", "IMaterial *", 4},
    {"prevGlassMaterial", "IMaterial *", 4},
    {"campaignBoxAnimTimer", "float", 4},
    {"raceInfoBoxAnimTimer", "float", 4},
    {"isRaceInfoBoxShowing", "uint8", 1},
    {"isRaceInfoBoxVisible", "uint8", 1},
    {"padding", "char[2]", 2},
    {"mapAfterRaceSelectAnim", "const char *", 4},
    {"raceAfterRaceSelectAnim", "const char *", 4},
    {"component", "IScriptComponent*", 4},
    {"padding2", "char[4]", 4},
    {"lobbyToConnect", "uint64", 8},
    {"cursorPosX", "int32", 4},
    {"cursorPosY", "int32", 4},
    {"chatLine0", "char[64]", 64},
    {"chatLine1", "char[64]", 64},
    {"chatLine2", "char[64]", 64},
    {"chatLine3", "char[64]", 64},
    {"chatLine4", "char[64]", 64},
    {"chatLine5", "char[64]", 64},
    {"recvChatLine0", "char[64]", 64},
    {"recvChatLine1", "char[64]", 64},
    {"recvChatLine2", "char[64]", 64},
    {"recvChatLine3", "char[64]", 64},
    {"recvChatLine4", "char[64]", 64},
    {"recvChatLine5", "char[64]", 64},
    {"lobbyPlayer0ChatMessage", "char[64]", 64},
    {"lobbyPlayer1ChatMessage", "char[64]", 64},
    {"lobbyPlayer2ChatMessage", "char[64]", 64},
    {"lobbyPlayer3ChatMessage", "char[64]", 64},
    {"lobbyPlayer4ChatMessage", "char[64]", 64},
    {"lobbyChatInputField", "char[64]", 64},
    {"lobbyUserName", "char[64]", 64},
    {"currConfigDescriptionLine0", "char[128]", 128},
    {"currConfigDescriptionLine1", "char[128]", 128},
    {"currConfigDescription", "char[128]", 128},
    {"raceAward0", "char[128]", 128},
    {"raceAward1", "char[128]", 128},
    {"raceAward2", "char[128]", 128},
    {"raceAward3", "char[128]", 128},
    {"raceAward4", "char[128]", 128},
    {"racePrice", "char[256]", 256},
};
// A change in the number of named members stops the build until the table follows. Gaps are not
// counted here because they depend on the pointer size, so getMemberCount() may be larger than
// this constant.
static_assert(sizeof(EXPECTED) / sizeof(EXPECTED[0]) == cCindervaleMenuScriptNativeStruct::NUM_NAMED_MEMBERS);

// Tells which rows grow with the pointer size. The star is looked for anywhere because arrays of
// pointers end in a bracket; a test of the last character would take the 20 bytes of arrowObjects
// for a fixed size.
bool isPointerType(const char* type)
{
    return std::strchr(type, '*') != nullptr;
}

// An ASSERT ends the test where the walk has lost its place, as the rows after it would fail for
// the same reason. A wrong type or size is only an EXPECT, so one run reports them all.
TEST(CindervaleMenuScriptNativeStruct, MembersComeInOrderWithTheirTypeTexts)
{
    cCindervaleMenuScriptNativeStruct descriptor;
    // Counts through the descriptor's list, not the table's: it runs ahead of the table row by one
    // for each gap passed.
    uint16_t index = 0;
    uint32_t sum = 0;
    for (const tExpectedMember& expected : EXPECTED) {
        // Gaps this build's alignment leaves are listed as padding between the named members.
        while (index < descriptor.getMemberCount() && std::strcmp(descriptor.getMemberName(index), expected.name) != 0) {
            // Another name here means a member that the table lacks or has elsewhere. The table's
            // own "padding" row is not skipped as a gap: it is a char array behind two one-byte
            // members and needs no alignment, so the walk reaches it directly.
            ASSERT_STREQ(descriptor.getMemberName(index), "padding") << "before " << expected.name;
            // Gap bytes belong to the struct and must enter the sum. With 8-byte pointers, for
            // example, the rows before raceNames add up to 2684, which is 4 past a multiple of 8,
            // so a gap of 4 comes before that pointer; with 4-byte pointers 2684 already fits.
            sum += descriptor.getMemberSize(index++);
        }
        // The loop above also ends when the list runs out. Stopping here keeps the getters below
        // from being asked for an index past the end, which they answer with nullptr or 0.
        ASSERT_LT(index, descriptor.getMemberCount()) << expected.name << " is missing";
        EXPECT_STREQ(descriptor.getMemberType(index), expected.type) << expected.name;
        const uint32_t size = descriptor.getMemberSize(index);
        // The table's size divided by 4 is the number of pointers, which is then multiplied by the
        // real pointer size: arrowObjects is 20 / 4 = 5 pointers, so 40 bytes where a pointer
        // takes 8 and 20 where it takes 4.
        if (isPointerType(expected.type))
            EXPECT_EQ(size, expected.size / 4 * sizeof(void*)) << expected.name;
        else
            EXPECT_EQ(size, expected.size) << expected.name;
        sum += size;
        ++index;
    }
    // After racePrice only the fill that rounds a struct up to its alignment may follow. It counts
    // as well, because sizeof includes it.
    while (index < descriptor.getMemberCount()) {
        EXPECT_STREQ(descriptor.getMemberName(index), "padding");
        sum += descriptor.getMemberSize(index++);
    }
    // Catches a gap that the descriptor left out or measured wrongly, which the name checks alone
    // would let through.
    EXPECT_EQ(sum, descriptor.getStructSize());
    // Ties the descriptor's figure to the compiler's; without it the sizes and the total could
    // agree with each other and still not describe the real struct.
    EXPECT_EQ(descriptor.getStructSize(), sizeof(tCindervaleMenuScriptData));
}

// Uses the table alone, as sizeof gives another figure where pointers take 8 bytes. A plain sum is
// enough because no row needs a gap before it with 4-byte pointers: raceNames starts at 2684, a
// multiple of 4, and lobbyToConnect at 3168, a multiple of 8. The total is a multiple of 8 too, so
// nothing is added at the end.
TEST(CindervaleMenuScriptNativeStruct, TheBlockIsFiveThousandSixHundredEightyBytesWithFourBytePointers)
{
    uint32_t sum = 0;
    for (const tExpectedMember& expected : EXPECTED)
        sum += expected.size;
    EXPECT_EQ(sum, 5680u);
}

// The count itself is the first index out of range, so a bound that is off by one shows here.
TEST(CindervaleMenuScriptNativeStruct, IndexPastTheCountIsReportedAndAnswersNothing)
{
    // Must exist before the getters run, or their reports are not caught. The two fields chosen
    // are the ones joined in the text looked for below: the function's name, then the message.
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    cCindervaleMenuScriptNativeStruct descriptor;
    const uint16_t count = descriptor.getMemberCount();
    EXPECT_EQ(descriptor.getMemberName(count), nullptr);
    EXPECT_EQ(descriptor.getMemberType(count), nullptr);
    EXPECT_EQ(descriptor.getMemberSize(count), 0u);
    // Each getter was called once past the end, so one report each is expected. Another such call
    // in this test, or a getter that passes the same index on to another getter, would raise a
    // count to 2.
    for (const char* operation : {"getMemberName", "getMemberType", "getMemberSize"})
        EXPECT_EQ(log.count(std::string("cCindervaleMenuScriptNativeStruct::") + operation + " ASSERT idx < nMember"), 1)
            << operation;
}

} // namespace cCindervaleMenuScriptNativeStructTests
