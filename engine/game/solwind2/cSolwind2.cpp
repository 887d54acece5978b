/*
 * Builds a driving scene from the engine's parts and takes it down again. init makes targets,
 * cameras, lights, level, car and wheel effects in that order, since later steps use pointers that
 * earlier ones left in members. The links it queues put the keys, the control component, the car,
 * the chassis, the follow camera and the main target in sequence; then the graph goes to the
 * solver and the solver to the scheduler. The destructor takes links and registrations away before
 * the objects they refer to, and releases the render targets last.
 */
#include "engine/game/solwind2/cSolwind2.h"

#include "engine/base/ILightComponent.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptSystem.h"
#include "engine/base/cCameraContainer.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cDisplayObject.h"
#include "engine/base/cKvoCarLoader.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLight.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/cVolumeTextureLoader.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/game/debugHotkeys.h"
#include "engine/game/moduleScene.h"
#include "engine/game/solwind2/cCarControlScriptComponent.h"
#include "engine/game/solwind2/cSolwind2CarControlScript.h"
#include "engine/game/solwind2/cSolwind2CarControlScriptInputComponent.h"
#include "engine/game/solwind2/cSolwind2EmitterScripts.h"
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
#include "engine/render/cCameraSunCascaded_v2.h"
#include "engine/render/cCubemapCamera.h"
#include "engine/render/cDisplay.h"
#include "engine/render/cFixedCamera.h"
#include "engine/render/cFollowCamera.h"
#include "engine/render/cFreeCamera.h"
#include "engine/render/cParticleEmitter.h"
#include "engine/render/cWheelCamera.h"
#include "engine/sound/ISound.h"
#include "engine/window/IWindowComponent.h"

#include <cstdio>

namespace {

// The car's handling: a light car whose torques (80 at rest, up to 720 rolling) move it briskly.
constexpr float CAR_MASS = 150.0f;
constexpr float WHEEL_RADIUS = 0.35f;
constexpr float WHEELBASE = 2.4f;
constexpr float TRACK = 1.5f;
constexpr float SUSPENSION_DAMPER = 900.0f;
// Under a gravity of 9.81 each of four wheels carries about 368, which a linear spring of this
// stiffness takes up in about 0.04 of the 0.2 travel.
constexpr float SUSPENSION_SPRING = 9000.0f;
constexpr float SUSPENSION_TRAVEL = 0.2f;
constexpr float TYRE_GRIP = 1.4f;

// Entry i is the place of point light i, and entry i of the colour table below is its colour, so
// the two must stay in step.
const float POINT_LIGHT_PLACES[3][3] = {{-80.0f, 80.0f, -80.0f}, {-60.0f, 26.0f, 43.0f}, {38.0f, 72.0f, 56.0f}};
const float POINT_LIGHT_COLOURS[3][4] = {{0.99609375f, 0.9609375f, 0.7265625f, 1.0f},
                                         {0.18359375f, 0.3984375f, 0.51953125f, 1.0f},
                                         {0.6875f, 0.83203125f, 0.91796875f, 1.0f}};

ILightComponent* lightComponentOf(cLight* light)
{
    // Null for a missing light, a light without an object or a component of another type; callers
    // test for it.
    IObject* object = light ? light->getObject() : nullptr;
    return object ? dynamic_cast<ILightComponent*>(object->getComponent(IObject::LIGHT_COMPONENT_SLOT)) : nullptr;
}

} // namespace

IObject* cSolwind2::getSmokeObject(int wheel) const
{
    // makeWheelEffects fills wheels 0 and 2 only, so 1 and 3 give null here just like a number out
    // of range.
    return wheel >= 0 && wheel < 4 && smoke[wheel].emitter ? smoke[wheel].emitter->getObject() : nullptr;
}

IObject* cSolwind2::getSkidMarkObject(int wheel) const
{
    return wheel >= 0 && wheel < 4 && skidMarks[wheel].emitter ? skidMarks[wheel].emitter->getObject() : nullptr;
}

