/*
 * Keeps a car's score during a race and fills the HUD fields that show it. Each update turns speed
 * into points, gathers drift, draft and item points in a pending combo that is paid once it has
 * stopped growing for timeToGetScore seconds, takes points off for contacts, and spends points on
 * nitro. The HUD step at its end does more than display: it pays knock-out points and combo
 * bonuses when their animation has run. All scripts share one set of item tables, built by the
 * first init and freed by the last kill.
 */
#include "engine/game/cindervale/cCindervaleScoringScript.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cLocKit.h"
#include "engine/base/ILevel.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/sound/ISound.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using tHud = cCindervaleHudScriptNativeStruct::tStruct;

constexpr float DRAFT_RATE_FRAME_SECONDS = 1.0f / 60.0f;

// The score objects of the level by kind, shared by every car's scoring script: an object one car
// has scored counts as scored for all.
struct tItemTables {
    // Counts the scripts between init and kill; the tables below are kept while it is above zero.
    uint8_t users = 0;
    int32_t nKinds = 0;
    // Entry j of each array belongs to item kind j. itemInstances[j] and itemTouched[j] run in
    // parallel, nItemInstances[j] long, and are null for a kind with no object in the level.
    int32_t* nItemInstances = nullptr;
    IObject*** itemInstances = nullptr;
    bool** itemTouched = nullptr;
};
tItemTables itemTables;

// The inner arrays go first, because the outer ones hold the only list of them. Every script's
// data has copies of the outer pointers, so this may run only when no script uses them any more.
// The reset leaves nKinds at 0, which makes a repeated call harmless.
void freeItemTables()
{
    for (int32_t j = 0; j < itemTables.nKinds; j++) {
        std::free(itemTables.itemInstances[j]);
        std::free(itemTables.itemTouched[j]);
    }
    std::free(itemTables.nItemInstances);
    std::free(itemTables.itemInstances);
    std::free(itemTables.itemTouched);
    itemTables = tItemTables{};
}

// Goes by the item list of the first script to init; later scripts share the result whatever their
// own list says. Without a level or names the counts stay zero, so lookups find nothing.
void buildItemTables(const cCindervaleScoringScript::tStruct& data)
{
    const int32_t kinds = std::max(data.nItem, 0);
    itemTables.nKinds = kinds;
    // calloc may return null for zero entries, and handleContacts takes a null array for missing
    // tables, so at least one entry is asked for.
    itemTables.nItemInstances = static_cast<int32_t*>(std::calloc(std::max(kinds, 1), sizeof(int32_t)));
    itemTables.itemInstances = static_cast<IObject***>(std::calloc(std::max(kinds, 1), sizeof(IObject**)));
    itemTables.itemTouched = static_cast<bool**>(std::calloc(std::max(kinds, 1), sizeof(bool*)));
    ILevel* level = data.level;
    if (!level || !data.itemNames)
        return;
    std::vector<std::vector<IObject*>> found(static_cast<size_t>(kinds));
    for (uint8_t g = 0; g < level->getNumActiveGroups(); g++) {
        for (uint32_t i = 0; i < level->getNObjectsInGroup(g); i++) {
            IObject* object = level->getObjectFromGroup(g, i);
            const char* name = object ? object->getObjectName() : nullptr;
            // Only the part from the first bracket on is compared: "prop(cone)3" matches the kind
            // "cone", while "cone3" matches nothing.
            const char* open = name ? std::strchr(name, '(') : nullptr;
            if (!open)
                continue;
            // There is no break on a match: an object whose name holds two kinds is listed under
            // both and can score for each.
            for (int32_t j = 0; j < kinds; j++)
                if (data.itemNames[j] && std::strstr(open, data.itemNames[j]))
                    found[j].push_back(object);
        }
    }
    for (int32_t j = 0; j < kinds; j++) {
        const size_t n = found[j].size();
        itemTables.nItemInstances[j] = static_cast<int32_t>(n);
        if (n == 0)
            continue;
        itemTables.itemInstances[j] = static_cast<IObject**>(std::malloc(n * sizeof(IObject*)));
        itemTables.itemTouched[j] = static_cast<bool*>(std::calloc(n, sizeof(bool)));
        std::memcpy(itemTables.itemInstances[j], found[j].data(), n * sizeof(IObject*));
    }
}

// The refname is both the key and the text shown when there is no translation, so a non-null
// refname never comes back as null.
const char* loc(const char* refname)
{
    auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
    const char* text = kit ? kit->getLocText(refname) : nullptr;
    return text ? text : refname;
}

template <size_t N> void setText(char (&target)[N], const char* text)
{
    std::snprintf(target, N, "%s", text);
}

