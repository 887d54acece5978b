/*
 * Prepares a race for recording and playback. A replay chosen in the options first decides which
 * car is raced. Later the cameras of the replay configuration join the input, the camera container
 * and the dependency graph, and the transforms, render components and script values to record are
 * handed to the replay system under text names. Recording looks its cameras up by name in the
 * container, so they must be added before the objects are registered. Teardown undoes the camera
 * joins while the configuration resource and the first car still exist. A missing service, car or
 * camera is passed over.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/ICamera.h"
#include "engine/base/ICameraContainer.h"
#include "engine/base/ICameraTV.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cLevel.h"
#include "engine/base/cOptions.h"
#include "engine/base/cReplayConfigResource.h"
#include "engine/base/cReplaySystem.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleSimblockLightScript.h"
#include "engine/game/cindervale/cindervaleRace.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>
#include <cstring>

namespace {

// Bounds the wheel name too: with "_wheel" and the closing zero, a car name can have at most 57
// characters (57 + 6 + 1 = 64).
constexpr size_t CAR_NAME_SIZE = 64;
constexpr size_t ENTRY_NAME_SIZE = 256;

// Gives null for a null entry as well as for an entry without a car, so callers only have to check
// that the list is not empty.
IObject* chassisOf(cCindervale::tCarData* car)
{
    return car && car->car ? car->car->getChassisObject() : nullptr;
}

} // namespace

void cCindervale::initAutoReplay()
{
    const char* file = options ? options->getReplaySystemAutoPlayReplay() : nullptr;
    auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM);
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig);
    if (!file || !replay || !config)
        return;
    // Stays set even when the header is turned down below; only the choice of car falls back.
    replay->setFileName(file);
    int32_t size = 0;
    const auto* header = static_cast<const char*>(replay->getHeaderData(&size));
    // The header is the recorded car's name with its zero; read nothing past it, and keep the
    // menu's car when the name is missing, unterminated or too long for a car name.
    const size_t length = header && size > 0 ? strnlen(header, static_cast<size_t>(size)) : 0;
    // Extra bytes after the zero fail this check alone: "abc" in a 10-byte header gives length 3,
    // and 3 + 1 is not 10, yet the test below would accept the name.
    if (!header || size <= 0 || length + 1 != static_cast<size_t>(size))
        KV_ASSERT_AS(GAME, false, "dataSize == strlen(playerCarName) + 1");
    // strnlen returns the size itself when it finds no zero, so a length that reaches the size
    // means an unterminated name, which "%s" would read past its end.
    if (!header || length == 0 || length >= static_cast<size_t>(size) ||
        length + std::strlen("_wheel") >= CAR_NAME_SIZE) {
        LOG_WRN(GAME, "The replay <%s> names no usable car: the chosen car races.", file);
        return;
    }
    char carName[CAR_NAME_SIZE], wheelName[CAR_NAME_SIZE];
    std::snprintf(carName, sizeof(carName), "%s", header);
    std::snprintf(wheelName, sizeof(wheelName), "%s_wheel", carName);
    config->setPlayerCarName(carName);
    config->setPlayerWheelName(wheelName);
}

void cCindervale::initReplay()
{
    auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER);
    replayConfig = loader ? loader->load("ini\\replay.ini") : nullptr;
    auto* cameras = dynamic_cast<cReplayConfigResource*>(replayConfig);
    if (!cameras)
        return;
    cameras->load();
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    for (int32_t i = 0; i < cameras->getNumCameras(); ++i) {
        ICamera* camera = cameras->getCamera(i);
        if (!camera)
            continue;
        // NONE goes to the container for a camera that has no input component, or when there is no
        // input service.
        uint8_t index = NONE;
        if (input && camera->getInputComponent())
            index = input->registerInputComponent(camera->getInputComponent(), 0);
        if (cameraContainer)
            cameraContainer->addCamera(camera, index, cameras->getCameraName(i));
        if (camera->classId == ClassID::CAMERA_TV) {
            // TV cameras follow the first car of the list; without one they are given a null
            // object.
            IObject* chassis = cars.empty() ? nullptr : chassisOf(cars[0]);
            if (auto* tv = dynamic_cast<ICameraTV*>(camera))
                tv->setObject(chassis);
            // The chassis is the blocker and the camera the dependent, the same pair that
            // killReplayCameras unlinks. The link is queued before the camera's own node is
            // inserted at the end of the pass.
            if (dependencyGraph && chassis)
                if (auto* node = dynamic_cast<IDependencyNode*>(chassis))
                    dependencyGraph->queueLink(node, dynamic_cast<IDependencyNode*>(camera), 1, 0);
        }
        if (auto* node = dynamic_cast<IDependencyNode*>(camera); node && dependencyGraph)
            node->insert(dependencyGraph, 1);
    }
}

// Takes back the steps of initReplay in reverse order for each camera. It looks the chassis up
// again, so it must run while cars[0] is still the car that was linked; with an empty list the TV
// camera links would stay in the graph. replayConfig itself is neither released nor cleared here.
void cCindervale::killReplayCameras()
{
    auto* cameras = dynamic_cast<cReplayConfigResource*>(replayConfig);
    if (!cameras)
        return;
    // The resource owns its cameras: they leave the container, the input and the graph first.
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    IObject* chassis = cars.empty() ? nullptr : chassisOf(cars[0]);
    for (int32_t i = 0; i < cameras->getNumCameras(); ++i) {
        ICamera* camera = cameras->getCamera(i);
        if (!camera)
            continue;
        if (cameraContainer)
            cameraContainer->removeCamera(camera);
        if (input && camera->getInputComponent())
            input->unregisterInputComponent(camera->getInputComponent());
        auto* node = dynamic_cast<IDependencyNode*>(camera);
        if (!node || !dependencyGraph)
            continue;
        // The link goes before the node at its end leaves the graph. A null chassis casts to a
        // null blocker, so a race without cars skips this step.
        if (auto* blocker = dynamic_cast<IDependencyNode*>(chassis); blocker && camera->classId == ClassID::CAMERA_TV)
            dependencyGraph->removeLink(blocker, node);
        node->remove(dependencyGraph);
    }
}

void cCindervale::registerReplayObjects()
{
    auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM);
    if (!replay)
        return;
    if (auto* cameras = dynamic_cast<cReplayConfigResource*>(replayConfig)) {
        for (int32_t i = 0; i < cameras->getNumCamerasToRecord(); ++i) {
            const char* name = cameras->getCameraNameToRecord(i);
            // Asks the container and not the resource, which is why initReplay has to come first.
            // A name the container does not know is left out of the recording.
            ICamera* camera = name && cameraContainer ? cameraContainer->getCameraByName(name) : nullptr;
            if (camera)
                replay->registerTransform(name, camera->getTransform());
        }
        if (cameras->getRecordCameraSwitch())
            if (IScriptEnvironment* loop = cindervaleRace::loopEnvironment())
                replay->registerScriptEnvironment("activeCameraName", loop, "activeCameraName");
    }
    auto* level = dynamic_cast<cLevel*>(cindervaleRaceLevel);
    const uint8_t groups = level ? level->getNumActiveGroups() : 0;
    for (uint8_t g = 0; g < groups; ++g) {
        const uint32_t count = level->getNObjectsInGroup(g);
        for (uint32_t k = 0; k < count; ++k) {
            IObject* object = level->getObjectFromGroup(g, k);
            auto* body = object ? dynamic_cast<IPhysicsComponent*>(object->getComponent(IObject::PHYSICS_COMPONENT_SLOT))
                                : nullptr;
            if (!body || body->classId != ClassID::PHYSICS_GEOMETRY_COMPONENT || !body->isDynamic())
                continue;
            const char* objectName = object->getObjectName();
            char name[ENTRY_NAME_SIZE];
            // k counts within the group, skipped objects included: the third object of a group, if
            // it has no name, becomes "dynamicObject Unnamed 2". Adding or removing an object
            // ahead of it changes the name of its entries.
            std::snprintf(name, sizeof(name), "dynamicObject %s %u", objectName && *objectName ? objectName : "Unnamed",
                          k);
            replay->registerTransform(name, object->getTransform());
            std::snprintf(name, sizeof(name), "dynamicObject %s %u renderComponent",
                          objectName && *objectName ? objectName : "Unnamed", k);
            replay->registerRenderComponent(
                name, dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)));
        }
    }
    if (simblockLightScriptComponent && simblockLightScriptComponent->getEnvironment()) {
        IScriptEnvironment* lights = simblockLightScriptComponent->getEnvironment();
        replay->registerScriptEnvironment("simblockLightScript - simblockLightActive", lights, "simblockLightActive");
        auto* data = cCindervaleSimblockLightScript::dataOf(lights);
        // Testing data inside the loop condition makes a missing struct or array simply give no
        // passes. The number in the name is the array index, so a skipped light leaves a gap:
        // index 7 gives "blockerlight.007 renderComponent".
        for (uint32_t i = 0; data && data->simblockLightObjects && i < data->nSimblock; ++i) {
            IObject* light = data->simblockLightObjects[i];
            auto* drawn = light ? dynamic_cast<IRenderComponent*>(light->getComponent(IObject::RENDER_COMPONENT_SLOT))
                                : nullptr;
            if (!drawn)
                continue;
            char name[ENTRY_NAME_SIZE];
            std::snprintf(name, sizeof(name), "blockerlight.%03u renderComponent", i);
            replay->registerRenderComponent(name, drawn);
        }
    }
    if (auto* camera = dynamic_cast<ICamera*>(minimapCamera))
        replay->registerTransform("minimapCamera", camera->getTransform());
}
