// The race's shared record: its member list as the scripts that fetch it know it, with this
// build's sizes, and members reached by name through an environment.

#include "nativeStructTable.h"
#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/script/IScript.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace cCindervaleLoopScriptNativeStructTests {

using S = cCindervaleLoopScriptNativeStruct;
using T = S::tStruct;

// Every member in order, as the record's table gives it.
const tExpectedMember EXPECTED[] = {
    {"level", "class ILevel*", 4},
    {"lensFlareScriptEnvironment", "class IScriptEnvironment *", 4},
    {"minimap", "class cCindervaleMiniMap *", 4},
    {"collidedObjectArray", "IScript::tArray", 16},
    {"objectCollisionTimeArray", "IScript::tArray", 16},
    {"statusLabels", "void *[5][NUM_STATUS_LABEL_PER_LINE]", 80},
    {"statusLabelsBckObj", "class IObject *[5]", 20},
    {"playerNames", "const char*[5]", 20},
    {"carControlScriptNativeStructs", "void*[5]", 20},
    {"carCollisionDisabled", "int32[5]", 20},
    {"activeCameraIdx", "int32", 4},
    {"activeCameraName", "char[128]", 128},
    {"reverbMax", "float", 4},
    {"view3dRenderTarget", "class IRenderTarget *", 4},
    {"mainRenderTarget", "class IRenderTarget *", 4},
    {"shadowRenderTarget", "class IRenderTarget *", 4},
    {"depthRenderTarget", "class IRenderTarget *", 4},
    {"prevActiveCamera", "class ICamera *", 4},
    {"pauseWindowScriptComponent", "class IScriptComponent*", 4},
    {"yesNoWindowScriptComponent", "class IScriptComponent*", 4},
    {"afterSummaryWindowScriptComponent", "class IScriptComponent*", 4},
    {"pauseNode", "class cCindervalePause *", 4},
    {"gps", "class cCindervaleGPS *", 4},
    {"playerCar", "class ICarPhysicsComponent *", 4},
    {"carVisible", "int32[5]", 20},
    {"playerInputComponentIndex", "int32", 4},
    {"nextRace", "char[32]", 32},
    {"helpScreenData", "cCindervaleHelpScriptNativeStruct::tStruct *", 4},
    {"helpScreenShown", "int32", 4},
    {"cutSceneData", "cCindervaleCutSceneScriptNativeStruct::tStruct *", 4},
    {"cutSceneStarted", "int32", 4},
    {"summaryScreenData", "cCindervaleSummaryScreenScriptNativeStruct::tStruct *", 4},
    {"simblockLightScriptData", "cCindervaleSimblockLightScriptNativeStruct::tStruct *", 4},
    {"achievementScriptData", "cCindervaleAchievementScriptNativeStruct::tStruct *", 4},
    {"lanGameScriptData", "void *", 4},
    {"carResetTextShowedStatus", "int32", 4},
    {"showCarResetTextTimer", "float", 4},
    {"showRaceTypeTimer", "float", 4},
    {"fadeTimer", "float", 4},
    {"origGlobalVolume", "float", 4},
    {"quitRace", "int32", 4},
    {"restartRace", "int32", 4},
    {"startRace", "int32", 4},
    {"initRace", "int32", 4},
    {"doPause", "int32", 4},
    {"doUnPause", "int32", 4},
    {"paused", "int32", 4},
    {"profileUpdated", "int32", 4},
    {"showAfterSummaryScreen", "int32", 4},
    {"waitForAchievementShowing", "int32", 4},
    {"carCameraStarted", "int32", 4},
    {"dynamicObjectUpwardForce", "float", 4},
    {"dynamicObjectBackwardForce", "float", 4},
    {"activeCameraMatrix", "float[16]", 64},
    {"prevActiveCameraMatrix", "float[16]", 64},
    {"fakePostEffectScriptEnvironemt", "class IScriptEnvironment *", 4},
    {"hudEnvironment", "class IScriptEnvironment *", 4},
    {"menuScriptEnvironment", "class IScriptEnvironment *", 4},
    {"playerFollowCamera", "class cCindervaleFollowCamera*", 4},
    {"bestRaceMin", "int32", 4},
    {"bestRaceSec", "int32", 4},
    {"bestRaceMiliSec", "int32", 4},
    {"raceTimes", "float[5]", 20},
    {"aiDistanceDecreaseFactor", "int32", 4},
    {"currentAiDistanceDecreaseFactor", "int32", 4},
    {"maxDistanceDecreaseFactor", "int32", 4},
    {"dynamicObjectNativeStruct", "void*", 4},
    {"aiDistanceModifyStepSize", "uint32", 4},
    {"aiDistanceModifyStepSize0", "uint32", 4},
    {"aiDistanceModifyStepSize1", "uint32", 4},
    {"aiDistanceModifyStepSize2", "uint32", 4},
    {"aiDistanceModifyStepSize3", "uint32", 4},
    {"aiDistanceModifyDistanceByStep", "uint32", 4},
    {"aiDistanceModifyDistanceByStep0", "uint32", 4},
    {"aiDistanceModifyDistanceByStep1", "uint32", 4},
    {"aiDistanceModifyDistanceByStep2", "uint32", 4},
    {"aiDistanceModifyDistanceByStep3", "uint32", 4},
    {"aiDistanceModifyStepSizeMultiplier", "float", 4},
    {"aiDistanceModifyStepSizeMultiplier0", "float", 4},
    {"aiDistanceModifyStepSizeMultiplier1", "float", 4},
    {"aiDistanceModifyStepSizeMultiplier2", "float", 4},
    {"aiDistanceModifyStepSizeMultiplier3", "float", 4},
    {"aiDistanceModifyMaxDistance", "float", 4},
    {"aiDistanceModifyMaxDistance0", "float", 4},
    {"aiDistanceModifyMaxDistance1", "float", 4},
    {"aiDistanceModifyMaxDistance2", "float", 4},
    {"aiDistanceModifyMaxDistance3", "float", 4},
    {"environmentLoaded", "int32", 4},
    {"lastHiddenCar", "uint32", 4},
    {"pauseFromCallback", "int32", 4},
    {"raceMode", "int32", 4},
    {"cursor", "class ICursor *", 4},
    {"forceReverb", "int32", 4},
    {"multiPaused", "int32", 4},
    {"autoReplayState", "int32", 4},
    {"countdown", "class cCindervaleCountdown*", 4},
    {"perfectLap", "int32", 4},
    {"prevLap", "int32", 4},
    {"profile", "cCindervaleProfile*", 4},
    {"showNextAchivement", "int32", 4},
    {"splitScreenInputComponentIndex", "int32", 4},
};