// Whether the text's only conversion is one of the kind (a "%%" is no conversion).
bool takesOne(const char* format, char kind)
{
    int found = 0;
    // Stepping by two passes over the whole pair, so the second sign of "%%" is not taken for a
    // new start. A lone '%' at the end has the zero as its next character and is refused before
    // the step could leave the string. Widths and flags are refused as well: "%5d" fails where
    // "%d" passes.
    for (const char* at = std::strchr(format, '%'); at; at = std::strchr(at + 2, '%')) {
        if (at[1] == '%')
            continue;
        if (at[1] != kind)
            return false;
        found++;
    }
    return found == 1;
}

// A translation that does not take exactly what the refname takes shows the refname's own form.
const char* safeFormat(const char* refname, char kind)
{
    const char* format = loc(refname);
    return takesOne(format, kind) ? format : refname;
}

// The translated text becomes the format string itself, so it has to go through safeFormat: a "%s"
// in it would make snprintf read the number as a pointer.
template <size_t N> void setNumberText(char (&target)[N], const char* refname, int value)
{
    std::snprintf(target, N, safeFormat(refname, 'd'), value);
}

void setColour(float* colour, float r, float g, float b)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
}

// Null when the car has no HUD environment. Scoring then goes on without texts, but also without
// the combo bonuses that only stepHud pays out.
tHud* hudOf(const cCindervaleScoringScript::tStruct& data)
{
    auto* environment = static_cast<IScriptEnvironment*>(data.hudEnvironmnet);
    return environment ? static_cast<tHud*>(environment->getParameter(cCindervaleHudScriptNativeStruct::NAME)) : nullptr;
}

// Drops the pending points for good; bankCombo adds them to the totals by kind first.
void clearCombo(cCindervaleScoringScript::tStruct& data)
{
    data.tmpDriftScores = data.tmpDraftScore = data.tmpItemScores = 0.0f;
}

// Touches only the totals by kind, not the score, so paying the score is left to the caller.
void bankCombo(cCindervaleScoringScript::tStruct& data)
{
    data.accumulatedDraftingScore += data.tmpDraftScore;
    data.accumulatedDriftingScore += data.tmpDriftScores;
    data.accumulatedItemScore += data.tmpItemScores;
    clearCombo(data);
}

bool hasControl(const cCindervaleScoringScript::tStruct& data)
{
    const auto* effect = data.carEffectScriptData;
    IScriptEnvironment* car = effect ? effect->carControlScriptEnvironment : nullptr;
    const int32_t* haveControl = car ? intParameter(car, "haveControl") : nullptr;
    // A car whose control block cannot be read is taken to drive.
    return !haveControl || *haveControl != 0;
}

// The pulse to 1.5 and back during the second half of a wait of T seconds; a score file without
// a wait has no pulse.
float pulse(float g, float T)
{
    // With T = 2, g = 1 gives 1.0, g = 1.5 gives 1 + |0 - 0.5| = 1.5, and g = 2 is back at 1.0.
    // The fallback quotient of 0 also comes out as 1.0.
    if (g > T * 0.5f && g != 0.0f)
        return 1.0f + std::fabs(std::fabs(0.5f - cindervaleQuotient((g - T * 0.5f) * 2.0f, T, 0.0f)) - 0.5f);
    return 1.0f;
}

