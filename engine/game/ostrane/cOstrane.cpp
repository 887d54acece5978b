/*
 * Shows a ship level through an intermediate picture. The follow camera's view of the level is
 * drawn into a render target of its own, and a display puts that target on a quad in the window's
 * view. init builds cameras, target, display, light and level, then gives the ship a script and
 * that script's input component. Graph links put the ship before the follow camera and the camera
 * before its target, and the quad before the view. The destructor takes the parts out of the
 * graph, scene and input system before it releases them.
 */
#include "engine/game/ostrane/cOstrane.h"

#include "engine/base/IObject.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptSystem.h"
#include "engine/base/cDisplayObject.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLight.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/base/ILightComponent.h"
#include "engine/game/debugHotkeys.h"
#include "engine/game/moduleScene.h"
#include "engine/game/ostrane/cOstraneAnubisScript.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IPerspective.h"
#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cLoopDependencyNode.h"
#include "engine/render/IRender.h"
#include "engine/render/cDisplay.h"
#include "engine/render/cFixedCamera.h"
#include "engine/render/cFollowCamera.h"
#include "engine/window/IWindowComponent.h"

namespace {

// Radians, about 51.4 and 120 degrees; makeModuleLight turns them into a rotation matrix.
const glm::vec3 LIGHT_ANGLES(0.8975979f, 2.094395f, 0.0f);
const glm::vec3 LIGHT_POSITION(-2.0f, -0.5f, -1.0f);

} // namespace

void cOstrane::init(const char*, IPerspective* newPerspective, IWindowComponent* newView)
{
    // The launcher has installed every module already: installing them again would replace the
    // renderer, the scene and every other live singleton.
    cDependencyGraph* graph = dependencyGraph();
    IInput* input = kernelSingleton<IInput>(ClassID::INPUT);
    auto* renderer = kernelSingleton<IRender>(ClassID::RENDER);
    auto* root = kernelSingleton<IDependencyNode>(ClassID::TIMER);
    viewTarget = newView ? newView->getRenderTarget() : nullptr;
    if (auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER))
        shaders->setShaderFolder("shaders");

    if (input) {
        input->registerHotkey(0, quitKey, debugKey::ESC, 0, IInput::EVENT_PRESS, nullptr);
        input->registerHotkey(0, reloadShadersKey, debugKey::F9, 0, IInput::EVENT_PRESS, nullptr);
    }

    auto* fixed = kernelNew<cFixedCamera>(ClassID::CAMERA_FIXED);
    fixedCamera = fixed;
    followCamera = kernelNew<cFollowCamera>(ClassID::CAMERA_FOLLOW);
    if (fixed) {
        // The direction set below is the origin minus this position: (0, 0, 0) - (0, 0, 8) = (0,
        // 0, -8).
        fixed->setPosition(glm::vec4(0.0f, 0.0f, 8.0f, 1.0f));
        // Looking at the origin.
        fixed->setViewDirection(glm::vec4(0.0f, 0.0f, -8.0f, 0.0f));
    }

    // The level is drawn into this 800 by 600 target and not straight into the window. It stays
    // null without a renderer, and the later steps test for that. It goes back through the
    // renderer's releaseRenderTarget, not releaseObject.
    mainTarget = renderer ? renderer->createRenderTarget(0, 0, 800, 600, IRender::RENDER_TARGET_PLAIN_1) : nullptr;
    if (mainTarget)
        mainTarget->setCamera(followCamera);
    // This input component is active only until the ship's is registered further down and takes
    // over scope 0. If the script resource offers none, this one stays active.
    if (input && fixedCamera && fixedCamera->getInputComponent())
        input->setActiveInputComponent(0, input->registerInputComponent(fixedCamera->getInputComponent(), 0));

    display = kernelNew<IDisplay>(ClassID::DISPLAY);
    if (display) {
        if (mainTarget)
            display->addRenderTarget(mainTarget);
        if (auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER))
            display->setShader(shaders->getShader("flatdisplay"));
        display->setRenderState(2);
        // The quad is part of the display's own object, so the destructor has to take it out of
        // viewTarget before it releases the display.
        auto* quad = dynamic_cast<IRenderComponent*>(
            display->getDisplayObject()->getComponent(IObject::RENDER_COMPONENT_SLOT));
        if (quad && viewTarget)
            viewTarget->addRenderComponent(quad);
        // The ship's picture is drawn before the view shows it.
        if (graph) {
            display->getDisplayObject()->insert(graph, 1);
            if (quad && viewTarget)
                graph->queueLink(quad, viewTarget, 1, 0);
        }
    }

    light = makeModuleLight(LIGHT_ANGLES, LIGHT_POSITION);
    if (auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER)) {
        if (followCamera && viewTarget)
            scene->addCamera(followCamera, viewTarget);
        if (auto* lightComponent = light ? dynamic_cast<ILightComponent*>(
                                               light->getObject()->getComponent(IObject::LIGHT_COMPONENT_SLOT))
                                         : nullptr)
            scene->addLight(lightComponent);
    }
    // The same timer node becomes the graph's root at the end of init.
    if (fixedCamera)
        fixedCamera->setTimer(root);
    if (auto* loop = kernelSingleton<cLoopDependencyNode>(ClassID::LOOPDEPENDENCYNODE); loop && graph) {
        // A sideways cast between two interfaces. It gives null when there is no perspective or
        // when it is not a dependency node, and that null is passed on.
        loop->setFollowedNode(dynamic_cast<IDependencyNode*>(newPerspective));
        loop->insert(graph, 1);
    }

    // The ship and the asteroid field around it.
    IRenderTarget* targets[] = {mainTarget, nullptr};
    // The list ends at its null entry, so without a mainTarget it is simply empty. No scene
    // manager is passed, which leaves this level without culling.
    level = loadModuleLevel(LEVEL_FILE, targets, nullptr);
    // The ship belongs to the level. It is never released on its own and goes when the level is
    // unloaded.
    ship = findModuleObject(level, SHIP_NAME);
    // The destructor tests the same three pointers before it removes these links, so the two
    // conditions have to change together.
    if (ship && followCamera && graph) {
        graph->queueLink(ship, followCamera, 1, 0);
        // The cast holds because init filled followCamera from kernelNew<cFollowCamera>.
        static_cast<cFollowCamera*>(followCamera)->setObject(ship);
        if (mainTarget)
            graph->queueLink(followCamera, mainTarget, 1, 0);
    }

    scriptComponent = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    auto* scriptSystem = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM);
    if (scriptComponent && scriptSystem)
        scriptSystem->addScriptComponent(scriptComponent);
    resource = new cOstraneAnubisScriptResource;
    if (scriptComponent)
        scriptComponent->setResource(resource);
    // The input component comes from the resource, so the resource must live for as long as the
    // component is registered or sits on the ship.
    IInputComponent* shipInput = resource->getInputComponent();
    if (ship) {
        // The ship only borrows these two components. The destructor empties both slots before the
        // level goes, because the script component and the resource are freed separately.
        ship->setComponent(IObject::SCRIPT_COMPONENT_SLOT, scriptComponent);
        ship->setComponent(IObject::INPUT_COMPONENT_SLOT, shipInput);
    }
    if (input && shipInput)
        input->setActiveInputComponent(0, input->registerInputComponent(shipInput, 0));
    // Inserted only when there is a ship, and removed under the same test.
    if (scriptComponent && graph && ship)
        scriptComponent->insert(graph, 1);

    if (graph && root)
        graph->setRootNode(root);
    LOG_MSG(GAME, "Ostrane running: ship %s.", ship ? "ready" : "missing");
}

