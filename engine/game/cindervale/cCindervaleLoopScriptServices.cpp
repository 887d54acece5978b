// The loop's per-frame services: the active camera with the sound listener and the roof reverb,
// the speed screen effect, the player's camera, cars that drive through others after a reset,
// the rubber band of the computer opponents, the stuck hint and knocked-over track objects.

#include "engine/game/cindervale/cCindervaleLoopScript.h"

#include "engine/base/ICamera.h"
#include "engine/base/ICameraContainer.h"
#include "engine/base/IHistoryComponent.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/sound/ISound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {


// Change of the reverb level per second: the way from 0 to 1 takes about 0.3 seconds.
constexpr float REVERB_RATE = 3.3f;
// Age at which a knocked object is hidden. It has no say in when the object comes back;
// RESTORE_DISTANCE decides that.
constexpr float RESTORE_SECONDS = 3.5f;
// Measured from the object's stored position, not from where it was knocked to.
constexpr float RESTORE_DISTANCE = 200.0f;
constexpr float CAR_PASS_DISTANCE = 5.0f;
// The profile's control key that resets the car.
constexpr uint8_t RESET_CONTROL_KEY = 8;

// The record keeps its cars untyped. An empty slot gives null, so callers test the result; the
// slot itself must lie in 0 to MAX_CARS - 1.
cCindervaleCarControlScriptNativeStruct::tStruct* cindervaleLoopServicesCarOf(cCindervaleLoopScript::tStruct* loop, int slot)
{
    return static_cast<cCindervaleCarControlScriptNativeStruct::tStruct*>(loop->carControlScriptNativeStructs[slot]);
}

// Null for a null object, for an empty slot and for a component of another type, so one test by
// the caller covers all three.
IPhysicsComponent* physicsOf(IObject* object)
{
    return object ? dynamic_cast<IPhysicsComponent*>(object->getComponent(IObject::PHYSICS_COMPONENT_SLOT)) : nullptr;
}

float distance3(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Removes entry i of an array: the last entry takes its place.
void removeEntry(IScript::tArray* array, uint32_t i)
{
    // A missing array or an index past the end is ignored, so callers can pass the result of a
    // member lookup directly.
    if (!array || !array->data || i >= array->nElem)
        return;
    auto* bytes = static_cast<char*>(array->data);
    // An array that gives no element size is treated as one of 4-byte entries.
    const uint32_t size = array->elemSize ? array->elemSize : 4;
    // The order of the entries is not kept. With A B C D, removing entry 1 leaves A D C, so a loop
    // that removes has to look at the same index again. For the last entry source and target are
    // the same, and only the count drops.
    std::memmove(bytes + i * size, bytes + (array->nElem - 1) * size, size);
    --array->nElem;
}

// The object entries of the loop's knock list are pointers, whatever element size they say.
IObject* objectAt(IScript::tArray& array, uint32_t i)
{
    return array.elemSize == sizeof(IObject*) ? static_cast<IObject**>(array.data)[i]
                                               : reinterpret_cast<IObject*>(static_cast<uintptr_t*>(array.data)[i]);
}

} // namespace

// Lets a restored object count as untouched again: updateCollidedObjects calls this just before it
// brings the object back. The object is searched by address in the scoring tables of all car
// slots, and every matching entry is cleared, not just the first.
void cCindervaleLoopScript::clearTouchedMarks(tStruct* loop, IObject* object)
{
    // The scoring's item tables: per kind the number of objects, the objects and their marks.
    for (int c = 0; c < MAX_CARS; ++c) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleLoopServicesCarOf(loop, c);
        IScriptEnvironment* scoring = car ? car->scoringEnvironment : nullptr;
        auto* kinds = cindervaleParameter<int32_t>(scoring, "nItem");
        auto* counts = cindervaleParameter<int32_t*>(scoring, "nItemInstances");
        auto* items = cindervaleParameter<IObject***>(scoring, "itemInstances");
        auto* touched = cindervaleParameter<bool**>(scoring, "itemTouched");
        // The tables are only usable together, so a car that lacks one of them is passed over.
        if (!kinds || !counts || !*counts || !items || !*items || !touched || !*touched)
            continue;
        // A kind without an object list or without marks ends its inner loop at once and the next
        // kind follows.
        for (int32_t kind = 0; kind < *kinds; ++kind)
            for (int32_t i = 0; (*items)[kind] && (*touched)[kind] && i < (*counts)[kind]; ++i)
                if ((*items)[kind][i] == object)
                    (*touched)[kind][i] = false;
    }
}

