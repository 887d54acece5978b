/*
 * Runs two modes that tie a car's race to things on the track. The delivery mode reads a package
 * record per car, ends the car's race by the package's lap count, and on kill takes the packages
 * out of the transform and the dependency graph. The pole mode matches the cars' contact lists
 * against one shared list of poles and counts the hits per car. In both, the state lives in the
 * mode record that registration adds to the environment, and a missing record makes the calls do
 * nothing.
 */
#include "engine/game/cindervale/cCindervaleLoopScriptTrackModes.h"

#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervalePackageControlScript.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cstring>

namespace {

using tPackage = cCindervalePackageControlScriptNativeStruct::tStruct;

// The mode holds environments for the packages, so their record has to be looked up, while the car
// pointers beside them are used as records directly.
tPackage* packageOf(void* environment)
{
    return cindervaleParameter<tPackage>(static_cast<IScriptEnvironment*>(environment),
                                         cCindervalePackageControlScriptNativeStruct::NAME);
}

} // namespace

void cCindervaleLoopScriptDelivery::registerGameModeStruct(IScriptEnvironment* environment)
{
    if (environment)
        environment->addParameter(SCRIPT_PARAMETER_STRUCT, cCindervaleLoopScriptDeliveryNativeStruct::NAME);
}

// A car without control is skipped, so its package's position is no longer refreshed once the race
// is over for it.
void cCindervaleLoopScriptDelivery::stepGameMode(IScriptEnvironment* environment)
{
    auto* mode = cindervaleParameter<tMode>(environment, cCindervaleLoopScriptDeliveryNativeStruct::NAME);
    if (!mode)
        return;
    for (int c = 0; c < CINDERVALE_MODE_ENTRIES; ++c) {
        auto* car = static_cast<cCindervaleCarControlScriptNativeStruct::tStruct*>(mode->carControlScriptNativeStructs[c]);
        tPackage* package = packageOf(mode->packageControlScriptEnvironments[c]);
        if (!car || !package || !car->haveControl)
            continue;
        // Elements 12 to 14 of the matrix are the translation; the end of the range, 15, is left
        // out.
        std::copy(package->worldMatrix + 12, package->worldMatrix + 15, package->worldPosition);
        // A count of 1 still lets the car drive, 2 takes its control.
        if (package->laps > 1)
            car->haveControl = 0;
    }
}

// Puts the packages back to an untracked state, with no map points and no distance. Control of the
// cars is not given back here.
void cCindervaleLoopScriptDelivery::restartGameMode(IScriptEnvironment* environment)
{
    auto* mode = cindervaleParameter<tMode>(environment, cCindervaleLoopScriptDeliveryNativeStruct::NAME);
    if (!mode)
        return;
    for (void* packageEnvironment : mode->packageControlScriptEnvironments)
        if (tPackage* package = packageOf(packageEnvironment)) {
            package->currentMapPoint = nullptr;
            package->nextMapPoint = nullptr;
            package->laps = 0;
            package->distanceFromStart = 0.0f;
        }
}

// Undoes the links of a package from the outside in: first the transform, then the graph, then the
// component itself. The objects are just forgotten, while the component's reference is released.
void cCindervaleLoopScriptDelivery::killGameMode(IScriptEnvironment* environment)
{
    auto* mode = cindervaleParameter<tMode>(environment, cCindervaleLoopScriptDeliveryNativeStruct::NAME);
    if (!mode)
        return;
    auto* timer = kernelSingleton<IDependencyNode>(ClassID::TIMER);
    for (int c = 0; c < CINDERVALE_MODE_ENTRIES; ++c) {
        if (!mode->packageControlScriptEnvironments[c])
            continue;
        tPackage* package = packageOf(mode->packageControlScriptEnvironments[c]);
        auto* object = static_cast<IObject*>(mode->packageObjects[c]);
        // The transform refers to worldMatrix by address, so this has to happen while the package
        // record still exists.
        if (object && package && object->getTransform())
            object->getTransform()->unRegisterUpdatePointer(package->worldMatrix);
        auto* component = static_cast<IScriptComponent*>(mode->packageControlScriptComponent[c]);
        if (component) {
            // The component leaves the graph before its release, so that the graph is not left
            // with a pointer to it.
            if (dependencyGraph) {
                if (timer)
                    dependencyGraph->removeLink(timer, component);
                component->remove(dependencyGraph);
            }
            releaseObject(component);
        }
        // With the slots empty, a second kill skips them and releases nothing twice.
        mode->packageObjects[c] = nullptr;
        mode->packageControlScriptComponent[c] = nullptr;
        mode->packageControlScriptEnvironments[c] = nullptr;
    }
}

void cCindervaleLoopScriptHitThePoles::registerGameModeStruct(IScriptEnvironment* environment)
{
    if (environment)
        environment->addParameter(SCRIPT_PARAMETER_STRUCT, cCindervaleLoopScriptHitThePolesNativeStruct::NAME);
}

// Shared by init, start and restart, so poles touched before the start do not count in the race.
void cCindervaleLoopScriptHitThePoles::clearHits(IScriptEnvironment* environment)
{
    auto* mode = cindervaleParameter<tMode>(environment, cCindervaleLoopScriptHitThePolesNativeStruct::NAME);
    if (!mode)
        return;
    std::fill(std::begin(mode->hitPoles), std::end(mode->hitPoles), 0);
    // The count is checked first because a negative one would turn into a huge size in the cast.
    if (mode->poleIsHit && mode->numPoles > 0)
        std::memset(mode->poleIsHit, 0, static_cast<size_t>(mode->numPoles));
}

// The hit marks are shared by all cars, which is what makes a pole count once. If two cars touch
// the same pole in one frame, the lower entry gets it, as the entries are gone through in order.
void cCindervaleLoopScriptHitThePoles::stepGameMode(IScriptEnvironment* environment)
{
    auto* mode = cindervaleParameter<tMode>(environment, cCindervaleLoopScriptHitThePolesNativeStruct::NAME);
    if (!mode)
        return;
    auto** poles = static_cast<IObject**>(mode->poles);
    auto* hit = static_cast<uint8_t*>(mode->poleIsHit);
    for (int c = 0; c < CINDERVALE_MODE_ENTRIES; ++c) {
        auto* car = static_cast<cCindervaleCarControlScriptNativeStruct::tStruct*>(mode->carControlScriptEnvironments[c]);
        if (!car)
            continue;
        // The count is 1 after the first crossing of the line, so 2 means one full lap.
        if (car->laps == 2)
            car->haveControl = 0;
        auto** contacts = static_cast<IObject**>(car->contactObjects);
        if (!contacts || !poles || !hit)
            continue;
        for (int i = 0; i < car->nContactObjets; ++i)
            for (int32_t p = 0; p < mode->numPoles; ++p)
                if (!hit[p] && contacts[i] && contacts[i] == poles[p]) {
                    hit[p] = 1;
                    ++mode->hitPoles[c];
                }
    }
}
