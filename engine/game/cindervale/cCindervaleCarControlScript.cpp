/*
 * Runs one car's control script: each step turns keys, joystick or computer-driver values into
 * wheel torques, brake forces, steering and downforce, and passes the results on to cameras,
 * effects and scoring. The car's block in the script environment is the shared state between the
 * stages, while the smoothed gas, brake, handbrake and steer and the last gear stay in the script
 * object. stepControls ramps the key input, stepDrive may replace it and steps the engine, and the
 * later stages read the engine's new gear and the contacts. The order in step therefore matters,
 * and each entry point does nothing when the environment has no block.
 */
#include "engine/game/cindervale/cCindervaleCarControlScript.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cOptions.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptInputComponent.h"
#include "engine/game/cindervale/cCindervaleCarEngine.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/cAttachedCamera.h"

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using S = cCindervaleCarControlScriptNativeStruct;

constexpr float LARGEST_FLOAT = FLT_MAX;

// Key codes and the members they drive.
struct tKeyBinding {
    uint16_t code;
    // A pointer to member names a place in any car's block; it becomes a real address when
    // createEnvironment binds it to one.
    float cCindervaleCarControlScript::tStruct::*member;
};
const tKeyBinding KEY_BINDINGS[] = {
    {200, &cCindervaleCarControlScript::tStruct::keyAccelerate},    {208, &cCindervaleCarControlScript::tStruct::keyBreak},        {203, &cCindervaleCarControlScript::tStruct::keyLeft},
    {205, &cCindervaleCarControlScript::tStruct::keyRight},         {19, &cCindervaleCarControlScript::tStruct::keyReset},         {30, &cCindervaleCarControlScript::tStruct::keyHandbrake},
    {31, &cCindervaleCarControlScript::tStruct::keyNitroControl},   {45, &cCindervaleCarControlScript::tStruct::keyLookBehind},    {46, &cCindervaleCarControlScript::tStruct::keyChangeCamera},
    {33, &cCindervaleCarControlScript::tStruct::keyHorn},           {32, &cCindervaleCarControlScript::tStruct::keySpeedMatch},    {301, &cCindervaleCarControlScript::tStruct::joyAccelerate},
    {305, &cCindervaleCarControlScript::tStruct::joyBrake},         {300, &cCindervaleCarControlScript::tStruct::joySteering},     {468, &cCindervaleCarControlScript::tStruct::joyPS3Accelerate},
    {469, &cCindervaleCarControlScript::tStruct::joyPS3Brake},      {472, &cCindervaleCarControlScript::tStruct::joyPS3Steering},  {464, &cCindervaleCarControlScript::tStruct::joyPS3Nitro},
};
// Bound only when the options allow debug keys.
constexpr uint16_t KEY_AI_CONTROL_CODE = 60;

// Wheels are numbered front left, front right, rear left, rear right from 0 to 3, in step with the
// arrays in stepDrive. The reference points into the block, so assigning to it sets the member.
float& wheelTorque(cCindervaleCarControlScript::tStruct& car, int w)
{
    float* const members[4] = {&car.wheelFrontLeftTorque, &car.wheelFrontRightTorque, &car.wheelRearLeftTorque,
                               &car.wheelRearRightTorque};
    return *members[w];
}

float wheelRotationSpeed(const cCindervaleCarControlScript::tStruct& car, int w)
{
    const float members[4] = {car.wheelFrontLeftRotationSpeed, car.wheelFrontRightRotationSpeed,
                              car.wheelRearLeftRotationSpeed, car.wheelRearRightRotationSpeed};
    return members[w];
}

float* environmentFloat(IScriptEnvironment* environment, const char* name)
{
    return environment ? floatParameter(environment, name) : nullptr;
}

int32_t* environmentInt(IScriptEnvironment* environment, const char* name)
{
    return environment ? intParameter(environment, name) : nullptr;
}

// A missing environment or an unknown name is passed over, so effect and scoring scripts need not
// have all the members written to them.
void setFloatIf(IScriptEnvironment* environment, const char* name, float value)
{
    if (float* member = environmentFloat(environment, name))
        *member = value;
}

void setIntIf(IScriptEnvironment* environment, const char* name, int32_t value)
{
    if (int32_t* member = environmentInt(environment, name))
        *member = value;
}

// A touched object's physics component (component 0), NULL for none.
IPhysicsComponent* physicsOf(IObject* object)
{
    return object ? dynamic_cast<IPhysicsComponent*>(object->getComponent(0)) : nullptr;
}

// False for no component, for a moving body and for another car; contacts with these neither shake
// the cameras nor soften the tyres.
bool isStaticGeometry(IPhysicsComponent* component)
{
    return component && component->classId == ClassID::PHYSICS_GEOMETRY_COMPONENT && !component->isDynamic();
}

// The index is not checked against the number of contacts; callers keep it below nContactObjets.
IObject* touchedObject(const cCindervaleCarControlScript::tStruct& car, int index)
{
    return car.contactObjects ? static_cast<IObject**>(car.contactObjects)[index] : nullptr;
}

// Whether the car touches a static level body this step.
bool touchesStaticGeometry(const cCindervaleCarControlScript::tStruct& car)
{
    for (int i = 0; i < car.nContactObjets; i++)
        if (isStaticGeometry(physicsOf(touchedObject(car, i))))
            return true;
    return false;
}

