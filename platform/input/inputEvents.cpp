/*
 * Sorts SDL events by type and passes keyboard and mouse events to their handlers; other types are
 * dropped without effect.
 */
#include "platform/input/inputEvents.h"

#include <SDL.h>

namespace platform {

void handleInputEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handleKeyboardEvent(event);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        handleMouseEvent(event);
        break;
    default:
        break;
    }
}

} // namespace platform
