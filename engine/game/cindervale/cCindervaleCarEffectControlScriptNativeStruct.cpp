/*
 * Publishes the effect block's layout by name, so that scripts, the car's ini and the replay can
 * reach its members through text instead of the C++ type. The constructor registers every member
 * of tStruct with its type text, in the order of the declaration. The small accessors serve
 * callers that hold the C++ type and loop over contacts or wheels: they turn an index into one of
 * four separately named members. Those members stay separate, not one array, because each has to
 * be found under a name of its own.
 */
#include "engine/game/cindervale/cCindervaleCarEffectControlScriptNativeStruct.h"

#include <cstddef>

using tEffect = cCindervaleCarEffectControlScriptNativeStruct::tStruct;

// The table lives on the stack, but it holds addresses of the block's own arrays, so the returned
// pointer stays valid as long as the block does. It points at three floats that the caller may
// also write: contactPosition(2)[1] is the second float of contact2Position. n is not checked, and
// a value outside 0 to 3 reads past the table.
float* tEffect::contactPosition(int n)
{
    float* const rows[4] = {contact0Position, contact1Position, contact2Position, contact3Position};
    return rows[n];
}

// Same scheme and same limits on n as contactPosition, over the second set of positions. Index n
// picks the same contact in all four contact accessors.
float* tEffect::localContactPosition(int n)
{
    float* const rows[4] = {localContact0Position, localContact1Position, localContact2Position, localContact3Position};
    return rows[n];
}

float* tEffect::contactNormal(int n)
{
    float* const rows[4] = {contact0Normal, contact1Normal, contact2Normal, contact3Normal};
    return rows[n];
}

float* tEffect::contactForce(int n)
{
    float* const rows[4] = {contact0Force, contact1Force, contact2Force, contact3Force};
    return rows[n];
}

// Returns the stored pointer itself, not its address, so a caller can use the environment but
// cannot replace it through this call. The car builder fills these members only when it makes the
// wheels' particles, so with particles switched off it assigns none of them.
IScriptEnvironment* tEffect::sparkEnvironment(int n)
{
    IScriptEnvironment* const rows[4] = {spark0ScriptEnvironment, spark1ScriptEnvironment, spark2ScriptEnvironment,
                                         spark3ScriptEnvironment};
    return rows[n];
}

// Sixteen floats for wheel n. While the car's effects exist, the wheel's transform writes its
// world matrix here, so a value stored through this pointer is replaced at the transform's next
// update.
float* tEffect::wheelMatrix(int n)
{
    float* const rows[4] = {wheel0Matrix, wheel1Matrix, wheel2Matrix, wheel3Matrix};
    return rows[n];
}