float length3(const float* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

cCindervaleCarControlScript::cCindervaleCarControlScript()
    : inputComponent(std::make_unique<cCindervaleCarControlScriptInputComponent>()),
      engine(std::make_unique<cCindervaleCarEngine>())
{
}

// The engine goes first, then the key map.
cCindervaleCarControlScript::~cCindervaleCarControlScript()
{
    engine.reset();
    inputComponent.reset();
}

// The parameter's type is checked before the cast, so an environment without the struct gives null
// instead of a wrong pointer.
cCindervaleCarControlScript::tStruct* cCindervaleCarControlScript::dataOf(IScriptEnvironment* environment)
{
    if (!environment || environment->getParameterType(STRUCT_NAME) != SCRIPT_PARAMETER_STRUCT)
        return nullptr;
    return static_cast<cCindervaleCarControlScript::tStruct*>(environment->getParameter(STRUCT_NAME));
}

IScriptEnvironment* cCindervaleCarControlScript::createEnvironment()
{
    auto* environment = gKernel ? gKernel->create<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT) : nullptr;
    if (!environment)
        return nullptr;
    environment->addParameter(SCRIPT_PARAMETER_STRUCT, STRUCT_NAME);
    cCindervaleCarControlScript::tStruct* car = dataOf(environment);
    if (!car) {
        // The environment is returned without its block; dataOf then gives null, and init, step
        // and kill leave it alone.
        LOG_WRN(GAME, "No native struct \"%s\": the car has no parameter block.", STRUCT_NAME);
        return environment;
    }
    // Clearing the whole block makes its pointers null, which the frees and the null checks
    // elsewhere rely on. Only what must start as something other than zero needs a line below.
    std::memset(static_cast<void*>(car), 0, sizeof(cCindervaleCarControlScript::tStruct));
    car->drivemodifier = 1.0f;
    car->newDriveModifier = LARGEST_FLOAT;
    car->maxNumAiModifiers = 5;
    car->aiControl = 0;
    car->resetCar = 1;
    car->environmentLoaded = 1;
    car->tireFunctionUpdate = 1;
    car->haveControl = 1;
    car->visible = 1;
    car->nitroLevelMin = 0.2f;
    // The input component is given addresses inside this block, so the block must stay where it is
    // for as long as the keys are bound.
    for (const tKeyBinding& binding : KEY_BINDINGS)
        inputComponent->bindKey(binding.code, &(car->*binding.member));
    auto* options = gKernel ? dynamic_cast<cOptions*>(gKernel->instance(ClassID::OPTIONS)) : nullptr;
    if (options && options->getDebugBindsEnabled())
        inputComponent->bindKey(KEY_AI_CONTROL_CODE, &car->keyAiControl);
    return environment;
}

void cCindervaleCarControlScript::deleteEnvironment(IScriptEnvironment* environment)
{
    // The five texts belong to the block and come from the malloc family. They have to go before
    // the base class deletes the environment that holds their pointers.
    if (cCindervaleCarControlScript::tStruct* car = dataOf(environment))
        for (char** text : {&car->configuration1, &car->configuration2, &car->configuration3, &car->configuration4,
                            &car->configuration5}) {
            std::free(*text);
            *text = nullptr;
        }
    cModuleScript::deleteEnvironment(environment);
}

void cCindervaleCarControlScript::init(IScriptEnvironment* environment)
{
    cCindervaleCarControlScript::tStruct* car = dataOf(environment);
    if (!car)
        return;
    // Either kind of joystick makes the throttle analog. The flags are read once, when the script
    // starts.
    engine->setAnalogThrottle(car->joyControl != 0 || car->ps3JoyControl != 0);
    // The largest float stands for "key not held", so the first step with the speed-match key down
    // has no earlier distance to compare with.
    car->keyPressedDrafingDistance = LARGEST_FLOAT;
}

// Frees the arrays and also nulls the pointers and contact counts, so a second kill frees nothing
// twice and a later step sees no contacts. nAttachedCamera keeps its value, which is why the
// camera loops test the array pointer as well.
void cCindervaleCarControlScript::kill(IScriptEnvironment* environment)
{
    cCindervaleCarControlScript::tStruct* car = dataOf(environment);
    if (!car)
        return;
    std::free(car->nitroFlameObjects);
    std::free(car->attachedCameras);
    std::free(car->contactObjects);
    car->nitroFlameObjects = nullptr;
    car->attachedCameras = nullptr;
    car->contactObjects = nullptr;
    car->nContactObjets = car->nAllocatedContactObjects = 0;
}

void cCindervaleCarControlScript::step(IScriptEnvironment* environment)
{
    cCindervaleCarControlScript::tStruct* car = dataOf(environment);
    if (!car)
        return;
    stepControls(*car);
    stepDrive(environment, *car);
    stepCollisions(*car);
    stepCameras(*car);
    stepEffects(*car);
    if (car->scoringEnvironment)
        stepScoring(*car);
    // Comes after stepDrive because it may overwrite the rear stiffness dividers the handbrake has
    // just set.
    stepTyreStiffness(*car);
    if (car->scoringEnvironment)
        stepDraftingLines(*car);
    // Kept with or without an effect block: entering reverse skips the brake for one step.
    lastGear = engine->getGear();
}

