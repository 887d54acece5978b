// cBrastel2GameScript: captures, scoring, moving texts, the ground pictures and the named calls.

#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2BackgroundGeometry.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleLevelScripts.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleProperties.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/sound/ISound.h"

#include <algorithm>
#include <type_traits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


// Turns a closed player line into its consequences for the level and answers the reports other
// scripts send about what was captured or destroyed. A capture runs from the capture area through
// the entities, which may veto it, to the score, powerups, flags, achievements and rebuilt ground
// pictures. Reports arrive by name, add score and spawn a text, and entity texts alive together
// become combos that score again. Everything shared lives in the level's data block, where the
// parallel moving-text arrays have one common count and must change together.
constexpr uint8_t BRASTEL2_GAME_CAPTURE_TUTORIAL = IBrastel2Profile::TUTORIAL_TERRITORY;
// Total scores that give an extra life, one row per difficulty. Each row is the first one times
// the matching entry of DIFFICULTY_FACTORS, for example 100000 * 1.5 = 150000. The values must
// stay ascending, because addScore stops at the first threshold crossed.
constexpr uint32_t EXTRA_LIFE_THRESHOLDS[4][6] = {
    {100000, 200000, 300000, 500000, 700000, 900000},
    {150000, 300000, 450000, 750000, 1050000, 1350000},
    {200000, 400000, 600000, 1000000, 1400000, 1800000},
    {300000, 600000, 900000, 1500000, 2100000, 2700000},
};
constexpr float DIFFICULTY_FACTORS[4] = {1.0f, 1.5f, 2.0f, 3.0f};
// Indexed by combo level, which is also the moving-text type of the combo. addScore still applies
// the difficulty factor, so level 1 at difficulty 2 brings 1500 * 2 = 3000.
constexpr uint32_t COMBO_BONUS[4] = {1000, 1500, 2000, 2500};
// Moving-text types fall into three ranges: 0 to 3 are combos, 4 to 16 are entity texts that count
// towards combos, and 17 is the custom text. Movement, lifetime, sprite cell and combo counting
// all depend on these bounds.
constexpr int32_t FIRST_ENTITY_TEXT = 4;
constexpr int32_t LAST_ENTITY_TEXT = 16;
constexpr float MOVING_TEXT_SPEED = 110.0f;
constexpr float CUSTOM_TEXT_LIFE = 1.4f;

// What an entity's capture report is worth and which text it shows.
struct tReport {
    const char* name;
    // Points before the difficulty factor: 1000 becomes 1500 at difficulty 1.
    uint32_t points;
    // Has to lie between FIRST_ENTITY_TEXT and LAST_ENTITY_TEXT, otherwise the report does not
    // count towards a combo.
    int32_t textType;
    const char* achievementCall;
    const char* achievementText;
    bool harmsDragon;
};
// A report that carries just a position needs no more than a row here, since callFunction looks
// the name up and does the rest. Towers, triggers and zombies are matched in callFunction itself,
// because they carry a third value, change the tower count or bring no score.
const tReport REPORTS[] = {
    {"ballistaCapturedAtPosition", 1000, 11, "notifyCapture", "ballista", false},
    {"ballistaDestroyedAtPosition", 500, 12, "notifyDestroy", "ballista", false},
    {"batcaveCapturedAtPosition", 1000, 13, "notifyCapture", "batcave", false},
    {"bloodBatCapturedAtPosition", 1000, 10, "notifyCapture", "bloodBat", false},
    {"dragonBlackCapturedAtPosition", 1000, 6, "notifyCapture", "dragonBlack", true},
    {"dragonRedCapturedAtPosition", 1000, 6, "notifyCapture", "dragonRed", true},
    {"dragonBoneCapturedAtPosition", 1000, 6, "notifyCapture", "dragonBone", true},
    {"dragonGreenCapturedAtPosition", 1000, 6, "notifyCapture", "dragonGreen", true},
    {"gateKeyCapturedAtPosition", 500, 14, "notifyCapture", "gateKey", false},
    {"magicOrbDestroyedAtPosition", 2000, 15, "notifyDestroy", "magicOrb", false},
    {"patrolCapturedAtPosition", 1000, 16, "notifyCapture", "patrol", false},
    {"letsarbCapturedAtPosition", 4000, 9, "notifyCapture", "letsarb", false},
};

void brastel2GameCapturePlayCue(const char* cue)
{
    if (ISound* sound = soundSystem())
        sound->playSound(cue);
}

bool brastel2GameCaptureIsTutorial(const tBrastel2GameScriptData* stmp)
{
    return stmp->currTerritory == BRASTEL2_GAME_CAPTURE_TUTORIAL;
}

