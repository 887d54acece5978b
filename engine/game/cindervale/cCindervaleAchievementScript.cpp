/*
 * Judges a race step by step against a numbered set of achievements and announces the new ones. A
 * step first lets an open award screen react, then freezes the car's state at the finish, then
 * runs the checks, since several of them read that frozen state. A check that succeeds marks the
 * id as achieved in the profile and appends it to a queue in the script's block. During the race
 * the popup code takes ids off the front of that queue. After the finish popups stop, so the ids
 * still queued are left for the award screen.
 */
#include "engine/game/cindervale/cCindervaleAchievementScript.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cLevel.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleGPS.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/network/ISteam.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


constexpr uint32_t QUEUE_BYTES = 40;
// The profile keeps one number per achievement: a counter or a bit mask while it is in progress,
// and this value once it is earned. Counters start from 0 and go up, so they do not run into it.
constexpr int32_t ACHIEVED = -1;

cCindervaleLoopScriptNativeStruct::tStruct* cindervaleAchievementLoopOf(const cCindervaleAchievementScript::tBlock* block)
{
    return blockOf<cCindervaleLoopScriptNativeStruct::tStruct>(block->loopScriptEnvironment, cCindervaleLoopScriptNativeStruct::NAME);
}

cCindervaleSummaryScreenScriptNativeStruct::tStruct* cindervaleAchievementSummaryOf(const cCindervaleAchievementScript::tBlock* block)
{
    const cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleAchievementLoopOf(block);
    return loop ? static_cast<cCindervaleSummaryScreenScriptNativeStruct::tStruct*>(loop->summaryScreenData) : nullptr;
}

float scoring(const cCindervaleAchievementScript::tBlock* block, const char* name)
{
    return block->playerCarData ? valueOf<float>(block->playerCarData->scoringEnvironment, name, 0.0f) : 0.0f;
}

int32_t scoringInt(const cCindervaleAchievementScript::tBlock* block, const char* name, int32_t fallback = 0)
{
    return block->playerCarData ? valueOf<int32_t>(block->playerCarData->scoringEnvironment, name, fallback) : fallback;
}

// Without a profile the answer is 0, which reads as no progress and not achieved.
int32_t status(const cCindervaleAchievementScript::tBlock* block, uint8_t id)
{
    return block->profile ? block->profile->getAchievementStatus(id) : 0;
}

bool achieved(const cCindervaleAchievementScript::tBlock* block, uint8_t id)
{
    return status(block, id) == ACHIEVED;
}

bool finished(const cCindervaleAchievementScript::tBlock* block)
{
    return block->playerCarData && block->playerCarData->finished != 0;
}

// The end-of-race checks wait for this flag. runAllChecks stops checking after the first pass that
// sees it set, so those checks get a single pass in which to act.
bool stored(const cCindervaleAchievementScript::tBlock* block)
{
    const cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleAchievementLoopOf(block);
    return loop && loop->profileUpdated != 0;
}

// Entry 0 is the winner's place and id 0 the local player. A missing or empty summary counts as
// not won.
bool localPlayerHeadsSummary(const cCindervaleAchievementScript::tBlock* block)
{
    const auto* summary = cindervaleAchievementSummaryOf(block);
    return summary && summary->nPlayerEntry > 0 && summary->playerIDs[0] == 0;
}

bool won(const cCindervaleAchievementScript::tBlock* block)
{
    return finished(block) && stored(block) && localPlayerHeadsSummary(block);
}

// The value of a counting achievement goes up by one.
int32_t count(cCindervaleAchievementScript::tBlock* block, uint8_t id)
{
    // An achieved id holds -1 and would become 0 here, which loses the achievement. runCheck
    // returns early for achieved ids, so calls have to come through it.
    const int32_t value = status(block, id) + 1;
    if (block->profile)
        block->profile->setAchievementStatus(id, value);
    return value;
}

void store(cCindervaleAchievementScript::tBlock* block, uint8_t id, int32_t value)
{
    if (block->profile)
        block->profile->setAchievementStatus(id, value);
}

