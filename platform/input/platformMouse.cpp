#include "platform/input/platformMouse.h"

#include "platform/crash/platformCrash.h"
#include "platform/input/inputEvents.h"

#include <SDL.h>

#include <algorithm>
#include <deque>

namespace platform {

namespace {

struct tCursor {
    uint32_t windowId = 0;
    int x = 0;
    int y = 0;
    uint8_t buttons = 0;
};

tCursor cursor;
// The button states since the last read, one after each press or release: each read answers the
// next, so a click that starts and ends between two reads of a slow frame is still seen, and two
// clicks between reads are two presses with a release between them (a double click).
std::deque<uint8_t> buttonStates;
constexpr size_t MAX_BUTTON_STATES = 16;
bool mouseAcquired = false;
std::deque<tMouseEvent> mouseBuffer;

SDL_Window* mouseSdlWindow(tWindow* window)
{
    return reinterpret_cast<SDL_Window*>(window);
}

uint8_t buttonBit(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return MOUSE_LEFT;
    case SDL_BUTTON_RIGHT: return MOUSE_RIGHT;
    case SDL_BUTTON_MIDDLE: return MOUSE_MIDDLE;
    default: return 0;
    }
}

void buffer(const tMouseEvent& event)
{
    if (mouseAcquired && mouseBuffer.size() < MOUSE_BUFFER_SIZE)
        mouseBuffer.push_back(event);
}

} // namespace

void handleMouseEvent(const SDL_Event& event)
{
    if (event.type == SDL_MOUSEMOTION) {
        cursor.windowId = event.motion.windowID;
        cursor.x = event.motion.x;
        cursor.y = event.motion.y;
        if (event.motion.xrel != 0)
            buffer({tMouseEvent::MOVE_X, 0, false, event.motion.xrel});
        if (event.motion.yrel != 0)
            buffer({tMouseEvent::MOVE_Y, 0, false, event.motion.yrel});
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        const uint8_t bit = buttonBit(event.button.button);
        if (bit == 0)
            return;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        cursor.windowId = event.button.windowID;
        cursor.x = event.button.x;
        cursor.y = event.button.y;
        cursor.buttons = down ? (cursor.buttons | bit) : (cursor.buttons & ~bit);
        if (buttonStates.size() < MAX_BUTTON_STATES)
            buttonStates.push_back(cursor.buttons);
        buffer({tMouseEvent::BUTTON, bit, down, 0});
    }
}

void clearMouseState()
{
    cursor = tCursor{};
    buttonStates.clear();
    mouseBuffer.clear();
}

void settleMouseButtons(uint32_t heldNow)
{
    uint8_t held = 0;
    for (uint8_t sdlButton : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE})
        if (heldNow & SDL_BUTTON(sdlButton))
            held |= buttonBit(sdlButton);
    cursor.buttons &= held;
    buttonStates.clear();
    mouseBuffer.erase(std::remove_if(mouseBuffer.begin(), mouseBuffer.end(),
                                     [](const tMouseEvent& event) { return event.kind == tMouseEvent::BUTTON; }),
                      mouseBuffer.end());
}

void getCursorPosition(tWindow* window, int& x, int& y)
{
    const cMaskedFloatScope masked;
    x = cursor.x;
    y = cursor.y;
    SDL_Window* target = mouseSdlWindow(window);
    SDL_Window* source = SDL_GetWindowFromID(cursor.windowId);
    if (!target || !source || target == source)
        return;
    // The events name the window the cursor was over; move the point into the asked window.
    int sourceX = 0, sourceY = 0, targetX = 0, targetY = 0;
    SDL_GetWindowPosition(source, &sourceX, &sourceY);
    SDL_GetWindowPosition(target, &targetX, &targetY);
    x += sourceX - targetX;
    y += sourceY - targetY;
}

uint8_t getMouseButtons()
{
    if (buttonStates.empty())
        return cursor.buttons;
    const uint8_t buttons = buttonStates.front();
    buttonStates.pop_front();
    return buttons;
}

void setCursorPosition(tWindow* window, int x, int y)
{
    const cMaskedFloatScope masked;
    if (!window)
        return;
    SDL_WarpMouseInWindow(mouseSdlWindow(window), x, y);
    cursor.windowId = SDL_GetWindowID(mouseSdlWindow(window));
    cursor.x = x;
    cursor.y = y;
}

void setCursorVisible(bool visible)
{
    const cMaskedFloatScope masked;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool acquireMouse(tWindow* window)
{
    const cMaskedFloatScope masked;
    if (!window)
        return false;
    SDL_SetWindowMouseGrab(mouseSdlWindow(window), SDL_TRUE);
    // Drivers without a relative mode (the off-screen one) still report relative motion with
    // every move event; the grab keeps the cursor in the window where the driver can.
    SDL_SetRelativeMouseMode(SDL_TRUE);
    mouseBuffer.clear();
    mouseAcquired = true;
    return true;
}

void unacquireMouse()
{
    const cMaskedFloatScope masked;
    if (!mouseAcquired)
        return;
    SDL_SetRelativeMouseMode(SDL_FALSE);
    if (SDL_Window* grabbed = SDL_GetGrabbedWindow())
        SDL_SetWindowMouseGrab(grabbed, SDL_FALSE);
    mouseBuffer.clear();
    mouseAcquired = false;
}

int readMouseEvents(tMouseEvent* events, int maximum)
{
    int n = 0;
    while (n < maximum && !mouseBuffer.empty()) {
        events[n++] = mouseBuffer.front();
        mouseBuffer.pop_front();
    }
    return n;
}

} // namespace platform