// Sorts contacts into dynamic objects, which may be score items, and the rest with geometry
// physics, which count as wall. It runs after update has added the frame's drift and draft points,
// so a wall hit takes those away too. The wall flag is raised even by a car standing still; only
// the penalty needs speed.
void handleContacts(cCindervaleScoringScript::tStruct& data, float dt)
{
    data.carCollidedWithWall = 0;
    auto* const* objects = static_cast<IObject* const*>(data.contactObjects);
    for (int32_t c = 0; objects && c < data.nContactObjects; c++) {
        IObject* object = objects[c];
        auto* physics = object ? dynamic_cast<IPhysicsComponent*>(object->getComponent(IObject::PHYSICS_COMPONENT_SLOT))
                               : nullptr;
        if (!physics || physics->classId != ClassID::PHYSICS_GEOMETRY_COMPONENT)
            continue;
        if (physics->isDynamic()) {
            if (data.isItemScoreEnabled && data.nItemInstances && data.itemInstances && data.itemTouched) {
                // This script's list may differ from the one the tables were built from, so the
                // smaller count bounds the loop.
                for (int32_t j = 0; j < std::min(data.nItem, itemTables.nKinds); j++) {
                    for (int32_t k = 0; k < data.nItemInstances[j]; k++) {
                        if (data.itemInstances[j][k] != object)
                            continue;
                        if (!data.itemTouched[j][k]) {
                            const float points = data.itemScores ? static_cast<float>(data.itemScores[j]) : 0.0f;
                            if (data.isDynamicItemsDecreaseScore) {
                                // The score drops at once; tmpCollisionScores repeats the amount
                                // so that update shows it as a penalty and holds the combo back
                                // meanwhile.
                                data.tmpCollisionScores += points;
                                data.score -= points;
                                bankCombo(data);
                                data.collisionTime = 0.0f;
                            } else {
                                // 100 points with an itemBonus of 0.5 add 150 to the combo, and
                                // the reset below restarts its wait for payment.
                                data.tmpItemScores += points * (1.0f + data.itemBonus);
                                data.scoreTime = 0.0f;
                            }
                            data.itemTouched[j][k] = true;
                        }
                        // Leaves this kind's list only; an object listed under a further kind is
                        // still looked up there.
                        break;
                    }
                }
            }
            // In this mode item points skip the combo and its wait and reach the score in the
            // frame they are earned.
            if (data.scoreModificationEnabled) {
                data.score += data.tmpItemScores;
                data.tmpItemScores = 0.0f;
            }
            continue;
        }
        data.carCollidedWithWall = 1;
        // Written as a negated comparison so that a NaN speed also costs nothing.
        if (!(data.scoringSpeed > 0.01f))
            continue;
        // Rolled only while no penalty is pending, so one answer holds for a whole run of
        // contacts. With a chance of 30, the rolls 31 to 99 charge the score, 69 in 100.
        if (data.scoreModificationEnabled && data.tmpCollisionScores == 0.0f)
            data.collisionScoreEnabled = (kvRand() % 100 > data.chanceToGetScoreInPercentage) ? 1 : 0;
        if (data.raceMode == 11)
            data.collisionScoreEnabled = 1;
        // collisionScore is a rate per second and per wall object: at 60 points and 60 frames a
        // second, each touched object costs one point a frame.
        const float p = data.collisionScore * dt;
        data.tmpCollisionScores += p;
        // The pending penalty has grown even when the roll spares the score, so the HUD shows a
        // minus in both cases.
        if (!data.scoreModificationEnabled || data.collisionScoreEnabled)
            data.score -= p;
        data.collisionTime = 0.0f;
        clearCombo(data);
    }
}

} // namespace

uint8_t cCindervaleScoringScript::getItemTableUsers()
{
    return itemTables.users;
}

cCindervaleScoringScript::tStruct* cCindervaleScoringScript::dataOf(IScriptEnvironment* environment)
{
    return environment ? static_cast<cCindervaleScoringScript::tStruct*>(environment->getParameter(STRUCT_NAME)) : nullptr;
}

// Calling this counts as an error: it trips the assert and names no link, and getDependent answers
// the same way.
uint32_t cCindervaleScoringScript::getBlocker(uint32_t)
{
    LOG_ASSERT_TEXT(GAME, "FAILED");
    return LINK_INVALID;
}

uint32_t cCindervaleScoringScript::getDependent(uint32_t)
{
    LOG_ASSERT_TEXT(GAME, "FAILED");
    return LINK_INVALID;
}

// Starts the three modifiers at the neutral value 1. For nitroUseBonus update relies on that: it
// announces a nitro bonus only when the value differs from 1.
IScriptEnvironment* cCindervaleScoringScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(STRUCT_NAME);
    if (cCindervaleScoringScript::tStruct* data = dataOf(environment)) {
        data->runOutScroreDecreaseModifier = 1.0f;
        data->knockoutLapScoreModifier = 1.0f;
        data->nitroUseBonus = 1.0f;
    }
    return environment;
}

// The order matters: the score file is loaded before buildItemTables reads the item list from the
// data, and the tables exist before their pointers are copied.
void cCindervaleScoringScript::init(IScriptEnvironment* environment)
{
    cCindervaleScoringScript::tStruct* data = dataOf(environment);
    if (!data)
        return;
    // -1 stands for no text, both for the one on show and for the last one shown.
    data->currEncourageTextIdx = data->prevEncourageTextIdx = -1;
    data->configResource = loadCindervaleScriptConfig("ini\\score.ini", environment);
    // Makes the first update clear the timers and pending points.
    data->environmentLoaded = 1;
    if (itemTables.users == 0)
        buildItemTables(*data);
    // One count for each init, given back by kill, so every init needs exactly one kill. The three
    // pointers copied below are borrowed from the tables.
    itemTables.users++;
    data->nItemInstances = itemTables.nItemInstances;
    data->itemInstances = itemTables.itemInstances;
    data->itemTouched = itemTables.itemTouched;
}