// The tutorial's current step, or -1 outside the tutorial.
int32_t tutorialStep(const tBrastel2GameScriptData* stmp)
{
    // The step is widened from uint8_t to int32_t, so -1 cannot be confused with a real step from
    // 0 to 255.
    const uint8_t* step = parameterOf<uint8_t>(stmp->tutorialScriptEnvironment, "currentTutorial");
    return step ? *step : -1;
}

// Grows every moving-text array by one; false when memory runs out.
bool growMovingTexts(tBrastel2GameScriptData* stmp)
{
    // Room for one text more than is alive now. The count itself is left to the caller, who must
    // raise it and fill the new element of all six arrays, since realloc leaves it uninitialised.
    // After removals this size can also be smaller than the last one.
    const size_t n = static_cast<size_t>(stmp->nMovingTexts) + 1;
    auto grow = [n](auto*& array) {
        using T = std::remove_reference_t<decltype(*array)>;
        // On failure realloc leaves the old block valid, so the old pointer is kept and the live
        // texts survive. Arrays grown before the failing one are just one element longer than the
        // count, which did not change.
        auto* grown = static_cast<T*>(std::realloc(array, n * sizeof(T)));
        if (grown)
            array = grown;
        return grown != nullptr;
    };
    return grow(stmp->movingTextScoreUvData) && grow(stmp->movingTextScoreObjs) && grow(stmp->movingTextObjs) &&
           grow(stmp->movingTextCustomTextIndices) && grow(stmp->movingTextTypes) && grow(stmp->movingTextTimers);
}

bool isComboType(int32_t type)
{
    return type >= 0 && type < FIRST_ENTITY_TEXT;
}

bool isEntityType(int32_t type)
{
    return type >= FIRST_ENTITY_TEXT && type <= LAST_ENTITY_TEXT;
}

// The cell of the score sprite a moving text of the type shows at the difficulty.
glm::vec2 scoreCell(int32_t type, uint8_t difficulty)
{
    // Combo cells stand in two columns, and each type has a block of four rows, one per
    // difficulty. Type 3 at difficulty 2 gives u = 1 * 0.3046875 and v = 2 * 0.048828125 + 1 *
    // 0.1953125 = 0.29296875.
    if (isComboType(type))
        return glm::vec2((type % 2) * 0.3046875f, difficulty * 0.048828125f + (type / 2) * 0.1953125f);
    // For entity texts the roles are swapped: the difficulty picks the column and the type picks
    // the row. Types not listed use row 0.
    float v = 0.0f;
    switch (type) {
    case 5: case 7: case 12: case 14: v = 0.048828125f; break;
    case 10: case 15: v = 0.09765625f; break;
    case 9: v = 0.244140625f; break;
    default: break;
    }
    return glm::vec2(difficulty * 0.09765625f, v);
}

} // namespace

uint32_t cBrastel2GameScript::areaScore(float area, float totalArea)
{
    // The fraction is cut off, so a quarter of the field gives 2500 and anything below one ten
    // thousandth gives 0, for which handlePlayerCapture shows no text.
    return static_cast<uint32_t>(area / totalArea * 10000.0f);
}

void cBrastel2GameScript::startMagicPowder(tBrastel2GameScriptData* stmp, float capturedArea)
{
    // The number of powders grows with the area: 31000 gives 20.67, cut to 20. The lower limit
    // gives even a tiny capture 4 powders, and the upper limit of 99 keeps the count within the
    // arrays of NUM_BRASTEL2_MAGIC_POWDERS elements.
    stmp->nMagicPowders = static_cast<uint32_t>(clampFloat(capturedArea * 0.00066666666f, 4.0f, 99.0f));
    stmp->magicPowderTimer = 1.2f;
    stmp->isMagicPowderFinished = 0;
    stmp->whiteFlashTimer = 0.0f;
}

void cBrastel2GameScript::storeCapturedBox(tBrastel2GameScriptData* stmp)
{
    ICaptureArea* area = stmp->captureArea;
    const glm::vec4* points = area ? area->getCapturedPoints() : nullptr;
    const uint32_t n = area ? area->getNumCapturedPoints() : 0;
    // Without captured points the box of the previous capture stays as it was.
    if (!points || n == 0)
        return;
    glm::vec2 minimum(points[0]), maximum(points[0]);
    for (uint32_t i = 1; i < n; ++i) {
        minimum = glm::min(minimum, glm::vec2(points[i]));
        maximum = glm::max(maximum, glm::vec2(points[i]));
    }
    stmp->lastCapturedAreaMin[0] = minimum.x;
    stmp->lastCapturedAreaMin[1] = minimum.y;
    stmp->lastCapturedAreaMax[0] = maximum.x;
    stmp->lastCapturedAreaMax[1] = maximum.y;
}

