/*
 * Turns the results of a capture or a win into achievements. The level rules fill the environment
 * block and set a check bit; the next step runs the matching check, clears the capture's data and
 * drops the bit. The checks read the block, the level rules' data and the profile, and award
 * through unlock, which marks an id once and queues it for announcement. Status bytes in the
 * profile hold either partial progress or the earned mark.
 */
#include "engine/game/brastel/cBrastelAchievementScript.h"

#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/castleScripts.h"

#include <cstdlib>

namespace {


// Must equal the name in cBrastel's table of native structs, since the block is both created and
// looked up by it.
constexpr const char* BRASTEL_ACHIEVEMENT_STRUCT_NAME = "cBrastelAchievementScriptNativeStruct";

// Marks the id earned and queues it for the announcement; true when it was not earned before.
bool unlock(tBrastelGameScriptData* game, uint8_t id)
{
    cBrastelProfile* profile = game->profile;
    if (!profile || profile->getAchievementStatus(id) == cBrastelAchievementScript::UNLOCKED)
        return false;
    profile->setAchievementStatus(id, cBrastelAchievementScript::UNLOCKED);
    IScript::tArray& queue = game->unlockedAchievementQueue;
    // With a full or unallocated queue the id stays earned in the profile and is just not queued.
    if (queue.data && queue.nElem < queue.nAllocatedElem)
        static_cast<uint8_t*>(queue.data)[queue.nElem++] = id;
    return true;
}

bool isUnlocked(cBrastelProfile* profile, uint8_t id)
{
    return profile->getAchievementStatus(id) == cBrastelAchievementScript::UNLOCKED;
}

// A progress byte that counts up to 100, then the achievement.
void addProgress(tBrastelGameScriptData* game, uint8_t id, uint32_t amount)
{
    cBrastelProfile* profile = game->profile;
    if (amount == 0 || isUnlocked(profile, id))
        return;
    // Added in 32 bits so the byte cannot wrap: 98 and 5 give 103 and unlock, while 40 and 3 store
    // 43. Stored progress stays below 100 and so never looks like the earned mark 255.
    const uint32_t sum = profile->getAchievementStatus(id) + amount;
    if (sum >= 100)
        unlock(game, id);
    else
        profile->setAchievementStatus(id, static_cast<uint8_t>(sum));
}

} // namespace

cBrastelAchievementScriptNativeStruct::cBrastelAchievementScriptNativeStruct() : NativeStruct(BRASTEL_ACHIEVEMENT_STRUCT_NAME, sizeof(tBrastelAchievementScriptData))
{
    using T = tBrastelAchievementScriptData;
    NATIVE_STRUCT_MEMBER(T, checkState, "uint32");
    NATIVE_STRUCT_MEMBER(T, area, "float");
    NATIVE_STRUCT_MEMBER(T, numTriggers, "uint8");
    NATIVE_STRUCT_MEMBER(T, numActivatedCatapults, "uint8");
    NATIVE_STRUCT_MEMBER(T, numPowerups, "uint8");
    NATIVE_STRUCT_MEMBER(T, numCapturedEnemies, "uint8");
    NATIVE_STRUCT_MEMBER(T, capturedEnemies, "int32 *");
    NATIVE_STRUCT_MEMBER(T, gameEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, numTotalTowers, "uint32");
    // On a 64-bit target the last member ends at byte 36 while the struct's size is 40, so the
    // members alone fall four bytes short.
    addTailPadding();
}

cBrastelAchievementScript::tData* cBrastelAchievementScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastelAchievementScriptData>(environment, BRASTEL_ACHIEVEMENT_STRUCT_NAME);
}

IScriptEnvironment* cBrastelAchievementScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL_ACHIEVEMENT_STRUCT_NAME);
}

void cBrastelAchievementScript::init(IScriptEnvironment* environment)
{
    if (tBrastelAchievementScriptData* stmp = dataOf(environment)) {
        stmp->checkState = 0;
        stmp->numTriggers = stmp->numPowerups = stmp->numActivatedCatapults = 0;
    }
}

void cBrastelAchievementScript::kill(IScriptEnvironment* environment)
{
    if (tBrastelAchievementScriptData* stmp = dataOf(environment)) {
        // The block owns this array, so whoever fills it must allocate it with malloc or a
        // relative. Nulling the pointer makes a second kill harmless.
        std::free(stmp->capturedEnemies);
        stmp->capturedEnemies = nullptr;
        stmp->numCapturedEnemies = 0;
    }
}

