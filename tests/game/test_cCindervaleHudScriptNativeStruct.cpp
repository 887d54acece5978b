// The racing HUD's parameter block: its member list as the race scripts and layout files know
// it, with this build's sizes, and members reached by name through an environment.

#include "nativeStructTable.h"
#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/script/IScript.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace cCindervaleHudScriptNativeStructTests {

using S = cCindervaleHudScriptNativeStruct;
using T = S::tStruct;

// Every member in order, as the block's table gives it.
const tExpectedMember EXPECTED[] = {
    {"sumscrTitle", "char[32]", 32},
    {"sumscrWinner", "char[32]", 32},
    {"sumscrNoWinner", "char[32]", 32},
    {"sumscrPosText", "char[32]", 32},
    {"sumscrName", "char[32]", 32},
    {"sumscrPoint", "char[32]", 32},
    {"sumscrTime", "char[32]", 32},
    {"sumscrContinue", "char[32]", 32},
    {"sumscrRestart", "char[32]", 32},
    {"sumscrPos1", "char[4]", 4},
    {"sumscrPos2", "char[4]", 4},
    {"sumscrPos3", "char[4]", 4},
    {"sumscrPos4", "char[4]", 4},
    {"sumscrPos5", "char[4]", 4},
    {"summaryName_0", "char[32]", 32},
    {"summaryName_1", "char[32]", 32},
    {"summaryName_2", "char[32]", 32},
    {"summaryName_3", "char[32]", 32},
    {"summaryName_4", "char[32]", 32},
    {"summaryTime_0", "char[12]", 12},
    {"summaryTime_1", "char[12]", 12},
    {"summaryTime_2", "char[12]", 12},
    {"summaryTime_3", "char[12]", 12},
    {"summaryTime_4", "char[12]", 12},
    {"summaryScore_0", "char[12]", 12},
    {"summaryScore_1", "char[12]", 12},
    {"summaryScore_2", "char[12]", 12},
    {"summaryScore_3", "char[12]", 12},
    {"summaryScore_4", "char[12]", 12},
    {"summaryBonus_0", "char[64]", 64},
    {"summaryBonus_1", "char[64]", 64},
    {"summaryBonus_2", "char[64]", 64},
    {"summaryBonus_3", "char[64]", 64},
    {"summaryBonus_4", "char[64]", 64},
    {"summaryWinnerName", "char[32]", 32},
    {"tutSumscrFinished", "char[128]", 128},
    {"tutSumscrPressAnyKey", "char[128]", 128},
    {"inputDevice", "char[24]", 24},
    {"achievementName", "char[32]", 32},
    {"player0Name", "char[32]", 32},
    {"player0Score", "char[12]", 12},
    {"player1Name", "char[32]", 32},
    {"player1Score", "char[12]", 12},
    {"player2Name", "char[32]", 32},
    {"player2Score", "char[12]", 12},
    {"player3Name", "char[32]", 32},
    {"player3Score", "char[12]", 12},
    {"player4Name", "char[32]", 32},
    {"player4Score", "char[12]", 12},
    {"startCount", "char[16]", 16},
    {"infoText", "char[128]", 128},
    {"encourageText", "char[64]", 64},
    {"carSpeed", "char[12]", 12},
    {"raceTime", "char[12]", 12},
    {"laps", "char[12]", 12},
    {"playerPos", "char[4]", 4},
    {"scorePlus", "char[12]", 12},
    {"scoreMinus", "char[12]", 12},
    {"totalScore", "char[12]", 12},
    {"movingScorePlus", "char[12]", 12},
    {"movingScoreMinus", "char[12]", 12},
    {"gear", "char[4]", 4},
    {"scoreDrafting", "char[32]", 32},
    {"scoreMovingTime", "float", 4},
    {"infoTextVisible", "float", 4},
    {"encourageTextVisible", "float", 4},
    {"encourageTextVisibleTime", "float", 4},
    {"startCountTime", "float", 4},
    {"achievementTextVisible", "float", 4},
    {"rpm", "float", 4},
    {"nitroLevel", "float", 4},
    {"prevNitroLevel", "float", 4},
    {"moveTimerWhenNitro", "float", 4},
    {"totalScoreScale", "float", 4},
    {"scoreScale", "float", 4},
    {"wrongWayVisibility", "float*", 4},
    {"orangeColor", "float[3]", 12},
    {"yellowColor", "float[3]", 12},
    {"greyColor", "float[3]", 12},
    {"defaultColor", "float[3]", 12},
    {"redColor", "float[3]", 12},
    {"renderTarget", "IRenderTarget *", 4},
    {"hudGroupId", "int32", 4},
    {"visible", "int32", 4},
    {"lastVisible", "int32", 4},
    {"hudEnabled", "int32", 4},
    {"wideScreenDisplacementX", "float", 4},
    {"characterSets", "cCindervaleHudLoader::tCharacterSet *", 4},
    {"labels", "cCindervaleHudLoader::tLabel *", 4},
    {"objectsWithModifier", "cCindervaleHudLoader::tObject *", 4},
    {"nCharacterSet", "int32", 4},
    {"nLabel", "int32", 4},
    {"nObjectWithModifier", "int32", 4},
    {"hudMovingTimeWhenNitroOn", "float", 4},
    {"hudMovingTimeWhenNitroOff", "float", 4},
    {"hudPosModifierWhenNitroX", "float", 4},
    {"hudPosModifierWhenNitroY", "float", 4},
    {"hudScaleModifierWhenNitro", "float", 4},
    {"hudPositionScaleIfFirst", "float", 4},
    {"hudInfoTextVisibleTime", "float", 4},
    {"playerNitroLevel", "float", 4},
    {"infoTextBackgroundObject", "IObject*", 4},
    {"incInfoTextVibility", "int32", 4},
    {"achievementBackgroundObject", "IObject *", 4},
    {"achievementIconObject", "IObject *", 4},
    {"achievementLine0", "char[256]", 256},
    {"achievementLine1", "char[256]", 256},
    {"achievementLine2", "char[256]", 256},
    {"achievementCompleted", "char[256]", 256},
    {"level", "ILevel*", 4},
    {"cameraContainer", "ICameraContainer*", 4},
    {"scoreTextColor", "float[3]", 12},
    {"lastPosition", "int32", 4},
    {"opponentMarkers", "IObject*[4]", 16},
    {"activeCamera", "ICamera *", 4},
    {"hudCamera", "ICamera *", 4},
    {"carTransforms", "float[5][3]", 60},
    {"draftingTextVisibility", "float", 4},
    {"carNativeStructs", "void *[5]", 20},
    {"positionPostfix", "char[4]", 4},
    {"awardsHeader", "char[64]", 64},
    {"awardedMedalTextHeader", "char[64]", 64},
    {"awardedMedalTextDesc", "char[64]", 64},
    {"achivementsUnlockedHeader", "char[64]", 64},
    {"leftAchivementDesc", "char[64]", 64},
    {"rightAchivementDesc", "char[64]", 64},
    {"tracksUnlockedHeader", "char[64]", 64},
    {"mapName01", "char[64]", 64},
    {"mapName02", "char[64]", 64},
    {"mapName03", "char[64]", 64},
    {"mapName04", "char[64]", 64},
    {"carsUnlockedHeader", "char[64]", 64},
    {"carName01", "char[64]", 64},
    {"carName02", "char[64]", 64},
    {"carName03", "char[64]", 64},
    {"carName04", "char[64]", 64},
    {"awardContinue", "char[64]", 64},
    {"awardRestart", "char[64]", 64},
    {"awardAchievementAlpha", "float", 4},
    {"awardsContinueSelected", "int32", 4},
    {"scoreBonus", "char[32]", 32},
    {"scoreBonusScale", "float", 4},
    {"bonusScoreMoveIsEnabled", "int32", 4},
    {"summaryScoreScale", "float[5]", 20},
};

