// The racing car's parameter block: its member list as scripts, ini files and the other racing
// classes know it, with this build's sizes, and members reached by name through an environment.

#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/script/IScript.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

using S = cCindervaleCarControlScriptNativeStruct;
using T = S::tStruct;

// Compares the parameter block's descriptor with a fixed table of names, types and 32-bit sizes,
// and with the C++ struct behind it. The main test walks both lists side by side, skips the gaps
// that alignment leaves, and converts pointer sizes to this build's. Other tests pin the one-byte
// flags, the access to gears by number, and the lookup of members by name through a script
// environment. A member added, removed, moved or retyped in the block needs the same change in
// EXPECTED and, where they change, in the two totals checked before the walk.
struct tExpectedMember {
    const char* name;
    // Compared as text by EXPECT_STREQ, so spacing counts: currentMapPoint has a space before its
    // star and contactObjects has none, and evening them out here would fail. A star anywhere in
    // the text also makes nativeSize treat the member as made of pointers.
    const char* type;
    // Covers the whole member, arrays included: a float[3] is 12 and a void*[5] is 20.
    uint32_t bytes32; // the size with 4-byte pointers
};

// Every member in order, as the block's table gives it.
const tExpectedMember EXPECTED[] = {
    {"keyAccelerate", "float", 4},
    {"keyBreak", "float", 4},
    {"keyLeft", "float", 4},
    {"keyRight", "float", 4},
    {"keyReset", "float", 4},
    {"keyUpShift", "float", 4},
    {"keyDownShift", "float", 4},
    {"keyHandbrake", "float", 4},
    {"keyAiControl", "float", 4},
    {"keyNitroControl", "float", 4},
    {"keyLookBehind", "float", 4},
    {"keyChangeCamera", "float", 4},
    {"keyHorn", "float", 4},
    {"keySpeedMatch", "float", 4},
    {"centreOfMassX", "float", 4},
    {"centreOfMassY", "float", 4},
    {"centreOfMassZ", "float", 4},
    {"bodyDimensionX", "float", 4},
    {"bodyDimensionY", "float", 4},
    {"bodyDimensionZ", "float", 4},
    {"bodyLocalPoseX", "float", 4},
    {"bodyLocalPoseY", "float", 4},
    {"bodyLocalPoseZ", "float", 4},
    {"wheelMass", "float", 4},
    {"wheelRadius", "float", 4},
    {"wheelbase", "float", 4},
    {"trackFront", "float", 4},
    {"trackRear", "float", 4},
    {"damperFront", "float", 4},
    {"springFront", "float", 4},
    {"targetValueFront", "float", 4},
    {"suspensionTravelFront", "float", 4},
    {"damperRear", "float", 4},
    {"springRear", "float", 4},
    {"targetValueRear", "float", 4},
    {"suspensionTravelRear", "float", 4},
    {"lateralExtremumSlipFront", "float", 4},
    {"lateralExtremumValueFront", "float", 4},
    {"lateralAsymptoteSlipFront", "float", 4},
    {"lateralAsymptoteValueFront", "float", 4},
    {"lateralStiffnessFront", "float", 4},
    {"lateralExtremumSlipRear", "float", 4},
    {"lateralExtremumValueRear", "float", 4},
    {"lateralAsymptoteSlipRear", "float", 4},
    {"lateralAsymptoteValueRear", "float", 4},
    {"lateralStiffnessRear", "float", 4},
    {"lateralExtremumValueRearUpdate", "float", 4},
    {"lateralAsymptoteValueRearUpdate", "float", 4},
    {"longitudalExtremumSlipFront", "float", 4},
    {"longitudalExtremumValueFront", "float", 4},
    {"longitudalAsymptoteSlipFront", "float", 4},
    {"longitudalAsymptoteValueFront", "float", 4},
    {"longitudalStiffnessFront", "float", 4},
    {"longitudalExtremumSlipRear", "float", 4},
    {"longitudalExtremumValueRear", "float", 4},
    {"longitudalAsymptoteSlipRear", "float", 4},
    {"longitudalAsymptoteValueRear", "float", 4},
    {"longitudalStiffnessRear", "float", 4},
    {"wheelFrontLeftTorque", "float", 4},
    {"wheelFrontRightTorque", "float", 4},
    {"wheelRearLeftTorque", "float", 4},
    {"wheelRearRightTorque", "float", 4},
    {"wheelFrontLeftBrakeForce", "float", 4},
    {"wheelFrontRightBrakeForce", "float", 4},
    {"wheelRearLeftBrakeForce", "float", 4},
    {"wheelRearRightBrakeForce", "float", 4},
    {"wheelFrontLeftRotationSpeed", "float", 4},
    {"wheelFrontRightRotationSpeed", "float", 4},
    {"wheelRearLeftRotationSpeed", "float", 4},
    {"wheelRearRightRotationSpeed", "float", 4},
    {"wheelFrontLeftSteer", "float", 4},
    {"wheelFrontRightSteer", "float", 4},
    {"steerSense", "float", 4},
    {"maxSteerAngle", "float", 4},
    {"speedSteerCoeff", "float", 4},
    {"velocity", "float", 4},
    {"prevVelocity", "float", 4},
    {"maxSpeed", "float", 4},
    {"aeroCoeff", "float", 4},
    {"maxTorque", "float", 4},
    {"maxRpm", "float", 4},
    {"minRpm", "float", 4},
    {"upShiftRpm", "float", 4},
    {"downShiftRpm", "float", 4},
    {"idleRpm", "float", 4},
    {"nTorquePoints", "float", 4},
    {"nGears", "float", 4},
    {"gear0", "float", 4},
    {"gear1", "float", 4},
    {"gear2", "float", 4},
    {"gear3", "float", 4},
    {"gear4", "float", 4},
    {"gear5", "float", 4},
    {"gear6", "float", 4},
    {"drive", "float", 4},
    {"shiftTime", "float", 4},
    {"lateralTireFunctionChangingParamFront", "float", 4},
    {"lateralTireFunctionChangingParamRear", "float", 4},
    {"lateralFrontMultiplier", "float", 4},
    {"lateralRearMultiplier", "float", 4},
    {"lateralSlipAngleFrontLeft", "float", 4},
    {"lateralSlipAngleFrontRight", "float", 4},
    {"lateralSlipAngleRearLeft", "float", 4},
    {"lateralSlipAngleRearRight", "float", 4},
    {"longitudalSlipAngleFrontLeft", "float", 4},
    {"longitudalSlipAngleFrontRight", "float", 4},
    {"longitudalSlipAngleRearLeft", "float", 4},
    {"longitudalSlipAngleRearRight", "float", 4},
    {"differentialRatio", "float", 4},
    {"wheelLimitYFront", "float", 4},
    {"wheelLimitYRear", "float", 4},
    {"mass", "float", 4},
    {"springmultiplier", "float", 4},
    {"differentialLock", "float", 4},
    {"brakeForce", "float", 4},
    {"handbrakeForce", "float", 4},
    {"wheelDistribution", "float", 4},
    {"drivemodifier", "float", 4},
    {"newDriveModifier", "float", 4},
    {"gasPedal", "float", 4},
    {"brakePedal", "float", 4},
    {"steerAngle", "float", 4},
    {"maxTorque_0", "float", 4},
    {"maxTorque_1", "float", 4},
    {"brakeForce_0", "float", 4},
    {"brakeForce_1", "float", 4},
    {"aeroCoeff_0", "float", 4},
    {"aeroCoeff_1", "float", 4},
    {"brakeDistance", "float", 4},
    {"acceleration", "float", 4},
    {"steerDistance", "float", 4},
    {"wheelSlipFrontLeft", "float", 4},
    {"wheelSlipFrontRight", "float", 4},
    {"wheelSlipRearLeft", "float", 4},
    {"wheelSlipRearRight", "float", 4},
    {"wheelHaveContactFrontLeft", "int32", 4},
    {"wheelHaveContactFrontRight", "int32", 4},
    {"wheelHaveContactRearLeft", "int32", 4},
    {"wheelHaveContactRearRight", "int32", 4},
    {"distanceFromPlayerCar", "float", 4},
    {"maxDistanceFromPlayerCar", "float", 4},
    {"maxDistanceFromPlayerCarBackward", "float", 4},
    {"maxDistanceFromPlayerCarBackwardNitro", "float", 4},
    {"wheelRpmMod", "float", 4},
    {"wheelSlipMultiplierFrontLeft", "float", 4},
    {"wheelSlipMultiplierFrontRight", "float", 4},
    {"wheelSlipMultiplierRearLeft", "float", 4},
    {"wheelSlipMultiplierRearRight", "float", 4},
    {"wheelSlipMultiplierFront", "float", 4},
    {"wheelSlipMultiplierRear", "float", 4},
    {"currentMapPoint", "void *", 4},
    {"nextMapPoint", "void *", 4},
    {"torquePoint0X", "float", 4},
    {"torquePoint1X", "float", 4},
    {"torquePoint2X", "float", 4},
    {"torquePoint3X", "float", 4},
    {"torquePoint4X", "float", 4},
    {"torquePoint5X", "float", 4},
    {"torquePoint6X", "float", 4},
    {"torquePoint7X", "float", 4},
    {"torquePoint8X", "float", 4},
    {"torquePoint9X", "float", 4},
    {"torquePoint10X", "float", 4},
    {"torquePoint11X", "float", 4},
    {"torquePoint12X", "float", 4},
    {"torquePoint13X", "float", 4},
    {"torquePoint14X", "float", 4},
    {"torquePoint15X", "float", 4},
    {"torquePoint16X", "float", 4},
    {"torquePoint17X", "float", 4},
    {"torquePoint18X", "float", 4},
    {"torquePoint19X", "float", 4},
    {"torquePoint20X", "float", 4},
    {"torquePoint0Y", "float", 4},
    {"torquePoint1Y", "float", 4},
    {"torquePoint2Y", "float", 4},
    {"torquePoint3Y", "float", 4},
    {"torquePoint4Y", "float", 4},
    {"torquePoint5Y", "float", 4},
    {"torquePoint6Y", "float", 4},
    {"torquePoint7Y", "float", 4},
    {"torquePoint8Y", "float", 4},
    {"torquePoint9Y", "float", 4},
    {"torquePoint10Y", "float", 4},
    {"torquePoint11Y", "float", 4},
    {"torquePoint12Y", "float", 4},
    {"torquePoint13Y", "float", 4},
    {"torquePoint14Y", "float", 4},
    {"torquePoint15Y", "float", 4},
    {"torquePoint16Y", "float", 4},
    {"torquePoint17Y", "float", 4},
    {"torquePoint18Y", "float", 4},
    {"torquePoint19Y", "float", 4},
    {"torquePoint20Y", "float", 4},
    {"additionalForceAddToChasis", "float[3]", 12},
    {"worldPosition", "float[3]", 12},
    {"worldRotation", "float[9]", 36},
    {"wrongWayTime", "float", 4},
    {"laps", "int32", 4},
    {"playerPos", "int32", 4},
    {"currentCheckpointId", "int32", 4},
    {"environmentLoaded", "int32", 4},
    {"resetEngine", "int32", 4},
    {"resetCar", "int32", 4},
    {"tireFunctionUpdate", "int32", 4},
    {"aiDrive", "int32", 4},
    {"aiControl", "int32", 4},
    {"maxNumAiModifiers", "int32", 4},
    {"nAiDriveModifier", "int32", 4},
    {"resetGPS", "int32", 4},
    {"reverse", "int32", 4},
    {"haveControl", "int32", 4},
    {"contactData", "int32", 4},
    {"nContactPosition", "int32", 4},
    {"contact0Position", "float[3]", 12},
    {"contact0Normal", "float[3]", 12},
    {"contact0Force", "float[3]", 12},
    {"contact1Position", "float[3]", 12},
    {"contact1Normal", "float[3]", 12},
    {"contact1Force", "float[3]", 12},
    {"contact2Position", "float[3]", 12},
    {"contact2Normal", "float[3]", 12},
    {"contact2Force", "float[3]", 12},
    {"contact3Position", "float[3]", 12},
    {"contact3Normal", "float[3]", 12},
    {"contact3Force", "float[3]", 12},
    {"gearRatioModifier", "float", 4},
    {"aiModifier_0_type", "int32", 4},
    {"aiModifier_0_0_value", "float", 4},
    {"aiModifier_0_1_value", "float", 4},
    {"aiModifier_1_type", "int32", 4},
    {"aiModifier_1_0_value", "float", 4},
    {"aiModifier_1_1_value", "float", 4},
    {"aiModifier_2_type", "int32", 4},
    {"aiModifier_2_0_value", "float", 4},
    {"aiModifier_2_1_value", "float", 4},
    {"aiModifier_3_type", "int32", 4},
    {"aiModifier_3_0_value", "float", 4},
    {"aiModifier_3_1_value", "float", 4},
    {"aiModifier_4_type", "int32", 4},
    {"aiModifier_4_0_value", "float", 4},
    {"aiModifier_4_1_value", "float", 4},
    {"aiModifier_5_type", "int32", 4},
    {"aiModifier_5_0_value", "float", 4},
    {"aiModifier_5_1_value", "float", 4},
    {"handBrakeSpeedCoeff", "float", 4},
    {"joySteering", "float", 4},
    {"joyAccelerate", "float", 4},
    {"joyBrake", "float", 4},
    {"joyControl", "int32", 4},
    {"joyAnalogSteering", "int32", 4},
    {"joyAnalogAccelerate", "int32", 4},
    {"joyAnalogBrake", "int32", 4},
    {"nContactObjets", "int32", 4},
    {"nAllocatedContactObjects", "int32", 4},
    {"contactObjects", "void*", 4},
    {"loadSmooth", "float", 4},
    {"negLoadSmooth", "float", 4},
    {"followCameras", "class cCindervaleFollowCamera*[2]", 8},
    {"nAttachedCamera", "uint32", 4},
    {"attachedCameras", "class ICameraAttached **", 4},
    {"nitroLevel", "float", 4},
    {"nitroTorqueModifier", "float", 4},
    {"nitroGearRatioModifier", "float", 4},
    {"nitroFlame_0_X", "float", 4},
    {"nitroFlame_0_Y", "float", 4},
    {"nitroFlame_0_Z", "float", 4},
    {"nitroFlame_0_rotateY", "float", 4},
    {"nitroFlame_1_X", "float", 4},
    {"nitroFlame_1_Y", "float", 4},
    {"nitroFlame_1_Z", "float", 4},
    {"nitroFlame_1_rotateY", "float", 4},
    {"nitroFlame_2_X", "float", 4},
    {"nitroFlame_2_Y", "float", 4},
    {"nitroFlame_2_Z", "float", 4},
    {"nitroFlame_2_rotateY", "float", 4},
    {"nitroFlame_3_X", "float", 4},
    {"nitroFlame_3_Y", "float", 4},
    {"nitroFlame_3_Z", "float", 4},
    {"nitroFlame_3_rotateY", "float", 4},
    {"nNitroFlameObject", "int32", 4},
    {"nitroFlameMaxScaleIncreasePercentage", "int32", 4},
    {"nitroFlameObjects", "class IObject**", 4},
    {"frontWheelIsDrift", "float", 4},
    {"rearWheelIsDrift", "float", 4},
    {"rearWheelIsSlip", "float", 4},
    {"scoringComponent", "class IScriptComponent *", 4},
    {"scoringEnvironment", "class IScriptEnvironment *", 4},
    {"effectScriptEnvironment", "class IScriptEnvironment *", 4},
    {"startRpm", "float", 4},
    {"startRpmLimit", "float", 4},
    {"startRpmTorqueMultiplier", "float", 4},
    {"desiredDistanceFromPlayerCar", "float", 4},
    {"origDesiredDistanceFromPlayerCar", "float", 4},
    {"startElectric", "int32", 4},
    {"finished", "int32", 4},
    {"wheelContactForceFrontLeft", "float", 4},
    {"wheelContactForceFrontRight", "float", 4},
    {"wheelContactForceRearLeft", "float", 4},
    {"wheelContactForceRearRight", "float", 4},
    {"drivingStyle", "int32", 4},
    {"chanceToGetScoreInPercentage", "int32", 4},
    {"scoreMultiplier", "float", 4},
    {"collisionGroupMask", "uint32", 4},
    {"lateralStiffnessDividerFrontLeft", "float", 4},
    {"lateralStiffnessDividerFrontRight", "float", 4},
    {"lateralStiffnessDividerRearLeft", "float", 4},
    {"lateralStiffnessDividerRearRight", "float", 4},
    {"longitudalStiffnessDividerFrontLeft", "float", 4},
    {"longitudalStiffnessDividerFrontRight", "float", 4},
    {"longitudalStiffnessDividerRearLeft", "float", 4},
    {"longitudalStiffnessDividerRearRight", "float", 4},
    {"lateralStiffnessDividerFront", "float", 4},
    {"longitudalStiffnessDividerFront", "float", 4},
    {"lateralStiffnessDividerRear", "float", 4},
    {"longitudalStiffnessDividerRear", "float", 4},
    {"desiredDistanceFromPlayerBackward", "float", 4},
    {"desiredDistanceFromPlayerBackwardNitro", "float", 4},
    {"origDesiredDistanceFromPlayerBackward", "float", 4},
    {"car", "class ICarPhysicsComponent *", 4},
    {"contactStiffnessFadeTime", "float", 4},
    {"inDeathCorner", "int32", 4},
    {"visible", "int32", 4},
    {"onlineCar", "int32", 4},
    {"targetCarID", "uint32", 4},
    {"raceCompletedInPercentage", "float", 4},
    {"hideCar", "int32", 4},
    {"joyPS3Accelerate", "float", 4},
    {"joyPS3Brake", "float", 4},
    {"joyPS3Steering", "float", 4},
    {"ps3JoyControl", "int32", 4},
    {"joyPS3Nitro", "float", 4},
    {"drafingLines", "IObject**", 4},
    {"draftingLineUvDatas", "cUvData**", 4},
    {"draftingLinePivots", "float*", 4},
    {"draftingActive", "float", 4},
    {"draftingVelocity", "float", 4},
    {"draftingCarFrontLeftBreakForce", "float", 4},
    {"draftingCarFrontRightBreakForce", "float", 4},
    {"draftingCarRearLeftBreakForce", "float", 4},
    {"draftingCarRearRightBreakForce", "float", 4},
    {"draftingCarFrontLeftTorque", "float", 4},
    {"draftingCarFrontRightTorque", "float", 4},
    {"draftingCarRearLeftTorque", "float", 4},
    {"draftingCarRearRightTorque", "float", 4},
    {"draftingCarBrake", "float", 4},
    {"drafting", "float", 4},
    {"draftingDistance", "float", 4},
    {"predictedPosition", "int32", 4},
    {"opponentDistances", "float[5]", 20},
    {"printPredictedPosition", "int32", 4},
    {"speedMatchHelpPrinted", "int32", 4},
    {"speedMatchKeyCode", "int32", 4},
    {"autoUserTestMaxVelocity", "float", 4},
    {"nitroBonus", "float", 4},
    {"itemBonus", "float", 4},
    {"driftBonus", "float", 4},
    {"draftBonus", "float", 4},
    {"speedBonus", "float", 4},
    {"nitroLevelMin", "float", 4},
    {"keyPressedDrafingDistance", "float", 4},
    {"draftDistance", "float", 4},
    {"canUseSpeedMatch", "int32", 4},
    {"startPointId", "int32", 4},
    {"configuration1", "char*", 4},
    {"configuration2", "char*", 4},
    {"configuration3", "char*", 4},
    {"configuration4", "char*", 4},
    {"configuration5", "char*", 4},
    {"configurationID", "int32", 4},
    {"buldozer", "bool", 1},
    {"leech", "bool", 1},
    {"glasscar", "bool", 1},
    {"padding", "bool", 1},
    {"buldozerCars", "void*[5]", 20},
    {"buldozerTimes", "float[5]", 20},
    {"loopScriptData", "void*", 4},
    {"draftingCar", "cCindervaleCarControlScriptNativeStruct::tStruct*", 4},
};

