// cBrastelHudScript: the block, the life cycle and the HUD texts.

#include "engine/game/brastel/cBrastelHudScript.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IText.h"
#include "engine/base/cLineGeometry.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelGameWindowInputComponent.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {


// The constructor describes the block under this name, createEnvironment asks for a block by it
// and dataOf looks one up by it, so the three have to agree on the string.
constexpr const char* BRASTEL_HUD_STRUCT_NAME = "cBrastelHudScriptNativeStruct";
constexpr float LINE_Z = 2.5f;

struct tHudTextFrame {
    const char* frame;
    int32_t alignment;
};
// The entries stand in the order of tHudText, because init uses one index for this table and for
// hudTexts. Entry 2, for example, puts the score text at the "score" frame, centred. A new text
// needs its enum value, its entry and NUM_HUD_TEXTS changed together.
constexpr tHudTextFrame HUD_TEXT_FRAMES[tBrastelHudScriptData::NUM_HUD_TEXTS] = {
    {"time_remaining", IText::ALIGN_LEFT}, {"level", IText::ALIGN_MIDDLE}, {"score", IText::ALIGN_MIDDLE},
    {"lives", IText::ALIGN_MIDDLE},        {"conquering_percentage", IText::ALIGN_MIDDLE},
};

// A text at the HUD level's camera frame of the name, turned as the frame is.
void placeAtFrame(IText* text, ILevel* hud, const char* frame)
{
    if (!text || !hud)
        return;
    float position[4], rotation[12];
    hud->getCameraFrame(frame, position, rotation, nullptr);
    placeCastleText(text, position[0], position[1], position[2]);
    turnCastleText(text, rotation);
}

} // namespace

// Describes tBrastelHudScriptData field by field, in the order of its declaration. A field added,
// moved or retyped in the struct needs the same change here, since the size passed on is that of
// the real struct.
cBrastelHudScriptNativeStruct::cBrastelHudScriptNativeStruct() : cCastleHudNativeStruct(BRASTEL_HUD_STRUCT_NAME, sizeof(tBrastelHudScriptData))
{
    using T = tBrastelHudScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerControlScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, renderTarget, "IRenderTarget*");
    NATIVE_STRUCT_MEMBER(T, inputComponent, "IInputComponent*");
    NATIVE_STRUCT_MEMBER(T, cursor, "ICursor*");
    NATIVE_STRUCT_MEMBER(T, view, "IView *");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "uint8");
    NATIVE_STRUCT_MEMBER(T, dialogType, "uint8");
    NATIVE_STRUCT_MEMBER(T, visible, "int8");
    NATIVE_STRUCT_MEMBER(T, lastVisible, "int8");
    NATIVE_STRUCT_MEMBER(T, scoreTextOriginalRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, confirmQuestion, "IText*");
    NATIVE_STRUCT_MEMBER(T, hudTexts, "IText*[NUM_HUD_TEXTS]");
    NATIVE_STRUCT_MEMBER(T, statTexts, "IText*[MAX_STAT_TEXTS][4]");
    NATIVE_STRUCT_MEMBER(T, buttons, "IObject*[MAX_BRASTEL_DIALOG_BUTTONS]");
    NATIVE_STRUCT_MEMBER(T, highlightedButtons, "IObject*[MAX_BRASTEL_DIALOG_BUTTONS]");
    NATIVE_STRUCT_MEMBER(T, monster, "IObject*");
    NATIVE_STRUCT_MEMBER(T, monsterDescriptionText, "IObject*");
    NATIVE_STRUCT_MEMBER(T, buttonBoundingBoxes, "float[MAX_BRASTEL_DIALOG_BUTTONS][4]");
    NATIVE_STRUCT_MEMBER(T, nButtons, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeButtonIndex, "int8");
    NATIVE_STRUCT_MEMBER(T, monsterType, "uint8");
    NATIVE_STRUCT_MEMBER(T, lastActivePauseButtonIndex, "int8");
    addInputMembers<T>();
    addTailPadding();
}

// Gives null when the environment yields no block of this name; init, step and kill then return
// without doing anything.
cBrastelHudScript::tData* cBrastelHudScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastelHudScriptData>(environment, BRASTEL_HUD_STRUCT_NAME);
}

IScriptEnvironment* cBrastelHudScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL_HUD_STRUCT_NAME);
}

// Walks the group by index and changes only objects with a render component. Without a HUD level
// it does nothing, and an unknown group name, reported as 0xFF, ends it at the assertion.
void cBrastelHudScript::setGroupObjectsVisible(tBrastelHudScriptData* stmp, const char* groupName, bool show)
{
    ILevel* hud = stmp->hudLevel;
    if (!hud)
        return;
    const uint8_t group = hud->getGroupIndex(groupName);
    if (!KV_ASSERT_AS(GAME, group != 0xFF, "groupIdx != 0xff"))
        return;
    for (uint32_t i = 0; i < hud->getNObjectsInGroup(group); ++i) {
        IObject* object = hud->getObjectFromGroup(group, i);
        if (!renderComponentOf(object))
            continue;
        if (show)
            hud->showObject(object);
        else
            hud->hideObject(object);
    }
}

