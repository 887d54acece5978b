// cBrastel2HudScript: the five in-game dialogs. Each sets itself up on its first frame (visible
// set and different from lastVisible) and then runs its per-frame part on the dialog floats.

#include "engine/game/brastel2/cBrastel2HudScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IText.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kvRandom.h"

#include <cstdio>
#include <cstring>

namespace {


// Runs the pause, confirm, lose, win and monster dialogs as small state machines on the shared HUD
// block; runDialog picks one by dialogType. A difference between visible and lastVisible triggers
// a dialog's set-up, so resetting lastVisible to 0 while visible stays set makes the next dialog
// build itself. Pause and confirm use this to call each other within one frame. Return, whether
// from a key or from a click translated by stepMouse, is cleared before it is acted on, and the
// choice then goes to one of the shared closing routines.
constexpr const char* const PAUSE_BUTTONS[] = {"pause.return_to_game", "pause.retry", "pause.back_to_map"};
// In these lists the position is the meaning: the dialogs compare activeButtonIndex with 0, 1 or
// 2, so reordering names changes what a button does.
constexpr const char* const CONFIRM_BUTTONS[] = {"confirm.ok", "confirm.back"};
constexpr const char* const LOSE_BUTTONS[] = {"lose.retry", "lose.back_to_map", "lose.quit_to_menu"};
constexpr const char* const WIN_BUTTONS[] = {"win.continue"};
constexpr const char* const MONSTER_BUTTONS[] = {"monsterDescription_OK"};
// In the order of stmp->stats and stmp->statTexts; index 2 also drives the "win.perfect" object
// and index 3 is the total.
constexpr const char* const STAT_LABELS[tBrastel2HudScriptData::NUM_STAT_TYPES] = {"Capture Bonus:", "Time Bonus:", "Perfect Bonus:",
                                                                  "TOTAL SCORE:"};
constexpr const char* CHEATED_TEXT = "BNQYNGV";

// What the monster description shows of each kind: the object made in the game level (none for
// a building drawn on the dialog), its description and whether it is a monster or a building.
struct tMonsterRow {
    // Null for the tower, orc tower, dark tower, wall and gate, for which no instance is created.
    const char* objectFile;
    const char* instanceName;
    const char* description;
    // Chooses between the "new monster" and "new building" headings.
    bool monster;
};
// Indexed by eBrastel2MonsterTypes, so rows and enumerators must keep the same order: row 3 is
// MONSTER_BLOOD_BAT and row 8 is MONSTER_BALLISTA.
constexpr tMonsterRow MONSTERS[cBrastel2HudScript::NUM_MONSTER_TYPES] = {
    {nullptr, nullptr, "monsterDescription_tower", false},
    {"/characters/green_dragon/dragon_green", "monster_greenDragon", "monsterDescription_greenDragon", true},
    {"/characters/bone_dragon/dragon_bone", "monster_boneDragon", "monsterDescription_boneDragon", true},
    {"/characters/bat/bloodBat", "monster_bloodBat", "monsterDescription_bloodBat", true},
    {"/sets/Green/tower/tower2", "monster_ancientTower", "monsterDescription_ancientTower", false},
    {"/characters/black_dragon/dragon_black", "monster_blackDragon", "monsterDescription_blackDragon", true},
    {"/characters/red_dragon/dragon_red", "monster_redDragon", "monsterDescription_redDragon", true},
    {"/characters/letsarb/letsarb", "monster_letsarb", "monsterDescription_letsarb", true},
    {"/Common/ballista/ballista", "monster_ballista", "monsterDescription_ballista", false},
    {nullptr, nullptr, "monsterDescription_orcTower", false},
    {nullptr, nullptr, "monsterDescription_darkTower", false},
    {"/Common/magic_orb/magicOrb_base", "monster_magicOrb", "monsterDescription_magicOrb", false},
    {"/Common/bat_cave/batCave", "monster_batCave", "monsterDescription_batCave", false},
    {"/characters/walking_monster/patrol", "monster_ogre", "monsterDescription_ogre", true},
    {nullptr, nullptr, "monsterDescription_wall", false},
    {nullptr, nullptr, "monsterDescription_gate", false},
};

tBrastel2PlayerControlScriptData* brastel2HudDialogsPlayerOf(const tBrastel2HudScriptData* stmp)
{
    return cBrastel2PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
}

// Lets the dialog start at the mouse position the player script last had. The last position is set
// along with it, so stepMouse does not take the jump for a movement. Without a player block the
// dialog keeps its own position.
void takePlayersMouse(tBrastel2HudScriptData* stmp)
{
    if (const tBrastel2PlayerControlScriptData* player = brastel2HudDialogsPlayerOf(stmp)) {
        stmp->mousePosX = stmp->lastMousePosX = player->mouseX;
        stmp->mousePosY = stmp->lastMousePosY = player->mouseY;
    }
}

// A number member of an environment whatever its width; 0 when it is missing.
float numberOf(IScriptEnvironment* environment, const char* name)
{
    if (!environment || !environment->hasParameter(name))
        return 0.0f;
    const void* at = environment->getParameter(name);
    // Values are copied with memcpy, which makes no demand on the alignment of the member's
    // address.
    if (environment->getParameterType(name) == IScript::SCRIPT_PARAMETER_FLOAT) {
        float value;
        std::memcpy(&value, at, sizeof(value));
        return value;
    }
    switch (environment->getParameterSize(name)) {
    // Integers are read as unsigned whatever their declared sign: a byte with all bits set gives
    // 255. Four-byte values above 16777216 may be rounded, as a float cannot hold them all.
    case 1: return static_cast<float>(*static_cast<const uint8_t*>(at));
    case 2: {
        uint16_t value;
        std::memcpy(&value, at, sizeof(value));
        return static_cast<float>(value);
    }
    case 4: {
        uint32_t value;
        std::memcpy(&value, at, sizeof(value));
        return static_cast<float>(value);
    }
    default: return 0.0f;
    }
}

// Counterpart of numberOf: writes in the member's own type and width, and does nothing when the
// member is missing or has another size.
void setNumber(IScriptEnvironment* environment, const char* name, float number)
{
    if (!environment || !environment->hasParameter(name))
        return;
    void* at = environment->getParameter(name);
    if (environment->getParameterType(name) == IScript::SCRIPT_PARAMETER_FLOAT) {
        std::memcpy(at, &number, sizeof(number));
        return;
    }
    // The fraction is cut, so 3.9 is stored as 3. The number has to fit a uint32_t, and narrower
    // members keep the low bits: 300 in one byte becomes 44.
    const auto value = static_cast<uint32_t>(number);
    switch (environment->getParameterSize(name)) {
    case 1: *static_cast<uint8_t*>(at) = static_cast<uint8_t>(value); break;
    case 2: {
        const auto narrow = static_cast<uint16_t>(value);
        std::memcpy(at, &narrow, sizeof(narrow));
        break;
    }
    case 4: std::memcpy(at, &value, sizeof(value)); break;
    default: break;
    }
}

} // namespace

