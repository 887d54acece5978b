/*
 * Turns events from seven input controls into values written straight to variables bound by the
 * caller. A slot's int target is used if bound, otherwise its float target. Mouse axis values also
 * feed a movement flag that is cleared when read.
 */
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptInputComponent.h"

#include "engine/kernel/IInput.h"

const uint16_t cCindervaleSummaryScreenScriptInputComponent::KEYMAP[NUM_KEYS] = {200, 208, 28, 400, 240, 241, 243};

cCindervaleSummaryScreenScriptInputComponent::cCindervaleSummaryScreenScriptInputComponent()
    : cKeyFloatInputComponent(KEYMAP, NUM_KEYS)
{
}

void cCindervaleSummaryScreenScriptInputComponent::bindInt(uint16_t index, int32_t* target)
{
    if (index < NUM_KEYS)
        ints[index] = target;
}

void cCindervaleSummaryScreenScriptInputComponent::bindFloat(uint16_t index, float* target)
{
    if (index < NUM_KEYS)
        boundFloats[index] = target;
}

void cCindervaleSummaryScreenScriptInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    if (index >= NUM_KEYS)
        return;
    // Stays -1 for other event types, which then leave the target untouched.
    int value = -1;
    // Only the press gives 1; the next held or release event writes 0, so a key kept down counts
    // once.
    if (eventType == IInput::EVENT_PRESS)
        value = 1;
    else if (eventType == IInput::EVENT_HELD || eventType == IInput::EVENT_RELEASE)
        value = 0;
    if (value < 0)
        return;
    if (ints[index])
        *ints[index] = value;
    else if (boundFloats[index])
        *boundFloats[index] = static_cast<float>(value);
}

bool cCindervaleSummaryScreenScriptInputComponent::takePointerMoved()
{
    const bool moved = pointerMoved;
    pointerMoved = false;
    return moved;
}

void cCindervaleSummaryScreenScriptInputComponent::forgetPointer()
{
    pointerKnown[0] = pointerKnown[1] = false;
    pointerMoved = false;
}

void cCindervaleSummaryScreenScriptInputComponent::setControlValue(uint16_t index, float value)
{
    if (index >= NUM_KEYS)
        return;
    if (KEYMAP[index] == IInput::KEY_MOUSE_X || KEYMAP[index] == IInput::KEY_MOUSE_Y) {
        const int axis = KEYMAP[index] == IInput::KEY_MOUSE_X ? 0 : 1;
        // A first value has nothing to compare with, so it only sets the rest position: after
        // forgetPointer, 300 then 300 is no move, 300 then 301 is.
        pointerMoved = pointerMoved || (pointerKnown[axis] && pointer[axis] != value);
        pointer[axis] = value;
        pointerKnown[axis] = true;
    }
    if (ints[index])
        *ints[index] = static_cast<int32_t>(value);
    else if (boundFloats[index])
        *boundFloats[index] = value;
}
