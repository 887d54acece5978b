/*
 * Turns what the player captures, destroys and wins into profile statistics and achievements.
 * Other code reaches it by function name through callFunction: the notifyCapture calls raise
 * counters in the environment's data block, and checkAtCapture then judges those counters together
 * with the totals stored in the profile, adds them to the totals and clears them. The
 * notifications of one capture therefore have to arrive before its checkAtCapture. checkAtWin and
 * checkAtLose close a level by adding its number of captures to the profile. An achievement given
 * through unlockAchievement is stored once and queued as a pop-up for the level or, without one,
 * for the menu.
 */
#include "engine/game/brastel2/cBrastel2AchievementScript.h"

#include "engine/base/IScriptComponent.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2MenuScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {


// Describes, creates and finds the data block, and has to match the struct's row in cBrastel2.cpp.
constexpr const char* BRASTEL2_ACHIEVEMENT_STRUCT_NAME = "cBrastel2AchievementScriptNativeStruct";
constexpr uint8_t NUM_TERRITORIES = IBrastel2Profile::NUM_BRASTEL2_TERRITORIES;
// Turns the units reported by notifyTravel into the profile's float statistic 0: about 3520 units
// add 1.
constexpr float GRID_UNIT_DISTANCE = 0.0002840909f;

// The integer statistics of the profile this script keeps.
enum tStat : uint8_t {
    // The values are the indices under which the profile keeps each number, so renumbering them
    // would make stored profiles read wrongly.
    STAT_TOWERS = 0,
    STAT_DRAGONS = 1,
    STAT_POWERUPS = 2,
    // A set of bits, one for each kind of creature captured so far, not a count; it is written
    // with setStatInt32Value and must not be increased.
    STAT_ZOO_MASK = 3,
    STAT_CAPTURES = 4,
    STAT_LEVELS = 5,
    // Also a set of bits: bit n stands for the power-up with id n.
    STAT_POWERUP_MASK = 6,
    STAT_ORC_TOWERS = 7,
    STAT_MONSTERS = 8,
};

// The result can be null, and each caller here tests it before use.
tBrastel2GameScriptData* levelOf(const tBrastel2AchievementScriptData* stmp)
{
    return cBrastel2GameScript::dataOf(environmentOf(stmp->levelScriptComponent));
}

// Reads the profile without a test. unlockAchievement tests it first, and callFunction turns calls
// away without a profile before any of the check methods run.
bool holds(const tBrastel2AchievementScriptData* stmp, uint8_t id)
{
    return stmp->profile->getAchievementCompleted(id);
}

// Appends the id to a pop-up queue of one byte per element.
void enqueue(IScript::tArray& queue, uint8_t id)
{
    // The queue is not grown: when it is full the pop-up is dropped, though the achievement itself
    // is already stored.
    if (!queue.data || queue.elemSize != 1 || queue.nElem >= queue.nAllocatedElem)
        return;
    static_cast<uint8_t*>(queue.data)[queue.nElem++] = id;
}

// The largest step multiple in (before, now], or 0 when there is none below the goal.
int32_t passedMultiple(int32_t before, int32_t now, int32_t step, int32_t goal)
{
    // Walks down from one step below the goal, so the largest multiple wins and the goal itself is
    // never returned. With step 10 and goal 100, going from 8 to 21 gives 20, while going from 10
    // to 12 gives 0, as 10 was reached earlier.
    for (int32_t m = goal - step; m >= step; m -= step)
        if (m > before && m <= now)
            return m;
    return 0;
}

// The tolerance is absolute, and checkSquare applies it to squared lengths, so it gets stricter as
// sides grow: 10 and 10.01 square to 100 and 100.2 and count as different.
bool nearlyEqual(float a, float b)
{
    return std::fabs(a - b) <= 0.1f;
}

} // namespace

cBrastel2AchievementScriptNativeStruct::cBrastel2AchievementScriptNativeStruct()
    : NativeStruct(BRASTEL2_ACHIEVEMENT_STRUCT_NAME, sizeof(tBrastel2AchievementScriptData))
{
    // Each line gives a field's name and its type as text. The text has to fit the field's real
    // type; note that numCapturedZombies is uint16 where the other capture counters are uint8.
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, levelScriptComponent, "IScriptComponent *");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, menuScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, profile, "IBrastel2Profile *");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCaptures, "int32");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, areaPercentage, "float");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedUnActivatedCatapults, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedActivatedCatapults, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedPowerups, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedGreenDragons, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedBoneDragons, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedBlackDragons, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedRedDragons, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedBloodBats, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedBallistas, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedOgres, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedTowers, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedOrcTowers, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedZombies, "uint16");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, numCapturedLetsarbs, "uint8");
    NATIVE_STRUCT_MEMBER(tBrastel2AchievementScriptData, powerupMask, "int32");
    addTailPadding();
}

