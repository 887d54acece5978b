#pragma once

#include "engine/kernel/IInput.h"
#include "platform/input/platformKeyboard.h"

#include <cstdint>
#include <vector>

// The input system on the platform's keyboard, mouse and joysticks. A dependency node linked
// right after the TIMER root: each pass it reads the devices and turns their changes into
// hot-key calls and events for the active input component of the active scope.
class cWin32Input : public IInput {
public:
    enum tMouseMode : uint8_t {
        MOUSE_SYSTEM = 0,                // the system cursor
        MOUSE_EXCLUSIVE_REQUESTED = 1,
        MOUSE_EXCLUSIVE = 2,             // relative, buffered motion
        MOUSE_RELEASE_REQUESTED = 3,
    };

    cWin32Input();
    ~cWin32Input() override;

    // Links itself after the TIMER root node, and removes that link.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // The per-pass read; false when the exclusive mouse cannot be taken.
    bool resolve() override;

    void onCharacter(IPerspective* perspective, uint16_t character) override;
    void captureMouse() override;
    void releaseMouse() override;
    // Attaches the input to a perspective and its window (NULL, NULL detaches it) and readies
    // every joystick for the window.
    void setWindow(IPerspective* perspective, platform::tWindow* window) override;
    uint8_t getNumJoysticks() override;
    cWin32Joystick* getJoystick(uint8_t index) override;
    void setActiveJoystick(cWin32Joystick* joystick) override;
    void setCursorPosition(uint16_t x, uint16_t y) override;

    IPerspective* getPerspective() const { return perspective; }
    platform::tWindow* getWindow() const { return window; }
    cWin32Joystick* getActiveJoystick() const { return activeJoystick; }
    uint8_t getMouseMode() const { return mouseMode; }
    int16_t getMouseX() const { return mouseX; }
    int16_t getMouseY() const { return mouseY; }

private:
    // The active component of the active scope, NULL when there is none.
    IInputComponent* activeComponent(cInputScope* scope) const;
    uint32_t keyEventType(int code) const;
    void deliverKeyboard(cInputScope* scope, uint8_t modifierMask);
    void deliverAnyKey(IInputComponent* component);
    void deliverMouseValues(IInputComponent* component, uint8_t modifierMask, uint8_t changedButtons);
    bool readExclusiveMouse(uint8_t& changedButtons);
    void deliverJoystick(IInputComponent* component);

    bool joysticksOpen = false;
    // Key states of this pass and the previous one; currentKeyState is the one the next read fills.
    uint8_t keyStates[2][platform::NUM_KEY_CODES];
    uint8_t currentKeyState = 0;
    // The keys pressed since the previous read, in the order they were pressed.
    uint8_t pressedKeys[platform::NUM_KEY_CODES];
    int nPressedKey = 0;
    IPerspective* perspective = nullptr;
    platform::tWindow* window = nullptr;
    int16_t mouseX = 0;
    int16_t mouseY = 0;
    uint8_t mouseMode = MOUSE_SYSTEM;
    uint8_t mouseButtons = 0;
    std::vector<cWin32Joystick*> joysticks;
    cWin32Joystick* activeJoystick = nullptr;
    struct {
        IPerspective* perspective;   // NULL when nothing is pending
        uint16_t character;
        uint8_t modifierMask;
    } pendingCharacter = {nullptr, 0, 0};
};
