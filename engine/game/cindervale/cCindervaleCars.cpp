/*
 * Builds a race car out of its loaded objects, scripts, cameras, config files and physics body,
 * and takes such a car apart again. createCar fills one zeroed record step by step and adds it to
 * the race's car list at the very end; until then the car's index is the length of that list,
 * which goes into its names, keys and collision bit. The control script's data block is the
 * meeting point: the ini file, cameras, AI, HUD and drafting lines all reach it through raw
 * pointers. destroyCar therefore undoes links and pointers before it frees what they point to.
 * Drafting geometry is altered in place and shared between cars, so a cache remembers which
 * geometries are done.
 */
#include "engine/game/cindervale/cCindervaleCarData.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/IGeometry.h"
#include "engine/base/IHistoryComponent.h"
#include "engine/base/IHistoryManager.h"
#include "engine/base/ILevel.h"
#include "engine/base/ILodData.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cKvoCarLoader.h"
#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cOptions.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervaleAiControlScript.h"
#include "engine/game/cindervale/cCindervaleCarControlScript.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptInputComponent.h"
#include "engine/game/cindervale/cCindervaleCarEffects.h"
#include "engine/game/cindervale/cCindervaleCarValues.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleGPS.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cCameraSunCascaded_v2.h"
#include "engine/render/cCubemapCamera.h"
#include "engine/render/cRenderComponent.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptSystem.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using tCarData = cCindervale::tCarData;

// The HUD's and the race's car slots.
constexpr uint8_t MAX_RACE_CARS = 5;
// Nitro flames the car block has places for.
constexpr int32_t MAX_NITRO_FLAMES = 4;
// Joystick axes give analog pedals and steering.
constexpr uint16_t FIRST_JOYSTICK_AXIS = 300;
// Both ends count as axes: codes 300 and 307 are analog, 299 and 308 are not.
constexpr uint16_t LAST_JOYSTICK_AXIS = 307;
constexpr int32_t CINDERVALE_CARS_GAME_TYPE_LAN = 2;
constexpr uint32_t REGISTRY_FLAGS_PLAYER = 7;
constexpr uint32_t REGISTRY_FLAGS_OTHER = 3;
constexpr float PI = 3.14159265358979f;

IDependencyNode* physicsNode()
{
    return kernelSingleton<IDependencyNode>(ClassID::PHYSICS);
}

// Answers null for a null object as well as for one whose slot holds no tree, so callers need to
// test just the result.
cObjectTreeComponent* treeOf(IObject* object)
{
    return object ? dynamic_cast<cObjectTreeComponent*>(object->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT))
                  : nullptr;
}

IRenderComponent* cindervaleCarsRenderOf(IObject* object)
{
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

// A case-sensitive substring test, so one name can match several words. A null object or one
// without a name matches nothing.
bool nameContains(IObject* object, const char* text)
{
    const char* name = object ? object->getObjectName() : nullptr;
    return name && std::strstr(name, text);
}

// Gives the key to the direct children of the parent, not to the parent itself or to deeper
// levels. Children without a history component are passed over.
void setHistoryKeys(IObject* parent, uint8_t key)
{
    auto* history = kernelSingleton<IHistoryManager>(ClassID::HISTORY_MANAGER);
    cObjectTreeComponent* tree = treeOf(parent);
    // The manager and the tree are tested in the loop condition, ahead of getNChild, so a missing
    // wheel or manager simply means no turns of the loop.
    for (uint16_t i = 0; history && tree && i < tree->getNChild(); ++i)
        if (IObject* child = tree->getChild(i))
            if (auto* component = dynamic_cast<IHistoryComponent*>(child->getComponent(IObject::HISTORY_COMPONENT_SLOT)))
                history->setPriority(component, key);
}

// The base is set before load() runs, so that the values read have somewhere to go. Without a base
// the resource is handed back without that load. The caller keeps the result: createCar stores it
// in the car's record and destroyCar releases it.
IConfigResource* loadConfig(const char* path, IBase* base)
{
    auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER);
    IConfigResource* resource = loader ? loader->load(path) : nullptr;
    if (resource && base) {
        resource->setBase(base);
        resource->load();
    }
    return resource;
}

template <class T> T* structIn(IScriptEnvironment* environment, const char* name)
{
    // The type check proves that the parameter is a struct, not which one: the cast is unchecked,
    // so T must be the struct that goes by this name.
    if (!environment || environment->getParameterType(name) != IScript::SCRIPT_PARAMETER_STRUCT)
        return nullptr;
    return static_cast<T*>(environment->getParameter(name));
}