void cBrastel2GameScript::handlePlayerCapture(IScriptEnvironment*, tBrastel2GameScriptData* stmp)
{
    auto* player = cBrastel2PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    ICaptureArea* area = stmp->captureArea;
    if (!player || !area)
        return;
    // One point more than the array counts is passed, so linePoints() must deliver nElem + 1 valid
    // points.
    area->capture(player->linePoints(), player->capturingLinePointArray.nElem + 1);
    const float captured = area->getCapturedArea();
    // Nothing was enclosed, so no entity is asked and no picture, score or sound changes.
    if (captured == 0.0f)
        return;

    // The entities are asked before anything is counted, because a single -1 cancels the capture.
    // Score, powerups, flags and the captured total are touched only after this loop has run to
    // its end.
    for (uint32_t i = 0; i < stmp->nCapturableEntityScriptComponents; ++i) {
        if (callScript(stmp->capturableEntityScriptComponents[i], "handlePlayerCapture") != -1)
            continue;
        // Refused: the capture is undone, only its flash shows.
        rebuildTriangles(area->getCapturedPoints(), area->getNumCapturedPoints(), stmp->whiteFlashGeometry);
        stmp->whiteFlashTimer = 0.0f;
        area->restorePreviousLevelEdge();
        return;
    }

    // Raised before the tutorial block below asks isWon, so that check already includes this
    // capture.
    stmp->capturedLevelAreaSize += captured;
    redrawLevelEdgeLine(stmp);
    startMagicPowder(stmp, captured);

    const uint32_t score = areaScore(captured, stmp->totalLevelAreaSize);
    if (score != 0) {
        char text[16];
        // The text shows what addScore really added, with the difficulty factor: an area score of
        // 250 at difficulty 1 reads "+375".
        std::snprintf(text, sizeof(text), "+%u", addScore(stmp, score));
        addMovingText(stmp, tBrastel2GameScriptData::TEXT_TYPE_CUSTOM, player->objectPos[0], player->objectPos[1], text);
    }

    const glm::vec4* polygon = area->getCapturedPoints();
    const uint32_t n = area->getNumCapturedPoints();
    for (int slot = 0; slot < tBrastel2GameScriptData::MAX_NUM_BRASTEL2_POWERUPS; ++slot) {
        // Only a slot of type 0 with time left can be picked up here; other slots are passed over.
        if (stmp->powerupTypes[slot] != 0 || !(stmp->powerupTimeLeft[slot] > 0.0f))
            continue;
        const glm::vec4 at(stmp->powerupPos[slot][0], stmp->powerupPos[slot][1], EDGE_Z, 0.0f);
        // Besides powerups inside the polygon, those within powerupRadius of its outline are taken
        // too, so one that the line merely brushes counts. The loop over the sides needs a closed
        // polygon whose last point repeats the first, otherwise the closing side is not tested.
        bool taken = pointInPolygon(at, polygon, n, true);
        for (uint32_t i = 0; !taken && i + 1 < n; ++i)
            taken = pointNearSegment(polygon[i], polygon[i + 1], at, stmp->powerupRadius);
        if (!taken)
            continue;
        pickUpPowerup(stmp, slot);
        char text[16];
        // The slot had type 0 when it passed the test above, so the text is formed after
        // pickUpPowerup and names the type the slot holds then.
        std::snprintf(text, sizeof(text), "powerup%d", stmp->powerupTypes[slot]);
        callScript(stmp->achievementScriptComponent, "notifyCapture", text);
    }

    uint32_t flagsNow = 0;
    // Counted afresh at each capture rather than lowered, from the flags that still answer -1.
    // Here -1 means "not captured", whereas in the entity loop it vetoes the whole capture.
    stmp->numRemainingLevelFlags = 0;
    for (uint32_t i = 0; i < stmp->nLevelFlag && stmp->levelFlagScriptComponents; ++i) {
        IScriptComponent*& flag = stmp->levelFlagScriptComponents[i];
        if (!flag)
            continue;
        if (callScript(flag, "handlePlayerCapture") == -1) {
            ++stmp->numRemainingLevelFlags;
        } else {
            // A captured flag is dropped from the list, so later captures neither ask it again nor
            // count it as remaining.
            flag = nullptr;
            ++flagsNow;
        }
    }
    brastel2GameCapturePlayCue("player_capture");
    if (flagsNow > 0)
        brastel2GameCapturePlayCue("shield");
    if (stmp->achievementScriptComponent && !stmp->isCheater) {
        char text[48];
        std::snprintf(text, sizeof(text), "%f, %u", captured / stmp->totalLevelAreaSize, flagsNow);
        callScript(stmp->achievementScriptComponent, "checkAtCapture", text);
    }

    rebuildTriangles(polygon, n, stmp->whiteFlashGeometry);
    rebuildTriangles(area->getLevelEdgePoints(), area->getNumLevelEdgePoints(), stmp->backgroundGeometry);
    storeCapturedBox(stmp);

    if (brastel2GameCaptureIsTutorial(stmp) && stmp->tutorialScriptComponent) {
        // Taken after the flags were recounted and before the tutorial script is called. The step
        // is read after the firstLandConquered call, so a step changed by that call is the one
        // compared below.
        const bool won = isWon(stmp);
        const int8_t* firstLand = parameterOf<int8_t>(stmp->tutorialScriptEnvironment, "firstLandConquered");
        if (firstLand && *firstLand == 0)
            callScript(stmp->tutorialScriptComponent, "firstLandConquered");
        const int32_t step = tutorialStep(stmp);
        if (step <= 6 && stmp->numRemainingLevelFlags == 1)
            callScript(stmp->tutorialScriptComponent, "firstBadgeCaptured");
        else if (step >= 15 && won)
            callScript(stmp->tutorialScriptComponent, "tutorialFinished");
    }
}

