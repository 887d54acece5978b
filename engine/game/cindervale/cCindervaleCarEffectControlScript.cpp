/*
 * Turns one car's state into what the player hears, sees and feels: sounds, smoke, sparks, lights,
 * HUD, damage, shadow, force feedback, reset blinking and nitro flames. Data comes from the effect
 * block and the car control block, and step passes it through the stages in a fixed order.
 * createEnvironment comes first, then the engine cue names, then init, step once a frame, kill and
 * deleteEnvironment. setDamageMesh must precede the creation of the damage records, which take
 * their vertex count from it. Lights can be added and removed separately.
 */
#include "engine/game/cindervale/cCindervaleCarEffectControlScript.h"

#include "engine/base/IGeometry.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleCarControlScript.h"
#include "engine/game/cindervale/cCindervaleCarEngineSound.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleScoringScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleSoundConfigResource.h"
#include "engine/game/cindervale/cCindervaleSparkEmitterScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Joystick.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/IRender.h"
#include "engine/render/cRenderComponent.h"
#include "engine/render/tDamageData.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using S = cCindervaleCarEffectControlScriptNativeStruct;
using tHud = cCindervaleHudScriptNativeStruct::tStruct;
using tScoring = cCindervaleScoringScriptNativeStruct::tStruct;
using tSpark = cCindervaleSparkEmitterScriptNativeStruct::tStruct;

constexpr uint32_t WEIGHT_ROOM = S::MAX_DAMAGE_WEIGHTS;
// A computer-driven car slower than this counts as stuck: a hundredth of a unit in a frame of
// a sixtieth of a second. Measured against the frame's time, so that the reset does not come
// sooner the faster the machine draws.
constexpr float STUCK_SPEED = 0.6f;

float length3(const float* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

bool isPlaying(ISoundInstance* instance)
{
    return instance && instance->getState() == ISoundInstance::STATE_PLAYING;
}

// A sound not playing resumes when paused and starts (looping) when stopped.
void resumeOrStart(ISoundInstance* instance, float volume)
{
    // The volume is applied just on a fresh start. A resumed sound keeps the volume it had, and
    // one already playing is left alone.
    if (!instance)
        return;
    const int32_t state = instance->getState();
    if (state == ISoundInstance::STATE_PAUSED) {
        instance->pause(false);
    } else if (state == ISoundInstance::STATE_STOPPED) {
        instance->setVolume(volume);
        instance->play(true);
    }
}

tScoring* scoringOf(const S::tStruct& data)
{
    return data.scoringEnvironment
               ? static_cast<tScoring*>(data.scoringEnvironment->getParameter(cCindervaleScoringScriptNativeStruct::NAME))
               : nullptr;
}

tHud* hudOf(const S::tStruct& data)
{
    return data.hudScriptEnvironment
               ? static_cast<tHud*>(data.hudScriptEnvironment->getParameter(cCindervaleHudScriptNativeStruct::NAME))
               : nullptr;
}

tSpark* sparkOf(IScriptEnvironment* environment)
{
    return environment
               ? static_cast<tSpark*>(environment->getParameter(cCindervaleSparkEmitterScriptNativeStruct::NAME))
               : nullptr;
}

// The object's render component and those of its object-tree children.
void setPartsHidden(IObject* object, bool hidden)
{
    if (!object)
        return;
    if (IRenderComponent* render = renderComponentOfObject(object))
        render->setHidden(hidden);
    // Goes one level down: direct children are switched, their own children are not. An object
    // without a tree component ends the loop at once.
    auto* tree = dynamic_cast<cObjectTreeComponent*>(object->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    for (uint16_t i = 0; tree && i < tree->getNChild(); i++)
        if (IRenderComponent* render = renderComponentOfObject(tree->getChild(i)))
            render->setHidden(hidden);
}

// The number of a simblock crash sound from an object name, or -1.
int simblockNumber(const char* name)
{
    const char* at = std::strstr(name, "simblock.");
    int number = -1;
    if (!at || std::sscanf(at, "simblock.%d", &number) != 1)
        return -1;
    // Nine sounds exist, numbered 0 to 8: "simblock.7" gives 7, while "simblock.12" gives -1.
    return number >= 0 && number < 9 ? number : -1;
}

} // namespace

// The transform writes into world through a registered pointer, so a light must keep its address
// while registered. That is why the slots hold unique_ptrs rather than the lights themselves. The
// object is not owned.
struct cCindervaleCarEffectControlScript::tLight {
    IObject* object = nullptr;
    uint32_t kind = 0;
    alignas(16) float world[16] = {};
    // Stays zero for the lights made here, so the visibility query point is the object's own
    // origin.
    float local[3] = {};
    float* intensity = nullptr;
    uint8_t queryId = NO_QUERY;
    bool alwaysVisible = false;
};

cCindervaleCarEffectControlScript::cCindervaleCarEffectControlScript()
{
    // One flat list for the different kinds: a light of kind k sits at k, k + NUM_LIGHT_TYPES, k +
    // 2 * NUM_LIGHT_TYPES and so on. Empty slots are null.
    lights.resize(NUM_LIGHT_TYPES * MAX_CARLIGHT_PER_TYPE);
}

cCindervaleCarEffectControlScript::~cCindervaleCarEffectControlScript()
{
    // Removal unregisters each world matrix; otherwise the transforms would go on writing into
    // freed lights.
    for (uint32_t slot = 0; slot < lights.size(); slot++)
        if (lights[slot])
            removeCarLightObject(slot, nullptr);
}

cCindervaleCarEffectControlScript::tStruct* cCindervaleCarEffectControlScript::dataOf(IScriptEnvironment* environment)
{
    return environment ? static_cast<S::tStruct*>(environment->getParameter(STRUCT_NAME)) : nullptr;
}

IScriptEnvironment* cCindervaleCarEffectControlScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(STRUCT_NAME);
    if (S::tStruct* data = dataOf(environment)) {
        // Weights start at zero, meaning undamaged. With nElem at 0, stepDamage does not take the
        // array for restored data before it has filled it once, provided the record has vertices.
        for (IScript::tArray* array : {&data->glassDamageDataVertexWeightArray, &data->bodyDamageDataVertexWeightArray}) {
            array->elemSize = sizeof(float);
            array->nAllocatedElem = WEIGHT_ROOM;
            array->nElem = 0;
            array->data = std::calloc(WEIGHT_ROOM, sizeof(float));
        }
    }
    return environment;
}

void cCindervaleCarEffectControlScript::deleteEnvironment(IScriptEnvironment* environment)
{
    if (S::tStruct* data = dataOf(environment)) {
        for (IScript::tArray* array : {&data->glassDamageDataVertexWeightArray, &data->bodyDamageDataVertexWeightArray}) {
            // Pairs with the calloc in createEnvironment and must run before the base class
            // deletes the block that holds the pointers.
            std::free(array->data);
            array->data = nullptr;
        }
    }
    cModuleScript::deleteEnvironment(environment);
}