void cSolwind2::init(const char*, IPerspective* newPerspective, IWindowComponent* newView)
{
    perspectiveCopy = newPerspective;
    // A game without a view has no view target; the glow is then built with null as its last
    // target.
    viewTarget = newView ? newView->getRenderTarget() : nullptr;
    cDependencyGraph* graph = dependencyGraph();
    IInput* input = kernelSingleton<IInput>(ClassID::INPUT);
    auto* root = kernelSingleton<IDependencyNode>(ClassID::TIMER);
    auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
    if (auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER))
        shaders->setShaderFolder("shaders");

    // Must come before the kernelNew for this id below, which gets the car's component from this
    // factory.
    if (gKernel)
        gKernel->factory(ClassID::CAR_SCRIPT_COMPONENT) = kernelFactory<cCarControlScriptComponent>;
    registerDebugHotkeys(input, DEBUG_HOTKEYS, NUM_DEBUG_HOTKEYS);

    makeTargetsAndCameras(input);
    // Needs the targets just made; the destructor destroys the glow before it releases them.
    glow.build(targets[TARGET_MAIN], targets[TARGET_DOWNSAMPLE], targets[TARGET_GAUSSIAN1], targets[TARGET_GAUSSIAN2],
               viewTarget);

    if (auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER); KV_ASSERT(GAME, loader != NULL)) {
        if (IConfigResource* followConfig = loader->load(FOLLOW_CAMERA_CONFIG)) {
            // The configuration is loaded into the follow camera, so the camera has to be set as
            // its base first. It is released at once, while the level's configuration stays held
            // until the destructor.
            followConfig->setBase(cameras[CAMERA_FOLLOW]);
            followConfig->load();
            releaseObject(followConfig);
        }
    }
    // The call flips a mode, so it is made only when the mode is not on yet; an unconditional call
    // could switch it off.
    if (!isInputModeToggled())
        toggleInputModeKey(nullptr);

    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND)) {
        sound->setSoundDirectory("Sound");
        // The sound system plays cues of "sound.xml"; it takes no bank.
        sound->setSoundBank(nullptr);
        sound->init();
        // Lets kill close the sound system only if it was opened here, and only once.
        soundOpen = true;
    }

    makeLights();
    if (scene) {
        // Four pairs: the free and the follow camera, each into the main and the depth target. The
        // destructor removes the same pairs, so both loops must change together.
        for (int target : {TARGET_MAIN, TARGET_DEPTH})
            for (int camera : {CAMERA_FREE, CAMERA_FOLLOW})
                if (cameras[camera] && targets[target])
                    scene->addCamera(cameras[camera], targets[target]);
        if (ILightComponent* component = lightComponentOf(light))
            scene->addLight(component);
        // All four lights enter the space partition, but only the first one is added as a light
        // above.
        for (cLight* each : {light, pointLights[0], pointLights[1], pointLights[2]})
            if (IObject* object = each ? each->getObject() : nullptr)
                if (auto* partition = dynamic_cast<cSpacePartitionComponent*>(
                        object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT)))
                    scene->addSpacePartitionComponent(partition, 0);
    }
    if (cameras[CAMERA_FIXED])
        cameras[CAMERA_FIXED]->setTimer(root);

    // The level's look applies to the renderer; its geometry comes from the kvl beside it.
    if (auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER)) {
        auto* config = loader->load(LEVEL_CONFIG);
        if (config)
            config->load();
        levelConfig = config;
    }
    IRenderTarget* levelTargets[] = {targets[TARGET_MAIN], targets[TARGET_DEPTH], nullptr};
    level = loadModuleLevel(LEVEL_FILE, levelTargets, scene);

    // Plain new: this class owns the resource and deletes it after the component that uses it.
    carResource = new cSolwind2CarControlScriptResource;
    carControl = kernelNew<cCarControlScriptComponent>(ClassID::CAR_SCRIPT_COMPONENT);
    if (carControl) {
        // Gives the component its parameter block, which makeWheelEffects needs for storing the
        // emitter switches.
        carControl->setResource(carResource);
        carControl->setName("carControlScriptComponent");
    }
    // The car needs the level and the control component; the effects in turn need the car's
    // wheels.
    makeCar();
    makeWheelEffects();
    // The point lights stay out of the scene manager's point-light list: it does not light with
    // them and reports each object it adds or shows while it holds any.

    IObject* chassis = car ? car->getChassisObject() : nullptr;
    if (targets[TARGET_SHADOW])
        targets[TARGET_SHADOW]->setCamera(cameras[CAMERA_SUN]);
    // Without a car the follow, wheel and cube cameras stay out of the graph.
    if (chassis && graph) {
        // The depth target comes after the chassis in the graph, so it shows the car where it
        // stands in this frame.
        if (targets[TARGET_DEPTH])
            graph->queueLink(chassis, targets[TARGET_DEPTH], 1, 0);
        if (cameras[CAMERA_SUN])
            cameras[CAMERA_SUN]->insert(graph, 1);
        static_cast<cFollowCamera*>(cameras[CAMERA_FOLLOW])->setObject(chassis);
        static_cast<cWheelCamera*>(cameras[CAMERA_WHEEL])->setObject(chassis);
        static_cast<cCubemapCamera*>(cameras[CAMERA_CUBE])->setObject(chassis);
        if (scene && targets[TARGET_MAIN])
            scene->addCamera(cameras[CAMERA_WHEEL], targets[TARGET_MAIN]);
        // Together with the last link of this block the order is chassis, follow camera, main
        // target, so the picture shows the car and the camera at the same moment.
        graph->queueLink(chassis, cameras[CAMERA_FOLLOW], 1, 0);
        graph->queueLink(chassis, cameras[CAMERA_CUBE], 1, 0);
        for (int camera : {CAMERA_FOLLOW, CAMERA_WHEEL, CAMERA_CUBE})
            cameras[camera]->insert(graph, 1);
        // The main target is drawn after the camera that looks into it has moved.
        graph->queueLink(cameras[CAMERA_FOLLOW], targets[TARGET_MAIN], 1, 0);
    }

    cameraContainer = kernelNew<cCameraContainer>(ClassID::CAMERA_CONTAINER);
    if (cameraContainer) {
        cameraContainer->setSpacePartitionManager(scene);
        cameraContainer->addRenderTarget(targets[TARGET_MAIN]);
        cameraContainer->addRenderTarget(targets[TARGET_DEPTH]);
        for (int camera : {CAMERA_FOLLOW, CAMERA_WHEEL, CAMERA_FREE})
            cameraContainer->addCamera(cameras[camera], IInput::NONE, nullptr);
    }

    if (IPhysics* physics = getPhysics(); physics && graph) {
        physics->setTimer(kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER));
        physics->insert(graph, 1);
        physics->setName("physics");
    }

    // The key map belongs to the script, so it is fetched through the resource and has to leave
    // the graph and the input system before the resource is deleted.
    auto* script = static_cast<cSolwind2CarControlScript*>(carResource->getScript());
    if (cSolwind2CarControlScriptInputComponent* keys = script ? script->getInputComponent() : nullptr) {
        if (graph)
            keys->insert(graph, 1);
        keys->setName("car inputComponent");
        if (input) {
            const uint8_t index = input->registerInputComponent(keys, 0);
            if (cameraContainer)
                cameraContainer->setDefaultInputIndex(index);
            // Activated after the components of the fixed and free cameras, which
            // makeTargetsAndCameras activated with the same first argument.
            input->setActiveInputComponent(0, index);
        }
        // Puts the key values before the control component's turn in the graph.
        if (graph && carControl)
            graph->queueLink(keys, carControl, 1, 0);
    }

    if (auto* loop = kernelSingleton<cLoopDependencyNode>(ClassID::LOOPDEPENDENCYNODE); loop && graph) {
        // The perspective is followed only if it is also a dependency node; otherwise the cast
        // hands over null.
        loop->setFollowedNode(dynamic_cast<IDependencyNode*>(newPerspective));
        loop->insert(graph, 1);
    }
    if (auto* wheelCamera = static_cast<cWheelCamera*>(cameras[CAMERA_WHEEL])) {
        wheelCamera->setMountPoint(glm::vec4(-0.72f, -0.1f, 0.922f, 1.0f));
        wheelCamera->setViewDirection(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    }
    if (graph && root)
        graph->setRootNode(root);
    // Comes after the car, the effects and the camera container, because it registers the
    // transforms they hold.
    registerReplay();

    // The solver and the scheduler get the graph only after all the link calls above.
    auto* solver = kernelSingleton<IDependencySolver>(ClassID::DEPENDENCY_SOLVER);
    if (solver)
        solver->setGraph(graph);
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->setSolver(solver);
    // Brought up to date last, so that the time spent loading lies before this point.
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->update();
    LOG_MSG(GAME, "Solwind2 running: car %s.", car ? "ready" : "missing");
}