// Pointer members (and arrays of them) take this build's pointer size.
uint32_t nativeSize(const tExpectedMember& member)
{
    // The 32-bit size divided by 4 is the number of pointers, which is then multiplied by this
    // build's pointer size. With 8-byte pointers followCameras goes from 8 to 2 * 8 = 16 and
    // buldozerCars from 20 to 5 * 8 = 40. The division is exact only while the table gives pointer
    // members a multiple of 4.
    if (std::strchr(member.type, '*'))
        return member.bytes32 / 4 * sizeof(void*);
    return member.bytes32;
}

// A gap this build's alignment leaves is listed as "padding" of type "char[N]"; the block's own
// filler member "padding" is a "bool".
bool isAlignmentGap(S& descriptor, uint16_t index)
{
    // Both tests are needed. The name alone would also skip the bool called padding that follows
    // glasscar, and the table walk would then be one member behind. The type is compared over its
    // first five characters only, since the number after the bracket changes with the size of the
    // gap.
    return std::strcmp(descriptor.getMemberName(index), "padding") == 0 &&
           std::strncmp(descriptor.getMemberType(index), "char[", 5) == 0;
}

// Walks the descriptor and the table with separate counters: i runs over each listed member, gaps
// included, while next moves only over the ones the table knows. How many gaps there are depends
// on the build, so the two lists cannot share one index.
TEST(CindervaleCarControlScriptNativeStruct, MembersAreTheTablesInOrderWithThisBuildsSizes)
{
    uint32_t bytes32 = 0;
    // The sum is taken from the 32-bit sizes and not from sizeof, so the total checked below is
    // the same constant whatever this build's pointer size is.
    for (const tExpectedMember& member : EXPECTED)
        bytes32 += member.bytes32;
    // These two totals check the table itself before it serves as the yardstick: a row lost or
    // doubled changes the count, and a single wrong size changes the sum. Both are ASSERTs because
    // a broken table would make the comparisons after it misleading.
    ASSERT_EQ(std::size(EXPECTED), 378u);
    // Two rows that have changed places leave both totals alone; the comparison of names in the
    // loop is what finds them.
    ASSERT_EQ(bytes32, 1696u);

    S descriptor;
    size_t next = 0;
    uint32_t offset = 0;
    for (uint16_t i = 0; i < descriptor.getMemberCount(); i++) {
        const uint32_t size = descriptor.getMemberSize(i);
        // Added before the gap check, so that gaps count too. Only with them can the sum equal the
        // struct's size: a 4-byte member followed by an 8-byte pointer may need 4 bytes between
        // them, and the descriptor has to list those.
        offset += size;
        if (isAlignmentGap(descriptor, i))
            continue;
        // Stops the test before EXPECTED is read past its end, which would happen when the
        // descriptor lists more members than the table. The message names the first surplus
        // member.
        ASSERT_LT(next, std::size(EXPECTED)) << descriptor.getMemberName(i);
        const tExpectedMember& expected = EXPECTED[next++];
        // Name, type and size use EXPECT, so one wrong member does not hide the others. A member
        // inserted in the middle shifts the rows after it, though, so the first failure is the one
        // to read.
        EXPECT_STREQ(descriptor.getMemberName(i), expected.name) << "member " << next - 1;
        EXPECT_STREQ(descriptor.getMemberType(i), expected.type) << expected.name;
        EXPECT_EQ(size, nativeSize(expected)) << expected.name;
    }
    // The loop ends with the descriptor's members, so rows missing from its end would go unseen
    // without this check.
    EXPECT_EQ(next, std::size(EXPECTED));
    // The sum of the listed sizes, the size the descriptor states and the compiler's sizeof must
    // agree. Any bytes the compiler adds after draftingCar must therefore be listed as a gap too.
    EXPECT_EQ(offset, descriptor.getStructSize());
    EXPECT_EQ(descriptor.getStructSize(), sizeof(T));
}