// The descriptor is compared with EXPECTED row by row, so a member added, removed, renamed or
// moved in the record has to be changed in the table at the same place. Scripts ask for members by
// these strings, which is why the names and type texts count as much as the sizes.
TEST(CindervaleLoopScriptNativeStruct, MembersAreTheTablesInOrderWithThisBuildsSizes)
{
    // Fatal on purpose: if the table itself has lost or gained a row, comparing the descriptor
    // with it would only produce misleading failures.
    ASSERT_EQ(std::size(EXPECTED), 101u);
    // The table writes a pointer as 4 bytes, and its sum guards against a mistyped size. Thirteen
    // rows are larger than 4 bytes and add up to 520; the other 88 rows give 88 * 4 = 352, and 520
    // + 352 = 872. The 80 bytes of statusLabels are 5 lines of 4 pointers.
    ASSERT_EQ(tableBytes32(EXPECTED), 872u);

    S descriptor;
    expectMembersAreTheTable(descriptor, EXPECTED);
    // Compared with sizeof rather than with 872, because the compiler's size follows this build's
    // pointer width and padding. With eight-byte pointers the record is larger than the table's
    // sum.
    EXPECT_EQ(descriptor.getStructSize(), sizeof(T));
}

// An empty fixture under a name of its own: GoogleTest does not let TEST and TEST_F share a suite
// name, and the plain tests of this file already use CindervaleLoopScriptNativeStruct.
class CindervaleLoopBlockInEnvironment : public cScriptTest {};