void cSolwind2::makeTargetsAndCameras(IInput* input)
{
    // The loop fills slots 0 to 4 in this order, so it has to agree with the CAMERA_ constants;
    // the cube camera gets its slot further down.
    static const ClassID CAMERA_KINDS[] = {ClassID::CAMERA_FIXED, ClassID::CAMERA_FREE, ClassID::CAMERA_FOLLOW,
                                           ClassID::CAMERA_SUN, ClassID::CAMERA_WHEEL};
    for (int i = 0; i < 5; ++i)
        cameras[i] = kernelNew<cCameraBase>(CAMERA_KINDS[i]);
    if (auto* fixed = dynamic_cast<cFixedCamera*>(cameras[CAMERA_FIXED])) {
        fixed->setPosition(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        fixed->setViewDirection(glm::vec4(0.0f));
    }
    auto* renderer = kernelSingleton<IRender>(ClassID::RENDER);
    // Every target comes from here, and without a renderer each one is null.
    auto make = [renderer](uint16_t width, uint16_t height, uint8_t type) {
        return renderer ? renderer->createRenderTarget(0, 0, width, height, type) : nullptr;
    };
    targets[TARGET_MAIN] = make(1360, 768, IRender::RENDER_TARGET_PLAIN_1);
    if (targets[TARGET_MAIN])
        targets[TARGET_MAIN]->setCamera(cameras[CAMERA_FOLLOW]);

    // NONE stays in place when the input system, the camera or its input component is absent.
    uint8_t fixedIndex = IInput::NONE, freeIndex = IInput::NONE;
    if (input) {
        if (cameras[CAMERA_FIXED] && cameras[CAMERA_FIXED]->getInputComponent())
            fixedIndex = input->registerInputComponent(cameras[CAMERA_FIXED]->getInputComponent(), 0);
        if (cameras[CAMERA_FREE] && cameras[CAMERA_FREE]->getInputComponent())
            freeIndex = input->registerInputComponent(cameras[CAMERA_FREE]->getInputComponent(), 0);
    }
    // The glow works on 512 by 512, or 262144 pixels, about a quarter of the main target's
    // 1044480.
    for (int target : {TARGET_DOWNSAMPLE, TARGET_GAUSSIAN1, TARGET_GAUSSIAN2})
        targets[target] = make(512, 512, IRender::RENDER_TARGET_PLAIN_9);
    targets[TARGET_SHADOW] = make(1360, 768, IRender::RENDER_TARGET_SHADOW_MAP);
    // Same size and same camera as the main target, so a pixel here has the depth of the same
    // pixel there; the smoke uses it.
    targets[TARGET_DEPTH] = make(1360, 768, IRender::RENDER_TARGET_FLOAT1);
    if (targets[TARGET_DEPTH])
        targets[TARGET_DEPTH]->setCamera(cameras[CAMERA_FOLLOW]);
    if (input) {
        input->setActiveInputComponent(0, fixedIndex);
        input->setActiveInputComponent(0, freeIndex);
    }

    cameras[CAMERA_CUBE] = kernelNew<cCameraBase>(ClassID::CAMERA_CUBEMAP);
    targets[TARGET_CUBE] = make(1024, 1024, IRender::RENDER_TARGET_CUBE);
    if (targets[TARGET_CUBE])
        targets[TARGET_CUBE]->setCamera(cameras[CAMERA_CUBE]);
    static const struct {
        int target;
        const char* name;
    } NAMES[] = {{TARGET_GAUSSIAN1, "glowGaussian1RenderTarget"},
                 {TARGET_GAUSSIAN2, "glowGaussian2RenderTarget"},
                 {TARGET_DOWNSAMPLE, "glowDownsampleRenderTarget"},
                 {TARGET_DEPTH, "depth render target"},
                 {TARGET_SHADOW, "shadow render target"}};
    for (const auto& entry : NAMES)
        if (targets[entry.target])
            targets[entry.target]->setName(entry.name);
    // The sun's cascades follow what the follow camera sees.
    if (auto* sun = dynamic_cast<cCameraSunCascaded_v2*>(cameras[CAMERA_SUN]))
        sun->setMainCamera(cameras[CAMERA_FOLLOW]);
}

void cSolwind2::makeLights()
{
    light = makeModuleLight(glm::vec3(3.14f, 0.0f, 0.0f), glm::vec3(0.0f));
    for (int i = 0; i < 3; ++i) {
        // A point light that could not be made leaves a gap; the others are still placed.
        pointLights[i] = kernelNew<cLight>(ClassID::POINT_LIGHT);
        IObject* object = pointLights[i] ? pointLights[i]->getObject() : nullptr;
        if (!object)
            continue;
        const float* at = POINT_LIGHT_PLACES[i];
        object->getTransform()->setPosition(glm::vec4(at[0], at[1], at[2], 1.0f));
        if (ILightComponent* component = lightComponentOf(pointLights[i]))
            component->setColor(POINT_LIGHT_COLOURS[i]);
    }
    // Depends on makeTargetsAndCameras having run, as the sun camera has to exist to be given its
    // light.
    if (auto* sun = dynamic_cast<cCameraSunCascaded_v2*>(cameras[CAMERA_SUN]))
        sun->setLight(lightComponentOf(light));
}

void cSolwind2::makeCar()
{
    auto* loader = kernelNew<cKvoCarLoader>(ClassID::KVO_CAR_LOADER);
    // No level means no car. Past the check below, a car therefore also proves that level is set,
    // which the start position lookup relies on.
    if (loader && level) {
        loader->setCarDir(CAR_FOLDER);
        car = loader->loadCar(CAR_NAME, WHEEL_NAME, level);
    }
    // Needed only for the load; the car itself lives on with the level.
    releaseObject(loader);
    if (!KV_ASSERT(GAME, car != NULL))
        return;
    if (IObject* chassis = car->getChassisObject())
        chassis->setObjectName("car");

    car->setMass(CAR_MASS);
    car->setBodyDimension(3.8f, 0.8f, 1.7f);
    car->setBodyLocalPose(0.0f, 0.45f, 0.0f);
    // Lies 0.3 below the body's position of 0.45, and a low centre of mass makes the car harder to
    // tip over.
    car->setCentreOfMass(0.0f, 0.15f, 0.0f);
    car->setWheelRadius(WHEEL_RADIUS);
    car->setWheelbase(WHEELBASE);
    car->setTrackFront(TRACK);
    car->setTrackRear(TRACK);
    car->setSuspensionFront(SUSPENSION_DAMPER, SUSPENSION_SPRING, 0.0f, SUSPENSION_TRAVEL);
    car->setSuspensionRear(SUSPENSION_DAMPER, SUSPENSION_SPRING, 0.0f, SUSPENSION_TRAVEL);
    car->setLateralTireFront(1.0f, TYRE_GRIP, 2.0f, 1.0f, 1.0f);
    car->setLateralTireRear(1.0f, TYRE_GRIP, 2.0f, 1.0f, 1.0f);
    car->setScriptComponent(kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM), carControl);
    car->setWorld(getPhysics(), 2);
    // Start values before the level is asked for its start frame: half a unit above the origin,
    // with an identity rotation as three rows of four floats.
    float position[4] = {0.0f, 0.5f, 0.0f, 1.0f};
    float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    level->getCameraFrameWithoutGroup(CAR_START, position, rotation);
    car->setPose(position, rotation);
    car->reset();
    if (cDependencyGraph* graph = dependencyGraph()) {
        // The body came into the graph before it held the car: the car links itself (physics
        // -> car -> chassis) once it has its world.
        car->insert(graph, 1);
        // init later links the keys before carControl, so the full order is keys, carControl, car.
        if (carControl)
            graph->queueLink(carControl, car, 1, 0);
    }
}