cBrastel2AchievementScript::cBrastel2AchievementScript()
{
    blockers = {LINK_TIMER};
}

cBrastel2AchievementScript::tData* cBrastel2AchievementScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastel2AchievementScriptData>(environment, BRASTEL2_ACHIEVEMENT_STRUCT_NAME);
}

IScriptEnvironment* cBrastel2AchievementScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL2_ACHIEVEMENT_STRUCT_NAME);
}

void cBrastel2AchievementScript::init(IScriptEnvironment* environment)
{
    tBrastel2AchievementScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    KV_ASSERT_AS(GAME, stmp->profile != nullptr, "stmp->profile != NULL");
    resetCaptureCounters(stmp);
    // Cleared apart from the other counters, because it runs over a whole level while
    // resetCaptureCounters also runs after each capture.
    stmp->numCaptures = 0;
}

// The test for an achievement already held comes first, so calling this again for the same id
// neither stores it nor shows it a second time.
void cBrastel2AchievementScript::unlockAchievement(tBrastel2AchievementScriptData* stmp, uint8_t id)
{
    if (!stmp->profile || holds(stmp, id))
        return;
    stmp->profile->setAchievementCompleted(id);
    // The presence of a level component decides which queue is used. If the component is there but
    // its data is not, no pop-up is queued, not even in the menu.
    if (stmp->levelScriptComponent) {
        if (tBrastel2GameScriptData* game = levelOf(stmp))
            enqueue(game->unlockedAchievementQueue, id);
    } else if (auto* menu = cBrastel2MenuScript::dataOf(stmp->menuScriptEnvironment)) {
        enqueue(menu->unlockedAchievementQueue, id);
    }
}

// Forgets what belongs to a single capture. A new counter has to be cleared here too, or the next
// checkAtCapture would add it to the profile again.
void cBrastel2AchievementScript::resetCaptureCounters(tBrastel2AchievementScriptData* stmp)
{
    stmp->numCapturedUnActivatedCatapults = stmp->numCapturedActivatedCatapults = stmp->numCapturedPowerups = 0;
    stmp->numCapturedGreenDragons = stmp->numCapturedBoneDragons = stmp->numCapturedBlackDragons = 0;
    stmp->numCapturedRedDragons = stmp->numCapturedBloodBats = stmp->numCapturedBallistas = 0;
    stmp->numCapturedOgres = stmp->numCapturedTowers = stmp->numCapturedOrcTowers = 0;
    stmp->numCapturedZombies = 0;
    stmp->numCapturedLetsarbs = 0;
    stmp->powerupMask = 0;
    stmp->areaPercentage = 0.0f;
}

// Returns 1 when the name is known and 0 when it is not, or when the data block, the name or a
// needed profile is missing.
int cBrastel2AchievementScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    tBrastel2AchievementScriptData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    // The calls whose only work is one achievement.
    const struct {
        const char* call;
        uint8_t id;
    } single[] = {{"setSuperCombo", 8}, {"setHooligan", 15}, {"setLetThereBeLight", 16}, {"setMerryGoRound", 22},
                  {"setZombieMode", 18}};
    for (const auto& entry : single)
        if (std::strcmp(name, entry.call) == 0) {
            // Reached before the profile test below, so these calls answer 1 even without a
            // profile; unlockAchievement then does nothing.
            unlockAchievement(stmp, entry.id);
            return 1;
        }
    if (!stmp->profile)
        return 0;
    if (std::strcmp(name, "notifyTravel") == 0) {
        notifyTravel(stmp, parameters);
    } else if (std::strcmp(name, "notifyCapture") == 0) {
        // The comparisons in notifyCapture need a real string, so a null parameter is replaced
        // here.
        notifyCapture(stmp, parameters ? parameters : "");
    } else if (std::strcmp(name, "notifyDestroy") == 0) {
        // A destroyed tower is added to the profile at once and does not wait for the next
        // checkAtCapture, as a captured one does. Other kinds change nothing but still count as a
        // handled call.
        if (parameters && std::strcmp(parameters, "magicOrb") == 0)
            unlockAchievement(stmp, 11);
        else if (parameters && std::strcmp(parameters, "tower") == 0)
            stmp->profile->increaseStatInt32Value(STAT_TOWERS, 1);
    } else if (std::strcmp(name, "checkAtCapture") == 0) {
        checkAtCapture(stmp, parameters);
    } else if (std::strcmp(name, "checkAtWin") == 0) {
        checkAtWin(stmp);
    } else if (std::strcmp(name, "checkAtLose") == 0) {
        // Captures made in a lost level still count toward the total; the count has to be added
        // before it is cleared below.
        stmp->profile->increaseStatInt32Value(STAT_CAPTURES, stmp->numCaptures);
        stmp->profile->increaseStatInt32Value(STAT_LEVELS, 1);
        stmp->numCaptures = 0;
    } else {
        return 0;
    }
    return 1;
}