uint32_t cBrastel2GameScript::addScore(tBrastel2GameScriptData* stmp, uint32_t amount)
{
    // Guards the two tables of four rows; a difficulty outside them scores nothing.
    if (stmp->difficulty >= 4) {
        LOG_ASSERT_TEXT(GAME, "FAILED");
        return 0;
    }
    // Rounded once here, and this same number goes into the score, the threshold test and the
    // returned value, so the text on screen matches the points given. 500 at difficulty 1 becomes
    // 750.
    const auto added = static_cast<uint32_t>(roundFloat(amount * DIFFICULTY_FACTORS[stmp->difficulty]));
    auto* player = cBrastel2PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    if (!player)
        return added;
    if (!brastel2GameCaptureIsTutorial(stmp)) {
        // At most one life a call, for the first threshold the amount crosses.
        const uint32_t total = player->score + player->totalScoreOnLevelStart;
        for (int i = 0; i < 6; ++i) {
            const uint32_t threshold = EXTRA_LIFE_THRESHOLDS[stmp->difficulty][i];
            // Strictly below before and at or above after, so landing exactly on a threshold gives
            // the life once and the next call does not repeat it. At difficulty 0, 99500 plus 1000
            // crosses 100000. The test needs the old total, which is why player->score is raised
            // only after the loop.
            if (total < threshold && threshold <= total + added) {
                ++player->life;
                stmp->extraLifeTextTime = 5.0f;
                placeObject(stmp->extraLifeTextObjs[0], 640.0f, 168.0f, 10.0f);
                placeObject(stmp->extraLifeTextObjs[1], 640.0f, 136.0f, 10.0f);
                for (IObject* object : stmp->extraLifeTextObjs)
                    if (object && stmp->level)
                        stmp->level->showObject(object);
                const float u = stmp->difficulty % 2 == 0 ? 0.0f : 0.5f;
                // Rows are 50/1024 high, one per threshold, and difficulties 2 and 3 start
                // 300/1024 lower. Threshold index 2 at difficulty 3 gives (100 + 300) / 1024 =
                // 0.390625, in the right half of the texture.
                const float v = (i * 50 + (stmp->difficulty >= 2 ? 300 : 0)) / 1024.0f;
                setUvOffset(stmp->extraLifeUvData[0], u, v);
                break;
            }
        }
    }
    player->score += added;
    stmp->scoreStampFlashTimer = 0.5f;
    return added;
}