void cCindervaleCarEffectControlScriptResource::setCarEngineSoundCueNames(const char* firstCue, const char* secondCue)
{
    if (auto* effect = static_cast<cCindervaleCarEffectControlScript*>(script))
        effect->setCarEngineSoundCueNames(firstCue, secondCue);
}

void cCindervaleCarEffectControlScript::setCarEngineSoundCueNames(const char* firstCue, const char* secondCue)
{
    // Cues can be set once per life of the engine sound; kill drops the sound and makes a new call
    // possible. Call this before init, which starts the engine sound if there is one.
    if (!KV_ASSERT_AS(GAME, engineSound == nullptr, "script->engineSound == NULL"))
        return;
    engineSound = std::make_unique<cCindervaleCarEngineSound>(soundSystem(), firstCue, secondCue);
}

int cCindervaleCarEffectControlScript::addCarLightObject(IObject* object, uint32_t kind, uint8_t queryId)
{
    if (!KV_ASSERT_AS(GAME, kind < NUM_LIGHT_TYPES, "lightID < NUM_LIGHT_TYPES") ||
        !KV_ASSERT_AS(GAME, object != nullptr, "obj != NULL"))
        return -1;
    // Walks the slots of this kind alone. For kind 1 it tries 1, then 1 + NUM_LIGHT_TYPES, and so
    // on; when the last one is taken, the light is refused with -1.
    uint32_t slot = kind;
    while (slot < lights.size() && lights[slot])
        slot += NUM_LIGHT_TYPES;
    if (!KV_ASSERT_AS(GAME, slot < NUM_LIGHT_TYPES * MAX_CARLIGHT_PER_TYPE,
                      "lightID < NUM_LIGHT_TYPES * MAX_CARLIGHT_PER_TYPE"))
        return -1;
    auto light = std::make_unique<tLight>();
    light->object = object;
    light->kind = kind;
    light->queryId = queryId;
    light->alwaysVisible = queryId == NO_QUERY;
    // Points at a float of the object itself, so a write to it changes the light directly. Null
    // leaves the light registered, but stepLights passes over it.
    light->intensity = nearFactorOf(object);
    if (light->intensity)
        *light->intensity = 0.0f;
    if (cTransform* transform = object->getTransform())
        transform->registerUpdatePointer(light->world, cTransform::UPDATE_WORLD_MATRIX_ALIGNED);
    // Moving the unique_ptr does not move the light, so the address just given to the transform
    // stays valid.
    lights[slot] = std::move(light);
    return static_cast<int>(slot);
}

// Hands the object back to the caller and empties the slot for reuse. On a bad or empty slot it
// returns null and leaves queryId unwritten.
IObject* cCindervaleCarEffectControlScript::removeCarLightObject(uint32_t lightID, uint8_t* queryId)
{
    if (!KV_ASSERT_AS(GAME, lightID < NUM_LIGHT_TYPES * MAX_CARLIGHT_PER_TYPE,
                      "lightID < NUM_LIGHT_TYPES * MAX_CARLIGHT_PER_TYPE") ||
        !lights[lightID])
        return nullptr;
    std::unique_ptr<tLight> light = std::move(lights[lightID]);
    // Must happen before the light goes out of scope at the end of this method, because the
    // transform holds the address of its matrix.
    if (cTransform* transform = light->object->getTransform())
        transform->unRegisterUpdatePointer(light->world);
    if (queryId)
        *queryId = light->queryId;
    return light->object;
}

float cCindervaleCarEffectControlScript::getLightIntensity(uint32_t slot) const
{
    return slot < lights.size() && lights[slot] && lights[slot]->intensity ? *lights[slot]->intensity : 0.0f;
}

void cCindervaleCarEffectControlScript::setDamageMesh(IGeometry* geometry)
{
    // Cleared before the checks, so a null geometry or one without its own vertices switches
    // contact damage off instead of keeping the old mesh.
    damageVertices.clear();
    damageIndices.clear();
    nDamageVertex = 0;
    if (!geometry)
        return;
    const cKvoGeometryTightPacked::tOwnVertices own = cKvoGeometryTightPacked::ownVerticesOf(geometry);
    if (!own.positions)
        return;
    const uint32_t vertexCount = own.nVertex;
    // Four floats per vertex; the fourth is padding and stays zero. Vertex 2 therefore starts at
    // element 8.
    damageVertices.resize(static_cast<size_t>(vertexCount) * 4, 0.0f);
    for (uint32_t v = 0; v < vertexCount; v++)
        for (int k = 0; k < 3; k++)
            damageVertices[v * 4 + k] = own.position(v)[k];
    // Without indices there are no triangles to search, so contacts then add no damage weight.
    if (own.indices)
        damageIndices.assign(own.indices, own.indices + own.nIndex);
    nDamageVertex = vertexCount;
}

namespace {

std::unique_ptr<tDamageData> newDamageData(uint32_t nVertex, IRenderComponent* component)
{
    auto record = std::make_unique<tDamageData>();
    // A record holds MAX_WEIGHTS weights: vertices beyond them get none.
    record->count = static_cast<uint8_t>(std::min<uint32_t>(nVertex & 0xFF, tDamageData::MAX_WEIGHTS));
    // The component is handed a plain pointer while the script keeps ownership. A component of
    // another type gets nothing, though the record is still made.
    if (auto* render = dynamic_cast<cRenderComponent*>(component))
        render->setDamageData(record.get());
    return record;
}

} // namespace

void cCindervaleCarEffectControlScript::createBodyDamageData(IRenderComponent* component)
{
    bodyDamageData = newDamageData(nDamageVertex, component);
}

void cCindervaleCarEffectControlScript::createGlassDamageData(IRenderComponent* component)
{
    glassDamageData = newDamageData(nDamageVertex, component);
}