// A type without a case, such as DIALOG_NONE, does nothing even while visible is set.
void cBrastel2HudScript::runDialog(tBrastel2HudScriptData* stmp, float dt)
{
    switch (stmp->dialogType) {
    case tBrastel2HudScriptData::DIALOG_PAUSE: stepPauseDialog(stmp, dt); break;
    case tBrastel2HudScriptData::DIALOG_WIN: stepWinDialog(stmp, dt); break;
    case tBrastel2HudScriptData::DIALOG_LOSE: stepLoseDialog(stmp); break;
    case tBrastel2HudScriptData::DIALOG_CONFIRM: stepConfirmDialog(stmp, dt); break;
    case tBrastel2HudScriptData::DIALOG_MONSTER_DESCRIPTION: stepMonsterDescriptionDialog(stmp, dt); break;
    default: break;
    }
}

// Looks up both looks of each button by name and must run before initializeDialog, which measures
// the highlighted ones. Slots from count on are set to null, so no pointer of a previous dialog
// remains.
void cBrastel2HudScript::setButtons(tBrastel2HudScriptData* stmp, const char* const* names, uint8_t count)
{
    stmp->nButtons = count;
    for (uint8_t i = 0; i < tBrastel2HudScriptData::MAX_BRASTEL_DIALOG_BUTTONS; ++i) {
        stmp->buttons[i] = i < count ? findLevelObject(stmp->hudLevel, names[i]) : nullptr;
        char highlighted[64];
        // "pause.retry" leads to the object "pause.retry_highlighted"; a button's second look has
        // to follow this naming in the HUD level.
        std::snprintf(highlighted, sizeof(highlighted), "%s_highlighted", i < count ? names[i] : "");
        stmp->highlightedButtons[i] = i < count ? findLevelObject(stmp->hudLevel, highlighted) : nullptr;
    }
}

