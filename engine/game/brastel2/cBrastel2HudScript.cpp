// cBrastel2HudScript: set-up and end, the HUD texts of every frame, the mouse over the dialogs
// and the routines the dialogs share.

#include "engine/game/brastel2/cBrastel2HudScript.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IText.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2GameWindowInputComponent.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/kvRandom.h"
#include "engine/sound/ISound.h"
#include "engine/window/IWindowComponent.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


// Builds the HUD in init, refreshes its texts on each step and, while stmp->visible is set, turns
// mouse input into button state before the open dialog runs. All state sits in one native struct
// block: the key map writes key and mouse floats straight into it, stepMouse changes a click into
// keyReturn, and the dialogs read that. A dialog fills the button list, then calls
// initializeDialog, which takes over the input and measures the hit boxes. The closing routines
// empty the button list, reset dialogType and hand control on, but leave visible and lastVisible
// to the dialog that calls them.
constexpr const char* BRASTEL2_HUD_STRUCT_NAME = "cBrastel2HudScriptNativeStruct";
// Groups of the HUD level that init hides, so that no dialog shows before it is opened. The names
// must exist there, since setGroupObjectsVisible asserts on an unknown group.
constexpr const char* const DIALOG_GROUPS[] = {"pause", "player_win", "player_lose", "monster_description", "confirm"};
constexpr float TEXT_BROWN[4] = {0.235f, 0.094f, 0.008f, 1.0f};
constexpr float STAT_RED[4] = {0.746f, 0.0f, 0.0f, 1.0f};
constexpr float HUD_ORANGE[4] = {1.0f, 0.8f, 0.0f, 1.0f};

// The six HUD texts: font, size, alignment, anchor; the score keeps its font's colour.
struct tHudText {
    const char* font;
    float size;
    int32_t alignment;
    // Name handed to getCameraFrame of the HUD level, which supplies the text's position and
    // rotation.
    const char* anchor;
};
// The row order is the index into stmp->hudTexts. updateHudTexts addresses time, level, lives,
// shields and towers as 0, 1, 3, 4 and 5, so moving a row means changing those numbers too.
constexpr tHudText HUD_TEXTS[tBrastel2HudScriptData::NUM_HUD_TEXTS] = {
    {"Otari-Bold", 1.0f, IText::ALIGN_LEFT, "time_remaining"},
    {"Otari-Bold", 1.0f, IText::ALIGN_MIDDLE, "level"},
    {"Otari-Bold_yellow", 1.1f, IText::ALIGN_MIDDLE, "score"},
    {"Otari-Bold", 1.0f, IText::ALIGN_MIDDLE, "lives"},
    {"Otari-Bold", 1.0f, IText::ALIGN_LEFT, "toDo_shields"},
    {"Otari-Bold", 1.0f, IText::ALIGN_LEFT, "toDo_towers"},
};

// The level number of each territory's castles; 255 where a territory has fewer.
constexpr uint8_t LEVEL_IDS[IBrastel2Profile::NUM_BRASTEL2_TERRITORIES][3] = {
    {1, 255, 255},  {2, 255, 255},  {3, 255, 255},  {4, 255, 255},  {5, 255, 255},   {6, 255, 255},
    {7, 255, 255},  {8, 9, 255},    {12, 13, 255},  {10, 11, 255},  {14, 15, 255},   {22, 23, 255},
    {16, 17, 18},   {24, 25, 26},   {19, 20, 21},   {27, 28, 29},   {30, 255, 255},
};

