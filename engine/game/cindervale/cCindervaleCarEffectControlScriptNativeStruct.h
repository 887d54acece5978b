/*
 * Declares the memory block through which the car control script, the effect script, the scoring
 * script and the replay share a car's effect state. The struct is plain data, and its member names
 * act as the interface: the car builder and the replay find members by text, so renaming one
 * breaks them without a compile error. Some members are values written each step, others are
 * pointers wired once while the car is built. The array sizes come from the constants, which the
 * effect script's cue tables use as well.
 */
#pragma once

#include "engine/script/IScript.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IConfigResource;
class IScriptEnvironment;
class ISoundInstance;

// The parameter block of a car's effect control script: what the car control script feeds it
// every physics step (slips, rpm, contacts, pedals), the flags it raises on the wheels' smoke and
// skid-mark scripts and the spark emitters, its sound instances and the crash thresholds of
// "ini\sound.ini". The replay, the pause node and the scoring script reach it by member name.
class cCindervaleCarEffectControlScriptNativeStruct : public NativeStruct {
public:
    // The builder looks the block up under this text and keeps its own copy of it in
    // EFFECT_STRUCT, so the two must change together.
    static constexpr const char* NAME = "cCindervaleCarEffectControlScriptNativeStruct";
    // Matches the effect script's cue table: 10 wall and car crashes, 9 simblock cues and 5 single
    // ones make 24.
    static constexpr int NUM_CRASH_SOUND = 24;
    static constexpr int NUM_SOUND = 8;
    static constexpr int NUM_WALLCRASH_SOUNDS = 7;
    static constexpr int NUM_CARCRASH_SOUNDS = 3;
    // Room of a damage weight array: a damage mesh has at most this many vertices.
    static constexpr uint32_t MAX_DAMAGE_WEIGHTS = 40;

    struct tStruct {
        float engineSoundRpmMin;
        float engineSoundRpmMax;
        float loadSmooth;
        float loadScale;
        float rpmSmooth;
        float negLoadSmooth;
        float gasPedal;
        float wheelSlipFrontLeft;
        float wheelSlipFrontRight;
        float wheelSlipRearLeft;
        float wheelSlipRearRight;
        float engineRpm;
        float wheelIsSlip;
        float wheelIsDrift;
        float wheelRadius;
        int32_t gearChange;
        int32_t nContactPosition;
        int32_t isBrake;
        int32_t isReverse;
        int32_t isReplayPlaying;
        int32_t resetEngine;
        int32_t slipIsPlaying;
        int32_t driftIsPlaying;
        int32_t surlodasIsPlaying;
        int32_t gearShiftPlaying;
        int32_t slipState;
        int32_t driftState;
        int32_t surlodasState;
        int32_t gearShiftState;
        int32_t gear;
        float origSoundFxVolume;
        // The 31 four-byte members before this one take 124 bytes, so a target with 8-byte
        // pointers leaves a gap of 4 bytes here.
        int32_t* wheelFrontLeftGenerateSmoke;
        int32_t* wheelFrontRightGenerateSmoke;
        int32_t* wheelRearLeftGenerateSmoke;
        int32_t* wheelRearRightGenerateSmoke;
        int32_t* wheelFrontLeftGenerateSkidmark;
        int32_t* wheelFrontRightGenerateSkidmark;
        int32_t* wheelRearLeftGenerateSkidmark;
        int32_t* wheelRearRightGenerateSkidmark;
        int32_t haveSpark;
        IScriptEnvironment* spark0ScriptEnvironment;
        IScriptEnvironment* spark1ScriptEnvironment;
        IScriptEnvironment* spark2ScriptEnvironment;
        IScriptEnvironment* spark3ScriptEnvironment;
        IScriptEnvironment* hudScriptEnvironment;
        IScriptEnvironment* carControlScriptEnvironment;
        IScriptEnvironment* scoringEnvironment;
        void* forceFeedbackJoystick;
        float wrongWayTime;
        float velocity;
        float bodyLocalPoseY;
        float steerAngle;
        // The chassis transform keeps this array's address and writes into it, so the block must
        // not move or go away before killCarEffects has unregistered the address.
        float chasisMatrix[16];
        float wheel0Matrix[16];
        float wheel1Matrix[16];
        float wheel2Matrix[16];
        float wheel3Matrix[16];
        // The transform of the chassis part named "_shadow". The builder assigns it only when such
        // a part is found.
        void* spotShadowTransform;
        float contact0Position[3];
        float contact1Position[3];
        float contact2Position[3];
        float contact3Position[3];
        float localContact0Position[3];
        float localContact1Position[3];
        float localContact2Position[3];
        float localContact3Position[3];
        float contact0Normal[3];
        float contact1Normal[3];
        float contact2Normal[3];
        float contact3Normal[3];
        float contact0Force[3];
        float contact1Force[3];
        float contact2Force[3];
        float contact3Force[3];
        IScript::tArray glassDamageDataVertexWeightArray;
        IScript::tArray bodyDamageDataVertexWeightArray;
        int32_t damageCar;
        int32_t startEngineSound;
        int32_t paused;
        float forceFeedbackForce;
        float nitroLevel;
        float nitroKey;
        int32_t nitroUsed;
        float aiNitroOverride;
        float soundVolumeFactor;
        IConfigResource* soundConfigResource;
        float crashPositions[NUM_CRASH_SOUND][3];
        int32_t crashSoundPlay[NUM_CRASH_SOUND];
        int32_t soundPlay[NUM_SOUND];
        // Holds 7 + 3 = 10 speeds, fewer than there are crash sounds. Entries 0 to 6 belong to the
        // wall cues and 7 to 9 to the car cues. From index 10, CRASH_SIMBLOCK, a sound has no
        // entry here and must not be used as an index.
        float crashSoundSpeedMin[NUM_WALLCRASH_SOUNDS + NUM_CARCRASH_SOUNDS];
        // Pointers to live sound instances. The replay's member list leaves them out and records
        // crashSoundPlay and crashPositions instead.
        ISoundInstance* crashSounds[NUM_CRASH_SOUND];
        ISoundInstance* sounds[NUM_SOUND];
        float crashTimer;
        float skidTimer;
        float driftTimer;
        float nitroTimer;
        int32_t nitroReadySoundPlayed;
        int32_t crashExtraBigSoundPlayed;
        int32_t isPlayerCar;
        uint8_t flyingStartEnabled;
        char padding[3];
        float carFlashingTime;
        float carFlashingVisibleChangeTime;
        int32_t carFlashingVisible;
        float prevVelocity;

        // Contact n's members by number (0 ... 3).
        float* contactPosition(int n);
        float* localContactPosition(int n);
        float* contactNormal(int n);
        float* contactForce(int n);
        IScriptEnvironment* sparkEnvironment(int n);
        float* wheelMatrix(int n);
    };

    cCindervaleCarEffectControlScriptNativeStruct();
};
