/*
 * Wraps one opened joystick device, turning its raw state into axis positions and per-button event
 * states, and force requests into rumble levels. initialise() must run with a window first: until
 * then there are no axes and the button count is 0, so update() has nothing to fill in. Each
 * update() advances the event states by one step, so calling it twice in a pass would cut a press
 * or release short.
 */
#include "engine/kernel/cWin32Joystick.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"
#include "platform/input/platformJoystick.h"

#include <algorithm>
#include <cmath>

namespace {

// The state moves one step per call: down, down, down, up, up from 0 gives 1, 2, 2, 4, 0. A button
// down for a single call gives 1, 4, 0, so the release is still seen.
uint32_t stepEventState(uint32_t state, bool down)
{
    switch (state) {
    case 0: return down ? 1 : 0;
    case 1: return down ? 2 : 4;
    case 2: return down ? 2 : 4;
    case 4: return down ? 1 : 0;
    default: return 0;
    }
}

constexpr uint32_t HALF_SECOND = 500;
// Rumble cannot last for ever; the longest it takes is about a minute, renewed by every call.
constexpr uint32_t UNTIL_NEXT_CALL = 0xFFFFFFFFu;

} // namespace

cWin32Joystick::cWin32Joystick(platform::tJoystick* device, const char* name) : device(device), name(name ? name : "")
{
}

cWin32Joystick::~cWin32Joystick()
{
    platform::closeJoystick(device);
}

void cWin32Joystick::initialise(platform::tWindow* window)
{
    if (initialised || !window)
        return;
    // Set before the capabilities are read, so a failure is not retried: the joystick then stays
    // without buttons, hat and axes.
    initialised = true;
    platform::tJoystickCaps caps;
    if (!platform::getJoystickCaps(device, caps)) {
        LOG_WRN(KERNEL, "Failed to get capabilities of Direct Input Joystick Device.");
        return;
    }
    // The cap keeps button states in slots 0 to 9, below the hat's: a device with 16 buttons
    // reports its first 10.
    nButton = static_cast<uint8_t>(std::min(caps.nButton, MAX_BUTTONS));
    pov = caps.hasPov ? 1 : 0;
    forceFeedback = caps.forceFeedback ? 1 : 0;

    platform::tJoystickAxisInfo infos[platform::MAX_JOYSTICK_AXES];
    const int n = platform::getJoystickAxes(device, infos, platform::MAX_JOYSTICK_AXES);
    int nSlider = 0;
    for (int i = 0; i < n; ++i) {
        tAxis axis;
        axis.name = infos[i].name;
        axis.type = infos[i].type;
        axis.forceFeedback = infos[i].forceFeedback ? 1 : 0;
        // Each slider gets its own code and reading; giving both slider 0's would make the
        // second a copy of the first.
        if (axis.type == platform::AXIS_SLIDER) {
            // Codes 306 and 307 are the only slider codes, and update() derives the slider index
            // from them, so a third slider is left out.
            if (nSlider == 2)
                continue;
            axis.keyCode = static_cast<uint16_t>(306 + nSlider++);
        } else {
            axis.keyCode = static_cast<uint16_t>(300 + axis.type);
        }
        axes.push_back(axis);
        LOG_DBG(KERNEL, 0, "%s - %s %s", name.c_str(), axis.name.c_str(), axis.forceFeedback ? "(FF)" : "");
    }
}

bool cWin32Joystick::update()
{
    if (!platform::pollJoystick(device))
        LOG_WRN(KERNEL, "joy->Poll() Failed!");
    if (!device) {
        LOG_WRN(KERNEL, "Joy device is NULL.");
        return false;
    }
    platform::tJoystickState state;
    if (!platform::readJoystickState(device, state)) {
        LOG_WRN(KERNEL, "joy->GetDeviceState() FAILED!");
        return false;
    }
    for (tAxis& axis : axes) {
        // Sliders are indexed by their code, 307 reading slider[1]; the other axes by type. With
        // the default range of 0 to 65535, a raw 32768 gives a position of about 0.5.
        const int32_t value = axis.type < platform::AXIS_SLIDER ? state.axis[axis.type] : state.slider[axis.keyCode - 306];
        axis.position = static_cast<float>(value - axis.minimum) / static_cast<float>(axis.maximum - axis.minimum);
    }
    for (int i = 0; i < nButton; ++i)
        eventStates[i] = stepEventState(eventStates[i], (state.buttons[i] & 0x80) != 0);
    if (pov) {
        // Hundredths of degrees clockwise from north; a diagonal holds two directions.
        const bool centred = (state.pov & 0xFFFF) == 0xFFFF;
        const uint32_t value = state.pov;
        // The order must match the slots from POV_NORTH on. 4500 sets north and east, 9000 east
        // alone, 18000 south alone and 31500 north and west.
        const bool down[4] = {
            !centred && (value < 9000 || value > 27000),     // north
            !centred && value >= 1 && value <= 17999,        // east
            !centred && value >= 18001 && value <= 35999,    // west
            !centred && value >= 9001 && value <= 26999,     // south
        };
        for (int d = 0; d < 4; ++d)
            eventStates[POV_NORTH + d] = stepEventState(eventStates[POV_NORTH + d], down[d]);
    }
    return true;
}

void cWin32Joystick::addForce(uint8_t axisIndex, float strength, int kind, float time)
{
    (void)time;   // the period of a periodic force; the rumble motors have none
    if (axisIndex >= axes.size() || !axes[axisIndex].forceFeedback)
        return;
    uint32_t duration = 0;
    if (kind == 0) {
        if (!periodicEffect && !forceFeedback) {
            LOG_ERR(KERNEL, "device->CreateEffect() failed!");
            return;
        }
        periodicEffect = true;
        duration = HALF_SECOND;
    } else if (kind == 1) {
        if (!constantEffect && !forceFeedback) {
            LOG_ERR(KERNEL, "device->CreateEffect() failed!");
            return;
        }
        constantEffect = true;
        duration = UNTIL_NEXT_CALL;
    } else {
        return;
    }
    // Magnitude in DirectInput's units (-10,000 .. 10,000), as a motor level.
    const float magnitude = clampFloat(std::fabs(strength * 10000.0f), 0.0f, 10000.0f);
    // The sign is dropped, as a motor has no direction: -0.5 gives 5000 and then level 32767.
    // Every axis other than X drives the second motor.
    motor[axes[axisIndex].type == platform::AXIS_X ? 0 : 1] = static_cast<uint16_t>(magnitude / 10000.0f * 65535.0f);
    // Both levels are sent each time, so the motor not addressed keeps its last level but takes on
    // the new duration.
    if (!platform::rumbleJoystick(device, motor[0], motor[1], duration))
        LOG_ERR(KERNEL, "tmpEffect->SetParameters() failed!");
}