// A text of the HUD level at the anchor's place and turn, linked behind the frame timer.
IText* createHudText(ILevel* hudLevel, const char* font, float size, int32_t alignment, const char* anchor,
                     float* anchorRotation = nullptr)
{
    IText* text = createCastleText(font, hudLevel);
    if (!text)
        return nullptr;
    // destroyHudText removes this link again, so the two calls have to stay paired.
    if (cDependencyGraph* graph = dependencyGraph())
        if (IDependencyNode* root = rootTimer())
            graph->queueLink(root, text, 1, 0);
    alignCastleText(text, alignment);
    // The rotation is three rows of four floats, the layout statTextDefaultRotations uses as well.
    float position[4], rotation[12];
    hudLevel->getCameraFrame(anchor, position, rotation, nullptr);
    placeCastleText(text, position[0], position[1], position[2]);
    turnCastleText(text, rotation);
    scaleCastleText(text, size);
    // Copies all 12 floats, so a caller that passes anchorRotation must provide room for 48 bytes.
    if (anchorRotation)
        std::memcpy(anchorRotation, rotation, sizeof(rotation));
    return text;
}

// Null entries are passed over, so a text that createHudText could not make needs no special care
// in kill.
void destroyHudText(IText*& text)
{
    if (!text)
        return;
    // The link goes before the text does, otherwise the graph would still refer to a destroyed
    // node.
    if (cDependencyGraph* graph = dependencyGraph())
        if (IDependencyNode* root = rootTimer())
            graph->removeLink(root, text);
    destroyCastleText(text);
}

// The result can be null, and the callers test it before they touch the game's block.
tBrastel2GameScriptData* brastel2HudGameOf(const tBrastel2HudScriptData* stmp)
{
    return cBrastel2GameScript::dataOf(stmp->gameScriptEnvironment);
}

tBrastel2PlayerControlScriptData* brastel2HudPlayerOf(const tBrastel2HudScriptData* stmp)
{
    return cBrastel2PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
}

// Swaps the two looks of a button, so that one of the pair is visible. An index outside 0 to
// nButtons - 1 is ignored, which lets callers pass activeButtonIndex while it is -1 for no
// highlight.
void showHighlighted(tBrastel2HudScriptData* stmp, int index, bool highlighted)
{
    if (index < 0 || index >= stmp->nButtons)
        return;
    showLevelObject(stmp->hudLevel, stmp->highlightedButtons[index], highlighted);
    showLevelObject(stmp->hudLevel, stmp->buttons[index], !highlighted);
}

// The button becomes the highlighted one.
void makeActive(tBrastel2HudScriptData* stmp, int8_t index)
{
    // Must run while activeButtonIndex still names the old button, or its highlighted look would
    // stay on.
    showHighlighted(stmp, stmp->activeButtonIndex, false);
    stmp->activeButtonIndex = index;
    // Kept apart from activeButtonIndex so that navigate can return to this button after the mouse
    // has cleared the highlight.
    stmp->lastActiveButtonIndex = index;
    showHighlighted(stmp, index, true);
}

} // namespace

// Looks the block up under the struct name that createEnvironment used; the two must agree. init,
// kill and step return at once when it gives null.
cBrastel2HudScript::tData* cBrastel2HudScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastel2HudScriptData>(environment, BRASTEL2_HUD_STRUCT_NAME);
}

IScriptEnvironment* cBrastel2HudScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL2_HUD_STRUCT_NAME);
}

void cBrastel2HudScript::deleteEnvironment(IScriptEnvironment* environment)
{
    IScript::deleteEnvironment(environment);
}

// ---- shared routines ----------------------------------------------------------------------