void cBrastel2HudScript::navigate(tBrastel2HudScriptData* stmp, bool loseDialog)
{
    // Left and up both mean back, right and down forward. If both directions are down, back wins.
    const bool back = stmp->keyLeft != 0.0f || stmp->keyUp != 0.0f;
    const bool forward = !back && (stmp->keyRight != 0.0f || stmp->keyDown != 0.0f);
    if (!back && !forward)
        return;
    // The index is set one off, so that the step below lands on the wanted button. With 3 buttons
    // and last index 2, back sets 3 and then moves to 2, while forward sets 1 and then moves to 2.
    // In the lose dialog back goes from 0 round to 2, and forward from -1 to 0.
    if (stmp->activeButtonIndex < 0) {
        // Nothing highlighted: the pause and confirm dialogs come back to the last highlighted
        // button, the lose dialog starts from its first or last.
        if (loseDialog)
            stmp->activeButtonIndex = back ? 0 : -1;
        else
            stmp->activeButtonIndex = static_cast<int8_t>(stmp->lastActiveButtonIndex - (back ? -1 : 1));
    }
    changeActiveButton(stmp, back ? -1 : 1);
}

// ---- pause --------------------------------------------------------------------------------

void cBrastel2HudScript::stepPauseDialog(tBrastel2HudScriptData* stmp, float dt)
{
    if (stmp->visible != stmp->lastVisible) {
        // The whole group is shown first; initializeDialog and the lines after it then hide the
        // looks and the blink object that must not be seen yet.
        setGroupObjectsVisible(stmp, "pause", true);
        setButtons(stmp, PAUSE_BUTTONS, 3);
        // Opens on the button chosen last, so coming back from the confirm dialog finds the same
        // entry highlighted.
        stmp->activeButtonIndex = stmp->lastActivePauseButtonIndex;
        initializeDialog(stmp);
        stmp->blinkObject = findLevelObject(stmp->hudLevel, "pause.squirrelBlink");
        showLevelObject(stmp->hudLevel, stmp->blinkObject, false);
        stmp->isBlinking = 0;
        stmp->blinkTimer = 1.0f + 5.0f * static_cast<float>(kvRand()) / 32767.0f;
        // Marks the set-up as done; it is skipped from now on until lastVisible is reset.
        stmp->lastVisible = stmp->visible;
    }
    stepBlinking(stmp, dt);
    navigate(stmp, false);
    // Return without a highlighted button selects nothing.
    if (stmp->keyReturn != 0.0f && stmp->activeButtonIndex >= 0) {
        // The confirm dialog reads this to learn which action it is confirming: 1 for retry,
        // otherwise back to the map.
        stmp->lastActivePauseButtonIndex = stmp->activeButtonIndex;
        stmp->keyReturn = 0.0f;
        // For the confirm branch visible stays set, and this difference is what makes
        // stepConfirmDialog set itself up below.
        stmp->lastVisible = 0;
        playSoundCue("menu_select");
        if (stmp->activeButtonIndex == 0) {
            stmp->visible = 0;
            backToGame(stmp);
        } else {
            // Only the pause group is hidden, while the game stays paused. Calling the confirm
            // step directly avoids a frame in which neither dialog is drawn.
            setGroupObjectsVisible(stmp, "pause", false);
            stmp->dialogType = tBrastel2HudScriptData::DIALOG_CONFIRM;
            stepConfirmDialog(stmp, dt);
        }
        return;
    }
    // Escape means return to game, and it also resets the remembered button, so the next pause
    // opens on the first entry.
    if (stmp->keyEsc != 0.0f) {
        stmp->visible = 0;
        stmp->lastVisible = 0;
        stmp->keyEsc = 0.0f;
        stmp->lastActivePauseButtonIndex = 0;
        playSoundCue("menu_select");
        backToGame(stmp);
    }
}

