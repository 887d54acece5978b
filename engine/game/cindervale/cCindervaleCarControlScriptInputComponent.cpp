/*
 * Turns key and axis events into floats, writing through the pointer bound to each key index, and
 * remaps the codes chosen in the profile. The split-screen class holds no floats itself: join
 * builds one table from both players' components, and route then picks the owner of a joined index
 * and translates it. Call join before events arrive, since the table is empty until then. Codes
 * and control states are copied at that moment, so a change made later in a player's component
 * shows here after another join.
 */
#include "engine/game/cindervale/cCindervaleCarControlScriptInputComponent.h"

#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"

namespace {

using C = cCindervaleCarControlScriptInputComponent;

bool isJoystickAxis(uint16_t code)
{
    return code >= IInput::KEY_JOY_AXIS && code <= IInput::KEY_JOY_AXIS + 7;
}

// The key index of each profile control key, for keyboard codes.
constexpr uint16_t CONTROL_KEY_INDEX[C::NUM_CONTROL_KEYS] = {
    C::KEY_ACCELERATE, C::KEY_BRAKE, C::KEY_HANDBRAKE, C::KEY_LEFT, C::KEY_RIGHT,
    C::KEY_NITRO, C::KEY_LOOK_BEHIND, C::KEY_CHANGE_CAMERA, C::KEY_RESET, C::KEY_SPEED_MATCH};

} // namespace

// Entries stand in tKeyIndex order, so moving one gives its code to a different control. The
// pedals start on separate axes, 301 at JOY_ACCELERATE and 305 at JOY_BRAKE, so the half-axis
// split in handleAxisEvent is off until both get one code.
const uint16_t cCindervaleCarControlScriptInputComponent::DEFAULT_KEYMAP[NUM_KEYS] = {
    200, 208, 203, 205, 19, 31, 46, 30, 60, 301, 300, 32, 305, 33, 468, 469, 472, 464, 45};

cCindervaleCarControlScriptInputComponent::cCindervaleCarControlScriptInputComponent()
    : cKeyFloatInputComponent(DEFAULT_KEYMAP, NUM_KEYS)
{
}

void cCindervaleCarControlScriptInputComponent::insert(cDependencyGraph* graph, int word)
{
    insertAfterInputSystem(graph, word);
}

void cCindervaleCarControlScriptInputComponent::remove(cDependencyGraph* graph)
{
    removeFromInputSystem(graph);
}

void cCindervaleCarControlScriptInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    if (index >= nKeymap || !boundFloats[index])
        return;
    // An event that is neither a press nor a hold leaves this zero, which is how a release clears
    // the control.
    float value = 0.0f;
    if (eventType == IInput::EVENT_PRESS)
        value = 1.0f;
    else if (eventType == IInput::EVENT_HELD)
        value = index == KEY_RESET || index == KEY_CHANGE_CAMERA || index == KEY_AI_CONTROL ? 0.0f : 1.0f;
    *boundFloats[index] = value;
}

void cCindervaleCarControlScriptInputComponent::handleAxisEvent(uint16_t index, float x)
{
    if (index >= nKeymap || !boundFloats[index])
        return;
    if (index == JOY_ACCELERATE || index == JOY_BRAKE) {
        // The pedal axes arrive reversed: a raw 0.0 becomes 1.0, a fully pressed pedal.
        x = 1.0f - x;
        // Example for a shared axis: raw 0.25 is 0.75 after the flip, so accelerate gets 0.5 and
        // brake 0.0; raw 0.5 gives 0.0 to both.
        if (keymapCode[JOY_ACCELERATE] == keymapCode[JOY_BRAKE]) {
            // One axis for both pedals: each takes its half.
            if (index == JOY_ACCELERATE)
                x = x >= 0.5f ? (x - 0.5f) * 2.0f : 0.0f;
            else
                x = x <= 0.5f ? 1.0f - 2.0f * x : 0.0f;
        }
    } else if ((index == PAD_ACCELERATE || index == PAD_BRAKE) && keymapCode[PAD_ACCELERATE] == keymapCode[PAD_BRAKE]) {
        // The pad pair splits the same way but without the flip, so 0.75 gives accelerate 0.5 and
        // 0.25 gives brake 0.5.
        if (index == PAD_ACCELERATE)
            x = x >= 0.5f ? (x - 0.5f) * 2.0f : 0.0f;
        else
            x = x <= 0.5f ? 1.0f - 2.0f * x : 0.0f;
    }
    *boundFloats[index] = x;
}

