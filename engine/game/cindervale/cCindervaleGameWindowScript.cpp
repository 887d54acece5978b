/*
 * Drives one window from the values in its block, which the owner presets, the input component
 * writes and step reads. init has to run first: it looks up the HUD labels and allocates the
 * per-button arrays, without which step returns at once, and kill frees them again. A step handles
 * a change of visible first, then the arrows, Enter, Esc and the mouse, in that order. Label
 * colours change in setActiveButton, while a choice goes through choose, which clears visible and
 * leaves the hiding of the labels to the next step.
 */
#include "engine/game/cindervale/cCindervaleGameWindowScript.h"

#include "engine/base/ICursor.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cLevel.h"
#include "engine/game/cindervale/cCindervaleGameWindowScriptInputComponent.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdlib>
#include <cstring>

namespace {


// An index outside the HUD's labels gives null, which covers the -1 kept in the block for a name
// that was not found.
tHudLabel* labelAt(cCindervaleGameWindowScript::tBlock* block, int32_t index)
{
    tHudBlock* hud = hudBlockOf(block->hudEnvironment);
    tHudLabel* labels = hudLabels(hud);
    return labels && index >= 0 && index < hud->nLabel ? &labels[index] : nullptr;
}

// The block holds the component as void*. init stores exactly this class there, which is what
// makes the cast back valid.
cCindervaleGameWindowScriptInputComponent* inputOf(cCindervaleGameWindowScript::tBlock* block)
{
    return static_cast<cCindervaleGameWindowScriptInputComponent*>(block->inputComponent);
}

void showCursor(cCindervaleGameWindowScript::tBlock* block)
{
    if (block->cursor)
        block->cursor->setVisible(1);
}

} // namespace

cCindervaleGameWindowScript::tBlock* cCindervaleGameWindowScript::blockOf(IScriptEnvironment* environment)
{
    if (!environment || !environment->hasParameter(cCindervaleGameWindowScriptNativeStruct::NAME))
        return nullptr;
    return static_cast<cCindervaleGameWindowScript::tBlock*>(environment->getParameter(cCindervaleGameWindowScriptNativeStruct::NAME));
}

bool cCindervaleGameWindowScript::isRestartButton(const char* name)
{
    return name && (std::strstr(name, "restart") || std::strstr(name, "_rest"));
}

IScriptEnvironment* cCindervaleGameWindowScript::createEnvironment()
{
    return createNativeStructEnvironment(cCindervaleGameWindowScriptNativeStruct::NAME);
}