// ---- confirm ------------------------------------------------------------------------------

void cBrastel2HudScript::stepConfirmDialog(tBrastel2HudScriptData* stmp, float dt)
{
    // The question lines are texts made by init and are switched by alpha, separately from the
    // "confirm" group.
    auto showQuestion = [stmp](bool shown) {
        for (IText* line : stmp->confirmQuestion)
            setCastleTextAlpha(line, shown ? 1.0f : 0.0f);
    };
    if (stmp->visible != stmp->lastVisible) {
        setGroupObjectsVisible(stmp, "confirm", true);
        setButtons(stmp, CONFIRM_BUTTONS, 2);
        // Starts on "confirm.back", so a hasty Return leads back to the pause dialog and not out
        // of the level.
        stmp->activeButtonIndex = 1;
        initializeDialog(stmp);
        showQuestion(true);
        stmp->lastVisible = stmp->visible;
    }
    // Continues with the blink object that the pause dialog looked up before it opened this one.
    stepBlinking(stmp, dt);
    navigate(stmp, false);
    if (stmp->keyReturn != 0.0f && stmp->activeButtonIndex >= 0) {
        setGroupObjectsVisible(stmp, "confirm", false);
        // After OK no pause set-up follows that would hide the blink object, so it is done here.
        showLevelObject(stmp->hudLevel, stmp->blinkObject, false);
        showQuestion(false);
        stmp->keyReturn = 0.0f;
        stmp->lastVisible = 0;
        playSoundCue("menu_select");
        // OK ends the dialog: visible is cleared here because retry and backToMapOrMenu do not
        // touch it.
        if (stmp->activeButtonIndex == 0) {
            stmp->visible = 0;
            if (stmp->lastActivePauseButtonIndex == 1)
                retry(stmp);
            else
                backToMapOrMenu(stmp, true);
        } else {
            // lastVisible is 0 while visible is still set, so the pause dialog rebuilds itself at
            // once. keyReturn was cleared above; otherwise the same press would choose the
            // remembered pause button and open this dialog again.
            stmp->dialogType = tBrastel2HudScriptData::DIALOG_PAUSE;
            stepPauseDialog(stmp, dt);
        }
        return;
    }
    if (stmp->keyEsc != 0.0f) {
        setGroupObjectsVisible(stmp, "confirm", false);
        showQuestion(false);
        stmp->lastVisible = 0;
        // Cleared before the pause step runs, or that step would take the same Escape as a return
        // to the game.
        stmp->keyEsc = 0.0f;
        playSoundCue("menu_select");
        stmp->dialogType = tBrastel2HudScriptData::DIALOG_PAUSE;
        stepPauseDialog(stmp, dt);
    }
}

// ---- lose ---------------------------------------------------------------------------------

void cBrastel2HudScript::stepLoseDialog(tBrastel2HudScriptData* stmp)
{
    if (stmp->visible != stmp->lastVisible) {
        setGroupObjectsVisible(stmp, "player_lose", true);
        setButtons(stmp, LOSE_BUTTONS, 3);
        stmp->activeButtonIndex = 0;
        initializeDialog(stmp);
        takePlayersMouse(stmp);
        // No lives left: the lives message stays; lives left: the time ran out.
        const tBrastel2PlayerControlScriptData* player = brastel2HudDialogsPlayerOf(stmp);
        // Without a player block the time message is chosen.
        const bool outOfLives = player && player->life == 0;
        // Showing the group affected both messages, so both are set explicitly and exactly one is
        // meant to remain.
        showLevelObject(stmp->hudLevel, findLevelObject(stmp->hudLevel, "lose.run_out_of_time"), !outOfLives);
        showLevelObject(stmp->hudLevel, findLevelObject(stmp->hudLevel, "lose.run_out_of_lives"), outOfLives);
        stmp->lastVisible = stmp->visible;
    }
    // Escape is not read here, so the dialog is left by choosing one of its three buttons.
    navigate(stmp, true);
    if (stmp->keyReturn != 0.0f && stmp->activeButtonIndex >= 0) {
        stmp->keyReturn = 0.0f;
        stmp->visible = 0;
        stmp->lastVisible = 0;
        playSoundCue("menu_select");
        // The order of LOSE_BUTTONS: retry, back to map, quit to menu. Both ways out through
        // backToMapOrMenu also restore the music volume.
        switch (stmp->activeButtonIndex) {
        case 0: retry(stmp); break;
        case 1: backToMapOrMenu(stmp, true); break;
        default: backToMapOrMenu(stmp, false); break;
        }
    }
}

