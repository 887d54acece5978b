// cBrastelGameScript: captures, the level mask, scoring and the moving texts.

#include "engine/game/brastel/cBrastelGameScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderResource.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IText.h"
#include "engine/base/ITexture.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cNearData.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleFieldRules.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/render/cRenderComponent.h"
#include "engine/sound/ISound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


// Total scores at which a life is won, per difficulty.
constexpr uint32_t EXTRA_LIFE_THRESHOLDS[cBrastelProfile::NUM_DIFFICULTIES][6] = {
    {80000, 200000, 500000, 740000, 1000000, 1400000},
    {120000, 300000, 750000, 1110000, 1500000, 2100000},
    {160000, 400000, 1000000, 1480000, 2000000, 2800000},
    {240000, 600000, 1500000, 2220000, 3000000, 4200000},
};
// Indexed by combo level, which is also the moving text type shown for it (0 to 3). addScore still
// applies the difficulty's factor, so level 1 at factor 1.5 gives 7500 * 1.5 = 11250.
constexpr uint32_t COMBO_POINTS[4] = {5000, 7500, 10000, 15000};

// Without a profile the easiest difficulty stands in, so scoring still works.
int32_t difficultyOf(const tBrastelGameScriptData* stmp)
{
    return stmp->profile ? stmp->profile->getDifficulty() : 0;
}

// Grows the four entry arrays by one; false when memory runs out (nothing changed then).
bool growMovingTexts(tBrastelGameScriptData* stmp)
{
    // Room for one entry more than the current count. The caller raises nMovingTexts itself, after
    // this has succeeded.
    const size_t n = static_cast<size_t>(stmp->nMovingTexts) + 1;
    auto* objects = static_cast<IObject**>(std::realloc(stmp->movingTextObjs, n * sizeof(IObject*)));
    // A successful realloc has already released the old block, so the new pointer must be stored
    // at once, even if a later array fails. Such a failure leaves some arrays one entry longer
    // than the count, which does no harm: the next call asks for the same size again.
    if (objects)
        stmp->movingTextObjs = objects;
    auto* indices = static_cast<int8_t*>(std::realloc(stmp->movingTextCustomTextIndices, n * sizeof(int8_t)));
    if (indices)
        stmp->movingTextCustomTextIndices = indices;
    auto* types = static_cast<int32_t*>(std::realloc(stmp->movingTextTypes, n * sizeof(int32_t)));
    if (types)
        stmp->movingTextTypes = types;
    auto* timers = static_cast<float*>(std::realloc(stmp->movingTextTimers, n * sizeof(float)));
    if (timers)
        stmp->movingTextTimers = timers;
    return objects && indices && types && timers;
}

} // namespace

// Types outside the table are ignored. Slots 3 and 4 hold a best value instead of a sum and are
// written directly by addMovingText and handlePlayerCapture.
void cBrastelGameScript::addStatistic(tBrastelGameScriptData* stmp, int type, uint32_t points)
{
    if (type < 0 || type >= tBrastelGameScriptData::NUM_BRASTEL_STAT_TYPES)
        return;
    stmp->statAmounts[type] += 1;
    stmp->statPoints[type] += points;
}

bool cBrastelGameScript::isWon(const tBrastelGameScriptData* stmp)
{
    return castleField::isFieldWon(stmp);
}