void cSolwind2::makeWheelEffects()
{
    cDependencyGraph* graph = dependencyGraph();
    IRenderTarget* main = targets[TARGET_MAIN];
    // One resource serves both wheels of a kind, while each wheel has its own script component.
    smokeResource = new cSolwind2SmokeScriptResource;
    skidResource = new cSolwind2SkidMarkScriptResource;
    // Two numberings meet here: wheel is the scene's number, used for the member arrays and for
    // parameter names such as "wheel2GenerateParticle", and carWheel is the car's own number for
    // the same wheel. Mixing them up would put an effect on the wrong wheel.
    for (int wheel : {0, 2}) {
        const uint8_t carWheel = SCENE_CAR_WHEELS[wheel];
        for (bool smoking : {true, false}) {
            tWheelEffect& effect = smoking ? smoke[wheel] : skidMarks[wheel];
            effect.emitter = kernelNew<cParticleEmitter>(smoking ? ClassID::PARTICLE_EMITTER : ClassID::POLYGON_EMITTER);
            IObject* object = effect.emitter ? effect.emitter->getObject() : nullptr;
            if (!object)
                continue;
            effect.script = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
            if (effect.script) {
                effect.script->setResource(smoking ? static_cast<IScriptResource*>(smokeResource) : skidResource);
                effect.emitter->setControlScript(effect.script);
            }
            if (smoking && targets[TARGET_DEPTH])
                effect.emitter->setDepthRenderTarget(targets[TARGET_DEPTH]);
            if (auto* drawn = dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
                drawn && main)
                main->addRenderComponent(drawn);
            if (graph) {
                IObject* wheelObject = car ? car->getWheelObject(carWheel) : nullptr;
                // Smoke waits for the depth target it reads; a skid mark's script waits for the
                // wheel, which has to finish its movement first.
                if (smoking && targets[TARGET_DEPTH])
                    graph->queueLink(targets[TARGET_DEPTH], object, 1, 0);
                else if (!smoking && wheelObject && effect.script)
                    graph->queueLink(wheelObject, effect.script, 1, 0);
                object->insert(graph, 1);
                if (effect.script)
                    effect.script->insert(graph, 1);
            }
            // From here the wheel carries the emitter, so the destructor lets the car go before
            // the emitters are released.
            if (car)
                car->attachObjectToWheel(object, carWheel);
            IScriptEnvironment* environment = effect.script ? effect.script->getEnvironment() : nullptr;
            // The address of this environment's "generate" goes into the car script's block, which
            // lets the car script switch the emitter.
            if (carControl && environment) {
                if (smoking)
                    carControl->setWheelParticleEmitterEnvironment(environment, static_cast<uint8_t>(wheel));
                else
                    carControl->setWheelPolygonEmitterEnvironment(environment, static_cast<uint8_t>(wheel));
            }
        }
    }
}