// ---- win ----------------------------------------------------------------------------------

void cBrastel2HudScript::showWinLabel(tBrastel2HudScriptData* stmp, int statIdx)
{
    setCastleText(stmp->statTexts[statIdx][0], localizedText(STAT_LABELS[statIdx]));
}

// Draws one statistic's number at its current animation time and advances that time by dt. A dt of
// 0 just draws, which skipWinPresentation uses.
void cBrastel2HudScript::stepStatScoreAnimation(tBrastel2HudScriptData* stmp, int statIdx, float dt)
{
    if (!KV_ASSERT_AS(GAME, statIdx < tBrastel2HudScriptData::NUM_STAT_TYPES,
                      "statIdx < cBrastel2HudScriptNativeStruct::NUM_STAT_TYPES"))
        return;
    float& timer = stmp->statAnimTimers[statIdx];
    timer += dt;
    const uint32_t value = stmp->stats[statIdx];
    IText* text = stmp->statTexts[statIdx][1];
    // STAT_CHEATED is a marker, not a score, and must be caught before the value is formatted as a
    // number.
    if (value == tBrastel2HudScriptData::STAT_CHEATED) {
        setCastleText(text, localizedText(CHEATED_TEXT));
    } else {
        char aligned[ALIGNED_NUMBER_SIZE];
        alignNumber(value, aligned);
        setCastleText(text, aligned);
    }
    // The number pops in at one and a half times its size and settles within half a second.
    float scale = 1.5f - timer;
    // The scale is 1.5 minus the timer, kept between 1 and 1.5: 0.1 seconds give 1.4, and from 0.5
    // seconds on it stays at 1.
    scale = scale < 1.0f ? 1.0f : scale > 1.5f ? 1.5f : scale;
    // Turn first, then scale, in the same order as createHudText.
    if (const float* rows = stmp->statTextDefaultRotations)
        turnCastleText(text, rows + statIdx * 12);
    // 1.1 and 0.9 are the sizes init gave these texts, so at scale 1 the number is back at its
    // original size.
    scaleCastleText(text, (statIdx == 3 ? 1.1f : 0.9f) * scale);
    // The extra "win.perfect" object appears when the perfect bonus was really earned, and it pops
    // in with the same scale as the number.
    if (statIdx == 2 && value != 0 && value != tBrastel2HudScriptData::STAT_CHEATED) {
        IObject* perfect = findLevelObject(stmp->hudLevel, "win.perfect");
        showLevelObject(stmp->hudLevel, perfect, true);
        turnObject(perfect, 0.0f, scale, scale);
    }
}

// Jumps to the end of the presentation: line, labels and numbers in their final look and the
// continue button highlighted.
void cBrastel2HudScript::skipWinPresentation(tBrastel2HudScriptData* stmp)
{
    showLevelObject(stmp->hudLevel, findLevelObject(stmp->hudLevel, "playerWin.line"), true);
    for (int i = 0; i < tBrastel2HudScriptData::NUM_STAT_TYPES; ++i) {
        showWinLabel(stmp, i);
        // Any time above 0.5 counts as finished, and 1.0 gives scale 1, so the number is drawn at
        // its resting size.
        stmp->statAnimTimers[i] = 1.0f;
        stepStatScoreAnimation(stmp, i, 0.0f);
    }
    stmp->winScreenDisplayState = 3;
    // In state 2 the button is already highlighted, and a further step would only repeat the menu
    // sound.
    if (stmp->activeButtonIndex < 0)
        changeActiveButton(stmp, 1);
}