// Closes the player's line and, if that captured anything, hands out everything that follows from
// it: achievement data, area points, enclosed power-ups, the painted mask and finally the win test
// or the next tutorial step. The order matters, because the win test looks at counts that the
// painting updates.
void cBrastelGameScript::handlePlayerCapture(tBrastelGameScriptData* stmp)
{
    auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    const float captured = castleField::captureClosedLine(stmp, player, stmp->capturableEntityScriptComponents,
                                                          stmp->nCapturableEntityScriptComponents);
    // Written as a negated comparison so that NaN also counts as no capture.
    if (!(captured > 0.0f))
        return;
    ICaptureArea* area = stmp->captureArea;

    // Ground and castle pixels together. The sum is formed in double, so two large 32-bit counts
    // cannot wrap.
    const double all = static_cast<double>(stmp->nLevelPixels) + stmp->nCastlePixels;
    IScriptEnvironment* achievements = stmp->achievementScriptEvironment;
    if (achievements) {
        // Bit 0 reports a capture and playerWin sets bit 1 of the same word, so the bit is or-ed
        // in to keep what is already there.
        if (uint32_t* check = parameterOf<uint32_t>(achievements, "checkState"))
            *check |= 1u;
        setParameter<float>(achievements, "area", all > 0.0 ? static_cast<float>(captured / all) : 0.0f);
    }

    // Area points: the share of the ground in ten thousandths.
    const double share = stmp->nLevelPixels ? captured / static_cast<double>(stmp->nLevelPixels) * 10000.0 : 0.0;
    // The limit keeps the value inside the range of uint32_t, since converting a larger double is
    // undefined. Example: 12500 of 500000 ground pixels is a share of 0.025, which gives 250
    // points; with factor 1.5 the text reads "+375".
    const auto a = static_cast<uint32_t>(std::min(share, 4.0e9));
    if (a > 0) {
        const uint32_t p = addScore(stmp, a);
        char text[16];
        std::snprintf(text, sizeof(text), "+%u", p);
        addMovingText(stmp, tBrastelGameScriptData::TEXT_TYPE_CUSTOM, player->objectPos[0], player->objectPos[1], text);
        addStatistic(stmp, 0, p);
        // Statistic 4 holds the best single capture: its points, and its area in thousandths of
        // ground and castle together. Both change together so that they describe the same capture.
        if (p > stmp->statPoints[4]) {
            stmp->statPoints[4] = p;
            stmp->statAmounts[4] = all > 0.0 ? static_cast<uint32_t>(captured / all * 1000.0) : 0;
        }
    }

    const glm::vec4* polygon = area->getCapturedPoints();
    const uint32_t corners = area->getNumCapturedPoints();
    for (int slot = 0; slot < tBrastelGameScriptData::MAX_NUM_BRASTEL_POWERUPS; ++slot) {
        // Type 0 with time left is a power-up still lying unopened on the field. Opened ones have
        // types 1 to 8 and must not be taken again.
        if (stmp->powerupTypes[slot] != 0 || !(stmp->powerupTimeLeft[slot] > 0.0f))
            continue;
        const glm::vec4 at(stmp->powerupPos[slot][0], stmp->powerupPos[slot][1], 0.0f, 0.0f);
        if (!polygon || !pointInPolygon(at, polygon, corners, true))
            continue;
        // This changes the slot's type from 0, so the same power-up cannot be captured a second
        // time while its effect runs.
        capturePowerup(stmp, slot);
        if (uint8_t* powerups = parameterOf<uint8_t>(achievements, "numPowerups"))
            ++*powerups;
        if (stmp->tutorialScriptEnvironment)
            setParameter<uint8_t>(stmp->tutorialScriptEnvironment, "nextTutorial", 18);
    }

    if (ISound* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->playSound("player_capture");
    // Must come before the tests below: isWon gets nothing but the block, and tutorial step 9
    // reads nCapturedCastlePixels.
    handleCapturedArea(stmp, polygon, corners);

    // In a normal level a won field ends the level here. In the tutorial playerWin is not called
    // from here; a capture just requests the next step.
    if (!stmp->tutorialScriptEnvironment) {
        if (isWon(stmp))
            playerWin(stmp);
        return;
    }
    const uint8_t* current = parameterOf<uint8_t>(stmp->tutorialScriptEnvironment, "currentTutorial");
    // -1 matches none of the steps below, so a tutorial script without the member is left alone.
    const int step = current ? *current : -1;
    // In steps 4 and 5 any capture will do, step 9 waits for 3780 captured castle pixels in total,
    // and step 20 for a won field.
    if (step == 4 || step == 5)
        setParameter<uint8_t>(stmp->tutorialScriptEnvironment, "nextTutorial", 7);
    else if (step == 9 && stmp->nCapturedCastlePixels >= 3780)
        setParameter<uint8_t>(stmp->tutorialScriptEnvironment, "nextTutorial", 10);
    else if (step == 20 && isWon(stmp))
        setParameter<uint8_t>(stmp->tutorialScriptEnvironment, "nextTutorial", 21);
}

void cBrastelGameScript::handleCapturedArea(tBrastelGameScriptData* stmp, const glm::vec4* points, uint32_t n)
{
    castleField::paintCapturedArea(stmp, points, n, FIELD_HEIGHT);
}

// Every award in these rules goes through here: area, power-up, combo, time and perfect bonuses.
// The scaled value is returned so that callers can show it or enter it in the statistics.
uint32_t cBrastelGameScript::addScore(tBrastelGameScriptData* stmp, uint32_t points)
{
    const int32_t difficulty = difficultyOf(stmp);
    const auto scored = static_cast<uint32_t>(roundFloat(static_cast<float>(points) * scoreFactor(difficulty)));
    auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    // Without player data there is nowhere to store a score or a life, but the caller still gets
    // the scaled points.
    if (!player)
        return scored;
    // The tutorial gives no extra lives. The range test protects the threshold table, whose row is
    // the difficulty.
    if (!stmp->tutorialScriptEnvironment && difficulty >= 0 && difficulty < cBrastelProfile::NUM_DIFFICULTIES) {
        // One life for the first threshold the score passes, however many it passes.
        const uint64_t before = static_cast<uint64_t>(player->score) + player->totalScoreOnLevelStart;
        // The sums are 64 bits wide so that they cannot wrap. The test is half open: at difficulty
        // 0, going from 79000 to 81000 passes 80000 and gives a life, landing exactly on 80000
        // does too, and starting from 80000 does not give it again.
        const uint64_t after = before + scored;
        for (int index = 0; index < 6; ++index) {
            const uint32_t threshold = EXTRA_LIFE_THRESHOLDS[difficulty][index];
            if (!(before < threshold && threshold <= after))
                continue;
            ++player->life;
            // stepMovingTexts counts this down while it moves and fades the two objects. They are
            // put back at their start positions below because an earlier announcement will have
            // moved them.
            stmp->extraLifeTextTime = 5.0f;
            const float positions[2][3] = {{512.0f, 168.0f, 10.0f}, {512.0f, 136.0f, 10.0f}};
            for (int i = 0; i < 2; ++i) {
                if (stmp->level && stmp->extraLifeTextObjs[i])
                    stmp->level->showObject(stmp->extraLifeTextObjs[i]);
                placeObject(stmp->extraLifeTextObjs[i], positions[i][0], positions[i][1], positions[i][2]);
            }
            // Picks the picture for this difficulty and threshold: odd difficulties use the right
            // half, difficulties 2 and 3 the lower block, and thresholds are 50 pixels apart.
            // Difficulty 3 with index 2 gives u = 0.5 and v = (100 + 308) / 1024 = 0.398.
            const float u = difficulty % 2 == 0 ? 0.0f : 0.5f;
            const float v = static_cast<float>(index * 50 + (difficulty < 2 ? 10 : 308)) / 1024.0f;
            setUvOffset(stmp->extraLifeUvData[0], u, v);
            break;
        }
    }
    // Added after the threshold search, which needs the total from before this award.
    player->score += scored;
    stmp->scoreStampFlashTimer = 0.5f;
    return scored;
}

// Starts a text in one of two ways. Type 10 borrows one of four fixed text objects for customText;
// types 0 to 9 create an object instance. Types 0 to 3 are the combo texts, and types 4 to 9 are
// event texts, which can set off a combo and then make this method call itself once.
void cBrastelGameScript::addMovingText(tBrastelGameScriptData* stmp, int32_t type, float x, float y, const char* customText)
{
    if (type < 0 || type > tBrastelGameScriptData::TEXT_TYPE_CUSTOM)
        return;
    if (type == tBrastelGameScriptData::TEXT_TYPE_CUSTOM) {
        if (!KV_ASSERT(GAME, customText != NULL))
            return;
        // Bit i of the mask is set while custom text i is in use; removeMovingText clears it.
        int free = -1;
        for (int i = 0; i < tBrastelGameScriptData::NUM_MAX_CUSTOM_TEXTS && free < 0; ++i)
            if (!(stmp->movingTextCustomTextsMask & (1u << i)))
                free = i;
        if (free < 0) {
            // All four busy: the oldest custom entry ends now and the new text is not shown.
            for (int32_t e = 0; e < stmp->nMovingTexts; ++e)
                if (stmp->movingTextCustomTextIndices[e] >= 0) {
                    // The entry is not removed here. With its timer at zero, the next
                    // stepMovingTexts with a positive dt takes it below zero and frees the slot.
                    stmp->movingTextTimers[e] = 0.0f;
                    break;
                }
            return;
        }
        // Grown before the count and the mask change, so running out of memory neither leaves a
        // half-filled entry nor keeps a slot occupied.
        if (!growMovingTexts(stmp))
            return;
        const int32_t entry = stmp->nMovingTexts++;
        stmp->movingTextObjs[entry] = nullptr;
        stmp->movingTextTypes[entry] = type;
        stmp->movingTextTimers[entry] = 1.4f;
        stmp->movingTextCustomTextIndices[entry] = static_cast<int8_t>(free);
        stmp->movingTextCustomTextsMask |= 1u << free;
        IText* text = stmp->movingTextCustomTexts[free];
        setCastleText(text, customText);
        setCastleTextAlpha(text, 1.0f);
        placeCastleText(text, x, y, 18.5f);
        return;
    }

    // Keeps the object inside the visible field: an event at x = 50 shows its text at 128. Custom
    // texts are placed where they were asked for.
    const float px = clampFloat(x, 128.0f, 896.0f);
    const float py = clampFloat(y, 177.5f, 750.5f);
    const float pz = type <= 3 ? 18.0f : 18.5f;
    if (!growMovingTexts(stmp))
        return;
    const int32_t entry = stmp->nMovingTexts++;
    stmp->movingTextTypes[entry] = type;
    stmp->movingTextCustomTextIndices[entry] = -1;
    // The last second of each lifetime is the fade, so a combo text is fully visible for 1.5
    // seconds and an event text for one.
    stmp->movingTextTimers[entry] = type <= 3 ? 2.5f : 2.0f;
    char name[32];
    std::snprintf(name, sizeof(name), "mt%d_%d", type, entry);
    // Without a level the entry has no object, yet it still runs out and still counts toward
    // combos.
    IObject* object = stmp->level ? stmp->level->createInstanceAutoId(static_cast<int32_t>(stmp->movingTextObjIds[type]),
                                                                       name, 0, nullptr)
                                  : nullptr;
    stmp->movingTextObjs[entry] = object;
    attachFadeRecord(object, 1.0f);
    placeObject(object, px, py, pz);
    turnObject(object, 0.0f, 0.8f, 0.8f);
    // Combo texts stop here. This ends the recursion, as the call below passes a type from 0 to 3.
    if (type <= 3)
        return;

    // The combo rule: event texts alive together raise a combo bonus.
    int32_t k = 0;
    // After the loop k is the number of event texts alive, including the one just added, and combo
    // is the index of the highest combo text, or -1. Custom texts count for neither.
    int32_t combo = -1;
    for (int32_t e = 0; e < stmp->nMovingTexts; ++e) {
        const int32_t t = stmp->movingTextTypes[e];
        if (t >= 4 && t <= 9)
            ++k;
        else if (t >= 0 && t <= 3 && (combo < 0 || t > stmp->movingTextTypes[combo]))
            combo = e;
    }
    int32_t level;
    if (combo < 0) {
        if (k < 2)
            return;
        // Two events give level 0, three level 1, four level 2, and five or more level 3.
        level = std::min(k - 2, 3);
    } else {
        if (stmp->movingTextTypes[combo] == 3)
            return;
        // The old combo text ends and the next level replaces it, with its bonus paid on top of
        // the earlier one: 5000 and then 7500 before the factor. The old entry stays listed until
        // the next step, but the search above prefers the higher type, so it is not raised again.
        stmp->movingTextTimers[combo] = 0.0f;
        level = stmp->movingTextTypes[combo] + 1;
    }
    const uint32_t points = addScore(stmp, COMBO_POINTS[level]);
    // This may reallocate the entry arrays, so level was copied out beforehand and no entry is
    // touched afterwards.
    addMovingText(stmp, level, 512.0f, 261.12f, nullptr);
    // Statistic 3 holds the best single combo: its level and its scaled points.
    if (points > stmp->statPoints[3]) {
        stmp->statAmounts[3] = static_cast<uint32_t>(level);
        stmp->statPoints[3] = points;
    }
}

// Frees what the entry holds, then closes the gap. Indices behind the removed entry drop by one,
// which a loop over the entries has to allow for.
void cBrastelGameScript::removeMovingText(tBrastelGameScriptData* stmp, int32_t index)
{
    if (index < 0 || index >= stmp->nMovingTexts)
        return;
    const int8_t custom = stmp->movingTextCustomTextIndices[index];
    if (custom >= 0 && custom < tBrastelGameScriptData::NUM_MAX_CUSTOM_TEXTS) {
        setCastleText(stmp->movingTextCustomTexts[custom], "");
        stmp->movingTextCustomTextsMask &= ~(1u << custom);
    }
    // Has to happen before the shift, which overwrites this pointer. Custom entries have no object
    // of their own.
    if (stmp->movingTextObjs[index] && stmp->level)
        stmp->level->deleteInstance(stmp->movingTextObjs[index]);
    // Shifting, instead of moving the last entry into the gap, keeps the entries in order of age.
    // addMovingText relies on that to find the oldest custom text.
    for (int32_t e = index; e + 1 < stmp->nMovingTexts; ++e) {
        stmp->movingTextObjs[e] = stmp->movingTextObjs[e + 1];
        stmp->movingTextCustomTextIndices[e] = stmp->movingTextCustomTextIndices[e + 1];
        stmp->movingTextTypes[e] = stmp->movingTextTypes[e + 1];
        stmp->movingTextTimers[e] = stmp->movingTextTimers[e + 1];
    }
    --stmp->nMovingTexts;
}

void cBrastelGameScript::stepMovingTexts(tBrastelGameScriptData* stmp, float dt)
{
    if (stmp->extraLifeTextTime > 0.0f) {
        stmp->extraLifeTextTime -= dt;
        const float t = stmp->extraLifeTextTime;
        // Drifts upward while swaying sideways. Normalizing keeps the speed at 80 units a second
        // whatever the sway.
        const glm::vec2 direction = glm::normalize(glm::vec2(std::sin(3.0f * t), 1.0f)) * (dt * 80.0f);
        for (int i = 0; i < 2; ++i) {
            IObject* object = stmp->extraLifeTextObjs[i];
            if (!object)
                continue;
            // Runs once, on the frame in which the time ends; after that the outer test skips the
            // block.
            if (t <= 0.0f && stmp->level) {
                stmp->level->hideObject(object);
                continue;
            }
            const glm::vec4 at = worldPositionOf(object);
            placeObject(object, at.x + direction.x, at.y + direction.y, at.z);
            if (stmp->extraLifeNearData[i])
                stmp->extraLifeNearData[i]->factor = clampFloat(t, 0.0f, 1.0f);
        }
    }

    // No increment in the loop head: after a removal the next entry has moved to index e and must
    // be handled there.
    for (int32_t e = 0; e < stmp->nMovingTexts;) {
        stmp->movingTextTimers[e] -= dt;
        if (stmp->movingTextTimers[e] < 0.0f) {
            removeMovingText(stmp, e);
            continue;
        }
        // The remaining time serves as opacity, so a text stays full until its last second.
        const float fade = clampFloat(stmp->movingTextTimers[e], 0.0f, 1.0f);
        const int32_t type = stmp->movingTextTypes[e];
        const int8_t custom = stmp->movingTextCustomTextIndices[e];
        IText* text = custom >= 0 && custom < tBrastelGameScriptData::NUM_MAX_CUSTOM_TEXTS ? stmp->movingTextCustomTexts[custom] : nullptr;
        IObject* object = stmp->movingTextObjs[e];
        glm::vec4 at(0.0f);
        if (text)
            at = glm::vec4(stmp->movingTextCustomTextPositions[custom][0], stmp->movingTextCustomTextPositions[custom][1],
                           stmp->movingTextCustomTextPositions[custom][2], 0.0f);
        else if (object)
            at = worldPositionOf(object);
        const float travel = dt * 110.0f;
        if (type <= 3) {
            at.y += travel;
        } else {
            // Toward the score, each axis on its own, never past it, not within one unit.
            for (int axis = 0; axis < 2; ++axis) {
                // At 110 units a second and dt = 0.02 the step is 2.2 units: a gap of 300 shrinks
                // by 2.2, a gap of 1.5 closes completely, and a gap of 0.5 is left. Because the
                // axes are independent, the shorter one arrives first.
                const float gap = stmp->movingTextDestination[axis] - at[axis];
                if (std::fabs(gap) > 1.0f)
                    at[axis] += std::copysign(std::min(travel, std::fabs(gap)), gap);
            }
        }
        if (text) {
            setCastleTextAlpha(text, fade);
            placeCastleText(text, at.x, at.y, at.z);
        } else if (object) {
            if (auto* render = renderComponentOf(object))
                if (auto* record = render->getLightData())
                    record->factor = fade;
            placeObject(object, at.x, at.y, at.z);
        }
        ++e;
    }
}