void cCindervaleGameWindowScript::init(IScriptEnvironment* environment)
{
    cCindervaleGameWindowScript::tBlock* block = blockOf(environment);
    if (!block)
        return;
    if (auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER)) {
        block->configResource = loader->load("ini\\gameWindows.ini");
        if (block->configResource) {
            block->configResource->setBase(environment);
            block->configResource->load();
        }
    }
    // The component gets the addresses of the block's own fields and writes into them directly, so
    // it must be unregistered and deleted before the block goes away; kill does both.
    auto* input = new cCindervaleGameWindowScriptInputComponent();
    input->bindKey(200, &block->keyUp);
    input->bindKey(208, &block->keyDown);
    input->bindKey(203, &block->keyLeft);
    input->bindKey(205, &block->keyRight);
    input->bindKey(28, &block->keyReturn);
    input->bindKey(240, &block->mousePosX);
    input->bindKey(241, &block->mousePosY);
    input->bindKey(243, &block->mouseButton0);
    input->bindKey(1, &block->keyEsc);
    block->inputComponent = input;
    if (auto* system = kernelSingleton<IInput>(ClassID::INPUT))
        block->inputComponentIndex = system->registerInputComponent(input, 0);

    block->activeButtonId = 0;
    // No button has the id -1, so the first setActiveButton sees a change even for button 0 and
    // finds no previous label to recolour.
    block->lastActiveButtonId = -1;
    KV_ASSERT_AS(GAME, block->renderTarget != nullptr, "stmp->renderTarget != NULL");
    if (block->groupIdx != 255)
        putGroupInTarget(block->level, static_cast<uint8_t>(block->groupIdx), block->renderTarget, false);
    materialColour("custom/characterset_RUB_CBI_orange", block->selectedColor);
    materialColour("custom/characterset_RUB_CBI", block->unSelectedColor);

    tHudBlock* hud = hudBlockOf(block->hudEnvironment);
    const int32_t nButton = block->nButton > 0 ? block->nButton : 0;
    // The one extra element keeps the sizes above zero when there are no buttons.
    block->buttonLabelIndices = static_cast<int32_t*>(std::calloc(nButton + 1, sizeof(int32_t)));
    block->borderPointDotNormal = static_cast<float**>(std::calloc(nButton + 1, sizeof(float*)));
    block->borderNormals = static_cast<float**>(std::calloc(nButton + 1, sizeof(float*)));
    for (int32_t i = 0; i < nButton; ++i) {
        const int32_t index = findHudLabel(hud, block->buttonNames ? block->buttonNames[i] : nullptr);
        block->buttonLabelIndices[i] = index;
        KV_ASSERT_AS(GAME, index != -1, "stmp->buttonLabelIndices[buttonIdx] != 0xffffffff");
        // Each button's quad takes four borders: one dot product per border here, and below a
        // normal of three floats per border, 4 * 3 = 12.
        block->borderPointDotNormal[i] = static_cast<float*>(std::calloc(4, sizeof(float)));
        block->borderNormals[i] = static_cast<float*>(std::calloc(12, sizeof(float)));
        if (tHudLabel* label = labelAt(block, index))
            label->visible = 0;
    }
    // The extra labels start hidden like the buttons; step shows them once visible differs from
    // lastVisible.
    const int32_t nLabel = block->nLabel > 0 ? block->nLabel : 0;
    block->labelIndices = static_cast<int32_t*>(std::calloc(nLabel + 1, sizeof(int32_t)));
    for (int32_t i = 0; i < nLabel; ++i) {
        block->labelIndices[i] = findHudLabel(hud, block->labelNames ? block->labelNames[i] : nullptr);
        if (tHudLabel* label = labelAt(block, block->labelIndices[i]))
            label->visible = 0;
    }
}

void cCindervaleGameWindowScript::kill(IScriptEnvironment* environment)
{
    cCindervaleGameWindowScript::tBlock* block = blockOf(environment);
    if (!block)
        return;
    releaseObject(block->configResource);
    block->configResource = nullptr;
    if (auto* input = inputOf(block)) {
        // The input system must let go of the component before it is deleted, or it would be left
        // with a dangling pointer.
        if (auto* system = kernelSingleton<IInput>(ClassID::INPUT))
            system->unregisterInputComponent(input);
        delete input;
        block->inputComponent = nullptr;
    }
    // The inner arrays go before the outer ones that point to them. nButton must still be the
    // count init allocated for, as it bounds this loop.
    for (int32_t i = 0; i < block->nButton; ++i) {
        if (block->borderPointDotNormal)
            std::free(block->borderPointDotNormal[i]);
        if (block->borderNormals)
            std::free(block->borderNormals[i]);
    }
    std::free(block->buttonLabelIndices);
    std::free(block->borderPointDotNormal);
    std::free(block->borderNormals);
    std::free(block->labelIndices);
    block->buttonLabelIndices = nullptr;
    block->borderPointDotNormal = nullptr;
    block->borderNormals = nullptr;
    block->labelIndices = nullptr;
}

// The button must be in 0..nButton-1. Names are read only while restartDisabled is set, so
// otherwise every button is usable whatever it is called.
bool cCindervaleGameWindowScript::usable(cCindervaleGameWindowScript::tBlock* block, int32_t button)
{
    return !(block->restartDisabled && isRestartButton(block->buttonNames[button]));
}