// winScreenDisplayState leads through the presentation: 0 brings in the labels, 1 the numbers, 2
// shows the button while the last number settles, and 3 waits for Return.
void cBrastel2HudScript::stepWinDialog(tBrastel2HudScriptData* stmp, float dt)
{
    if (stmp->visible != stmp->lastVisible) {
        setGroupObjectsVisible(stmp, "player_win", true);
        // Showing the group turned these two on as well; they have to stay hidden until their
        // moment comes.
        showLevelObject(stmp->hudLevel, findLevelObject(stmp->hudLevel, "win.perfect"), false);
        showLevelObject(stmp->hudLevel, findLevelObject(stmp->hudLevel, "playerWin.line"), false);
        setButtons(stmp, WIN_BUTTONS, 1);
        stmp->activeButtonIndex = -1;
        initializeDialog(stmp);
        // No button shows during the presentation.
        showLevelObject(stmp->hudLevel, stmp->buttons[0], false);
        takePlayersMouse(stmp);
        // Clears the texts and timers of an earlier win, which would otherwise be visible from the
        // first frame.
        for (int i = 0; i < tBrastel2HudScriptData::NUM_STAT_TYPES; ++i) {
            setCastleText(stmp->statTexts[i][0], "");
            setCastleText(stmp->statTexts[i][1], "");
            stmp->statAnimTimers[i] = 0.0f;
        }
        stmp->showNextStatTime = 0.0f;
        stmp->winScreenDisplayState = 0;
        stmp->lastVisible = stmp->visible;
    }
    // Time since the current phase began. It restarts once, between the labels and the numbers;
    // states 1 and 2 share one run.
    float& t = stmp->showNextStatTime;
    // The first Return skips to the final picture and a second one leaves. Clicks are ignored by
    // stepMouse before state 3, so skipping takes a key.
    if (stmp->keyReturn != 0.0f) {
        if (stmp->winScreenDisplayState == 3) {
            stmp->keyReturn = 0.0f;
            stmp->visible = 0;
            stmp->lastVisible = 0;
            playSoundCue("menu_select");
            continueAfterWin(stmp);
            return;
        }
        stmp->keyReturn = 0.0f;
        skipWinPresentation(stmp);
        return;
    }
    switch (stmp->winScreenDisplayState) {
    case 0: {
        // Tested before dt is added, so the frame that passes 2.0 still shows the total's label
        // and the phase changes in the next one.
        if (t > 2.0f) {
            stmp->winScreenDisplayState = 1;
            t = 0.0f;
            break;
        }
        t += dt;
        // The labels appear one by one, the line before the total.
        const float times[] = {0.4f, 0.8f, 1.2f};
        // Once its time has passed, a label is set again in each frame, which gives the same text.
        for (int i = 0; i < 3; ++i)
            if (t > times[i])
                showWinLabel(stmp, i);
        if (t > 1.6f)
            showLevelObject(stmp->hudLevel, findLevelObject(stmp->hudLevel, "playerWin.line"), true);
        if (t > 2.0f)
            showWinLabel(stmp, 3);
        break;
    }
    case 1:
    case 2: {
        t += dt;
        bool animating = false;
        for (int i = 0; i < tBrastel2HudScriptData::NUM_STAT_TYPES; ++i) {
            // The numbers start at 0.4, 0.8, 1.2 and 1.6 seconds and run for half a second each.
            // The call that takes a timer past 0.5 is the last one and draws scale 1, so no number
            // stops slightly enlarged.
            if (t > static_cast<float>(i + 1) * 0.4f && stmp->statAnimTimers[i] <= 0.5f)
                stepStatScoreAnimation(stmp, i, dt);
            // A number that has not started yet has timer 0 and so counts as still animating.
            animating = animating || stmp->statAnimTimers[i] <= 0.5f;
        }
        // At 1.6 seconds the button appears, as the total begins. State 3, and with it the mouse,
        // follows when the last timer has passed 0.5, at about 2.1 seconds.
        if (t > 1.6f) {
            if (stmp->winScreenDisplayState == 1) {
                stmp->winScreenDisplayState = 2;
                changeActiveButton(stmp, 1);
            } else if (!animating) {
                stmp->winScreenDisplayState = 3;
            }
        }
        break;
    }
    default:
        break;
    }
}