// Maps the profile's preference to a camera name: 1 is the second follow camera, 2 the bumper
// camera. Any other value, and a loop without a profile, gives Player_followCamera0.
void cCindervaleLoopScript::selectPlayerCamera(tStruct* loop)
{
    const uint8_t preference = loop->profile ? loop->profile->getRaceCamera() : 0;
    // The player's own camera of that kind: the opponents' cameras carry the same endings, and the
    // search begins after the active camera, so a bare ending would pass on to an opponent's.
    const char* name = preference == 1   ? "Player_followCamera1"
                       : preference == 2 ? "Player_BumperCam"
                                         : "Player_followCamera0";
    if (cindervale)
        cindervale->changePlayerCamera(name);
}

// Looks the active camera up by name on each call and does the costly work only when it differs
// from prevActiveCamera. Listener and reverb are updated every time, as the camera moves without
// being switched. prevActiveCamera and lastHiddenCar carry the state from one call to the next.
void cCindervaleLoopScript::updateCameraAndSound(tStruct* loop)
{
    if (!cameraContainer)
        return;
    ICamera* camera = cameraContainer->getCameraByName(loop->activeCameraName);
    // Written even when no camera was found, so the HUD does not keep an outdated pointer.
    if (auto** hudCamera = cindervaleParameter<ICamera*>(loop->hudEnvironment, "activeCamera"))
        *hudCamera = camera;
    if (camera && camera != loop->prevActiveCamera) {
        const uint8_t index = cameraContainer->getCameraIndex(camera);
        // Index 0xFF marks a camera the container does not know. The check guards only the switch
        // itself; the steps below run either way.
        if (KV_ASSERT_AS(GAME, index != 0xFF, "cameraIdx != 0xff"))
            cameraContainer->switchCamera(camera);
        if (auto** lensFlare = cindervaleParameter<ICamera*>(loop->lensFlareScriptEnvironment, "camera"))
            *lensFlare = camera;
        // The old camera has to let go of activeCameraMatrix before the new one is attached, or
        // two transforms would write to the same matrix.
        if (loop->prevActiveCamera && loop->prevActiveCamera->getTransform())
            loop->prevActiveCamera->getTransform()->unRegisterUpdatePointer(loop->activeCameraMatrix);
        if (cTransform* transform = camera->getTransform())
            transform->registerUpdatePointer(loop->activeCameraMatrix, cTransform::UPDATE_WORLD_MATRIX);
        loop->prevActiveCamera = camera;
        // Makes both matrices equal, so the distance updateFakePostEffect measures starts from the
        // matrix as it stands here.
        std::memcpy(loop->prevActiveCameraMatrix, loop->activeCameraMatrix, sizeof(loop->activeCameraMatrix));
        // Split screen holds its halves on the players' chase cameras, which stand still inside
        // the cars while a cut scene plays: the cut scene's cameras show in both halves.
        if (cindervale)
            cindervale->aimSplitScreenHalves(std::strstr(loop->activeCameraName, "Player_") ? nullptr : camera);
        const char* bumper = std::strstr(loop->activeCameraName, "BumperCam");
        if (bumper) {
            // Slot 0, the player, unless the name carries a number in angle brackets: "<2>" hides
            // the car in slot 2. If no number can be read, 0 stays.
            uint32_t car = 0;
            if (const char* open = std::strchr(loop->activeCameraName, '<'))
                std::sscanf(open, "<%u>", &car);
            // The car hidden earlier is shown before the next one is hidden, so bumper cameras
            // leave no more than one car hidden at a time.
            if (loop->lastHiddenCar != NO_CAR)
                setCarVisible(loop, loop->lastHiddenCar, true, false);
            setCarVisible(loop, car, false, false);
            loop->lastHiddenCar = car;
        } else {
            if (loop->lastHiddenCar != NO_CAR)
                setCarVisible(loop, loop->lastHiddenCar, true, false);
            loop->lastHiddenCar = NO_CAR;
        }
    }
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    // Without a camera the listener and the reverb level stay as they were.
    if (!camera)
        return;
    if (sound)
        if (cTransform* transform = camera->getTransform())
            sound->setListener(transform);
    // Under a roof the reverb builds up, in the open it fades.
    const float* position = loop->activeCameraMatrix + 12;
    // Anything the ray hits straight above the camera counts as a roof. The position is elements
    // 12 to 14 of the matrix, its translation.
    bool roof = false;
    if (IPhysics* physics = getPhysics()) {
        glm::vec4 hit(0.0f);
        roof = physics->raycast(glm::vec4(position[0], position[1], position[2], 1.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                                &hit, nullptr, 16);
    }
    const float dt = cindervaleFrameSeconds();
    reverbLevel += roof ? REVERB_RATE * dt : -REVERB_RATE * dt;
    // The inner max keeps the upper bound from falling below the lower one when reverbMax is
    // negative, which std::clamp does not allow.
    reverbLevel = std::clamp(reverbLevel, 0.0f, std::max(0.0f, loop->reverbMax));
    // A forced level replaces the computed one and ignores reverbMax: 1 means full reverb, any
    // other nonzero value none. Since reverbLevel itself is overwritten, the normal rise or fall
    // goes on from there once the force ends.
    if (loop->forceReverb != 0)
        reverbLevel = loop->forceReverb == 1 ? 1.0f : 0.0f;
    if (sound)
        for (uint16_t index : reverbVariableIndex)
            if (index != NO_VARIABLE)
                sound->setGlobalVariableByIndex(index, reverbLevel);
}

// Steps carResetTextShowedStatus from 0 (not shown) to 1 (showing) to 2 (done). Nothing here leads
// back to 0, so the hint does not return by itself. While the status is 1 the text is written
// again on each call.
void cCindervaleLoopScript::checkPlayerCarStucked(tStruct* loop)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleLoopServicesCarOf(loop, 0);
    if (!player)
        return;
    bool touchingSide = false;
    auto** contacts = static_cast<IObject**>(player->contactObjects);
    // One contact whose name contains "coll_side" is enough, so the search stops there.
    for (int i = 0; contacts && i < player->nContactObjets && !touchingSide; ++i) {
        const char* name = contacts[i] ? contacts[i]->getObjectName() : nullptr;
        touchingSide = name && std::strstr(name, "coll_side");
    }
    if (touchingSide && player->velocity < 1.0f) {
        if (loop->carResetTextShowedStatus == 0) {
            // Adds up only while the car is slow and touching a side, and is not cleared here in
            // between: 0.6 seconds at one wall and 0.5 at the next make 1.1 and bring up the hint.
            loop->showCarResetTextTimer += cindervaleFrameSeconds();
            if (loop->showCarResetTextTimer > 1.0f)
                loop->carResetTextShowedStatus = 1;
        }
    } else if (loop->carResetTextShowedStatus == 1 && player->velocity > 1.0f) {
        // The hint ends once the car moves faster than 1, even if it still touches the side.
        loop->carResetTextShowedStatus = 2;
    }
    if (loop->carResetTextShowedStatus != 1)
        return;
    if (!KV_ASSERT_AS(GAME, loop->menuScriptEnvironment != nullptr, "stmp->menuScriptEnvironment != NULL"))
        return;
    char* info = cindervaleMember<char>(HUD_STRUCT_NAME, hudOf(loop), "infoText");
    if (!info)
        return;
    // Without a profile the key is 0, and a key without a name leaves the quotes in the text
    // empty.
    const uint16_t key = loop->profile ? loop->profile->getControlKey(RESET_CONTROL_KEY) : 0;
    const char* keyName = IInput::getKeyName(key);
    char text[128];
    // The localised text is the format string, so each translation has to keep exactly one %s.
    // Longer results are cut to fit the buffer.
    std::snprintf(text, sizeof(text), cindervaleLocText("Press '%s' to reset your car!"), keyName ? keyName : "");
    cindervaleSetText(info, 128, text);
}