void cCindervaleCarEffectControlScript::init(IScriptEnvironment* environment)
{
    S::tStruct* data = dataOf(environment);
    if (!data)
        return;
    // A time far beyond the 3 second blink window, so a new car starts solid and with its lights
    // working.
    data->carFlashingTime = FLT_MAX;
    data->carFlashingVisible = 1;
    // The block owns this resource and kill deletes it. Loading with the environment as base comes
    // before the sounds are created.
    auto* config = new cCindervaleSoundConfigResource();
    config->setFilename("ini\\sound.ini");
    config->setBase(environment);
    config->load();
    data->soundConfigResource = config;
    // Above 0.4, so no fade-out runs at the start, and above 0, so the first nitro use plays its
    // opening sound.
    data->nitroTimer = 1.0f;
    ISound* sound = soundSystem();
    // Without a sound system the rest is skipped, which is why the later steps test each instance
    // before using it.
    if (!sound)
        return;
    // Kept because nitro lowers the shared effects volume; the fades in stepNitroSound work back
    // to this value.
    data->origSoundFxVolume = sound->getVolume(ISound::VOLUME_FX, nullptr);
    for (int i = 0; i < S::NUM_CRASH_SOUND; i++)
        data->crashSounds[i] = sound->createSoundInstance(CRASH_CUES[i]);
    for (int i = 0; i < S::NUM_SOUND; i++) {
        // These two sounds are for the player's own car. Computer cars get a null instance, which
        // the steps skip.
        const bool playerOnly = i == SOUND_NITRO_READY || i == SOUND_GEAR_CHANGE;
        data->sounds[i] = !playerOnly || data->isPlayerCar ? sound->createSoundInstance(SOUND_CUES[i]) : nullptr;
    }
    // Effects are muted while the engine loop starts and restored right after. The engine itself
    // also begins at volume 0 and is raised when startEngineSound is seen.
    sound->setVolume(0.0f, ISound::VOLUME_FX, nullptr);
    if (engineSound) {
        engineSound->setVolume(0.0f);
        engineSound->play();
    }
    sound->setVolume(data->origSoundFxVolume, ISound::VOLUME_FX, nullptr);
}

void cCindervaleCarEffectControlScript::kill(IScriptEnvironment* environment)
{
    S::tStruct* data = dataOf(environment);
    if (data) {
        delete data->soundConfigResource;
        data->soundConfigResource = nullptr;
        ISound* sound = soundSystem();
        // Taken by reference so that the stored pointer is cleared as well; a second kill then
        // finds nothing to release.
        for (ISoundInstance*& instance : data->crashSounds) {
            if (instance && sound)
                sound->releaseSoundInstance(instance);
            instance = nullptr;
        }
        for (ISoundInstance*& instance : data->sounds) {
            if (instance && sound)
                sound->releaseSoundInstance(instance);
            instance = nullptr;
        }
    }
    // Dropping the engine sound allows setCarEngineSoundCueNames to be called again, and clearing
    // the started flag keeps the other sounds silent until the next engine start.
    engineSound.reset();
    engineSoundStarted = 0;
}

void cCindervaleCarEffectControlScript::step(IScriptEnvironment* environment)
{
    S::tStruct* data = dataOf(environment);
    if (!data)
        return;
    const float dt = cindervaleFrameSeconds();
    cCindervaleCarControlScriptNativeStruct::tStruct* car = cCindervaleCarControlScript::dataOf(data->carControlScriptEnvironment);

    // Runs before the paused test so that the change into a pause is still handled. While paused,
    // none of the stages below runs and no timer advances.
    stepPause(*data);
    if (data->paused)
        return;
    if (data->resetEngine) {
        for (tDamageData* record : {bodyDamageData.get(), glassDamageData.get()})
            if (record)
                std::fill(std::begin(record->weights), std::end(record->weights), 0.0f);
        // The arrays must be cleared along with the records: stepDamage copies matching arrays
        // back into the records and would otherwise restore the old damage.
        for (IScript::tArray* array : {&data->glassDamageDataVertexWeightArray, &data->bodyDamageDataVertexWeightArray})
            if (array->data)
                std::fill_n(static_cast<float*>(array->data), array->nAllocatedElem, 0.0f);
        if (tScoring* scoring = scoringOf(*data); scoring && car) {
            scoring->chanceToGetScoreInPercentage = car->chanceToGetScoreInPercentage;
            scoring->scoreMultiplier = car->scoreMultiplier;
        }
        data->resetEngine = 0;
    }
    // stepSounds decides what to play and stepPlayRequests plays it, so their order matters. The
    // scrape uses haveSpark as set by stepWheelsAndSparks in the previous step, since that stage
    // comes later.
    stepSounds(*data, car, dt);
    environment->commit();
    stepPlayRequests(*data);
    stepWheelsAndSparks(*data, car);
    stepLights(*data, dt);
    stepHud(*data, car, dt);
    stepDamage(*data);
    stepSpotShadow(*data);
    stepForceFeedback(*data, car);
    if (car) {
        // The reset comes before the blinking so that a car reset now begins to blink in the same
        // step. stepNitro sets the car's nitro level last, so sound, HUD and force feedback work
        // with the level from the step before.
        stepReset(*data, car, dt);
        stepBlinking(*data, car, dt);
        stepNitro(*data, car);
    }
    if (tScoring* scoring = scoringOf(*data); scoring && car) {
        // Scoring gets the pointer, not a copy of the list, so pointer and count are renewed
        // together at each step.
        scoring->contactObjects = car->contactObjects;
        scoring->nContactObjects = car->nContactObjets;
        scoring->carReplaced = car->keyReset != 0.0f ? 1 : 0;
    }
}

void cCindervaleCarEffectControlScript::stepPause(S::tStruct& data)
{
    const uint8_t paused = data.paused ? 1 : 0;
    // Acts just when the pause state changes, so sounds are not paused again at each paused step.
    if (paused == pausedSeen)
        return;
    pausedSeen = paused;
    // During a flying start the scoring block keeps its own paused value.
    if (tScoring* scoring = scoringOf(data); scoring && !data.flyingStartEnabled)
        scoring->paused = data.paused;
    if (paused) {
        if (engineSound)
            engineSound->pause(true);
        // Loops are paused, not stopped, so resumeOrStart can continue them. After the pause just
        // the engine is resumed here; the loops return when their own conditions hold again.
        for (int sound : {SOUND_SCRAPE, SOUND_SKID, SOUND_DRIFT, SOUND_NITRO})
            if (data.sounds[sound])
                data.sounds[sound]->pause(true);
        if (data.sounds[SOUND_NITRO_USE])
            data.sounds[SOUND_NITRO_USE]->stop();
    } else if (engineSound) {
        engineSound->pause(false);
    }
}

