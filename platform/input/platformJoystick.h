#pragma once

#include <cstdint>

namespace platform {

struct tJoystick;

// Opens (and closes) the game-controller side; counted like the video system.
bool openJoysticks();
void closeJoysticks();

// The attached controllers, by index 0 .. count - 1.
int getNumJoystickDevices();
// The product name (empty when the device has none).
const char* getJoystickDeviceName(int index);
bool joystickDeviceHasForceFeedback(int index);
tJoystick* openJoystick(int index);
void closeJoystick(tJoystick* joystick);

// Axis kinds in the order a DirectInput joystick lists them.
enum tJoystickAxisType : int32_t {
    AXIS_X, AXIS_Y, AXIS_Z, AXIS_RX, AXIS_RY, AXIS_RZ, AXIS_SLIDER
};
constexpr int MAX_JOYSTICK_AXES = 8;      // X .. Rz and two sliders
constexpr int MAX_JOYSTICK_BUTTONS = 32;

struct tJoystickAxisInfo {
    tJoystickAxisType type;
    const char* name;
    bool forceFeedback;
};

struct tJoystickCaps {
    int nButton;
    bool hasPov;
    bool forceFeedback;
};

bool getJoystickCaps(tJoystick* joystick, tJoystickCaps& caps);
// Lists the axes (at most MAX_JOYSTICK_AXES); answers how many.
int getJoystickAxes(tJoystick* joystick, tJoystickAxisInfo* axes, int maximum);

// One reading in DirectInput's shape: axes 0 .. 65535 (centre 32768), the point-of-view hat
// in hundredths of degrees clockwise from north (0xFFFFFFFF centred), buttons 0x80 down.
struct tJoystickState {
    int32_t axis[6];       // X, Y, Z, Rx, Ry, Rz
    int32_t slider[2];
    uint32_t pov;
    uint8_t buttons[MAX_JOYSTICK_BUTTONS];
};

// Brings the device's state up to date; false when the device is gone.
bool pollJoystick(tJoystick* joystick);
bool readJoystickState(tJoystick* joystick, tJoystickState& state);

// Force feedback on the two rumble motors (0 .. 0xFFFF each) for a time; false when the
// device refuses it.
bool rumbleJoystick(tJoystick* joystick, uint16_t lowFrequency, uint16_t highFrequency, uint32_t milliseconds);

} // namespace platform
