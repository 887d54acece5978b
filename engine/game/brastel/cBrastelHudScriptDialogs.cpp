// cBrastelHudScript: the pause, win, lose and monster-description dialogs.

#include "engine/game/brastel/cBrastelHudScript.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IText.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/base/menu/cMenu.h"
#include "engine/game/brastel/cBrastel.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScreen.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/sound/ISound.h"
#include "engine/window/IWindowComponent.h"

#include <cstdio>
#include <cstring>

namespace {

// Lies above the button indices in use, so findButtonUnderMouse can return it in the same uint8_t.
// In comparisons with activeButtonIndex both become int, so 255 is not mistaken for the -1 that
// stands for no highlighted button.
constexpr uint8_t NO_BUTTON = 255;

// The two HUD objects that draw one button. changeActiveButton swaps them, hiding one and showing
// the other, so the names of a pair belong to the same button.
struct tButtonNames {
    const char* plain;
    const char* highlighted;
};
// The position is the button index that stepPauseDialog switches on: 0 goes back to the game, 1
// retries, 2 quits. Reordering the rows means reordering that switch.
constexpr tButtonNames PAUSE_BUTTONS[3] = {{"pause.return_to_game", "pause.return_to_game_highlighted"},
                                           {"pause.retry", "pause.retry_highlighted"},
                                           {"pause.quit_to_menu", "pause.quit_to_menu_highlighted"}};
// Index 0 retries and the other one quits, as stepLoseDialog tests it.
constexpr tButtonNames LOSE_BUTTONS[2] = {{"lose.retry", "lose.retry_highlighted"},
                                          {"lose.quit_to_menu", "lose.quit_to_menu_highlighted"}};

struct tMonster {
    const char* file;
    const char* name;
    const char* description;
};
// Indexed by monsterType. Positions matter: BLOOD_BAT is 3, and stepMonsterDescription takes 0 for
// the tower and goes on to 1, the green dragon. A row inserted before these would shift them.
constexpr tMonster MONSTERS[] = {
    {"game/tower.kvo", "monster_tower", "monsterDescription_turret"},
    {"game/dragon_green.kvo", "monster_greenDragon", "monsterDescription_greenDragon"},
    {"game/dragon_bone.kvo", "monster_boneDragon", "monsterDescription_boneDragon"},
    {"game/ellenseg2.kvo", "monster_bloodBat", "monsterDescription_bloodBat"},
    {"game/tower2.kvo", "monster_ancientTower", "monsterDescription_ancientTower"},
    {"game/dragon_black.kvo", "monster_blackDragon", "monsterDescription_blackDragon"},
    {"game/letsarb.kvo", "monster_letsarb", "monsterDescription_letsarb"},
};
constexpr uint8_t BLOOD_BAT = 3;

// Localisation keys of the statistic types in the win dialog.
constexpr const char* STAT_KEYS[tBrastelGameScriptData::NUM_BRASTEL_STAT_TYPES] = {
    "Level score:",      "Perfect Bonus:",     "Time bonus:",         "Best Combo:",         "Largest capture:",
    "Dragons captured:", "Powerups captured:", "Triggers captured:", "Turrets destroyed:",
};

void brastelHudDialogsPlayCue(const char* cue)
{
    if (ISound* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->playSound(cue);
}

IObject* hudObject(tBrastelHudScriptData* stmp, const char* name)
{
    // A missing HUD level or name gives null, which showHudObject ignores, so callers can pass the
    // result straight on.
    return stmp->hudLevel && name ? stmp->hudLevel->getObjectByName(name) : nullptr;
}

void showHudObject(tBrastelHudScriptData* stmp, IObject* object, bool show)
{
    if (!stmp->hudLevel || !object)
        return;
    if (show)
        stmp->hudLevel->showObject(object);
    else
        stmp->hudLevel->hideObject(object);
}

void runMenuSequence(const char* sequence)
{
    if (auto* menu = kernelSingleton<cMenu>(ClassID::MENU))
        menu->runCommand("runSequence", sequence);
}

// Looks up both objects of the first count buttons; names must hold at least that many rows. The
// remaining slots are cleared, so that after the three pause buttons the two of the lose dialog
// leave no old pointer in slot 2.
void setupButtons(tBrastelHudScriptData* stmp, const tButtonNames* names, uint8_t count)
{
    stmp->nButtons = count;
    for (uint8_t i = 0; i < tBrastelHudScriptData::MAX_BRASTEL_DIALOG_BUTTONS; ++i) {
        stmp->buttons[i] = i < count ? hudObject(stmp, names[i].plain) : nullptr;
        stmp->highlightedButtons[i] = i < count ? hudObject(stmp, names[i].highlighted) : nullptr;
    }
}

// The amount of a statistic as the win dialog writes it.
void amountText(int type, uint32_t amount, char* text, size_t size)
{
    // The case numbers follow the order of STAT_KEYS. Type 2 counts seconds, so 125 becomes
    // "2:05=". Type 3 is written two higher than stored, so 3 becomes "5x=". Type 4 is in tenths
    // of a percent, so 253 becomes "25.3%=". Types 0 and 1 show points alone and get an empty
    // text. The others print the plain number.
    switch (type) {
    case 2: std::snprintf(text, size, "%01d:%02d=", static_cast<int>(amount / 60), static_cast<int>(amount % 60)); break;
    case 3: std::snprintf(text, size, "%ux=", amount + 2); break;
    case 4: std::snprintf(text, size, "%.1f%%=", amount * 0.1); break;
    case 0:
    case 1: text[0] = '\0'; break;
    default: std::snprintf(text, size, "%u=", amount); break;
    }
}

} // namespace

uint8_t cBrastelHudScript::findButtonUnderMouse(tBrastelHudScriptData* stmp)
{
    // The mouse is kept in window pixels, while the boxes are in the HUD's layout coordinates, so
    // the point is converted before the comparison.
    const glm::vec2 at = layoutPointAtPixel(stmp->view, stmp->mousePosX, stmp->mousePosY, HUD_WIDTH, HUD_HEIGHT);
    const float x = at.x, y = at.y;
    for (uint8_t i = 0; i < stmp->nButtons && i < tBrastelHudScriptData::MAX_BRASTEL_DIALOG_BUTTONS; ++i) {
        const float* box = stmp->buttonBoundingBoxes[i];
        // A box holds min x, min y, max x, max y, with its borders included. Where two boxes
        // overlap, the lower index wins.
        if (x >= box[0] && y >= box[1] && x <= box[2] && y <= box[3])
            return i;
    }
    return NO_BUTTON;
}

// Measures the highlighted objects and uses their boxes for both states of a button. It needs
// nButtons and highlightedButtons filled first, and must run before activateDialogInput, which
// already looks for the button under the mouse.
void cBrastelHudScript::computeButtonBoundingBoxes(tBrastelHudScriptData* stmp)
{
    for (uint8_t i = 0; i < stmp->nButtons && i < tBrastelHudScriptData::MAX_BRASTEL_DIALOG_BUTTONS; ++i)
        worldBoundingBox(stmp->highlightedButtons[i], stmp->buttonBoundingBoxes[i]);
}

// Moves the highlight by delta places, wrapping at both ends. A delta of 0 instead removes the
// highlight and leaves activeButtonIndex at -1, which is why callers that jump to a given button
// first check that it is not the active one.
void cBrastelHudScript::changeActiveButton(tBrastelHudScriptData* stmp, int delta)
{
    const int n = stmp->nButtons;
    if (stmp->activeButtonIndex >= 0 && stmp->activeButtonIndex < n) {
        showHudObject(stmp, stmp->highlightedButtons[stmp->activeButtonIndex], false);
        showHudObject(stmp, stmp->buttons[stmp->activeButtonIndex], true);
    }
    if (delta == 0 || n == 0) {
        stmp->activeButtonIndex = -1;
        return;
    }
    // Adding n before and after the remainder keeps the result in 0 to n-1 for the deltas used
    // here. With three buttons, going back from 0 gives (0+3-1)%3 = 2. From -1, a mouse over
    // button 2 passes delta 3 and gives (-1+3+3)%3 = 2.
    stmp->activeButtonIndex = static_cast<int8_t>(((stmp->activeButtonIndex + n + delta) % n + n) % n);
    showHudObject(stmp, stmp->buttons[stmp->activeButtonIndex], false);
    showHudObject(stmp, stmp->highlightedButtons[stmp->activeButtonIndex], true);
    // While a dialog is being opened, visible still differs from lastVisible, so placing the first
    // highlight makes no sound. The opening code therefore sets lastVisible after its calls to
    // this method.
    if (stmp->visible == stmp->lastVisible)
        brastelHudDialogsPlayCue("menu_move");
}

void cBrastelHudScript::onMouseMove(tBrastelHudScriptData* stmp)
{
    stmp->lastMousePosX = stmp->mousePosX;
    stmp->lastMousePosY = stmp->mousePosY;
    const uint8_t button = findButtonUnderMouse(stmp);
    // With a single button there is nothing to move to, so its highlight stays. Leaving the
    // buttons with the mouse also keeps the last highlight, because NO_BUTTON is ignored.
    if (button != NO_BUTTON && button != stmp->activeButtonIndex && stmp->nButtons > 1)
        changeActiveButton(stmp, button - stmp->activeButtonIndex);
}

// Hands input slot 0 to the dialog, frees the mouse and shows the cursor. Buttons, boxes and the
// first highlight must be in place, because the button under the mouse is highlighted at the end.
void cBrastelHudScript::activateDialogInput(tBrastelHudScriptData* stmp)
{
    if (IInput* input = kernelSingleton<IInput>(ClassID::INPUT)) {
        input->setActiveInputComponent(0, stmp->inputComponentIndex);
        input->releaseMouse();
    }
    if (stmp->cursor)
        stmp->cursor->setVisible(1);
    // Key values left from an earlier dialog would otherwise count as presses in the first step.
    // This also zeroes lastMouseButton0, so the dialogs set it to 1 after this call, not before.
    stmp->keyUp = stmp->keyDown = stmp->keyLeft = stmp->keyRight = 0.0f;
    stmp->keyReturn = stmp->keyEsc = stmp->mouseButton0 = stmp->lastMouseButton0 = 0.0f;
    // Takes over the mouse position from the player's control script, so that the hit test below
    // does not use the position at which the last dialog closed.
    if (const auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerControlScriptEnvironment)) {
        stmp->mousePosX = stmp->lastMousePosX = player->mouseX;
        stmp->mousePosY = stmp->lastMousePosY = player->mouseY;
    }
    const uint8_t button = findButtonUnderMouse(stmp);
    if (button != NO_BUTTON && button != stmp->activeButtonIndex && stmp->nButtons > 1)
        changeActiveButton(stmp, button - stmp->activeButtonIndex);
}