// Frees the lists this struct owns, while the shared item tables only lose one user and go with
// the last. nItem is zeroed after the names are freed, because that loop still needs it.
void cCindervaleScoringScript::kill(IScriptEnvironment* environment)
{
    cCindervaleScoringScript::tStruct* data = dataOf(environment);
    if (!data)
        return;
    releaseCindervaleConfig(data->configResource);
    for (int32_t j = 0; data->itemNames && j < data->nItem; j++)
        std::free(data->itemNames[j]);
    std::free(data->itemNames);
    std::free(data->itemScores);
    // The counts of these lists are left standing, so the null pointers matter:
    // chooseEncourageText takes a null list as an empty one.
    for (int32_t** list : {&data->encourageDriftScores, &data->encourageDriftTextIDs, &data->encourageDraftScores,
                           &data->encourageDraftTextIDs, &data->encourageItemScores, &data->encourageItemTextIDs}) {
        std::free(*list);
        *list = nullptr;
    }
    data->itemNames = nullptr;
    data->itemScores = nullptr;
    data->nItem = 0;
    data->nItemInstances = nullptr;
    data->itemInstances = nullptr;
    data->itemTouched = nullptr;
    if (itemTables.users > 0 && --itemTables.users == 0)
        freeItemTables();
}

void cCindervaleScoringScript::step(IScriptEnvironment* environment)
{
    cCindervaleScoringScript::tStruct* data = dataOf(environment);
    if (!data || data->paused || data->finished || data->flyingStart)
        return;
    update(*data, false);
}

// A second way into update beside step. It ignores paused, finished and flyingStart, and the
// parameter "f" forces pending points to be settled now. Each call counts as a full frame, with
// its time and its points. An unknown function or missing data returns 0, otherwise the result is
// update's 1.
int cCindervaleScoringScript::callFunction(IScriptEnvironment* environment, const char* functionName,
                                           const char* parameters)
{
    cCindervaleScoringScript::tStruct* data = dataOf(environment);
    if (!data || !functionName || std::strcmp(functionName, "updateScore") != 0)
        return 0;
    return update(*data, parameters && std::strcmp(parameters, "f") == 0);
}

// Picks the text for the combo about to be paid. It reads the pending points and bonusScore, so
// payCombo calls it after working out the bonus and before bankCombo clears the points.
void cCindervaleScoringScript::chooseEncourageText(cCindervaleScoringScript::tStruct& data)
{
    enum { DRIFT, ITEM, DRAFT } kind;
    float pending;
    int32_t n;
    const int32_t* scores;
    const int32_t* ids;
    // Drift or item must be strictly ahead of both others. A tie for the lead, such as drift 80
    // and item 80, falls through to draft and is judged by the draft points.
    if (data.tmpDriftScores > data.tmpItemScores && data.tmpDriftScores > data.tmpDraftScore) {
        kind = DRIFT, pending = data.tmpDriftScores, n = data.nEncourageDriftText;
        scores = data.encourageDriftScores, ids = data.encourageDriftTextIDs;
    } else if (data.tmpItemScores > data.tmpDriftScores && data.tmpItemScores > data.tmpDraftScore) {
        kind = ITEM, pending = data.tmpItemScores, n = data.nEncourageItemText;
        scores = data.encourageItemScores, ids = data.encourageItemTextIDs;
    } else {
        kind = DRAFT, pending = data.tmpDraftScore, n = data.nEncourageDraftText;
        scores = data.encourageDraftScores, ids = data.encourageDraftTextIDs;
    }
    if (!scores || !ids)
        n = 0;
    int32_t i = 0;
    // Ends with the number of thresholds passed: with 100, 200, 300 and 250 pending, i is 2 and
    // ids[1] gives the text. The lists must rise, since the loop stops at the first threshold not
    // exceeded.
    while (i < n && pending > static_cast<float>(scores[i]))
        i++;
    // At this count the text on show and its timer are left as they are.
    if (i == (kind == DRAFT ? 13 : 12))
        return;
    // Below the first threshold the index is -1, which also takes down a text still on show.
    int32_t index = (n < 1 || i == 0) ? -1 : ids[i - 1];
    const int32_t prev = data.prevEncourageTextIdx;
    // Varies a repeated top text: after 3 comes 13, then 14 for as long as it repeats, and any
    // other previous text starts again at 3. Items run 7, 15, 16 and drafts 12, 17, 18 in the same
    // way.
    if (kind == DRIFT && index == 3)
        index = prev == 3 ? 13 : (prev == 13 || prev == 14) ? 14 : 3;
    else if (kind == ITEM && index == 7)
        index = prev == 7 ? 15 : (prev == 15 || prev == 16) ? 16 : 7;
    else if (kind == DRAFT && index == 12)
        index = prev == 12 ? 17 : (prev == 17 || prev == 18) ? 18 : 12;
    data.currEncourageTextIdx = index;
    // A negative start delays the text, since stepHud shows it only from 0 on. Two thirds of a
    // second is what the bonus scale needs to grow from 0 to 1 at 1.5 a second.
    data.encourageTextTime = data.bonusScore != 0.0f ? -0.6666667f : 0.0f;

    // The ids come from lists in the data, so an index must belong to its kind before it is used
    // on the cue table. That also keeps -1 out.
    auto inList = [&](int32_t value) {
        switch (kind) {
        case DRIFT: return (value >= 0 && value <= 3) || value == 13 || value == 14;
        case ITEM: return (value >= 4 && value <= 7) || value == 15 || value == 16;
        default: return (value >= 9 && value <= 12) || value == 17 || value == 18;
        }
    };
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    if (sound && hudOf(data) && inList(index) && ENCOURAGE_TEXT_CUES[index])
        sound->playSound(ENCOURAGE_TEXT_CUES[index]);
}