void cBrastelAchievementScript::step(IScriptEnvironment* environment)
{
    tBrastelAchievementScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // Capture comes before win, so a capture that also wins the level has both checks done in one
    // step.
    if (stmp->checkState & tBrastelAchievementScriptData::CHECK_CAPTURE) {
        checkCapture(stmp);
        std::free(stmp->capturedEnemies);
        stmp->capturedEnemies = nullptr;
        // Reset even when the check returned early for want of a profile, so the counts of one
        // capture never leak into the next.
        stmp->numCapturedEnemies = stmp->numTriggers = stmp->numPowerups = stmp->numActivatedCatapults = 0;
        stmp->checkState &= ~tBrastelAchievementScriptData::CHECK_CAPTURE;
    }
    if (stmp->checkState & tBrastelAchievementScriptData::CHECK_WIN) {
        checkWin(stmp);
        stmp->checkState &= ~tBrastelAchievementScriptData::CHECK_WIN;
    }
}

void cBrastelAchievementScript::checkCapture(tBrastelAchievementScriptData* stmp)
{
    tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameEnvironment);
    cBrastelProfile* profile = game ? game->profile : nullptr;
    if (!profile || !profile->getCurrentRecord())
        return;
    uint32_t kinds = 0, dragons = 0, towers = 0;
    bool letsarb = false;
    for (uint8_t i = 0; stmp->capturedEnemies && i < stmp->numCapturedEnemies; ++i) {
        const int32_t code = stmp->capturedEnemies[i];
        if (code == 1 || code == 3 || code == 6 || code == 7) {
            // Repeats merge in the mask but count singly as dragons: codes 1, 1 and 6 give mask
            // 0x42 and three dragons. Codes 3 and 7 add 0x88, which completes 0xCA.
            kinds |= 1u << code;
            ++dragons;
        }
        towers += code == 2;
        letsarb = letsarb || code == 8;
    }

    if (stmp->area >= 0.4f)
        unlock(game, 2);
    if (!isUnlocked(profile, 3)) {
        // The kinds collected so far live in the status byte (0xCA: all four).
        const uint8_t before = profile->getAchievementStatus(3);
        const auto after = static_cast<uint8_t>(before | kinds);
        if (after != before) {
            if (after == 0xCA)
                unlock(game, 3);
            else
                profile->setAchievementStatus(3, after);
        }
    }
    addProgress(game, 4, dragons);
    addProgress(game, 5, stmp->numPowerups);
    int active = 0;
    // A slot counts only with both time left and a type other than 0.
    for (int slot = 0; slot < tBrastelGameScriptData::MAX_NUM_BRASTEL_POWERUPS; ++slot)
        if (game->powerupTimeLeft[slot] > 0.0f && game->powerupTypes[slot] != 0)
            ++active;
    if (active >= 2)
        unlock(game, 6);
    if (stmp->numTriggers >= 3)
        unlock(game, 7);
    if (letsarb)
        unlock(game, 8);
    // Cannot hold without triggers, as 0 is not less than 0.
    if (stmp->numActivatedCatapults < stmp->numTriggers)
        unlock(game, 9);
    // Three of three towers qualify; two of two, or three of four, do not.
    if (towers > 2 && towers == stmp->numTotalTowers)
        unlock(game, 10);
}

void cBrastelAchievementScript::checkWin(tBrastelAchievementScriptData* stmp)
{
    tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameEnvironment);
    cBrastelProfile* profile = game ? game->profile : nullptr;
    if (!profile || !profile->getCurrentRecord())
        return;
    bool flawless = true;
    // Both loops stop at the first castle that is not perfect.
    for (uint8_t t = 0; t < cBrastelProfile::NUM_BRASTEL_TERRITORIES && flawless; ++t)
        for (uint8_t c = 0; c < cBrastelProfile::getNumTerritoryCastles(t) && flawless; ++c)
            flawless = profile->getLevelPerfect(t, c);
    if (flawless)
        unlock(game, 0);
    // At any other difficulty the loop below is skipped and id 1 stays out of reach.
    bool allConquered = profile->getDifficulty() == 3;
    for (uint8_t t = 0; t < cBrastelProfile::NUM_BRASTEL_TERRITORIES && allConquered; ++t)
        allConquered = profile->getTerritoryCompleted(t);
    if (allConquered)
        unlock(game, 1);
    if (game->numEggsLayed > 14)
        unlock(game, 11);
}