void cBrastelHudScript::stepKeyNavigation(tBrastelHudScriptData* stmp)
{
    if (stmp->keyLeft != 0.0f || stmp->keyUp != 0.0f) {
        // Without a highlight, delta is nButtons, which lands on the last button: with three,
        // (-1+3+3)%3 = 2. Right or down from the same state gives (-1+3+1)%3 = 0, the first.
        if (stmp->nButtons >= 2)
            changeActiveButton(stmp, stmp->activeButtonIndex < 0 ? stmp->nButtons : -1);
    } else if ((stmp->keyRight != 0.0f || stmp->keyDown != 0.0f) && stmp->nButtons >= 2) {
        changeActiveButton(stmp, 1);
    }
}

// Opens the dialog on the step where visible first differs from lastVisible, then handles keys on
// that step and the following ones. Return runs the highlighted button; Esc goes back to the game
// without changing the remembered button.
void cBrastelHudScript::stepPauseDialog(tBrastelHudScriptData* stmp)
{
    if (stmp->visible != stmp->lastVisible) {
        setGroupObjectsVisible(stmp, "pause", true);
        setupButtons(stmp, PAUSE_BUTTONS, 3);
        computeButtonBoundingBoxes(stmp);
        // The button chosen last time (at first, back to the game) comes highlighted.
        stmp->activeButtonIndex = static_cast<int8_t>((stmp->lastActivePauseButtonIndex + 1) % 3);
        // Two moves from one past the remembered button end on that button, since 1+2 is a full
        // round of three. On the way, the highlighted objects of the other two are hidden and
        // their plain ones shown. Remembered 0 starts at 1, passes 2 and ends at 0.
        changeActiveButton(stmp, 1);
        changeActiveButton(stmp, 1);
        activateDialogInput(stmp);
        stmp->lastVisible = stmp->visible;
        // Marks the mouse button as already down, after activateDialogInput has zeroed the field,
        // so that a button held while the dialog opens does not look like a new press.
        stmp->lastMouseButton0 = 1.0f;
    }
    stepKeyNavigation(stmp);
    if (stmp->keyReturn != 0.0f && stmp->activeButtonIndex >= 0) {
        stmp->keyReturn = 0.0f;
        // Both are cleared before the action runs, so the next change of visible is seen as an
        // opening again.
        stmp->visible = stmp->lastVisible = 0;
        stmp->lastActivePauseButtonIndex = stmp->activeButtonIndex;
        brastelHudDialogsPlayCue("menu_select");
        switch (stmp->activeButtonIndex) {
        case 0: backToGame(stmp); break;
        case 1: retryLevel(stmp); break;
        default: quitToMenu(stmp); break;
        }
    } else if (stmp->keyEsc != 0.0f) {
        stmp->visible = stmp->lastVisible = 0;
        stmp->keyEsc = 0.0f;
        brastelHudDialogsPlayCue("menu_select");
        backToGame(stmp);
    }
    // Direction keys are used up in each step, so one key event moves the highlight once and does
    // not repeat on the next step.
    stmp->keyUp = stmp->keyDown = stmp->keyLeft = stmp->keyRight = 0.0f;
}