void cCindervaleCarEffectControlScript::stepSounds(S::tStruct& data, cCindervaleCarControlScriptNativeStruct::tStruct* car, float dt)
{
    const float* chassis = data.chasisMatrix + 12;
    if (engineSound) {
        engineSound->engineSoundRpmMin = data.engineSoundRpmMin;
        engineSound->engineSoundRpmMax = data.engineSoundRpmMax;
        engineSound->loadSmooth = data.loadSmooth;
        engineSound->loadScale = data.loadScale;
        engineSound->rpmSmooth = data.rpmSmooth;
        engineSound->negLoadSmooth = data.negLoadSmooth;
        engineSound->gasPedal = data.gasPedal;
        engineSound->setPosition(chassis);
        float x = data.engineRpm;
        // In gear 6 a rising rpm is slowed: going from 6000 towards 7000 at a sixtieth of a second
        // moves 1000 / 60 * 0.5, to about 6008. A falling rpm is taken at once.
        if (data.gear == 6 && x > engineSound->rpm)
            x = (x - engineSound->rpm) * dt * 0.5f + engineSound->rpm;
        engineSound->update(x, dt);
        // A one-time request: it makes the engine audible, is cleared, and from then on lets the
        // other sounds through.
        if (data.startEngineSound) {
            engineSound->setVolume(1.0f);
            data.startEngineSound = 0;
            engineSoundStarted = 1;
        }
    } else if (data.startEngineSound) {
        // A car without an engine sound still records the start; otherwise its crash, skid and
        // nitro sounds would stay blocked.
        data.startEngineSound = 0;
        engineSoundStarted = 1;
    }
    // Play flags last one step. They are cleared before the early return so that no old request is
    // played while the engine has not started.
    std::fill(std::begin(data.crashSoundPlay), std::end(data.crashSoundPlay), 0);
    std::fill(std::begin(data.soundPlay), std::end(data.soundPlay), 0);
    if (!engineSoundStarted)
        return;

    stepCrashes(data, car);

    // Extra big crash, once per shake of the first follow camera.
    cCindervaleFollowCamera* camera = car ? car->followCameras[0] : nullptr;
    // The played flag holds for the whole shake and is cleared when it ends, so a long shake gives
    // one sound and the next shake another.
    if (camera && camera->isFrontalShakeActive()) {
        if (!data.crashExtraBigSoundPlayed) {
            data.crashSoundPlay[CRASH_EXTRA_BIG] = 1;
            std::memcpy(data.crashPositions[CRASH_EXTRA_BIG], chassis, 3 * sizeof(float));
            data.crashExtraBigSoundPlayed = 1;
        }
    } else {
        data.crashExtraBigSoundPlayed = 0;
    }

    // Scrape while sparks fly, fading out after them.
    if (ISoundInstance* scrape = data.sounds[SOUND_SCRAPE]) {
        scrape->setPosition(chassis);
        if (data.haveSpark) {
            // Sparks must last more than 0.1 second before the scrape is heard, so a brief touch
            // stays silent. The cap at 0.2 sets the longest fade.
            data.crashTimer = std::min(data.crashTimer + dt, 0.2f);
            if (data.crashTimer > 0.1f) {
                scrape->setVolume(data.soundVolumeFactor);
                resumeOrStart(scrape, data.soundVolumeFactor);
            }
        } else if (data.crashTimer > 0.0f) {
            data.crashTimer -= dt;
            // The factor 5 turns the 0.2 second timer into a volume share: 0.2 gives full volume,
            // 0.1 half. When the timer has run out, the loop is paused.
            scrape->setVolume(data.soundVolumeFactor * data.crashTimer * 5.0f);
        } else if (isPlaying(scrape)) {
            scrape->pause(true);
        }
    }
    // Front wheels do not count: skid and drift follow the stronger slip of the two rear wheels
    // and differ in their thresholds and timers.
    const float rearSlip = std::max(data.wheelSlipRearLeft, data.wheelSlipRearRight);
    stepFadingSound(data, SOUND_SKID, rearSlip, data.wheelIsSlip, data.skidTimer, dt);
    stepFadingSound(data, SOUND_DRIFT, rearSlip, data.wheelIsDrift, data.driftTimer, dt);
    stepNitroSound(data, car, dt);

    if (tScoring* scoring = scoringOf(data)) {
        // The flag makes the ready sound play once per crossing. The score has to fall back to the
        // needed points or below before it can play again.
        if (scoring->score > static_cast<float>(scoring->pointsNeededToChargeNitro)) {
            if (!data.nitroReadySoundPlayed)
                data.soundPlay[SOUND_NITRO_READY] = 1;
            data.nitroReadySoundPlayed = 1;
        } else {
            data.nitroReadySoundPlayed = 0;
        }
    }
    data.soundPlay[SOUND_GEAR_CHANGE] = data.gearChange;
    data.soundPlay[SOUND_HORN] = car && car->keyHorn != 0.0f ? 1 : 0;
    data.prevVelocity = data.velocity;
    // Cleared after being copied to the play flag, so one gear change gives one sound. Before the
    // engine start this line is not reached and the change stays pending.
    data.gearChange = 0;
}

void cCindervaleCarEffectControlScript::stepCrashes(S::tStruct& data, cCindervaleCarControlScriptNativeStruct::tStruct* car)
{
    if (!car || !car->contactObjects)
        return;
    // The same scale as the HUD speed: a velocity of 10 gives 57.6. The thresholds in
    // crashSoundSpeedMin are compared with this number.
    const float s = data.velocity * 3.6f * 1.6f;
    auto* const* objects = static_cast<IObject* const*>(car->contactObjects);
    // The first free, ready sound of [first, last] whose speed threshold s reaches.
    auto pick = [&](int first, int last) {
        for (int i = first; i <= last; i++) {
            // Skipping sounds already flagged lets a second contact in the same step take the next
            // sound in the range instead of the same one.
            if (data.crashSoundSpeedMin[i] > s || data.crashSoundPlay[i] || !data.crashSounds[i] ||
                data.crashSounds[i]->getState() != ISoundInstance::STATE_STOPPED)
                continue;
            // Sound 0 is held back while the scrape timer runs, so it does not restart along a
            // wall the car is sliding on.
            if (i == 0 && data.crashTimer > 0.0f)
                continue;
            return i;
        }
        return -1;
    };
    for (int32_t c = 0; c < car->nContactObjets; c++) {
        IObject* object = objects[c];
        const char* name = object ? object->getObjectName() : nullptr;
        if (!name)
            continue;
        // Just four contacts carry data. From the fifth object on, the chassis position stands in
        // for the contact point and the force is that of contact 0.
        const float* position = c < 4 ? data.contactPosition(c) : data.chasisMatrix + 12;
        const float* force = data.contactForce(c < 4 ? c : 0);
        int chosen = -1;
        // The tests run in order and the first match decides, so a name with two of these parts
        // counts as the earlier kind.
        if (std::strstr(name, "coll_side")) {
            if (data.velocity > 0.3f)
                chosen = pick(0, S::NUM_WALLCRASH_SOUNDS - 1);
        } else if (std::strstr(name, "car_")) {
            // The force is scaled by a thousandth: 500 gives 0.5 and passes, 200 gives 0.2 and
            // stays silent.
            if (length3(force) * 0.001f > 0.3f)
                chosen = pick(S::NUM_WALLCRASH_SOUNDS, S::NUM_WALLCRASH_SOUNDS + S::NUM_CARCRASH_SOUNDS - 1);
        } else if (std::strstr(name, "coll_ground")) {
            chosen = CRASH_GROUND;
        } else if (std::strstr(name, "post.")) {
            chosen = CRASH_ROADSIGN;
        } else if (std::strstr(name, "simblock.")) {
            if (const int number = simblockNumber(name); number >= 0)
                chosen = CRASH_SIMBLOCK + number;
        } else if (std::strstr(name, "garbcont.")) {
            chosen = CRASH_GARBAGE;
        } else if (std::strstr(name, "woobox.")) {
            chosen = CRASH_WOOBOX;
        }
        if (chosen < 0)
            continue;
        // When two contacts choose the same sound it plays once, at the position of the later
        // contact.
        data.crashSoundPlay[chosen] = 1;
        std::memcpy(data.crashPositions[chosen], position, 3 * sizeof(float));
    }
}

