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

} // namespace platform