// Turns on/off keys into values that grow and fall over several steps. Joystick and computer
// driver may overwrite the results afterwards in stepDrive.
void cCindervaleCarControlScript::stepControls(cCindervaleCarControlScript::tStruct& car)
{
    // A player's slow car may turn its wheels further. At 16 the limit is max / 0.8 = 1.25 times
    // the maximum, at 10 and below it is twice the maximum, and from 20 on the plain maximum.
    // Standing still is handled apart because the formula would divide by zero.
    float limit = car.maxSteerAngle;
    if (car.velocity < 20.0f && car.aiControl == 0) {
        if (car.velocity == 0.0f)
            limit = 2.0f * car.maxSteerAngle;
        else
            limit = clampFloat(car.maxSteerAngle / (car.velocity * 0.05f), 0.0f, 2.0f * car.maxSteerAngle);
    }
    // Gear 0 is reverse. There the two pedals change places, so the brake key drives the car
    // backwards and the accelerate key slows it.
    car.reverse = engine->getGear() == 0 ? 1 : 0;
    const float accelerateInput = car.reverse ? car.keyBreak : car.keyAccelerate;
    const float brakeInput = car.reverse ? car.keyAccelerate : car.keyBreak;
    // Nitro presses the gas even without the key. A full press takes 25 steps of 0.04, while
    // letting go at 0.08 takes half as long.
    if (accelerateInput != 0.0f || car.nitroLevel != 0.0f)
        gas = std::min(gas + 0.04f, 1.0f);
    else
        gas = std::max(gas - 0.08f, 0.0f);
    if (brakeInput != 0.0f)
        brake = std::min(brake + 0.04f, 1.0f);
    else
        brake = std::max(brake - 0.08f, 0.0f);
    // The steps are larger than the whole range, so the handbrake is fully on or off after one
    // step. Gas is held at 0 meanwhile and has to build up again after release.
    if (car.keyHandbrake != 0.0f) {
        gas = 0.0f;
        handbrake = std::min(handbrake + 1.04f, 1.0f);
    } else {
        handbrake = std::max(handbrake - 1.08f, 0.0f);
    }
    // Left is negative and wins when both keys are down.
    if (car.keyLeft != 0.0f) {
        steer = std::max(steer - 0.02f * car.steerSense, -limit);
    } else if (car.keyRight != 0.0f) {
        steer = std::min(steer + 0.02f * car.steerSense, limit);
    } else {
        // Without a key the wheel returns at twice the steering rate; the bounds at 0 keep it from
        // swinging over to the other side.
        const float back = 0.04f * car.steerSense;
        if (steer > 0.0f)
            steer = std::max(steer - back, 0.0f);
        if (steer < 0.0f)
            steer = std::min(steer + back, 0.0f);
    }
}