void cSolwind2::registerReplay()
{
    auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM);
    if (!replay)
        return;
    // Long enough for the longest name, "wheel3_skidmark", with 15 characters and its end mark.
    char name[20];
    for (uint8_t i = 0; cameraContainer && i < cameraContainer->getNumCameras(); ++i) {
        std::snprintf(name, sizeof(name), "camera%d", i);
        if (ICamera* camera = cameraContainer->getCamera(i))
            replay->registerTransform(name, camera->getTransform());
    }
    if (!car)
        return;
    if (IObject* chassis = car->getChassisObject())
        replay->registerTransform("chasis", chassis->getTransform());
    for (int wheel = 0; wheel < 4; ++wheel) {
        std::snprintf(name, sizeof(name), "wheel%d", wheel);
        // Named by the scene's wheel number, looked up by the car's.
        if (IObject* object = car->getWheelObject(SCENE_CAR_WHEELS[wheel]))
            replay->registerTransform(name, object->getTransform());
        if (IObject* object = getSmokeObject(wheel)) {
            std::snprintf(name, sizeof(name), "wheel%d_smoke", wheel);
            replay->registerTransform(name, object->getTransform());
        }
        if (IObject* object = getSkidMarkObject(wheel)) {
            std::snprintf(name, sizeof(name), "wheel%d_skidmark", wheel);
            replay->registerTransform(name, object->getTransform());
        }
    }
}