void cCindervaleScoringScript::payCombo(cCindervaleScoringScript::tStruct& data, bool)
{
    // Taken before the multiplier and the roll, so the moving number shows the combo as it stood,
    // not what is paid.
    data.movingScore = data.tmpScore;
    if (data.scoreModificationEnabled) {
        data.tmpScore = static_cast<int32_t>(static_cast<float>(data.tmpScore) * data.scoreMultiplier);
        // A chance of 30 pays on rolls 0 to 29; on all others the combo adds nothing to the score.
        if (!(kvRand() % 100 < data.chanceToGetScoreInPercentage))
            data.tmpScore = 0;
    }
    data.bonusScore = 0.0f;
    if (tHud* hud = hudOf(data)) {
        float b = 0.0f;
        const char* text = nullptr;
        float* kindPoints = nullptr;
        // Only the first bonus above zero counts, in the order drift, item, draft. A driftBonus of
        // 0.5 on 200 drift points gives b = 100 and the text "+100 Drift Bonus".
        if (data.driftBonus > 0.0f)
            b = data.driftBonus * data.tmpDriftScores, text = "+%d Drift Bonus", kindPoints = &data.tmpDriftScores;
        else if (data.itemBonus > 0.0f)
            b = data.tmpItemScores * data.itemBonus, text = "+%d Object Bonus", kindPoints = &data.tmpItemScores;
        else if (data.draftBonus > 0.0f)
            b = data.draftBonus * data.tmpDraftScore, text = "+%d Draft Bonus", kindPoints = &data.tmpDraftScore;
        if (text) {
            // The bonus is kept out of tmpScore: stepHud adds it to the score once its text has
            // finished growing. The points of its kind get it right away, so the choice of text
            // and the banked totals include it.
            data.bonusScore = b;
            setNumberText(hud->scoreBonus, text, static_cast<int>(roundFloat(b)));
            *kindPoints += b;
            hud->bonusScoreMoveIsEnabled = 1;
        }
    }
    data.score += static_cast<float>(data.tmpScore);
    chooseEncourageText(data);
    bankCombo(data);
    data.tmpScore = 0;
    data.scoreTime = 0.0f;
}