// Settles which input counts, steps the engine with it and writes forces and steering to the
// block. Its inputs must be complete before engine->step, and the torques are read after it.
void cCindervaleCarControlScript::stepDrive(IScriptEnvironment* environment, cCindervaleCarControlScript::tStruct& car)
{
    const float dm = car.drivemodifier;
    engine->setDriveModifier(dm);
    for (int w = 0; w < 4; w++)
        engine->setWheelRotationSpeed(w, wheelRotationSpeed(car, w));
    // Done before the air coefficient is worked out, because a modifier in the tables can replace
    // aeroCoeff_0 and aeroCoeff_1.
    if (car.resetEngine)
        loadDriveTables(environment, car);
    // The computer driver's values replace the key ramps outright. Its steering is a share of the
    // largest angle: 0.5 means half of maxSteerAngle.
    if (car.aiDrive == 1) {
        gas = car.gasPedal;
        brake = car.brakePedal;
        steer = car.steerAngle * car.maxSteerAngle;
    }
    // Blends along two straight lines: a modifier of 0 gives aeroCoeff_0, 1 gives aeroCoeff and 2
    // gives aeroCoeff_1, so 1.5 lies halfway between the last two.
    float aero = car.aeroCoeff;
    if (dm > 1.0f)
        aero = (car.aeroCoeff_1 - car.aeroCoeff) * (dm - 1.0f) + car.aeroCoeff;
    else if (dm < 1.0f)
        aero = (car.aeroCoeff - car.aeroCoeff_0) * dm + car.aeroCoeff_0;
    if (car.aiDrive == 0) {
        // Applies a joystick's two pedals, swapped in reverse as the keys are. Nitro acts as a
        // lower bound for the forward pedal. A pedal that is not analog leaves the value ramped by
        // stepControls.
        auto pedals = [&](float forward, float backward, bool analogGas, bool analogBrake) {
            if (car.reverse)
                std::swap(forward, backward);
            if (car.nitroLevel != 0.0f && car.nitroLevel > forward)
                forward = car.nitroLevel;
            if (analogGas)
                gas = forward;
            if (analogBrake)
                brake = backward;
        };
        if (car.joyControl == 1) {
            if (car.joyAnalogSteering) {
                // The stick's centre is 0.5. Squaring while keeping the sign makes small movements
                // finer: 0.75 becomes 0.5 and then 0.25, and full deflection still gives 1.
                const float f = (car.joySteering - 0.5f) * 2.0f;
                steer = f * std::fabs(f);
            }
            pedals(car.joyAccelerate, car.joyBrake, car.joyAnalogAccelerate != 0, car.joyAnalogBrake != 0);
        } else if (car.ps3JoyControl == 1) {
            steer = car.joyPS3Steering;
            pedals(car.joyPS3Accelerate, car.joyPS3Brake, true, true);
        }
    }
    float brakeTorque = car.brakeForce * brake;
    const float handbrakeTorque = car.handbrakeForce * handbrake;
    // For a computer-driven car that has control, startElectric 2 always gives startRpm, 0 gives
    // no launch speed, and other values choose between the two at random in each step.
    if (car.aiControl == 1 && car.haveControl == 1) {
        float launch = 0.0f;
        if (car.startElectric == 2)
            launch = car.startRpm;
        else if (car.startElectric != 0)
            launch = kvRand() % 2 == 0 ? 0.0f : car.startRpm;
        engine->setLaunchRpm(launch);
    }
    engine->setControlLost(car.haveControl == 0);
    if (car.scoringEnvironment) {
        // Letting go of the key, or losing the right to use it, clears the remembered distance, so
        // the next press starts afresh.
        if (car.keySpeedMatch == 0.0f || car.canUseSpeedMatch == 0) {
            car.keyPressedDrafingDistance = LARGEST_FLOAT;
        } else {
            // Speed match holds the car about 8.3 behind the one ahead. Further back it gives full
            // gas. Closer up it brakes, unless the key was already held and the distance has grown
            // since the last step, in which case the pedals stay as they are.
            const float g = car.draftDistance - 8.3f;
            if (g >= 0.0f ||
                (car.keyPressedDrafingDistance != LARGEST_FLOAT && car.keyPressedDrafingDistance < car.draftingDistance)) {
                if (g > 0.0f) {
                    gas = 1.0f;
                    brake = 0.0f;
                }
            } else {
                // The brake is complete 1.4 inside the wanted distance, since 0.71428573 is 1 /
                // 1.4. At 7.6, g is -0.7 and t is 0.5, which gives a brake of about 0.56.
                const float t = clampFloat(g * -0.71428573f, 0.0f, 1.0f);
                gas = 0.0f;
                brake = 1.0f - std::pow(1.0f - t, 1.2f);
            }
            // Kept for the next step, which tells from it whether the gap is opening.
            car.keyPressedDrafingDistance = car.draftingDistance;
        }
    }
    // In a forward gear nitro does not fall below nitroLevelMin, which createEnvironment sets to
    // 0.2; in reverse it may be 0.
    if (engine->getGear() != 0)
        engine->setNitro(clampFloat(car.nitroLevel, car.nitroLevelMin, 1.0f));
    else
        engine->setNitro(clampFloat(car.nitroLevel, 0.0f, 1.0f));
    engine->setThrottle(gas);
    engine->setBrake(brake);
    engine->step();
    float torques[4];
    for (int w = 0; w < 4; w++)
        torques[w] = engine->isControlLost() ? 0.0f : engine->getWheelTorque(w);
    // The engine may have gone into reverse in the step just made, while the brake still comes
    // from the key that now means gas. Dropping it for this step keeps that press from holding the
    // car.
    if (engine->getGear() == 0 && lastGear != 0)
        brakeTorque = 0.0f;
    // A player's steering shrinks with speed above speedSteerCoeff; at twice that speed half the
    // angle is left. The member itself is reduced, so the key ramp goes on from the smaller value.
    if (car.aiDrive == 0 && car.velocity > car.speedSteerCoeff)
        steer /= car.velocity / car.speedSteerCoeff;
    // A limit of 0 means none. Above the limit only the drive is cut; the car is not braked.
    if (car.autoUserTestMaxVelocity != 0.0f && car.autoUserTestMaxVelocity < car.velocity)
        std::fill(std::begin(torques), std::end(torques), 0.0f);
    for (int w = 0; w < 4; w++)
        wheelTorque(car, w) = torques[w];
    // After the handbrake is released a rear wheel gets its normal divider back only once its slip
    // has fallen below rearWheelIsSlip, so a slide does not end abruptly.
    if (car.keyHandbrake == 0.0f) {
        if (std::fabs(car.lateralSlipAngleRearLeft) < car.rearWheelIsSlip)
            car.lateralStiffnessDividerRearLeft = 1.0f;
        if (std::fabs(car.lateralSlipAngleRearRight) < car.rearWheelIsSlip)
            car.lateralStiffnessDividerRearRight = 1.0f;
    } else {
        // The divider grows with speed: at 20, t is 0.5 and the divider is 1.5 times
        // handBrakeSpeedCoeff, and from 38 on it stays at 1.95 times.
        const float t = clampFloat(car.velocity * 0.025f, 0.001f, 0.95f);
        car.lateralStiffnessDividerRearLeft = car.lateralStiffnessDividerRearRight = (t + 1.0f) * car.handBrakeSpeedCoeff;
    }
    // A car without control is stopped with the full brake force on all four wheels, whatever the
    // pedals say.
    if (car.haveControl == 0) {
        car.wheelFrontLeftBrakeForce = car.wheelFrontRightBrakeForce = car.brakeForce;
        car.wheelRearLeftBrakeForce = car.wheelRearRightBrakeForce = car.brakeForce;
    } else {
        // wheelDistribution is the front share: with 0.6 and a torque of 1000, each front wheel
        // gets 600 and each rear wheel 400. The handbrake is added at the rear only.
        const float rear = (1.0f - car.wheelDistribution) * brakeTorque;
        car.wheelFrontLeftBrakeForce = car.wheelFrontRightBrakeForce = car.wheelDistribution * brakeTorque;
        car.wheelRearLeftBrakeForce = engine->getRearRightShare() * handbrakeTorque + rear;
        car.wheelRearRightBrakeForce = engine->getRearLeftShare() * handbrakeTorque + rear;
    }
    car.wheelFrontLeftSteer = car.wheelFrontRightSteer = steer;

    // Downforce, stronger while the tyres carry little load and ten times as strong in the air.
    float down = -(car.velocity * aero);
    const int32_t contacts[4] = {car.wheelHaveContactFrontLeft, car.wheelHaveContactFrontRight,
                                 car.wheelHaveContactRearLeft, car.wheelHaveContactRearRight};
    const float loads[4] = {car.wheelContactForceFrontLeft, car.wheelContactForceFrontRight,
                            car.wheelContactForceRearLeft, car.wheelContactForceRearRight};
    float smallestLoad = LARGEST_FLOAT;
    bool anyInAir = false;
    for (int w = 0; w < 4; w++) {
        if (contacts[w])
            smallestLoad = std::min(smallestLoad, loads[w] / 1500.0f);
        else
            anyInAir = true;
    }
    // Dividing by the smallest load makes the force larger as that load falls: 750 / 1500 = 0.5
    // doubles it. The floor of 0.07 limits the gain to about 14 times. With no wheel on the ground
    // the load is still the largest float and counts as 1.
    down /= clampFloat(smallestLoad, 0.07f, 1.0f);
    if (anyInAir)
        down *= 10.0f;
    car.additionalForceAddToChasis[0] = 0.0f;
    car.additionalForceAddToChasis[1] = down;
    car.additionalForceAddToChasis[2] = 0.0f;
    if (car.finished && car.gasPedal > 0.5f)
        car.gasPedal = 0.5f;
}