// The menu block, NULL without the menu script.
tCindervaleMenuScriptData* menuStruct(cCindervale& game)
{
    return structIn<tCindervaleMenuScriptData>(game.menuScriptEnvironment,
                                                               "cCindervaleMenuScriptNativeStruct");
}

// Re-centres a drafting-line geometry about its rear end and turns it round, once per geometry.
void centreDraftingGeometry(IGeometry* geometry, float* pivot)
{
    // The pivot is the far end in x and the middle in y and z. With x running from -4 to 1 the
    // pivot's x is 1, and subtracting each position from it turns -4 into 5 and 1 into 0, so the
    // line then starts at its own origin.
    glm::vec4 minimum(0.0f), maximum(0.0f);
    geometry->getMinMax(minimum, maximum);
    pivot[0] = maximum.x;
    pivot[1] = (minimum.y + maximum.y) * 0.5f;
    pivot[2] = (minimum.z + maximum.z) * 0.5f;
    // Read from a kvb file, the positions lie among the normals and texture coordinates.
    const cKvoGeometryTightPacked::tOwnVertices own = cKvoGeometryTightPacked::ownVerticesOf(geometry);
    // The vertices are changed in place, and a second pass would reverse them again: x from 0 to 5
    // would get the pivot 5 and swap ends. That is why the caller goes through draftingPivotCache.
    // A geometry without own vertices still gets its pivot.
    for (uint32_t v = 0; v < own.nVertex; ++v)
        for (int k = 0; k < 3; ++k)
            own.position(v)[k] = pivot[k] - own.position(v)[k];
}

// Appends to a NULL-terminated heap array of pointers.
template <class T> void appendTerminated(T**& array, T* value)
{
    // Counts up to the terminator, then grows to count + 2 places, one for the value and one for
    // the new null: an array of two entries becomes four places long.
    size_t count = 0;
    while (array && array[count])
        ++count;
    auto** grown = static_cast<T**>(std::realloc(array, (count + 2) * sizeof(T*)));
    // A failed realloc leaves the old block as it was, so the array stays valid and terminated,
    // and the value is not added.
    if (!grown)
        return;
    grown[count] = value;
    grown[count + 1] = nullptr;
    array = grown;
}

} // namespace

// Walks the tree depth first, a parent before its children, and appends every object whose name
// contains the text. The count and the list are carried through the recursion, so the first caller
// must start with a count of 0 and a null list, or with a pair left by an earlier call. The list
// comes from realloc and is to be freed with std::free.
void cCindervale::findAllObjectsByName(IObject* root, const char* name, uint32_t* count, IObject*** list)
{
    if (!KV_ASSERT_AS(GAME, root != nullptr, "rootobj != NULL") || !KV_ASSERT(GAME, name != NULL) ||
        !KV_ASSERT_AS(GAME, list != nullptr && count != nullptr, "foundObjs != NULL"))
        return;
    if (nameContains(root, name)) {
        auto** grown = static_cast<IObject**>(std::realloc(*list, (*count + 1) * sizeof(IObject*)));
        // If the list cannot grow, this object is left out, but the old list and count still agree
        // and the search goes on into the children.
        if (grown) {
            grown[*count] = root;
            *list = grown;
            ++*count;
        }
    }
    if (cObjectTreeComponent* tree = treeOf(root))
        for (uint16_t i = 0; i < tree->getNChild(); ++i)
            if (IObject* child = tree->getChild(i))
                findAllObjectsByName(child, name, count, list);
}

// The cache knows geometries by address alone. It must be emptied when the geometries are freed,
// or a new one at an old address would pass for already turned; emptied while a turned geometry is
// still in use, it would let the next car turn that one a second time.
void cCindervale::clearDraftingPivotCache()
{
    draftingPivotCache.clear();
}