void cBrastelHudScript::stepLoseDialog(tBrastelHudScriptData* stmp)
{
    if (stmp->visible != stmp->lastVisible) {
        setGroupObjectsVisible(stmp, "player_lose", true);
        setupButtons(stmp, LOSE_BUTTONS, 2);
        computeButtonBoundingBoxes(stmp);
        const auto* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
        // The group shows both reasons, and the one that does not apply is hidden. Only a
        // remaining time of exactly 0 counts as out of time; any other value, or missing game
        // data, leaves the message about lives.
        const bool outOfTime = game && game->levelTimeRemaining == 0.0f;
        showHudObject(stmp, hudObject(stmp, outOfTime ? "lose.run_out_of_lives" : "lose.run_out_of_time"), false);
        // Starting at 1 and moving once wraps to 0, which highlights retry and gives quit its
        // plain look.
        stmp->activeButtonIndex = 1;
        changeActiveButton(stmp, 1);
        activateDialogInput(stmp);
        stmp->lastVisible = stmp->visible;
        stmp->lastMouseButton0 = 1.0f;
    }
    stepKeyNavigation(stmp);
    if (stmp->keyReturn != 0.0f && stmp->activeButtonIndex >= 0) {
        stmp->keyReturn = 0.0f;
        stmp->visible = stmp->lastVisible = 0;
        brastelHudDialogsPlayCue("menu_select");
        if (stmp->activeButtonIndex == 0)
            retryLevel(stmp);
        else
            quitToMenu(stmp);
    }
    stmp->keyUp = stmp->keyDown = stmp->keyLeft = stmp->keyRight = 0.0f;
}