// Rebuilds the engine's settings from the block. The engine is emptied first, since torque points
// and gears are added one by one and would otherwise pile up on each reload.
void cCindervaleCarControlScript::loadDriveTables(IScriptEnvironment* environment, cCindervaleCarControlScript::tStruct& car)
{
    engine->clearAll();
    // Counts from the car file only name members that exist.
    car.maxNumAiModifiers = std::clamp(car.maxNumAiModifiers, 0, S::MAX_AI_MODIFIERS);
    car.nAiDriveModifier = std::clamp(car.nAiDriveModifier, 0, S::MAX_AI_MODIFIERS);
    // Modifier i is read from the members aiModifier_i_type, aiModifier_i_0_value and
    // aiModifier_i_1_value, and is skipped unless all three exist. The two values are the ends of
    // a range for torque, brake force, air coefficient or differential lock, as the type says.
    for (int i = 0; i < car.nAiDriveModifier; i++) {
        char name[40];
        std::snprintf(name, sizeof(name), "aiModifier_%d_type", i);
        const int32_t* type = environmentInt(environment, name);
        std::snprintf(name, sizeof(name), "aiModifier_%d_0_value", i);
        const float* value0 = environmentFloat(environment, name);
        std::snprintf(name, sizeof(name), "aiModifier_%d_1_value", i);
        const float* value1 = environmentFloat(environment, name);
        if (!type || !value0 || !value1)
            continue;
        if (*type == 0)
            engine->setMaxTorqueRange(*value0, *value1);
        else if (*type == 1)
            car.brakeForce_0 = *value0, car.brakeForce_1 = *value1;
        else if (*type == 2)
            car.aeroCoeff_0 = *value0, car.aeroCoeff_1 = *value1;
        else if (*type == 3)
            engine->setDifferentialLockRange(*value0, *value1);
    }
    engine->setWheelRadius(car.wheelRadius);
    engine->setMaxTorque(car.maxTorque);
    engine->setMaxRpm(car.maxRpm);
    engine->setMinRpm(car.minRpm);
    engine->setIdleRpm(car.idleRpm);
    engine->setShiftTime(car.shiftTime);
    engine->setDifferentialLock(car.differentialLock);
    engine->setWheelRpmMod(car.wheelRpmMod);
    engine->setNitroTorqueModifier(car.nitroTorqueModifier);
    engine->setDifferentialRatio(car.differentialRatio);
    engine->setUpShiftRpm(car.upShiftRpm);
    engine->setDownShiftRpm(car.downShiftRpm);
    engine->setStartRpm(car.startRpm);
    engine->setStartRpmLimit(car.startRpmLimit);
    engine->setNitroGearRatioModifier(car.nitroGearRatioModifier);
    engine->setGearRatioModifier(car.gearRatioModifier);
    engine->setStartRpmTorqueMultiplier(car.startRpmTorqueMultiplier);
    // The drive type is stored as a float; only exactly 0, 1 or 2 is passed on, and another value
    // leaves the engine's own setting.
    if (car.drive == 0.0f || car.drive == 1.0f || car.drive == 2.0f)
        engine->setDriveType(static_cast<int32_t>(car.drive));
    // Limited to the size of the arrays, so a count that is too large does not read past them.
    const int points = std::clamp(static_cast<int>(car.nTorquePoints), 0, S::NUM_TORQUE_POINTS);
    for (int n = 0; n < points; n++)
        engine->addTorquePoint(car.torquePointX[n], car.torquePointY[n]);
    const int gears = std::clamp(static_cast<int>(car.nGears), 0, S::NUM_GEARS);
    for (int n = 0; n < gears; n++)
        engine->addGear(car.gear(n));
    // The request is cleared once it is served, so later steps skip the reload. The effect script
    // gets a request flag of its own.
    car.resetEngine = 0;
    setIntIf(car.effectScriptEnvironment, "resetEngine", 1);
}

// Works through what the car touches in this step. Scoring may be null, and then the touches still
// update the bulldozer list and the collision groups but change no score.
void cCindervaleCarControlScript::stepCollisions(cCindervaleCarControlScript::tStruct& car)
{
    // The score items pay and cost only in the race: a car that has finished, driven on by the
    // computer, keeps the score its race earned.
    IScriptEnvironment* scoring = car.finished ? nullptr : car.scoringEnvironment;
    // Cars pushed under the bulldozer item can score again once their time passes 1.
    for (int i = 0; i < S::MAX_CARS;) {
        if (!car.buldozerCars[i]) {
            i++;
            continue;
        }
        // A car is held for about 50 steps of 0.02 before it leaves the list.
        car.buldozerTimes[i] += 0.02f;
        if (car.buldozerTimes[i] <= 1.0f) {
            i++;
            continue;
        }
        // The later entries move down to close the gap, and i stays put because the next entry now
        // stands there. Clearing the last place keeps its car from being listed twice.
        for (int k = i; k + 1 < S::MAX_CARS; k++) {
            car.buldozerCars[k] = car.buldozerCars[k + 1];
            car.buldozerTimes[k] = car.buldozerTimes[k + 1];
        }
        car.buldozerCars[S::MAX_CARS - 1] = nullptr;
        car.buldozerTimes[S::MAX_CARS - 1] = 0.0f;
    }
    for (int i = 0; i < car.nContactObjets; i++) {
        IPhysicsComponent* component = physicsOf(touchedObject(car, i));
        if (!component)
            continue;
        if (component->classId == ClassID::PHYSICS_GEOMETRY_COMPONENT) {
            if (!component->isDynamic()) {
                // With the glass-car item, touching the static level costs the whole score: 1200
                // goes to 0 and movingScore shows -1200.
                if (car.glasscar && scoring) {
                    float* score = environmentFloat(scoring, "score");
                    if (score) {
                        setIntIf(scoring, "movingScore", -static_cast<int32_t>(*score));
                        *score = 0.0f;
                    }
                }
            } else {
                uint32_t groups[4];
                component->getCollisionGroups(groups);
                // Four words with all bits set mean the body has no groups of its own yet. It
                // takes over the car's mask, and as the other three words become 0, the test does
                // not match again.
                if (groups[0] == UINT32_MAX && groups[1] == UINT32_MAX && groups[2] == UINT32_MAX && groups[3] == UINT32_MAX)
                    component->setCollisionGroups(car.collisionGroupMask, 0, 0, 0);
            }
        } else if (component->classId == ClassID::PHYSICS_CAR_COMPONENT && car.buldozer) {
            // A car already in the list pays nothing more, so staying in contact does not score in
            // each step. With no free place the touch is not counted either.
            if (std::find(std::begin(car.buldozerCars), std::end(car.buldozerCars), component) != std::end(car.buldozerCars))
                continue;
            auto freePlace = std::find(std::begin(car.buldozerCars), std::end(car.buldozerCars), nullptr);
            if (freePlace == std::end(car.buldozerCars))
                continue;
            *freePlace = component;
            car.buldozerTimes[freePlace - std::begin(car.buldozerCars)] = 0.0f;
            if (scoring) {
                if (int32_t* moving = environmentInt(scoring, "movingScore"))
                    *moving += 500;
                if (float* score = environmentFloat(scoring, "score"))
                    *score += 500.0f;
            }
        }
    }
}

