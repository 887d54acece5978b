/*
 * Chooses the camera a race shows, and builds and removes the animated cameras and the curve
 * editor's camera. While the loop script component exists, the switching methods work out an index
 * and leave it, with the camera's name, in the loop script's block; without that component,
 * switchCamera and switchCameraBackw step the camera container directly. The curve editor's
 * hotkeys also act on the container directly. initAnimCurveEditorCamera ties the editor and its
 * camera into input, container and dependency graph, and releaseAnimCurveEditor has to undo those
 * ties before it deletes the two objects.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/ICamera.h"
#include "engine/base/ICameraContainer.h"
#include "engine/base/ICursor.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cAnimCurve.h"
#include "engine/base/cAnimCurveEditor.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cindervaleRace.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cAnimatedCamera.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

using cindervaleRace::loopData;

namespace {

// The first index whose camera is the one of the name, or -1 (with the message) without one.
int32_t cameraIndexByName(ICameraContainer* container, const char* name, const char* function, bool warning)
{
    ICamera* camera = container->getCameraByName(name);
    // The index 0xFF means the container does not hold the camera. An unknown name is folded into
    // the same value, so both cases end in one message and -1.
    const uint8_t index = camera ? container->getCameraIndex(camera) : 0xFF;
    if (camera && index != 0xFF)
        return index;
    if (warning)
        LOG_WRN(GAME, "%s: No camera with name <%s>", function, name);
    else
        LOG_DBG(GAME, 1, "%s: No camera with name <%s>", function, name);
    return -1;
}

// The race's wanted camera: the loop script switches to it. A name too long for the member is
// cut to fit it.
void setActiveCamera(ICameraContainer* container, int32_t index, const char* function)
{
    cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData();
    if (!loop)
        return;
    // The index is stored before the name is looked up, so a camera without a name is still
    // selected by its number.
    loop->activeCameraIdx = index;
    if (const char* name = container->getCameraName(static_cast<uint8_t>(index))) {
        cindervaleRace::copyBounded(loop->activeCameraName, sizeof(loop->activeCameraName), name);
        LOG_DBG(GAME, 1, "%s: %s", function, loop->activeCameraName);
    }
}

int32_t cameraCount(ICameraContainer* container)
{
    return container->getNumCameras();
}

// The next camera from the active one (step +1 or -1) whose name begins with the prefix, without
// regard to case; the active one when there is none.
void switchByPrefix(ICameraContainer* container, const char* direction, const char* prefix, const char* function)
{
    cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData();
    const int32_t n = cameraCount(container);
    if (!loop || n == 0)
        return;
    const int32_t current = loop->activeCameraIdx;
    int32_t i = current;
    // A direction other than "prev" or "next" gives step 0; the loop is then skipped and the
    // active camera is simply set again.
    const int32_t step = std::strcmp(direction, "prev") == 0 ? -1 : std::strcmp(direction, "next") == 0 ? 1 : 0;
    while (step != 0) {
        // Adding n before the second remainder keeps a backward step from going negative: with n =
        // 5, i = 0 and step -1, -1 becomes 4.
        i = ((i + step) % n + n) % n;
        if (i == current)
            break;
        const char* name = container->getCameraName(static_cast<uint8_t>(i));
        // Only as many characters as the prefix has are compared, so "tvCam" also matches
        // "TVcam_03".
        if (name && strncasecmp(name, prefix, std::strlen(prefix)) == 0)
            break;
    }
    setActiveCamera(container, i, function);
}

} // namespace

// A null name means the next camera, any other name that very camera. An unknown name logs a
// warning and leaves the current camera in place.
void cCindervale::switchCamera(const char* name)
{
    if (!cameraContainer)
        return;
    // The free camera is steered with the mouse, so the mouse is captured at once, before the
    // camera itself is looked up.
    if (name && std::strcmp(name, "freeCamera") == 0)
        if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
            input->captureMouse();
    const int32_t n = cameraCount(cameraContainer);
    if (!cindervaleLoopScriptComponent) {
        if (!name) {
            cameraContainer->nextCamera();
            return;
        }
        ICamera* camera = cameraContainer->getCameraByName(name);
        if (!camera) {
            LOG_WRN(GAME, "cCindervale::switchCamera: No camera with name <%s>", name);
            return;
        }
        // The container only steps; at most once round.
        for (int32_t k = 0; k < n; ++k)
            if (cameraContainer->getCamera(cameraContainer->nextCamera()) == camera)
                break;
        return;
    }
    cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData();
    if (!loop || n == 0)
        return;
    int32_t i = 0;
    if (name) {
        i = cameraIndexByName(cameraContainer, name, "cCindervale::switchCamera", true);
        if (i < 0)
            return;
    } else {
        // The remainder wraps from the last camera to the first: with four cameras, 3 becomes 0.
        i = (loop->activeCameraIdx + 1) % n;
    }
    setActiveCamera(cameraContainer, i, "cCindervale::switchCamera");
}

void cCindervale::switchCameraBackw(const char* name)
{
    if (!cameraContainer)
        return;
    if (!cindervaleLoopScriptComponent) {
        cameraContainer->nextCamera();
        return;
    }
    cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData();
    const int32_t n = cameraCount(cameraContainer);
    if (!loop || n == 0)
        return;
    int32_t i = 0;
    if (name) {
        i = cameraIndexByName(cameraContainer, name, "cCindervale::switchCameraBackw", false);
        if (i < 0)
            return;
    } else {
        // Stepping back from camera 0 lands on the last one, n - 1. The remainder after it brings
        // an index beyond the container back into range: 9 of four cameras gives 8, then 0.
        i = loop->activeCameraIdx - 1;
        if (i < 0)
            i = n - 1;
        i %= n;
    }
    setActiveCamera(cameraContainer, i, "cCindervale::switchCameraBackw");
}

// Keeps the switch within the cameras whose names begin with "freeCamera". Without a direction or
// without the loop script nothing happens.
void cCindervale::switchCameraFree(const char* direction)
{
    if (direction && cindervaleLoopScriptComponent && cameraContainer)
        switchByPrefix(cameraContainer, direction, "freeCamera", "cCindervale::switchCameraFree");
}

void cCindervale::switchCameraTV(const char* direction)
{
    if (direction && cindervaleLoopScriptComponent && cameraContainer)
        switchByPrefix(cameraContainer, direction, "tvCam", "cCindervale::switchCameraTV");
}

// Moves the player on to the next fitting camera after the active one. With a text, any camera
// whose name contains it fits; without one, only the player's bumper and follow cameras do. When
// none fits, camera and profile stay as they were.
void cCindervale::changePlayerCamera(const char* text)
{
    cCindervaleLoopScriptNativeStruct::tStruct* loop = loopData();
    if (!cindervaleLoopScriptComponent || !cameraContainer || !loop)
        return;
    // The view is left alone while the summary screen is showing.
    if (cindervaleRace::structInt(loop->summaryScreenData, "cCindervaleSummaryScreenScriptNativeStruct", "visible", 0))
        return;
    // A call without a text is accepted only once carCameraStarted has reached 2; a call with a
    // text gets past this check earlier.
    if (!text && loop->carCameraStarted != 2)
        return;
    const int32_t n = cameraCount(cameraContainer);
    if (n == 0)
        return;
    // The cast keeps the sum below from being negative: an index of -1 becomes 255, and with four
    // cameras the first one tried is 256 % 4 = 0.
    const int32_t current = static_cast<uint8_t>(loop->activeCameraIdx);
    // Runs to n - 1 steps, one short of a full round, so the search does not come back to the
    // camera it started from.
    for (int32_t step = 1; step < n; ++step) {
        const int32_t i = (current + step) % n;
        const char* name = cameraContainer->getCameraName(static_cast<uint8_t>(i));
        if (!name)
            continue;
        const bool matches = text ? std::strstr(name, text) != nullptr
                                  : std::strstr(name, "Player_") &&
                                        (std::strstr(name, "BumperCam") || std::strstr(name, "followCamera"));
        if (!matches)
            continue;
        // The choice is stored in the profile as 0, 1 or 2. A camera found by a text that is none
        // of these three kinds leaves the stored choice alone.
        if (profile) {
            if (std::strstr(name, "followCamera0"))
                profile->setRaceCamera(0);
            else if (std::strstr(name, "followCamera1"))
                profile->setRaceCamera(1);
            else if (std::strstr(name, "BumperCam"))
                profile->setRaceCamera(2);
        }
        switchCamera(name);
        return;
    }
}

// Goes by way of the camera's name, so that the switch takes the same path as one asked for by
// name, loop script included. A camera the container does not hold is ignored.
void cCindervale::switchToCamera(ICamera* camera)
{
    if (!cameraContainer || !camera)
        return;
    const uint8_t index = cameraContainer->getCameraIndex(camera);
    if (index != 0xFF)
        switchCamera(cameraContainer->getCameraName(index));
}

// Adds the cameras listed in the race configuration to the container, each with its own curve. A
// configuration of another type counts as having none.
void cCindervale::initAnimatedCameras()
{
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig);
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    const uint8_t count = config ? config->getNAnimatedCamera() : 0;
    for (uint8_t i = 0; i < count; ++i) {
        auto* camera = kernelNew<cAnimatedCamera>(ClassID::ANIMATED_CAMERA);
        // When a camera cannot be created the rest are given up, while those already added stay in
        // use.
        if (!camera)
            return;
        if (cAnimCurve* curve = camera->getCurve()) {
            curve->load(config->getAnimatedCameraCurve(i));
            curve->setRotationKind(cAnimCurve::ROTATION_EULER);
        }
        // Without an input system or an input component the camera is still added, with NONE as
        // its input index.
        uint8_t index = NONE;
        if (input && camera->getInputComponent())
            index = input->registerInputComponent(camera->getInputComponent(), 0);
        if (cameraContainer)
            cameraContainer->addCamera(camera, index, config->getAnimatedCameraName(i));
        // The camera runs on the kernel clock along its curve; it does not follow a replay's time.
        if (dependencyGraph)
            dependencyGraph->queueLink(kernelSingleton<IDependencyNode>(ClassID::TIMER), camera, 1, 0);
    }
}

namespace {

// Registration and release both use these constants, so a key changed here is also unregistered
// correctly.
constexpr uint16_t CURVE_EDITOR_INPUT_KEY = 2, CURVE_EDITOR_CAMERA_KEY = 3, CURVE_EDITOR_FREE_CAMERA_KEY = 4;

// Key "1": the mouse and keys go to the curve editor.
void curveEditorTakesInput(void* argument)
{
    auto* game = static_cast<cCindervale*>(argument);
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (!game || !input)
        return;
    input->releaseMouse();
    input->setActiveInputComponent(0, game->animCurveEditorInputIndex);
    if (game->cursor)
        game->cursor->setVisible(1);
}

// Key "2": look through the edited camera.
void curveEditorCameraShown(void* argument)
{
    auto* game = static_cast<cCindervale*>(argument);
    if (game && game->cameraContainer && game->animCurveEditorCamera)
        game->cameraContainer->switchCamera(game->animCurveEditorCamera);
}

// Key "3": back to the free camera.
void curveEditorFreeCameraShown(void* argument)
{
    auto* game = static_cast<cCindervale*>(argument);
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (!game)
        return;
    if (game->cameraContainer && game->freeCamera)
        game->cameraContainer->switchCamera(game->freeCamera);
    // Takes back what curveEditorTakesInput did: the mouse is captured again, the input returns to
    // the free camera and the cursor is hidden.
    if (input) {
        input->captureMouse();
        input->setActiveInputComponent(0, game->freeCameraInputIndex);
    }
    if (game->cursor)
        game->cursor->setVisible(0);
}

} // namespace

// Builds the editor and the camera it edits as a pair, then registers them wherever they are
// needed. Both pointers are stored only once both objects exist.
void cCindervale::initAnimCurveEditorCamera()
{
    auto* editor = kernelNew<cAnimCurveEditor>(ClassID::ANIM_CURVE_EDITOR);
    auto* camera = kernelNew<cAnimatedCamera>(ClassID::ANIMATED_CAMERA);
    // One without the other is of no use. Deleting a null pointer does nothing, so whichever of
    // the two was created is freed here.
    if (!editor || !camera) {
        LOG_WRN(GAME, "No animation-curve editor: its classes are not installed.");
        delete editor;
        delete camera;
        return;
    }
    animCurveEditor = editor;
    animCurveEditorCamera = camera;
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig);
    if (cAnimCurve* curve = camera->getCurve()) {
        // The editor writes its points' rotations as quaternions.
        curve->setRotationKind(cAnimCurve::ROTATION_QUATERNION);
        if (const char* name = config ? config->getAnimatedCameraToEdit() : nullptr; name && *name)
            curve->load(name);
    }
    // The editor gets the camera's own curve object, not a second one, so what is edited is what
    // this camera plays.
    editor->setCamera(camera);
    editor->setCurve(camera->getCurve());
    editor->setViewCamera(freeCamera);

    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    uint8_t cameraInputIndex = NONE;
    if (input && camera->getInputComponent())
        cameraInputIndex = input->registerInputComponent(camera->getInputComponent(), 0);
    if (cameraContainer)
        cameraContainer->addCamera(camera, cameraInputIndex, "animCurveEditorCamera");
    // The links run from input and timer to the editor, from the editor to the camera, and from
    // the cars' chassis to the camera. A link added here needs its counterpart in
    // releaseAnimCurveEditor.
    if (dependencyGraph) {
        if (auto* inputNode = dynamic_cast<IDependencyNode*>(input))
            dependencyGraph->queueLink(inputNode, editor, 1, 0);
        dependencyGraph->queueLink(kernelSingleton<IDependencyNode>(ClassID::TIMER), editor, 1, 0);
        dependencyGraph->queueLink(editor, camera, 1, 0);
        for (tCarData* car : cars)
            if (IObject* chassis = car && car->car ? car->car->getChassisObject() : nullptr)
                dependencyGraph->queueLink(chassis, camera, 1, 0);
    }
    if (input) {
        // The index is kept because curveEditorTakesInput needs it to make the editor the active
        // input. The hotkeys carry this object as their argument, so they must be unregistered
        // before it goes away.
        animCurveEditorInputIndex = input->registerInputComponent(editor, 0);
        input->registerHotkey(0, curveEditorTakesInput, CURVE_EDITOR_INPUT_KEY, 0, IInput::EVENT_PRESS, this);
        input->registerHotkey(0, curveEditorCameraShown, CURVE_EDITOR_CAMERA_KEY, 0, IInput::EVENT_PRESS, this);
        input->registerHotkey(0, curveEditorFreeCameraShown, CURVE_EDITOR_FREE_CAMERA_KEY, 0, IInput::EVENT_PRESS,
                              this);
    }
}

// Undoes initAnimCurveEditorCamera from the outside in: hotkeys and input first, so that no key
// reaches a deleted editor, then the container, then the dependency links, and the objects last. A
// second call finds both pointers null and returns.
void cCindervale::releaseAnimCurveEditor()
{
    if (!animCurveEditor && !animCurveEditorCamera)
        return;
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (input) {
        for (uint16_t key : {CURVE_EDITOR_INPUT_KEY, CURVE_EDITOR_CAMERA_KEY, CURVE_EDITOR_FREE_CAMERA_KEY})
            input->unregisterHotkey(0, key, 0);
        if (auto* editor = dynamic_cast<IInputComponent*>(animCurveEditor))
            input->unregisterInputComponent(editor);
    }
    animCurveEditorInputIndex = NONE;
    // The container is moved to the free camera before the edited one is removed, so that it does
    // not go on showing a camera about to be deleted.
    if (cameraContainer && animCurveEditorCamera) {
        if (freeCamera)
            cameraContainer->switchCamera(freeCamera);
        cameraContainer->removeCamera(animCurveEditorCamera);
    }
    auto* editor = dynamic_cast<IDependencyNode*>(animCurveEditor);
    // The links are named by their two ends, so they have to be removed while both objects are
    // alive. The chassis links are found through the cars again, which therefore must still have
    // their objects.
    if (dependencyGraph && editor && animCurveEditorCamera) {
        if (auto* inputNode = dynamic_cast<IDependencyNode*>(input))
            dependencyGraph->removeLink(inputNode, editor);
        dependencyGraph->removeLink(kernelSingleton<IDependencyNode>(ClassID::TIMER), editor);
        dependencyGraph->removeLink(editor, animCurveEditorCamera);
        for (tCarData* car : cars)
            if (IObject* chassis = car && car->car ? car->car->getChassisObject() : nullptr)
                dependencyGraph->removeLink(chassis, animCurveEditorCamera);
    }
    // The editor first: it takes the camera out of the replay's listeners.
    delete animCurveEditor;
    animCurveEditor = nullptr;
    delete animCurveEditorCamera;
    animCurveEditorCamera = nullptr;
}