void cBrastel2HudScript::alignNumber(uint32_t value, char* buffer)
{
    if (!KV_ASSERT_AS(GAME, buffer != nullptr, "buffer != NULL"))
        return;
    // A uint32_t prints at most ten digits, so this buffer holds any value with its terminator.
    char digits[ALIGNED_NUMBER_SIZE];
    const int length = std::snprintf(digits, sizeof(digits), "%u", value);
    // No separator stands before the first digit: 3 digits give 0, 4 give 1 and 7 give 2.
    const int separators = (length - 1) / 3;
    // Nine digits need 9 + 2 characters and the terminator, exactly the 12 bytes available. Ten
    // digits would need 10 + 3, so values from 1000000000 up are reported and copied without
    // spaces.
    if (length + separators >= static_cast<int>(ALIGNED_NUMBER_SIZE)) {
        LOG_ASSERT_TEXT(GAME, "FAILED");
        std::memcpy(buffer, digits, static_cast<size_t>(length) + 1);
        return;
    }
    int out = 0;
    for (int i = 0; i < length; ++i) {
        // A space goes in where the digits still to come form whole groups. For 1234567 that is at
        // i = 1 with 6 left and at i = 4 with 3 left, giving "1 234 567".
        if (i > 0 && (length - i) % 3 == 0)
            buffer[out++] = ' ';
        buffer[out++] = digits[i];
    }
    buffer[out] = '\0';
}

// Both arguments count from 0 and the castle comes first: castle 1 of territory 7 gives 9. An
// index out of range is reported, while a 255 from the table, such as castle 1 of territory 0,
// comes back without a report.
uint8_t cBrastel2HudScript::getLevelId(uint8_t castle, uint8_t territory)
{
    if (territory >= IBrastel2Profile::NUM_BRASTEL2_TERRITORIES || castle > 2) {
        LOG_ASSERT_TEXT(GAME, "FAILED");
        return 255;
    }
    return LEVEL_IDS[territory][castle];
}

void cBrastel2HudScript::setGroupObjectsVisible(tBrastel2HudScriptData* stmp, const char* groupName, bool visible)
{
    ILevel* hud = stmp->hudLevel;
    // A missing HUD level is given the index of an unknown group, so one assert covers both cases.
    const uint8_t groupIdx = hud ? hud->getGroupIndex(groupName) : 0xff;
    if (!KV_ASSERT_AS(GAME, groupIdx != 0xff, "groupIdx != 0xff"))
        return;
    const uint32_t count = hud->getNObjectsInGroup(groupIdx);
    for (uint32_t i = 0; i < count; ++i) {
        IObject* object = hud->getObjectFromGroup(groupIdx, i);
        // Members without a render component are left as they are.
        if (object && object->getComponent(IObject::RENDER_COMPONENT_SLOT))
            showLevelObject(hud, object, visible);
    }
}

// Brings the mouse into the units of the hit boxes: relative to the view, normalized, then scaled
// by the game's WIDTH and HEIGHT. The boxes must have been measured by initializeDialog for the
// current button list.
int8_t cBrastel2HudScript::buttonUnderMouse(const tBrastel2HudScriptData* stmp)
{
    float point[2] = {stmp->mousePosX, stmp->mousePosY};
    // Without a view the mouse position is used as if it were already normalized.
    if (IWindowComponent* view = stmp->view) {
        point[0] -= view->x;
        point[1] -= view->y;
        view->toNormalized(point);
    }
    const float x = point[0] * cBrastel2::WIDTH;
    const float y = point[1] * cBrastel2::HEIGHT;
    // Edges count as inside, and where boxes overlap the lower index wins. With nButtons at 0 the
    // answer is -1.
    for (int i = 0; i < stmp->nButtons; ++i) {
        const float* box = stmp->buttonBoundingBoxes[i];
        if (x >= box[0] && y >= box[1] && x <= box[2] && y <= box[3])
            return static_cast<int8_t>(i);
    }
    return -1;
}