void cCindervaleGameWindowScript::setActiveButton(cCindervaleGameWindowScript::tBlock* block)
{
    if (!KV_ASSERT_AS(GAME, block->activeButtonId < block->nButton, "stmp->activeButtonId < stmp->nButton"))
        return;
    if (block->activeButtonId == block->lastActiveButtonId)
        return;
    // The range check skips the recolouring while lastActiveButtonId is still -1, before any
    // button has been highlighted.
    if (block->lastActiveButtonId >= 0 && block->lastActiveButtonId < block->nButton)
        if (tHudLabel* previous = labelAt(block, block->buttonLabelIndices[block->lastActiveButtonId])) {
            std::memcpy(previous->color, block->unSelectedColor, sizeof(previous->color));
            previous->redraw = 1;
        }
    tHudLabel* label = labelAt(block, block->buttonLabelIndices[block->activeButtonId]);
    if (label) {
        std::memcpy(label->color, block->selectedColor, sizeof(label->color));
        label->redraw = 1;
    }
    // While step is opening the window, lastVisible still holds the old value, so the initial
    // highlight makes no sound; later moves find the two equal and play the cue.
    if (block->visible == block->lastVisible)
        playCue("menustep");
    block->lastActiveButtonId = block->activeButtonId;
    LOG_TRIGGER(GAME, "Game window activeButton: %s", label && label->name ? label->name : "");
}

// Runs on the first mouse move or click after an opening, not on each step. The flag set at the
// end keeps the quads until step clears it at the next opening.
void cCindervaleGameWindowScript::calculatePagePointBoundingBoxes(cCindervaleGameWindowScript::tBlock* block)
{
    KV_ASSERT_AS(GAME, block->camera != nullptr, "stmp->camera != NULL");
    tHudBlock* hud = hudBlockOf(block->hudEnvironment);
    for (int32_t i = 0; i < block->nButton; ++i)
        calculateLabelQuad(block->camera, hud, labelAt(block, block->buttonLabelIndices[i]), block->borderNormals[i],
                           block->borderPointDotNormal[i]);
    block->buttonBoundingBoxesCalculated = 1;
}

void cCindervaleGameWindowScript::choose(cCindervaleGameWindowScript::tBlock* block, int32_t button)
{
    // Cleared before the callback runs, so a callback that sets visible again keeps the window
    // open. A button without a callback still closes the window and plays the cue.
    block->visible = 0;
    if (button >= 0 && button < block->nButton && block->buttonCallbacks && block->buttonCallbacks[button]) {
        auto callback = reinterpret_cast<tButtonCallback>(block->buttonCallbacks[button]);
        callback(block->buttonCallbacksParameter ? block->buttonCallbacksParameter[button] : nullptr);
    }
    playCue("menube");
}

void cCindervaleGameWindowScript::handleMouseMove(cCindervaleGameWindowScript::tBlock* block)
{
    if (!block->buttonBoundingBoxesCalculated)
        calculatePagePointBoundingBoxes(block);
    // Remembering the position first makes a resting mouse count as unmoved in the next step, so
    // it does not pull the highlight back from the arrows.
    block->lastMousePosX = block->mousePosX;
    block->lastMousePosY = block->mousePosY;
    const glm::vec3 point = mouseScreenPoint(block->mousePosX, block->mousePosY, block->renderTarget);
    // The first usable button whose quad holds the pointer takes the highlight; off all buttons
    // the highlight stays where it was.
    for (int32_t i = 0; i < block->nButton; ++i) {
        if (!usable(block, i) || !pointInQuad(block->borderNormals[i], block->borderPointDotNormal[i], point))
            continue;
        block->activeButtonId = i;
        setActiveButton(block);
        return;
    }
}

void cCindervaleGameWindowScript::handleMouseClick(cCindervaleGameWindowScript::tBlock* block)
{
    if (!block->buttonBoundingBoxesCalculated)
        calculatePagePointBoundingBoxes(block);
    // Only the highlighted button is tested. That is enough for a pointer just moved onto a
    // button, because step calls handleMouseMove before this method.
    const int32_t active = block->activeButtonId;
    if (active < 0 || active >= block->nButton || !usable(block, active))
        return;
    const glm::vec3 point = mouseScreenPoint(block->mousePosX, block->mousePosY, block->renderTarget);
    if (pointInQuad(block->borderNormals[active], block->borderPointDotNormal[active], point))
        choose(block, active);
}