// ---- monster description ------------------------------------------------------------------

void cBrastel2HudScript::setUpMonsterDescription(tBrastel2HudScriptData* stmp)
{
    ILevel* hud = stmp->hudLevel;
    // Objects are shown one at a time rather than as a group, because just one description and one
    // heading are wanted. backToGame later hides the whole group.
    showLevelObject(hud, findLevelObject(hud, "monsterDescription_background"), true);
    setButtons(stmp, MONSTER_BUTTONS, 1);
    stmp->activeButtonIndex = -1;
    initializeDialog(stmp);
    takePlayersMouse(stmp);
    float icon[4], rotation[12];
    // Without a HUD level the icon position falls back to the origin.
    if (hud)
        hud->getCameraFrame("monsterDescription_monsterIcon", icon, rotation, nullptr);
    else
        icon[0] = icon[1] = icon[2] = 0.0f;

    const int32_t type = stmp->monsterType;
    if (type >= NUM_MONSTER_TYPES)
        LOG_ASSERT_TEXT(GAME, "FAILED");
    // A type outside the table gives no row: no instance, no description and the "new monster"
    // heading. Types that are too large are reported as well.
    const tMonsterRow* row = type >= 0 && type < NUM_MONSTER_TYPES ? &MONSTERS[type] : nullptr;
    stmp->monster = nullptr;
    if (row && row->objectFile && stmp->level) {
        // A negative key means there is no such object, and the dialog then goes on without an
        // instance. The instance is made in the game level, not the HUD level, and is deleted from
        // there on closing.
        const int32_t templateKey = stmp->level->getObject(row->objectFile);
        stmp->monster = templateKey >= 0 ? stmp->level->createInstanceAutoId(templateKey, row->instanceName, 0, nullptr)
                                         : nullptr;
    }
    stmp->monsterDescriptionText = row ? findLevelObject(hud, row->description) : nullptr;
    KV_ASSERT_AS(GAME, stmp->monsterDescriptionText != nullptr, "stmp->monsterDescriptionText != NULL");
    const bool monster = !row || row->monster;
    showLevelObject(hud, findLevelObject(hud, monster ? "monsterDescription_newMonster" : "monsterDescription_newBuilding"),
                    true);
    showLevelObject(hud, stmp->monsterDescriptionText, true);
    if (stmp->monster) {
        auto* script = dynamic_cast<IScriptComponent*>(stmp->monster->getComponent(IObject::SCRIPT_COMPONENT_SLOT));
        // If the monster's script has an initPosition, it gets the same place as the object, so
        // the two agree.
        if (auto* at = parameterOf<float[3]>(environmentOf(script), "initPosition"))
            std::memcpy(*at, icon, sizeof(*at));
        placeObject(stmp->monster, icon[0], icon[1], icon[2]);
    }
    // Draws a vertical line of 104 units, from y 559 to 455 at x 748, for the blood bat alone. It
    // stays in the geometry until clearLines on closing.
    if (type == MONSTER_BLOOD_BAT && stmp->monstDescCapturingLineGeometry)
        stmp->monstDescCapturingLineGeometry->addLine(glm::vec4(748.0f, 559.0f, 0.0f, 0.0f),
                                                      glm::vec4(748.0f, 455.0f, 0.0f, 0.0f));
    stmp->lastVisible = stmp->visible;
}