void cCindervaleCarControlScript::stepCameras(cCindervaleCarControlScript::tStruct& car)
{
    // The force arrays exist for four contacts only, and a contact needs both its object and its
    // position.
    const int contacts = std::min({car.nContactObjets, car.nContactPosition, 4});
    const float* forces[4] = {car.contact0Force, car.contact1Force, car.contact2Force, car.contact3Force};
    for (int i = 0; i < contacts; i++) {
        // Only a force of 300 or more counts as a hit: 300 * 0.001 = 0.3.
        if (length3(forces[i]) * 0.001f < 0.3f)
            continue;
        if (!isStaticGeometry(physicsOf(touchedObject(car, i))))
            continue;
        for (cCindervaleFollowCamera* camera : car.followCameras)
            if (camera)
                camera->restartShake();
        for (uint32_t c = 0; c < car.nAttachedCamera && car.attachedCameras; c++)
            if (auto* attached = dynamic_cast<cAttachedCamera*>(reinterpret_cast<IBase*>(car.attachedCameras[c])))
                attached->armShake();
        // One hard hit starts the shake on all the cameras, so further contacts need no look.
        break;
    }
    const bool lookBehind = car.keyLookBehind != 0.0f;
    const bool reverse = engine->getGear() == 0;
    for (cCindervaleFollowCamera* camera : car.followCameras)
        if (camera)
            camera->update(car.worldPosition, car.worldRotation, car.nitroLevel, lookBehind, reverse);
    // The attached cameras follow the nitro with the first follow camera's lag, read after its
    // update; without that camera the weight is 1.
    const float weight = car.followCameras[0] ? car.followCameras[0]->getLag() : 1.0f;
    for (uint32_t c = 0; c < car.nAttachedCamera && car.attachedCameras; c++) {
        // The array's elements are first treated as IBase pointers, so they must really be such
        // objects; those that are not attached cameras are then passed over.
        if (auto* attached = dynamic_cast<cAttachedCamera*>(reinterpret_cast<IBase*>(car.attachedCameras[c]))) {
            attached->setNitro(car.nitroLevel, weight);
            attached->setReverse(lookBehind ? 1 : 0);
        }
    }
}

// Copies this step's state into the effect script's block by name. It runs after stepDrive, so
// steering, brake and gear are the values the car really used.
void cCindervaleCarControlScript::stepEffects(cCindervaleCarControlScript::tStruct& car)
{
    IScriptEnvironment* effect = car.effectScriptEnvironment;
    if (!effect)
        return;
    setIntIf(effect, "isBrake", brake != 0.0f ? 1 : 0);
    setIntIf(effect, "isReverse", car.reverse);
    setFloatIf(effect, "wheelSlipFrontLeft", car.wheelSlipFrontLeft);
    setFloatIf(effect, "wheelSlipFrontRight", car.wheelSlipFrontRight);
    setFloatIf(effect, "wheelSlipRearLeft", car.wheelSlipRearLeft);
    setFloatIf(effect, "wheelSlipRearRight", car.wheelSlipRearRight);
    // The key and the joystick button are added, so the value can exceed 1 when both are held.
    setFloatIf(effect, "nitroKey", car.keyNitroControl + (car.joyPS3Nitro != 0.0f ? 1.0f : 0.0f));
    setFloatIf(effect, "wheelRadius", car.wheelRadius);
    setFloatIf(effect, "bodyLocalPoseY", car.bodyLocalPoseY);
    setFloatIf(effect, "steerAngle", steer);
    const uint8_t gear = engine->getGear();
    setIntIf(effect, "gear", gear);
    setFloatIf(effect, "engineRpm", engine->getRpmRatio());
    // Raised only from 0, so the flag stays up until something else clears it, and a short gear
    // change is not lost. lastGear still holds the previous step's gear here.
    if (int32_t* gearChange = environmentInt(effect, "gearChange"); gearChange && *gearChange == 0 && gear != lastGear)
        *gearChange = 1;
    setFloatIf(effect, "gasPedal", engine->getThrottle());
    setIntIf(effect, "nContactPosition", car.nContactPosition);
    setFloatIf(effect, "wrongWayTime", car.wrongWayTime);
    setFloatIf(effect, "velocity", car.velocity);
    const glm::mat3 rotation(car.worldRotation[0], car.worldRotation[1], car.worldRotation[2], car.worldRotation[3],
                             car.worldRotation[4], car.worldRotation[5], car.worldRotation[6], car.worldRotation[7],
                             car.worldRotation[8]);
    const glm::mat3 inverse = glm::inverse(rotation);
    const float* positions[4] = {car.contact0Position, car.contact1Position, car.contact2Position, car.contact3Position};
    const float* normals[4] = {car.contact0Normal, car.contact1Normal, car.contact2Normal, car.contact3Normal};
    const float* forces[4] = {car.contact0Force, car.contact1Force, car.contact2Force, car.contact3Force};
    for (int n = 0; n < std::min(car.nContactPosition, 4); n++) {
        char name[40];
        // Rows are the car's axes: a world offset in the car's frame is offset x inverse(rows).
        const glm::vec3 offset(positions[n][0] - car.worldPosition[0], positions[n][1] - car.worldPosition[1],
                               positions[n][2] - car.worldPosition[2]);
        const glm::vec3 local = offset * inverse;
        auto copy3 = [&](const char* format, const float* values) {
            std::snprintf(name, sizeof(name), format, n);
            // A member that is missing or too small for three floats is passed over, which keeps
            // the copy inside the parameter.
            if (effect->getParameterSize(name) >= 3 * sizeof(float))
                std::memcpy(effect->getParameter(name), values, 3 * sizeof(float));
        };
        const float localValues[3] = {local.x, local.y, local.z};
        copy3("localContact%dPosition", localValues);
        copy3("contact%dPosition", positions[n]);
        copy3("contact%dNormal", normals[n]);
        copy3("contact%dForce", forces[n]);
    }
}