void cBrastelHudScript::stepWinDialog(tBrastelHudScriptData* stmp)
{
    if (stmp->visible != stmp->lastVisible) {
        setGroupObjectsVisible(stmp, "player_win", true);
        stmp->nButtons = 1;
        // The continue button has no plain object. The null is harmless because showHudObject
        // ignores it, and with nButtons at 1 the mouse and key code does not move the highlight.
        stmp->buttons[0] = nullptr;
        stmp->highlightedButtons[0] = hudObject(stmp, "win.continue_highlighted");
        computeButtonBoundingBoxes(stmp);
        stmp->activeButtonIndex = 0;
        const auto* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
        // The group brings the perfect mark with it, so it is taken away again once a life has
        // been lost.
        if (game && game->playerHasLostALife)
            showHudObject(stmp, hudObject(stmp, "win.perfect"), false);
        // The statistics with points, in type order, five rows at most.
        int row = 0;
        for (int type = 0; game && type < tBrastelGameScriptData::NUM_BRASTEL_STAT_TYPES && row < tBrastelHudScriptData::MAX_STAT_TEXTS;
             ++type) {
            // Types without points are skipped and do not use up a row, so the rows shown stay
            // together at the top.
            if (game->statPoints[type] == 0)
                continue;
            char amount[32], points[32];
            amountText(type, game->statAmounts[type], amount, sizeof(amount));
            std::snprintf(points, sizeof(points), "%u", game->statPoints[type]);
            setCastleText(stmp->statTexts[row][0], localizedText(STAT_KEYS[type]));
            setCastleText(stmp->statTexts[row][1], amount);
            setCastleText(stmp->statTexts[row][2], points);
            setCastleText(stmp->statTexts[row][3], localizedText("points"));
            ++row;
        }
        // Rows left over are blanked, or they would keep the texts of an earlier win. Without game
        // data this blanks the whole table.
        for (; row < tBrastelHudScriptData::MAX_STAT_TEXTS; ++row)
            for (IText* text : stmp->statTexts[row])
                setCastleText(text, "");
        activateDialogInput(stmp);
        stmp->lastVisible = stmp->visible;
        stmp->lastMouseButton0 = 1.0f;
    }
    if (stmp->keyReturn != 0.0f) {
        stmp->keyReturn = 0.0f;
        stmp->visible = stmp->lastVisible = 0;
        brastelHudDialogsPlayCue("menu_select");
        continueAfterWin(stmp);
    }
}