// A car that cannot be loaded, or whose record cannot be allocated, answers null, and
// inputComponentOut is then left unwritten. Otherwise the record belongs to the race's list until
// destroyCar frees it. The graph, level, cameras, HUD and profile may each be missing; the steps
// that need them are skipped or fall back to defaults.
cCindervale::tCarData* cCindervale::createCar(const char* carName, const char* wheelName, uint8_t isAi,
                                              cDependencyGraph* graph, IInputComponent** inputComponentOut,
                                              uint8_t isOnline, ILevel* level, uint8_t attachCarCamera)
{
    // Zero-based index of the new car, held for the whole build because nCars does not change
    // until the record joins the list.
    const uint8_t n = nCars;
    // 1: the car from its objects.
    ICarPhysicsComponent* car = carLoader && carName && wheelName ? carLoader->loadCar(carName, wheelName, level) : nullptr;
    IObject* chassis = car ? car->getChassisObject() : nullptr;
    if (!car || !chassis) {
        LOG_WRN(GAME, "Car <%s> could not be built: no car is made.", carName ? carName : "NULL");
        return nullptr;
    }
    // Zeroed memory makes each pointer not yet filled read as null, which destroyCar relies on. No
    // constructor runs, and the record is given back with std::free, so its fields must stay plain
    // data.
    auto* record = static_cast<tCarData*>(std::calloc(1, sizeof(tCarData)));
    if (!record)
        return nullptr;
    record->car = car;

    // 2, 3: the parts and the motion-blur keys of the chassis and each wheel.
    IObject* body = chassis;
    // Body and glass fall back to the chassis when no child carries the word; the shadow has no
    // fallback and stays null. If several children match, the last one wins.
    IObject* glass = chassis;
    IObject* shadow = nullptr;
    if (cObjectTreeComponent* tree = treeOf(chassis))
        for (uint16_t i = 0; i < tree->getNChild(); ++i) {
            IObject* child = tree->getChild(i);
            if (nameContains(child, "body"))
                body = child;
            if (nameContains(child, "glass"))
                glass = child;
            if (nameContains(child, "shadow"))
                shadow = child;
        }
    // Five keys a car, so that no two moving parts share one: car 0 has 1 for the chassis and 2 to
    // 5 for the wheels, car 1 has 6 and 7 to 10. They fit a byte up to car 50, whose last wheel
    // gets 255.
    setHistoryKeys(chassis, static_cast<uint8_t>(5 * n + 1));
    for (uint8_t w = 0; w < tCarData::NUM_WHEELS; ++w)
        setHistoryKeys(car->getWheelObject(w), static_cast<uint8_t>(5 * n + 2 + w));

    // 4: the control component with its script, car and the race's loop environment.
    auto* controlResource = new cCindervaleCarControlScriptResource();
    cCindervaleScriptComponent* control = kernelNew<cCindervaleScriptComponent>(ClassID::CAR_SCRIPT_COMPONENT);
    if (!control)
        control = new cCindervaleScriptComponent();
    record->controlComponent = control;
    control->setName("carControlScriptComponent");
    control->setResource(controlResource);
    control->setCar(car);
    if (cindervaleLoopScriptComponent)
        control->setLoopEnvironment(cindervaleLoopScriptComponent->getEnvironment());
    IScriptEnvironment* controlEnvironment = control->getEnvironment();
    cCindervaleCarControlScriptNativeStruct::tStruct* data = control->getCarData();
    if (data)
        data->onlineCar = 0;

    // 5: keys before the car; the car before the level's car camera.
    auto* script = static_cast<cCindervaleCarControlScript*>(controlResource->getScript());
    cCindervaleCarControlScriptInputComponent* input = script ? script->getInputComponent() : nullptr;
    if (graph && input)
        graph->queueLink(input, control, 1, 0);
    if (attachCarCamera && graph && cameraContainer)
        if (ICamera* carCamera = cameraContainer->getCameraByName("carcamera"))
            graph->queueLink(control, carCamera, 1, 0);
    if (inputComponentOut)
        *inputComponentOut = input;

    // 6: the profile's control keys.
    for (uint8_t k = 0; k < cCindervaleProfile::NUM_CONTROL_KEY; ++k) {
        KV_ASSERT(GAME, k < cCindervaleProfile::NUM_CONTROL_KEY);
        // Without a profile the default keys apply, so the car can be driven before any profile is
        // loaded.
        const uint16_t code = profile ? profile->getControlKey(k) : cCindervaleProfile::DEFAULT_CONTROL_KEYS[k];
        if (input)
            input->setKeymapCode(code, k);
        // Decided from the key code alone: a pedal on code 303 gives 1, one on code 30 gives 0.
        // The input component and the data block are tested separately, as either can be absent
        // without the other.
        const int32_t analog = code >= FIRST_JOYSTICK_AXIS && code <= LAST_JOYSTICK_AXIS ? 1 : 0;
        if (!data)
            continue;
        if (k == 0)
            data->joyAnalogAccelerate = analog;
        else if (k == 1)
            data->joyAnalogBrake = analog;
        else if (k == 3 || k == 4)
            data->joyAnalogSteering = analog;
    }

    // 7: the AI driver, with its own block.
    control->setAiScript(new cCindervaleAiControlScript());

    // 8: two follow cameras.
    auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM);
    auto* inputSystem = kernelSingleton<IInput>(ClassID::INPUT);
    char name[96];
    for (uint8_t i = 0; i < 2; ++i) {
        auto* camera = new cCindervaleFollowCamera();
        record->followCameras[i] = camera;
        camera->setAi(isAi);
        camera->setObject(chassis);
        if (graph)
            camera->insert(graph, 1);
        camera->setInputComponent(input);
        record->followCameraConfigResources[i] = loadConfig("ini\\camera_follow.ini", camera);
        // The numbers differ by kind: an AI car at index 1 gives Ai0_followCamera0, an online car
        // at index 2 Multi_followCamera10, a second local car at index 1 Player2_followCamera0.
        // The AI test comes first, so it decides for a car flagged as both.
        if (isAi)
            std::snprintf(name, sizeof(name), "Ai%d_followCamera%d", n - 1, i);
        else if (isOnline)
            std::snprintf(name, sizeof(name), "Multi_followCamera%d%d", n - 1, i);
        else if (n == 0)
            std::snprintf(name, sizeof(name), "Player_followCamera%d", i);
        else
            // The second split-screen player's cameras (and those of the developers' row of every
            // car) carry the car's number: the camera list and the replay hold each name once, and
            // a search by the player's name still finds the first player's.
            std::snprintf(name, sizeof(name), "Player%d_followCamera%d", n + 1, i);
        // A camera without an input component is still added to the container, with NONE as its
        // input index.
        uint8_t inputIndex = IInput::NONE;
        if (camera->getInputComponent() && inputSystem)
            inputIndex = inputSystem->registerInputComponent(camera->getInputComponent(), 0);
        if (cameraContainer)
            cameraContainer->addCamera(camera, inputIndex, name);
        if (replay) {
            // Needs a buffer of its own, since name still holds the camera's name and
            // registerTransform uses it below.
            char entry[96];
            std::snprintf(entry, sizeof(entry), "followcamera %d/%d fov", n, i);
            replay->registerScriptEnvironment(entry, camera->getEnvironment(), "fov");
            std::snprintf(entry, sizeof(entry), "followcamera %d/%d motionBlurFactor", n, i);
            replay->registerScriptEnvironment(entry, camera->getEnvironment(), "motionBlurFactor");
            replay->registerTransform(name, camera->getTransform());
        }
    }

    // 9, 10: the car block's cameras and loop block; the AI block's cars.
    if (data) {
        // The block borrows these cameras; the record is what destroyCar deletes them through, and
        // it clears the block's pointers first.
        data->followCameras[0] = record->followCameras[0];
        data->followCameras[1] = record->followCameras[1];
        if (cindervaleLoopScriptComponent)
            data->loopScriptData = cindervaleLoopScriptStruct;
    }
    if (cCindervaleAiControlScriptNativeStruct::tStruct* ai = control->getAiData()) {
        // The first car in the list is the one the AI measures itself against. This car is not in
        // the list yet, so the first car built gets null here. The pointer leads into another
        // car's block and is not owned.
        ai->playerCarData = n > 0 && !cars.empty() && cars[0]->controlComponent ? cars[0]->controlComponent->getCarData()
                                                                                 : nullptr;
        ai->carData = data;
        ai->deathCornerOnMap = std::strstr(levelPath, "level_06") ? 1 : 0;
    }

    // 11: the car's ini into its block, the cameras and objects named for it.
    char path[160];
    // Drops the first four characters of the name: car_falcon reads ini\cars\falcon.ini. A name of
    // four characters or fewer leaves the short name empty instead of reading past its end.
    const char* shortName = std::strlen(carName) > 4 ? carName + 4 : "";
    std::snprintf(path, sizeof(path), "ini\\cars\\%s.ini", shortName);
    auto* carConfig = new cCindervaleCarConfigResource(true);
    record->carConfigResource = carConfig;
    carConfig->setFilename(path);
    carConfig->setBase(controlEnvironment);
    const char* prefix = isOnline ? "Multi_" : (isAi ? "Ai_" : "");
    for (uint8_t i = 0; i < 2; ++i) {
        // These names serve the config file and are not those of the camera container: an AI car
        // at index 2 has 2-Ai_followCamera0 here and Ai1_followCamera0 there.
        std::snprintf(name, sizeof(name), "%d-%sfollowCamera%d", n, prefix, i);
        carConfig->addBaseNamed(name, record->followCameras[i]);
    }
    carConfig->addBaseNamed("chasisObject", chassis);
    carConfig->addBaseNamed("cameraContainer", cameraContainer);
    carConfig->addBaseNamed("dependencyGraph", graph);
    carConfig->load();
    // Has to follow the load, which fills the block: called earlier, it would work on the values
    // from before the file was read.
    control->applyHandlingParameters();

    // 12: nitro flames on the chassis.
    if (data && data->nNitroFlameObject > 0 && level) {
        if (data->nNitroFlameObject > MAX_NITRO_FLAMES) {
            LOG_WRN(GAME, "Car <%s> asks for %d nitro flames: %d are made.", carName, data->nNitroFlameObject,
                    MAX_NITRO_FLAMES);
            // The position table below and the block have four places each. The lowered count is
            // written back so that later readers of the block do not run past the array.
            data->nNitroFlameObject = MAX_NITRO_FLAMES;
        }
        data->nitroFlameObjects = new (std::nothrow) IObject*[data->nNitroFlameObject]();
        const int32_t flameKey = level->getObject("/cars/common/nitro.kvo");
        // Each entry points at an X value, and the loop reads Y and Z as the two floats after it.
        // The three fields of a flame must therefore stay next to each other, in that order, in
        // the block.
        const float* flames[MAX_NITRO_FLAMES] = {&data->nitroFlame_0_X, &data->nitroFlame_1_X, &data->nitroFlame_2_X,
                                                 &data->nitroFlame_3_X};
        for (int32_t i = 0; data->nitroFlameObjects && i < data->nNitroFlameObject; ++i) {
            // The name must keep the text nitro.kvo: destroyCar finds the flames among the
            // chassis's children by it.
            std::snprintf(name, sizeof(name), "/cars/common/nitro.kvo car %d nitroObj %d", n, i);
            IObject* flame = level->createInstanceAutoId(flameKey, name, 1, chassis);
            data->nitroFlameObjects[i] = flame;
            if (flame && flame->getTransform())
                flame->getTransform()->setPosition(glm::vec4(flames[i][0], flames[i][1], flames[i][2], 0.0f));
        }
    }

    // 13: drafting lines, their geometry turned about its rear end once.
    if (cObjectTreeComponent* tree = data ? treeOf(chassis) : nullptr)
        for (uint16_t i = 0; i < tree->getNChild(); ++i) {
            IObject* child = tree->getChild(i);
            if (!nameContains(child, "drafting_"))
                continue;
            // Lines, their UV data and their pivots are three parallel arrays: entry i of the
            // first two belongs with floats 3i to 3i + 2 of the third.
            appendTerminated(data->drafingLines, child);
            auto* uv = new cUvData();
            appendTerminated(data->draftingLineUvDatas, uv);
            IRenderComponent* drawn = cindervaleCarsRenderOf(child);
            if (auto* typed = dynamic_cast<cRenderComponent*>(drawn))
                typed->setUvData(uv->offset);
            // Counted after the append, so the new line is included: for the second line this
            // gives 2, the pivots grow to six floats and this line's begin at index 3.
            size_t lines = 0;
            while (data->drafingLines[lines])
                ++lines;
            auto* pivots = static_cast<float*>(std::realloc(data->draftingLinePivots, lines * 3 * sizeof(float)));
            if (!pivots)
                continue;
            data->draftingLinePivots = pivots;
            float* pivot = pivots + (lines - 1) * 3;
            // A line without geometry keeps this zero pivot and so sits at its parent's origin.
            pivot[0] = pivot[1] = pivot[2] = 0.0f;
            IGeometry* geometry = drawn && drawn->getLodData() ? drawn->getLodData()->getGeometry(-1.0f) : nullptr;
            if (geometry) {
                // Cars can share one geometry. The first to meet it turns the vertices and stores
                // the pivot; the others copy the pivot and leave the vertices alone.
                auto cached = std::find_if(draftingPivotCache.begin(), draftingPivotCache.end(),
                                           [geometry](const tDraftingPivot& entry) { return entry.geometry == geometry; });
                if (cached == draftingPivotCache.end()) {
                    tDraftingPivot entry{geometry, {}};
                    centreDraftingGeometry(geometry, entry.pivot);
                    draftingPivotCache.push_back(entry);
                    // push_back may move the vector's storage, so the iterator is taken afresh
                    // instead of being reused.
                    cached = draftingPivotCache.end() - 1;
                }
                std::copy(cached->pivot, cached->pivot + 3, pivot);
            }
            if (cTransform* transform = child->getTransform()) {
                // Position and half turn together bring the line back to where it was modelled in
                // x and z, now hinged on its rear end. With a pivot x of 1, the vertex once at -4
                // is stored as 5, turned to -5 and moved by 1 to -4 again.
                transform->setPosition(glm::vec4(pivot[0], pivot[1], pivot[2], 1.0f));
                const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), PI, glm::vec3(0.0f, 1.0f, 0.0f));
                // glm's index gives columns, while these are passed as rows. For a half turn about
                // Y the matrix equals its transpose apart from rounding, so both readings mean the
                // same turn; another angle would need a transpose.
                const glm::vec4 rows[3] = {glm::vec4(glm::vec3(turn[0]), 0.0f), glm::vec4(glm::vec3(turn[1]), 0.0f),
                                           glm::vec4(glm::vec3(turn[2]), 0.0f)};
                transform->setRotationMatrix(rows);
            }
        }

    // 14: the tracker, the physics world and the graph.
    if (gps)
        gps->addCar(control);
    auto* physics = kernelSingleton<IPhysics>(ClassID::PHYSICS);
    // The car gets its script and physics before it is added to the world, so it is not stepped
    // half set up.
    car->setScriptComponent(kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM), control);
    car->setPhysics(physics, isAi ? 3 : 2);
    IPhysicsMaterial* chassisMaterial = car->getChassisPhysicsMaterial();
    // The macro also answers the condition, so without a material the load is skipped and the
    // record's pointer stays null.
    if (KV_ASSERT_AS(GAME, chassisMaterial != nullptr, "mtmp != NULL"))
        record->chassisMaterialConfigResource = loadConfig("ini\\physics_material\\chasis.ini", chassisMaterial);
    if (physics)
        physics->addCar(car);
    if (graph) {
        // Puts the car's control ahead of the physics in the graph, so that a step works with this
        // frame's controls. destroyCar removes this link by the same two ends.
        if (IDependencyNode* node = physicsNode())
            graph->queueLink(control, node, 1, 0);
        car->insert(graph, 1);
        control->insert(graph, 1);
    }

    // 15 to 22: effects, scoring, lights, engine sound and the wheels' particles.
    tCarEffectsSetUp setUp{*this, *record, n, isAi, graph, level, body, glass, shadow};
    initCarEffects(setUp);

    // 23: the chassis, shadow and wheels in the replay.
    if (replay) {
        std::snprintf(name, sizeof(name), "car%d_chasis", n);
        replay->registerTransform(name, chassis->getTransform());
        if (shadow) {
            std::snprintf(name, sizeof(name), "car%d_shadow", n);
            replay->registerTransform(name, shadow->getTransform());
        }
        for (uint8_t w = 0; w < tCarData::NUM_WHEELS; ++w) {
            IObject* wheel = car->getWheelObject(w);
            if (!wheel)
                continue;
            std::snprintf(name, sizeof(name), "car%d_wheel%d", n, w);
            replay->registerTransform(name, wheel->getTransform());
            cObjectTreeComponent* tree = treeOf(wheel);
            const uint16_t nChild = tree ? tree->getNChild() : 0;
            // The assertion just states the expected two children. The loop goes by the real
            // count, so a wheel with another number is still registered in full.
            KV_ASSERT(GAME, nChild == 2);
            for (uint16_t c = 0; c < nChild; ++c)
                if (IObject* child = tree->getChild(c)) {
                    std::snprintf(name, sizeof(name), "car%d_wheel%d_child%d", n, w, c);
                    replay->registerTransform(name, child->getTransform());
                }
        }
    }

    // 24: the car's own bit.
    const uint32_t mask = n < 31 ? 1u << (n + 1) : 0u;
    if (data)
        data->collisionGroupMask = mask;
    car->setCollisionGroupMask(mask, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);

    // 25: the local players' reflections follow their cars and leave them out.
    if (!isAi && !isOnline && options && options->getRealReflection()) {
        cCubemapCamera* cube = n == 0 ? cubeMapCamera : splitScreenCubeMapCamera;
        IRenderTarget* cubeTarget = n == 0 ? cubeRenderTarget : splitScreenCubeRenderTarget;
        if (cube) {
            cube->setObject(chassis);
            if (graph)
                graph->queueLink(chassis, cube, 1, 0);
            if (cubeTarget) {
                // What is drawn hangs below the chassis and the wheels, so the direct children of
                // all five are taken out of the target. A missing wheel has no tree and is passed
                // over.
                for (IObject* parent : {chassis, car->getWheelObject(0), car->getWheelObject(1), car->getWheelObject(2),
                                        car->getWheelObject(3)}) {
                    cObjectTreeComponent* tree = treeOf(parent);
                    for (uint16_t c = 0; tree && c < tree->getNChild(); ++c)
                        if (IRenderComponent* drawn = cindervaleCarsRenderOf(tree->getChild(c)))
                            cubeTarget->removeRenderComponent(drawn);
                }
            }
        }
    }

    // 26: who drives it, as the physics knows it.
    const tCindervaleMenuScriptData* menu = menuStruct(*this);
    uint32_t flags = REGISTRY_FLAGS_OTHER;
    // Without a menu block the race counts as not being a LAN game. In a LAN game no car kind is
    // set and every car registers with the same flags; otherwise the first car is marked apart
    // from the rest.
    if (!menu || menu->gameType != CINDERVALE_CARS_GAME_TYPE_LAN) {
        car->setCarKind(n == 0 ? 1 : 2);
        if (n == 0)
            flags = REGISTRY_FLAGS_PLAYER;
    }
    if (ICarRegistry* registry = physics ? physics->getCarRegistry() : nullptr)
        registry->registerCar(flags, car);
    car->setScalarSetting(1.8f);

    // 27: the HUD's five car slots; later cars get none.
    auto* hud = hudScriptComponent ? structIn<cCindervaleHudScriptNativeStruct::tStruct>(
                                         hudScriptComponent->getEnvironment(), "cCindervaleHudScriptNativeStruct")
                                   : nullptr;
    // The index is compared, so cars 0 to 4 have a slot and the sixth car, index 5, is the first
    // without one.
    if (hud && n < MAX_RACE_CARS) {
        chassis->getTransform()->registerUpdatePointer(hud->carTransforms[n], cTransform::UPDATE_WORLD_POSITION);
        hud->carNativeStructs[n] = data;
    } else if (hud) {
        LOG_WRN(GAME, "The HUD shows %d cars: car %d is not shown.", MAX_RACE_CARS, n);
    }

    // 28.
    if (data)
        data->car = car;
    cars.push_back(record);
    // Taken from the list here and in destroyCar rather than counted up and down, so the two
    // cannot drift apart.
    nCars = static_cast<uint8_t>(cars.size());
    return record;
}

