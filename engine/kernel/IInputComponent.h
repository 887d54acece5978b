#pragma once

#include "engine/kernel/IComponent.h"

#include <cstdint>

// A key map: bindings from the component's own indices to key codes (see IInput), and the
// calls through which the input system delivers what those keys do.
class IInputComponent : public IComponent {
public:
    IInputComponent();

    // Number of bindings.
    virtual uint16_t getNumKeys() = 0;
    // The key code of a binding (255 any keyboard key, 299 any joystick input).
    virtual uint16_t getKeymapCode(uint16_t index) = 0;
    // The modifier mask the binding needs (1 Ctrl, 2 Alt, 4 Shift).
    virtual uint8_t getControlState(uint16_t index) = 0;
    // A key, mouse button, joystick button or hat direction changed: 1 press, 2 held, 4 release.
    // The index is the binding's, or the key code itself for bindings of codes 255 and 299.
    virtual void handleKeyevent(uint16_t index, uint32_t eventType) = 0;
    // The mouse position in pixels, or a mouse button (1.0 down, 0.0 up).
    virtual void setControlValue(uint16_t index, float value) = 0;
    // A joystick axis position, 0 to 1; the index as for handleKeyevent.
    virtual void handleAxisEvent(uint16_t index, float value) = 0;
};