// Two independent checks: first the table above is held to fixed totals, then the descriptor is
// compared with the table. A row lost from both the table and the struct would still agree with
// each other, so the fixed totals are what catch it.
TEST(CindervaleHudScriptNativeStruct, MembersAreTheTablesInOrderWithThisBuildsSizes)
{
    // Adding or removing a HUD member means changing this count and the byte total below along
    // with the table. These are ASSERTs because comparing the descriptor with a wrong table would
    // only give misleading failures.
    ASSERT_EQ(std::size(EXPECTED), 144u);
    // The table counts a pointer as 4 bytes, whatever this build uses. Each size is a multiple of
    // 4, so the plain sum needs no padding: the nine leading 32-byte texts give 288, the five
    // 4-byte positions bring it to 308, and the closing float[5] takes it from 4384 to 4404.
    ASSERT_EQ(tableBytes32(EXPECTED), 4404u);

    S descriptor;
    expectMembersAreTheTable(descriptor, EXPECTED);
    // Compared with the compiler's own size, not with 4404: the table holds 21 pointers (12 single
    // ones, 4 in opponentMarkers, 5 in carNativeStructs), so with 8-byte pointers the block grows
    // by at least 84 bytes.
    EXPECT_EQ(descriptor.getStructSize(), sizeof(T));
}

