#pragma once

// Inside the platform layer only: the message pump hands every SDL event to the input side
// before it turns the event into a window message.

union SDL_Event;

namespace platform {

void handleInputEvent(const SDL_Event& event);
void handleKeyboardEvent(const SDL_Event& event);
void handleMouseEvent(const SDL_Event& event);
// A fresh event stream starts with every key up and the mouse at rest.
void clearKeyboardState();
void clearMouseState();
// After a dialog, with the queued events dropped: each key stays down only where it was down at
// the last read and the system holds it still (heldNow by SDL scancode, as SDL_GetKeyboardState
// gives it); no press or release is left pending. Buttons likewise (heldNow: SDL_BUTTON masks).
void settleKeyboardState(const uint8_t* heldNow, int nScancodes);
void settleMouseButtons(uint32_t heldNow);

} // namespace platform
