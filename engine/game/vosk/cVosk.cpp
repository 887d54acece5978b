/*
 * Sets up and tears down a scene with a third-person character: cameras, render targets, glow,
 * level, light, the armed character with its control script, and the graph links that put their
 * work in order. init loads the level before it calls makeCharacter, because character and weapon
 * are instances of that level, then links the nodes and hands the graph to the solver. During a
 * frame the keys come before the wall probe and the probe before the control component, while the
 * camera follows the character. The destructor takes out links and registrations before it
 * releases the objects they refer to.
 */
#include "engine/game/vosk/cVosk.h"

#include "engine/base/ILightComponent.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cBone.h"
#include "engine/base/cCameraContainer.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLight.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cSkinAnimComponent.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/game/debugHotkeys.h"
#include "engine/game/moduleScene.h"
#include "engine/game/vosk/cCharacterControlScriptComponent.h"
#include "engine/game/vosk/cVoskCharacterControlScript.h"
#include "engine/game/vosk/cVoskCharacterControlScriptInputComponent.h"
#include "engine/game/vosk/cVoskWallProbe.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/IPerspective.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cLoopDependencyNode.h"
#include "engine/kernel/cScheduler.h"
#include "engine/render/IRender.h"
#include "engine/render/c3rdCamera.h"
#include "engine/render/cFreeCamera.h"
#include "engine/window/IWindowComponent.h"

#include <cstdio>
#include <cstring>

namespace {

const glm::vec3 LIGHT_ANGLES(0.8975979f, 2.094395f, 0.0f);
const glm::vec3 LIGHT_POSITION(-2.0f, -0.5f, -1.0f);
const float CHARACTER_START[4] = {6.205f, 12.57f, -66.0f, 1.0f};
// The camera looks from about the height of the character's head.
const glm::vec4 CAMERA_DISPLACEMENT(0.0f, 1.6f, 0.0f, 0.0f);

// The keys are reached through the resource and its script, so this may be called only while the
// resource exists. A null resource or script gives null.
cVoskCharacterControlScriptInputComponent* keysOf(cVoskCharacterControlScriptResource* resource)
{
    auto* script = resource ? static_cast<cVoskCharacterControlScript*>(resource->getScript()) : nullptr;
    return script ? script->getInputComponent() : nullptr;
}

} // namespace