// Common start of a dialog. setButtons must have run and activeButtonIndex must be set beforehand,
// because the boxes, the assert and the first highlight are taken from them.
void cBrastel2HudScript::initializeDialog(tBrastel2HudScriptData* stmp)
{
    if (IInput* input = inputSystem()) {
        input->setActiveInputComponent(0, stmp->inputComponentIndex);
        input->releaseMouse();
    }
    if (stmp->cursor)
        stmp->cursor->setVisible(1);
    // With the last position equal to the current one, stepMouse sees no movement and leaves the
    // starting highlight alone.
    stmp->lastMousePosX = stmp->mousePosX;
    stmp->lastMousePosY = stmp->mousePosY;
    // Values left from an earlier dialog are dropped; a remaining keyReturn or keyEsc would act in
    // the very first frame.
    stmp->keyUp = stmp->keyDown = stmp->keyLeft = stmp->keyRight = stmp->keyReturn = stmp->keyEsc = 0.0f;
    stmp->mouseButton0 = 0.0f;
    // A button still held from the game is no click.
    stmp->lastMouseButton0 = 1.0f;
    for (int i = 0; i < stmp->nButtons; ++i) {
        float* box = stmp->buttonBoundingBoxes[i];
        // Cleared first, so a button without bounds does not keep the box of an earlier dialog's
        // button.
        box[0] = box[1] = box[2] = box[3] = 0.0f;
        IObject* look = stmp->highlightedButtons[i];
        auto* bounds = look ? dynamic_cast<cSpacePartitionComponent*>(
                                  look->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT))
                            : nullptr;
        if (!bounds)
            continue;
        // The bounds are local and are moved by the translation in elements 12 and 13 alone;
        // rotation and scale do not enter. A local minimum x of -50 at world x 300 gives a left
        // edge of 250.
        glm::vec4 minimum, maximum;
        bounds->getBoundingBox(minimum, maximum);
        const float* world = bounds->getObjectTranform();
        box[0] = minimum.x + world[12];
        box[1] = minimum.y + world[13];
        box[2] = maximum.x + world[12];
        box[3] = maximum.y + world[13];
    }
    // -1 passes this check and is a valid start: the win and monster dialogs open with nothing
    // highlighted.
    KV_ASSERT_AS(GAME, stmp->activeButtonIndex < stmp->nButtons, "stmp->activeButtonIndex < stmp->nButtons");
    for (int i = 0; i < stmp->nButtons; ++i)
        showHighlighted(stmp, i, i == stmp->activeButtonIndex);
    stmp->lastActiveButtonIndex = stmp->activeButtonIndex;
}

// Moves the highlight by step with wrap-around, or clears it when step is 0. Clearing leaves
// lastActiveButtonIndex untouched, which is what lets the keyboard pick up there again.
void cBrastel2HudScript::changeActiveButton(tBrastel2HudScriptData* stmp, int8_t step)
{
    if (stmp->nButtons == 0)
        return;
    showHighlighted(stmp, stmp->activeButtonIndex, false);
    if (step == 0) {
        stmp->activeButtonIndex = -1;
    } else {
        // Adding n keeps a backward step from going negative: with 3 buttons, 0 and step -1 give
        // 2, and 2 and step 1 give 0. Starting from -1, step 1 gives 0.
        const int n = stmp->nButtons;
        stmp->activeButtonIndex = static_cast<int8_t>((stmp->activeButtonIndex + n + step) % n);
        stmp->lastActiveButtonIndex = stmp->activeButtonIndex;
    }
    showHighlighted(stmp, stmp->activeButtonIndex, true);
    // The first frame of a dialog places its highlight without a sound.
    if (step != 0 && stmp->lastVisible == stmp->visible)
        playSoundCue("menu_move");
}

// Closes the pause or monster dialog and resumes play. It picks the group to hide by dialogType,
// so that must still be set on entry; other types are reported, and the rest of the closing runs
// all the same.
void cBrastel2HudScript::backToGame(tBrastel2HudScriptData* stmp)
{
    if (stmp->dialogType == tBrastel2HudScriptData::DIALOG_PAUSE)
        setGroupObjectsVisible(stmp, "pause", false);
    else if (stmp->dialogType == tBrastel2HudScriptData::DIALOG_MONSTER_DESCRIPTION)
        setGroupObjectsVisible(stmp, "monster_description", false);
    else
        LOG_ASSERT_TEXT(GAME, "FAILED");
    stmp->nButtons = 0;
    stmp->dialogType = tBrastel2HudScriptData::DIALOG_NONE;
    if (tBrastel2GameScriptData* game = brastel2HudGameOf(stmp))
        game->paused = 0;
    // Input goes back to the player's key map, which initializeDialog had replaced by the dialog's
    // own.
    if (tBrastel2PlayerControlScriptData* player = brastel2HudPlayerOf(stmp)) {
        if (IInput* input = inputSystem())
            input->setActiveInputComponent(0, static_cast<uint8_t>(player->inputComponentIndex));
        // The click that closed the dialog does not act in the game.
        player->lastMouseButton0 = 1.0f;
        player->waitForMouseButtonRelease = 1;
    }
}