// The script goes first because it is attached to the ship, then the follow camera and the level,
// then the light and the display. The fixed camera and the render target come last.
cOstrane::~cOstrane()
{
    cDependencyGraph* graph = dependencyGraph();
    IInput* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (scriptComponent) {
        if (graph && ship)
            scriptComponent->remove(graph);
        if (ship) {
            ship->removeComponent(IObject::SCRIPT_COMPONENT_SLOT);
            ship->removeComponent(IObject::INPUT_COMPONENT_SLOT);
        }
        releaseObject(scriptComponent);
    }
    // Has to come before the delete below, since the component is obtained from the resource.
    if (input && resource)
        input->unregisterInputComponent(resource->getInputComponent());
    delete resource;
    if (graph && ship && followCamera) {
        graph->removeLink(ship, followCamera);
        if (mainTarget)
            graph->removeLink(followCamera, mainTarget);
    }
    // The follow camera lets go of the ship before the ship goes with the level.
    auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
    if (scene && followCamera && viewTarget)
        scene->removeCamera(followCamera, viewTarget);
    // The target outlives the follow camera by several steps, so it must not keep pointing at it.
    if (mainTarget)
        mainTarget->setCamera(nullptr);
    releaseObject(followCamera);
    followCamera = nullptr;
    // From here on ship points at an object that went with its level, so nothing below may use it.
    // A null level is accepted.
    unloadModuleLevel(level);

    // The scene drops the light component while the light's object still exists to supply it.
    if (scene && light && light->getObject())
        scene->removeLight(light->getObject()->getComponent(IObject::LIGHT_COMPONENT_SLOT));
    releaseObject(light);
    if (display) {
        auto* quad = dynamic_cast<IRenderComponent*>(
            display->getDisplayObject()->getComponent(IObject::RENDER_COMPONENT_SLOT));
        if (graph) {
            if (quad && viewTarget)
                graph->removeLink(quad, viewTarget);
            display->getDisplayObject()->remove(graph);
            display->remove(graph);
        }
        if (quad && viewTarget)
            viewTarget->removeRenderComponent(quad);
        releaseObject(display);
    }
    if (input && fixedCamera && fixedCamera->getInputComponent())
        input->unregisterInputComponent(fixedCamera->getInputComponent());
    // Comes after the display's release, because the display was given this target to show.
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER); renderer && mainTarget)
        renderer->releaseRenderTarget(mainTarget);
    releaseObject(fixedCamera);
    // The loop node is a shared singleton, so it is taken out of the graph but not released.
    if (auto* loop = kernelSingleton<cLoopDependencyNode>(ClassID::LOOPDEPENDENCYNODE); loop && graph)
        loop->remove(graph);
}