// The flags take bytes 0, 1, 2 and 3 of a word that starts at a multiple of 4. The filler member
// completes that word: 1 + 1 + 1 + 1 = 4 bytes, as in the four bool rows of the table. With 4-byte
// pointers buldozerCars can follow at once, while larger pointers may need a gap first.
TEST(CindervaleCarControlScriptNativeStruct, FourOneByteFlagsFillTheWordBeforeTheBulldozerCars)
{
    EXPECT_EQ(offsetof(T, leech), offsetof(T, buldozer) + 1);
    EXPECT_EQ(offsetof(T, glasscar), offsetof(T, buldozer) + 2);
    EXPECT_EQ(offsetof(T, padding), offsetof(T, buldozer) + 3);
    EXPECT_EQ(offsetof(T, buldozer) % 4, 0u);
}

// gear(n) returns a reference, so it serves for both reading and writing. Gears 0 and 6 are
// written by name and read by number, gear 3 the other way round. Using both ends and the middle
// shows a shift by one as well as a reversed order. The block has seven gears, so n runs from 0 to
// 6.
TEST(CindervaleCarControlScriptNativeStruct, GearsAreReachedByNumber)
{
    T car{};
    car.gear0 = -3.0f;
    car.gear6 = 0.8f;
    car.gear(3) = 1.5f;
    EXPECT_EQ(car.gear(0), -3.0f);
    EXPECT_EQ(car.gear(6), 0.8f);
    EXPECT_EQ(car.gear3, 1.5f);
}