void cVosk::init(const char*, IPerspective* newPerspective, IWindowComponent* newView)
{
    viewTarget = newView ? newView->getRenderTarget() : nullptr;
    cDependencyGraph* graph = dependencyGraph();
    IInput* input = kernelSingleton<IInput>(ClassID::INPUT);
    auto* root = kernelSingleton<IDependencyNode>(ClassID::TIMER);
    auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
    if (auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER))
        shaders->setShaderFolder("shaders");

    // The entry has to be in place before makeCharacter, which creates the control component by
    // this class id.
    if (gKernel)
        gKernel->factory(ClassID::CHARACTER_SCRIPT_COMPONENT) = kernelFactory<cCharacterControlScriptComponent>;
    registerDebugHotkeys(input, DEBUG_HOTKEYS, NUM_DEBUG_HOTKEYS);
    if (newPerspective)
        newPerspective->setWindowSize(1024, 768);

    cameraContainer = kernelNew<cCameraContainer>(ClassID::CAMERA_CONTAINER);
    freeCamera = kernelNew<cFreeCamera>(ClassID::CAMERA_FREE);

    auto* renderer = kernelSingleton<IRender>(ClassID::RENDER);
    // Without a renderer the targets stay null, which is why later uses of the main target check
    // it first.
    auto make = [renderer](uint16_t width, uint16_t height, uint8_t type, const char* name) {
        IRenderTarget* target = renderer ? renderer->createRenderTarget(0, 0, width, height, type) : nullptr;
        if (target)
            target->setName(name);
        return target;
    };
    targets[TARGET_MAIN] = make(1024, 768, IRender::RENDER_TARGET_PLAIN_1, "mainRenderTarget");
    targets[TARGET_SHADOW] = make(4096, 4096, IRender::RENDER_TARGET_SHADOW_MAP, "shadowRenderTarget");
    targets[TARGET_GAUSSIAN1] = make(512, 512, IRender::RENDER_TARGET_PLAIN_9, "glowGaussian1RenderTarget");
    targets[TARGET_GAUSSIAN2] = make(512, 512, IRender::RENDER_TARGET_PLAIN_9, "glowGaussian2RenderTarget");
    targets[TARGET_DOWNSAMPLE] = make(512, 512, IRender::RENDER_TARGET_PLAIN_9, "glowDownsampleRenderTarget");

    if (input && freeCamera && freeCamera->getInputComponent()) {
        // The free camera takes the input for the moment. If the character's keys are registered
        // later, makeCharacter makes those active instead, and the index stored with the camera
        // lets the container switch back.
        const uint8_t index = input->registerInputComponent(freeCamera->getInputComponent(), 0);
        input->setActiveInputComponent(0, index);
        if (cameraContainer)
            cameraContainer->addCamera(freeCamera, index, nullptr);
    }
    glow.build(targets[TARGET_MAIN], targets[TARGET_DOWNSAMPLE], targets[TARGET_GAUSSIAN1], targets[TARGET_GAUSSIAN2],
               viewTarget);
    // The call toggles, so the test keeps it from switching the mode off when it is already on.
    if (!isInputModeToggled())
        toggleInputModeKey(nullptr);

    if (IPhysics* physics = getPhysics()) {
        physics->setTimer(kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER));
        physics->setName("physics");
    }
    // The assertion also serves as the condition, so without a loader the level is loaded with no
    // configuration. The pointer is kept for the destructor to release.
    if (auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER); KV_ASSERT(GAME, loader != NULL)) {
        auto* config = loader->load(LEVEL_CONFIG);
        if (config)
            config->load();
        levelConfig = config;
    }
    // The level's geometry: drawn into the main target, bodies of the physics world.
    IRenderTarget* levelTargets[] = {targets[TARGET_MAIN], nullptr};
    // The list of targets ends at the null entry, so with no main target it is empty.
    level = loadModuleLevel(LEVEL_FILE, levelTargets, nullptr);

    light = makeModuleLight(LIGHT_ANGLES, LIGHT_POSITION);
    // The light's object carries two components that the scene has to know separately, the light
    // and its place in the space partition. The destructor takes both out again.
    if (IObject* lightObject = light ? light->getObject() : nullptr) {
        if (scene) {
            if (auto* component = dynamic_cast<ILightComponent*>(lightObject->getComponent(IObject::LIGHT_COMPONENT_SLOT)))
                scene->addLight(component);
            if (auto* partition = dynamic_cast<cSpacePartitionComponent*>(
                    lightObject->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT)))
                scene->addSpacePartitionComponent(partition, 0);
        }
    }
    if (auto* loop = kernelSingleton<cLoopDependencyNode>(ClassID::LOOPDEPENDENCYNODE))
        loop->setFollowedNode(dynamic_cast<IDependencyNode*>(newPerspective));

    // Needs the level, the main target and the camera container from above, and has to run before
    // the links below, which name the character, its physics component and the camera.
    makeCharacter();

    if (graph) {
        if (IPhysics* physics = getPhysics())
            physics->insert(graph, 1);
        if (physicsCharacter)
            physicsCharacter->insert(graph, 1);
        // The links run from the node that goes first to the one that follows: the character
        // moves, the camera follows it, and the main target is drawn from the camera's new place.
        if (camera) {
            if (character)
                graph->queueLink(character, camera, 1, 0);
            camera->insert(graph, 1);
            if (targets[TARGET_MAIN])
                graph->queueLink(camera, targets[TARGET_MAIN], 1, 0);
        }
        // Comes after makeCharacter because the bones are found through the control component;
        // without one it does nothing.
        linkBones(true);
        if (auto* loop = kernelSingleton<cLoopDependencyNode>(ClassID::LOOPDEPENDENCYNODE))
            loop->insert(graph, 1);
        if (root)
            graph->setRootNode(root);
    }

    // Cameras, character and bones are registered by transform under numbered names such as
    // "camera0" and "bone12". The longest possible name, "bone" with a ten-digit number, takes 15
    // bytes with its terminator and fits the buffer.
    if (auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM)) {
        char name[20];
        for (uint8_t i = 0; cameraContainer && i < cameraContainer->getNumCameras(); ++i) {
            std::snprintf(name, sizeof(name), "camera%d", i);
            if (ICamera* each = cameraContainer->getCamera(i))
                replay->registerTransform(name, each->getTransform());
        }
        if (character)
            replay->registerTransform("character", character->getTransform());
        if (cSkinAnimComponent* skin = control ? control->getSkinAnim() : nullptr)
            for (uint32_t i = 0; i < skin->getBoneCount(); ++i) {
                std::snprintf(name, sizeof(name), "bone%u", i);
                replay->registerTransform(name, skin->getBone(i)->getTransform());
            }
    }

    // The solver receives the graph after the links above are queued, and the scheduler then
    // receives the solver.
    auto* solver = kernelSingleton<IDependencySolver>(ClassID::DEPENDENCY_SOLVER);
    if (solver)
        solver->setGraph(graph);
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->setSolver(solver);
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->update();
    LOG_MSG(GAME, "Vosk running: character %s.", control && control->getSkinAnim() ? "ready" : "missing");
}

