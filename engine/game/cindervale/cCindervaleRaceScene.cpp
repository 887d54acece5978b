/*
 * Creates these objects at race set-up, and for the sun and the lens flares also takes them down
 * again. The set-up methods share a pattern: make the object, bind it to its config or script
 * data, add it to render targets, queue its links in the dependency graph and then insert it.
 * initSunObject has to run before initLensFlares, which reads the sun's matrix. Several methods
 * leave a pointer in the loop script's struct, through which the loop script reaches the new
 * object.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/ILevel.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cOptions.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cTextureLoader.h"
#include "engine/base/ICameraContainer.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IScriptComponent.h"
#include "engine/game/cindervale/cCindervaleCarEffects.h"
#include "engine/game/cModuleScript.h"
#include "engine/render/IRender.h"
#include "engine/render/cCameraSunCascaded_v2.h"
#include "engine/render/cLensFlareParticleEmitter.h"
#include "engine/render/cSunObject.h"
#include "engine/base/cLevel.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleDynamicObjectControlScript.h"
#include "engine/game/cindervale/cCindervaleFakePostEffectScript.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMiniMap.h"
#include "engine/game/cindervale/cCindervaleMiniMapCamera.h"
#include "engine/game/cindervale/cCindervalePause.h"
#include "engine/game/cindervale/cCindervaleSimblockLightScript.h"
#include "engine/game/cindervale/cindervaleRace.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The race scene's objects that the level file does not hold: the minimap with its camera and car
// markers, the blocker lights, the loose objects' script and the screen's air lines and border.
// The sun with its flare and the lens flares it throws.

namespace {

// Null for a null object as well as for a missing component or one of another type, so callers
// have a single result to test.
IRenderComponent* renderComponentOf(IObject* object)
{
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

// A reader of the race's environment file (NULL without one); the caller releases it.
cConfigReader* environmentReader(IConfigResource* environment)
{
    if (!environment || !environment->filename)
        return nullptr;
    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (reader)
        reader->load(environment->filename, false);
    return reader;
}

// Joins the folder and a bare file name: "sun_flare.dds" becomes textures\sun_flare.dds.
std::string texturePath(const std::string& name)
{
    return "textures\\" + name;
}

} // namespace

// Reads the environment file twice: environmentConfig applies it to the objects registered as
// bases, then a separate reader fetches the texture names and sizes by key. Targets and graph come
// last, when the sun has its textures and scale.
void cCindervale::initSunObject()
{
    auto* sun = new cSunObject();
    sunObject = sun;
    // The environment places the sun and gives its light to the sun cameras.
    if (environmentConfig) {
        // The bases are registered before load(), which applies the file to them.
        environmentConfig->addBaseNamed("sunObject", sun);
        if (sunCamera)
            environmentConfig->addBaseNamed("sunCamera", sunCamera);
        if (splitScreenSunCamera)
            environmentConfig->addBaseNamed("sunCamera", splitScreenSunCamera);
        environmentConfig->addBaseNamed("whiteCamera", nullptr);
        environmentConfig->load();
    }

    // These values stand when there is no environment file; the same ones are passed below as
    // fallbacks for a key the file lacks.
    std::string cubeMap = "cubemap_01.dds";
    std::string additive = "sun_additive.dds";
    std::string flare = "sun_flare.dds";
    float additiveSize = 1.0f;
    float flareSize = 1.0f;
    if (auto* reader = environmentReader(environmentConfig)) {
        // The texts are copied into the strings, so they stay valid after the reader is released.
        cubeMap = reader->getText("reflection_cubemap_texture_filename", "cubemap_01.dds");
        additive = reader->getText("sun_additive_texture_filename", "sun_additive.dds");
        flare = reader->getText("sun_flare_filename", "sun_flare.dds");
        additiveSize = reader->getFloat("sun_additive_size", 1.0f);
        flareSize = reader->getFloat("sun_flare_size", 1.0f);
        releaseObject(reader);
    }
    if (auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER))
        materials->setReflectionTextureName(texturePath(cubeMap).c_str());
    // Both textures are kept in members because killSunObject has to give them back to the loader.
    if (textureLoader) {
        sunAdditiveTexture = textureLoader->getTexture(texturePath(additive).c_str());
        sunFlareTexture = textureLoader->getTexture(texturePath(flare).c_str());
    }
    if (sunAdditiveTexture)
        sun->addTexture(sunAdditiveTexture, cSunObject::DISC);
    if (sunFlareTexture)
        sun->addTexture(sunFlareTexture, cSunObject::GLOW);
    sun->scaleChildGeometry(cSunObject::DISC, additiveSize);
    sun->scaleChildGeometry(cSunObject::GLOW, flareSize);
    LOG_DBG(GAME, 1, "%s:%d", __func__, __LINE__);

    for (int child = 0; child < cSunObject::NUM_CHILDS; ++child) {
        IRenderComponent* render = renderComponentOf(sun->getChildObject(child));
        if (mainRenderTarget && render)
            mainRenderTarget->addRenderComponent(render);
        if (child == cSunObject::GLOW)
            sun->setQueryRenderTarget(mainRenderTarget);
    }
    if (dependencyGraph) {
        // The link makes the sun update after the root timer. It is queued before the sun is
        // inserted, the order used for the other nodes here.
        dependencyGraph->queueLink(rootTimer(), sun, 1, 0);
        sun->insert(dependencyGraph, 1);
    }
}

// Undoes initSunObject: the sun leaves the graph and the render target before it is released, and
// its textures go back after it, when nothing of the sun uses them. The textures are released even
// without a sun, and the cleared pointers make a second call do nothing.
void cCindervale::killSunObject()
{
    auto* sun = dynamic_cast<cSunObject*>(sunObject);
    if (sun) {
        if (dependencyGraph) {
            dependencyGraph->removeLink(rootTimer(), sun);
            sun->remove(dependencyGraph);
        }
        for (int child = 0; child < cSunObject::NUM_CHILDS; ++child)
            if (IRenderComponent* render = renderComponentOf(sun->getChildObject(child)); render && mainRenderTarget)
                mainRenderTarget->removeRenderComponent(render);
        releaseObject(sun);
    }
    sunObject = nullptr;
    // Walks the addresses of the two members, not their values, so that each can be set to null
    // after its release.
    for (ITexture** texture : {&sunAdditiveTexture, &sunFlareTexture}) {
        if (*texture && textureLoader)
            textureLoader->releaseTexture(*texture);
        *texture = nullptr;
    }
}

// Creates the emitter, then fills its script's environment with what the flares depend on: the
// sun's matrix, a query vertex and two cameras. Without a sun the matrix is null and queryID is
// NO_QUERY.
void cCindervale::initLensFlares()
{
    auto* emitter = new cLensFlareParticleEmitter();
    lensFlareEmitter = emitter;
    std::string texture = "lensflares_01.dds";
    if (auto* reader = environmentReader(environmentConfig)) {
        texture = reader->getText("lensFlare_texture", "lensflares_01.dds");
        releaseObject(reader);
    }
    emitter->setTexture(texture.c_str());

    IObject* object = emitter->getObject();
    IScriptComponent* script = emitter->getScriptComponent();
    if (IRenderComponent* render = renderComponentOf(object); render && view3dRenderTarget)
        view3dRenderTarget->addRenderComponent(render);
    if (dependencyGraph) {
        if (script)
            script->insert(dependencyGraph, 1);
        if (object)
            object->insert(dependencyGraph, 1);
    }
    // Without an environment there is nothing to receive the inputs. The emitter stays in the
    // target and the graph, where killLensFlares finds it.
    IScriptEnvironment* environment = script ? script->getEnvironment() : nullptr;
    if (!environment)
        return;
    if (environmentConfig) {
        // Loads the same config again, now with the flare script among its bases. It comes before
        // the values below are set, so those have the last word.
        environmentConfig->addBaseNamed("lensFlareScriptEnvironment", environment);
        environmentConfig->load();
    }

    auto* sun = dynamic_cast<cSunObject*>(sunObject);
    // The script gets a pointer to the matrix and not a copy, so the sun has to stay alive as long
    // as the script runs.
    setEnvironmentPointer(environment, "sunWorldMatrix", sun ? sun->getWorldMatrix() : nullptr);
    int32_t query = ISunObject::NO_QUERY;
    if (auto* render = kernelSingleton<IRender>(ClassID::RENDER); render && sun) {
        const float* world = sun->getWorldMatrix();
        // Elements 12 to 14 are the matrix's translation, here the sun's place. A fourth value of
        // 0 makes the vector a direction in homogeneous coordinates, so the translation of a
        // camera matrix does not shift it.
        const float position[4] = {world[12], world[13], world[14], 0.0f};
        query = render->addVertexToQuery(position, mainRenderTarget);
    }
    // Stored even when no vertex was added: killLensFlares reads it back to learn whether there is
    // one to remove.
    setEnvironmentInt(environment, "queryID", query);
    setEnvironmentPointer(environment, "camera", freeCamera);
    setEnvironmentPointer(environment, "hudCamera", hudCamera);
    // The flares are laid out after every camera has moved.
    for (uint8_t i = 0; dependencyGraph && cameraContainer && i < cameraContainer->getNumCameras(); ++i)
        if (auto* camera = dynamic_cast<IDependencyNode*>(cameraContainer->getCamera(i)))
            dependencyGraph->queueLink(camera, script, 1, 0);
    if (cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleRace::loopData())
        loop->lensFlareScriptEnvironment = environment;
}

// Undoes initLensFlares while the emitter still exists, because the object, the script and the
// query number are all reached through it. The cameras must still be in their container, as their
// links to the script are found by walking it.
void cCindervale::killLensFlares()
{
    auto* emitter = dynamic_cast<cLensFlareParticleEmitter*>(lensFlareEmitter);
    // Cleared before the test, so a second call ends at once.
    lensFlareEmitter = nullptr;
    if (!emitter)
        return;
    IObject* object = emitter->getObject();
    IScriptComponent* script = emitter->getScriptComponent();
    if (IRenderComponent* render = renderComponentOf(object); render && view3dRenderTarget)
        view3dRenderTarget->removeRenderComponent(render);
    if (dependencyGraph) {
        if (script)
            script->remove(dependencyGraph);
        if (object)
            object->remove(dependencyGraph);
    }
    if (IScriptEnvironment* environment = script ? script->getEnvironment() : nullptr) {
        // NO_QUERY is ruled out first, since the number is then narrowed to eight bits and would
        // no longer be recognised.
        if (int32_t* query = intParameter(environment, "queryID"); query && *query != ISunObject::NO_QUERY)
            if (auto* render = kernelSingleton<IRender>(ClassID::RENDER))
                render->removeQueryVertex(static_cast<uint8_t>(*query), mainRenderTarget);
        setEnvironmentPointer(environment, "camera", nullptr);
    }
    for (uint8_t i = 0; dependencyGraph && script && cameraContainer && i < cameraContainer->getNumCameras(); ++i)
        if (auto* camera = dynamic_cast<IDependencyNode*>(cameraContainer->getCamera(i)))
            dependencyGraph->removeLink(camera, script);
    // Cleared before the emitter is deleted, so the loop script does not keep an environment whose
    // script is gone.
    if (cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleRace::loopData())
        loop->lensFlareScriptEnvironment = nullptr;
    delete emitter;
}

// Moves the track's map pictures to the minimap's target, sets up a camera that follows car 0, and
// gives the cars markers in a small level of their own. The cars, the pause node and the render
// targets have to exist by now: a missing one is skipped and not picked up later.
void cCindervale::initMiniMap()
{
    ILevel* level = cindervaleRaceLevel;
    if (!level)
        return;
    // The track's minimap pictures leave the scene's targets for the minimap's own.
    if (IObject* map = level->getObjectByName("minimap")) {
        IRenderComponent* render = renderComponentOf(map);
        for (IRenderTarget* target : {mainRenderTarget, splitScreenPlayerOneMainRenderTarget,
                                      splitScreenPlayerTwoMainRenderTarget, cubeRenderTarget, depthRenderTarget})
            if (target && render)
                target->removeRenderComponent(render);
        if (minimapRenderTarget && render)
            minimapRenderTarget->addRenderComponent(render);
        auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
        if (auto* place = dynamic_cast<cSpacePartitionComponent*>(map->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT));
            place && scene)
            scene->removeSpacePartitionComponent(place);
    }
    if (IObject* start = level->getObjectByName("minimap_start")) {
        IRenderComponent* render = renderComponentOf(start);
        for (IRenderTarget* target : {mainRenderTarget, cubeRenderTarget, depthRenderTarget})
            if (target && render)
                target->removeRenderComponent(render);
        if (minimapRenderTarget && render)
            minimapRenderTarget->addRenderComponent(render);
    }

    minimap = new cCindervaleMiniMap();
    auto* camera = new cCindervaleMiniMapCamera();
    minimapCamera = camera;
    if (options)
        camera->setFov(options->getMinimapFov());
    // The minimap stands still while the race is paused.
    if (auto* pause = dynamic_cast<cCindervalePause*>(pauseNode))
        pause->minimapCamera = camera;
    if (minimapRenderTarget) {
        minimapRenderTarget->setCamera(camera);
        // The camera moves before its target is drawn. With the link from the chassis below, the
        // order is car, camera, picture; without it the map could lag behind the car.
        if (dependencyGraph)
            dependencyGraph->queueLink(camera, minimapRenderTarget, 1, 0);
    }
    if (auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER))
        minimapCameraConfig = loader->load("ini\\camera_follow_minimap.ini");
    if (minimapCameraConfig) {
        // The file's values are applied to the camera, so it has to be the base before load().
        minimapCameraConfig->setBase(camera);
        minimapCameraConfig->load();
    }

    // The markers live in a separate level whose only render target is the minimap's, so they do
    // not show up in the race view.
    minimapLevel = kernelNew<ILevel>(ClassID::LEVEL);
    // -1 means no template, and 0 is a valid key. Without its template a car gets no marker, but
    // the camera still follows car 0.
    int32_t playerTemplate = -1, opponentTemplate = -1;
    if (minimapLevel) {
        IRenderTarget* targets[2] = {minimapRenderTarget, nullptr};
        minimapLevel->setRenderTargets(targets);
        playerTemplate = minimapLevel->getObject("/levels/hud/minimap_minicar.kvo");
        opponentTemplate = minimapLevel->getObject("/levels/hud/minimap_minicar_opp.kvo");
    }
    // Car 0 is the player: it gets the player's cursor and the camera, the others get the
    // opponent's cursor. A car without a chassis is skipped but keeps its index, so car 1 does not
    // become the player when car 0 is missing. Three complete cars give one player marker and two
    // opponent markers.
    for (size_t i = 0; i < cars.size(); ++i) {
        IObject* chassis = cars[i] && cars[i]->car ? cars[i]->car->getChassisObject() : nullptr;
        if (!chassis)
            continue;
        if (i == 0) {
            camera->setObject(chassis);
            if (dependencyGraph)
                dependencyGraph->queueLink(chassis, camera, 1, 0);
        }
        IObject* marker = nullptr;
        if (minimapLevel) {
            const int32_t key = i == 0 ? playerTemplate : opponentTemplate;
            marker = key >= 0 ? minimapLevel->createInstanceAutoId(key, i == 0 ? "playerCursor" : "opponnentCursor", 0, nullptr)
                              : nullptr;
        }
        // The pair lets the minimap tell the markers apart by chassis; the opponents' markers
        // share one name.
        if (marker)
            minimap->addMarker(chassis, marker);
    }
    if (dependencyGraph)
        camera->insert(dependencyGraph, 1);
    // Called once the templates and the markers are in the level.
    if (minimapLevel)
        minimapLevel->finishLoading();
    if (cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleRace::loopData())
        loop->minimap = minimap;
}

// Searches the level's active groups for blocker objects by name, creates a light for each one
// found and passes both lists to the light script. The lists are filled before the script enters
// the graph.
void cCindervale::initSimblockLights()
{
    simblockLightScriptComponent = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    if (!simblockLightScriptComponent)
        return;
    simblockLightScriptComponent->setResource(new cCindervaleSimblockLightScriptResource());
    if (auto* pause = dynamic_cast<cCindervalePause*>(pauseNode))
        cCindervalePause::registerBase(simblockLightScriptComponent->getEnvironment(), pause);
    auto* data = cCindervaleSimblockLightScript::dataOf(simblockLightScriptComponent->getEnvironment());
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleRace::loopData();
    if (data && loop) {
        // The address of the loop struct's field, not its present value, so the script follows
        // later camera changes. The loop struct has to outlive the script.
        data->activeCameraPtr = &loop->prevActiveCamera;
        loop->simblockLightScriptData = data;
    }
    ILevel* level = cindervaleRaceLevel;
    // -1 without a level or a template, which keeps the search below from starting.
    const int32_t light = level ? level->getObject("/sets/misc_a_lightobjs/blockerlight.kvo") : -1;
    std::vector<IObject*> blocks, lights;
    for (uint8_t g = 0; data && level && light >= 0 && g < level->getNumActiveGroups(); ++g) {
        for (uint32_t i = 0; i < level->getNObjectsInGroup(g); ++i) {
            IObject* block = level->getObjectFromGroup(g, i);
            const char* name = block ? block->getObjectName() : nullptr;
            // The text has to follow an opening bracket: "wall(simblock.004)" matches, while a
            // plain "simblock.004" does not.
            const char* open = name ? std::strchr(name, '(') : nullptr;
            if (!open || !std::strstr(open, "simblock.004"))
                continue;
            char lightName[32];
            // Numbered by the lights made so far: blockerlight.000, then blockerlight.001. A light
            // that could not be created leaves its number to the next block. The longest name
            // takes 24 of the 32 bytes, its end included.
            std::snprintf(lightName, sizeof(lightName), "blockerlight.%03u", static_cast<unsigned>(blocks.size()));
            if (IObject* made = level->createInstanceAutoId(light, lightName, 1, block)) {
                // Both lists grow together and only on success, so entry i of one belongs to entry
                // i of the other and one count serves both.
                blocks.push_back(block);
                lights.push_back(made);
            }
        }
    }
    if (data && !blocks.empty()) {
        // The script frees both lists in its kill.
        data->nSimblock = static_cast<uint32_t>(blocks.size());
        data->simblockObjects = static_cast<IObject**>(std::malloc(blocks.size() * sizeof(IObject*)));
        data->simblockLightObjects = static_cast<IObject**>(std::malloc(lights.size() * sizeof(IObject*)));
        if (data->simblockObjects && data->simblockLightObjects) {
            // The vectors end with this method, so the script needs copies of its own.
            std::memcpy(data->simblockObjects, blocks.data(), blocks.size() * sizeof(IObject*));
            std::memcpy(data->simblockLightObjects, lights.data(), lights.size() * sizeof(IObject*));
        } else {
            // If either list could not be allocated the count returns to 0, so that no entries are
            // promised.
            data->nSimblock = 0;
        }
    }
    // Inserted once the block is filled: the script's init lights the blocks it finds.
    if (dependencyGraph) {
        // The light script runs after the loop script, through whose struct it reads the camera.
        if (cindervaleLoopScriptComponent)
            dependencyGraph->queueLink(cindervaleLoopScriptComponent, simblockLightScriptComponent, 1, 0);
        simblockLightScriptComponent->insert(dependencyGraph, 1);
    }
}

// Sets up the loose objects' script and loads the physics settings. Unlike the other scripts here
// it is not inserted into the dependency graph: the physics gets both its component and its
// environment.
void cCindervale::initDynamicObjects()
{
    dynamicObjectScriptComponent = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    IScriptEnvironment* environment = nullptr;
    if (dynamicObjectScriptComponent) {
        dynamicObjectScriptComponent->setResource(new cCindervaleDynamicObjectControlScriptResource());
        environment = dynamicObjectScriptComponent->getEnvironment();
        if (cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleRace::loopData())
            loop->dynamicObjectNativeStruct = cCindervaleDynamicObjectControlScript::dataOf(environment);
    }
    // Skipped as a whole when either side is missing, so the physics does not get a script without
    // an environment.
    if (auto* physics = kernelSingleton<IPhysics>(ClassID::PHYSICS); physics && environment) {
        physics->setDynamicObjectEnvironment(environment);
        physics->registerEnvironment(cindervaleRace::loopEnvironment(), 128);
        physics->registerEnvironment(environment, 128);
        physics->setDynamicObjectComponent(dynamicObjectScriptComponent);
    }
    auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER);
    physicsConfig = loader ? loader->load("ini\\physics.ini") : nullptr;
    if (physicsConfig) {
        // The base is the loop script's environment, so the values of physics.ini go there and not
        // to the loose objects' script.
        physicsConfig->setBase(cindervaleRace::loopEnvironment());
        physicsConfig->load();
    }
}

// Depends on the HUD script having its level already. Without an "air_lines" group, or with an
// empty one, no script is made and the loop struct's pointer stays as it was.
void cCindervale::initFakePostEffectScript()
{
    using tHud = cCindervaleHudScriptNativeStruct::tStruct;
    auto* hud = cindervaleRace::blockOf<tHud>(hudScriptComponent, cCindervaleHudScriptNativeStruct::NAME);
    ILevel* hudLevel = hud ? hud->level : nullptr;
    // 255 stands for no group and is also used when there is no HUD level, so the test against it
    // on the next line covers the use of hudLevel too.
    const uint8_t group = hudLevel ? hudLevel->getGroupIndex("air_lines") : 255;
    const uint32_t nAirLineObjects = group != 255 ? hudLevel->getNObjectsInGroup(group) : 0;
    if (nAirLineObjects == 0)
        return;
    // Only object 0 is used below, so further objects in the group would not be driven by the
    // script.
    KV_ASSERT_AS(GAME, nAirLineObjects == 1, "nAirLineObjects == 1");
    fakePostEffectScriptComponent = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    if (!fakePostEffectScriptComponent)
        return;
    fakePostEffectScriptComponent->setResource(new cCindervaleFakePostEffectScriptResource());
    IScriptEnvironment* environment = fakePostEffectScriptComponent->getEnvironment();
    if (auto* data = cCindervaleFakePostEffectScript::dataOf(environment)) {
        // Both objects are set before the component is inserted, so the script has them from its
        // first run.
        data->airLineObject = hudLevel->getObjectFromGroup(group, 0);
        data->borderObject = hudLevel->getObjectByName("border");
    }
    if (dependencyGraph) {
        dependencyGraph->queueLink(rootTimer(), fakePostEffectScriptComponent, 1, 0);
        fakePostEffectScriptComponent->insert(dependencyGraph, 1);
    }
    if (cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleRace::loopData())
        loop->fakePostEffectScriptEnvironemt = environment;
}