void cCindervaleCarControlScript::stepScoring(cCindervaleCarControlScript::tStruct& car)
{
    IScriptEnvironment* scoring = car.scoringEnvironment;
    // Speed as a share of the top speed: 25 * 3.6 / 180 = 0.5. Faster than maxSpeed still counts
    // as 1.
    float speed = clampFloat(car.velocity * 3.6f / car.maxSpeed, 0.0f, 1.0f);
    setFloatIf(scoring, "scoringSpeed", speed);
    const float slips[4] = {car.lateralSlipAngleFrontLeft, car.lateralSlipAngleFrontRight, car.lateralSlipAngleRearLeft,
                            car.lateralSlipAngleRearRight};
    float drift = 0.0f;
    for (int w = 0; w < 4; w++) {
        const bool front = w < 2;
        // A wheel's drift runs from 0 at its drift threshold to 1 at twice its asymptote slip.
        // With a threshold of 0.1 and an asymptote of 0.15, a slip of 0.2 gives 0.1 / 0.2 = 0.5.
        const float a2 = 2.0f * (front ? car.lateralAsymptoteSlipFront : car.lateralAsymptoteSlipRear);
        const float d = front ? car.frontWheelIsDrift : car.rearWheelIsDrift;
        // A car file whose drift threshold meets the slip's asymptote leaves no range: no drift.
        const float term = cindervaleQuotient(std::min(std::max(std::fabs(slips[w]), d), a2) - d, a2 - d, 0.0f);
        if (!std::isnan(term))
            drift += term;
    }
    // The average of the four wheels, so one wheel drifting fully counts as 0.25.
    setFloatIf(scoring, "scoringDrift", drift * 0.25f);
    setIntIf(scoring, "finished", car.finished);
}

// Sets the dividers afresh in layers, each overriding the one before: 1 as the base, then the fade
// after a wall contact or the low-speed rule, then the handbrake case, and last the values for a
// computer-driven car.
void cCindervaleCarControlScript::stepTyreStiffness(cCindervaleCarControlScript::tStruct& car)
{
    car.lateralStiffnessDividerFrontLeft = car.lateralStiffnessDividerFrontRight = 1.0f;
    car.longitudalStiffnessDividerFrontLeft = car.longitudalStiffnessDividerFrontRight = 1.0f;
    car.longitudalStiffnessDividerRearLeft = car.longitudalStiffnessDividerRearRight = 1.0f;
    // Measures the relative change of speed since the last step, from 0 to 1. Going from 20.4 to
    // 20 is 2 percent and gives 0.4; 5 percent or more gives 1. A standing car is left out because
    // the change is divided by its speed.
    const float c =
        car.velocity == 0.0f ? 0.0f
                             : 2.0f * clampFloat(10.0f * std::fabs((car.velocity - car.prevVelocity) / car.velocity), 0.0f, 0.5f);
    car.prevVelocity = car.velocity;
    // Only a contact harder than what is left of the last one restarts the fade, so scraping along
    // a wall does not shorten it.
    if (car.aiControl == 0 && touchesStaticGeometry(car) && c > car.contactStiffnessFadeTime)
        car.contactStiffnessFadeTime = c;
    if (car.contactStiffnessFadeTime == 0.0f) {
        // Below 22 the front divider falls with the speed: 11 gives 0.5 + 0.1 = 0.6, and a
        // standing car has 0.1.
        const float g = 22.0f * (car.aiControl ? 1.8f : 1.0f);
        if (car.velocity < g)
            car.lateralStiffnessDividerFrontLeft = car.lateralStiffnessDividerFrontRight =
                clampFloat(car.velocity / g, 0.0f, 0.9f) + 0.1f;
    } else {
        // The fade acts strongly at first and then lets go: above 0.5 the divider is 0.25, at 0.25
        // it is 0.5, and below 0.125 it is 1 again. A full fade of 1 lasts about 50 steps.
        const float divider = 1.0f / clampFloat(8.0f * car.contactStiffnessFadeTime, 1.0f, 4.0f);
        car.lateralStiffnessDividerFrontLeft = car.lateralStiffnessDividerFrontRight = divider;
        car.lateralStiffnessDividerRearLeft = car.lateralStiffnessDividerRearRight = divider;
        car.contactStiffnessFadeTime = std::max(car.contactStiffnessFadeTime - 0.02f, 0.0f);
    }
    // A rear divider of exactly 0 can come from the handbrake when handBrakeSpeedCoeff is 0. Once
    // that wheel slips past its asymptote, the front wheels take their own configured divider.
    if (car.lateralStiffnessDividerRearLeft == 0.0f && std::fabs(car.lateralSlipAngleRearLeft) > car.lateralAsymptoteSlipRear)
        car.lateralStiffnessDividerFrontLeft = car.lateralStiffnessDividerFrontRight = car.lateralStiffnessDividerFront;
    if (car.lateralStiffnessDividerRearRight == 0.0f && std::fabs(car.lateralSlipAngleRearRight) > car.lateralAsymptoteSlipRear)
        car.lateralStiffnessDividerFrontLeft = car.lateralStiffnessDividerFrontRight = car.lateralStiffnessDividerFront;
    if (car.aiControl) {
        // A larger drive modifier lowers the divider: 0 gives t = 0.55 and a divider of 0.85, 1
        // gives 0.3 and 0.6. In a death corner t is used as it is, without the floor of 0.6.
        const float t = clampFloat(2.0f - car.drivemodifier, 0.0f, 2.0f) * 0.25f + 0.05f;
        const float divider = car.inDeathCorner ? t : clampFloat(t + 0.3f, 0.6f, 1.0f);
        car.lateralStiffnessDividerFrontLeft = car.lateralStiffnessDividerFrontRight = divider;
        car.lateralStiffnessDividerRearLeft = car.lateralStiffnessDividerRearRight = divider;
    }
}