// Expects renderTarget and hudLevel to be in the block already: the groups, texts and frames come
// from the HUD level, and the line object is made for the render target. What is created here is
// released in kill.
void cBrastelHudScript::init(IScriptEnvironment* environment)
{
    tBrastelHudScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    KV_ASSERT_AS(GAME, stmp->renderTarget != nullptr, "stmp->renderTarget != NULL");
    // All four dialog groups start hidden, so only the running HUD texts show until a dialog is
    // opened.
    for (const char* group : {"pause", "player_win", "player_lose", "monster_description"})
        setGroupObjectsVisible(stmp, group, false);

    // The block owns this component until kill deletes it. Its bindings point at floats inside the
    // block, so the block must stay in place for as long as the component is registered.
    auto* keys = new cBrastelGameWindowInputComponent();
    stmp->inputComponent = keys;
    // Two codes may share a target: 200 (arrow) and 17 (W) both write keyUp, so the dialogs read
    // one value for either key. Each code used here is also in the component's own key list.
    const struct {
        uint16_t keyCode;
        float* target;
    } bindings[] = {
        {200, &stmp->keyUp},     {17, &stmp->keyUp},      {208, &stmp->keyDown},   {31, &stmp->keyDown},
        {203, &stmp->keyLeft},   {30, &stmp->keyLeft},    {205, &stmp->keyRight},  {32, &stmp->keyRight},
        {28, &stmp->keyReturn},  {156, &stmp->keyReturn}, {1, &stmp->keyEsc},      {240, &stmp->mousePosX},
        {241, &stmp->mousePosY}, {243, &stmp->mouseButton0},
    };
    for (const auto& binding : bindings)
        keys->bindKey(binding.keyCode, binding.target);
    if (IInput* input = inputSystem())
        stmp->inputComponentIndex = input->registerInputComponent(keys, 0);

    ILevel* hud = stmp->hudLevel;
    for (int i = 0; i < tBrastelHudScriptData::NUM_HUD_TEXTS; ++i) {
        IText* text = createCastleText(FONT, hud);
        alignCastleText(text, HUD_TEXT_FRAMES[i].alignment);
        placeAtFrame(text, hud, HUD_TEXT_FRAMES[i].frame);
        stmp->hudTexts[i] = text;
    }
    if (KV_ASSERT_AS(GAME, stmp->hudTexts[tBrastelHudScriptData::HUD_TEXT_SCORE] != nullptr,
                     "stmp->hudTexts[cBrastelHudScriptNativeStruct::HUD_TEXT_SCORE] != NULL")) {
        float position[4], rotation[12];
        hud->getCameraFrame("score", position, rotation, nullptr);
        // Keeps the 3x3 part of a rotation stored as three rows of four floats, dropping the
        // fourth of each row: row 1, column 2 is read from rotation[6] and stored at index 5.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                stmp->scoreTextOriginalRotation[r * 3 + c] = rotation[r * 4 + c];
    }

    for (int row = 0; row < tBrastelHudScriptData::MAX_STAT_TEXTS; ++row)
        for (int column = 0; column < 4; ++column) {
            IText* text = createCastleText(FONT, hud);
            // In each row of statistics the outer columns 0 and 3 are left-aligned in dark red,
            // the inner columns 1 and 2 right-aligned in bright red.
            const bool outer = column == 0 || column == 3;
            alignCastleText(text, outer ? IText::ALIGN_LEFT : IText::ALIGN_RIGHT);
            if (outer)
                setCastleTextColor(text, 0.57647f, 0.003921f, 0.003921f, 1.0f);
            else
                setCastleTextColor(text, 1.0f, 0.0f, 0.0f, 1.0f);
            char frame[32];
            // The frame names run from win_stats_0_0 to win_stats_4_3, so the HUD level needs one
            // camera frame for each of the 20 texts.
            std::snprintf(frame, sizeof(frame), "win_stats_%d_%d", row, column);
            placeAtFrame(text, hud, frame);
            stmp->statTexts[row][column] = text;
        }

    stmp->monstDescCapturingLineObject =
        createLineObject("line", LINE_Z, 1.0f, stmp->renderTarget, &stmp->monstDescCapturingLineGeometry);
    stmp->activeButtonIndex = -1;
}

void cBrastelHudScript::kill(IScriptEnvironment* environment)
{
    tBrastelHudScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // Only the object is destroyed here; the geometry pointer that createLineObject filled in is
    // just cleared, so that nothing reaches it through the block afterwards.
    destroyOwnObject(stmp->monstDescCapturingLineObject, stmp->renderTarget);
    stmp->monstDescCapturingLineGeometry = nullptr;
    for (IText*& text : stmp->hudTexts)
        destroyCastleText(text);
    for (auto& row : stmp->statTexts)
        for (IText*& text : row)
            destroyCastleText(text);
    if (stmp->inputComponent) {
        // Unregistering comes before the delete, or the input system would be left with a pointer
        // to a freed component. Clearing the pointer lets a second kill skip this part.
        if (IInput* input = inputSystem())
            input->unregisterInputComponent(stmp->inputComponent);
        delete stmp->inputComponent;
        stmp->inputComponent = nullptr;
    }
    stmp->nButtons = 0;
}