// Opens the description for monsterType, animates its icon while open and closes it on Return. The
// monster is a temporary instance in the game level, created on opening and deleted on closing,
// while the texts and the button belong to the HUD level.
void cBrastelHudScript::stepMonsterDescription(tBrastelHudScriptData* stmp, float dt)
{
    if (stmp->visible != stmp->lastVisible) {
        // The pieces are shown by name and not as the whole group, because each monster has a
        // description of its own and just one may appear.
        for (const char* name : {"monsterDescription_iconBackground", "monsterDescription_background",
                                 "monsterDescription_OK_highlighted"})
            showHudObject(stmp, hudObject(stmp, name), true);
        stmp->nButtons = 1;
        stmp->buttons[0] = nullptr;
        stmp->highlightedButtons[0] = hudObject(stmp, "monsterDescription_OK_highlighted");
        computeButtonBoundingBoxes(stmp);
        stmp->activeButtonIndex = 0;
        activateDialogInput(stmp);
        if (stmp->monsterType < sizeof(MONSTERS) / sizeof(MONSTERS[0])) {
            const tMonster& kind = MONSTERS[stmp->monsterType];
            stmp->monster = stmp->level ? stmp->level->duplicateInstanceAutoId(kind.file, kind.name) : nullptr;
            stmp->monsterDescriptionText = hudObject(stmp, kind.description);
            // The blood bat's text comes with a sample capture line, a vertical one 124 units
            // long. It is cleared again when the dialog closes.
            if (stmp->monsterType == BLOOD_BAT && stmp->monstDescCapturingLineGeometry)
                stmp->monstDescCapturingLineGeometry->addLine(glm::vec4(680.0f, 605.0f, 0.0f, 0.0f),
                                                              glm::vec4(680.0f, 481.0f, 0.0f, 0.0f));
        }
        showHudObject(stmp, stmp->monsterDescriptionText, true);
        if (stmp->monster && stmp->hudLevel) {
            float position[4], rotation[12];
            // The camera frame named after the icon serves as a marker: its position is where the
            // monster is placed.
            stmp->hudLevel->getCameraFrame("monsterDescription_monsterIcon", position, rotation, nullptr);
            placeObject(stmp->monster, position[0], position[1], position[2]);
        }
        stmp->lastVisible = stmp->visible;
        stmp->lastMouseButton0 = 1.0f;
    }
    animateMonsterIcon(stmp, dt);
    if (stmp->keyReturn == 0.0f)
        return;
    stmp->keyReturn = 0.0f;
    stmp->visible = stmp->lastVisible = 0;
    brastelHudDialogsPlayCue("menu_select");
    if (stmp->monster && stmp->level)
        stmp->level->deleteInstance(stmp->monster);
    // Nulled right after the deletion, because animateMonsterIcon and the next opening both test
    // this pointer.
    stmp->monster = nullptr;
    if (stmp->monstDescCapturingLineGeometry)
        stmp->monstDescCapturingLineGeometry->clearLines();
    if (stmp->monsterType == 0) {
        // The tower's description is followed by the green dragon's.
        stmp->nButtons = 0;
        setGroupObjectsVisible(stmp, "monster_description", false);
        stmp->monsterType = 1;
        // lastVisible is 0 by now, so setting visible to 1 makes the next step open the dialog
        // afresh for type 1. The early return skips backToGame, so the game stays paused and
        // dialogType is kept between the two descriptions.
        stmp->visible = 1;
        return;
    }
    backToGame(stmp);
}