void cBrastel2AchievementScript::notifyTravel(tBrastel2AchievementScriptData* stmp, const char* parameters)
{
    // Starts at 0, so text that cannot be read adds no distance.
    unsigned units = 0;
    const int result = parameters ? std::sscanf(parameters, "%u", &units) : 0;
    KV_ASSERT_AS(GAME, result == 1, "result == 1");
    stmp->profile->increaseStatFloatValue(0, static_cast<float>(units) * GRID_UNIT_DISTANCE);
    if (stmp->profile->getStatFloatValue(0) >= 1000.0f)
        unlockAchievement(stmp, 17);
}

void cBrastel2AchievementScript::notifyCapture(tBrastel2AchievementScriptData* stmp, const char* kind)
{
    // Pairs each exact kind with the field it raises through a pointer to member, so a new uint8
    // counter needs only a row here. Kinds that carry a number, the towers and power-ups, are
    // matched by prefix further down.
    const struct {
        const char* name;
        uint8_t tBrastel2AchievementScriptData::*counter;
    } counters[] = {
        {"dragonGreen", &tBrastel2AchievementScriptData::numCapturedGreenDragons},
        {"dragonBone", &tBrastel2AchievementScriptData::numCapturedBoneDragons},
        {"dragonBlack", &tBrastel2AchievementScriptData::numCapturedBlackDragons},
        {"dragonRed", &tBrastel2AchievementScriptData::numCapturedRedDragons},
        {"bloodBat", &tBrastel2AchievementScriptData::numCapturedBloodBats},
        {"catapultUnActivated", &tBrastel2AchievementScriptData::numCapturedUnActivatedCatapults},
        {"catapultActivated", &tBrastel2AchievementScriptData::numCapturedActivatedCatapults},
        {"ballista", &tBrastel2AchievementScriptData::numCapturedBallistas},
        {"patrol", &tBrastel2AchievementScriptData::numCapturedOgres},
        {"letsarb", &tBrastel2AchievementScriptData::numCapturedLetsarbs},
    };
    for (const auto& entry : counters)
        if (std::strcmp(kind, entry.name) == 0) {
            ++(stmp->*entry.counter);
            return;
        }
    if (std::strncmp(kind, "tower", 5) == 0) {
        unsigned towerKind = 0;
        const int result = std::sscanf(kind, "tower%u", &towerKind);
        KV_ASSERT_AS(GAME, result == 1, "result == 1");
        ++stmp->numCapturedTowers;
        // Kind 1 is the orc tower: "tower1" raises both counters, "tower0" and "tower2" only the
        // general one.
        if (result == 1 && towerKind == 1)
            ++stmp->numCapturedOrcTowers;
    } else if (std::strncmp(kind, "powerup", 7) == 0) {
        int powerupId = 0;
        const int result = std::sscanf(kind, "powerup%d", &powerupId);
        KV_ASSERT_AS(GAME, result == 1, "result == 1");
        // powerupId starts at 0, so an unreadable number also fails this range test and leaves
        // before the shift.
        if (!KV_ASSERT_AS(GAME, powerupId >= 1 && powerupId < 10,
                          "powerupId >= cBrastel2GameScriptNativeStruct::POWERUP_SPEED && powerupId < "
                          "cBrastel2GameScriptNativeStruct::NUM_BRASTEL2_POWERUP_TYPES"))
            return;
        // Id 3 sets the bit with value 8. Capturing the same type twice sets one bit, while
        // numCapturedPowerups counts both.
        stmp->powerupMask |= 1 << powerupId;
        ++stmp->numCapturedPowerups;
    }
}