// Switches each car between its normal physics mode and the one for passing through others, with
// carCollisionDisabled remembering which applies. A car returns to normal only when no other car
// is near, as two overlapping cars would otherwise collide at once. Cars whose effect has no
// carFlashingTime are not switched to passing here.
void cCindervaleLoopScript::updateCarCollisions(tStruct* loop)
{
    for (int c = 0; c < MAX_CARS; ++c) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleLoopServicesCarOf(loop, c);
        if (!car)
            continue;
        IScriptEnvironment* effect = car->effectScriptEnvironment;
        if (loop->carCollisionDisabled[c]) {
            bool near = false;
            // Distance between the two world positions; empty slots and the car itself are left
            // out, and the first car in range ends the search.
            for (int other = 0; other < MAX_CARS && !near; ++other)
                if (other != c && cindervaleLoopServicesCarOf(loop, other))
                    near = distance3(car->worldPosition, cindervaleLoopServicesCarOf(loop, other)->worldPosition) < CAR_PASS_DISTANCE;
            if (near) {
                // Holding the time at 2 keeps it below the 3 seconds tested in the other branch,
                // so the car still counts as freshly reset while it overlaps another.
                cindervaleSetNumber(effect, "carFlashingTime", 2.0f);
            } else {
                // The normal mode depends on who drives: 3 for a computer car, 2 otherwise.
                if (car->car)
                    car->car->setMode(car->aiControl ? 3 : 2);
                loop->carCollisionDisabled[c] = 0;
            }
        } else if (effect && effect->getParameter("carFlashingTime") &&
                   cindervaleGetNumber(effect, "carFlashingTime") < 3.0f) {
            // Reset less than 3 seconds ago: it drives through the other cars for now.
            if (car->car)
                car->car->setMode(9);
            loop->carCollisionDisabled[c] = 1;
        }
    }
}

