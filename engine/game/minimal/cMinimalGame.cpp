/*
 * Builds a scene of one free camera and a block of boxes, and tears it down again. init binds the
 * keys, makes the camera container, the camera, the environment and the boxes, and then hands the
 * dependency graph to the solver the scheduler runs. kill removes the boxes, the camera and the
 * key bindings; the container and the environment stay until the destructor. Escape only queues a
 * callback, which runs kill and then asks the scheduler to quit. That callback takes no argument,
 * so it finds the game through a global pointer.
 */
#include "engine/game/minimal/cMinimalGame.h"

#include "engine/base/IObject.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cBoxObject.h"
#include "engine/base/cCameraContainer.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cTransform.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/game/debugHotkeys.h"
#include "engine/game/gameContent.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/render/cFreeCamera.h"
#include "engine/window/IWindowComponent.h"

#include <cstdlib>

// Set by the constructor and cleared by the destructor, so null means there is no game for
// killAndQuit to unwind.
cMinimalGame* minimalApplication = nullptr;
// Held by the game: init replaces it and the destructor releases it.
cCameraContainer* gMinimalCameraContainer = nullptr;

namespace {

// The deferred part of ESC: the game unwinds its scene, then the loop ends.
void killAndQuit()
{
    if (minimalApplication)
        minimalApplication->kill();
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->quit();
}

// The bindings init makes and kill takes back (modifier none).
const uint16_t BOUND_KEYS[] = {debugKey::ESC, debugKey::RELOAD_SHADERS_EXTRA, debugKey::RELOAD_RESOURCES_EXTRA,
                               debugKey::F9, debugKey::F7};

} // namespace

// kill unregisters this very hotkey and the camera's input component. Running it here would pull
// both from the input system while it is still calling the handler, so the work goes to the
// scheduler. The argument is not read.
void minimalGameEscapeKey(void*)
{
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->addCallbackEvent(0, killAndQuit, false);
}

cMinimalGame::cMinimalGame()
{
    KV_ASSERT(GAME, minimalApplication == NULL);
    minimalApplication = this;
}

cMinimalGame::~cMinimalGame()
{
    // Closing the window ends the loop without ESC: what init built goes here instead.
    if (camera || boxes)
        kill();
    // kill leaves the environment alone, so it is freed here; deleting null does nothing. The
    // container also has to outlast kill, because removeCamera still takes the camera out of it.
    delete environment;
    // The container only lists the camera; the camera itself is the game's.
    if (gMinimalCameraContainer) {
        releaseObject(gMinimalCameraContainer);
        gMinimalCameraContainer = nullptr;
    }
    // The comparison keeps this destructor from clearing a pointer that belongs to another game
    // object.
    if (minimalApplication == this)
        minimalApplication = nullptr;
}