// Drives the monster's sprite from outside, through the named parameters of its own script
// environment, so that one routine serves the different monster scripts. A monster whose script
// lacks one of the names is still placed but not animated.
void cBrastelHudScript::animateMonsterIcon(tBrastelHudScriptData* stmp, float dt)
{
    auto* script = stmp->monster ? dynamic_cast<IScriptComponent*>(
                                       stmp->monster->getComponent(IObject::SCRIPT_COMPONENT_SLOT))
                                 : nullptr;
    IScriptEnvironment* environment = environmentOf(script);
    if (!environment)
        return;
    if (stmp->hudLevel) {
        float position[4], rotation[12];
        stmp->hudLevel->getCameraFrame("monsterDescription_monsterIcon", position, rotation, nullptr);
        placeObject(stmp->monster, position[0], position[1], position[2]);
        if (cTransform* transform = stmp->monster->getTransform()) {
            // The rotation comes as three rows of four floats, so the fourth of each row, at 3, 7
            // and 11, is passed over.
            const glm::vec4 rows[3] = {glm::vec4(rotation[0], rotation[1], rotation[2], 0.0f),
                                       glm::vec4(rotation[4], rotation[5], rotation[6], 0.0f),
                                       glm::vec4(rotation[8], rotation[9], rotation[10], 0.0f)};
            transform->setRotationMatrix(rows);
        }
    }
    const uint8_t* framesX = parameterOf<uint8_t>(environment, "animationFramesX");
    const uint8_t* framesY = parameterOf<uint8_t>(environment, "animationFramesY");
    float* timer = parameterOf<float>(environment, "animationTimer");
    const float* fps = parameterOf<float>(environment, "animationFps");
    uint16_t* frame = parameterOf<uint16_t>(environment, "activeFrameId");
    cUvData** uvData = parameterOf<cUvData*>(environment, "uvData");
    const uint16_t* width = parameterOf<uint16_t>(environment, "width");
    const uint16_t* height = parameterOf<uint16_t>(environment, "height");
    const uint16_t* textureWidth = parameterOf<uint16_t>(environment, "textureWidth");
    const uint16_t* textureHeight = parameterOf<uint16_t>(environment, "textureHeight");
    if (!framesX || !framesY || !timer || !fps || !frame || !uvData || !width || !height || !textureWidth ||
        !textureHeight || (*framesX == 0 && *framesY == 0))
        return;
    // At most 255 * 255 = 65025, so a frame index still fits the 16 bits of activeFrameId.
    const uint32_t frames = static_cast<uint32_t>(*framesX) * *framesY;
    // A rate not above zero, or a sheet without frames, would never advance or divide by zero.
    if (frames == 0 || !(*fps > 0.0f))
        return;
    *timer += dt;
    const float period = 1.0f / *fps;
    // A long step advances several frames, and the remainder stays in the timer. Frames run along
    // the rows of the sheet: with framesX 4, frame 5 is column 1, row 1, and a width of 64 in a
    // 256 texture gives a u offset of 0.25.
    while (*timer >= period) {
        *timer -= period;
        *frame = static_cast<uint16_t>((*frame + 1) % frames);
        if (*textureWidth && *textureHeight)
            setUvOffset(*uvData, static_cast<float>((*frame % *framesX) * *width) / *textureWidth,
                        static_cast<float>((*frame / *framesX) * *height) / *textureHeight);
    }
}

