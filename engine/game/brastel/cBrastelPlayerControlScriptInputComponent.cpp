/*
 * Turns key events into the floats that steer the player and raises a flag on each event, which
 * resolve reports and clears.
 */
#include "engine/game/brastel/cBrastelPlayerControlScriptInputComponent.h"

#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"

namespace {

// handleKeyevent receives a position in this table, not a key code. Escape must therefore stay at
// index 7, KEY_ESCAPE_INDEX, behind the three mouse codes and the four arrows.
constexpr uint16_t KEY_CODES[cBrastelPlayerControlScriptInputComponent::nKeymap] = {
    240, 241, 243,        // mouse x, y, left button
    200, 208, 203, 205,   // up, down, left, right
    1,                    // Escape
    17, 31, 30, 32,       // W S A D
};

} // namespace

cBrastelPlayerControlScriptInputComponent::cBrastelPlayerControlScriptInputComponent()
    : cCastleKeyMapInputComponent(KEY_CODES, nKeymap)
{
}

bool cBrastelPlayerControlScriptInputComponent::resolve()
{
    // Read before it is cleared; a second call with no event in between answers false.
    const bool wasChanged = changed != 0;
    changed = 0;
    valid = 1;
    return wasChanged;
}

void cBrastelPlayerControlScriptInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    changed = 1;
    // Stays 0 for an event that is neither a press nor a hold, a release among them.
    float value = 0.0f;
    if (eventType == IInput::EVENT_PRESS)
        value = 1.0f;
    else if (eventType == IInput::EVENT_HELD)
        value = index == KEY_ESCAPE_INDEX ? 0.0f : 1.0f;
    else if (eventType == 9)
        LOG_ASSERT_TEXT(GAME, "FAILED");
    write(index, value);
}

void cBrastelPlayerControlScriptInputComponent::setControlValue(uint16_t index, float value)
{
    changed = 1;
    write(index, value);
}