// The objects the car touches now.
std::vector<IObject*> contacts(const cCindervaleAchievementScript::tBlock* block)
{
    // The pointers are borrowed from the car's contact list. Null entries are dropped, so callers
    // need no test of their own, and a missing car or list gives an empty result.
    std::vector<IObject*> objects;
    const cCindervaleCarControlScriptNativeStruct::tStruct* car = block->playerCarData;
    if (!car || !car->contactObjects)
        return objects;
    auto* list = static_cast<IObject**>(car->contactObjects);
    for (int32_t i = 0; i < car->nContactObjets; ++i)
        if (list[i])
            objects.push_back(list[i]);
    return objects;
}

bool nameHas(IObject* object, const char* text)
{
    const char* name = object ? object->getObjectName() : nullptr;
    return name && std::strstr(name, text);
}

// The frame in which an encourage text starts: its index, or -1.
int32_t newEncourageText(const cCindervaleAchievementScript::tBlock* block)
{
    // The exact test against 0 accepts a text just before its timer moves on, which keeps the
    // counters from adding the same text again on later frames. Without car data the index falls
    // back to -1.
    const int32_t index = scoringInt(block, "currEncourageTextIdx", -1);
    return index != -1 && scoring(block, "encourageTextTime") == 0.0f ? index : -1;
}

// Adds an id at the end, growing the buffer first if needed. Count and size change after the
// allocation has succeeded, so a failed one drops the id and leaves the queue as it was.
void appendToQueue(cCindervaleAchievementScript::tBlock* block, int32_t id)
{
    const uint32_t n = block->nAquiredAchievementInQueue + 1;
    if (block->preallocatedAquiredAchievementQueueBufferSize < n * sizeof(int32_t) || !block->aquiredAchievementQueue) {
        // A size of 0, as kill leaves it, starts again from QUEUE_BYTES. Ten ids fill those 40
        // bytes; the eleventh needs 44, so the size doubles to 80.
        uint32_t bytes = block->preallocatedAquiredAchievementQueueBufferSize ? block->preallocatedAquiredAchievementQueueBufferSize
                                                                              : QUEUE_BYTES;
        while (bytes < n * sizeof(int32_t))
            bytes *= 2;
        // realloc acts as malloc on a null buffer, which covers a failed allocation in init. The
        // result goes through a local because the old buffer stays valid on failure and must not
        // be lost.
        auto* grown = static_cast<int32_t*>(std::realloc(block->aquiredAchievementQueue, bytes));
        if (!grown)
            return;
        block->aquiredAchievementQueue = grown;
        block->preallocatedAquiredAchievementQueueBufferSize = bytes;
    }
    block->aquiredAchievementQueue[n - 1] = id;
    block->nAquiredAchievementInQueue = n;
}

} // namespace

cCindervaleAchievementScript::cCindervaleAchievementScript() = default;

cCindervaleAchievementScript::tBlock* cCindervaleAchievementScript::blockOf(IScriptEnvironment* environment)
{
    return ::blockOf<cCindervaleAchievementScript::tBlock>(environment, cCindervaleAchievementScriptNativeStruct::NAME);
}

IScriptEnvironment* cCindervaleAchievementScript::createEnvironment()
{
    return createNativeStructEnvironment(cCindervaleAchievementScriptNativeStruct::NAME);
}

