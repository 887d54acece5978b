/*
 * Drives two scenery transforms from the clock alone: each step computes the pose from the
 * absolute time, so no angle is stored and a skipped frame causes no drift.
 */
#include "engine/game/ostrane/cOstraneSceneryScripts.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cKernel.h"

#include <cmath>
#include <cstring>

namespace {

float clockSeconds()
{
    // Without a timer the time is 0 and both objects stand still.
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    return timer ? timer->getSeconds() : 0.0f;
}

IScriptEnvironment* newEnvironment(bool withPosition)
{
    auto* environment = gKernel ? gKernel->create<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT) : nullptr;
    if (!environment)
        return nullptr;
    environment->addParameter(IScript::SCRIPT_PARAMETER_ROTATION, "rot");
    if (withPosition)
        environment->addParameter(IScript::SCRIPT_PARAMETER_POSITION, "pos");
    return environment;
}

void setRows(IScriptEnvironment* environment, const float (&rows)[9])
{
    if (void* rot = environment->getParameter("rot"))
        std::memcpy(rot, rows, sizeof(rows));
}

} // namespace

cOstraneBattleCruiserScript::cOstraneBattleCruiserScript()
{
    blockers = {LINK_TIMER};
    dependents = {LINK_OBJECT};
}

IScriptEnvironment* cOstraneBattleCruiserScript::createEnvironment()
{
    return newEnvironment(false);
}

void cOstraneBattleCruiserScript::step(IScriptEnvironment* environment)
{
    // One turn takes 2 pi, about 6.28 seconds. After a quarter of it, a is -pi/2 and the rows are
    // (0, 1, 0), (-1, 0, 0), (0, 0, 1).
    const float a = -clockSeconds();
    setRows(environment, {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1});
}

cOstranePlanetScript::cOstranePlanetScript()
{
    blockers = {LINK_TIMER};
    dependents = {LINK_OBJECT};
}

IScriptEnvironment* cOstranePlanetScript::createEnvironment()
{
    return newEnvironment(true);
}

void cOstranePlanetScript::step(IScriptEnvironment* environment)
{
    const float a = -clockSeconds();
    // The -1 in the middle row goes with the order of the sines and cosines: the determinant stays
    // +1, so this is a rotation and no mirror image.
    setRows(environment, {std::sin(a), 0, std::cos(a), 0, -1, 0, std::cos(a), 0, -std::sin(a)});
    if (auto* pos = static_cast<float*>(environment->getParameter("pos"))) {
        pos[0] = -5000.0f;
        pos[1] = pos[2] = 0.0f;
    }
}