void cBrastel2GameScript::addMovingText(tBrastel2GameScriptData* stmp, int32_t type, float x, float y, const char* text)
{
    if (type < 0 || type > tBrastel2GameScriptData::TEXT_TYPE_CUSTOM)
        return;
    ILevel* level = stmp->level;
    // Custom texts are handled and left here, before the id array is indexed: movingTextObjIds has
    // entries for types 0 to 16 only. They reuse a fixed pool of four text objects, and a set bit
    // in movingTextCustomTextsMask marks one as busy.
    if (type == tBrastel2GameScriptData::TEXT_TYPE_CUSTOM) {
        int slot = -1;
        for (int i = 0; i < tBrastel2GameScriptData::NUM_MAX_CUSTOM_TEXTS && slot < 0; ++i)
            if (!(stmp->movingTextCustomTextsMask & (1u << i)))
                slot = i;
        if (slot < 0) {
            // Every custom text is busy: the oldest custom moving text ends now.
            int32_t oldest = -1;
            for (int32_t i = 0; i < stmp->nMovingTexts && oldest < 0; ++i)
                if (stmp->movingTextTypes[i] == tBrastel2GameScriptData::TEXT_TYPE_CUSTOM)
                    oldest = i;
            if (oldest < 0) {
                LOG_ASSERT_TEXT(GAME, "FAILED");
                return;
            }
            // The slot is read before the removal, because removeMovingText moves the later
            // entries down over this index. The removal also clears the slot's bit, which is set
            // again below for the new text.
            slot = stmp->movingTextCustomTextIndices[oldest];
            removeMovingText(stmp, oldest);
        }
        IText* customText = stmp->movingTextCustomTexts[slot];
        if (!KV_ASSERT(GAME, customText != NULL))
            return;
        if (!growMovingTexts(stmp))
            return;
        // Taken only now, since ending an older text above may have lowered the count.
        const int32_t index = stmp->nMovingTexts++;
        stmp->movingTextTypes[index] = type;
        stmp->movingTextTimers[index] = CUSTOM_TEXT_LIFE;
        stmp->movingTextObjs[index] = nullptr;
        stmp->movingTextScoreObjs[index] = nullptr;
        stmp->movingTextScoreUvData[index] = nullptr;
        stmp->movingTextCustomTextIndices[index] = static_cast<int8_t>(slot);
        stmp->movingTextCustomTextsMask |= 1u << slot;
        float* position = stmp->movingTextCustomTextPositions[slot];
        position[0] = x;
        position[1] = y;
        position[2] = 18.5f;
        setCastleText(customText, text ? text : "");
        scaleCastleText(customText, 0.4f);
        placeCastleText(customText, x, y, position[2]);
        setCastleTextAlpha(customText, 1.0f);
        return;
    }

    const bool combo = isComboType(type);
    // Keeps texts of captures near the border on screen: a report at x = 20 is shown at x = 100.
    // Custom texts are placed without this clamp.
    x = clampFloat(x, 100.0f, 1180.0f);
    y = clampFloat(y, 172.5f, 787.5f);
    const float z = combo ? 18.0f : 18.5f;
    if (!level || !growMovingTexts(stmp))
        return;
    const int32_t index = stmp->nMovingTexts;
    char name[32];
    std::snprintf(name, sizeof(name), "mt%d_%d", type, index);
    IObject* object = level->createInstanceAutoId(static_cast<int32_t>(stmp->movingTextObjIds[type]), name, 0, nullptr);
    std::snprintf(name, sizeof(name), "mts%d_%d", type, index);
    IObject* scoreObject =
        level->createInstanceAutoId(static_cast<int32_t>(stmp->movingTextScoreObjIds[combo ? 0 : 1]), name, 0, nullptr);
    ++stmp->nMovingTexts;
    stmp->movingTextTypes[index] = type;
    stmp->movingTextTimers[index] = combo ? 2.5f : 2.0f;
    stmp->movingTextObjs[index] = object;
    stmp->movingTextScoreObjs[index] = scoreObject;
    stmp->movingTextCustomTextIndices[index] = -1;
    stmp->movingTextScoreUvData[index] = attachUvData(scoreObject);
    const glm::vec2 cell = scoreCell(type, stmp->difficulty);
    setUvOffset(stmp->movingTextScoreUvData[index], cell.x, cell.y);
    placeObject(object, x, y, z);
    placeObject(scoreObject, x, y + (combo ? 40.0f : 25.0f), z);

    if (!isEntityType(type))
        return;
    // Combos: entity texts alive at once, or a combo text still alive, raise the combo.
    int32_t entityTexts = 0;
    // The highest combo on screen is sought, not the first. One that was just replaced stays in
    // the arrays until the next stepMovingTexts, so several can be present during the same frame.
    int32_t comboIndex = -1;
    for (int32_t i = 0; i < stmp->nMovingTexts; ++i) {
        const int32_t other = stmp->movingTextTypes[i];
        if (isEntityType(other))
            ++entityTexts;
        else if (isComboType(other) && (comboIndex < 0 || other > stmp->movingTextTypes[comboIndex]))
            comboIndex = i;
    }
    int32_t comboLevel;
    if (comboIndex >= 0) {
        if (stmp->movingTextTypes[comboIndex] == 3)
            return;
        // Five entities reported in one frame show how it climbs: the first gives nothing, the
        // second level 0, the third level 1, the fourth level 2 and the fifth level 3, together
        // 1000 + 1500 + 2000 + 2500 before the difficulty factor. Further ones add no bonus while
        // the level 3 text is alive.
        comboLevel = stmp->movingTextTypes[comboIndex] + 1;
        // The replaced combo is not removed here; with its timer at 0 the next stepMovingTexts
        // deletes it.
        stmp->movingTextTimers[comboIndex] = 0.0f;
    } else {
        if (entityTexts < 2)
            return;
        // The new text is already counted, so two entity texts give level 0. More than two can be
        // alive without a combo text when they gathered during a level 3 combo that has since
        // expired.
        comboLevel = entityTexts - 2;
    }
    if (comboLevel > 3)
        return;
    addScore(stmp, COMBO_BONUS[comboLevel]);
    if (comboLevel == 3 && stmp->profile && !stmp->profile->getAchievementCompleted(8))
        callScript(stmp->achievementScriptComponent, "setSuperCombo");
    // The recursion goes one level deep, because a combo type returns at the isEntityType test
    // above.
    addMovingText(stmp, comboLevel, 640.0f, 272.0f, nullptr);
}