void cBrastel2HudScript::continueAfterWin(tBrastel2HudScriptData* stmp)
{
    stmp->nButtons = 0;
    stmp->dialogType = tBrastel2HudScriptData::DIALOG_NONE;
    // The continuation is handed to the scheduler instead of being called directly from the
    // dialog's step.
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->addCallbackEvent(0, cBrastel2::gameContinueCB, false);
}

void cBrastel2HudScript::backToMapOrMenu(tBrastel2HudScriptData* stmp, bool toMap)
{
    // Puts the music back to the volume the game block recorded, before the sequence that leaves
    // the game starts.
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        if (tBrastel2GameScriptData* game = brastel2HudGameOf(stmp))
            sound->setVolume(game->originalMusicVolume, ISound::VOLUME_MUSIC, nullptr);
    stmp->nButtons = 0;
    stmp->dialogType = tBrastel2HudScriptData::DIALOG_NONE;
    runMenuCommand("runSequence", toMap ? "backToMapFromGame" : "backToMenuFromGame");
}

// Closes in the same way as backToMapOrMenu but leaves the music volume alone.
void cBrastel2HudScript::retry(tBrastel2HudScriptData* stmp)
{
    stmp->nButtons = 0;
    stmp->dialogType = tBrastel2HudScriptData::DIALOG_NONE;
    runMenuCommand("runSequence", "retryAndContinue");
}

// Alternates blinkObject between a long hidden spell and a showing of 0.1 seconds. The pause
// dialog sets blinkObject and the timer, and the confirm dialog goes on with them.
void cBrastel2HudScript::stepBlinking(tBrastel2HudScriptData* stmp, float dt)
{
    stmp->blinkTimer -= dt;
    if (stmp->blinkTimer >= 0.0f)
        return;
    if (stmp->isBlinking) {
        showLevelObject(stmp->hudLevel, stmp->blinkObject, false);
        stmp->isBlinking = 0;
        // One second plus a random share of five: a kvRand result of 16383 gives about 3.5
        // seconds. The timer is assigned, not added to, so time overrun in the last spell is lost.
        stmp->blinkTimer = 1.0f + 5.0f * static_cast<float>(kvRand()) / 32767.0f;
    } else {
        showLevelObject(stmp->hudLevel, stmp->blinkObject, true);
        stmp->isBlinking = 1;
        stmp->blinkTimer = 0.1f;
    }
}

// ---- init, kill, step ---------------------------------------------------------------------

