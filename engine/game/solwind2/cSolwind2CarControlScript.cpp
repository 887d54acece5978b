/*
 * Declares a car's parameter block and, on each step, turns key values and axle speeds into
 * torques, steering, tyre stiffness and skid switches. The values live in the block and are looked
 * up by name, so createEnvironment has to run before init and step can find anything. The input
 * component is given the addresses of the key floats, which step then reads. Within step the order
 * matters: later stages overwrite or scale what earlier ones wrote, and skid detection works on
 * the final lateral stiffness.
 */
#include "engine/game/solwind2/cSolwind2CarControlScript.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/solwind2/cSolwind2CarControlScriptInputComponent.h"
#include "engine/kernel/cKernel.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int NUM_WHEELS = 4;

using tInput = cSolwind2CarControlScriptInputComponent;
// One row serves both the declaration and the binding of a key, so its name must match the string
// that step looks up.
struct tKey {
    const char* name;
    uint16_t code;
};
const tKey KEYS[] = {{"keyTurnLeft", tInput::KEY_LEFT},  {"keyTurnRight", tInput::KEY_RIGHT},
                     {"keyAccelerate", tInput::KEY_UP},  {"keyBrake", tInput::KEY_DOWN},
                     {"keyReset", tInput::KEY_R},        {"keyHandbrake", tInput::KEY_X}};
const char* const LAMPS[] = {"feklampa_bal", "feklampa_jobb", "tolatolampa_bal", "tolatolampa_jobb"};

// "wheel<i><suffix>".
std::string wheelName(int wheel, const char* suffix)
{
    char name[64];
    std::snprintf(name, sizeof(name), "wheel%d%s", wheel, suffix);
    return name;
}

float* wheelFloat(IScriptEnvironment* environment, int wheel, const char* suffix)
{
    return floatParameter(environment, wheelName(wheel, suffix).c_str());
}

// A missing parameter reads as zero: an absent key counts as released, an absent axle speed as a
// standing wheel.
float valueOf(const float* value)
{
    return value ? *value : 0.0f;
}

// Skips a null target, so a parameter or lamp that isn't there is passed over without a check at
// each call.
void setIf(float* target, float value)
{
    if (target)
        *target = value;
}

} // namespace

cSolwind2CarControlScript::cSolwind2CarControlScript() : inputComponent(std::make_unique<tInput>()) {}

// Defined here because the header only forward-declares the input component, and unique_ptr needs
// the complete type to delete it.
cSolwind2CarControlScript::~cSolwind2CarControlScript() = default;

// Returns null without a kernel or when the kernel creates no environment. Parameters are declared
// first and addresses taken only afterwards, because adding one may move the block.
IScriptEnvironment* cSolwind2CarControlScript::createEnvironment()
{
    auto* environment = gKernel ? gKernel->create<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT) : nullptr;
    if (!environment)
        return nullptr;
    auto addWheels = [environment](uint32_t type, const char* suffix) {
        for (int w = 0; w < NUM_WHEELS; ++w)
            environment->addParameter(type, wheelName(w, suffix).c_str());
    };
    for (int w = 0; w < NUM_WHEELS; ++w)
        for (const char* suffix : {"Damper", "Spring", "SuspensionTravel", "TargetValue"})
            environment->addParameter(SCRIPT_PARAMETER_FLOAT, wheelName(w, suffix).c_str());
    addWheels(SCRIPT_PARAMETER_INT32, "flags");
    for (const tKey& key : KEYS)
        environment->addParameter(SCRIPT_PARAMETER_FLOAT, key.name);
    environment->addParameter(SCRIPT_PARAMETER_INT32, "carReset");
    for (const char* suffix : {"Torque", "BrakeTorque", "SteerAngle", "LateralImpulse", "LongitudalImpulse",
                               "LateralStiffness", "LongitudalStiffness", "AxleSpeed"})
        addWheels(SCRIPT_PARAMETER_FLOAT, suffix);
    environment->addParameter(SCRIPT_PARAMETER_FLOAT, "carSpeed");
    environment->addParameter(SCRIPT_PARAMETER_INT32, "brakeLightsOn");
    environment->addParameter(SCRIPT_PARAMETER_INT32, "reverseLightsOn");
    // Where the emitters' "generate" switches and the lamps' floats are; set by others.
    addWheels(5, "GeneratePolygon");
    addWheels(5, "GenerateParticle");
    for (const char* lamp : LAMPS)
        environment->addParameter(8, lamp);
    environment->addParameter(SCRIPT_PARAMETER_VECTOR, "velocity");
    environment->addParameter(SCRIPT_PARAMETER_VECTOR, "orientation");

    // Every parameter is there: the block does not move any more.
    for (int w = 0; w < NUM_WHEELS; ++w)
        for (const char* suffix : {"GeneratePolygon", "GenerateParticle"})
            std::memset(environment->getParameter(wheelName(w, suffix).c_str()), 0, sizeof(void*));
    // Cleared pointers let step skip a lamp or emitter switch that nobody has connected.
    for (const char* lamp : LAMPS)
        std::memset(environment->getParameter(lamp), 0, sizeof(void*));
    if (inputComponent)
        for (const tKey& key : KEYS) {
            float* value = floatParameter(environment, key.name);
            *value = 0.0f;
            // The address points into the block, so binding has to stay after the last
            // addParameter.
            inputComponent->bindKey(key.code, value);
        }
    return environment;
}