void cCindervaleAchievementScript::init(IScriptEnvironment* environment)
{
    cCindervaleAchievementScript::tBlock* block = blockOf(environment);
    if (!block)
        return;
    // Releases a queue left by an earlier init, so the pointer has to be null or come from this
    // same allocator.
    std::free(block->aquiredAchievementQueue);
    block->aquiredAchievementQueue = static_cast<int32_t*>(std::calloc(1, QUEUE_BYTES));
    block->preallocatedAquiredAchievementQueueBufferSize = QUEUE_BYTES;
    block->nAquiredAchievementInQueue = 0;
    ILevel* level = block->level;
    float position[4] = {0, 0, 0, 0};
    float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    if (level)
        level->getCameraFrame("icon_achi_03", position, rotation, nullptr);
    for (uint8_t i = 0; i < NUM_CINDERVALE_ACHIEVEMENT; ++i) {
        icons[i] = nullptr;
        if (!level)
            continue;
        char file[64];
        std::snprintf(file, sizeof(file), "/sets/misc_c_achi/achi_icon.%03d.kvo", i + 1);
        const int32_t key = level->getObject(file);
        icons[i] = key >= 0 ? level->createInstanceAutoId(key, nullptr, 0, nullptr) : nullptr;
        if (!KV_ASSERT_AS(GAME, icons[i] != nullptr, "achievementIcons[i] != NULL"))
            continue;
        if (cTransform* transform = icons[i]->getTransform()) {
            transform->setPosition(glm::vec4(position[0], position[1], position[2], 0.0f));
            const glm::vec4 rows[3] = {glm::vec4(rotation[0], rotation[1], rotation[2], 0.0f),
                                       glm::vec4(rotation[4], rotation[5], rotation[6], 0.0f),
                                       glm::vec4(rotation[8], rotation[9], rotation[10], 0.0f)};
            transform->setRotationMatrix(rows);
        }
        attachFadeRecord(icons[i], 1.0f);
        level->hideObject(icons[i]);
    }
    loadAwardObjects(block);
}

void cCindervaleAchievementScript::kill(IScriptEnvironment* environment)
{
    cCindervaleAchievementScript::tBlock* block = blockOf(environment);
    if (!block)
        return;
    std::free(block->aquiredAchievementQueue);
    block->aquiredAchievementQueue = nullptr;
    block->nAquiredAchievementInQueue = 0;
    block->preallocatedAquiredAchievementQueueBufferSize = 0;
    for (auto& group : groups)
        group.clear();
    for (int i = 0; i < 4; ++i) {
        detachUvData(carIcons[i], carUv[i]);
        detachUvData(trackIcons[i], trackUv[i]);
    }
}

// The store has to come before the last call, because checkThankYouForPlaying reads the stored
// states and this id may be the one that completes the set. Queueing first also puts the id ahead
// of the final achievement in display order.
void cCindervaleAchievementScript::unlockAchievement(cCindervaleAchievementScript::tBlock* block, uint8_t id)
{
    store(block, id, ACHIEVED);
    appendToQueue(block, id);
    checkThankYouForPlaying(block);
}

// Awards id 29 once ids 0 to 28 read as achieved; the first that does not ends the search. The
// test at the top keeps id 29 from being queued twice.
void cCindervaleAchievementScript::checkThankYouForPlaying(cCindervaleAchievementScript::tBlock* block)
{
    if (!block->profile || achieved(block, THANK_YOU_FOR_PLAYING))
        return;
    for (uint8_t id = 0; id < THANK_YOU_FOR_PLAYING; ++id)
        if (!achieved(block, id))
            return;
    // Written directly: the online services hear of it once, below.
    block->profile->active().achievementStatus[THANK_YOU_FOR_PLAYING] = ACHIEVED;
    if (auto* steam = kernelSingleton<ISteam>(ClassID::STEAM))
        steam->setAchievement("ACH_THANK_YOU_FOR_PLAYING");
    block->profile->save();
    appendToQueue(block, THANK_YOU_FOR_PLAYING);
}