void cBrastel2HudScript::init(IScriptEnvironment* environment)
{
    tBrastel2HudScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    KV_ASSERT_AS(GAME, stmp->renderTarget != nullptr, "stmp->renderTarget != NULL");
    // Tested here because setGroupObjectsVisible would assert once per group without a HUD level.
    if (stmp->hudLevel)
        for (const char* group : DIALOG_GROUPS)
            setGroupObjectsVisible(stmp, group, false);

    // Owned by the block: kill unregisters and deletes it.
    auto* keys = new cBrastel2GameWindowInputComponent();
    stmp->inputComponent = keys;
    struct tBinding {
        std::initializer_list<uint16_t> keyCodes;
        float* target;
    };
    // Several key codes share one float, so a dialog need not know which device was used. The
    // targets are addresses inside the block, which therefore has to outlive the registration.
    const tBinding bindings[] = {
        {{200, 17, 450, 480, 457}, &stmp->keyUp},
        {{208, 31, 453, 482, 455}, &stmp->keyDown},
        {{203, 30, 452, 483, 454}, &stmp->keyLeft},
        {{205, 32, 451, 481, 456}, &stmp->keyRight},
        {{28, 156, 400, 488, 463}, &stmp->keyReturn},
        {{1, 401}, &stmp->keyEsc},
        {{240}, &stmp->mousePosX},
        {{241}, &stmp->mousePosY},
        {{243}, &stmp->mouseButton0},
    };
    for (const tBinding& binding : bindings)
        for (uint16_t keyCode : binding.keyCodes)
            keys->bindControl(keyCode, binding.target);
    IInput* input = inputSystem();
    stmp->inputComponentIndex = input ? input->registerInputComponent(keys, 0) : 0xff;

    ILevel* hud = stmp->hudLevel;
    if (hud) {
        for (int i = 0; i < tBrastel2HudScriptData::NUM_HUD_TEXTS; ++i) {
            const tHudText& row = HUD_TEXTS[i];
            stmp->hudTexts[i] = createHudText(hud, row.font, row.size, row.alignment, row.anchor);
            if (i != tBrastel2HudScriptData::HUD_TEXT_SCORE)
                setCastleTextColor(stmp->hudTexts[i], HUD_ORANGE[0], HUD_ORANGE[1], HUD_ORANGE[2], HUD_ORANGE[3]);
        }
    }
    IText* score = stmp->hudTexts[tBrastel2HudScriptData::HUD_TEXT_SCORE];
    KV_ASSERT_AS(GAME, score != nullptr, "stmp->hudTexts[cBrastel2HudScriptNativeStruct::HUD_TEXT_SCORE] != NULL");
    // Packs the 3x3 part of the 4x4 matrix and drops the fourth element of each row: row 1, column
    // 2 goes from matrix[6] to index 5.
    if (score) {
        float matrix[16];
        score->getTransform()->getMatrix(matrix);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                stmp->scoreTextOriginalRotation[r * 3 + c] = matrix[r * 4 + c];
    }

    // Per statistic three rows of four floats, 16-byte aligned.
    stmp->statTextDefaultRotations =
        static_cast<float*>(std::aligned_alloc(16, tBrastel2HudScriptData::NUM_STAT_TYPES * 12 * sizeof(float)));
    // Zeroed because rows stay unfilled when there is no HUD level or a text could not be created.
    if (stmp->statTextDefaultRotations)
        std::memset(stmp->statTextDefaultRotations, 0, tBrastel2HudScriptData::NUM_STAT_TYPES * 12 * sizeof(float));
    // Builds a label and a number for each statistic at numbered anchors; j = 2 uses
    // "win_stats_2_description" and "win_stats_2_score".
    for (int j = 0; hud && j < tBrastel2HudScriptData::NUM_STAT_TYPES; ++j) {
        char anchor[64];
        std::snprintf(anchor, sizeof(anchor), "win_stats_%d_%s", j, "description");
        IText*& label = stmp->statTexts[j][0];
        label = createHudText(hud, "Otari-Bold_simple", 0.9f, IText::ALIGN_LEFT, anchor);
        setCastleTextColor(label, TEXT_BROWN[0], TEXT_BROWN[1], TEXT_BROWN[2], TEXT_BROWN[3]);
        std::snprintf(anchor, sizeof(anchor), "win_stats_%d_%s", j, "score");
        // Row j starts at float j * 12. createHudText stores the anchor's rotation there, and
        // stepStatScoreAnimation applies it again while the number is animated.
        float* rotation = stmp->statTextDefaultRotations ? stmp->statTextDefaultRotations + j * 12 : nullptr;
        IText*& value = stmp->statTexts[j][1];
        // Row 3 is the total, larger and in its font's own colour. The sizes 1.1 and 0.9 appear
        // again in stepStatScoreAnimation and must be changed together.
        if (j == 3) {
            value = createHudText(hud, "Otari-Bold_yellow", 1.1f, IText::ALIGN_LEFT, anchor, rotation);
        } else {
            value = createHudText(hud, "Otari-Bold_simple", 0.9f, IText::ALIGN_RIGHT, anchor, rotation);
            setCastleTextColor(value, STAT_RED[0], STAT_RED[1], STAT_RED[2], STAT_RED[3]);
        }
        stmp->stats[j] = 0;
    }
    // The question lines are created with alpha 0 and exist for the whole level; stepConfirmDialog
    // shows and hides them by alpha alone.
    for (unsigned i = 0; hud && i < tBrastel2HudScriptData::NUM_CONFIRM_QUESTIONS; ++i) {
        char anchor[64];
        std::snprintf(anchor, sizeof(anchor), "confirm.question_line%u", i);
        IText*& line = stmp->confirmQuestion[i];
        line = createHudText(hud, "Otari-Bold_simple", 1.0f, IText::ALIGN_MIDDLE, anchor);
        setCastleTextColor(line, TEXT_BROWN[0], TEXT_BROWN[1], TEXT_BROWN[2], 0.0f);
        setCastleText(line, localizedText(i == 0 ? "Your progress on this level" : "will be lost!"));
    }
    // The line object holds no lines yet. The monster dialog adds one for the blood bat and clears
    // it on closing.
    stmp->monstDescCapturingLineObject =
        createLineObject("line", 2.5f, 1.0f, stmp->renderTarget, &stmp->monstDescCapturingLineGeometry);
}