// Takes the struct registry and the captured log from cScriptTest; the test below needs both for
// its lookup by name.
class CindervaleCarBlockInEnvironment : public cScriptTest {};

TEST_F(CindervaleCarBlockInEnvironment, MembersByNameAreTheRecordsFields)
{
    // The descriptor is registered under the type's name before an environment refers to it.
    // addParameter below passes the same name, and that text is the only link between the two
    // here, so the spellings must agree.
    structs.registerStruct(new S, "cCindervaleCarControlScriptNativeStruct");
    cScriptEnvironment environment;
    environment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, "cCindervaleCarControlScriptNativeStruct");
    // Asking for the struct's own name returns the start of the record as an untyped pointer. The
    // cast to T holds only while descriptor and struct agree, which the table test checks for the
    // total size and the cases below for single offsets.
    auto* car = static_cast<T*>(environment.getParameter("cCindervaleCarControlScriptNativeStruct"));
    ASSERT_NE(car, nullptr);
    // The names cover plain fields, arrays, pointers and a one-byte flag from the first member to
    // the last, so a size that is wrong in between shows up in the offsets after it. The torque
    // points are two arrays in the struct but separate members by name: torquePoint20Y lies 20 * 4
    // = 80 bytes into torquePointY.
    const struct {
        const char* name;
        size_t offset;
    } cases[] = {
        {"keyAccelerate", offsetof(T, keyAccelerate)},
        {"keyBreak", offsetof(T, keyBreak)},
        {"longitudalExtremumSlipFront", offsetof(T, longitudalExtremumSlipFront)},
        {"gear4", offsetof(T, gear4)},
        {"currentMapPoint", offsetof(T, currentMapPoint)},
        {"torquePoint0X", offsetof(T, torquePointX)},
        {"torquePoint20Y", offsetof(T, torquePointY) + 20 * sizeof(float)},
        {"worldPosition", offsetof(T, worldPosition)},
        {"nContactObjets", offsetof(T, nContactObjets)},
        {"contactObjects", offsetof(T, contactObjects)},
        {"followCameras", offsetof(T, followCameras)},
        {"drafingLines", offsetof(T, drafingLines)},
        {"aiControl", offsetof(T, aiControl)},
        {"buldozer", offsetof(T, buldozer)},
        {"buldozerCars", offsetof(T, buldozerCars)},
        {"draftingCar", offsetof(T, draftingCar)},
    };
    for (const auto& c : cases) {
        // The address comes back untyped and is taken as a char pointer, so that the difference
        // below counts bytes, the unit of offsetof. For keyBreak, which follows one float, that is
        // 4.
        auto* member = static_cast<char*>(environment.getParameter(c.name));
        ASSERT_NE(member, nullptr) << c.name;
        EXPECT_EQ(member - reinterpret_cast<char*>(car), static_cast<ptrdiff_t>(c.offset)) << c.name;
    }
    // Writes by name must land in the record that car points at, not in a copy. Both values go in
    // through the environment and are read through the struct; torquePoint7Y has to arrive at
    // index 7 of the array.
    setInt(&environment, "aiControl", 1);
    setFloat(&environment, "torquePoint7Y", 310.0f);
    EXPECT_EQ(car->aiControl, 1);
    EXPECT_EQ(car->torquePointY[7], 310.0f);
    // A lookup or write that raised an assert would leave a line here, even if its value happened
    // to be right.
    EXPECT_EQ(log.count("ASSERT"), 0) << log.all();
}

// Valid indices run from 0 to getMemberCount() - 1, so the count itself is the first one past the
// end. It must give a null name and log exactly one assert; a caller that goes on to use the name
// has to check for null.
TEST(CindervaleCarControlScriptNativeStruct, IndexPastTheLastMemberIsReported)
{
    // Only the function and the text of a log entry are asked for, so the string searched below
    // can start with the function's name and go straight on to the message.
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    S descriptor;
    EXPECT_EQ(descriptor.getMemberName(descriptor.getMemberCount()), nullptr);
    EXPECT_EQ(log.count("cCindervaleCarControlScriptNativeStruct::getMemberName ASSERT idx < nMember"), 1) << log.all();
}

} // namespace