// Runs a looping sound while the slip is at or above the threshold. Below it, the timer counts up
// to 0.2 second as a fade input, and then the loop is paused. The caller supplies the timer, so
// skid and drift fade independently.
void cCindervaleCarEffectControlScript::stepFadingSound(S::tStruct& data, int sound, float slip, float threshold,
                                                        float& timer, float dt)
{
    ISoundInstance* instance = data.sounds[sound];
    if (!instance)
        return;
    instance->setPosition(data.chasisMatrix + 12);
    if (slip < threshold) {
        if (timer < 0.2f) {
            timer = std::min(timer + dt, 0.2f);
            instance->setChangeParameter(ISoundInstance::INPUT_TIME, timer);
        } else if (isPlaying(instance)) {
            instance->pause(true);
        }
    } else {
        // Back to zero so that the next fade starts from its beginning; resetting the pitch comes
        // before the sound resumes.
        timer = 0.0f;
        instance->setPitch(0.0f);
        resumeOrStart(instance, data.soundVolumeFactor);
    }
    // How far the slip exceeds the threshold: 0.9 against 0.6 gives 0.3. The result is held
    // between zero and the slip itself, and a NaN, which passes through both comparisons, is
    // replaced by 0.
    float excess = std::min(std::max(slip - threshold, 0.0f), slip);
    if (std::isnan(excess))
        excess = 0.0f;
    instance->setChangeParameter(ISoundInstance::INPUT_SPEED, excess);
}

void cCindervaleCarEffectControlScript::stepNitroSound(S::tStruct& data, cCindervaleCarControlScriptNativeStruct::tStruct* car, float dt)
{
    ISoundInstance* loop = data.sounds[SOUND_NITRO];
    ISoundInstance* use = data.sounds[SOUND_NITRO_USE];
    if (!loop || !use || !car)
        return;
    ISound* sound = soundSystem();
    const float* chassis = data.chasisMatrix + 12;
    loop->setPosition(chassis);
    if (car->nitroLevel != 0.0f) {
        // The timer is above zero just when nitro was off before, so the opening sound plays once
        // per use and not at each step.
        if (data.nitroTimer > 0.0f) {
            use->setVolume(data.soundVolumeFactor);
            use->play(chassis, false);
        }
        data.nitroTimer = 0.0f;
        loop->setPitch(0.0f);
        resumeOrStart(loop, data.soundVolumeFactor);
        // The effects volume is shared by the whole game, so a computer car's nitro must not touch
        // it. The player's nitro halves it.
        if (data.isPlayerCar && sound)
            sound->setVolume(data.origSoundFxVolume * 0.5f, ISound::VOLUME_FX, nullptr);
        return;
    }
    if (isPlaying(use))
        use->stop();
    // The volume climbs back over 0.4 second: at 0.2 the share is 0.2 * 2.5 * 0.5 + 0.5 = 0.75, at
    // 0.4 it is 1.0.
    if (data.nitroTimer < 0.4f) {
        data.nitroTimer += dt;
        loop->setChangeParameter(ISoundInstance::INPUT_TIME, data.nitroTimer);
        if (data.isPlayerCar && sound)
            sound->setVolume(std::min(data.origSoundFxVolume, data.nitroTimer * 2.5f * data.origSoundFxVolume * 0.5f +
                                                                  data.origSoundFxVolume * 0.5f),
                             ISound::VOLUME_FX, nullptr);
        return;
    }
    // Runs once after the fade: pausing the loop makes the test fail from then on, and the exact
    // original volume is put back.
    if (isPlaying(loop)) {
        loop->pause(true);
        if (data.isPlayerCar && sound)
            sound->setVolume(data.origSoundFxVolume, ISound::VOLUME_FX, nullptr);
    }
}

void cCindervaleCarEffectControlScript::stepPlayRequests(S::tStruct& data)
{
    for (int i = 0; i < S::NUM_CRASH_SOUND; i++) {
        ISoundInstance* instance = data.crashSounds[i];
        if (!data.crashSoundPlay[i] || !instance)
            continue;
        instance->setVolume(data.soundVolumeFactor);
        instance->play(data.crashPositions[i], false);
    }
    const float* chassis = data.chasisMatrix + 12;
    if (ISoundInstance* ready = data.sounds[SOUND_NITRO_READY]; ready && data.soundPlay[SOUND_NITRO_READY])
        ready->play(false);
    // The gear sound is started with a position and then follows the car while it plays; the horn
    // is moved just while its key is down.
    if (ISoundInstance* gear = data.sounds[SOUND_GEAR_CHANGE]) {
        if (data.soundPlay[SOUND_GEAR_CHANGE])
            gear->play(chassis, false);
        else if (isPlaying(gear))
            gear->setPosition(chassis);
    }
    if (ISoundInstance* horn = data.sounds[SOUND_HORN]) {
        if (data.soundPlay[SOUND_HORN]) {
            horn->setPosition(chassis);
            resumeOrStart(horn, data.soundVolumeFactor);
        } else if (isPlaying(horn)) {
            horn->pause(true);
        }
    }
}