void cBrastel2HudScript::kill(IScriptEnvironment* environment)
{
    tBrastel2HudScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // The geometry is not freed separately; its pointer is merely cleared once the object is gone.
    if (stmp->monstDescCapturingLineObject) {
        destroyOwnObject(stmp->monstDescCapturingLineObject, stmp->renderTarget);
        stmp->monstDescCapturingLineGeometry = nullptr;
    }
    for (IText*& text : stmp->hudTexts)
        destroyHudText(text);
    for (auto& pair : stmp->statTexts)
        for (IText*& text : pair)
            destroyHudText(text);
    for (IText*& text : stmp->confirmQuestion)
        destroyHudText(text);
    std::free(stmp->statTextDefaultRotations);
    stmp->statTextDefaultRotations = nullptr;
    if (stmp->inputComponent) {
        // Unregistered before the delete, or the input system would be left with a pointer to
        // freed memory.
        if (IInput* input = inputSystem())
            input->unregisterInputComponent(stmp->inputComponent);
        delete stmp->inputComponent;
        stmp->inputComponent = nullptr;
    }
    stmp->nButtons = 0;
}

void cBrastel2HudScript::updateHudTexts(tBrastel2HudScriptData* stmp)
{
    // Either block may be null; the texts fed from it then keep their last content while the other
    // half is still updated.
    tBrastel2GameScriptData* game = brastel2HudGameOf(stmp);
    tBrastel2PlayerControlScriptData* player = brastel2HudPlayerOf(stmp);
    char text[32];
    if (game) {
        const bool countsUp = (game->profile && game->profile->getDifficulty() == 0) ||
                              game->tutorialScriptEnvironment != nullptr || cBrastel2::isZombieMode();
        // With levelTime 300 and 245 seconds remaining, counting up shows "00:55" and counting
        // down "04:05".
        const float shown = countsUp ? game->levelTime - game->levelTimeRemaining : game->levelTimeRemaining;
        // Fractions are cut, so 59.9 shows as 59, and a negative time shows as "00:00".
        const int seconds = shown > 0.0f ? static_cast<int>(shown) : 0;
        std::snprintf(text, sizeof(text), "%02d:%02d", seconds / 60, seconds % 60);
        IText* time = stmp->hudTexts[0];
        // The green part of the colour is 0.8 - 2 * timeFlashTime: 0 gives the usual HUD_ORANGE,
        // 0.4 or more gives full red.
        setCastleText(time, text);
        // The time turns red while it flashes.
        setCastleTextColor(time, 1.0f, clampUnit(0.8f - 2.0f * game->timeFlashTime), 0.0f, 1.0f);
        // The tutorial shows a dash and does not ask getLevelId.
        if (game->tutorialScriptEnvironment)
            std::snprintf(text, sizeof(text), "-");
        else
            std::snprintf(text, sizeof(text), "%d", getLevelId(game->currCastle, game->currTerritory));
        setCastleText(stmp->hudTexts[1], text);
        // The 1.1 is the score's size in HUD_TEXTS, enlarged by the flash timer: 0.2 gives 1.32,
        // and 0 brings it back to 1.1.
        scaleCastleText(stmp->hudTexts[tBrastel2HudScriptData::HUD_TEXT_SCORE], 1.1f * (game->scoreStampFlashTimer + 1.0f));
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(game->numRemainingLevelFlags));
        setCastleText(stmp->hudTexts[4], text);
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(game->numActiveTowers));
        setCastleText(stmp->hudTexts[5], text);
    }
    if (player) {
        std::snprintf(text, sizeof(text), "%u", player->totalScoreOnLevelStart + player->score);
        setCastleText(stmp->hudTexts[tBrastel2HudScriptData::HUD_TEXT_SCORE], text);
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(player->life));
        setCastleText(stmp->hudTexts[3], text);
    }
}