// Freezes how the car crossed the finish, because the checks that use it wait until the loop has
// updated the profile, and the car's live values may have changed by then. step calls it while
// carFinishedStateSaved is still 0.
void cCindervaleAchievementScript::saveCarFinishState(cCindervaleAchievementScript::tBlock* block)
{
    const cCindervaleCarControlScriptNativeStruct::tStruct* car = block->playerCarData;
    if (!car)
        return;
    const auto* current = cCindervaleGPS::mapPointOf(car->currentMapPoint);
    const auto* next = cCindervaleGPS::mapPointOf(car->nextMapPoint);
    // The track direction runs from the current map point to the next. If a point is missing or
    // both coincide, it stays zero, the dot product is 0 and the car does not count as reversed.
    // The length tests keep normalize from dividing by zero.
    glm::vec3 d(0.0f);
    if (current && next)
        d = glm::vec3(next->position[0], next->position[1], next->position[2]) -
            glm::vec3(current->position[0], current->position[1], current->position[2]);
    glm::vec3 h(car->worldRotation[0], car->worldRotation[1], car->worldRotation[2]);
    if (glm::length(d) > 0.0f)
        d = glm::normalize(d);
    if (glm::length(h) > 0.0f)
        h = glm::normalize(h);
    // Both vectors have unit length here, so below -0.8 means the car points more than about 143
    // degrees away from the track direction. Sideways gives 0 and straight backwards -1.
    block->carFinishedReverse = glm::dot(d, h) < -0.8f ? 1 : 0;
    block->carFinishedDrifting = scoring(block, "scoringDrift") > 0.0f ? 1 : 0;
    block->carFinishedNitroUsed = scoringInt(block, "nitroUsed");
    block->carFinishedScore = scoring(block, "score");
    block->carFinishedStateSaved = 1;
}

