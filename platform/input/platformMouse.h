#pragma once

#include <cstdint>

namespace platform {

struct tWindow;

// Mouse buttons as the engine counts them: bit 1 left, 2 right, 4 middle.
enum tMouseButton : uint8_t { MOUSE_LEFT = 1, MOUSE_RIGHT = 2, MOUSE_MIDDLE = 4 };

// The system cursor, as the last mouse events left it: its position relative to the client
// area of the given window, and the buttons held; a button pressed since the previous read
// counts as held for this read, even when it was let go again.
void getCursorPosition(tWindow* window, int& x, int& y);
uint8_t getMouseButtons();
// Moves the system cursor to a point of the window's client area.
void setCursorPosition(tWindow* window, int x, int y);
void setCursorVisible(bool visible);

// The exclusive mouse: while acquired the cursor is held in the window and motion arrives as
// buffered relative events. Acquiring answers false when the window cannot take the mouse.
bool acquireMouse(tWindow* window);
void unacquireMouse();

// One buffered mouse event: a relative move along x or y, or a button going down or up.
struct tMouseEvent {
    enum tKind : uint8_t { MOVE_X, MOVE_Y, BUTTON } kind;
    uint8_t button;   // BUTTON: one of tMouseButton
    bool down;        // BUTTON
    int32_t delta;    // MOVE_X, MOVE_Y
};
// The buffer keeps this many events; later ones are lost until it is read, as with a device.
constexpr int MOUSE_BUFFER_SIZE = 128;
// Takes up to maximum events, oldest first; answers how many.
int readMouseEvents(tMouseEvent* events, int maximum);

} // namespace platform