// Runs one frame: replacement penalty, reset after loading, earned points, contacts, settling,
// nitro, limits, then the HUD. While the car has no control, only the replacement, the reset, the
// upper limit and the HUD are handled.
int cCindervaleScoringScript::update(cCindervaleScoringScript::tStruct& data, bool force)
{
    const float dt = cindervaleFrameSeconds();
    // The score pays at once and the pending combo is lost; the amount also joins
    // tmpCollisionScores, from which the minus text is made.
    if (data.carReplaced) {
        data.tmpCollisionScores += data.minusPointsForReplace;
        data.score -= data.minusPointsForReplace;
        clearCombo(data);
        data.tmpScore = 0;
    }
    // Happens once after init and clears the timers and pending points, but not the score itself.
    if (data.environmentLoaded == 1) {
        data.scoreTime = data.collisionTime = 0.0f;
        clearCombo(data);
        data.tmpCollisionScores = 0.0f;
        data.tmpScore = data.movingScore = 0;
        data.environmentLoaded = 0;
    }
    // Taken before the frame earns anything, so that stepHud can tell whether draft points grew
    // and whether the score crossed 1000.
    const float prevDraft = data.tmpDraftScore;
    const float prevScore = data.score;
    tHud* hud = hudOf(data);
    auto* effect = data.carEffectScriptData;

    if (hasControl(data)) {
        // Knock-out lap points.
        if (data.tmpKnockoutScore != 0.0f) {
            // The wait before payment belongs to the HUD animation. Without a HUD the points are
            // paid here; with one, this block only counts the time and stepHud pays.
            if (!hud) {
                data.score += data.tmpKnockoutScore;
                data.tmpKnockoutScore = data.knockoutScoreTime = 0.0f;
            } else {
                if (data.knockoutScoreTime == 0.0f) {
                    // -1 marks a text that carries no points: stepHud shows it because it is not
                    // 0, but pays only values above 0. A modifier of 1.5 reads "+150%".
                    data.bonusScore = -1.0f;
                    setNumberText(hud->scoreBonus, "+%d%% Knock Out Lap Score",
                                  static_cast<int>(roundFloat(data.knockoutLapScoreModifier * 100.0f)));
                    hud->bonusScoreMoveIsEnabled = 0;
                }
                data.knockoutScoreTime += dt;
            }
        }
        // Speed points begin at a speed ratio of 0.2, whatever the file says.
        data.speedStart = 0.2f;
        const float s = clampFloat(data.scoringSpeed, 0.2f, 1.0f);
        // A ratio of 0.6 gives (0.6 - 0.2) / 0.8, half of speedScore per second. At 0.2 or less
        // the result is exactly zero, because the clamp and speedStart use the same constant, so
        // the comparison below is reliable.
        const float speedPoints = (s - data.speedStart) / (1.0f - data.speedStart) * data.speedScore * dt;
        // Arms the speed bonus text again, so it appears once each time the car gets past the
        // starting ratio.
        if (speedPoints == 0.0f)
            data.speedScoreBonusDisabled = 1.0f;
        if (data.isSpeedScoreEnabled)
            data.score += (data.speedBonus + 1.0f) * speedPoints;
        if (data.isDriftScoreEnabled)
            data.tmpDriftScores += data.driftScore * data.scoringDrift * dt * 2.0f;
        // The speed points already hold the frame time; drafting rates are tuned as paid at 60
        // frames a second, so that frame's time stands in for a second one and every frame rate
        // (every machine of a LAN race) pays the same drive the same.
        if (data.isDraftScoreEnabled)
            data.tmpDraftScore += (data.draftBonus + 1.0f) * data.scoringDraft * data.draftingScore * speedPoints *
                                  DRAFT_RATE_FRAME_SECONDS;

        handleContacts(data, dt);

        if (data.currEncourageTextIdx >= 0) {
            data.encourageTextTime += dt;
            // Only a text that ran its full time becomes the previous one; a text replaced early
            // does not count for the repeat variants.
            if (data.encourageTextTime >= data.encourageTextShowTime) {
                data.prevEncourageTextIdx = data.currEncourageTextIdx;
                data.currEncourageTextIdx = -1;
                data.encourageTextTime = 0.0f;
            }
        }

        // Settling: a pending penalty first, else the combo.
        if (static_cast<int32_t>(data.tmpCollisionScores) >= 1) {
            // Any charge to the score was made at the moment of contact; this negative amount
            // feeds the HUD. Each wall hit sets collisionTime back, so the wait runs from the last
            // one, and the combo's own timer stands still until it is over.
            data.tmpScore = -static_cast<int32_t>(data.tmpCollisionScores);
            data.collisionTime += dt;
            if (data.collisionTime >= data.timeToGetScore) {
                data.movingScore = data.tmpScore;
                data.tmpCollisionScores = 0.0f;
                data.collisionTime = 0.0f;
            }
            if (force) {
                data.score += static_cast<float>(data.tmpScore);
                bankCombo(data);
                data.tmpScore = 0;
            }
        } else {
            // Only whole points count: growth from 10.2 to 10.9 is no change, and a sum below 1
            // stays pending without being lost.
            const int32_t sum = static_cast<int32_t>(data.tmpDriftScores + data.tmpDraftScore + data.tmpItemScores);
            if (sum < 1) {
                data.tmpScore = 0;
            } else if (sum != data.tmpScore) {
                // Every whole point gained restarts the wait, so a growing combo is not paid until
                // the gains stop.
                data.tmpScore = sum;
                data.scoreTime = 0.0f;
                // Pays the plain sum, without the multiplier, roll, bonus or text of payCombo.
                if (force) {
                    data.score += static_cast<float>(sum);
                    bankCombo(data);
                    data.tmpScore = 0;
                }
            } else {
                data.scoreTime += dt;
                if (data.scoreTime >= data.timeToGetScore || force)
                    payCombo(data, force);
            }
        }

        // Nitro and the bonus texts.
        if (effect) {
            // A score file that needs no points charges the nitro with the first one.
            effect->nitroLevel = clampFloat(cindervaleQuotient(data.score, static_cast<float>(data.pointsNeededToChargeNitro),
                                                               data.score > 0.0f ? 1.0f : 0.0f),
                                            0.0f, 1.0f);
            if (data.speedBonus > 0.0f && speedPoints > 0.0f && data.speedScoreBonusDisabled == 1.0f && hud) {
                data.bonusScore = -1.0f;
                setNumberText(hud->scoreBonus, "+%d%% Speed Bonus Activated",
                              static_cast<int>(roundFloat(data.speedBonus * 100.0f)));
                data.speedScoreBonusDisabled = 0.0f;
                hud->bonusScoreMoveIsEnabled = 0;
            }
            const int32_t whole = static_cast<int32_t>(data.score);
            // Falling to the limit ends nitro only once the key is up; while it is held, nitro
            // goes on until the score is used up.
            if (whole <= data.pointsNeededToChargeNitro && effect->nitroKey == 0.0f) {
                effect->nitroLevel = 0.0f;
                data.canUseNitro = 0;
            }
            // Needs a fresh press, the key going from 0 to 1 between two updates, and more than
            // the limit: with 1000 needed, 1000 is not enough and 1001 is.
            if (whole > data.pointsNeededToChargeNitro && data.prevNitroKey == 0.0f && effect->nitroKey == 1.0f) {
                data.canUseNitro = 1;
                if (effect->nitroUsed == 1)
                    data.score -= static_cast<float>(data.nitroPrice);
                effect->nitroUsed = 0;
            }
            if (effect->nitroKey != 0.0f && data.canUseNitro == 1) {
                data.score -= data.nitroDecreaseFactor * data.nitroUseBonus * dt;
                // Shown once per burst, since the flag is set again only when nitro stops. A
                // nitroUseBonus of 1.25 reads "+25%".
                if (hud && data.nitroScoreBonusDisabled == 1.0f && data.nitroUseBonus != 1.0f) {
                    data.bonusScore = -1.0f;
                    setNumberText(hud->scoreBonus, "+%d%% Nitro Bonus Activated",
                                  static_cast<int>(roundFloat((data.nitroUseBonus - 1.0f) * 100.0f)));
                    data.nitroScoreBonusDisabled = 0.0f;
                    hud->bonusScoreMoveIsEnabled = 0;
                }
            } else {
                data.nitroScoreBonusDisabled = 1.0f;
            }
            if (data.score < 0.0f) {
                data.score = 0.0f;
                data.canUseNitro = 0;
            }
            // Overrides the level worked out above, so the effect sees a charge only while nitro
            // may be used. It has to follow the checks that can withdraw nitro.
            if (!data.canUseNitro)
                effect->nitroLevel = 0.0f;
            // Stored after the press test above, which needs the key's state from the update
            // before.
            data.prevNitroKey = effect->nitroKey;
        } else if (data.score < 0.0f) {
            data.score = 0.0f;
            data.canUseNitro = 0;
        }
    }

    // stepHud may still add points after this limit; the next update cuts them.
    if (data.score > MAX_SCORE)
        data.score = MAX_SCORE;
    // Cleared so that one replacement costs its points once.
    data.carReplaced = 0;
    if (hud)
        stepHud(data, dt, prevScore, prevDraft);
    return 1;
}