void cCindervaleCarEffectControlScript::stepWheelsAndSparks(S::tStruct& data, cCindervaleCarControlScriptNativeStruct::tStruct* car)
{
    const float slips[4] = {data.wheelSlipFrontLeft, data.wheelSlipFrontRight, data.wheelSlipRearLeft,
                            data.wheelSlipRearRight};
    int32_t* smoke[4] = {data.wheelFrontLeftGenerateSmoke, data.wheelFrontRightGenerateSmoke,
                         data.wheelRearLeftGenerateSmoke, data.wheelRearRightGenerateSmoke};
    int32_t* skid[4] = {data.wheelFrontLeftGenerateSkidmark, data.wheelFrontRightGenerateSkidmark,
                        data.wheelRearLeftGenerateSkidmark, data.wheelRearRightGenerateSkidmark};
    const int32_t contact[4] = {car ? car->wheelHaveContactFrontLeft : 0, car ? car->wheelHaveContactFrontRight : 0,
                                car ? car->wheelHaveContactRearLeft : 0, car ? car->wheelHaveContactRearRight : 0};
    // wheelIsSlip and wheelIsDrift are thresholds, not flags. Smoke needs slip above the first; a
    // skid mark needs slip above the second and a wheel on the ground. A null target is skipped.
    for (int w = 0; w < 4; w++) {
        if (smoke[w])
            *smoke[w] = slips[w] > data.wheelIsSlip ? 1 : 0;
        if (skid[w])
            *skid[w] = contact[w] && slips[w] > data.wheelIsDrift ? 1 : 0;
    }

    // Cleared here and raised by any spark below; the next stepSounds reads it to run the scrape.
    data.haveSpark = 0;
    // Without a car block the direction is zero, so sparks appear at the contact point itself.
    const float forward[3] = {car ? car->worldRotation[0] : 0.0f, car ? car->worldRotation[1] : 0.0f,
                              car ? car->worldRotation[2] : 0.0f};
    for (int i = 0; i < 4; i++) {
        tSpark* spark = sparkOf(data.sparkEnvironment(i));
        if (!spark)
            continue;
        // A slot without a contact must be switched off explicitly, or its emitter would go on
        // from the last contact.
        if (i >= data.nContactPosition) {
            spark->generate = 0;
            continue;
        }
        // Sparks lead the contact by where the car will be.
        for (int k = 0; k < 3; k++) {
            // The lead is velocity times 0.1388889: at a velocity of 36 the sparks start 5 units
            // ahead along the forward direction.
            spark->contactPosition[k] = data.contactPosition(i)[k] + forward[k] * data.velocity * 0.1388889f;
            spark->contactNormal[k] = data.contactNormal(i)[k];
        }
        const float force = length3(data.contactForce(i)) * 0.001f;
        if (spark->sparkMinForce < force && data.velocity > 10.0f) {
            spark->generate = 1;
            // Equal bounds in the spark file: any force past them is a full one.
            const float f =
                cindervaleQuotient(force - spark->sparkMinForce, spark->sparkMaxForce - spark->sparkMinForce, 1.0f);
            // With bounds 2 and 6, a scaled force of 4 gives f = 0.5; a width multiplier of 1.5
            // makes that 0.75. Results above 1 are cut to 1.
            spark->sparkWidthModifier = clampFloat(spark->spartWidthMultiplier * f, 0.0f, 1.0f);
            spark->spartSpeedModifier = clampFloat(spark->spartSpeedMultiplier * f, 0.0f, 1.0f);
            data.haveSpark = 1;
        } else {
            spark->generate = 0;
        }
    }
}

void cCindervaleCarEffectControlScript::stepLights(S::tStruct& data, float dt)
{
    // The change per step that takes a light from dark to full in a tenth of a second, about 0.167
    // at 60 frames a second.
    const float r = 10.0f * dt;
    auto* renderer = kernelSingleton<IRender>(ClassID::RENDER);
    for (const std::unique_ptr<tLight>& light : lights) {
        if (!light || !light->intensity)
            continue;
        float& intensity = *light->intensity;
        // Lights stay dark through the 3 seconds of blinking after a reset, then fade in again.
        if (data.carFlashingTime < 3.0f) {
            intensity = 0.0f;
        } else {
            const bool visible = light->alwaysVisible || (renderer && renderer->vertexIsVisible(light->queryId));
            // Kind 0 is lit constantly, kind 1 with the brake, kind 2 in reverse; other kinds fade
            // to dark.
            const bool on = light->kind == 0 || (light->kind == 1 && data.isBrake) || (light->kind == 2 && data.isReverse);
            intensity = clampFloat(intensity + (visible && on ? r : -r), 0.0f, 1.0f);
        }
        // The query point is moved after the visibility was read, so the answer for the new place
        // counts from a later step.
        if (renderer && light->queryId != NO_QUERY) {
            const float* m = light->world;
            float at[3];
            for (int k = 0; k < 3; k++)
                at[k] = light->local[0] * m[k] + light->local[1] * m[4 + k] + light->local[2] * m[8 + k] + m[12 + k];
            renderer->refreshQueryVertex(light->queryId, at);
        }
    }
}

void cCindervaleCarEffectControlScript::stepHud(S::tStruct& data, cCindervaleCarControlScriptNativeStruct::tStruct* car, float dt)
{
    tHud* hud = hudOf(data);
    if (!hud)
        return;
    hud->rpm = engineSound ? engineSound->rpm : 0.0f;
    if (car)
        hud->nitroLevel = car->nitroLevel;
    // Cut to a whole number and padded to three digits: a velocity of 10 gives 57.6, shown as
    // "057".
    std::snprintf(hud->carSpeed, sizeof(hud->carSpeed), "%03d", static_cast<int>(data.velocity * 3.6f * 1.6f));
    if (data.gear == 0)
        std::snprintf(hud->gear, sizeof(hud->gear), "R");
    else
        std::snprintf(hud->gear, sizeof(hud->gear), "%d", data.gear);
    // Waits for an empty info text so that a message already on screen is not overwritten.
    if (car && car->printPredictedPosition && hud->infoText[0] == '\0') {
        static const char* const PREDICTIONS[] = {"Position prediction 1st", "Position prediction 2nd",
                                                  "Position prediction 3rd", "Position prediction 4th",
                                                  "Position prediction 5th"};
        const int p = car->predictedPosition;
        // Places 2 to 5 pick their own text, so 3 gives the third entry; other values fall back to
        // first place.
        const char* refname = p >= 2 && p <= 5 ? PREDICTIONS[p - 1] : PREDICTIONS[0];
        auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
        std::snprintf(hud->infoText, sizeof(hud->infoText), "%s", kit ? kit->getLocText(refname) : refname);
        car->printPredictedPosition = 0;
    }
    // The sign pulses: its visibility rises for one second and falls for one second, turning at
    // the limits. It is forced to 0 until the wrong way has lasted more than a second.
    if (float* wrongWay = hud->wrongWayVisibility) {
        if (!car || !car->haveControl || !(data.wrongWayTime > 1.0f)) {
            *wrongWay = 0.0f;
        } else {
            *wrongWay += wrongWayRising ? dt : -dt;
            if (*wrongWay >= 1.0f)
                *wrongWay = 1.0f, wrongWayRising = 0;
            else if (*wrongWay <= 0.0f)
                *wrongWay = 0.0f, wrongWayRising = 1;
        }
    }
}