void cCindervaleAchievementScript::runCheck(cCindervaleAchievementScript::tBlock* block, uint8_t id)
{
    if (id >= THANK_YOU_FOR_PLAYING) {
        checkThankYouForPlaying(block);
        return;
    }
    if (achieved(block, id))
        return;
    const bool done = finished(block);
    auto needFinishState = [&]() {
        KV_ASSERT_AS(GAME, block->carFinishedStateSaved != 0, "stmp->carFinishedStateSaved != 0");
    };
    switch (id) {
    // The three ids share one test. runAllChecks picks among them by race type: type 0 runs id 0,
    // type 2 runs id 1 and type 1 runs id 2.
    case 0: // racer
    case 1: // recharger
    case 2: // immortal
        if (won(block))
            unlockAchievement(block, id);
        break;
    case 3: { // careerist
        // The loop leaves the whole method at the first race that is not completed. Races 0 to 2
        // are not asked for.
        if (!won(block) || !block->profile)
            break;
        for (uint8_t race = 3; race < NUM_CAMPAIGN_RACES; ++race)
            if (!block->profile->getCampaignRaceCompleted(race))
                return;
        unlockAchievement(block, id);
        break;
    }
    case 4: { // perfectionist
        if (!won(block))
            break;
        // Each car won with sets one bit, so car 3 adds 8. The mask is stored before the test to
        // keep the progress for later races; 0x7fff needs bits 0 to 14, that is fifteen cars.
        const int32_t mask = status(block, id) | (1 << block->carID);
        store(block, id, mask);
        if (mask == 0x7fff)
            unlockAchievement(block, id);
        break;
    }
    case 5: { // the fan of every trophy
        if (!won(block) || !block->profile)
            break;
        for (uint8_t race = 0; race < NUM_CAMPAIGN_RACES; ++race)
            if (block->profile->getCampaignRaceTrophy(race) != 3)
                return;
        unlockAchievement(block, id);
        break;
    }
    case 6:
        if (won(block)) {
            needFinishState();
            if (block->carFinishedReverse)
                unlockAchievement(block, id);
        }
        break;
    case 7:
        if (won(block)) {
            needFinishState();
            if (block->carFinishedDrifting)
                unlockAchievement(block, id);
        }
        break;
    case 8:
        // The cast drops the fraction, so 49999.9 does not reach the limit. No win is needed here.
        if (static_cast<int32_t>(scoring(block, "score")) >= 50000)
            unlockAchievement(block, id);
        break;
    case 9:
        if (won(block)) {
            needFinishState();
            if (block->carFinishedNitroUsed == 0)
                unlockAchievement(block, id);
        }
        break;
    case 10:
        if (won(block)) {
            needFinishState();
            if (static_cast<int32_t>(block->carFinishedScore) == 0)
                unlockAchievement(block, id);
        }
        break;
    case 11: // antiscratch: no static geometry touched
        // Once raised, the flag rules the achievement out on later steps, so one touch is enough
        // and further contacts need no look.
        if (block->carHitTheWall)
            break;
        if (!done) {
            for (IObject* object : contacts(block)) {
                IComponent* first = object->getComponent(0);
                auto* physics = dynamic_cast<IPhysicsComponent*>(first);
                // A wall is an object whose component 0 is physics geometry that is not dynamic.
                // Names with coll_ground are left out, since touching the road surface must not
                // spoil the achievement.
                if (first && first->classId == ClassID::PHYSICS_GEOMETRY_COMPONENT && physics && !physics->isDynamic() &&
                    !nameHas(object, "coll_ground"))
                    block->carHitTheWall = 1;
            }
        } else if (won(block)) {
            unlockAchievement(block, id);
        }
        break;
    case 12: // friendly: no car touched
        if (block->carHitOtherCar)
            break;
        if (!done) {
            for (IObject* object : contacts(block))
                if (nameHas(object, "car_"))
                    block->carHitOtherCar = 1;
        } else if (won(block)) {
            unlockAchievement(block, id);
        }
        break;
    case 13: { // deviant: every opponent touched
        if (!done) {
            // Collects distinct cars: one already listed is skipped, a new one takes the first
            // null slot. Touching the same car twice therefore fills a single slot.
            for (IObject* object : contacts(block)) {
                if (!nameHas(object, "car_"))
                    continue;
                bool known = false;
                for (IObject* seen : block->carHitOtherCarObj)
                    known = known || seen == object;
                for (IObject*& place : block->carHitOtherCarObj)
                    if (!known && !place) {
                        place = object;
                        break;
                    }
            }
        } else if (won(block)) {
            int32_t filled = 0;
            for (IObject* seen : block->carHitOtherCarObj)
                filled += seen != nullptr;
            // The player's own car is not an opponent: with six players, five filled slots are
            // needed.
            if (filled >= block->nPlayer - 1)
                unlockAchievement(block, id);
        }
        break;
    }
    case 14: // dodge lover: nothing touched
        if (block->carHitObject)
            break;
        if (!done) {
            for (IObject* object : contacts(block))
                for (const char* kind : {"post.", "simblock.", "car_", "garbcont.", "woobox."})
                    if (nameHas(object, kind))
                        block->carHitObject = 1;
        } else if (won(block)) {
            unlockAchievement(block, id);
        }
        break;
    case 15:
    case 27: // five wins in a row (campaign, network)
        // This holds in one pass per race, because runAllChecks stops after the pass that sees the
        // stored result. Otherwise a single win would count again on each step. A result other
        // than a win sets the row back to 0.
        if (done && stored(block)) {
            if (localPlayerHeadsSummary(block)) {
                if (count(block, id) >= 5)
                    unlockAchievement(block, id);
            } else {
                store(block, id, 0);
            }
        }
        break;
    case 16: { // last guy
        if (!done || !stored(block))
            break;
        const auto* summary = cindervaleAchievementSummaryOf(block);
        const int32_t n = summary ? summary->nPlayerEntry : 0;
        // n is 0 when there is no summary, so the first test also guards the pointer. The player
        // must stand last in a list of two or more; anything else restarts the row of ten.
        if (n <= 1 || summary->playerIDs[n - 1] != 0)
            store(block, id, 0);
        else if (count(block, id) >= 10)
            unlockAchievement(block, id);
        break;
    }
    case 17: { // cueball: every new wall contact counts once
        if (done)
            break;
        bool wall = false;
        for (IObject* object : contacts(block))
            if (nameHas(object, "coll_side")) {
                wall = true;
                break;
            }
        // The order of the tests matters: count changes the profile, so it must be reached just on
        // the step where the contact begins. Leaning on the wall for 30 steps adds 1.
        if (wall && !block->carHaveWallContact && count(block, id) >= 500)
            unlockAchievement(block, id);
        block->carHaveWallContact = wall ? 1 : 0;
        break;
    }
    case 18:
        if (block->raceType == 0 && static_cast<int32_t>(scoring(block, "tmpCollisionScores")) >= 5000)
            unlockAchievement(block, id);
        break;
    case 19:
        if (static_cast<int32_t>(scoring(block, "tmpItemScores")) >= 2000)
            unlockAchievement(block, id);
        break;
    case 20:
        if (static_cast<int32_t>(scoring(block, "tmpDriftScores")) >= 4000)
            unlockAchievement(block, id);
        break;
    case 21:
    case 22: { // drifts and wrecks counted over all races
        if (done)
            break;
        const int32_t text = newEncourageText(block);
        const bool counts = id == 21 ? (text == 3 || text == 14) : (text == 7 || text == 15 || text == 16);
        if (counts && count(block, id) >= 100)
            unlockAchievement(block, id);
        break;
    }
    case 23:
    case 24: { // three in a row within a race
        if (done)
            break;
        const int32_t text = newEncourageText(block);
        if (text == -1)
            break;
        const bool counts = id == 23 ? (text == 3 || text == 13 || text == 14) : (text == 7 || text == 15 || text == 16);
        // A text of another kind breaks the row, while steps without a new text leave it alone.
        // For id 23 the texts 3, 14 and 7 give 1, 2 and 0.
        int32_t& row = id == 23 ? block->nDriftKingInARow : block->nDemolitionManInARow;
        row = counts ? row + 1 : 0;
        if (row >= 3)
            unlockAchievement(block, id);
        break;
    }
    case 25: { // afterburner: a whole lap on nitro
        const cCindervaleCarControlScriptNativeStruct::tStruct* car = block->playerCarData;
        if (done || !car)
            break;
        // Remembers the lap and map point where nitro began; a step at nitro level 0 ends the
        // attempt. If it began on lap 1, it succeeds at the same map point once laps reads 2, with
        // nitro on throughout.
        if (!block->playerUsingNitro) {
            if (car->nitroLevel != 0.0f) {
                block->playerUsingNitro = 1;
                block->lapsBeforeNitro = car->laps;
                block->mapPointBeforeNitro = car->currentMapPoint;
            }
        } else if (car->nitroLevel == 0.0f) {
            block->playerUsingNitro = 0;
        } else if (car->currentMapPoint == block->mapPointBeforeNitro && car->laps == block->lapsBeforeNitro + 1) {
            unlockAchievement(block, id);
        }
        break;
    }
    case 26:
        if (!block->oneTimeAchievementsCheckedAtRaceStart && block->nLobbyHumanPlayer == 5)
            unlockAchievement(block, id);
        break;
    case 28: {
        if (block->oneTimeAchievementsCheckedAtRaceStart)
            break;
        const int32_t mask = status(block, id) | (1 << (block->raceID % 32));
        store(block, id, mask);
        if (mask == 0xfffffa)
            unlockAchievement(block, id);
        break;
    }
    default:
        break;
    }
}