void cCindervaleGameWindowScript::step(IScriptEnvironment* environment)
{
    cCindervaleGameWindowScript::tBlock* block = blockOf(environment);
    // Also covers a block that init has not filled yet or that kill has emptied, since
    // buttonLabelIndices is null then.
    if (!block || block->nButton <= 0 || !block->buttonLabelIndices)
        return;
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    // Opening and closing are found by comparing with the previous step, so the owner only has to
    // write visible.
    if (block->visible != block->lastVisible) {
        const bool open = block->visible != 0;
        if (block->groupIdx != 255)
            putGroupInTarget(block->level, static_cast<uint8_t>(block->groupIdx), block->renderTarget, open);
        // The label is hidden by its exact name, whereas usable matches any button name containing
        // "restart" or "_rest".
        for (int32_t i = 0; i < block->nButton; ++i)
            if (tHudLabel* label = labelAt(block, block->buttonLabelIndices[i]))
                label->visible = open && !(block->restartDisabled && std::strcmp(label->name, "pause_restart") == 0);
        for (int32_t i = 0; i < block->nLabel; ++i) {
            tHudLabel* label = labelAt(block, block->labelIndices[i]);
            if (!label)
                continue;
            // The tutorial question wins over the restart question, and with neither flag set the
            // window asks about quitting. The label owns its text on the heap, so the old text is
            // freed and the literal is duplicated, as a literal itself could not be freed next
            // time.
            if (std::strcmp(label->name, "yesno_question") == 0) {
                const char* key = block->tutorialRaceQuestion ? "DoYouWantToFinishTheTutorials?"
                                  : block->restartRaceQuestion ? "Are_you_sure_you_want_to_restart?"
                                                               : "Are_you_sure_you_want_to_quit?";
                std::free(label->text);
                label->text = duplicateString(key);
            }
            label->visible = open ? 1 : 0;
        }
        if (open) {
            block->buttonBoundingBoxesCalculated = 0;
            if (input) {
                input->releaseMouse();
                input->setActiveInputComponent(0, static_cast<uint8_t>(block->inputComponentIndex));
            }
            // Keys pressed while the window was closed must not act on it now.
            block->keyUp = block->keyDown = block->keyLeft = block->keyRight = block->keyReturn = block->keyEsc = 0.0f;
            // A button held from before the window opened is no click.
            block->mouseButton0 = block->lastMouseButton0 = 1.0f;
            setActiveButton(block);
            showCursor(block);
        } else {
            // The flags last for one showing: the owner sets them again before each opening, or
            // the question falls back to quitting.
            block->restartRaceQuestion = 0;
            block->tutorialRaceQuestion = 0;
        }
        // Must stay after setActiveButton, which tells an opening from a move by the difference
        // between the two values.
        block->lastVisible = block->visible;
    }
    if (!block->visible)
        return;
    showCursor(block);
    const int32_t n = block->nButton;
    if (block->keyLeft != 0.0f || block->keyUp != 0.0f) {
        int32_t next = block->activeButtonId;
        // Steps backwards with wrap-around past unusable buttons. With n = 3 and button 0 active,
        // (0 + 3 - 1) % 3 gives 2, and if 2 is disabled the next try gives 1. If none is usable, n
        // tries lead back to the starting button.
        for (int32_t tries = 0; tries < n; ++tries) {
            next = (next + n - 1) % n;
            if (usable(block, next))
                break;
        }
        block->activeButtonId = next;
        setActiveButton(block);
    }
    if (block->keyRight != 0.0f || block->keyDown != 0.0f) {
        int32_t next = block->activeButtonId;
        for (int32_t tries = 0; tries < n; ++tries) {
            next = (next + 1) % n;
            if (usable(block, next))
                break;
        }
        block->activeButtonId = next;
        setActiveButton(block);
    }
    if (block->keyReturn != 0.0f) {
        // Cleared before choosing, so that one press is used up by one choice.
        block->keyReturn = 0.0f;
        // A disabled restart button is never chosen.
        if (usable(block, block->activeButtonId))
            choose(block, block->activeButtonId);
    }
    if (block->keyEsc != 0.0f) {
        // Esc takes the preset button without asking usable. The label colours are left alone
        // here; the next opening brings them in line through setActiveButton.
        block->activeButtonId = block->escActiveButtonId;
        block->keyEsc = 0.0f;
        choose(block, block->activeButtonId);
    }
    if (block->mousePosX != block->lastMousePosX || block->mousePosY != block->lastMousePosY)
        handleMouseMove(block);
    // A click is the change from 0 to non-zero between two steps, so a button kept down does not
    // choose again.
    if (block->mouseButton0 != 0.0f && block->lastMouseButton0 == 0.0f)
        handleMouseClick(block);
    block->lastMouseButton0 = block->mouseButton0;
}