void cMinimalGame::init(const char*, IPerspective* newPerspective, IWindowComponent* newView)
{
    graph = kernelSingleton<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
    perspectiveCopy = newPerspective;
    viewCopy = newView;
    // With no view this stays null, and the steps that attach the camera or the boxes to a target
    // are left out.
    renderTarget = newView ? newView->getRenderTarget() : nullptr;
    width = WIDTH;
    height = HEIGHT;

    if (auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER))
        shaders->setShaderFolder("shaders");
    if (auto* files = kernelSingleton<IFileManager>(ClassID::FILE_MANAGER))
        files->setRootDirectory("");
    checkGameContent("Minimal game", {"shaders/box.shader", "ini/material/box.ini", "textures/box.tga"});

    // A repeated init would otherwise lose the container made by the one before.
    if (gMinimalCameraContainer)
        releaseObject(gMinimalCameraContainer);
    gMinimalCameraContainer = gKernel ? dynamic_cast<cCameraContainer*>(gKernel->get(ClassID::CAMERA_CONTAINER)) : nullptr;

    IInput* input = inputSystem();
    // kill unbinds by walking BOUND_KEYS, so a key added here must be added there too. Both sides
    // use scope 0 and modifier 0.
    if (input) {
        input->registerHotkey(0, minimalGameEscapeKey, debugKey::ESC, 0, IInput::EVENT_PRESS, this);
        input->registerHotkey(0, reloadShadersKey, debugKey::RELOAD_SHADERS_EXTRA, 0, IInput::EVENT_PRESS, nullptr);
        input->registerHotkey(0, reloadResourcesKey, debugKey::RELOAD_RESOURCES_EXTRA, 0, IInput::EVENT_PRESS,
                              nullptr);
        input->registerHotkey(0, reloadShadersKey, debugKey::F9, 0, IInput::EVENT_PRESS, nullptr);
        input->registerHotkey(0, reloadResourcesKey, debugKey::F7, 0, IInput::EVENT_PRESS, nullptr);
        input->captureMouse();
    }

    // createCamera reads graph, renderTarget and the camera container, so all three are set before
    // this call.
    createCamera();
    if (auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER); scene && camera)
        scene->addCamera(camera, renderTarget);

    if (auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER)) {
        // Drops the environment of an earlier init. The pointer is overwritten at once, with null
        // if the file does not load.
        delete environment;
        environment = loader->load(ENVIRONMENT_FILE);
        if (environment)
            environment->load();
    }

    createBoxes();

    if (auto* lodData = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER))
        lodData->applyModifiers();

    // The pass starts at the frame timer; the main loop's solver works on the graph.
    auto* root = kernelSingleton<IDependencyNode>(ClassID::TIMER);
    auto* solver = kernelSingleton<IDependencySolver>(ClassID::DEPENDENCY_SOLVER);
    if (graph && root)
        graph->setRootNode(root);
    if (solver)
        solver->setGraph(graph);
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->setSolver(solver);
    LOG_MSG(GAME, "Minimal game running: %u boxes.", boxCount);
}

void cMinimalGame::createCamera()
{
    camera = gKernel ? dynamic_cast<cFreeCamera*>(gKernel->get(ClassID::CAMERA_FREE)) : nullptr;
    // KV_ASSERT hands back the result of its check. On failure camera stays null and init carries
    // on with the boxes alone.
    if (!KV_ASSERT(GAME, camera != NULL))
        return;
    if (renderTarget)
        renderTarget->setCamera(camera);
    IInput* input = inputSystem();
    IInputComponent* cameraInput = camera->getInputComponent();
    if (input && cameraInput) {
        // The index is kept for the camera container as well. When there is no input system or no
        // input component it stays 0xFF.
        cameraInputIndex = input->registerInputComponent(cameraInput, 0);
        input->setActiveInputComponent(0, cameraInputIndex);
    }
    // The links form a chain from input to the camera's input component, to the camera, to the
    // render target. In one pass the keys are read before the camera moves, and the camera moves
    // before the picture is drawn.
    if (graph) {
        if (input && cameraInput)
            graph->queueLink(input, cameraInput, 1, 0);
        if (cameraInput)
            graph->queueLink(cameraInput, camera, 1, 0);
        if (renderTarget)
            graph->queueLink(camera, renderTarget, 1, 0);
    }
    // The boxes are placed at z -4 and 0, so the nearer four lie 6 units away along z.
    camera->setPosition(glm::vec4(0.0f, 0.0f, -10.0f, 1.0f));
    if (gMinimalCameraContainer)
        gMinimalCameraContainer->addCamera(camera, cameraInputIndex, nullptr);
}

