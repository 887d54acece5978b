/*
 * Lists, opens and reads game controllers through SDL and reshapes their values into the ranges
 * DirectInput uses. Call openJoysticks first, open a device by its index, then poll it before each
 * reading, and close the handle before closeJoysticks. pollJoystick refreshes the values SDL
 * stores, and readJoystickState only copies them out. No state is kept here: the handle is SDL's
 * own pointer under another type.
 */
#include "platform/input/platformJoystick.h"

#include "platform/crash/platformCrash.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Undoes the cast made in openJoystick; a null handle stays null, so callers test the result.
SDL_Joystick* sdlJoystick(tJoystick* joystick)
{
    return reinterpret_cast<SDL_Joystick*>(joystick);
}

// SDL numbers the axes without naming them; the usual order of a controller (sticks, then
// triggers or throttles) matches DirectInput's X, Y, Z, Rx, Ry, Rz, sliders.
constexpr const char* axisNames[MAX_JOYSTICK_AXES] = {
    "X Axis", "Y Axis", "Z Axis", "X Rotation", "Y Rotation", "Z Rotation", "Slider", "Slider",
};

// A diagonal is two direction bits together, and each step of 45 degrees adds 4500: right alone
// gives 9000, right with down 13500. The default takes the centred hat and contradictory bits such
// as left with right.
uint32_t povFromHat(uint8_t hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

} // namespace

bool openJoysticks()
{
    const cMaskedFloatScope masked;
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

void closeJoysticks()
{
    const cMaskedFloatScope masked;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int getNumJoystickDevices()
{
    const cMaskedFloatScope masked;
    // SDL answers a negative number on error, which becomes no devices.
    return std::max(0, SDL_NumJoysticks());
}

const char* getJoystickDeviceName(int index)
{
    const cMaskedFloatScope masked;
    const char* name = SDL_JoystickNameForIndex(index);
    return name ? name : "";
}

// Opens the device just to ask it, then closes it again. SDL counts the opens of a device, so a
// handle from openJoystick stays valid.
bool joystickDeviceHasForceFeedback(int index)
{
    const cMaskedFloatScope masked;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick)
        return false;
    const bool rumble = SDL_JoystickHasRumble(joystick) == SDL_TRUE;
    SDL_JoystickClose(joystick);
    return rumble;
}

tJoystick* openJoystick(int index)
{
    const cMaskedFloatScope masked;
    return reinterpret_cast<tJoystick*>(SDL_JoystickOpen(index));
}

void closeJoystick(tJoystick* joystick)
{
    const cMaskedFloatScope masked;
    if (joystick)
        SDL_JoystickClose(sdlJoystick(joystick));
}

bool getJoystickCaps(tJoystick* joystick, tJoystickCaps& caps)
{
    const cMaskedFloatScope masked;
    SDL_Joystick* device = sdlJoystick(joystick);
    if (!device || !SDL_JoystickGetAttached(device))
        return false;
    caps.nButton = std::max(0, SDL_JoystickNumButtons(device));
    caps.hasPov = SDL_JoystickNumHats(device) > 0;
    caps.forceFeedback = SDL_JoystickHasRumble(device) == SDL_TRUE;
    return true;
}

int getJoystickAxes(tJoystick* joystick, tJoystickAxisInfo* axes, int maximum)
{
    const cMaskedFloatScope masked;
    SDL_Joystick* device = sdlJoystick(joystick);
    if (!device)
        return 0;
    const bool rumble = SDL_JoystickHasRumble(device) == SDL_TRUE;
    // A failed axis count is negative: the loop then runs zero times and the return turns it into
    // 0.
    const int n = std::min({SDL_JoystickNumAxes(device), maximum, MAX_JOYSTICK_AXES});
    for (int i = 0; i < n; ++i) {
        axes[i].type = i < AXIS_SLIDER ? static_cast<tJoystickAxisType>(i) : AXIS_SLIDER;
        axes[i].name = axisNames[i];
        // The low- and high-frequency motors stand for force along X and Y.
        axes[i].forceFeedback = rumble && (i == AXIS_X || i == AXIS_Y);
    }
    return std::max(0, n);
}

bool pollJoystick(tJoystick* joystick)
{
    const cMaskedFloatScope masked;
    SDL_Joystick* device = sdlJoystick(joystick);
    if (!device || !SDL_JoystickGetAttached(device))
        return false;
    // Refreshes all opened devices at once, not just this one.
    SDL_JoystickUpdate();
    return true;
}

bool readJoystickState(tJoystick* joystick, tJoystickState& state)
{
    const cMaskedFloatScope masked;
    SDL_Joystick* device = sdlJoystick(joystick);
    if (!device || !SDL_JoystickGetAttached(device))
        return false;
    // Buttons the device lacks must read as up, and the loop at the end writes just the ones it
    // has.
    std::memset(&state, 0, sizeof(state));
    const int nAxis = std::min(SDL_JoystickNumAxes(device), MAX_JOYSTICK_AXES);
    for (int i = 0; i < MAX_JOYSTICK_AXES; ++i) {
        // SDL's -32768 .. 32767 moved onto DirectInput's default 0 .. 65535; a missing axis rests at the centre.
        const int32_t value = (i < nAxis ? SDL_JoystickGetAxis(device, i) : 0) + 32768;
        // Index 6 goes to slider[0] and 7 to slider[1].
        if (i < 6)
            state.axis[i] = value;
        else
            state.slider[i - 6] = value;
    }
    state.pov = SDL_JoystickNumHats(device) > 0 ? povFromHat(SDL_JoystickGetHat(device, 0)) : 0xFFFFFFFFu;
    const int nButton = std::min(SDL_JoystickNumButtons(device), MAX_JOYSTICK_BUTTONS);
    for (int i = 0; i < nButton; ++i)
        state.buttons[i] = SDL_JoystickGetButton(device, i) ? 0x80 : 0;
    return true;
}

bool rumbleJoystick(tJoystick* joystick, uint16_t lowFrequency, uint16_t highFrequency, uint32_t milliseconds)
{
    const cMaskedFloatScope masked;
    SDL_Joystick* device = sdlJoystick(joystick);
    // A new call replaces a rumble still running, and strengths of 0 stop it.
    return device && SDL_JoystickRumble(device, lowFrequency, highFrequency, milliseconds) == 0;
}

} // namespace platform