// Adds nothing to cScriptTest, which supplies the struct registry and the log used below. The
// suite has its own name because googletest does not let TEST and TEST_F share one.
class CindervaleHudBlockInEnvironment : public cScriptTest {};

// Looks members up by name through an environment and checks that each address lies inside the one
// record, at the field's own offset. Then it writes by name and reads through the typed pointer,
// which shows that both ways reach the same memory.
TEST_F(CindervaleHudBlockInEnvironment, TextsAndValuesByNameAreTheRecordsFields)
{
    // Registered first, because the parameter added below refers to the struct only by this name.
    structs.registerStruct(new S, S::NAME);
    cScriptEnvironment environment;
    environment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, S::NAME);
    // The struct's name is also the parameter's name, and looking it up gives the start of the
    // whole record. The cast is unchecked, so it holds only while S::NAME is registered with the
    // descriptor of T.
    auto* hud = static_cast<T*>(environment.getParameter(S::NAME));
    ASSERT_NE(hud, nullptr);
    // A sample from the first member to the last, with texts, numbers, pointers and arrays.
    // Members behind pointers matter most, since their offsets move with the pointer size:
    // hudEnabled is at 1944 with 4-byte pointers but at 1956 with aligned 8-byte ones. The strings
    // are lookup keys and must match the table letter for letter, unusual spellings included.
    const struct {
        const char* name;
        size_t offset;
    } cases[] = {
        {"sumscrTitle", offsetof(T, sumscrTitle)},
        {"startCount", offsetof(T, startCount)},
        {"infoText", offsetof(T, infoText)},
        {"wrongWayVisibility", offsetof(T, wrongWayVisibility)},
        {"hudEnabled", offsetof(T, hudEnabled)},
        {"labels", offsetof(T, labels)},
        {"incInfoTextVibility", offsetof(T, incInfoTextVibility)},
        {"achievementCompleted", offsetof(T, achievementCompleted)},
        {"carTransforms", offsetof(T, carTransforms)},
        {"achivementsUnlockedHeader", offsetof(T, achivementsUnlockedHeader)},
        {"summaryScoreScale", offsetof(T, summaryScoreScale)},
    };
    for (const auto& c : cases) {
        auto* member = static_cast<char*>(environment.getParameter(c.name));
        // Stops at the first name not found, since the subtraction below needs a real address.
        ASSERT_NE(member, nullptr) << c.name;
        // Both pointers are char*, so the difference is in bytes, as offsetof gives it.
        EXPECT_EQ(member - reinterpret_cast<char*>(hud), static_cast<ptrdiff_t>(c.offset)) << c.name;
    }
    EXPECT_EQ(environment.getParameterType("infoText"), uint32_t(IScript::SCRIPT_PARAMETER_TEXT));
    // The size of a text is the whole char[128] field, not the length of the string in it.
    EXPECT_EQ(environment.getParameterSize("infoText"), 128u);
    // The copy has no bound of its own: "3" and its terminator take 2 of the field's 16 bytes.
    std::strcpy(static_cast<char*>(environment.getParameter("startCount")), "3");
    setInt(&environment, "bonusScoreMoveIsEnabled", 1);
    EXPECT_STREQ(hud->startCount, "3");
    EXPECT_EQ(hud->bonusScoreMoveIsEnabled, 1);
    // A lookup can return a usable pointer and still log an assertion, so the log is checked as
    // well.
    EXPECT_EQ(log.count("ASSERT"), 0) << log.all();
}

// A plain TEST without the script fixture, so it makes its own capture log.
TEST(CindervaleHudScriptNativeStruct, IndexPastTheLastMemberIsReported)
{
    // Has to exist before the bad call. The function and text fields are both requested because
    // the string searched for below joins the two.
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    S descriptor;
    // Valid indexes run from 0 to the count less one, so the count itself, 144 here, is the first
    // one out of range. It must give null, not a read past the table.
    EXPECT_EQ(descriptor.getMemberType(descriptor.getMemberCount()), nullptr);
    // Exactly one report is expected, and its wording includes the method's name and the asserted
    // condition, so renaming either means changing this string.
    EXPECT_EQ(log.count("cCindervaleHudScriptNativeStruct::getMemberType ASSERT idx < nMember"), 1) << log.all();
}

} // namespace cCindervaleHudScriptNativeStructTests