void cBrastel2GameScript::removeMovingText(tBrastel2GameScriptData* stmp, int32_t index)
{
    if (index < 0 || index >= stmp->nMovingTexts)
        return;
    ILevel* level = stmp->level;
    // Done before the instances are deleted, while the score object the data hangs on still
    // exists. Custom entries hold null here and in both object arrays.
    detachUvData(stmp->movingTextScoreObjs[index], stmp->movingTextScoreUvData[index]);
    if (level) {
        if (stmp->movingTextObjs[index])
            level->deleteInstance(stmp->movingTextObjs[index]);
        if (stmp->movingTextScoreObjs[index])
            level->deleteInstance(stmp->movingTextScoreObjs[index]);
    }
    const int8_t slot = stmp->movingTextCustomTextIndices[index];
    if (slot >= 0) {
        stmp->movingTextCustomTextsMask &= ~(1u << slot);
        setCastleText(stmp->movingTextCustomTexts[slot], "");
    }
    // The order is kept: the first custom text is the oldest.
    const int32_t last = stmp->nMovingTexts - 1;
    // All six arrays shift together, as one index describes one text across them. Filling the gap
    // with the last entry would be quicker but would break the age order that addMovingText relies
    // on to end the oldest custom text.
    for (int32_t i = index; i < last; ++i) {
        stmp->movingTextScoreUvData[i] = stmp->movingTextScoreUvData[i + 1];
        stmp->movingTextScoreObjs[i] = stmp->movingTextScoreObjs[i + 1];
        stmp->movingTextObjs[i] = stmp->movingTextObjs[i + 1];
        stmp->movingTextCustomTextIndices[i] = stmp->movingTextCustomTextIndices[i + 1];
        stmp->movingTextTypes[i] = stmp->movingTextTypes[i + 1];
        stmp->movingTextTimers[i] = stmp->movingTextTimers[i + 1];
    }
    stmp->nMovingTexts = last;
}

void cBrastel2GameScript::stepMovingTexts(tBrastel2GameScriptData* stmp, float dt)
{
    for (int32_t i = 0; i < stmp->nMovingTexts;) {
        float& life = stmp->movingTextTimers[i];
        life -= dt;
        if (life <= 0.0f) {
            removeMovingText(stmp, i);
            // The index stays, because the next text has moved into this place.
            continue;
        }
        // A text stays opaque until its last second and then fades evenly. A custom text with 1.4
        // seconds is thus solid for 0.4 seconds.
        const float alpha = clampFloat(life, 0.0f, 1.0f);
        const int32_t type = stmp->movingTextTypes[i];
        const glm::vec2 destination(stmp->movingTextDestination[0], stmp->movingTextDestination[1]);
        if (type == tBrastel2GameScriptData::TEXT_TYPE_CUSTOM) {
            const int8_t slot = stmp->movingTextCustomTextIndices[i];
            float* position = stmp->movingTextCustomTextPositions[slot];
            glm::vec2 at(position[0], position[1]);
            const glm::vec2 offset = destination - at;
            const float distance = glm::length(offset);
            // The last stretch jumps onto the destination, which prevents overshooting and also
            // avoids a division by zero once the text has arrived. At 110 pixels per second a
            // custom text covers at most 154 pixels in its life.
            at = distance <= MOVING_TEXT_SPEED * dt ? destination : at + offset / distance * (MOVING_TEXT_SPEED * dt);
            position[0] = at.x;
            position[1] = at.y;
            IText* text = stmp->movingTextCustomTexts[slot];
            placeCastleText(text, at.x, at.y, position[2]);
            setCastleTextAlpha(text, alpha);
        } else {
            IObject* object = stmp->movingTextObjs[i];
            // Texts made of objects keep their position in the object itself, unlike custom texts,
            // whose position is stored in the block.
            glm::vec4 at = worldPositionOf(object);
            if (isComboType(type)) {
                at.y += MOVING_TEXT_SPEED * dt;
            } else {
                const glm::vec2 offset = destination - glm::vec2(at);
                const float distance = glm::length(offset);
                const glm::vec2 moved = distance <= MOVING_TEXT_SPEED * dt
                                            ? destination
                                            : glm::vec2(at) + offset / distance * (MOVING_TEXT_SPEED * dt);
                at.x = moved.x;
                at.y = moved.y;
            }
            placeObject(object, at.x, at.y, at.z);
            fadeObject(object, alpha);
            IObject* score = stmp->movingTextScoreObjs[i];
            placeObject(score, at.x, at.y + (isComboType(type) ? 40.0f : 25.0f), at.z);
            fadeObject(score, alpha);
        }
        ++i;
    }

    if (stmp->extraLifeTextTime > 0.0f) {
        stmp->extraLifeTextTime -= dt;
        const float t = stmp->extraLifeTextTime;
        for (IObject* object : stmp->extraLifeTextObjs) {
            if (!object)
                continue;
            if (t <= 0.0f) {
                if (stmp->level)
                    stmp->level->hideObject(object);
                continue;
            }
            fadeObject(object, clampFloat(t, 0.0f, 1.0f));
            // Swings the text by up to 0.1 to either side while the time runs down.
            turnObject(object, std::sin(3.0f * t) * 0.1f);
        }
    }
}

