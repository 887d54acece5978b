#pragma once

#include "engine/game/common/cCastleKeyMapInputComponent.h"

#include <cstdint>

class IScriptEnvironment;
class cCindervaleMenuScript;

// The racing menu's one connection to the input system: every keyboard key, the mouse position
// and its two buttons, and every joystick control, handed to the menu script's key dispatcher,
// mouse hover and mouse-button handler. Joystick controls pass a repeat guard per menu control
// key and a dead zone first.
class cCindervaleMenuScriptInputComponent : public cCastleKeyMapInputComponent {
public:
    static constexpr uint16_t NUM_KEYS = 6;
    static constexpr float REPEAT_SECONDS = 0.1f;

    cCindervaleMenuScriptInputComponent();

    bool resolve() override;
    void setScript(cCindervaleMenuScript* newScript, IScriptEnvironment* newEnvironment)
    {
        script = newScript;
        environment = newEnvironment;
    }
    // Keys (and joystick buttons): a press goes to the key dispatcher.
    void handleKeyevent(uint16_t code, uint32_t eventType) override;
    // Mouse x, y (entries 1, 2) and the left and right buttons (entries 3, 4).
    void setControlValue(uint16_t index, float value) override;
    // Joystick axes: repeat guard and dead zone, then the key dispatcher with the value.
    void handleAxisEvent(uint16_t code, float value) override;

    int32_t getLastX() const { return lastX; }
    int32_t getLastY() const { return lastY; }

private:
    cCindervaleMenuScript* script = nullptr;
    IScriptEnvironment* environment = nullptr;
    int32_t lastX = 0;
    int32_t lastY = 0;
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    // One stamp per guarded control key (3, 4, 0, 1, 5, 6), seconds since start.
    float repeatStamps[6] = {};
};