// Widens the distance each computer car wants to keep from the player as the player's score grows.
// The result is built from the orig values each time, so repeated calls do not add up.
void cCindervaleLoopScript::updateAiDistances(tStruct* loop)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleLoopServicesCarOf(loop, 0);
    if (!player)
        return;
    const float score = cindervaleGetNumber(player->scoringEnvironment, "score");
    // Index 0 belongs to car slot 1, as the player in slot 0 has no set; hence the k - 1 below.
    const uint32_t stepSizes[4] = {loop->aiDistanceModifyStepSize0, loop->aiDistanceModifyStepSize1,
                                   loop->aiDistanceModifyStepSize2, loop->aiDistanceModifyStepSize3};
    const uint32_t distances[4] = {loop->aiDistanceModifyDistanceByStep0, loop->aiDistanceModifyDistanceByStep1,
                                   loop->aiDistanceModifyDistanceByStep2, loop->aiDistanceModifyDistanceByStep3};
    const float multipliers[4] = {loop->aiDistanceModifyStepSizeMultiplier0, loop->aiDistanceModifyStepSizeMultiplier1,
                                  loop->aiDistanceModifyStepSizeMultiplier2, loop->aiDistanceModifyStepSizeMultiplier3};
    const float maxima[4] = {loop->aiDistanceModifyMaxDistance0, loop->aiDistanceModifyMaxDistance1,
                             loop->aiDistanceModifyMaxDistance2, loop->aiDistanceModifyMaxDistance3};
    for (int k = 1; k < MAX_CARS; ++k) {
        cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleLoopServicesCarOf(loop, k);
        if (!car || !car->aiControl)
            continue;
        // A nonzero step size selects the opponent's own set as a whole. The other three values
        // are then taken from it even if they are 0, and are not mixed with the common set.
        const bool own = stepSizes[k - 1] != 0;
        const uint32_t stepSize = own ? stepSizes[k - 1] : loop->aiDistanceModifyStepSize;
        const uint32_t byStep = own ? distances[k - 1] : loop->aiDistanceModifyDistanceByStep;
        const float multiplier = own ? multipliers[k - 1] : loop->aiDistanceModifyStepSizeMultiplier;
        const float maximum = own ? maxima[k - 1] : loop->aiDistanceModifyMaxDistance;
        float extra = 0.0f;
        // A step size of 0 switches the widening off and also keeps the division below valid.
        if (stepSize != 0) {
            // Grows with the square of the score. Score 3000, step size 1000, multiplier 1 and
            // byStep 2 give d = 3 and 3 * 3 * 2 = 18; a maximum of 15 cuts that to 15. Scores
            // between steps count in part: 500 gives 0.5.
            const float d = multiplier * (score / static_cast<float>(stepSize));
            extra = std::min(maximum, d * d * static_cast<float>(byStep));
        }
        car->desiredDistanceFromPlayerCar = car->origDesiredDistanceFromPlayerCar + extra;
        car->desiredDistanceFromPlayerBackward = car->origDesiredDistanceFromPlayerBackward + extra;
    }
}