void cVosk::makeCharacter()
{
    cDependencyGraph* graph = dependencyGraph();
    IInput* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (level) {
        // Both instances belong to the level: the destructor deletes the weapon through it, and
        // the character goes when the level is unloaded.
        character = level->createInstanceAutoId(level->getObject(CHARACTER_FILE), "character", 0, nullptr);
        weapon = level->createInstanceAutoId(level->getObject(WEAPON_FILE), "weapon", 0, nullptr);
    }
    IObject* skinned = character;
    // The skin animation sits on the character itself or on the second of exactly two children. It
    // is looked up before the weapon is added as a further child, since that changes the count.
    if (character && !character->getComponent(IObject::SKINANIM_COMPONENT_SLOT)) {
        auto* otmp = dynamic_cast<cObjectTreeComponent*>(character->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
        KV_ASSERT(GAME, otmp != NULL && otmp->getNChild() == 2);
        skinned = otmp && otmp->getNChild() == 2 ? otmp->getChild(1) : nullptr;
    }
    auto* skinAnim = skinned ? dynamic_cast<cSkinAnimComponent*>(skinned->getComponent(IObject::SKINANIM_COMPONENT_SLOT))
                             : nullptr;
    KV_ASSERT(GAME, skinAnim != NULL);

    // The weapon in the right hand: a child of the character that rides on the hand's bone.
    if (character && weapon) {
        auto* tree = dynamic_cast<cObjectTreeComponent*>(character->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
        // A character that carries its own skin animation may have no tree yet, and the weapon
        // needs one to hang in.
        if (!tree) {
            tree = kernelNew<cObjectTreeComponent>(ClassID::OBJECT_TREE_COMPONENT);
            character->setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
        }
        if (tree)
            tree->addChild(weapon);
        // The tree makes the weapon a child of the character, while the transform's parent makes
        // it move with the hand. If no bone bears the name, the weapon is still a child but
        // follows no bone.
        for (uint32_t i = 0; skinAnim && i < skinAnim->getBoneCount(); ++i)
            if (cBone* bone = skinAnim->getBone(i); bone && bone->getObjectName() &&
                                                    std::strcmp(bone->getObjectName(), WEAPON_BONE) == 0)
                weapon->getTransform()->setParent(bone->getTransform());
    }

    // The physics component is created by class id and then cast, so a component of another kind
    // leaves physicsCharacter null and the character without physics.
    physicsCharacter = character ? dynamic_cast<ICharacterPhysicsComponent*>(
                                       newPhysicsComponent(ClassID::PHYSICS_CHARACTER_COMPONENT))
                                 : nullptr;
    if (physicsCharacter) {
        character->setComponent(IObject::PHYSICS_COMPONENT_SLOT, physicsCharacter);
        physicsCharacter->setPosition(CHARACTER_START);
    }

    camera = kernelNew<c3rdCamera>(ClassID::CAMERA_3RD);
    if (camera) {
        camera->setName("3rd Person Camera");
        if (character)
            camera->setObject(character);
        camera->setDisplacement(CAMERA_DISPLACEMENT);
        if (targets[TARGET_MAIN])
            targets[TARGET_MAIN]->setCamera(camera);
        if (input && camera->getInputComponent())
            input->registerInputComponent(camera->getInputComponent(), 0);
        // No input index goes with this camera, unlike the free one. The container's default
        // index, set below, is that of the character's keys.
        if (cameraContainer)
            cameraContainer->addCamera(camera, IInput::NONE, nullptr);
    }

    // The resource comes first because both the keys and the control component's script are taken
    // from it.
    resource = new cVoskCharacterControlScriptResource;
    control = kernelNew<cCharacterControlScriptComponent>(ClassID::CHARACTER_SCRIPT_COMPONENT);
    cVoskCharacterControlScriptInputComponent* keys = keysOf(resource);
    if (control) {
        control->setName("voskControlScriptComponent");
        control->setCamera(camera);
        // The control component has no parameter block before this call, so it must come before
        // the probe asks for the environment below.
        control->setResource(resource);
        control->setPhysicsCharacterComponent(physicsCharacter);
        if (character)
            character->setComponent(IObject::SCRIPT_COMPONENT_SLOT, control);
        // The links are made from the component's script and object, so the component is inserted
        // after the resource is set and after it is attached to the character.
        if (graph)
            control->insert(graph, 1);
    }
    // The probe is created even without a character or control component, so that the links below
    // have a node to name. It belongs to this class, and the destructor deletes it.
    probe = new cVoskWallProbe;
    probe->setCharacter(character, physicsCharacter);
    probe->setCamera(camera);
    probe->setEnvironment(control ? control->getEnvironment() : nullptr);
    if (keys) {
        keys->setName("character inputComponent");
        keys->setCamera(camera);
        if (input) {
            const uint8_t index = input->registerInputComponent(keys, 0);
            // The character takes the keys; the camera container can hand them to the free camera.
            input->setActiveInputComponent(0, index);
            if (cameraContainer)
                cameraContainer->setDefaultInputIndex(index);
        }
        if (graph) {
            keys->insert(graph, 1);
            // This order lets the control component work with the keys and wall values of the same
            // frame. Without the links the solver would be free to run it before the probe.
            graph->queueLink(keys, probe, 1, 0);
            if (control)
                graph->queueLink(probe, control, 1, 0);
        }
    }
}

// The skin animation component links only the first bone: each further bone follows its parent,
// so that the whole skeleton moves every frame. Unlinking also takes out the skin animation's own
// links, which it keeps when its object goes.
void cVosk::linkBones(bool on)
{
    cDependencyGraph* graph = dependencyGraph();
    cSkinAnimComponent* skin = control ? control->getSkinAnim() : nullptr;
    if (!graph || !skin)
        return;
    // These two links are not queued in this method, which is why only the removal deals with
    // them.
    if (!on) {
        graph->removeLink(gKernel ? static_cast<IDependencyNode*>(gKernel->instance(ClassID::TIMER)) : nullptr, skin);
        if (skin->getBoneCount() > 0)
            graph->removeLink(skin, skin->getBone(0));
    }
    for (uint32_t i = 0; i < skin->getBoneCount(); ++i) {
        cBone* bone = skin->getBone(i);
        auto* tree = bone ? dynamic_cast<cObjectTreeComponent*>(bone->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT))
                          : nullptr;
        // Children that are not bones are passed over. Adding and removing walk the same trees, so
        // a bone taken off its parent between the two calls would leave its link behind in the
        // graph.
        for (uint16_t c = 0; tree && c < tree->getNChild(); ++c)
            if (auto* child = dynamic_cast<cBone*>(tree->getChild(c))) {
                if (on)
                    graph->queueLink(bone, child, 1, 0);
                else
                    graph->removeLink(bone, child);
            }
    }
}

// The order of the steps matters here: several objects are found through others, so each has to be
// used before the one that leads to it is released.
cVosk::~cVosk()
{
    cDependencyGraph* graph = dependencyGraph();
    IInput* input = kernelSingleton<IInput>(ClassID::INPUT);
    auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
    // The entries refer to the transforms of cameras, character and bones, all of which go further
    // down.
    if (auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM))
        replay->unregisterAllEntries();
    if (IPhysics* physics = getPhysics(); physics && graph)
        physics->remove(graph);
    // Has to run while the control component lives, since the skeleton is reached through it.
    linkBones(false);

    // Fetched once, before the resource is deleted; the pointer must not be used after that point.
    cVoskCharacterControlScriptInputComponent* keys = keysOf(resource);
    if (graph && keys) {
        keys->remove(graph);
        graph->removeLink(keys, probe);
        if (control)
            graph->removeLink(probe, control);
    }
    // The input system must drop both components before the script and the free camera that supply
    // them are gone.
    if (input) {
        if (keys)
            input->unregisterInputComponent(keys);
        if (freeCamera && freeCamera->getInputComponent())
            input->unregisterInputComponent(freeCamera->getInputComponent());
    }
    delete probe;
    probe = nullptr;
    // Detached first, so that the character is not left with a pointer to a released component
    // when the level deletes it later.
    if (character && control)
        character->removeComponent(IObject::SCRIPT_COMPONENT_SLOT);
    // The control component goes before the resource, because its destructor still ends the script
    // that came from there.
    releaseObject(control);
    control = nullptr;
    delete resource;
    resource = nullptr;
    // Only the graph node is taken out here. The component itself stays in the character's slot,
    // and the pointer is cleared after the level is unloaded.
    if (graph && physicsCharacter)
        physicsCharacter->remove(graph);

    // The camera lets go of the character before the character goes with the level.
    if (cameraContainer) {
        cameraContainer->removeCamera(camera);
        cameraContainer->removeCamera(freeCamera);
        releaseObject(cameraContainer);
        cameraContainer = nullptr;
    }
    // The links and the main target's pointer to the camera are cleared before the camera is
    // released, as either would otherwise refer to a dead object.
    if (camera) {
        if (graph) {
            if (character)
                graph->removeLink(character, camera);
            camera->remove(graph);
            if (targets[TARGET_MAIN])
                graph->removeLink(camera, targets[TARGET_MAIN]);
        }
        if (targets[TARGET_MAIN])
            targets[TARGET_MAIN]->setCamera(nullptr);
        releaseObject(camera);
        camera = nullptr;
    }
    releaseObject(freeCamera);
    freeCamera = nullptr;
    // The weapon leaves the hand and the character before they go.
    if (weapon) {
        // The hand's bone belongs to the character's skeleton, so the transform is freed from it
        // while the skeleton still exists.
        weapon->getTransform()->setParent(nullptr);
        if (auto* tree = character ? dynamic_cast<cObjectTreeComponent*>(
                                         character->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT))
                                   : nullptr)
            tree->removeChild(weapon);
        if (level)
            level->deleteInstance(weapon);
        weapon = nullptr;
    }
    // The character is an instance of the level and ends with it, so the pointers to it and to its
    // physics component are cleared together.
    unloadModuleLevel(level);
    level = nullptr;
    character = nullptr;
    physicsCharacter = nullptr;

    // The scene has to forget both components while the light's object can still be asked for
    // them.
    if (IObject* lightObject = light ? light->getObject() : nullptr; lightObject && scene) {
        scene->removeLight(lightObject->getComponent(IObject::LIGHT_COMPONENT_SLOT));
        if (auto* partition = dynamic_cast<cSpacePartitionComponent*>(
                lightObject->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT)))
            scene->removeSpacePartitionComponent(partition);
    }
    releaseObject(light);
    light = nullptr;
    releaseObject(levelConfig);
    levelConfig = nullptr;
    if (auto* loop = kernelSingleton<cLoopDependencyNode>(ClassID::LOOPDEPENDENCYNODE); loop && graph)
        loop->remove(graph);
    // The glow was built on these render targets, so it goes before they are released.
    glow.destroy();
    // The loop variable is a reference to the pointer, so that setting it to null clears the entry
    // in the array and not a copy.
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
        for (IRenderTarget*& target : targets) {
            if (target)
                renderer->releaseRenderTarget(target);
            target = nullptr;
        }
}