// The same memory is reached in two ways, by member name through the environment and by field
// through the C++ struct, and both have to land on the same bytes.
TEST_F(CindervaleLoopBlockInEnvironment, MembersByNameAreTheRecordsFields)
{
    // Registration comes before addParameter, which is handed nothing but the name and so depends
    // on the descriptor being known under it already.
    structs.registerStruct(new S, S::NAME);
    cScriptEnvironment environment;
    environment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, S::NAME);
    // Asked for the struct's own name, getParameter gives the start of the block; asked for a
    // member's name further down, it gives an address inside that block. The offsets below are
    // measured from this pointer.
    auto* loop = static_cast<T*>(environment.getParameter(S::NAME));
    ASSERT_NE(loop, nullptr);
    // A sample of members: the first and the last, several arrays, and members that follow arrays,
    // where one wrong size earlier in the record would shift the address. The offsets come from
    // offsetof, so they include whatever padding the compiler adds.
    const struct {
        const char* name;
        size_t offset;
    } cases[] = {
        {"level", offsetof(T, level)},
        {"collidedObjectArray", offsetof(T, collidedObjectArray)},
        {"objectCollisionTimeArray", offsetof(T, objectCollisionTimeArray)},
        {"statusLabels", offsetof(T, statusLabels)},
        {"activeCameraName", offsetof(T, activeCameraName)},
        {"carVisible", offsetof(T, carVisible)},
        {"nextRace", offsetof(T, nextRace)},
        {"fakePostEffectScriptEnvironemt", offsetof(T, fakePostEffectScriptEnvironemt)},
        {"raceTimes", offsetof(T, raceTimes)},
        {"aiDistanceModifyMaxDistance3", offsetof(T, aiDistanceModifyMaxDistance3)},
        {"lastHiddenCar", offsetof(T, lastHiddenCar)},
        {"showNextAchivement", offsetof(T, showNextAchivement)},
        {"splitScreenInputComponentIndex", offsetof(T, splitScreenInputComponentIndex)},
    };
    for (const auto& c : cases) {
        // Taken as char* so that the subtraction below counts bytes.
        auto* member = static_cast<char*>(environment.getParameter(c.name));
        // Stops the test before a null pointer enters the subtraction, and prints the name that
        // was not found.
        ASSERT_NE(member, nullptr) << c.name;
        // A pointer difference is signed and offsetof is unsigned, hence the cast. Three pointers
        // stand before collidedObjectArray, for example, so it starts at least 12 bytes in with
        // four-byte pointers and 24 with eight-byte ones.
        EXPECT_EQ(member - reinterpret_cast<char*>(loop), static_cast<ptrdiff_t>(c.offset)) << c.name;
    }
    EXPECT_EQ(environment.getParameterType("collidedObjectArray"), uint32_t(IScript::SCRIPT_PARAMETER_ARRAY));
    // Writing by name and reading back through the struct shows that the environment hands out the
    // block itself and not a copy. 1.5 has an exact binary form, so the plain equality below is
    // sound for the float.
    setInt(&environment, "startRace", 1);
    setFloat(&environment, "aiDistanceModifyStepSizeMultiplier2", 1.5f);
    EXPECT_EQ(loop->startRace, 1);
    EXPECT_EQ(loop->aiDistanceModifyStepSizeMultiplier2, 1.5f);
    // Checked last so that it covers the registration and every lookup above; a lookup that
    // asserted but still returned a usable address would show up here.
    EXPECT_EQ(log.count("ASSERT"), 0) << log.all();
}

// Indices run from 0 to getMemberCount() - 1, so the count itself, 101 here, is the smallest index
// out of range. The answer is then a size of 0 together with one reported assertion.
TEST(CindervaleLoopScriptNativeStruct, IndexPastTheLastMemberIsReported)
{
    // Limited to the function and text fields so that a captured line reads exactly as the string
    // searched for below. It has to exist before the call whose message it captures.
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    S descriptor;
    EXPECT_EQ(descriptor.getMemberSize(descriptor.getMemberCount()), 0u);
    EXPECT_EQ(log.count("cCindervaleLoopScriptNativeStruct::getMemberSize ASSERT idx < nMember"), 1) << log.all();
}

} // namespace cCindervaleLoopScriptNativeStructTests