// Writes the HUD fields from the settled state and pays what had to wait for an animation. The
// total is printed first, so points paid further down appear in it a frame later.
void cCindervaleScoringScript::stepHud(cCindervaleScoringScript::tStruct& data, float dt, float prevScore, float prevDraft)
{
    tHud* hud = hudOf(data);
    if (!hud)
        return;
    const int32_t whole = static_cast<int32_t>(data.score);
    std::snprintf(hud->totalScore, sizeof(hud->totalScore), "%d", whole);
    // Starts the flash only on the way up through 1000, not while the score stays above it.
    if (static_cast<int32_t>(prevScore) < 1000 && whole >= 1000)
        data.totalScoreFlashTime = 0.5f;
    hud->totalScoreScale = 1.0f;
    if (data.totalScoreFlashTime > 0.0f) {
        const float t = data.totalScoreFlashTime;
        // As t falls from 0.5 to 0 the scale goes from 1.0 to 1.5 at t = 0.25 and back to 1.0.
        hud->totalScoreScale = 1.0f + std::fabs(std::fabs(0.5f - 2.0f * t) - 0.5f);
        data.totalScoreFlashTime = std::max(0.0f, t - dt);
    }

    // A combo that was paid or lost leaves fewer draft points than before, which counts as not
    // drafting. A full fade takes 1 / 1.5 = 0.67 seconds, and the text is emptied only when it has
    // faded completely.
    if (data.tmpDraftScore > prevDraft) {
        setText(hud->scoreDrafting, loc("Drafting!"));
        hud->draftingTextVisibility += 1.5f * dt;
    } else {
        hud->draftingTextVisibility -= 1.5f * dt;
    }
    hud->draftingTextVisibility = clampFloat(hud->draftingTextVisibility, 0.0f, 1.0f);
    if (hud->draftingTextVisibility == 0.0f)
        hud->scoreDrafting[0] = '\0';

    hud->encourageTextVisibleTime = data.encourageTextTime;
    hud->scoreScale = 1.0f;
    const float T = data.timeToGetScore;
    // Knock-out points take precedence: until they are paid they hide the pending combo or
    // penalty, whose timers go on in update.
    if (data.tmpKnockoutScore != 0.0f) {
        std::snprintf(hud->scorePlus, sizeof(hud->scorePlus), "%d", static_cast<int32_t>(data.tmpKnockoutScore));
        hud->scoreMinus[0] = '\0';
        hud->scoreScale = pulse(data.knockoutScoreTime, T);
        if (data.knockoutScoreTime > T) {
            // The only place that pays them when there is a HUD. Setting movingScore here lets the
            // block below send off the moving number in the same call.
            data.score += data.tmpKnockoutScore;
            data.movingScore = static_cast<int32_t>(data.tmpKnockoutScore);
            data.tmpKnockoutScore = data.knockoutScoreTime = 0.0f;
        }
    } else if (data.tmpScore > 0) {
        std::snprintf(hud->scorePlus, sizeof(hud->scorePlus), "%d", data.tmpScore);
        hud->scoreMinus[0] = '\0';
        hud->scoreScale = pulse(data.scoreTime, T);
    } else if (data.tmpScore < 0) {
        std::snprintf(hud->scoreMinus, sizeof(hud->scoreMinus), "-%d", -data.tmpScore);
        hud->scorePlus[0] = '\0';
        hud->scoreScale = pulse(data.collisionTime, T);
    } else {
        hud->scorePlus[0] = hud->scoreMinus[0] = '\0';
    }

    // Zeroed after writing, so each payment is handed over once. The text itself stays until a
    // payment of the opposite sign blanks it.
    if (data.movingScore > 0) {
        std::snprintf(hud->movingScorePlus, sizeof(hud->movingScorePlus), "+%d", data.movingScore);
        hud->movingScoreMinus[0] = '\0';
        data.movingScore = 0;
    } else if (data.movingScore < 0) {
        std::snprintf(hud->movingScoreMinus, sizeof(hud->movingScoreMinus), "-%d", -data.movingScore);
        hud->movingScorePlus[0] = '\0';
        data.movingScore = 0;
    }

    // The exact comparison works because the std::min below stops the scale at exactly 2. From 0
    // it takes 1 / 1.5 + 1 / 2.2, about 1.1 seconds, and only then is the bonus paid.
    if (hud->scoreBonusScale == 2.0f) {
        hud->scoreBonusScale = 0.0f;
        if (data.bonusScore > 0.0f)
            data.score += data.bonusScore;
        data.bonusScore = 0.0f;
    }
    if (data.bonusScore == 0.0f)
        hud->scoreBonus[0] = '\0';
    else
        hud->scoreBonusScale = std::min(2.0f, hud->scoreBonusScale + (hud->scoreBonusScale > 1.0f ? 2.2f : 1.5f) * dt);

    if (data.currEncourageTextIdx < 0) {
        hud->encourageText[0] = '\0';
    } else if (data.encourageTextTime >= 0.0f) {
        const int32_t index = data.currEncourageTextIdx;
        const char* refname = index < NUM_ENCOURAGE_TEXTS ? ENCOURAGE_TEXT_REFNAMES[index] : "";
        setText(hud->encourageText, loc(refname));
        // The last second fades: with a show time of 3 the fade begins at 2, and at 2.5 the
        // visibility is 0.5.
        const float fadeStart = data.encourageTextShowTime - 1.0f;
        hud->encourageTextVisible =
            data.encourageTextTime < fadeStart ? 1.0f : 1.0f - (data.encourageTextTime - fadeStart);
    }

    auto* effect = data.carEffectScriptData;
    if (data.canUseNitro && effect && effect->nitroKey != 0.0f) {
        // The timer runs from 0 to 2 in one second while green goes 1, 0, 1, so the score swings
        // from yellow to red and back.
        data.scoreFlashTime += 2.0f * dt;
        if (data.scoreFlashTime > 2.0f)
            data.scoreFlashTime = 0.0f;
        // Once nitro has fired, the hint below is no longer put up.
        data.nitroUsed = 1;
        setColour(hud->scoreTextColor, 1.0f, std::fabs(1.0f - data.scoreFlashTime), 0.0f);
        return;
    }
    const char* keyName = data.nitroKeyCode < 512 ? IInput::getKeyName(data.nitroKeyCode & 0xFFFF) : nullptr;
    char hint[128];
    // Built each frame even when it is not wanted, because the comparison below needs it: the info
    // text is cleared only if it holds this hint, so other messages stay.
    std::snprintf(hint, sizeof(hint), safeFormat("Hold '%s' to use nitro!", 's'), keyName ? keyName : "");
    if (data.score > 1000.0f && data.nitroUsed == 0)
        setText(hud->infoText, hint);
    else if (std::strcmp(hud->infoText, hint) == 0)
        hud->infoText[0] = '\0';
    // The limits themselves belong to the lower band: exactly 2000 takes the middle colour and
    // exactly 1000 the lowest.
    if (data.score > 2000.0f)
        setColour(hud->scoreTextColor, data.scoreColor_above2000_r, data.scoreColor_above2000_g, data.scoreColor_above2000_b);
    else if (data.score > 1000.0f)
        setColour(hud->scoreTextColor, data.scoreColor_1000to2000_r, data.scoreColor_1000to2000_g,
                  data.scoreColor_1000to2000_b);
    else
        setColour(hud->scoreTextColor, data.scoreColor_below1000_r, data.scoreColor_below1000_g, data.scoreColor_below1000_b);
}