// First passes the player's movement and the two forces to the dynamic object script, then walks
// the list of knocked objects. An entry that gets too old is hidden but stays listed; it is
// restored and removed once no controlled car is near its stored position. collidedObjectArray and
// objectCollisionTimeArray are parallel: the same index means the same object, so they must have
// equal length and change together.
void cCindervaleLoopScript::updateCollidedObjects(tStruct* loop)
{
    cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleLoopServicesCarOf(loop, 0);
    void* dynamic = loop->dynamicObjectNativeStruct;
    constexpr const char* DYNAMIC = "cCindervaleDynamicObjectControlScriptNativeStruct";
    if (dynamic && player) {
        if (float* position = cindervaleMember<float>(DYNAMIC, dynamic, "carPosition"))
            std::memcpy(position, player->worldPosition, sizeof(player->worldPosition));
        if (float* rotation = cindervaleMember<float>(DYNAMIC, dynamic, "carRotation"))
            std::memcpy(rotation, player->worldRotation, sizeof(player->worldRotation));
        if (float* velocity = cindervaleMember<float>(DYNAMIC, dynamic, "carVelocity"))
            *velocity = player->velocity;
        if (float* maxSpeed = cindervaleMember<float>(DYNAMIC, dynamic, "maxSpeed"))
            *maxSpeed = player->maxSpeed;
        if (float* upward = cindervaleMember<float>(DYNAMIC, dynamic, "dynamicObjectUpwardForce"))
            *upward = loop->dynamicObjectUpwardForce;
        if (float* backward = cindervaleMember<float>(DYNAMIC, dynamic, "dynamicObjectBackwardForce"))
            *backward = loop->dynamicObjectBackwardForce;
    }
    IScript::tArray& objects = loop->collidedObjectArray;
    IScript::tArray& times = loop->objectCollisionTimeArray;
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    const float now = timer ? timer->getSeconds() : 0.0f;
    constexpr const char* LIGHTS = "cCindervaleSimblockLightScriptNativeStruct";
    auto* lightCount = cindervaleMember<uint32_t>(LIGHTS, loop->simblockLightScriptData, "nSimblock");
    auto** lightObjects = cindervaleMember<IObject**>(LIGHTS, loop->simblockLightScriptData, "simblockObjects");
    auto* lightActive = cindervaleMember<IScript::tArray>(LIGHTS, loop->simblockLightScriptData, "simblockLightActive");
    // Sets the light state of the entries that belong to this object; does nothing if one of the
    // light tables is missing.
    auto setLight = [&](IObject* object, int32_t active) {
        if (!lightCount || !lightObjects || !*lightObjects || !lightActive || !lightActive->data)
            return;
        // Bounded by the allocated size as well, since the state array may be smaller than the
        // number of lights.
        for (uint32_t i = 0; i < *lightCount && i < lightActive->nAllocatedElem; ++i)
            if ((*lightObjects)[i] == object)
                static_cast<int32_t*>(lightActive->data)[i] = active;
    };
    // The index is not advanced in the loop head: after a removal the former last entry sits at i
    // and still has to be looked at. The branches that keep an entry advance i themselves.
    for (uint32_t i = 0; objects.data && times.data && i < objects.nElem;) {
        IObject* object = objectAt(objects, i);
        IPhysicsComponent* physics = physicsOf(object);
        // Runs again on each pass while the old entry is listed. The restore below does not wait
        // for this age, so an object with no car near can return sooner.
        if (now - static_cast<float*>(times.data)[i] > RESTORE_SECONDS) {
            if (physics)
                physics->setMode(9);
            if (auto* render = object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr)
                render->setHidden(true);
        }
        auto* history = object ? dynamic_cast<IHistoryComponent*>(object->getComponent(IObject::HISTORY_COMPONENT_SLOT))
                               : nullptr;
        // Without a history there is no stored position to return to, so the entry stays in the
        // list.
        if (!history) {
            ++i;
            continue;
        }
        float rest[16] = {};
        history->getStoredMatrix(rest);
        bool carNear = false;
        // Only cars that have control count, and one within range is enough.
        for (int c = 0; c < MAX_CARS && !carNear; ++c)
            if (cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleLoopServicesCarOf(loop, c); car && car->haveControl)
                carNear = distance3(car->worldPosition, rest + 12) < RESTORE_DISTANCE;
        if (carNear) {
            // The light stays off as long as the object waits to be restored.
            setLight(object, 0);
            ++i;
            continue;
        }
        // Only geometry physics components are restored; entries with another kind or none remain
        // listed.
        if (!physics || physics->classId != ClassID::PHYSICS_GEOMETRY_COMPONENT) {
            ++i;
            continue;
        }
        clearTouchedMarks(loop, object);
        // Together with setHidden(false) this takes back the mode and the hiding that an old entry
        // received above.
        physics->setMode(physics->isDynamic() ? 7 : 1);
        if (auto* render = dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)))
            render->setHidden(false);
        object->reset();
        if (auto* hits = cindervaleMember<IScript::tArray>(DYNAMIC, dynamic, "collidedObjectArray"); hits && hits->data)
            for (uint32_t k = 0; k < hits->nElem; ++k)
                if (objectAt(*hits, k) == object) {
                    // The dynamic object script keeps three parallel arrays of its own. All three
                    // lose entry k, so their remaining entries still match, and the object can be
                    // recorded afresh at the next hit.
                    for (const char* name : {"collidedObjectArray", "objectCollisionTimeArray", "objectPathModifyTimeArray"})
                        removeEntry(cindervaleMember<IScript::tArray>(DYNAMIC, dynamic, name), k);
                    break;
                }
        // Both arrays must drop the same index, or the remaining objects would be paired with
        // other objects' times.
        removeEntry(&objects, i);
        removeEntry(&times, i);
        setLight(object, 1);
    }
}