void cBrastel2GameScript::redrawLevelEdgeLine(tBrastel2GameScriptData* stmp)
{
    ILineGeometry* lines = stmp->levelEdgeLineGeometry;
    ICaptureArea* area = stmp->captureArea;
    if (!lines || !area)
        return;
    lines->clearLines();
    const glm::vec4* points = area->getLevelEdgePoints();
    // Draws one line fewer than there are points, so the outline closes only if the last point
    // repeats the first. With no points or a single one the geometry just stays empty.
    for (uint32_t i = 1; i < area->getNumLevelEdgePoints(); ++i)
        lines->addLine(glm::vec4(glm::vec3(points[i - 1]), 0.0f), glm::vec4(glm::vec3(points[i]), 0.0f));
}

void cBrastel2GameScript::rebuildTriangles(const glm::vec4* points, uint32_t n, cBrastel2BackgroundGeometry* geometry)
{
    if (!KV_ASSERT(GAME, geometry != NULL))
        return;
    // Too few points return before clear(), so the geometry keeps the triangles it had.
    if (!points || n <= 2)
        return;
    std::vector<glm::vec4>& ring = triangulationPoints;
    // Drops the last point, which repeats the first; kept in, it would form a corner without area.
    ring.assign(points, points + (n - 1));
    geometry->clear();
    while (ring.size() > 2) {
        bool removed = false;
        for (size_t i = 0; ring.size() > 2 && i < ring.size();) {
            const size_t count = ring.size();
            const size_t ib = (i + 1) % count;
            const glm::vec4& a = ring[i % count];
            const glm::vec4& b = ring[ib];
            const glm::vec4& c = ring[(i + 2) % count];
            // Corners whose three points share a whole x or y are dropped without a triangle.
            // Comparing truncated coordinates lets small fractions pass as straight.
            const bool straight = (truncateCoordinate(a.x) == truncateCoordinate(b.x) &&
                                   truncateCoordinate(b.x) == truncateCoordinate(c.x)) ||
                                  (truncateCoordinate(a.y) == truncateCoordinate(b.y) &&
                                   truncateCoordinate(b.y) == truncateCoordinate(c.y));
            if (straight) {
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(ib));
                removed = true;
                continue;
            }
            // Positive for a convex corner, so the outline has to run in the direction that gives
            // positive turns. For the square (0,0), (10,0), (10,10), (0,10) the first corner gives
            // 10 * 10 - 0 * 0 = 100 and is cut off, leaving three points for the second triangle.
            const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
            if (cross == 0.0f) {
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(ib));
                removed = true;
                continue;
            }
            if (cross < 0.0f) {
                ++i;
                continue;
            }
            const glm::vec4 triangle[3] = {a, b, c};
            bool ear = true;
            for (size_t k = 0; k < count && ear; ++k) {
                if (k == i % count || k == ib || k == (i + 2) % count)
                    continue;
                // A corner with another point of the outline inside it is no ear: cutting it would
                // cover ground outside the polygon.
                ear = !pointInPolygon(ring[k], triangle, 3, false);
            }
            if (!ear) {
                ++i;
                continue;
            }
            // Added before the erase, because a, b and c refer into the ring and no longer name
            // the same points afterwards. The corners are handed over as a, c, b, against the
            // direction of the outline.
            geometry->addTriangle(glm::vec3(a), glm::vec3(c), glm::vec3(b));
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(ib));
            removed = true;
        }
        // A whole pass without a cut would repeat forever. The triangles added so far stay in the
        // geometry.
        if (!removed) {
            LOG_ERR(GAME, "Triangulation failed!");
            return;
        }
    }
}

void cBrastel2GameScript::collectCapturableObjectScriptComponents(tBrastel2GameScriptData* stmp)
{
    collectLevelScripts(stmp->level, CAPTURABLE_SCRIPT_NAMES, NUM_CAPTURABLE_SCRIPTS,
                        stmp->capturableEntityScriptComponents, stmp->nCapturableEntityScriptComponents);
}