void cBrastel2HudScript::stepMonsterDescriptionDialog(tBrastel2HudScriptData* stmp, float dt)
{
    if (stmp->visible != stmp->lastVisible)
        setUpMonsterDescription(stmp);
    if (IObject* monster = stmp->monster) {
        float icon[4], rotation[12];
        // Position and rotation are taken from the icon anchor in each frame, which undoes any
        // move made in between.
        stmp->hudLevel->getCameraFrame("monsterDescription_monsterIcon", icon, rotation, nullptr);
        if (cTransform* transform = monster->getTransform()) {
            transform->setPosition(glm::vec4(icon[0], icon[1], icon[2], 0.0f));
            // The anchor's rows are four floats apart, and the fourth element of each is replaced
            // by 0.
            const glm::vec4 rows[3] = {glm::vec4(rotation[0], rotation[1], rotation[2], 0.0f),
                                       glm::vec4(rotation[4], rotation[5], rotation[6], 0.0f),
                                       glm::vec4(rotation[8], rotation[9], rotation[10], 0.0f)};
            transform->setRotationMatrix(rows);
        }
        // Children are centred on the monster and set 0.1 apart in depth, the first at -0.1 and
        // the second at -0.2, so they do not share one plane.
        if (auto* tree = dynamic_cast<cObjectTreeComponent*>(monster->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT)))
            for (uint16_t i = 0; i < tree->getNChild(); ++i)
                if (IObject* child = tree->getChild(i))
                    placeObject(child, 0.0f, 0.0f, -0.1f * static_cast<float>(i + 1));
        auto* script = dynamic_cast<IScriptComponent*>(monster->getComponent(IObject::SCRIPT_COMPONENT_SLOT));
        IScriptEnvironment* environment = environmentOf(script);
        // Missing members read as 0, so a monster without these animation values fails the test
        // below and keeps its picture.
        const auto framesX = static_cast<uint32_t>(numberOf(environment, "animationFramesX"));
        const auto framesY = static_cast<uint32_t>(numberOf(environment, "animationFramesY"));
        const float fps = numberOf(environment, "animationFps");
        if ((framesX != 0 || framesY != 0) && fps > 0.0f) {
            // A direction with 0 frames counts as 1, so 8 by 0 frames make 8; count is therefore
            // never 0 in the divisions below.
            const uint32_t count = (framesX ? framesX : 1) * (framesY ? framesY : 1);
            const float frameTime = 1.0f / fps;
            float timer = numberOf(environment, "animationTimer") + dt;
            auto frame = static_cast<uint32_t>(numberOf(environment, "activeFrameId")) % count;
            // The ballista holds the last frame of each cycle twelve frame times longer.
            auto holdOf = [&](uint32_t at) {
                // At 10 frames a second a frame lasts 0.1 seconds and the ballista's last one 1.3.
                return stmp->monsterType == MONSTER_BALLISTA && at == count - 1 ? 13.0f * frameTime : frameTime;
            };
            // Catches up when dt spans several frames: at 10 frames a second, a timer of 0.25 on
            // frame 3 of 8 ends on frame 5 with 0.05 left.
            while (timer >= holdOf(frame)) {
                timer -= holdOf(frame);
                frame = (frame + 1) % count;
            }
            // Timer and frame are kept in the monster's own environment, where the next step reads
            // them again.
            setNumber(environment, "animationTimer", timer);
            setNumber(environment, "activeFrameId", static_cast<float>(frame));
            const float textureWidth = numberOf(environment, "textureWidth");
            const float textureHeight = numberOf(environment, "textureHeight");
            auto* const* uvData = parameterOf<cUvData*>(environment, "uvData");
            // The parameter holds a pointer to the UV data, so both the parameter and the pointer
            // in it are tested; the size tests prevent a division by zero.
            if (uvData && *uvData && textureWidth > 0.0f && textureHeight > 0.0f) {
                const uint32_t columns = framesX ? framesX : 1;
                // Frames run along a row and then down. With 4 columns, frame 5 is column 1 of row
                // 1; a width of 64 in a texture 256 wide gives a horizontal offset of 0.25.
                setUvOffset(*uvData, static_cast<float>(frame % columns) * numberOf(environment, "width") / textureWidth,
                            static_cast<float>(frame / columns) * numberOf(environment, "height") / textureHeight);
            }
        }
    }
    // Return closes the dialog even with nothing highlighted, since there is a single button.
    if (stmp->keyReturn != 0.0f) {
        stmp->keyReturn = 0.0f;
        stmp->visible = 0;
        stmp->lastVisible = 0;
        playSoundCue("menu_select");
        // The instance is deleted before play resumes, and the pointer is cleared so that the next
        // description cannot use it.
        if (stmp->monster && stmp->level)
            stmp->level->deleteInstance(stmp->monster);
        stmp->monster = nullptr;
        if (stmp->monstDescCapturingLineGeometry)
            stmp->monstDescCapturingLineGeometry->clearLines();
        // Called with dialogType still set, because backToGame uses it to find the group to hide.
        backToGame(stmp);
    }
}