void cBrastel2AchievementScript::checkAtCapture(tBrastel2AchievementScriptData* stmp, const char* parameters)
{
    float share = 0.0f;
    unsigned flags = 0;
    // Expects text such as "0.47, 2": the captured share as a fraction and a number of flags.
    // Whatever cannot be read stays 0.
    const int succesRead = parameters ? std::sscanf(parameters, "%f, %u", &share, &flags) : 0;
    KV_ASSERT_AS(GAME, succesRead == 2, "succesRead == 2");
    stmp->areaPercentage = share;
    ++stmp->numCaptures;
    IBrastel2Profile* profile = stmp->profile;

    if (share >= 0.45f)
        unlockAchievement(stmp, 3);
    checkZooMaster(stmp);
    checkDragons(stmp);
    // Three or more catapults in a single capture, in either state.
    if (stmp->numCapturedActivatedCatapults + stmp->numCapturedUnActivatedCatapults > 2)
        unlockAchievement(stmp, 7);
    if (stmp->numCapturedUnActivatedCatapults > 0)
        unlockAchievement(stmp, 9);
    if (stmp->numCapturedLetsarbs == 3)
        unlockAchievement(stmp, 10);
    checkCompleteCollection(stmp);
    checkOrcTowers(stmp);
    checkSquare(stmp);
    if (const tBrastel2GameScriptData* game = levelOf(stmp)) {
        const uint8_t t = game->currTerritory;
        // Asks for all flags of the level in one capture, and for at least two of them. The
        // territories that pass are 8 and those from 10 up, which leaves out the green rows of the
        // level table and the tutorial's number 254.
        if (t > 7 && t != 9 && t < NUM_TERRITORIES && flags > 1 && flags == game->nLevelFlag)
            unlockAchievement(stmp, 24);
    }

    // The totals are raised only after the checks, because checkDragons adds this capture to the
    // stored total itself; raised earlier, the same dragons would count twice.
    profile->increaseStatInt32Value(STAT_POWERUPS, stmp->numCapturedPowerups);
    profile->increaseStatInt32Value(STAT_DRAGONS, stmp->numCapturedBoneDragons + stmp->numCapturedBlackDragons +
                                                      stmp->numCapturedGreenDragons);
    profile->increaseStatInt32Value(STAT_TOWERS, stmp->numCapturedTowers);
    profile->increaseStatInt32Value(STAT_MONSTERS, stmp->numCapturedBloodBats + stmp->numCapturedLetsarbs +
                                                       stmp->numCapturedGreenDragons + stmp->numCapturedOgres +
                                                       stmp->numCapturedBlackDragons + stmp->numCapturedBoneDragons +
                                                       stmp->numCapturedZombies);
    // Has to come last, since the checks and the sums above still read the counters.
    resetCaptureCounters(stmp);
}

void cBrastel2AchievementScript::checkZooMaster(tBrastel2AchievementScriptData* stmp)
{
    if (holds(stmp, 4))
        return;
    const int32_t zooMask = stmp->profile->getStatInt32Value(STAT_ZOO_MASK);
    if (zooMask > tBrastel2AchievementScriptData::ZOO_MASTER_MASK - 1)
        LOG_ASSERT_TEXT(GAME, "zooMask < ZOO_MASTER_MASK");
    int32_t mask = zooMask;
    // The order fixes which bit each kind has in the stored mask, so it must not change. With a
    // stored mask of 1 (green dragon) and a bone dragon captured now, the mask becomes 3 and the
    // progress shown is 2 of 6.
    const uint8_t kinds[] = {stmp->numCapturedGreenDragons, stmp->numCapturedBoneDragons,
                             stmp->numCapturedBlackDragons, stmp->numCapturedBloodBats,
                             stmp->numCapturedOgres,        stmp->numCapturedRedDragons};
    for (int bit = 0; bit < 6; ++bit)
        if (kinds[bit])
            mask |= 1 << bit;
    // No new kind was captured, so nothing is written and no progress is shown again.
    if (mask == zooMask)
        return;
    stmp->profile->setStatInt32Value(STAT_ZOO_MASK, mask);
    if (mask == tBrastel2AchievementScriptData::ZOO_MASTER_MASK)
        unlockAchievement(stmp, 4);
    else
        stmp->profile->indicateAchievementProgress(4, static_cast<uint32_t>(std::bitset<6>(mask).count()), 6);
}