// Reads the blocks of the game and player control scripts and rewrites all five texts. If either
// block is missing, the texts keep their last content.
void cBrastelHudScript::updateHudTexts(tBrastelHudScriptData* stmp)
{
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    const tBrastelPlayerControlScriptData* player = cBrastelPlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    if (!game || !player)
        return;
    char text[32];
    // Time below zero counts as zero and fractions are cut off: 125.9 seconds become 125 and show
    // as 02:05.
    const auto seconds = static_cast<int32_t>(std::max(0.0f, game->levelTimeRemaining));
    std::snprintf(text, sizeof(text), "%02d:%02d", seconds / 60, seconds % 60);
    setCastleText(stmp->hudTexts[tBrastelHudScriptData::HUD_TEXT_TIME], text);
    // Fades green and blue as the flash time grows: at 0 the colour is the normal pink (1, 0.72,
    // 0.89), at 0.25 both are halved, and at 0.5 the text is pure red.
    const float c = 1.0f - 2.0f * game->timeFlashTime;
    setCastleTextColor(stmp->hudTexts[tBrastelHudScriptData::HUD_TEXT_TIME], 1.0f, 0.72f * c, 0.89f * c, 1.0f);

    // The tutorial has no castle count to show, and the range check keeps getNumTerritoryCastles
    // from being asked about a territory that does not exist. Otherwise currCastle counts from
    // zero, so castle 0 of 7 reads "1/7".
    if (game->currTerritory == cBrastelProfile::TUTORIAL_TERRITORY || game->currTerritory >= cBrastelProfile::NUM_BRASTEL_TERRITORIES)
        std::snprintf(text, sizeof(text), "-");
    else
        std::snprintf(text, sizeof(text), "%d/%d", game->currCastle + 1,
                      cBrastelProfile::getNumTerritoryCastles(game->currTerritory));
    setCastleText(stmp->hudTexts[tBrastelHudScriptData::HUD_TEXT_LEVEL], text);

    std::snprintf(text, sizeof(text), "%u", player->score + player->totalScoreOnLevelStart);
    setCastleText(stmp->hudTexts[tBrastelHudScriptData::HUD_TEXT_SCORE], text);
    std::snprintf(text, sizeof(text), "%d", static_cast<int32_t>(player->life));
    setCastleText(stmp->hudTexts[tBrastelHudScriptData::HUD_TEXT_LIVES], text);

    // A level without ground to capture shows nothing captured.
    const double share = game->nLevelPixels ? static_cast<double>(game->nCapturedLevelPixels) / game->nLevelPixels : 0.0;
    // Cuts to tenths instead of rounding, so that 100.0% appears only when everything is captured:
    // a share of 0.9996 gives 999.6, then 999, and shows 99.9%.
    const double shown = std::min(100.0, std::trunc(share * 1000.0) * 0.1);
    std::snprintf(text, sizeof(text), "%.1f%%", shown);
    setCastleText(stmp->hudTexts[tBrastelHudScriptData::HUD_TEXT_PERCENTAGE], text);
}

void cBrastelHudScript::step(IScriptEnvironment* environment)
{
    tBrastelHudScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // Runs before the visibility test, so time, score and the other texts stay current while no
    // dialog is open.
    updateHudTexts(stmp);
    if (!stmp->visible)
        return;
    if (stmp->mousePosX != stmp->lastMousePosX || stmp->mousePosY != stmp->lastMousePosY)
        onMouseMove(stmp);
    // Acts only on the change to 1.0, so a button held down over several steps counts as one
    // click.
    if (stmp->mouseButton0 != stmp->lastMouseButton0 && stmp->mouseButton0 == 1.0f) {
        const uint8_t button = findButtonUnderMouse(stmp);
        if (button != 255) {
            stmp->activeButtonIndex = static_cast<int8_t>(button);
            // A click on a button is turned into Return on that button, so the dialog steps need
            // only one way to confirm. This has to happen before the switch below; a click beside
            // the buttons (255) leaves the active button as it was.
            stmp->keyReturn = 1.0f;
        }
    }
    stmp->lastMouseButton0 = stmp->mouseButton0;
    switch (stmp->dialogType) {
    case tBrastelHudScriptData::DIALOG_PAUSE: stepPauseDialog(stmp); break;
    case tBrastelHudScriptData::DIALOG_WIN: stepWinDialog(stmp); break;
    case tBrastelHudScriptData::DIALOG_LOSE: stepLoseDialog(stmp); break;
    case tBrastelHudScriptData::DIALOG_MONSTER: stepMonsterDescription(stmp, frameSeconds()); break;
    default: break;
    }
}