// The base gets the name and the full size of the block, then the list describes what lies inside.
// A member added to tStruct needs its line here too, at the matching place, otherwise a lookup by
// its name has nothing to find. The type is plain text beside the member, so a changed declaration
// must be followed by hand.
cCindervaleCarEffectControlScriptNativeStruct::cCindervaleCarEffectControlScriptNativeStruct()
    : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, engineSoundRpmMin, "float");
    NATIVE_STRUCT_MEMBER(T, engineSoundRpmMax, "float");
    NATIVE_STRUCT_MEMBER(T, loadSmooth, "float");
    NATIVE_STRUCT_MEMBER(T, loadScale, "float");
    NATIVE_STRUCT_MEMBER(T, rpmSmooth, "float");
    NATIVE_STRUCT_MEMBER(T, negLoadSmooth, "float");
    NATIVE_STRUCT_MEMBER(T, gasPedal, "float");
    NATIVE_STRUCT_MEMBER(T, wheelSlipFrontLeft, "float");
    NATIVE_STRUCT_MEMBER(T, wheelSlipFrontRight, "float");
    NATIVE_STRUCT_MEMBER(T, wheelSlipRearLeft, "float");
    NATIVE_STRUCT_MEMBER(T, wheelSlipRearRight, "float");
    NATIVE_STRUCT_MEMBER(T, engineRpm, "float");
    NATIVE_STRUCT_MEMBER(T, wheelIsSlip, "float");
    NATIVE_STRUCT_MEMBER(T, wheelIsDrift, "float");
    NATIVE_STRUCT_MEMBER(T, wheelRadius, "float");
    NATIVE_STRUCT_MEMBER(T, gearChange, "int32");
    NATIVE_STRUCT_MEMBER(T, nContactPosition, "int32");
    NATIVE_STRUCT_MEMBER(T, isBrake, "int32");
    NATIVE_STRUCT_MEMBER(T, isReverse, "int32");
    NATIVE_STRUCT_MEMBER(T, isReplayPlaying, "int32");
    NATIVE_STRUCT_MEMBER(T, resetEngine, "int32");
    NATIVE_STRUCT_MEMBER(T, slipIsPlaying, "int32");
    NATIVE_STRUCT_MEMBER(T, driftIsPlaying, "int32");
    NATIVE_STRUCT_MEMBER(T, surlodasIsPlaying, "int32");
    NATIVE_STRUCT_MEMBER(T, gearShiftPlaying, "int32");
    NATIVE_STRUCT_MEMBER(T, slipState, "int32");
    NATIVE_STRUCT_MEMBER(T, driftState, "int32");
    NATIVE_STRUCT_MEMBER(T, surlodasState, "int32");
    NATIVE_STRUCT_MEMBER(T, gearShiftState, "int32");
    NATIVE_STRUCT_MEMBER(T, gear, "int32");
    NATIVE_STRUCT_MEMBER(T, origSoundFxVolume, "float");
    // Pointers to another script's int32 flag, not flags themselves. The builder stores the
    // address of that script's "generate" parameter here.
    NATIVE_STRUCT_MEMBER(T, wheelFrontLeftGenerateSmoke, "int32*");
    NATIVE_STRUCT_MEMBER(T, wheelFrontRightGenerateSmoke, "int32*");
    NATIVE_STRUCT_MEMBER(T, wheelRearLeftGenerateSmoke, "int32*");
    NATIVE_STRUCT_MEMBER(T, wheelRearRightGenerateSmoke, "int32*");
    NATIVE_STRUCT_MEMBER(T, wheelFrontLeftGenerateSkidmark, "int32*");
    NATIVE_STRUCT_MEMBER(T, wheelFrontRightGenerateSkidmark, "int32*");
    NATIVE_STRUCT_MEMBER(T, wheelRearLeftGenerateSkidmark, "int32*");
    NATIVE_STRUCT_MEMBER(T, wheelRearRightGenerateSkidmark, "int32*");
    NATIVE_STRUCT_MEMBER(T, haveSpark, "int32");
    NATIVE_STRUCT_MEMBER(T, spark0ScriptEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, spark1ScriptEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, spark2ScriptEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, spark3ScriptEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, carControlScriptEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, scoringEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, forceFeedbackJoystick, "void*");
    NATIVE_STRUCT_MEMBER(T, wrongWayTime, "float");
    NATIVE_STRUCT_MEMBER(T, velocity, "float");
    NATIVE_STRUCT_MEMBER(T, bodyLocalPoseY, "float");
    NATIVE_STRUCT_MEMBER(T, steerAngle, "float");
    NATIVE_STRUCT_MEMBER(T, chasisMatrix, "float[16]");
    NATIVE_STRUCT_MEMBER(T, wheel0Matrix, "float[16]");
    NATIVE_STRUCT_MEMBER(T, wheel1Matrix, "float[16]");
    NATIVE_STRUCT_MEMBER(T, wheel2Matrix, "float[16]");
    NATIVE_STRUCT_MEMBER(T, wheel3Matrix, "float[16]");
    NATIVE_STRUCT_MEMBER(T, spotShadowTransform, "void*");
    NATIVE_STRUCT_MEMBER(T, contact0Position, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contact1Position, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contact2Position, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contact3Position, "float[3]");
    NATIVE_STRUCT_MEMBER(T, localContact0Position, "float[3]");
    NATIVE_STRUCT_MEMBER(T, localContact1Position, "float[3]");
    NATIVE_STRUCT_MEMBER(T, localContact2Position, "float[3]");
    NATIVE_STRUCT_MEMBER(T, localContact3Position, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contact0Normal, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contact1Normal, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contact2Normal, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contact3Normal, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contact0Force, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contact1Force, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contact2Force, "float[3]");
    NATIVE_STRUCT_MEMBER(T, contact3Force, "float[3]");
    NATIVE_STRUCT_MEMBER(T, glassDamageDataVertexWeightArray, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, bodyDamageDataVertexWeightArray, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, damageCar, "int32");
    NATIVE_STRUCT_MEMBER(T, startEngineSound, "int32");
    NATIVE_STRUCT_MEMBER(T, paused, "int32");
    NATIVE_STRUCT_MEMBER(T, forceFeedbackForce, "float");
    NATIVE_STRUCT_MEMBER(T, nitroLevel, "float");
    NATIVE_STRUCT_MEMBER(T, nitroKey, "float");
    NATIVE_STRUCT_MEMBER(T, nitroUsed, "int32");
    NATIVE_STRUCT_MEMBER(T, aiNitroOverride, "float");
    NATIVE_STRUCT_MEMBER(T, soundVolumeFactor, "float");
    NATIVE_STRUCT_MEMBER(T, soundConfigResource, "class IConfigResource *");
    // The type text carries the constant's name, not its number. The member itself has 24 rows of
    // 3 floats, 72 in all, so row 5 starts at float 15.
    NATIVE_STRUCT_MEMBER(T, crashPositions, "float[NUM_CRASH_SOUND][3]");
    NATIVE_STRUCT_MEMBER(T, crashSoundPlay, "int32[NUM_CRASH_SOUND]");
    NATIVE_STRUCT_MEMBER(T, soundPlay, "int32[NUM_SOUND]");
    NATIVE_STRUCT_MEMBER(T, crashSoundSpeedMin, "float[NUM_WALLCRASH_SOUNDS + NUM_CARCRASH_SOUNDS]");
    NATIVE_STRUCT_MEMBER(T, crashSounds, "class ISoundInstance *[NUM_CRASH_SOUND]");
    NATIVE_STRUCT_MEMBER(T, sounds, "class ISoundInstance *[NUM_SOUND]");
    NATIVE_STRUCT_MEMBER(T, crashTimer, "float");
    NATIVE_STRUCT_MEMBER(T, skidTimer, "float");
    NATIVE_STRUCT_MEMBER(T, driftTimer, "float");
    NATIVE_STRUCT_MEMBER(T, nitroTimer, "float");
    NATIVE_STRUCT_MEMBER(T, nitroReadySoundPlayed, "int32");
    NATIVE_STRUCT_MEMBER(T, crashExtraBigSoundPlayed, "int32");
    NATIVE_STRUCT_MEMBER(T, isPlayerCar, "int32");
    NATIVE_STRUCT_MEMBER(T, flyingStartEnabled, "uint8");
    // Registered like a real member, so the three bytes between the one-byte flag and the next
    // float are described too.
    NATIVE_STRUCT_MEMBER(T, padding, "char[3]");
    NATIVE_STRUCT_MEMBER(T, carFlashingTime, "float");
    NATIVE_STRUCT_MEMBER(T, carFlashingVisibleChangeTime, "float");
    NATIVE_STRUCT_MEMBER(T, carFlashingVisible, "int32");
    NATIVE_STRUCT_MEMBER(T, prevVelocity, "float");
    // Comes after the last member. The struct holds pointers, so its size is rounded up to their
    // alignment and can end a few bytes after prevVelocity.
    addTailPadding();
}