void cBrastel2AchievementScript::checkDragons(tBrastel2AchievementScriptData* stmp)
{
    IBrastel2Profile* profile = stmp->profile;
    const int32_t before = profile->getStatInt32Value(STAT_DRAGONS);
    // The stored total does not include this capture yet; red dragons are not counted.
    const int32_t now =
        before + stmp->numCapturedBoneDragons + stmp->numCapturedBlackDragons + stmp->numCapturedGreenDragons;
    if (now == before)
        return;
    // Achievements 5 and 6 are stored without a pop-up.
    if (!holds(stmp, 5)) {
        if (before >= 100 || now >= 100) {
            profile->setAchievementCompleted(5);
        } else if (const int32_t passed = passedMultiple(before, now, 10, 100)) {
            // Progress shows the multiple of 10 that was passed, not the exact total: going from
            // 38 to 41 shows 40 of 100.
            profile->indicateAchievementProgress(5, static_cast<uint32_t>(passed), 100);
        }
    }
    // Achievement 5 is asked for again here, after the block above may have just set it. Progress
    // toward 300 is shown only once 5 is held, for instance 125 when the total goes from 120 to
    // 127.
    if (!holds(stmp, 6) && holds(stmp, 5)) {
        if (before >= 300 || now >= 300) {
            profile->setAchievementCompleted(6);
        } else if (const int32_t passed = passedMultiple(before, now, 25, 300)) {
            profile->indicateAchievementProgress(6, static_cast<uint32_t>(passed), 300);
        }
    }
}

void cBrastel2AchievementScript::checkCompleteCollection(tBrastel2AchievementScriptData* stmp)
{
    if (holds(stmp, 12) || stmp->powerupMask == 0)
        return;
    const int32_t before = stmp->profile->getStatInt32Value(STAT_POWERUP_MASK);
    if (before > tBrastel2AchievementScriptData::POWERUP_MASK - 1)
        LOG_ASSERT_TEXT(GAME, "powerupMask < POWERUP_MASK");
    // Merges this capture's types into those collected earlier, so a type found before changes
    // nothing.
    const int32_t mask = before | stmp->powerupMask;
    if (mask > tBrastel2AchievementScriptData::POWERUP_MASK)
        LOG_ASSERT_TEXT(GAME, "newPowerupMask <= POWERUP_MASK");
    if (mask == before)
        return;
    stmp->profile->setStatInt32Value(STAT_POWERUP_MASK, mask);
    if (mask == tBrastel2AchievementScriptData::POWERUP_MASK) {
        unlockAchievement(stmp, 12);
        return;
    }
    // Compares how many types were known before and after, and shows progress when the count
    // passes a multiple of 3. Going from 2 to 4 types shows 4 of 9; going from 4 to 5 shows
    // nothing.
    const auto typesBefore = static_cast<uint32_t>(std::bitset<10>(before & tBrastel2AchievementScriptData::POWERUP_MASK).count());
    const auto typesNow = static_cast<uint32_t>(std::bitset<10>(mask & tBrastel2AchievementScriptData::POWERUP_MASK).count());
    if (typesNow / 3 > typesBefore / 3)
        stmp->profile->indicateAchievementProgress(12, typesNow, 9);
}

void cBrastel2AchievementScript::checkOrcTowers(tBrastel2AchievementScriptData* stmp)
{
    if (holds(stmp, 14) || stmp->numCapturedOrcTowers == 0)
        return;
    const int32_t before = stmp->profile->getStatInt32Value(STAT_ORC_TOWERS);
    // Capped at the goal, so the test for exactly 20 below also catches a capture that goes past
    // it. Short of that, progress is rounded down to a multiple of 5: going from 4 to 6 shows 5 of
    // 20.
    const int32_t now = std::min(before + stmp->numCapturedOrcTowers, 20);
    stmp->profile->setStatInt32Value(STAT_ORC_TOWERS, now);
    if (now == 20)
        unlockAchievement(stmp, 14);
    else if (now / 5 > before / 5)
        stmp->profile->indicateAchievementProgress(14, static_cast<uint32_t>(now / 5 * 5), 20);
}