// Closes the pause or the monster dialog and resumes the game: hides the group, clears "paused"
// and returns input slot 0 to the player. It reads dialogType to choose the group, so that field
// is reset only afterwards. The lose and win dialogs do not come through here.
void cBrastelHudScript::backToGame(tBrastelHudScriptData* stmp)
{
    if (stmp->dialogType == tBrastelHudScriptData::DIALOG_PAUSE)
        setGroupObjectsVisible(stmp, "pause", false);
    else if (stmp->dialogType == tBrastelHudScriptData::DIALOG_MONSTER)
        setGroupObjectsVisible(stmp, "monster_description", false);
    else
        LOG_ASSERT_TEXT(GAME, "FAILED");
    stmp->nButtons = 0;
    stmp->dialogType = tBrastelHudScriptData::DIALOG_NONE;
    setParameter<int8_t>(stmp->gameScriptEnvironment, "paused", 0);
    auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    if (player) {
        if (IInput* input = kernelSingleton<IInput>(ClassID::INPUT))
            input->setActiveInputComponent(0, static_cast<uint8_t>(player->inputComponentIndex));
        // The press that closed the dialog does not reach the game.
        player->lastMouseButton0 = 1.0f;
        player->waitForMouseButtonRelease = 1;
    }
}

// Unlike backToGame, this neither hides the group nor clears "paused"; it resets the dialog state
// and leaves the rest to the menu sequence.
void cBrastelHudScript::retryLevel(tBrastelHudScriptData* stmp)
{
    stmp->nButtons = 0;
    stmp->dialogType = tBrastelHudScriptData::DIALOG_NONE;
    runMenuSequence("retryAndContinue");
}

void cBrastelHudScript::quitToMenu(tBrastelHudScriptData* stmp)
{
    const auto* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    // The music volume kept in the game script's data is put back before the menu sequence starts.
    // Without sound or game data this step is skipped and the menu still comes.
    if (ISound* sound = kernelSingleton<ISound>(ClassID::SOUND); sound && game)
        sound->setVolume(game->originalMusicVolume, ISound::VOLUME_MUSIC, nullptr);
    stmp->nButtons = 0;
    stmp->dialogType = tBrastelHudScriptData::DIALOG_NONE;
    runMenuSequence("backToMenuFromGame");
}

void cBrastelHudScript::continueAfterWin(tBrastelHudScriptData* stmp)
{
    stmp->nButtons = 0;
    stmp->dialogType = tBrastelHudScriptData::DIALOG_NONE;
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->addCallbackEvent(0, cBrastel::gameContinueCB, false);
}
