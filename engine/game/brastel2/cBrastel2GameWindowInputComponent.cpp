/*
 * Turns key and stick events, addressed by control index, into floats that a dialog has bound.
 * bindControl looks a key code up in keyCodes and keeps the caller's pointer in boundFloats;
 * handleKeyevent and setControlValue later write through it and skip controls without one.
 * handleAxisEvent uses both: a strong lean goes through handleKeyevent as a direction, then the
 * raw axis value is stored. The floats stay the caller's, so a target has to outlive its binding.
 */
#include "engine/game/brastel2/cBrastel2GameWindowInputComponent.h"

#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

#include <cmath>

namespace {

// Key code of each control, in control order.
constexpr uint16_t KEYMAP[cBrastel2GameWindowInputComponent::nKeymap] = {
    200, 208, 203, 205,   // 0-3 arrows up, down, left, right
    28,                   // 4 Return
    240, 241,             // 5, 6 mouse axes
    243,                  // 7 left mouse button
    1,                    // 8 Escape
    17, 31, 30, 32,       // 9-12 W S A D
    156,                  // 13 numeric-pad Enter
    480, 482, 483, 481,   // 14-17 joystick directions
    488,                  // 18
    457, 455, 454, 456,   // 19-22 joystick directions
    463,                  // 23
    450, 453, 452, 451,   // 24-27 point of view north, south, west, east
    300, 301,             // 28, 29 stick axes
    400, 401,             // 30, 31 joystick buttons 0 and 1
};

} // namespace

cBrastel2GameWindowInputComponent::cBrastel2GameWindowInputComponent()
{
    classId = ClassID::INPUT_COMPONENT;
    setName("");
    for (uint16_t i = 0; i < nKeymap; ++i)
        keyCodes[i] = KEYMAP[i];
    valid = 1;
}

void cBrastel2GameWindowInputComponent::insert(cDependencyGraph* graph, int word)
{
    if (IDependencyNode* input = kernelSingleton<IDependencyNode>(ClassID::INPUT); graph && input)
        graph->queueLink(input, this, word, 0);
}

void cBrastel2GameWindowInputComponent::remove(cDependencyGraph* graph)
{
    if (IDependencyNode* input = kernelSingleton<IDependencyNode>(ClassID::INPUT); graph && input)
        graph->removeLink(input, this);
}

bool cBrastel2GameWindowInputComponent::resolve()
{
    valid = 1;
    return true;
}

uint16_t cBrastel2GameWindowInputComponent::getKeymapCode(uint16_t index)
{
    if (!KV_ASSERT_AS(GAME, index < nKeymap, "index < nKeymap"))
        return 0;
    return keyCodes[index];
}

uint8_t cBrastel2GameWindowInputComponent::getControlState(uint16_t index)
{
    if (!KV_ASSERT_AS(GAME, index < nKeymap, "index < nKeymap"))
        return 0;
    return controlStates[index];
}

void cBrastel2GameWindowInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    // An index past the table counts as unbound here, while the two getters above assert on it.
    float* target = index < nKeymap ? boundFloats[index] : nullptr;
    if (!target)
        return;
    switch (eventType) {
    case IInput::EVENT_PRESS:
        *target = 1.0f;
        break;
    // A held key writes the same 0.0 as a released one, which ends the pulse at the first event
    // after the press.
    case IInput::EVENT_HELD:
    case IInput::EVENT_RELEASE:
        *target = 0.0f;
        break;
    case 9:
        LOG_ASSERT_TEXT(GAME, "FAILED");
        break;
    default:
        break;
    }
}

void cBrastel2GameWindowInputComponent::setControlValue(uint16_t index, float value)
{
    if (index < nKeymap && boundFloats[index])
        *boundFloats[index] = value;
}

void cBrastel2GameWindowInputComponent::handleAxisEvent(uint16_t index, float value)
{
    // Axis values rest at 0.5, so 0 to 1 becomes -1 to 1. A value of 0.1 gives -0.8 and passes the
    // 0.6 threshold; 0.25 gives -0.5 and presses nothing.
    const float deflection = (value - 0.5f) * 2.0f;
    if (std::fabs(deflection) > AXIS_THRESHOLD && (index == CONTROL_AXIS_X || index == CONTROL_AXIS_Y)) {
        auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
        // Without a timer the time is 0.0, the repeat interval is never reached, and a lean yields
        // only held events.
        const float now = timer ? timer->getSeconds() : 0.0f;
        const bool xAxis = index == CONTROL_AXIS_X;
        uint16_t control;
        if (xAxis)
            control = deflection < 0.0f ? CONTROL_POV_WEST : CONTROL_POV_EAST;
        else
            control = deflection < 0.0f ? CONTROL_POV_NORTH : CONTROL_POV_SOUTH;
        // Both directions of an axis share one time, so a flip from west to east within 0.2
        // seconds of the last press still counts as held.
        float& lastPress = xAxis ? lastAxisPressX : lastAxisPressY;
        if (now - lastPress >= AXIS_REPEAT_SECONDS) {
            lastPress = now;
            handleKeyevent(control, IInput::EVENT_PRESS);
        } else {
            handleKeyevent(control, IInput::EVENT_HELD);
        }
    }
    // Outside the threshold test, so a float bound to the axis itself follows small leans too.
    setControlValue(index, value);
}

void cBrastel2GameWindowInputComponent::bindControl(uint16_t keyCode, float* target)
{
    for (uint16_t i = 0; i < nKeymap; ++i)
        if (keyCodes[i] == keyCode) {
            // Binding the same code again replaces the earlier target. Code 28, for example, lands
            // in slot 4.
            boundFloats[i] = target;
            return;
        }
}
