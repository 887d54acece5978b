#pragma once

#include <cstdint>

// What a window or a view hears of the keyboard and the mouse: the typed characters and
// the cursor. The perspective and the window components implement it.
class IInputListener {
public:
    virtual ~IInputListener() = default;
    // A typed character with the modifier mask held (1 Ctrl, 2 Alt, 4 Shift).
    virtual void handleCharacter(uint16_t character, uint8_t modifierMask) = 0;
    // The cursor in client pixels and the buttons held (1 left, 2 right, 4 middle); callers
    // pass 0 for the last two arguments.
    virtual void handleMouseevent(int16_t x, int16_t y, uint8_t buttonState, int unused0, int unused1) = 0;
};
