/*
 * Defines the block of plain values through which a racing car's parts talk to each other: inputs,
 * tuning, wheel state, AI, contacts, nitro and drafting. The car effect control script, for one,
 * reads keys, contacts and AI flags from it and writes back resetCar and nitroLevel, so data flows
 * both ways through the members with no call between the scripts. Some flags are requests that the
 * reader clears, such as printPredictedPosition; others are lasting states, such as visible.
 * gear() gives numbered access to the seven gear members.
 */
#pragma once

#include "engine/script/NativeStruct.h"

#include <cstdint>

class ICameraAttached;
class ICarPhysicsComponent;
class IObject;
class IScriptComponent;
class IScriptEnvironment;
class cCindervaleFollowCamera;
struct cUvData;

// The parameter block of every racing car: the environment record of its car control script
// component. The control script, the engine, the input components, the GPS, the AI, the race
// modes and the HUD all share it; the car's ini file is loaded into the same environment, so an
// ini key naming a member sets it. Member names are the block's own, misspellings included
// (keyBreak, drafingLines, nContactObjets, buldozer, longitudal...): scripts and ini files look
// them up by these names.
class cCindervaleCarControlScriptNativeStruct : public NativeStruct {
public:
    // Sizes both torque arrays. The points are also exposed by number as torquePoint0 to
    // torquePoint20, so a new size changes the set of names that scripts and ini files can use.
    static constexpr int NUM_TORQUE_POINTS = 21;
    // Must match the gear0 to gear6 members and the hand-written table in gear(); raising it alone
    // would leave null entries in that table.
    static constexpr int NUM_GEARS = 7;
    // Matches the aiModifier_0 to aiModifier_5 groups below, which hold a type and two values
    // apiece and are written out by hand.
    static constexpr int MAX_AI_MODIFIERS = 6;
    // The GPS, drafting and loop slots hold this many cars.
    static constexpr int MAX_CARS = 5;

