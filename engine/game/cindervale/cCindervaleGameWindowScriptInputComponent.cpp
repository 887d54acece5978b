/*
 * Turns key and mouse input into floats at the addresses bound by the owner; unbound keys are
 * ignored.
 */
#include "engine/game/cindervale/cCindervaleGameWindowScriptInputComponent.h"

#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"

// The order must match tKeyIndex: entry 3, KEY_RIGHT, is 205, the code the window script binds to
// keyRight.
const uint16_t cCindervaleGameWindowScriptInputComponent::KEYMAP[NUM_KEYS] = {200, 208, 203, 205, 28, 240, 241, 243, 1};

cCindervaleGameWindowScriptInputComponent::cCindervaleGameWindowScriptInputComponent()
    : cKeyFloatInputComponent(KEYMAP, NUM_KEYS)
{
}

void cCindervaleGameWindowScriptInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    if (eventType == 9) {
        LOG_ASSERT_TEXT(GAME, "FAILED");
        return;
    }
    float* target = getBoundFloat(index);
    if (!target)
        return;
    // Event types other than these three leave the bound value as it was.
    if (eventType == IInput::EVENT_PRESS)
        *target = 1.0f;
    else if (eventType == IInput::EVENT_HELD || eventType == IInput::EVENT_RELEASE)
        *target = 0.0f;
}

void cCindervaleGameWindowScriptInputComponent::setControlValue(uint16_t index, float value)
{
    if (float* target = getBoundFloat(index))
        *target = value;
}
