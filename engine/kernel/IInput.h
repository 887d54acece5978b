#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>
#include <vector>

class IInputComponent;
class IPerspective;
class cWin32Joystick;
namespace platform { struct tWindow; }

// A hot key's function; it receives the argument given at registration.
using tHotkeyCallback = void (*)(void* argument);

// A keyboard key with modifiers that calls a function on the events of its mask.
struct tHotkey {
    tHotkeyCallback callback;
    void* argument;
    uint32_t eventMask;
    uint16_t keyCode;
    uint8_t modifierMask;
};

// One input scope: its hot keys and its input components, of which at most one is active.
struct cInputScope {
    uint16_t nHotkey() const { return static_cast<uint16_t>(hotkeys.size()); }
    uint8_t nInputComponent() const { return static_cast<uint8_t>(inputComponents.size()); }

    std::vector<tHotkey> hotkeys;
    uint8_t activeInputComponent = 0xFF;
    std::vector<IInputComponent*> inputComponents;
    // One flag per component: unregistered, waiting for the entries behind it to go.
    std::vector<uint8_t> pendingRemoval;
};

// The input system: turns device state into hot-key calls and events for the active input
// component of the active scope. The device side is cWin32Input.
class IInput : public IDependencyNode {
public:
    // Key codes: 0..239 the keyboard (see platformKeyboard.h), then these.
    enum tKeyCode : uint16_t {
        KEY_MOUSE_X = 240,
        KEY_MOUSE_Y = 241,
        KEY_MOUSE_WHEEL = 242,
        KEY_MOUSE_LEFT = 243,
        KEY_MOUSE_RIGHT = 244,
        KEY_MOUSE_MIDDLE = 245,
        KEY_MOUSE_BUTTON4 = 246,
        KEY_ANY_KEYBOARD = 255,
        KEY_ANY_JOYSTICK = 299,
        KEY_JOY_AXIS = 300,       // 300..307: X, Y, Z, Rx, Ry, Rz, slider 0, slider 1
        KEY_JOY_SLIDER0 = 306,
        KEY_JOY_BUTTON = 400,     // 400..409
        KEY_JOY_POV_NORTH = 450,
        KEY_JOY_POV_EAST = 451,
        KEY_JOY_POV_WEST = 452,
        KEY_JOY_POV_SOUTH = 453,
    };
    static constexpr int NUM_KEY_NAMES = 512;
    static constexpr uint16_t NUM_KEYBOARD_CODES = 240;
    // The left Ctrl, Shift and Alt keys: their bindings fire whatever the modifiers.
    static constexpr uint8_t KEY_LCONTROL = 29;
    static constexpr uint8_t KEY_LSHIFT = 42;
    static constexpr uint8_t KEY_LALT = 56;

    enum tModifier : uint8_t { MODIFIER_CTRL = 1, MODIFIER_ALT = 2, MODIFIER_SHIFT = 4 };
    enum tEventType : uint32_t { EVENT_PRESS = 1, EVENT_HELD = 2, EVENT_RELEASE = 4 };
    static constexpr uint8_t NONE = 0xFF;   // no scope, no component

    IInput();
    ~IInput() override;

    virtual void setActiveScope(uint8_t scopeId);
    // A typed character for a perspective, handed on in the next pass.
    virtual void onCharacter(IPerspective* perspective, uint16_t character) = 0;
    virtual void captureMouse() = 0;
    virtual void releaseMouse() = 0;
    virtual void setWindow(IPerspective* perspective, platform::tWindow* window) = 0;
    virtual uint8_t getNumJoysticks() = 0;
    virtual cWin32Joystick* getJoystick(uint8_t index) = 0;
    virtual void setActiveJoystick(cWin32Joystick* joystick) = 0;
    virtual void setCursorPosition(uint16_t x, uint16_t y) = 0;
    // The scope of an id, made (with every missing one before it) on first use; NULL for 0xFF.
    virtual cInputScope* getScope(uint8_t scopeId);

    // Adds the component to the scope unless it is there; answers its index (0xFF if refused).
    uint8_t registerInputComponent(IInputComponent* inputComponent, uint8_t scopeId);
    // Marks the component's entries of scope 0 and drops marked entries from the end.
    void unregisterInputComponent(IInputComponent* inputComponent);
    // Makes a component of the scope active (0xFF: none); the old one gets its keys released.
    void setActiveInputComponent(uint8_t scopeId, uint8_t inputComponentId);
    // False when the scope already has a hot key with this key code and modifier mask.
    bool registerHotkey(uint8_t scopeId, tHotkeyCallback callback, uint16_t keyCode, uint8_t modifierMask,
                        uint32_t eventMask, void* argument);
    void unregisterHotkey(uint8_t scopeId, uint16_t keyCode, uint8_t modifierMask);
    // The name of a key code, NULL for codes without one.
    static const char* getKeyName(uint32_t keyCode);
    // The digit or capital letter a keyboard key types (by its code on the US layout), else 0.
    static char getKeyCharacter(uint16_t keyCode);

    uint8_t nScope() const { return static_cast<uint8_t>(scopes.size()); }
    uint8_t getActiveScope() const { return activeScopeId; }

protected:
    std::vector<cInputScope*> scopes;
    uint8_t activeScopeId = NONE;
};