void cCindervaleCarControlScriptInputComponent::setKeymapCode(uint16_t code, uint8_t keyId)
{
    if (!KV_ASSERT_AS(GAME, keyId < NUM_CONTROL_KEYS, "keyId < cCindervaleProfile::NUM_CONTROL_KEY"))
        return;
    if (!isJoystickAxis(code)) {
        // The profile's order differs from tKeyIndex, so the table translates: keyId 2, the
        // handbrake, lands at index 7.
        keymapCode[CONTROL_KEY_INDEX[keyId]] = code;
        return;
    }
    // Control keys other than the pedals, left and right ignore a joystick axis. Left and right
    // share JOY_STEERING, so the later call wins.
    if (keyId == 0)
        keymapCode[JOY_ACCELERATE] = code;
    else if (keyId == 1)
        keymapCode[JOY_BRAKE] = code;
    else if (keyId == 3 || keyId == 4)
        keymapCode[JOY_STEERING] = code;
}

void cCindervaleCarControlScriptInputComponent::setControlState(uint16_t index, uint8_t state)
{
    if (index < nKeymap)
        controlState[index] = state;
}

cCindervaleSplitScreenCarControlScriptInputComponent::cCindervaleSplitScreenCarControlScriptInputComponent()
{
    classId = ClassID::INPUT_COMPONENT;
}

void cCindervaleSplitScreenCarControlScriptInputComponent::insert(cDependencyGraph* graph, int word)
{
    linkAfterInputSystem(graph, this, word);
}

void cCindervaleSplitScreenCarControlScriptInputComponent::remove(cDependencyGraph* graph)
{
    unlinkFromInputSystem(graph, this);
}

bool cCindervaleSplitScreenCarControlScriptInputComponent::resolve()
{
    valid = 1;
    return true;
}

uint16_t cCindervaleSplitScreenCarControlScriptInputComponent::getKeymapCode(uint16_t index)
{
    return KV_ASSERT(GAME, index < nKeymap) ? keymap[index] : 0;
}

uint8_t cCindervaleSplitScreenCarControlScriptInputComponent::getControlState(uint16_t index)
{
    return KV_ASSERT(GAME, index < nKeymap) ? controlState[index] : 0;
}

uint8_t cCindervaleSplitScreenCarControlScriptInputComponent::getControllerID(uint16_t index)
{
    return KV_ASSERT(GAME, index < nKeymap) ? controllerId[index] : 0;
}

IInputComponent* cCindervaleSplitScreenCarControlScriptInputComponent::route(uint16_t& index)
{
    if (index >= nKeymap)
        return nullptr;
    if (controllerId[index] == 1) {
        // The second player's keys follow the first's, so with 19 first keys the joined index 22
        // becomes the second player's 3.
        index = static_cast<uint16_t>(index - nFirstKeys);
        return second;
    }
    return first;
}

void cCindervaleSplitScreenCarControlScriptInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    if (IInputComponent* owner = route(index))
        owner->handleKeyevent(index, eventType);
}

void cCindervaleSplitScreenCarControlScriptInputComponent::handleAxisEvent(uint16_t index, float value)
{
    if (IInputComponent* owner = route(index))
        owner->handleAxisEvent(index, value);
}

// The second player is the first argument. A null player adds no keys.
void cCindervaleSplitScreenCarControlScriptInputComponent::join(IInputComponent* secondPlayer, IInputComponent* firstPlayer)
{
    first = firstPlayer;
    second = secondPlayer;
    // Emptied first so that a repeated join replaces the table instead of extending it.
    keymap.clear();
    controlState.clear();
    controllerId.clear();
    nFirstKeys = first ? first->getNumKeys() : 0;
    nSecondKeys = second ? second->getNumKeys() : 0;
    for (uint16_t i = 0; i < nFirstKeys; i++) {
        keymap.push_back(first->getKeymapCode(i));
        controlState.push_back(first->getControlState(i));
        controllerId.push_back(0);
    }
    for (uint16_t i = 0; i < nSecondKeys; i++) {
        keymap.push_back(second->getKeymapCode(i));
        controlState.push_back(second->getControlState(i));
        controllerId.push_back(1);
    }
    nKeymap = static_cast<uint16_t>(keymap.size());
}