// Three loops over two values give 2 * 2 * 2 = 8 places, with z changing fastest: first (-4, -4,
// -4), then (-4, -4, 0), and last (0, 0, 0).
void cMinimalGame::createBoxes()
{
    static const float CORNERS[2] = {-4.0f, 0.0f};
    for (float x : CORNERS)
        for (float y : CORNERS)
            for (float z : CORNERS) {
                auto* box = gKernel ? dynamic_cast<cBoxObject*>(gKernel->get(ClassID::BOX)) : nullptr;
                if (!box)
                    continue;
                // Grows the list by one pointer per box; with a null list realloc acts as malloc.
                // The result goes into a separate variable because a failed realloc leaves the old
                // block valid, and overwriting boxes would lose it. The box that found no room is
                // released at once, since removeBoxes could never find it.
                auto** grown = static_cast<cBoxObject**>(std::realloc(boxes, (boxCount + 1) * sizeof(cBoxObject*)));
                if (!grown) {
                    releaseObject(box);
                    continue;
                }
                boxes = grown;
                // Listed before its object is looked at, so that removeBoxes releases the box even
                // when it has no object.
                boxes[boxCount++] = box;
                IObject* object = box->getObject();
                if (!object)
                    continue;
                if (cTransform* transform = object->getTransform())
                    transform->setPosition(glm::vec4(x, y, z, 1.0f));
                // The render component sits in slot 1, and removeBoxes reads the same slot to take
                // it out of the target again.
                if (renderTarget)
                    if (auto* component = dynamic_cast<IRenderComponent*>(object->getComponent(1)))
                        renderTarget->addRenderComponent(component);
                if (graph)
                    object->insert(graph, 1);
            }
}

// Can run again after a scene is gone: removeBoxes then loops over a count of zero and
// removeCamera returns at its null check.
void cMinimalGame::kill()
{
    removeBoxes();
    removeCamera();
    if (IInput* input = inputSystem()) {
        for (uint16_t key : BOUND_KEYS)
            input->unregisterHotkey(0, key, 0);
        input->releaseMouse();
    }
    LOG_MSG(GAME, "Minimal game unwound.");
}

void cMinimalGame::removeBoxes()
{
    for (uint32_t i = 0; i < boxCount; ++i) {
        cBoxObject* box = boxes[i];
        IObject* object = box->getObject();
        if (object) {
            // The render target and the graph drop the box's parts before the box is released, so
            // neither is left pointing at freed memory.
            if (renderTarget)
                if (auto* component = dynamic_cast<IRenderComponent*>(object->getComponent(1)))
                    renderTarget->removeRenderComponent(component);
            if (graph)
                object->remove(graph);
        }
        releaseObject(box);
    }
    // Pairs with the realloc in createBoxes, and free accepts null. Clearing pointer and count
    // together keeps them in step for a later init.
    std::free(boxes);
    boxes = nullptr;
    boxCount = 0;
}

void cMinimalGame::removeCamera()
{
    if (!camera)
        return;
    // Fetched from the camera, so it is only used while the camera lives: the links and the input
    // registration go before the release.
    IInputComponent* cameraInput = camera->getInputComponent();
    IInput* input = inputSystem();
    if (graph) {
        if (renderTarget)
            graph->removeLink(camera, renderTarget);
        if (cameraInput)
            graph->removeLink(cameraInput, camera);
        if (input && cameraInput)
            graph->removeLink(input, cameraInput);
    }
    if (input && cameraInput) {
        input->unregisterInputComponent(cameraInput);
        // Scope 0's first component takes the keys again, when one is left.
        cInputScope* scope = input->getScope(0);
        // With no scope, or an empty one, NONE is passed instead of an index that refers to
        // nothing.
        input->setActiveInputComponent(0, scope && scope->nInputComponent() > 0 ? 0 : IInput::NONE);
    }
    // The scene manager and the container would otherwise keep the camera after it is gone.
    if (auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER))
        scene->removeCamera(camera, renderTarget);
    if (gMinimalCameraContainer)
        gMinimalCameraContainer->removeCamera(camera);
    if (renderTarget)
        renderTarget->setCamera(nullptr);
    releaseObject(camera);
    camera = nullptr;
    // Back to the value the header starts with, which stands for no registered component.
    cameraInputIndex = 0xFF;
}
