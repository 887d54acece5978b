/*
 * Sets up the named floats through which input, wall probe and character control exchange values,
 * and computes the path of a circling light. The character's environment is declared first, then
 * given starting values, and last the input component receives the addresses of its key floats.
 * The light's step takes its whole state from the clock and writes it into an environment of its
 * own.
 */
#include "engine/game/vosk/cVoskCharacterControlScript.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/vosk/cVoskCharacterControlScriptInputComponent.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cKernel.h"

#include <cmath>
#include <cstring>

namespace {

// BINDINGS and the wall probe find these parameters by the same spelling, so a name changed here
// has to change there too.
const char* const FLOATS[] = {"keyAccelerate", "keyBrake",       "keyTurnLeft", "keyTurnRight", "keyJump",
                              "keyKneel",      "distanceToWall", "wallHeight",  "stepOffset"};

using tKeys = cVoskCharacterControlScriptInputComponent;
const struct {
    uint16_t code;
    const char* name;
} BINDINGS[] = {{tKeys::KEY_W, "keyAccelerate"}, {tKeys::KEY_S, "keyBrake"},     {tKeys::KEY_A, "keyTurnLeft"},
                {tKeys::KEY_D, "keyTurnRight"},  {tKeys::KEY_SPACE, "keyJump"}, {tKeys::KEY_E, "keyKneel"}};

} // namespace

cVoskCharacterControlScript::cVoskCharacterControlScript() : inputComponent(std::make_unique<tKeys>()) {}

cVoskCharacterControlScript::~cVoskCharacterControlScript() = default;

IScriptEnvironment* cVoskCharacterControlScript::createEnvironment()
{
    auto* environment = gKernel ? gKernel->create<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT) : nullptr;
    if (!environment)
        return nullptr;
    for (const char* name : FLOATS)
        environment->addParameter(SCRIPT_PARAMETER_FLOAT, name);
    if (inputComponent) {
        // Zero leaves every key released until input arrives. The 0.1 given to "stepOffset" below
        // is the step height the probe passes on until another value is written.
        for (const char* name : FLOATS)
            *floatParameter(environment, name) = 0.0f;
        *floatParameter(environment, "stepOffset") = 0.1f;
        // The component is handed addresses inside this environment, so the environment must live
        // as long as they are in use.
        for (const auto& binding : BINDINGS)
            inputComponent->bindKey(binding.code, floatParameter(environment, binding.name));
    }
    return environment;
}

IScriptEnvironment* cVoskPointLightAnimScript::createEnvironment()
{
    auto* environment = gKernel ? gKernel->create<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT) : nullptr;
    if (!environment)
        return nullptr;
    environment->addParameter(SCRIPT_PARAMETER_ROTATION, "rot");
    environment->addParameter(SCRIPT_PARAMETER_POSITION, "pos");
    return environment;
}

// Nothing accumulates between calls, so the frame rate cannot make the path drift. At 5 radians
// per second a turn takes about 1.26 seconds. At t = 0, s is 0 and c is 1, which puts the light at
// (0, -10, 5).
void cVoskPointLightAnimScript::step(IScriptEnvironment* environment)
{
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    const float t = timer ? timer->getSeconds() : 0.0f;
    const float s = std::sin(5.0f * t), c = std::cos(5.0f * t);
    // The upper 2x2 block has determinant -1, and the -1 in the last row brings the whole to +1, a
    // rotation without mirroring.
    const float rows[9] = {s, c, 0.0f, c, -s, 0.0f, 0.0f, 0.0f, -1.0f};
    if (void* rot = environment->getParameter("rot"))
        std::memcpy(rot, rows, sizeof(rows));
    if (auto* pos = static_cast<float*>(environment->getParameter("pos"))) {
        pos[0] = 10.0f * s;
        pos[1] = -10.0f * c;
        pos[2] = 5.0f;
    }
}