void cBrastel2AchievementScript::checkSquare(tBrastel2AchievementScriptData* stmp)
{
    if (holds(stmp, 21) || !stmp->levelScriptComponent)
        return;
    const tBrastel2GameScriptData* game = levelOf(stmp);
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* points = area ? area->getCapturedPoints() : nullptr;
    const uint32_t n = area ? area->getNumCapturedPoints() : 0;
    // The closed list repeats its first point at the end: 5 points make four sides, and 6 points
    // make four sides of which one is split in two by an extra point.
    if (!points || (n != 5 && n != 6))
        return;
    // Side i runs from point i to point i + 1 of the closed list.
    auto squared = [points](uint32_t i) {
        const glm::vec3 side = glm::vec3(points[i + 1]) - glm::vec3(points[i]);
        return glm::dot(side, side);
    };
    // Whole sides can be compared by their squares; the real length is needed only where two
    // pieces are added.
    auto length = [&](uint32_t i) { return std::sqrt(squared(i)); };
    bool square = false;
    if (n == 5) {
        square = nearlyEqual(squared(1), squared(0)) && nearlyEqual(squared(2), squared(0)) &&
                 nearlyEqual(squared(3), squared(0));
    } else if (nearlyEqual(squared(0), squared(1))) {
        // Point 4 splits the last side.
        const float last = length(3) + length(4);
        // The pieces are added before squaring: 4 and 6 make a side of 10 and a square of 100,
        // whereas their own squares add up to only 52.
        square = nearlyEqual(squared(2), squared(1)) && nearlyEqual(last * last, squared(2));
    } else {
        // The start point splits a side.
        const float side = length(4) + std::sqrt(squared(0));
        // The last piece and the first one meet at the start point and form one side. Pieces of 4,
        // 10, 10, 10 and 6 give 6 + 4 = 10, which matches the whole sides.
        square = nearlyEqual(squared(1), side * side) && nearlyEqual(squared(2), side * side);
    }
    if (square)
        unlockAchievement(stmp, 21);
}

void cBrastel2AchievementScript::checkAtWin(tBrastel2AchievementScriptData* stmp)
{
    IBrastel2Profile* profile = stmp->profile;
    // Stops at the first castle that fails the test. The castle counts come from the profile, and
    // a territory with none passes.
    auto everyCastle = [profile](auto test) {
        for (uint8_t t = 0; t < NUM_TERRITORIES; ++t)
            for (uint8_t c = 0; c < profile->getNumTerritoryCastles(t); ++c)
                if (!test(t, c))
                    return false;
        return true;
    };
    auto perfect = [profile](uint8_t t, uint8_t c) { return profile->getLevelPerfect(t, c); };
    if (everyCastle(perfect))
        unlockAchievement(stmp, 0);
    // Achievements 1 and 2 need difficulty 3, while achievement 0 above accepts perfect levels at
    // any difficulty.
    if (profile->getDifficulty() == 3) {
        bool completed = true;
        for (uint8_t t = 0; t < NUM_TERRITORIES; ++t)
            completed = completed && profile->getTerritoryCompleted(t);
        // Completed territories alone are not enough: each castle also needs a best score other
        // than 0.
        if (completed && everyCastle([profile](uint8_t t, uint8_t c) { return profile->getLevelBestScore(t, c) != 0; }))
            unlockAchievement(stmp, 1);
        if (everyCastle(perfect))
            unlockAchievement(stmp, 2);
    }
    if (const tBrastel2GameScriptData* game = levelOf(stmp)) {
        const uint8_t t = game->currTerritory;
        // Nine captures still qualify, ten do not. This reads numCaptures, so it has to run before
        // the count is cleared at the end.
        if ((t == 8 || (t > 9 && t < NUM_TERRITORIES)) && stmp->numCaptures < 10)
            unlockAchievement(stmp, 13);
        if (!game->dragonsHarmed)
            unlockAchievement(stmp, 19);
        // These four territories are the rows with orc levels in cBrastel2's level table.
        if ((t == 8 || t == 10 || t == 12 || t == 14) && !game->catapultsUsed)
            unlockAchievement(stmp, 23);
    }
    profile->increaseStatInt32Value(STAT_CAPTURES, stmp->numCaptures);
    profile->increaseStatInt32Value(STAT_LEVELS, 1);
    // The achievement script lives for the whole run, so the count is cleared here for the next
    // level and not left to init.
    stmp->numCaptures = 0;
}
