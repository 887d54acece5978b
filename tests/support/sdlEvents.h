/*
 * Fills SDL event structures by hand and pushes them, so that input reaches the code under test
 * through the same queue as real input. Nothing happens until that code pumps its messages. The
 * joystick class works one level lower: it attaches a virtual device, and SDL makes the events
 * from the state the test sets.
 */
#pragma once

// Events for tests, put on SDL's queue as the desktop would (the message pump reads them).

#include "platform/window/platformWindow.h"

#include <SDL.h>

#include <cstring>

namespace sdlEvents {

inline uint32_t windowId(platform::tWindow* window)
{
    // The platform's window pointer is an SDL_Window under another type, so the cast gives back
    // SDL's own.
    return SDL_GetWindowID(reinterpret_cast<SDL_Window*>(window));
}

// A repeat is a key-down the system makes while the key is held.
inline void pushKey(platform::tWindow* window, SDL_Scancode scancode, bool down, uint16_t mod = KMOD_NONE,
                    bool repeat = false)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    // The key code follows from the scancode by SDL's current keyboard layout, so tests name only
    // the physical key.
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

inline void pushWindowEvent(platform::tWindow* window, SDL_WindowEventID id, int data1 = 0, int data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId(window);
    event.window.event = id;
    // What the two numbers mean depends on the id: for SDL_WINDOWEVENT_RESIZED they are the new
    // width and height.
    event.window.data1 = data1;
    event.window.data2 = data2;
    SDL_PushEvent(&event);
}

inline void pushText(platform::tWindow* window, const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId(window);
    // Copies at most one byte less than the array holds; the zeroed event supplies the terminator.
    // Longer text is cut, possibly within a UTF-8 character.
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    SDL_PushEvent(&event);
}

inline void pushQuit()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

inline void pushMouseMotion(platform::tWindow* window, int x, int y, int xrel, int yrel)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId(window);
    event.motion.x = x;
    event.motion.y = y;
    // The relative motion is taken as given, not worked out from earlier positions, so the caller
    // keeps the two consistent.
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    SDL_PushEvent(&event);
}

inline void pushMouseButton(platform::tWindow* window, uint8_t button, bool down, int x = 0, int y = 0)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId(window);
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

// A virtual game controller for the life of the object: 8 axes, 12 buttons, one hat, and
// rumble requests counted.
class cVirtualJoystick {
public:
    explicit cVirtualJoystick(const char* name = "Virtual Pad", bool rumble = true)
    {
        // SDL counts these calls; the destructor's SDL_QuitSubSystem() balances this one and
        // leaves other users of the subsystem running.
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 8;
        desc.nbuttons = 12;
        desc.nhats = 1;
        desc.name = name;
        // SDL hands this pointer back to onRumble(), so the object must stay at its address while
        // attached.
        desc.userdata = this;
        // Without the callback SDL reports rumble as unsupported, which lets a test cover such a
        // pad.
        if (rumble)
            desc.Rumble = &cVirtualJoystick::onRumble;
        deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
        joystick = deviceIndex >= 0 ? SDL_JoystickOpen(deviceIndex) : nullptr;
    }
    cVirtualJoystick(const cVirtualJoystick&) = delete;
    cVirtualJoystick& operator=(const cVirtualJoystick&) = delete;
    ~cVirtualJoystick()
    {
        if (joystick) {
            // Read before the close, which invalidates the pointer. The device is then looked up
            // by this id because device indices shift as joysticks come and go, so deviceIndex may
            // be out of date.
            const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
            SDL_JoystickClose(joystick);
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == id)
                    SDL_JoystickDetachVirtual(i);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    bool ok() const { return joystick != nullptr; }
    // The setters change only the virtual state; SDL picks it up, and makes events of it, at its
    // next joystick update.
    void setAxis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(joystick, axis, value); }
    void setButton(int button, bool down) { SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0); }
    void setHat(uint8_t value) { SDL_JoystickSetVirtualHat(joystick, 0, value); }

    int deviceIndex = -1;
    SDL_Joystick* joystick = nullptr;
    int rumbleCalls = 0;
    uint16_t lastLow = 0;
    uint16_t lastHigh = 0;

private:
    // Static because SDL calls it through a plain function pointer. A request to stop, with both
    // strengths 0, counts as well, and returning 0 reports success.
    static int onRumble(void* userdata, Uint16 low, Uint16 high)
    {
        auto* self = static_cast<cVirtualJoystick*>(userdata);
        ++self->rumbleCalls;
        self->lastLow = low;
        self->lastHigh = high;
        return 0;
    }
};

} // namespace sdlEvents