// Weights grow around the mesh vertex nearest to each contact. The order is fixed: take over
// restored weights, apply a full damage or repair request, add contacts, then write the result
// back to the arrays.
void cCindervaleCarEffectControlScript::stepDamage(S::tStruct& data)
{
    tDamageData* records[2] = {bodyDamageData.get(), glassDamageData.get()};
    IScript::tArray* arrays[2] = {&data.bodyDamageDataVertexWeightArray, &data.glassDamageDataVertexWeightArray};
    // A replay restores the weights through the arrays.
    for (int r = 0; r < 2; r++)
        if (records[r] && arrays[r]->data && records[r]->count == arrays[r]->nElem)
            std::memcpy(records[r]->weights, arrays[r]->data, records[r]->count * sizeof(float));
    // 1 sets the weights to full damage and 2 to none; the request is then cleared. Contacts of
    // the same step still add on top.
    if (data.damageCar == 1 || data.damageCar == 2) {
        for (tDamageData* record : records)
            if (record)
                std::fill(std::begin(record->weights), std::end(record->weights), data.damageCar == 1 ? 1.0f : 0.0f);
        data.damageCar = 0;
    }
    const uint32_t nVertex = static_cast<uint32_t>(damageVertices.size() / 4);
    for (int i = 0; i < std::min(data.nContactPosition, 4) && nVertex > 0; i++) {
        // Scales force to weight: 500000 gives 0.1. A contact without force is skipped before the
        // costly vertex search.
        const float u = length3(data.contactForce(i)) * 2e-7f;
        if (u == 0.0f)
            continue;
        const glm::vec3 local(data.localContactPosition(i)[0], data.localContactPosition(i)[1],
                              data.localContactPosition(i)[2]);
        auto vertex = [&](uint32_t v) {
            return glm::vec3(damageVertices[v * 4], damageVertices[v * 4 + 1], damageVertices[v * 4 + 2]);
        };
        uint32_t nearest = 0;
        float best = FLT_MAX;
        for (uint32_t v = 0; v < nVertex; v++) {
            const float d = glm::length(vertex(v) - local);
            if (d < best)
                best = d, nearest = v;
        }
        // Records hold MAX_WEIGHTS weights: vertices beyond them are not weighted.
        auto add = [&](uint32_t v, float amount) {
            if (v >= static_cast<uint32_t>(tDamageData::MAX_WEIGHTS))
                return;
            for (tDamageData* record : records)
                if (record)
                    record->weights[v] = std::min(record->weights[v] + amount, 1.0f);
        };
        // Looks for the triangles that use the nearest vertex, since their other corners are the
        // neighbours that share the dent.
        for (size_t t = 0; t + 2 < damageIndices.size(); t += 3) {
            const int32_t* corners = &damageIndices[t];
            int at = -1;
            for (int c = 0; c < 3; c++)
                if (static_cast<uint32_t>(corners[c]) == nearest)
                    at = c;
            if (at < 0)
                continue;
            for (int c = 0; c < 3; c++) {
                if (c == at)
                    continue;
                const auto other = static_cast<uint32_t>(corners[c]);
                if (other >= nVertex)
                    continue;
                // Added once per neighbour, so the nearest vertex gains 2 * u from each valid
                // triangle around it, until the weight reaches 1.
                add(nearest, u);
                // Neighbours get less the farther away they are: u = 0.1 at distance 1 gives
                // 0.025. The 3 avoids a division by zero and limits a neighbour to a third of u.
                add(other, u / (glm::length(vertex(other) - vertex(nearest)) + 3.0f));
            }
        }
    }
    for (int r = 0; r < 2; r++) {
        if (!records[r] || !arrays[r]->data)
            continue;
        const char* text = r == 0 ? "stmp->bodyDamageDataVertexWeightArray.nAllocatedElem >= "
                                    "stmp->bodyDamageDataVertexWeightArray.nElem"
                                  : "stmp->glassDamageDataVertexWeightArray.nAllocatedElem >= "
                                    "stmp->glassDamageDataVertexWeightArray.nElem";
        // Setting the count makes the array match its record, so the next step reads the weights
        // back from it. That is the path by which changed array contents reach the car.
        arrays[r]->nElem = records[r]->count;
        KV_ASSERT_AS(GAME, arrays[r]->nAllocatedElem >= arrays[r]->nElem, text);
        // The copy is bounded by the allocated room even when the check above has reported a
        // mismatch.
        const uint32_t n = std::min(arrays[r]->nElem, arrays[r]->nAllocatedElem);
        std::memcpy(arrays[r]->data, records[r]->weights, n * sizeof(float));
    }
}

void cCindervaleCarEffectControlScript::stepSpotShadow(S::tStruct& data)
{
    auto* transform = static_cast<cTransform*>(data.spotShadowTransform);
    if (!transform)
        return;
    glm::vec3 wheels[4];
    float meanHeight = 0.0f;
    for (int w = 0; w < 4; w++) {
        const float* m = data.wheelMatrix(w);
        wheels[w] = glm::vec3(m[12], m[13], m[14]);
        meanHeight += m[13] * 0.25f;
    }
    // Axes in the plane of the four wheel centres: forward from the rear axle to the front, left
    // from the right wheels to the left ones.
    glm::vec3 forward = (wheels[0] + wheels[1] - wheels[2] - wheels[3]) * 0.5f;
    glm::vec3 left = (wheels[0] + wheels[2] - wheels[1] - wheels[3]) * 0.5f;
    // With wheel centres that coincide there is no direction to normalise, so the shadow keeps its
    // last placement.
    if (glm::length(forward) == 0.0f || glm::length(left) == 0.0f)
        return;
    forward = glm::normalize(forward);
    glm::vec3 up = glm::cross(left, forward);
    if (glm::length(up) == 0.0f)
        return;
    up = glm::normalize(up);
    // Computed again from the other two axes because the wheels' left need not be square to
    // forward; the three axes are then perpendicular.
    left = glm::cross(forward, up);
    // Height relative to the chassis, a little above the bottom of the wheels: centres at 0.4,
    // radius 0.35 and chassis at 0.6 give 0.4 - (0.315 + 0.6) = -0.515.
    const float h = meanHeight - (0.9f * data.wheelRadius + data.chasisMatrix[13]);
    transform->setPosition(glm::vec4(0.0f, h, 0.0f, 1.0f));
    const glm::vec4 rows[3] = {glm::vec4(forward, 0.0f), glm::vec4(up, 0.0f), glm::vec4(left, 0.0f)};
    transform->setRotationMatrix(rows);
}

