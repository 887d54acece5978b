/*
 * Shows a box of text lines on the HUD until the return key closes it. init registers an input
 * component and looks up the HUD labels for the lines; after that, setting visible in the block is
 * what opens the box. step compares visible with lastVisible to do the opening and closing work
 * once per change, and polls keyReturn while the box is open. Input goes to the box's component on
 * opening and back to the player's on closing.
 */
#include "engine/game/cindervale/cCindervaleMessageBoxScript.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cLevel.h"
#include "engine/game/cindervale/cCindervaleGameWindowScriptInputComponent.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/render/IRender.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


// Gives the address of the block's pointer, not the label, so that init can store through it and
// step can read it. n must be between 0 and 6, as it is not checked.
tHudLabel** lineLabel(cCindervaleMessageBoxScript::tBlock* block, int n)
{
    void** lines[] = {&block->tutorial_text_0, &block->tutorial_text_1, &block->tutorial_text_2,
                      &block->tutorial_text_3, &block->tutorial_text_4, &block->tutorial_text_5,
                      &block->tutorial_text_6};
    return reinterpret_cast<tHudLabel**>(lines[n]);
}

// The label owns its text, so the old string is freed and a copy stored. The text passed in must
// not be the label's own, which is gone before the copy is made; null just clears the label.
void setLabelText(tHudLabel* label, const char* text)
{
    std::free(label->text);
    label->text = text ? duplicateString(text) : nullptr;
}

} // namespace

cCindervaleMessageBoxScript::cCindervaleMessageBoxScript()
{
    blockers.push_back(LINK_TIMER);
}

cCindervaleMessageBoxScript::tBlock* cCindervaleMessageBoxScript::blockOf(IScriptEnvironment* environment)
{
    if (!environment || !environment->hasParameter(cCindervaleMessageBoxScriptNativeStruct::NAME))
        return nullptr;
    return static_cast<cCindervaleMessageBoxScript::tBlock*>(environment->getParameter(cCindervaleMessageBoxScriptNativeStruct::NAME));
}

IScriptEnvironment* cCindervaleMessageBoxScript::createEnvironment()
{
    return createNativeStructEnvironment(cCindervaleMessageBoxScriptNativeStruct::NAME);
}

void cCindervaleMessageBoxScript::init(IScriptEnvironment* environment)
{
    cCindervaleMessageBoxScript::tBlock* block = blockOf(environment);
    if (!block)
        return;
    auto* input = new cCindervaleGameWindowScriptInputComponent();
    // The component is given the address of keyReturn, where step looks for the press, so the
    // block must outlive the component.
    input->bindKey(28, &block->keyReturn);
    block->inputComponent = input;
    if (auto* system = kernelSingleton<IInput>(ClassID::INPUT))
        block->inputComponentIndex = system->registerInputComponent(input, 0);
    showGroupInLevel(block->level, "tutorial_finished", false);

    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    tHudLabel* labels = hudLabels(hud);
    for (int32_t i = 0; labels && i < hud->nLabel; ++i)
        for (int n = 0; n < NUM_LINES; ++n) {
            char name[32];
            std::snprintf(name, sizeof(name), "tutorial_text.%03u", static_cast<unsigned>(n + 1));
            if (!labels[i].name || std::strcmp(labels[i].name, name) != 0)
                continue;
            *lineLabel(block, n) = &labels[i];
            labels[i].visible = 0;
            KV_ASSERT_AS(GAME, labels[i].refValueFromEnvironment == 0, "(*label)->refValueFromEnvironment == false");
        }
}

void cCindervaleMessageBoxScript::kill(IScriptEnvironment* environment)
{
    cCindervaleMessageBoxScript::tBlock* block = blockOf(environment);
    // The null check, with the reset at the end, makes a second call harmless.
    if (!block || !block->inputComponent)
        return;
    // Unregistered before the delete, so that the input system is not left with a pointer to a
    // freed component.
    if (auto* system = kernelSingleton<IInput>(ClassID::INPUT))
        system->unregisterInputComponent(block->inputComponent);
    delete block->inputComponent;
    block->inputComponent = nullptr;
}

void cCindervaleMessageBoxScript::step(IScriptEnvironment* environment)
{
    cCindervaleMessageBoxScript::tBlock* block = blockOf(environment);
    if (!block)
        return;
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    auto* render = kernelSingleton<IRender>(ClassID::RENDER);
    if (block->visible != block->lastVisible) {
        const bool open = block->visible != 0;
        if (block->level && block->level->getGroupIndex("tutorial_finished") != 255)
            showGroupInLevel(block->level, "tutorial_finished", open);
        if (hud)
            hud->tutSumscrPressAnyKey[0] = '\0';
        if (open) {
            if (input) {
                input->setActiveInputComponent(0, block->inputComponentIndex);
                input->captureMouse();
            }
            // Drops a press made before the box opened, which would otherwise close it in this
            // same step.
            block->keyReturn = 0.0f;
            for (int n = 0; n < NUM_LINES; ++n)
                if (tHudLabel* label = *lineLabel(block, n)) {
                    // The text is filled from elsewhere, so it is ended here before it gets copied
                    // as a string.
                    block->messageText[n][sizeof(block->messageText[n]) - 1] = '\0';
                    setLabelText(label, block->messageText[n]);
                    label->visible = 1;
                }
            block->showNextLineTime = 2.0f;
            if (render)
                render->setMotionBlurPaused(true);
            if (hud) {
                char key[128];
                const char* enter = IInput::getKeyName(28);
                std::snprintf(key, sizeof(key), localText("Press %s to continue"), enter ? enter : "ENTER");
                copyField(hud->tutSumscrPressAnyKey, key);
            }
        } else {
            if (hud)
                hud->tutSumscrFinished[0] = '\0';
            if (render)
                render->setMotionBlurPaused(false);
        }
        block->lastVisible = block->visible;
    }
    // Closing takes two steps. This one frees the texts, hides the labels and hands back the
    // input; as visible now differs from lastVisible, the next step hides the group and resumes
    // the motion blur.
    if (block->visible && block->keyReturn != 0.0f) {
        block->keyReturn = 0.0f;
        block->visible = 0;
        for (int n = 0; n < NUM_LINES; ++n)
            if (tHudLabel* label = *lineLabel(block, n)) {
                setLabelText(label, nullptr);
                label->visible = 0;
            }
        auto* loop = ::blockOf<cCindervaleLoopScriptNativeStruct::tStruct>(block->loopScriptEnvironment,
                                                                          cCindervaleLoopScriptNativeStruct::NAME);
        if (input) {
            // Without the loop script's block there is no player component to switch to, but the
            // mouse captured on opening is still released.
            if (loop)
                input->setActiveInputComponent(0, static_cast<uint8_t>(loop->playerInputComponentIndex));
            input->releaseMouse();
        }
    }
}