int cBrastel2GameScript::setProperty(IScriptEnvironment* environment, tBrastel2GameScriptData* stmp, const char* parameters)
{
    // "%s %s" into buffers of 64 and 128 characters: longer words are cut, not overrun.
    char name[64] = {};
    char value[IScript::TEXT_PARAMETER_SIZE] = {};
    if (!parameters || std::sscanf(parameters, "%63s %127s", name, value) != 2)
        return -1;
    if (std::strcmp(name, "backgroundMaterial") == 0) {
        // Stores the name with a suffix, so "grass" becomes "grass_b". The buffer holds 63
        // characters, so the suffix fits completely only after values of up to 61.
        std::snprintf(stmp->backgroundMaterialName, sizeof(stmp->backgroundMaterialName), "%s_b", value);
        return 1;
    }
    return setCastleParameterText(environment, name, value);
}

int cBrastel2GameScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    tBrastel2GameScriptData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    if (std::strcmp(name, "setProperty") == 0)
        return setProperty(environment, stmp, parameters);
    if (std::strcmp(name, "collectCapturableObjectScriptComponents") == 0) {
        collectCapturableObjectScriptComponents(stmp);
        return 1;
    }
    if (std::strcmp(name, "rebuildBackgroundTriangles") == 0) {
        ICaptureArea* area = stmp->captureArea;
        if (area)
            rebuildTriangles(area->getLevelEdgePoints(), area->getNumLevelEdgePoints(), stmp->backgroundGeometry);
        return 1;
    }

    const bool tower = std::strcmp(name, "towerCapturedAtPosition") == 0;
    const bool towerDestroyed = std::strcmp(name, "towerDestroyedAtPosition") == 0;
    const bool trigger = std::strcmp(name, "triggerCapturedAtPosition") == 0;
    const bool zombie = std::strcmp(name, "zombieCapturedAtPosition") == 0;
    const tReport* report = nullptr;
    for (const tReport& candidate : REPORTS)
        if (std::strcmp(name, candidate.name) == 0)
            report = &candidate;
    if (!report && !tower && !towerDestroyed && !trigger && !zombie)
        return 0;

    float x = 0.0f, y = 0.0f;
    unsigned kind = 0;
    int activated = 0;
    const int needed = tower || trigger ? 3 : 2;
    const int parsed = !parameters ? 0
                       : tower     ? std::sscanf(parameters, "%f, %f, %u", &x, &y, &kind)
                       : trigger   ? std::sscanf(parameters, "%f, %f, %d", &x, &y, &activated)
                                   : std::sscanf(parameters, "%f, %f", &x, &y);
    // Checked before the win state, so parameters that do not parse answer -1 even when the report
    // would be ignored.
    if (parsed != needed)
        return -1;
    // Once the win sequence has begun, reports are accepted but no longer score or lower the tower
    // count. Zombie reports are handled this way at any time.
    if (stmp->playerWinPostCaptureState != tBrastel2GameScriptData::POSTCAPTURE_NONE || zombie)
        return 1;

    char text[32];
    if (report) {
        addScore(stmp, report->points);
        addMovingText(stmp, report->textType, x, y, nullptr);
        if (report->harmsDragon)
            stmp->dragonsHarmed = true;
        if (std::strcmp(name, "dragonGreenCapturedAtPosition") == 0 && brastel2GameCaptureIsTutorial(stmp))
            callScript(stmp->tutorialScriptComponent, "dragonCaptured");
        callScript(stmp->achievementScriptComponent, report->achievementCall, report->achievementText);
    } else if (tower || towerDestroyed) {
        KV_ASSERT_AS(GAME, !tower || kind < 3, "type < 3");
        addScore(stmp, tower ? 1000 : 500);
        addMovingText(stmp, tower ? 8 : 7, x, y, nullptr);
        // A tower reported twice must not wrap the count and leave the level unwinnable.
        if (stmp->numActiveTowers > 0)
            --stmp->numActiveTowers;
        // Only tutorial step 13 waits for a tower, and either a captured or a destroyed one
        // satisfies it.
        if (brastel2GameCaptureIsTutorial(stmp) && tutorialStep(stmp) == 13)
            callScript(stmp->tutorialScriptComponent, "towerDestroyed");
        if (tower) {
            std::snprintf(text, sizeof(text), "tower%u", kind);
            callScript(stmp->achievementScriptComponent, "notifyCapture", text);
        } else {
            callScript(stmp->achievementScriptComponent, "notifyDestroy", "tower");
        }
    } else if (trigger) {
        addScore(stmp, 500);
        addMovingText(stmp, 5, x, y, nullptr);
        brastel2GameCapturePlayCue("catapult_trigger");
        stmp->catapultsUsed = true;
        // Both kinds of trigger score the same and set catapultsUsed; the third parameter only
        // decides which name the achievements receive.
        callScript(stmp->achievementScriptComponent, "notifyCapture",
                   activated ? "catapultActivated" : "catapultUnActivated");
    }
    return 1;
}