void cCindervaleCarControlScript::stepDraftingLines(cCindervaleCarControlScript::tStruct& car)
{
    const float active = clampFloat(car.draftingActive, 0.0f, 1.0f);
    // Strength of the lines: it rises quickly with draftingActive and linearly with speed up to
    // 120. At 0.5 and a speed of 40 it is 0.9375 * 2 = 1.875.
    const float k = (1.0f - std::pow(1.0f - active, 4.0f)) * clampFloat(car.velocity * 0.05f, 0.0f, 6.0f);
    if (car.leech && car.draftingCar) {
        float* own = environmentFloat(car.scoringEnvironment, "tmpDraftScore");
        float* ownMinus = environmentFloat(car.scoringEnvironment, "tmpMinusDraftScore");
        if (own && ownMinus) {
            // With the leech item, what this car has gained by drafting since the last step is
            // taken from the drafted car: 30 now against 20 before costs it 10. The remembered
            // value moves on even if nothing can be taken, so no debt builds up for later.
            const float delta = *own - *ownMinus;
            *ownMinus = *own;
            // A car that has finished keeps its score: nothing is taken from it.
            IScriptEnvironment* drafted = car.draftingCar->finished ? nullptr : car.draftingCar->scoringEnvironment;
            if (delta > 0.0f && drafted) {
                if (float* score = environmentFloat(drafted, "score"))
                    *score -= delta;
                if (int32_t* moving = environmentInt(drafted, "movingScore"))
                    *moving -= static_cast<int16_t>(delta);
            }
        }
    }
    if (!car.drafingLines)
        return;
    // The list ends with a null pointer. Pivots, with three floats to a line, and texture data use
    // the same index.
    for (int i = 0; car.drafingLines[i]; i++) {
        IObject* line = car.drafingLines[i];
        // A random factor from 0.6 to 0.999 makes the lines flicker. With k = 0.5 the width lies
        // between 0.3 and 0.5, while a large k keeps it at 1.
        float s = clampFloat((kvRand() % 400 * 0.001f + 0.6f) * k, 0.0f, 1.0f);
        float alpha = car.draftingActive;
        const char* name = line->getObjectName();
        if (name && std::strstr(name, "_gray")) {
            s *= 0.6f;
            alpha *= 0.7f;
        }
        const float* pivot = car.draftingLinePivots ? car.draftingLinePivots + 3 * i : nullptr;
        glm::vec4 position(0.0f, 0.0f, 0.0f, 1.0f);
        // The random part stays below 0.01, enough for a slight tremble around the pivot.
        for (int a = 0; a < 3 && pivot; a++)
            position[a] = pivot[a] + kvRand() % 200 * 0.01f * 0.005f;
        // Half of acos(0.999) is about 0.022 radians, a little over one degree. Lines on either
        // side of the middle are turned by it in opposite directions, and one at z = 0 is not.
        const float swing = 0.5f * std::acos(0.999f);
        float yaw = glm::pi<float>();
        if (pivot && pivot[2] > 0.0f)
            yaw += swing;
        else if (pivot && pivot[2] < 0.0f)
            yaw -= swing;
        // The length follows the distance to the drafted car with a tenth to spare; the 0.001
        // keeps it above zero when that distance is 0.
        const glm::vec3 scale(car.draftingDistance * 1.1f + 0.001f, s, s);
        const float cy = std::cos(yaw);
        const float sy = std::sin(yaw);
        // A turn about the vertical axis with each row multiplied by its own scale, so rotation
        // and size go to the transform in one matrix.
        const glm::vec4 rows[3] = {glm::vec4(cy * scale.x, 0.0f, -sy * scale.x, 0.0f), glm::vec4(0.0f, scale.y, 0.0f, 0.0f),
                                   glm::vec4(sy * scale.z, 0.0f, cy * scale.z, 0.0f)};
        if (cTransform* transform = line->getTransform()) {
            transform->setRotationMatrix(rows);
            transform->setPosition(position);
        }
        if (auto* render = dynamic_cast<IRenderComponent*>(line->getComponent(1)))
            render->setColor(1.0f, 1.0f, 1.0f, alpha);
        // Moves the texture along the line faster as the effect grows: k = 1.875 shifts it by
        // 0.075 in a step.
        if (car.draftingLineUvDatas && car.draftingLineUvDatas[i])
            car.draftingLineUvDatas[i]->offset[0] -= k * 0.04f;
    }
}