void cCindervaleCarEffectControlScript::stepForceFeedback(S::tStruct& data, cCindervaleCarControlScriptNativeStruct::tStruct* car)
{
    auto* joystick = static_cast<cWin32Joystick*>(data.forceFeedbackJoystick);
    if (!joystick)
        return;
    // The zeros are still sent below, so a car that the AI drives, or one without a car block,
    // sends the joystick no force.
    float a = 0.0f, b = 0.0f;
    if (car && car->aiDrive == 0) {
        // Contacts, speed and nitro add up: four contacts at a velocity of 30 without nitro give
        // 0.5 + 0.1 = 0.6, times the force setting.
        a = (static_cast<float>(data.nContactPosition) * 0.125f + data.velocity * 0.0033333334f + car->nitroLevel) *
            data.forceFeedbackForce;
        b = data.steerAngle * data.velocity * 0.33333334f * data.forceFeedbackForce;
    }
    joystick->addForce(0, b, 1, 0.05f);
    for (uint8_t i = 0; i < 4; i++)
        joystick->addForce(i, a, 0, 0.05f);
}

void cCindervaleCarEffectControlScript::stepReset(S::tStruct& data, cCindervaleCarControlScriptNativeStruct::tStruct* car, float dt)
{
    // Element 5 is the height part of the car's up axis; below zero the car lies on its roof. One
    // step the right way up restarts the count.
    if (data.chasisMatrix[5] < 0.0f)
        upsideDownTime += dt;
    else
        upsideDownTime = 0.0f;
    const float* position = data.chasisMatrix + 12;
    const float moved = std::sqrt((position[0] - lastPosition[0]) * (position[0] - lastPosition[0]) +
                                  (position[1] - lastPosition[1]) * (position[1] - lastPosition[1]) +
                                  (position[2] - lastPosition[2]) * (position[2] - lastPosition[2]));
    std::memcpy(lastPosition, position, sizeof(lastPosition));
    if (car->aiControl && car->haveControl) {
        // At a sixtieth of a second the limit is 0.6 / 60 = 0.01 units. The time must build up
        // without a break, since a single faster step clears it.
        if (moved < STUCK_SPEED * dt)
            stuckTime += dt;
        else
            stuckTime = 0.0f;
        // An AI car is reset after 1.5 seconds on its roof, 1 second stuck or 2 seconds the wrong
        // way. Other cars get 3 seconds on the roof or the reset key, and no stuck check.
        if (upsideDownTime > 1.5f || stuckTime > 1.0f || car->wrongWayTime > 2.0f)
            car->resetCar = 1;
    } else if (upsideDownTime > 3.0f || car->keyReset != 0.0f) {
        car->resetCar = 1;
    }
    // Also true when resetCar was raised elsewhere, so such a reset starts the blinking too.
    if (car->resetCar) {
        upsideDownTime = stuckTime = 0.0f;
        data.carFlashingTime = 0.0f;
    }
}

void cCindervaleCarEffectControlScript::stepBlinking(S::tStruct& data, cCindervaleCarControlScriptNativeStruct::tStruct* car, float dt)
{
    data.carFlashingTime += dt;
    data.carFlashingVisibleChangeTime += dt;
    int32_t visible = data.carFlashingVisible;
    if (!car->visible) {
        visible = 0;
    } else if (data.carFlashingTime > 3.0f) {
        visible = 1;
    } else if (data.carFlashingTime > 0.0f) {
        // Toggles every 0.12 second for the first 2 seconds and every 0.07 in the last one, so the
        // quicker blinking announces the end.
        const float period = data.carFlashingTime <= 2.0f ? 0.12f : 0.07f;
        if (data.carFlashingVisibleChangeTime >= period) {
            visible = visible ? 0 : 1;
            data.carFlashingVisibleChangeTime = 0.0f;
        }
    }
    // The parts are walked just when the visibility changes, which spares the object trees on the
    // other steps.
    if (visible == data.carFlashingVisible)
        return;
    data.carFlashingVisible = visible;
    ICarPhysicsComponent* physics = car->car;
    if (!physics)
        return;
    setPartsHidden(physics->getChassisObject(), !visible);
    for (uint8_t w = 0; w < 4; w++)
        setPartsHidden(physics->getWheelObject(w), !visible);
}

void cCindervaleCarEffectControlScript::stepNitro(S::tStruct& data, cCindervaleCarControlScriptNativeStruct::tStruct* car)
{
    if (data.nitroKey == 0.0f) {
        car->nitroLevel = 0.0f;
    } else {
        // The use is recorded when the key is down with a full level of exactly 1.
        if (data.nitroLevel == 1.0f)
            data.nitroUsed = 1;
        car->nitroLevel = data.nitroLevel;
    }
    // A nonzero override wins over the key and the level, so a car can use nitro with no key
    // pressed.
    if (data.aiNitroOverride != 0.0f)
        car->nitroLevel = data.aiNitroOverride;
    const float rotateY[4] = {car->nitroFlame_0_rotateY, car->nitroFlame_1_rotateY, car->nitroFlame_2_rotateY,
                              car->nitroFlame_3_rotateY};
    for (int32_t f = 0; car->nitroFlameObjects && f < car->nNitroFlameObject; f++) {
        IObject* flame = car->nitroFlameObjects[f];
        if (!flame)
            continue;
        if (float* intensity = nearFactorOf(flame))
            *intensity = car->nitroLevel;
        // At zero the flame has just been given intensity 0, so its shape need not be updated.
        if (car->nitroLevel == 0.0f)
            continue;
        // A new random angle at each step makes the flame flicker; the factor converts degrees to
        // radians.
        const float spin = static_cast<float>(kvRand() % 360) * 0.017453292f;
        const float turn = (f < 4 ? rotateY[f] : 0.0f) * 0.017453292f;
        float length = 1.0f;
        // The test keeps the modulo below from dividing by zero.
        if (car->nitroFlameMaxScaleIncreasePercentage != 0)
            length += static_cast<float>(kvRand() % car->nitroFlameMaxScaleIncreasePercentage) * 0.01f;
        // The flame's own axis is x: spin about it, then turn about y, its length along x.
        const glm::mat3 spinX(1.0f, 0.0f, 0.0f, 0.0f, std::cos(spin), std::sin(spin), 0.0f, -std::sin(spin),
                              std::cos(spin));
        const glm::mat3 turnY(std::cos(turn), 0.0f, -std::sin(turn), 0.0f, 1.0f, 0.0f, std::sin(turn), 0.0f,
                              std::cos(turn));
        glm::mat3 m = turnY * spinX;
        // The first column is the flame's x axis, so this stretches it along its length and leaves
        // its thickness alone.
        m[0] *= length;
        // glm stores columns, so m[0] is a whole axis; each row handed on is one axis of the
        // flame.
        const float rows[3][3] = {{m[0][0], m[0][1], m[0][2]}, {m[1][0], m[1][1], m[1][2]}, {m[2][0], m[2][1], m[2][2]}};
        setObjectRows(flame, rows);
    }
}