// Chooses the ids by game and race type and runs them in list order. A gameType other than 0 and 2
// gets the common checks alone.
void cCindervaleAchievementScript::runAllChecks(cCindervaleAchievementScript::tBlock* block)
{
    if (block->stopCheckingAchievements)
        return;
    static const uint8_t RACE_CHECKS[] = {0, 4, 6, 7, 8, 9, 10};
    static const uint8_t CAMPAIGN_CHECKS[] = {3, 5, 11, 12, 13, 14, 15};
    static const uint8_t LAN_CHECKS[] = {26, 27, 28};
    static const uint8_t COMMON_CHECKS[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    const bool tutorial = block->gameType == 0 && block->raceType == 10;
    if (tutorial) {
        runCheck(block, 3);
        runCheck(block, 5);
    } else {
        if (block->gameType == 0) {
            if (block->raceType == 0)
                for (uint8_t id : RACE_CHECKS)
                    runCheck(block, id);
            else if (block->raceType == 2)
                runCheck(block, 1);
            else if (block->raceType == 1)
                runCheck(block, 2);
            for (uint8_t id : CAMPAIGN_CHECKS)
                runCheck(block, id);
        } else if (block->gameType == 2) {
            for (uint8_t id : LAN_CHECKS)
                runCheck(block, id);
        }
        for (uint8_t id : COMMON_CHECKS)
            runCheck(block, id);
    }
    // Set after the checks, so that ids 26 and 28 find it clear during the first pass.
    block->oneTimeAchievementsCheckedAtRaceStart = 1;
    if (stored(block))
        block->stopCheckingAchievements = 1;
}

// Shows one queued id at a time. While the icon or text of the previous popup is still set in the
// HUD block, it returns and the ids wait in the queue.
void cCindervaleAchievementScript::showNextAchievementPopup(cCindervaleAchievementScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    if (!hud || hud->achievementIconObject || hud->achievementTextVisible > 0.0f)
        return;
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleAchievementLoopOf(block);
    // Taken from the count before the front id is removed, so the loop keeps waiting while the
    // last popup is up. The next call that finds a free HUD and an empty queue clears it.
    if (loop)
        loop->waitForAchievementShowing = block->nAquiredAchievementInQueue > 0 ? 1 : 0;
    if (block->nAquiredAchievementInQueue == 0)
        return;
    const int32_t id = block->aquiredAchievementQueue[0];
    std::memmove(block->aquiredAchievementQueue, block->aquiredAchievementQueue + 1,
                 (block->nAquiredAchievementInQueue - 1) * sizeof(int32_t));
    --block->nAquiredAchievementInQueue;
    char key[64];
    std::snprintf(key, sizeof(key), "achievementName%d", id);
    copyField(hud->achievementName, localText(key));
    char* lines[] = {hud->achievementLine0, hud->achievementLine1, hud->achievementLine2};
    for (int n = 0; n < 3; ++n) {
        std::snprintf(key, sizeof(key), "achievementDesc%dLine%d", id, n);
        copyField(lines[n], sizeof(hud->achievementLine0), localText(key));
    }
    copyField(hud->achievementCompleted, localText("ACHIEVEMENT_COMPLETED!"));
    IObject* icon = id >= 0 && id < NUM_CINDERVALE_ACHIEVEMENT ? icons[id] : nullptr;
    hud->achievementIconObject = icon;
    hud->achievementTextVisible = 4.0f;
    if (icon && block->level) {
        float position[4] = {0, 0, 0, 0};
        float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        block->level->getCameraFrame("icon_achi_03", position, rotation, nullptr);
        placeObject(icon, position[0], position[1], position[2]);
        block->level->showObject(icon);
    }
    playCue("achievement");
}

void cCindervaleAchievementScript::step(IScriptEnvironment* environment)
{
    cCindervaleAchievementScript::tBlock* block = blockOf(environment);
    cCindervaleLoopScriptNativeStruct::tStruct* loop = block ? cindervaleAchievementLoopOf(block) : nullptr;
    if (!block || !loop || loop->paused != 0 || loop->initRace != 0 || loop->carCameraStarted != 2)
        return;
    if (block->awardsScreenIsVisible == 1)
        stepAwardScreen(block);
    if (finished(block) && !block->carFinishedStateSaved)
        saveCarFinishState(block);
    runAllChecks(block);
    if (!finished(block))
        showNextAchievementPopup(block);
    // Leaving the screen sets awardsScreenIsVisible to -1, so this route does not open it a second
    // time. The wait flag is raised first and taken back if showAwardScreen found nothing to show.
    if (loop->showAfterSummaryScreen != 0 && block->awardsScreenIsVisible == 0 && loop->profileUpdated == 1) {
        loop->waitForAchievementShowing = 1;
        showAwardScreen(block);
        if (block->awardsScreenIsVisible != 1)
            loop->waitForAchievementShowing = 0;
    }
    // The value 2 asks for the screen again with the lists it already had; showAwardScreen clears
    // the request when it opens.
    if (block->showAwardsScreen == 2)
        showAwardScreen(block);
}
