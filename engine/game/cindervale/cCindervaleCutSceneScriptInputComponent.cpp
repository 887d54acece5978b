/*
 * Listens for two bindings, any keyboard key and any joystick input, and passes a press on as a
 * number written through a pointer. insert and remove link the component behind the input system
 * in the dependency graph and take it out again; in between, events arrive in handleKeyevent.
 */
#include "engine/game/cindervale/cCindervaleCutSceneScriptInputComponent.h"

#include "engine/game/cKeyFloatInputComponent.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"

cCindervaleCutSceneScriptInputComponent::cCindervaleCutSceneScriptInputComponent()
    : keyCodes{IInput::KEY_ANY_KEYBOARD, IInput::KEY_ANY_JOYSTICK}
{
    classId = ClassID::INPUT_COMPONENT;
    valid = 1;
}

void cCindervaleCutSceneScriptInputComponent::insert(cDependencyGraph* graph, int word)
{
    linkAfterInputSystem(graph, this, word);
}

void cCindervaleCutSceneScriptInputComponent::remove(cDependencyGraph* graph)
{
    unlinkFromInputSystem(graph, this);
}

bool cCindervaleCutSceneScriptInputComponent::resolve()
{
    valid = 1;
    return true;
}

uint16_t cCindervaleCutSceneScriptInputComponent::getKeymapCode(uint16_t index)
{
    if (!KV_ASSERT_AS(GAME, index < nKeymap, "index < nKeymap"))
        return 0;
    return keyCodes[index];
}

uint8_t cCindervaleCutSceneScriptInputComponent::getControlState(uint16_t index)
{
    if (!KV_ASSERT_AS(GAME, index < nKeymap, "index < nKeymap"))
        return 0;
    return controlStates[index];
}

// index is a key code here, not a slot of keyCodes as in getKeymapCode, hence the comparison with
// the number of keyboard codes. Without a target the press is dropped, and a later press
// overwrites an earlier one.
void cCindervaleCutSceneScriptInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    // The input system hands bindings of "any key" the key code itself.
    if (target && eventType == 1)
        *target = index < IInput::NUM_KEYBOARD_CODES ? 0 : 1;
}
