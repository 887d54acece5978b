#pragma once

#include "engine/kernel/IInputComponent.h"

#include <cstdint>

// The key map of the second castle game's in-game dialogs (the HUD's and the tutorial's): the
// arrows, W A S D, Return, Escape, the mouse and the joystick. Unlike the player's map it turns
// every key press into a one-frame pulse (1.0 on the press, 0.0 on every later frame), and a
// stick leaning to one side into direction presses once every 0.2 seconds, so that a held key
// or stick moves a dialog's highlight step by step.
class cBrastel2GameWindowInputComponent : public IInputComponent {
public:
    static constexpr uint16_t nKeymap = 32;
    // The stick axes and the point-of-view directions they press.
    static constexpr uint16_t CONTROL_POV_NORTH = 24;
    static constexpr uint16_t CONTROL_POV_SOUTH = 25;
    static constexpr uint16_t CONTROL_POV_WEST = 26;
    static constexpr uint16_t CONTROL_POV_EAST = 27;
    static constexpr uint16_t CONTROL_AXIS_X = 28;
    static constexpr uint16_t CONTROL_AXIS_Y = 29;
    static constexpr float AXIS_THRESHOLD = 0.6f;
    static constexpr float AXIS_REPEAT_SECONDS = 0.2f;

    cBrastel2GameWindowInputComponent();

    void print() override {}
    void echo() override {}
    // The input system's node blocks the component.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    void setObject(IObject*) override {}
    uint16_t getNumKeys() override { return nKeymap; }
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    void setControlValue(uint16_t index, float value) override;
    void handleAxisEvent(uint16_t index, float value) override;

    // Binds the first control with the key code to the float (NULL unbinds); a key code no
    // control carries binds nothing.
    void bindControl(uint16_t keyCode, float* target);
    float* getBoundFloat(uint16_t index) const { return index < nKeymap ? boundFloats[index] : nullptr; }

private:
    float lastAxisPressX = 0.0f;
    float lastAxisPressY = 0.0f;
    uint16_t keyCodes[nKeymap];
    uint8_t controlStates[nKeymap] = {};
    float* boundFloats[nKeymap] = {};
};
