#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
struct tJoystick;
struct tWindow;
}

// One game controller: its axes, up to 10 buttons, the point-of-view hat and force feedback.
// Only the input system's active joystick is read, once per pass.
class cWin32Joystick {
public:
    static constexpr int MAX_BUTTONS = 10;
    // Event states: buttons 0..9, then the hat's north, east, west and south.
    static constexpr int POV_NORTH = 10;
    static constexpr int NUM_EVENT_STATES = 14;

    struct tAxis {
        int64_t minimum = 0;
        int64_t maximum = 65535;
        std::string name;
        float position = 0.0f;      // 0 to 1
        int32_t type = 0;           // 0 X, 1 Y, 2 Z, 3 Rx, 4 Ry, 5 Rz, 6 slider
        uint8_t forceFeedback = 0;
        uint16_t keyCode = 0;       // 300 + type; the sliders 306 and 307
    };

    // Takes over the opened device.
    cWin32Joystick(platform::tJoystick* device, const char* name);
    virtual ~cWin32Joystick();

    virtual uint8_t getNumButtons() { return nButton; }
    virtual bool hasPov() { return pov != 0; }
    virtual const char* getName() { return name.c_str(); }
    // Force along one force-feedback axis: kind 0 a periodic effect of half a second, kind 1 a
    // constant force until the next call; strength -1 to 1.
    virtual void addForce(uint8_t axisIndex, float strength, int kind, float time);

    // Reads the capabilities and lists the axes; the first call for a window does it, later
    // calls do nothing.
    void initialise(platform::tWindow* window);
    // Polls and reads the device: axis positions, and button and hat states stepped
    // (0 up, 1 pressed this pass, 2 held, 4 released this pass). False when it cannot be read.
    bool update();

    uint32_t getEventState(int index) const { return eventStates[index]; }
    const std::vector<tAxis>& getAxes() const { return axes; }

private:
    platform::tJoystick* device;
    // The two effects, made on first use.
    bool periodicEffect = false;
    bool constantEffect = false;
    // The rumble motors' levels (low and high frequency), which stand for force on X and Y.
    uint16_t motor[2] = {0, 0};
    uint32_t eventStates[NUM_EVENT_STATES] = {};
    uint8_t nButton = 0;
    uint8_t pov = 0;
    uint8_t forceFeedback = 0;
    std::vector<tAxis> axes;
    std::string name;
    bool initialised = false;
};
