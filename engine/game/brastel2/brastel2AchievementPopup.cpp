/*
 * Plays queued achievement ids one at a time, driven by one call per frame. All state lives with
 * the caller, in the queue and the countdown the pop-up points to: a full countdown means the
 * first id still has to be set up, and a countdown below zero removes it.
 */
#include "engine/game/brastel2/brastel2AchievementPopup.h"

#include "engine/base/ILevel.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdio>

namespace {

// Cells of the achievement icons in their 5 x 5 sheet (column, row) by id.
constexpr uint8_t ICON_CELLS[IBrastel2Profile::NUM_BRASTEL2_ACHIEVEMENTS][2] = {
    {3, 2}, {2, 3}, {4, 2}, {0, 0}, {3, 1}, {0, 2}, {1, 2}, {0, 1}, {3, 0}, {1, 0}, {4, 1}, {3, 3}, {2, 1},
    {4, 3}, {1, 3}, {1, 1}, {4, 0}, {2, 2}, {3, 4}, {2, 0}, {4, 4}, {0, 4}, {1, 4}, {2, 4}, {0, 3}};

// Leaves the text alone, because it is controlled by its content and alpha instead.
void showPopup(tBrastel2AchievementPopup& popup, ILevel* level, bool shown)
{
    for (IObject* object : {popup.frame[0], popup.frame[1], popup.icon}) {
        if (!object || !level)
            continue;
        if (shown)
            level->showObject(object);
        else
            level->hideObject(object);
    }
}

} // namespace

void stepAchievementPopup(tBrastel2AchievementPopup& popup, ILevel* level, float dt)
{
    IScript::tArray* queue = popup.queue;
    auto* ids = queue ? static_cast<uint8_t*>(queue->data) : nullptr;
    if (!ids || queue->nElem == 0 || !popup.timeLeft)
        return;
    float& t = *popup.timeLeft;
    // The exact float comparison works because the countdown is reset to this same constant. A dt
    // of 0 leaves it equal, and the set-up simply repeats.
    if (t == tBrastel2AchievementPopup::SHOW_TIME) {
        const uint8_t id = ids[0];
        // An id that fails the check skips the set-up but still uses up its time, so it cannot
        // block the queue.
        if (KV_ASSERT_AS(GAME, id < IBrastel2Profile::NUM_BRASTEL2_ACHIEVEMENTS,
                         "achievementId < NUM_BRASTEL2_ACHIEVEMENTS")) {
            showPopup(popup, level, true);
            setUvOffset(popup.iconUvData, ICON_CELLS[id][0] * 0.1005859375f, ICON_CELLS[id][1] * 0.201171875f);
            char name[32];
            std::snprintf(name, sizeof(name), "achiName%u", id);
            setCastleText(popup.text, localizedText(name));
            setCastleTextAlpha(popup.text, 1.0f);
        }
    }
    // With t = 4.75 the first branch gives 0.5, with t = 0.25 the second gives 0.5. Both give 1 at
    // t = 4.5, so there is no jump.
    if (t > 0.0f) {
        // In over the first half second, out over the last.
        const float alpha = t > 4.5f ? clampFloat(2.0f * (tBrastel2AchievementPopup::SHOW_TIME - t), 0.0f, 1.0f)
                                     : clampFloat(2.0f * t, 0.0f, 1.0f);
        for (IObject* object : {popup.frame[0], popup.frame[1], popup.icon})
            fadeObject(object, alpha);
        setCastleTextAlpha(popup.text, alpha);
    }
    t -= dt;
    if (t < 0.0f) {
        // Moves the rest down so that the current id stays at index 0; its set-up waits for the
        // next call.
        for (uint32_t i = 1; i < queue->nElem; ++i)
            ids[i - 1] = ids[i];
        --queue->nElem;
        t = tBrastel2AchievementPopup::SHOW_TIME;
        // The objects are hidden only after the last id; between two pop-ups they stay shown.
        if (queue->nElem == 0) {
            showPopup(popup, level, false);
            setCastleText(popup.text, "");
        }
    }
}