void cBrastel2HudScript::stepMouse(tBrastel2HudScriptData* stmp)
{
    // Until the win presentation reaches state 3 the mouse neither highlights nor clicks, since
    // the continue button is still hidden for most of it.
    const bool presenting = stmp->dialogType == tBrastel2HudScriptData::DIALOG_WIN && stmp->winScreenDisplayState < 3;
    // Hovering counts only when the mouse moves; a resting mouse would otherwise take the
    // highlight back from the keyboard in each frame.
    if (stmp->mousePosX != stmp->lastMousePosX || stmp->mousePosY != stmp->lastMousePosY) {
        stmp->lastMousePosX = stmp->mousePosX;
        stmp->lastMousePosY = stmp->mousePosY;
        if (!presenting) {
            const int8_t under = buttonUnderMouse(stmp);
            if (under < 0) {
                if (stmp->activeButtonIndex >= 0)
                    changeActiveButton(stmp, 0);
            } else if (under != stmp->activeButtonIndex) {
                makeActive(stmp, under);
                playSoundCue("menu_move");
            }
        }
    }
    // Reacts to the press, not to holding. Since initializeDialog sets lastMouseButton0 to 1, a
    // button held on opening must be released first.
    if (stmp->mouseButton0 != stmp->lastMouseButton0 && stmp->mouseButton0 == 1.0f && !presenting) {
        // Tested again because the mouse may rest on one button while the keyboard has highlighted
        // another; the click must choose the one under the mouse.
        const int8_t under = buttonUnderMouse(stmp);
        if (under >= 0) {
            if (under != stmp->activeButtonIndex)
                makeActive(stmp, under);
            // A click becomes a Return press, which the dialog handles later in this same step.
            stmp->keyReturn = 1.0f;
        }
    }
    stmp->lastMouseButton0 = stmp->mouseButton0;
}

void cBrastel2HudScript::step(IScriptEnvironment* environment)
{
    tBrastel2HudScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    updateHudTexts(stmp);
    if (!stmp->visible)
        return;
    // The mouse goes first, so that runDialog sees this frame's highlight and click.
    stepMouse(stmp);
    runDialog(stmp, frameSeconds());
}