    // No member has an initialiser, so the values of a fresh block come from whatever creates or
    // loads it. The pointers are raw and the struct frees nothing.
    struct tStruct {
        // Control inputs
        float keyAccelerate;
        float keyBreak;
        float keyLeft;
        float keyRight;
        // Nonzero makes the effect script set resetCar, unless the AI is driving a car that has
        // control; it is also passed to the scoring block as carReplaced.
        float keyReset;
        // The car's input component has no key index for shifting up or down, so its events do not
        // reach these two.
        float keyUpShift;
        float keyDownShift;
        float keyHandbrake;
        float keyAiControl;
        float keyNitroControl;
        float keyLookBehind;
        float keyChangeCamera;
        // The effect script loops the horn for as long as this is nonzero and pauses it at zero.
        float keyHorn;
        float keySpeedMatch;
        // Handling: body, suspension and tyres
        float centreOfMassX;
        float centreOfMassY;
        float centreOfMassZ;
        float bodyDimensionX;
        float bodyDimensionY;
        float bodyDimensionZ;
        float bodyLocalPoseX;
        float bodyLocalPoseY;
        float bodyLocalPoseZ;
        float wheelMass;
        float wheelRadius;
        float wheelbase;
        float trackFront;
        float trackRear;
        float damperFront;
        float springFront;
        float targetValueFront;
        float suspensionTravelFront;
        float damperRear;
        float springRear;
        float targetValueRear;
        float suspensionTravelRear;
        float lateralExtremumSlipFront;
        float lateralExtremumValueFront;
        float lateralAsymptoteSlipFront;
        float lateralAsymptoteValueFront;
        float lateralStiffnessFront;
        float lateralExtremumSlipRear;
        float lateralExtremumValueRear;
        float lateralAsymptoteSlipRear;
        float lateralAsymptoteValueRear;
        float lateralStiffnessRear;
        float lateralExtremumValueRearUpdate;
        float lateralAsymptoteValueRearUpdate;
        float longitudalExtremumSlipFront;
        float longitudalExtremumValueFront;
        float longitudalAsymptoteSlipFront;
        float longitudalAsymptoteValueFront;
        float longitudalStiffnessFront;
        float longitudalExtremumSlipRear;
        float longitudalExtremumValueRear;
        float longitudalAsymptoteSlipRear;
        float longitudalAsymptoteValueRear;
        float longitudalStiffnessRear;
        // Per-wheel forces and steering
        float wheelFrontLeftTorque;
        float wheelFrontRightTorque;
        float wheelRearLeftTorque;
        float wheelRearRightTorque;
        float wheelFrontLeftBrakeForce;
        float wheelFrontRightBrakeForce;
        float wheelRearLeftBrakeForce;
        float wheelRearRightBrakeForce;
        float wheelFrontLeftRotationSpeed;
        float wheelFrontRightRotationSpeed;
        float wheelRearLeftRotationSpeed;
        float wheelRearRightRotationSpeed;
        float wheelFrontLeftSteer;
        float wheelFrontRightSteer;
        float steerSense;
        float maxSteerAngle;
        float speedSteerCoeff;
        // Engine, gears and speed
        float velocity;
        float prevVelocity;
        float maxSpeed;
        float aeroCoeff;
        float maxTorque;
        float maxRpm;
        float minRpm;
        float upShiftRpm;
        float downShiftRpm;
        float idleRpm;
        float nTorquePoints;
        // A count kept as a float, like nTorquePoints, so convert it before using it as a loop
        // bound or a gear number.
        float nGears;
        float gear0;
        float gear1;
        float gear2;
        float gear3;
        float gear4;
        float gear5;
        float gear6;
        float drive;
        float shiftTime;
        // Tyre models and slip angles
        float lateralTireFunctionChangingParamFront;
        float lateralTireFunctionChangingParamRear;
        float lateralFrontMultiplier;
        float lateralRearMultiplier;
        float lateralSlipAngleFrontLeft;
        float lateralSlipAngleFrontRight;
        float lateralSlipAngleRearLeft;
        float lateralSlipAngleRearRight;
        float longitudalSlipAngleFrontLeft;
        float longitudalSlipAngleFrontRight;
        float longitudalSlipAngleRearLeft;
        float longitudalSlipAngleRearRight;
        // Drive train, pedals and AI parameters
        float differentialRatio;
        float wheelLimitYFront;
        float wheelLimitYRear;
        float mass;
        float springmultiplier;
        float differentialLock;
        float brakeForce;
        float handbrakeForce;
        float wheelDistribution;
        float drivemodifier;
        float newDriveModifier;
        float gasPedal;
        float brakePedal;
        float steerAngle;
        float maxTorque_0;
        float maxTorque_1;
        float brakeForce_0;
        float brakeForce_1;
        float aeroCoeff_0;
        float aeroCoeff_1;
        float brakeDistance;
        float acceleration;
        float steerDistance;
        // Wheel slip and contact
        float wheelSlipFrontLeft;
        float wheelSlipFrontRight;
        float wheelSlipRearLeft;
        float wheelSlipRearRight;
        int32_t wheelHaveContactFrontLeft;
        // Zero stops the skid marks of the wheel however much it slips; smoke depends on slip
        // alone. The same holds for the other three contact flags.
        int32_t wheelHaveContactFrontRight;
        int32_t wheelHaveContactRearLeft;
        int32_t wheelHaveContactRearRight;
        // Distance to the player car
        float distanceFromPlayerCar;
        float maxDistanceFromPlayerCar;
        float maxDistanceFromPlayerCarBackward;
        float maxDistanceFromPlayerCarBackwardNitro;
        // Wheel modifiers and AI path
        float wheelRpmMod;
        float wheelSlipMultiplierFrontLeft;
        float wheelSlipMultiplierFrontRight;
        float wheelSlipMultiplierRearLeft;
        float wheelSlipMultiplierRearRight;
        float wheelSlipMultiplierFront;
        float wheelSlipMultiplierRear;
        void* currentMapPoint;
        void* nextMapPoint;
        // Engine torque curve (21 points)
        float torquePointX[NUM_TORQUE_POINTS];
        // Paired by index with torquePointX. Both must stay contiguous float arrays, because their
        // elements are registered one by one from a starting offset.
        float torquePointY[NUM_TORQUE_POINTS];
        // Position and race progress
        float additionalForceAddToChasis[3];
        float worldPosition[3];
        // Three rows of three. The effect script takes the first row, elements 0 to 2, as the
        // car's forward direction when it places sparks.
        float worldRotation[9];
        // Above 2 seconds this makes the effect script reset an AI car. The HUD's wrong-way sign
        // reads the effect block's own member of the same name.
        float wrongWayTime;
        int32_t laps;
        int32_t playerPos;
        int32_t currentCheckpointId;
        // Flags
        int32_t environmentLoaded;
        int32_t resetEngine;
        // The effect script raises this but does not clear it. While it stays set, the blinking
        // and the stuck and upside-down timers start over at each step.
        int32_t resetCar;
        int32_t tireFunctionUpdate;
        // Force feedback is computed while this is zero; otherwise the joystick is sent zero
        // forces.
        int32_t aiDrive;
        // Chooses, together with haveControl, the stricter reset rules with a stuck timer. It is a
        // separate switch from aiDrive, so setting one does not set the other.
        int32_t aiControl;
        int32_t maxNumAiModifiers;
        int32_t nAiDriveModifier;
        int32_t resetGPS;
        int32_t reverse;
        // Zero also hides the wrong-way sign and keeps the stuck timer from running, so a car
        // waiting without control is not reset for standing still.
        int32_t haveControl;
        // Contacts
        int32_t contactData;
        // There is room for four contacts, contact0 to contact3, with a position, a normal and a
        // force apiece.
        int32_t nContactPosition;
        float contact0Position[3];
        float contact0Normal[3];
        float contact0Force[3];
        float contact1Position[3];
        float contact1Normal[3];
        float contact1Force[3];
        float contact2Position[3];
        float contact2Normal[3];
        float contact2Force[3];
        float contact3Position[3];
        float contact3Normal[3];
        float contact3Force[3];
        // AI modifiers
        float gearRatioModifier;
        int32_t aiModifier_0_type;
        float aiModifier_0_0_value;
        float aiModifier_0_1_value;
        int32_t aiModifier_1_type;
        float aiModifier_1_0_value;
        float aiModifier_1_1_value;
        int32_t aiModifier_2_type;
        float aiModifier_2_0_value;
        float aiModifier_2_1_value;
        int32_t aiModifier_3_type;
        float aiModifier_3_0_value;
        float aiModifier_3_1_value;
        int32_t aiModifier_4_type;
        float aiModifier_4_0_value;
        float aiModifier_4_1_value;
        int32_t aiModifier_5_type;
        float aiModifier_5_0_value;
        float aiModifier_5_1_value;
        // Joystick
        float handBrakeSpeedCoeff;
        float joySteering;
        float joyAccelerate;
        float joyBrake;
        int32_t joyControl;
        int32_t joyAnalogSteering;
        int32_t joyAnalogAccelerate;
        int32_t joyAnalogBrake;
        // Contact objects and cameras
        int32_t nContactObjets;
        int32_t nAllocatedContactObjects;
        // Read as an array of IObject pointers with nContactObjets entries. A null entry is
        // skipped, and the count may exceed the four contacts that have a position.
        void* contactObjects;
        float loadSmooth;
        float negLoadSmooth;
        // A frontal shake of the first camera triggers the extra big crash sound. A null first
        // camera just leaves that sound out.
        cCindervaleFollowCamera* followCameras[2];
        uint32_t nAttachedCamera;
        ICameraAttached** attachedCameras;
        // Nitro
        float nitroLevel;
        float nitroTorqueModifier;
        float nitroGearRatioModifier;
        float nitroFlame_0_X;
        float nitroFlame_0_Y;
        float nitroFlame_0_Z;
        // In degrees: 90 becomes about 1.5708 radians when the flame is turned about y. The other
        // three rotateY members work the same way.
        float nitroFlame_0_rotateY;
        float nitroFlame_1_X;
        float nitroFlame_1_Y;
        float nitroFlame_1_Z;
        float nitroFlame_1_rotateY;
        float nitroFlame_2_X;
        float nitroFlame_2_Y;
        float nitroFlame_2_Z;
        float nitroFlame_2_rotateY;
        float nitroFlame_3_X;
        float nitroFlame_3_Y;
        float nitroFlame_3_Z;
        float nitroFlame_3_rotateY;
        // May exceed four, but just the first four flames have a rotateY member; later ones are
        // drawn with a turn of 0.
        int32_t nNitroFlameObject;
        // Used as the bound of a random percentage: 30 stretches a flame by 0 to 29 percent, a
        // length of 1.00 to 1.29. Zero means no stretch.
        int32_t nitroFlameMaxScaleIncreasePercentage;
        // May be null, and so may its entries; the effect script skips both cases.
        IObject** nitroFlameObjects;
        // Drift, scoring and start
        float frontWheelIsDrift;
        float rearWheelIsDrift;
        float rearWheelIsSlip;
        IScriptComponent* scoringComponent;
        IScriptEnvironment* scoringEnvironment;
        IScriptEnvironment* effectScriptEnvironment;
        float startRpm;
        float startRpmLimit;
        float startRpmTorqueMultiplier;
        float desiredDistanceFromPlayerCar;
        float origDesiredDistanceFromPlayerCar;
        int32_t startElectric;
        int32_t finished;
        float wheelContactForceFrontLeft;
        float wheelContactForceFrontRight;
        float wheelContactForceRearLeft;
        float wheelContactForceRearRight;
        // AI driving style and collision
        int32_t drivingStyle;
        // Copied to the scoring block, with scoreMultiplier, when the effect block's resetEngine
        // is handled. A change made later has no effect there until the next such reset.
        int32_t chanceToGetScoreInPercentage;
        float scoreMultiplier;
        uint32_t collisionGroupMask;
        // Tyre stiffness dividers
        float lateralStiffnessDividerFrontLeft;
        float lateralStiffnessDividerFrontRight;
        float lateralStiffnessDividerRearLeft;
        float lateralStiffnessDividerRearRight;
        float longitudalStiffnessDividerFrontLeft;
        float longitudalStiffnessDividerFrontRight;
        float longitudalStiffnessDividerRearLeft;
        float longitudalStiffnessDividerRearRight;
        float lateralStiffnessDividerFront;
        float longitudalStiffnessDividerFront;
        float lateralStiffnessDividerRear;
        float longitudalStiffnessDividerRear;
        // Distance to the player car, backward
        float desiredDistanceFromPlayerBackward;
        float desiredDistanceFromPlayerBackwardNitro;
        float origDesiredDistanceFromPlayerBackward;
        // Car, visibility and online
        ICarPhysicsComponent* car;
        float contactStiffnessFadeTime;
        int32_t inDeathCorner;
        // Zero hides the chassis and the wheels whatever the blinking after a reset would show.
        int32_t visible;
        int32_t onlineCar;
        uint32_t targetCarID;
        float raceCompletedInPercentage;
        int32_t hideCar;
        // Second joystick family
        float joyPS3Accelerate;
        float joyPS3Brake;
        float joyPS3Steering;
        int32_t ps3JoyControl;
        float joyPS3Nitro;
        // Drafting
        IObject** drafingLines;
        cUvData** draftingLineUvDatas;
        float* draftingLinePivots;
        float draftingActive;
        float draftingVelocity;
        float draftingCarFrontLeftBreakForce;
        float draftingCarFrontRightBreakForce;
        float draftingCarRearLeftBreakForce;
        float draftingCarRearRightBreakForce;
        float draftingCarFrontLeftTorque;
        float draftingCarFrontRightTorque;
        float draftingCarRearLeftTorque;
        float draftingCarRearRightTorque;
        float draftingCarBrake;
        float drafting;
        float draftingDistance;
        // Position prediction and speed match
        int32_t predictedPosition;
        // Five entries, the same number as MAX_CARS but written as a literal, as in buldozerCars
        // and buldozerTimes; change them together.
        float opponentDistances[5];
        // A request, not a state: it stays pending while the HUD still shows another info text and
        // is cleared once the position text is written.
        int32_t printPredictedPosition;
        int32_t speedMatchHelpPrinted;
        int32_t speedMatchKeyCode;
        float autoUserTestMaxVelocity;
        // Score bonuses
        float nitroBonus;
        float itemBonus;
        float driftBonus;
        float draftBonus;
        float speedBonus;
        // Nitro and drafting thresholds
        float nitroLevelMin;
        float keyPressedDrafingDistance;
        float draftDistance;
        // Start and paint configuration
        int32_t canUseSpeedMatch;
        int32_t startPointId;
        char* configuration1;
        char* configuration2;
        char* configuration3;
        char* configuration4;
        char* configuration5;
        int32_t configurationID;
        // Special configurations
        bool buldozer;
        // These switches are bool, while the flags above are int32_t, so code that reaches them by
        // name must use the matching type.
        bool leech;
        bool glasscar;
        bool padding;
        void* buldozerCars[5];
        float buldozerTimes[5];
        // Links to other structs
        void* loopScriptData;
        // Points to another block of this same type, so values read through it belong to a
        // different environment than the current one.
        tStruct* draftingCar;
        // gear0 ... gear6 by number (0 ... NUM_GEARS - 1).
        float& gear(int index)
        {
            // Member pointers give indexed access while the gears remain separate members that can
            // be looked up by name. The order of the list defines the numbering.
            static constexpr float tStruct::*GEARS[NUM_GEARS] = {
                &tStruct::gear0, &tStruct::gear1, &tStruct::gear2, &tStruct::gear3,
                &tStruct::gear4, &tStruct::gear5, &tStruct::gear6};
            // The index is not checked: the caller must keep it within 0 to NUM_GEARS - 1, since 7
            // would read past the table.
            return this->*GEARS[index];
        }
    };

    cCindervaleCarControlScriptNativeStruct();

private:
    // torquePoint0<axis> ... torquePoint20<axis>, one float each.
    void addTorquePointMembers(size_t offset, const char* axis);
};