// Takes apart what createCar made, and copes with a record in which parts are null. It works on
// the race's own dependencyGraph, so the car must have been built with that same graph for its
// links to be found. Without a level the object instances are not deleted.
void cCindervale::destroyCar(tCarData* carData, ILevel* level)
{
    if (!KV_ASSERT(GAME, carData != NULL))
        return;
    cDependencyGraph* graph = dependencyGraph;
    auto* inputSystem = kernelSingleton<IInput>(ClassID::INPUT);
    ICarPhysicsComponent* car = carData->car;
    IObject* chassis = car ? car->getChassisObject() : nullptr;
    cCindervaleScriptComponent* control = carData->controlComponent;
    // The block is reached through the control component, so every use of it has to come before
    // that component is released in step 10.
    cCindervaleCarControlScriptNativeStruct::tStruct* data = control ? control->getCarData() : nullptr;

    // 1: the cameras.
    for (int i = 0; i < 2; ++i) {
        cCindervaleFollowCamera* camera = carData->followCameras[i];
        if (!camera)
            continue;
        if (camera->getInputComponent() && inputSystem)
            inputSystem->unregisterInputComponent(camera->getInputComponent());
        // Goes before the camera, because the camera is the base this resource loads into.
        releaseObject(carData->followCameraConfigResources[i]);
        if (graph)
            camera->remove(graph);
        if (cameraContainer)
            cameraContainer->removeCamera(camera);
        if (data && data->followCameras[i] == camera)
            data->followCameras[i] = nullptr;
        // The second player's sun cascades were following this camera.
        if (splitScreenSunCamera && splitScreenSunCamera->getMainCamera() == camera)
            splitScreenSunCamera->setMainCamera(freeCamera);
        delete camera;
    }

    // 2: the nitro flames.
    if (cObjectTreeComponent* tree = treeOf(chassis))
        for (uint16_t i = 0; i < tree->getNChild();) {
            // The index moves on only past a child that stays. After a removal the next child
            // takes the freed place, and stepping on would skip it: of two flames at 3 and 4, the
            // second is found at 3.
            IObject* child = tree->getChild(i);
            if (child && level && nameContains(child, "nitro.kvo")) {
                tree->removeChild(child);
                level->deleteInstance(child);
                continue;
            }
            ++i;
        }
    if (data) {
        delete[] data->nitroFlameObjects;
        data->nitroFlameObjects = nullptr;
        data->nNitroFlameObject = 0;
    }

    // 3: the drafting arrays.
    if (data) {
        // The UV entries came from new and the arrays from realloc, hence delete for the one and
        // free for the other. The line objects are children of the chassis and are not deleted
        // here.
        for (size_t i = 0; data->draftingLineUvDatas && data->draftingLineUvDatas[i]; ++i)
            delete data->draftingLineUvDatas[i];
        std::free(data->drafingLines);
        std::free(data->draftingLinePivots);
        std::free(data->draftingLineUvDatas);
        data->drafingLines = nullptr;
        data->draftingLinePivots = nullptr;
        data->draftingLineUvDatas = nullptr;
    }

    // 4.
    if (graph && control) {
        // The link is removed while both of its ends still exist, and before the control leaves
        // the graph.
        if (IDependencyNode* node = physicsNode())
            graph->removeLink(control, node);
        control->remove(graph);
    }

    // 5 to 9, 11: effects, scoring, lights, engine sound and particles.
    killCarEffects(*this, *carData);

    // 10: the control component with its script and AI.
    if (control) {
        auto* resource = control->getResource();
        auto* script = resource ? static_cast<cCindervaleCarControlScript*>(resource->getScript()) : nullptr;
        cCindervaleCarControlScriptInputComponent* input = script ? script->getInputComponent() : nullptr;
        if (graph && input)
            graph->removeLink(input, control);
        if (input && inputSystem)
            inputSystem->unregisterInputComponent(input);
        // The car lets go of the control before the release below, so that the physics cannot call
        // a script that is gone.
        if (car)
            car->setScriptComponent(nullptr, nullptr);
        // Resource and AI are both fetched through the control, so their pointers must be in hand
        // before it is released.
        IScript* ai = control->getAiScript();
        releaseObject(control);
        releaseObject(resource);
        releaseObject(ai);
        // Only the address is compared here, as the input component may already be gone with its
        // script. Clearing the match keeps the race from using a dead pointer.
        for (auto* keep : {&playerInputComponent, &splitScreenPlayerInputComponent})
            if (*keep == input)
                *keep = nullptr;
    }

    // 11: the three config resources of the record.
    releaseObject(carData->carConfigResource);
    releaseObject(carData->effectConfigResource);
    releaseObject(carData->chassisMaterialConfigResource);

    // 12, 13: out of the graph and the world; the wheels.
    if (car) {
        // The car leaves the graph and the physics world before its wheels are deleted, so neither
        // still refers to an object that no longer exists.
        if (graph)
            car->remove(graph);
        if (auto* physics = kernelSingleton<IPhysics>(ClassID::PHYSICS))
            physics->removeCar(car);
        for (uint8_t w = 0; w < tCarData::NUM_WHEELS; ++w)
            if (IObject* wheel = car->getWheelObject(w); wheel && level)
                level->deleteInstance(wheel);
        // The other cars forget last step's touches: they may name this car's objects.
        for (tCarData* other : cars)
            if (other != carData && other->controlComponent)
                if (cCindervaleCarControlScriptNativeStruct::tStruct* otherData = other->controlComponent->getCarData())
                    otherData->nContactObjets = 0;
    }

    // 14, 15: the chassis.
    if (chassis && graph) {
        if (options && options->getRealReflection() && cubeMapCamera)
            graph->removeLink(chassis, cubeMapCamera);
        if (options && options->getParticles() == 1 && depthRenderTarget)
            graph->removeLink(chassis, depthRenderTarget);
    }
    // A reflection camera stops following the chassis before it goes, whichever car goes first.
    for (cCubemapCamera* cube : {cubeMapCamera, splitScreenCubeMapCamera})
        if (cube && chassis && cube->getObject() == chassis)
            cube->setObject(nullptr);
    if (chassis && level)
        level->deleteInstance(chassis);

    // 16: out of the list; a record that is not there is freed all the same.
    auto found = std::find(cars.begin(), cars.end(), carData);
    if (found != cars.end()) {
        cars.erase(found);
        nCars = static_cast<uint8_t>(cars.size());
    }
    // The race's shortcuts to its local players' cars are cleared before the record is freed, so
    // they read as null afterwards.
    for (tCarData** keep : {&playerCar, &splitScreenPlayerCar})
        if (*keep == carData)
            *keep = nullptr;
    std::free(carData);
}