// Feeds the screen effect with the camera's speed, the player's nitro level and the cut scene
// state. The speed comes from how far activeCameraMatrix has moved from prevActiveCameraMatrix, so
// the copy at the end has to come after the measurement.
void cCindervaleLoopScript::updateFakePostEffect(tStruct* loop)
{
    constexpr const char* FAKE = "cCindervaleFakePostEffectNativeStruct";
    void* effect = cindervaleParameter<void>(loop->fakePostEffectScriptEnvironemt, FAKE);
    cCindervaleCarControlScriptNativeStruct::tStruct* player = cindervaleLoopServicesCarOf(loop, 0);
    const float dt = cindervaleFrameSeconds();
    if (effect && player) {
        const float moved = distance3(loop->activeCameraMatrix + 12, loop->prevActiveCameraMatrix + 12);
        // Scaled by the nitro level, so without nitro the speed is 0 however fast the camera
        // moves. With level 1, 0.5 units in 0.02 seconds are 25 per second, times 3.6 is 90. A
        // frame time of 0 gives 0 and avoids the division.
        if (float* speed = cindervaleMember<float>(FAKE, effect, "cameraSpeed"))
            *speed = dt > 0.0f ? player->nitroLevel * moved / dt * 3.6f : 0.0f;
        if (float* nitro = cindervaleMember<float>(FAKE, effect, "nitroLevel"))
            *nitro = player->nitroLevel;
        // Without a cut scene record the effect is told that none is running.
        if (int32_t* running = cindervaleMember<int32_t>(FAKE, effect, "cutSceneRunning")) {
            int32_t* cut = cindervaleMember<int32_t>("cCindervaleCutSceneScriptNativeStruct", loop->cutSceneData, "running");
            *running = cut ? *cut : 0;
        }
    }
    // Done even without an effect or a player, so that the next measurement covers one step and
    // not all the time since the last one.
    std::memcpy(loop->prevActiveCameraMatrix, loop->activeCameraMatrix, sizeof(loop->activeCameraMatrix));
}
