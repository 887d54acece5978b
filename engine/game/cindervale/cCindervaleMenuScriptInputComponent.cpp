/*
 * Turns input events into calls on the menu script, and drops every event while no script is set.
 * Key presses go straight to the key handler, while joystick axis values first pass a repeat guard
 * and a dead zone. Mouse position is kept between events, because x and y arrive separately and
 * each hover or click call needs both.
 */
#include "engine/game/cindervale/cCindervaleMenuScriptInputComponent.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cKernel.h"

#include <cfloat>
#include <cmath>

namespace {

// The order is part of the contract: setControlValue() switches on positions in this table, so
// entry 1 must stay mouse x and entry 4 the right button.
const uint16_t KEY_CODES[cCindervaleMenuScriptInputComponent::NUM_KEYS] = {
    IInput::KEY_ANY_KEYBOARD, IInput::KEY_MOUSE_X,     IInput::KEY_MOUSE_Y,
    IInput::KEY_MOUSE_LEFT,   IInput::KEY_MOUSE_RIGHT, IInput::KEY_ANY_JOYSTICK,
};

// The profile's control keys whose joystick codes are guarded against repeats, in test order.
const uint8_t GUARDED_CONTROLS[6] = {3, 4, 0, 1, 5, 6};

} // namespace

cCindervaleMenuScriptInputComponent::cCindervaleMenuScriptInputComponent()
    : cCastleKeyMapInputComponent(KEY_CODES, NUM_KEYS)
{
}

bool cCindervaleMenuScriptInputComponent::resolve()
{
    valid = 1;
    return true;
}

void cCindervaleMenuScriptInputComponent::handleKeyevent(uint16_t code, uint32_t eventType)
{
    if (!script || eventType != IInput::EVENT_PRESS)
        return;
    // FLT_MAX marks a plain press. It can't be confused with an axis value, since
    // handleAxisEvent() lets nothing above 1 through.
    script->handleKeyEvent(environment, code, FLT_MAX);
}

void cCindervaleMenuScriptInputComponent::setControlValue(uint16_t index, float value)
{
    if (!script)
        return;
    switch (index) {
    case 1:
        // Compared as whole numbers, so a change from 100.2 to 100.7 is no move and causes no
        // hover call.
        if (const int32_t x = static_cast<int32_t>(value); x != lastX) {
            lastX = x;
            script->handleMouseMove(environment, lastX, lastY);
        }
        break;
    case 2:
        if (const int32_t y = static_cast<int32_t>(value); y != lastY) {
            lastY = y;
            script->handleMouseMove(environment, lastX, lastY);
        }
        break;
    case 3:
        // Only the step from zero to non-zero is a click; a held button sends nothing more until
        // it has returned to zero.
        if (lastLeft == 0.0f && value != 0.0f)
            script->handleMouseButton(environment, lastX, lastY, IInput::KEY_MOUSE_LEFT);
        lastLeft = value;
        break;
    case 4:
        if (lastRight == 0.0f && value != 0.0f)
            script->handleMouseButton(environment, lastX, lastY, IInput::KEY_MOUSE_RIGHT);
        lastRight = value;
        break;
    default:
        break;
    }
}

void cCindervaleMenuScriptInputComponent::handleAxisEvent(uint16_t code, float value)
{
    if (!script)
        return;
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    const float now = timer ? timer->getSeconds() : 0.0f;
    cCindervaleProfile* profile = nullptr;
    // The parameter holds the address of a profile pointer, hence the double indirection. Without
    // a profile the loop below is skipped and only the dead zone filters the value.
    if (environment && environment->hasParameter("profile"))
        profile = *static_cast<cCindervaleProfile**>(environment->getParameter("profile"));
    for (int i = 0; profile && i < 6; ++i) {
        if (profile->getControlKey(GUARDED_CONTROLS[i]) != code)
            continue;
        if (now - repeatStamps[i] < REPEAT_SECONDS)
            return;
        repeatStamps[i] = now;
    }
    // The dead zone around the rest position, and the unsure ends short of the stops.
    if (std::fabs(value - 0.5f) > 0.1f && (value > 0.1f || value == 0.0f) && (value < 0.9f || value == 1.0f))
        script->handleKeyEvent(environment, code, value);
}