void cSolwind2::kill()
{
    // The destructor calls kill again, so a second call must do nothing.
    if (!soundOpen)
        return;
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->deinit();
    soundOpen = false;
}

cSolwind2::~cSolwind2()
{
    kill();
    cDependencyGraph* graph = dependencyGraph();
    IInput* input = kernelSingleton<IInput>(ClassID::INPUT);
    auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
    // The replay entries refer to transforms of objects that go below, so they leave first.
    if (auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM))
        replay->unregisterAllEntries();

    // No physics step runs while the scene goes: the car and its script go with the level.
    if (IPhysics* physics = getPhysics(); physics && graph)
        physics->remove(graph);
    // Null when init never ran; the checks below then skip the keys.
    auto* script = carResource ? static_cast<cSolwind2CarControlScript*>(carResource->getScript()) : nullptr;
    if (cSolwind2CarControlScriptInputComponent* keys = script ? script->getInputComponent() : nullptr) {
        if (graph) {
            keys->remove(graph);
            if (carControl)
                graph->removeLink(keys, carControl);
        }
        if (input)
            input->unregisterInputComponent(keys);
    }
    for (int camera : {CAMERA_FIXED, CAMERA_FREE})
        if (input && cameras[camera] && cameras[camera]->getInputComponent())
            input->unregisterInputComponent(cameras[camera]->getInputComponent());
    if (auto* loop = kernelSingleton<cLoopDependencyNode>(ClassID::LOOPDEPENDENCYNODE); loop && graph)
        loop->remove(graph);

    // The effects leave the graph and the main target; their objects go after the car that
    // carries them.
    for (tWheelEffect* effects : {smoke, skidMarks})
        for (int wheel = 0; wheel < 4; ++wheel) {
            tWheelEffect& effect = effects[wheel];
            IObject* object = effect.emitter ? effect.emitter->getObject() : nullptr;
            if (!object)
                continue;
            if (graph) {
                if (effect.script)
                    effect.script->remove(graph);
                object->remove(graph);
                // Both kinds of link are tried for both effects, though smoke was linked to the
                // depth target and skid marks to the wheel.
                if (targets[TARGET_DEPTH])
                    graph->removeLink(targets[TARGET_DEPTH], object);
                if (IObject* wheelObject = car ? car->getWheelObject(SCENE_CAR_WHEELS[wheel]) : nullptr)
                    graph->removeLink(wheelObject, effect.script);
            }
            if (auto* drawn = dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
                drawn && targets[TARGET_MAIN])
                targets[TARGET_MAIN]->removeRenderComponent(drawn);
        }

    // The cameras that follow the chassis let go of it before it goes with the level.
    if (cameraContainer) {
        for (int camera : {CAMERA_FOLLOW, CAMERA_WHEEL, CAMERA_FREE})
            cameraContainer->removeCamera(cameras[camera]);
        releaseObject(cameraContainer);
        cameraContainer = nullptr;
    }
    IObject* chassis = car ? car->getChassisObject() : nullptr;
    if (scene) {
        for (int target : {TARGET_MAIN, TARGET_DEPTH})
            for (int camera : {CAMERA_FREE, CAMERA_FOLLOW})
                if (cameras[camera] && targets[target])
                    scene->removeCamera(cameras[camera], targets[target]);
        // init added this pair only when there was a chassis, so the same test guards its removal.
        if (chassis && cameras[CAMERA_WHEEL] && targets[TARGET_MAIN])
            scene->removeCamera(cameras[CAMERA_WHEEL], targets[TARGET_MAIN]);
    }
    for (int camera = 0; camera < NUM_CAMERAS; ++camera) {
        if (!cameras[camera])
            continue;
        if (graph) {
            if (chassis)
                graph->removeLink(chassis, cameras[camera]);
            if (camera == CAMERA_FOLLOW && targets[TARGET_MAIN])
                graph->removeLink(cameras[camera], targets[TARGET_MAIN]);
            if (chassis || camera == CAMERA_SUN)
                cameras[camera]->remove(graph);
        }
    }
    // Targets refer to their camera, so that is cleared before the cameras are released.
    for (IRenderTarget* target : targets)
        if (target)
            target->setCamera(nullptr);
    for (cCameraBase*& camera : cameras) {
        releaseObject(camera);
        camera = nullptr;
    }
    if (graph && chassis && targets[TARGET_DEPTH])
        graph->removeLink(chassis, targets[TARGET_DEPTH]);
    // The car's links have to go while the car still exists, which is until the level is unloaded.
    if (graph && car) {
        car->remove(graph);
        if (carControl)
            graph->removeLink(carControl, car);
    }
    unloadModuleLevel(level);
    level = nullptr;
    // Unloading the level took the car with it, so the pointer is only cleared and nothing is
    // released here.
    car = nullptr;
    // The component's destructor still works with the script, so it goes before the resource that
    // holds the script.
    releaseObject(carControl);
    carControl = nullptr;
    delete carResource;
    carResource = nullptr;
    for (tWheelEffect* effects : {smoke, skidMarks})
        for (int wheel = 0; wheel < 4; ++wheel) {
            // Released only now because the car script's block held addresses inside these
            // scripts' environments.
            releaseObject(effects[wheel].script);
            releaseObject(effects[wheel].emitter);
            effects[wheel] = tWheelEffect();
        }
    // Shared by the script components just released, so they can be deleted only after them.
    delete smokeResource;
    delete skidResource;
    smokeResource = nullptr;
    skidResource = nullptr;

    if (scene) {
        // The scene manager must forget the lights while they still exist; their release follows.
        if (ILightComponent* component = lightComponentOf(light))
            scene->removeLight(component);
        for (cLight* each : {light, pointLights[0], pointLights[1], pointLights[2]})
            if (IObject* object = each ? each->getObject() : nullptr)
                if (auto* partition = dynamic_cast<cSpacePartitionComponent*>(
                        object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT)))
                    scene->removeSpacePartitionComponent(partition);
    }
    releaseObject(light);
    for (cLight*& point : pointLights) {
        releaseObject(point);
        point = nullptr;
    }
    releaseObject(levelConfig);
    levelConfig = nullptr;

    glow.destroy();
    // The renderer made the targets, so it also takes them back, and only after the glow that was
    // built on them is gone.
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
        for (IRenderTarget*& target : targets) {
            if (target)
                renderer->releaseRenderTarget(target);
            target = nullptr;
        }
}