// Sets starting values only; the key floats and the lamp and emitter pointers stay as they are.
// The stiffness set here lasts until the first step, which replaces it.
void cSolwind2CarControlScript::init(IScriptEnvironment* environment)
{
    for (int w = 0; w < NUM_WHEELS; ++w) {
        setIf(wheelFloat(environment, w, "Damper"), 5.0f);
        setIf(wheelFloat(environment, w, "Spring"), 80000.0f);
        setIf(wheelFloat(environment, w, "SuspensionTravel"), 0.2f);
        setIf(wheelFloat(environment, w, "TargetValue"), 0.0f);
        if (int32_t* flags = intParameter(environment, wheelName(w, "flags").c_str()))
            *flags = 0;
        for (const char* suffix : {"Torque", "BrakeTorque", "SteerAngle", "LateralImpulse", "LongitudalImpulse"})
            setIf(wheelFloat(environment, w, suffix), 0.0f);
        setIf(wheelFloat(environment, w, "LateralStiffness"), START_STIFFNESS);
        setIf(wheelFloat(environment, w, "LongitudalStiffness"), START_STIFFNESS);
    }
    if (int32_t* reset = intParameter(environment, "carReset"))
        *reset = 0;
}

void cSolwind2CarControlScript::step(IScriptEnvironment* environment)
{
    const float accelerate = valueOf(floatParameter(environment, "keyAccelerate"));
    const float brake = valueOf(floatParameter(environment, "keyBrake"));
    const float left = valueOf(floatParameter(environment, "keyTurnLeft"));
    const float right = valueOf(floatParameter(environment, "keyTurnRight"));
    const float reset = valueOf(floatParameter(environment, "keyReset"));
    const float handbrake = valueOf(floatParameter(environment, "keyHandbrake"));
    float* lamps[4];
    for (int i = 0; i < 4; ++i)
        lamps[i] = pointerParameter<float>(environment, LAMPS[i]);
    float** brakeLamps = lamps;
    float** reversingLamps = lamps + 2;
    int32_t* carReset = intParameter(environment, "carReset");
    // A parameter smaller than three floats is treated as absent, which skips the reversing lamp
    // test below.
    const float* velocity = environment->getParameterSize("velocity") >= 3 * sizeof(float)
                                ? static_cast<const float*>(environment->getParameter("velocity"))
                                : nullptr;
    const float* orientation = environment->getParameterSize("orientation") >= 3 * sizeof(float)
                                   ? static_cast<const float*>(environment->getParameter("orientation"))
                                   : nullptr;

    float* torque[NUM_WHEELS];
    float* brakeTorque[NUM_WHEELS];
    float* lateral[NUM_WHEELS];
    float* longitudal[NUM_WHEELS];
    float ratio[NUM_WHEELS];
    float speed[NUM_WHEELS];
    for (int w = 0; w < NUM_WHEELS; ++w) {
        torque[w] = wheelFloat(environment, w, "Torque");
        brakeTorque[w] = wheelFloat(environment, w, "BrakeTorque");
        lateral[w] = wheelFloat(environment, w, "LateralStiffness");
        longitudal[w] = wheelFloat(environment, w, "LongitudalStiffness");
        // Cleared on every step so that a released key leaves no torque or steering behind.
        setIf(torque[w], 0.0f);
        setIf(brakeTorque[w], 0.0f);
        setIf(wheelFloat(environment, w, "SteerAngle"), 0.0f);
        speed[w] = std::fabs(valueOf(wheelFloat(environment, w, "AxleSpeed")));
    }

    // Each wheel's share of its pair's speed.
    const float pairMean[2] = {(speed[0] + speed[2]) * 0.5f + 0.001f, (speed[1] + speed[3]) * 0.5f + 0.001f};
    for (int w = 0; w < NUM_WHEELS; ++w) {
        ratio[w] = speed[w] / pairMean[w % 2];
        if (ratio[w] > 1.8f)
            ratio[w] = 1.8f;
        // The lower limit also keeps the handbrake's divisors above zero. At rest every ratio ends
        // up here, so pulling away starts with 400 x 0.2 = 80 per driven wheel.
        if (ratio[w] < 0.2f)
            ratio[w] = 0.2f;
    }

    const float carSpeed = valueOf(floatParameter(environment, "carSpeed"));
    // At a speed of 9 the cosine is near 0, so fall is about 0.5 and drive about 100.
    const float fall = (std::cos(carSpeed * 0.055555556f * 3.14f) + 1.0f) * 0.5f;
    const float drive = fall * fall * MAX_DRIVE_TORQUE;
    if (accelerate != 0.0f) {
        setIf(torque[0], drive * ratio[0]);
        setIf(torque[2], drive * ratio[2]);
    }
    // A positive dot product means the car moves along its orientation, so the reversing lamps go
    // out.
    if (velocity && orientation &&
        glm::dot(glm::vec3(orientation[0], orientation[1], orientation[2]),
                 glm::vec3(velocity[0], velocity[1], velocity[2])) > 0.0f)
        for (int i = 0; i < 2; ++i)
            setIf(reversingLamps[i], 0.0f);
    // Comes after the accelerator, so braking wins when both are held. The negative value goes
    // into the drive torque, without the wheel ratio.
    if (brake != 0.0f) {
        setIf(torque[0], BRAKE_TORQUE);
        setIf(torque[2], BRAKE_TORQUE);
        if (valueOf(reversingLamps[0]) != 0.0f || valueOf(reversingLamps[1]) != 0.0f)
            for (int i = 0; i < 2; ++i)
                setIf(brakeLamps[i], 0.0f);
    } else {
        for (int i = 0; i < 2; ++i)
            setIf(brakeLamps[i], 0.0f);
    }

    // Left wins when both keys are held.
    const float steer = left != 0.0f ? -STEER_ANGLE : right != 0.0f ? STEER_ANGLE : 0.0f;
    setIf(wheelFloat(environment, 1, "SteerAngle"), steer);
    setIf(wheelFloat(environment, 3, "SteerAngle"), steer);

    // The request goes from 0 to 1 on a press and back to 0 on release. Any other value written
    // meanwhile stays while the key is held, so the request isn't raised again.
    if (carReset) {
        if (reset == 0.0f)
            *carReset = 0;
        else if (*carReset == 0)
            *carReset = 1;
    }

    // Stiffness is written afresh on each step; otherwise the scaling below and the handbrake's
    // division would build up from step to step.
    for (int w = 0; w < NUM_WHEELS; ++w)
        setIf(longitudal[w], 20000.0f);
    for (int w : {1, 3})
        setIf(lateral[w], ratio[w] * 70500.0f);
    for (int w : {0, 2}) {
        setIf(lateral[w], ratio[w] * 10078.0f);
        if (longitudal[w])
            *longitudal[w] *= ratio[w];
    }

    // Overrides both accelerator and brake. With both ratios at 1, lateral stiffness drops from
    // 10078 to about 1008 and each brake torque is 1000.
    if (handbrake != 0.0f) {
        for (float* t : torque)
            setIf(t, 0.0f);
        // Each driven wheel takes the other one's share.
        if (lateral[0])
            *lateral[0] /= ratio[2] * 10.0f;
        if (lateral[2])
            *lateral[2] /= ratio[0] * 10.0f;
        setIf(brakeTorque[0], ratio[2] * HANDBRAKE_TORQUE);
        setIf(brakeTorque[2], ratio[0] * HANDBRAKE_TORQUE);
    }

    // Without the handbrake, ratios of 1.5 and 0.5 differ by 10078 and count as a skid, while 1.1
    // and 0.9 differ by about 2016 and don't. With it, 1.5 and 0.5 give only about 2687, so a
    // larger speed difference is needed.
    const bool skid02 = std::fabs(valueOf(lateral[0]) - valueOf(lateral[2])) > 3800.0f;
    const bool skid13 = std::fabs(valueOf(lateral[1]) - valueOf(lateral[3])) > 28000.0f;
    for (int w = 0; w < NUM_WHEELS; ++w) {
        // Both wheels of a pair switch together, and writing 0 as well as 1 stops the emitters
        // once the skid ends.
        const int32_t on = (w % 2 == 0 ? skid02 : skid13) ? 1 : 0;
        for (const char* suffix : {"GeneratePolygon", "GenerateParticle"})
            if (int32_t* generate = pointerParameter<int32_t>(environment, wheelName(w, suffix).c_str()))
                *generate = on;
    }
}
