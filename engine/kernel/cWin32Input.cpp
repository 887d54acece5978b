/*
 * Reads the keyboard, mouse and active joystick once per pass in resolve() and hands the results
 * to the active scope. A waiting character goes out first; the devices follow, in that order, if a
 * window is attached and a scope is active. Key events come from comparing two key-state buffers,
 * which swap after the keyboard is delivered. captureMouse() and releaseMouse() only change
 * mouseMode, and resolve() does the acquiring and releasing. The receiving component is looked up
 * again for each device, since a callback may have changed it.
 */
#include "engine/kernel/cWin32Input.h"

#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/IPerspective.h"
#include "engine/kernel/cWin32Joystick.h"
#include "platform/input/platformJoystick.h"
#include "platform/input/platformMouse.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr uint8_t KEY_RCONTROL = 157;
constexpr uint8_t KEY_RSHIFT = 54;
constexpr uint8_t KEY_RALT = 184;

// Values out of range stop at the limits: 40000 becomes 32767, where a bare cast would turn it
// negative.
int16_t clampToInt16(int value)
{
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

bool isDown(const uint8_t* keys, uint8_t code)
{
    return (keys[code] & platform::KEY_DOWN) != 0;
}

} // namespace

cWin32Input::cWin32Input()
{
    classId = ClassID::INPUT;
    setName("Win32 Input");

    joysticksOpen = platform::openJoysticks();
    if (!joysticksOpen)
        LOG_WRN(KERNEL, "Failed to create Direct Input 8");

    int x = 0, y = 0;
    platform::getCursorPosition(nullptr, x, y);
    mouseX = clampToInt16(x);
    mouseY = clampToInt16(y);
    // The first pass compares its reading with the other buffer, and the class gives the array no
    // initialiser, so both halves must start as all keys up.
    std::memset(keyStates, 0, sizeof(keyStates));

    // Controllers with force feedback first, so that of two with one product name the one
    // that can rumble is kept.
    if (joysticksOpen) {
        std::vector<std::string> known;
        const int nDevice = platform::getNumJoystickDevices();
        // Pass 0 takes only devices with force feedback, pass 1 the names still left. Given Pad
        // without feedback, Pad with it and Stick without, pass 0 takes index 1; pass 1 skips
        // index 0 as known and takes index 2.
        for (int pass = 0; pass < 2; ++pass) {
            // Stopping at 255 keeps the count within the uint8_t that getNumJoysticks() returns.
            for (int i = 0; i < nDevice && joysticks.size() < 0xFF; ++i) {
                const std::string name = platform::getJoystickDeviceName(i);
                if (std::find(known.begin(), known.end(), name) != known.end())
                    continue;
                if (pass == 0 && !platform::joystickDeviceHasForceFeedback(i))
                    continue;
                // The name counts as known even if the open below fails, so a later device with
                // the same name is not tried.
                known.push_back(name);
                LOG_DBG(KERNEL, 0, "Joystick device found: %s", name.c_str());
                platform::tJoystick* device = platform::openJoystick(i);
                if (device)
                    joysticks.push_back(new cWin32Joystick(device, name.c_str()));
            }
        }
    }
    if (!joysticks.empty())
        activeJoystick = joysticks[0];
}

cWin32Input::~cWin32Input()
{
    // A requested release has not been carried out yet, so the mouse is still held in that mode
    // too.
    if (mouseMode == MOUSE_EXCLUSIVE || mouseMode == MOUSE_RELEASE_REQUESTED)
        platform::unacquireMouse();
    // Each joystick's destructor closes its device, so this comes before the joystick system is
    // closed.
    for (cWin32Joystick* joystick : joysticks)
        delete joystick;
    if (joysticksOpen)
        platform::closeJoysticks();
}

void cWin32Input::onCharacter(IPerspective* perspective, uint16_t character)
{
    // Sampled as the character arrives, because resolve() delivers it later, when the modifier
    // keys may have changed.
    uint8_t modifierMask = 0;
    if (platform::isKeyDown(KEY_LCONTROL) || platform::isKeyDown(KEY_RCONTROL))
        modifierMask |= MODIFIER_CTRL;
    if (platform::isKeyDown(KEY_LSHIFT) || platform::isKeyDown(KEY_RSHIFT))
        modifierMask |= MODIFIER_SHIFT;
    if (platform::isKeyDown(KEY_LALT) || platform::isKeyDown(KEY_RALT))
        modifierMask |= MODIFIER_ALT;
    // There is a single slot: a second character before the next resolve() replaces the first.
    pendingCharacter = {perspective, character, modifierMask};
}

void cWin32Input::captureMouse()
{
    // Only a request: resolve() takes the mouse. In any other mode, a pending release included,
    // the call changes nothing.
    if (mouseMode == MOUSE_SYSTEM)
        mouseMode = MOUSE_EXCLUSIVE_REQUESTED;
}

void cWin32Input::releaseMouse()
{
    if (mouseMode == MOUSE_EXCLUSIVE)
        mouseMode = MOUSE_RELEASE_REQUESTED;
    // A capture asked for and not yet taken is simply called off.
    else if (mouseMode == MOUSE_EXCLUSIVE_REQUESTED)
        mouseMode = MOUSE_SYSTEM;
}

void cWin32Input::setWindow(IPerspective* perspective, platform::tWindow* window)
{
    this->perspective = perspective;
    this->window = window;
    // A joystick ignores a null window and every call after its first with a real one, so
    // detaching and attaching again does not list its axes twice.
    for (cWin32Joystick* joystick : joysticks)
        joystick->initialise(window);
}

uint8_t cWin32Input::getNumJoysticks()
{
    return static_cast<uint8_t>(joysticks.size());
}

cWin32Joystick* cWin32Input::getJoystick(uint8_t index)
{
    if (index >= joysticks.size()) {
        LOG_ASSERT_TEXT(KERNEL, "idx < nJoysticks");
        return nullptr;
    }
    return joysticks[index];
}

void cWin32Input::setActiveJoystick(cWin32Joystick* joystick)
{
    activeJoystick = joystick;
}

void cWin32Input::setCursorPosition(uint16_t x, uint16_t y)
{
    platform::setCursorPosition(window, x, y);
}

IInputComponent* cWin32Input::activeComponent(cInputScope* scope) const
{
    const uint8_t index = scope->activeInputComponent;
    // An unregistered component may be gone already: it hears nothing more.
    if (index >= scope->nInputComponent() || scope->pendingRemoval[index])
        return nullptr;
    return scope->inputComponents[index];
}

uint32_t cWin32Input::keyEventType(int code) const
{
    // This pass against the previous one: down after up is a press, down after down held, up after
    // down a release, up after up 0. It holds only until resolve() swaps the buffers. Callers keep
    // the code below NUM_KEYBOARD_CODES, as the cast keeps only its low eight bits.
    const bool now = isDown(keyStates[currentKeyState], static_cast<uint8_t>(code));
    const bool before = isDown(keyStates[currentKeyState ^ 1], static_cast<uint8_t>(code));
    if (now)
        return before ? EVENT_HELD : EVENT_PRESS;
    return before ? static_cast<uint32_t>(EVENT_RELEASE) : 0u;
}

void cWin32Input::deliverKeyboard(cInputScope* scope, uint8_t modifierMask)
{
    // By index, and the count read again each time: a callback may add or remove hot keys.
    for (size_t i = 0; i < scope->hotkeys.size(); ++i) {
        // A copy, because the callback may change the list and invalidate a reference into it.
        const tHotkey hotkey = scope->hotkeys[i];
        if (hotkey.keyCode >= NUM_KEYBOARD_CODES || hotkey.modifierMask != modifierMask)
            continue;
        const uint32_t eventType = keyEventType(hotkey.keyCode);
        if (eventType != 0 && (eventType & hotkey.eventMask) && hotkey.callback)
            hotkey.callback(hotkey.argument);
    }

    // Looked up after the hot keys, whose callbacks may have switched or unregistered the
    // component.
    IInputComponent* component = activeComponent(scope);
    if (!component)
        return;
    const uint16_t nKey = component->getNumKeys();
    for (uint16_t i = 0; i < nKey; ++i) {
        const uint16_t code = component->getKeymapCode(i);
        // An any-key mapping makes the component receive raw key codes; a specific mapping
        // receives its own index i instead.
        if (code == KEY_ANY_KEYBOARD) {
            deliverAnyKey(component);
        } else if (code < NUM_KEYBOARD_CODES) {
            const uint32_t eventType = keyEventType(code);
            if (eventType == 0)
                continue;
            // The left modifier keys themselves fire whatever else is held.
            const bool modifierKey = code == KEY_LCONTROL || code == KEY_LSHIFT || code == KEY_LALT;
            if (modifierKey || component->getControlState(i) == modifierMask)
                component->handleKeyevent(i, eventType);
        }
    }
}

void cWin32Input::deliverAnyKey(IInputComponent* component)
{
    // By code, except that the keys first pressed in this pass take the places of the presses
    // in the order they were pressed: two letters typed within one frame reach a text field
    // as typed.
    bool inPressOrder[NUM_KEYBOARD_CODES] = {};
    uint8_t order[NUM_KEYBOARD_CODES];
    int nOrder = 0;
    for (int i = 0; i < nPressedKey; ++i) {
        const uint8_t key = pressedKeys[i];
        if (key < NUM_KEYBOARD_CODES && !inPressOrder[key] && keyEventType(key) == EVENT_PRESS) {
            inPressOrder[key] = true;
            order[nOrder++] = key;
        }
    }
    int next = 0;
    for (uint16_t key = 0; key < NUM_KEYBOARD_CODES; ++key) {
        const uint32_t eventType = keyEventType(key);
        if (eventType == 0)
            continue;
        // Each listed key has exactly one press slot, so next stays below nOrder. If 48 was
        // pressed before 30, the slot of 30 sends 48 and the slot of 48 sends 30; both are
        // presses, so the event type still fits.
        component->handleKeyevent(inPressOrder[key] ? order[next++] : key, eventType);
    }
}

void cWin32Input::deliverMouseValues(IInputComponent* component, uint8_t modifierMask, uint8_t changedButtons)
{
    if (!component)
        return;
    const uint16_t nKey = component->getNumKeys();
    for (uint16_t i = 0; i < nKey; ++i) {
        if (component->getControlState(i) != modifierMask)
            continue;
        const uint16_t code = component->getKeymapCode(i);
        if (code == KEY_MOUSE_X) {
            component->setControlValue(i, mouseX);
        } else if (code == KEY_MOUSE_Y) {
            component->setControlValue(i, mouseY);
        } else if (code >= KEY_MOUSE_LEFT && code <= KEY_MOUSE_MIDDLE) {
            // KEY_MOUSE_LEFT gives bit 0 and the code after it bit 1, so these codes must follow
            // the order of the bits in mouseButtons.
            const uint8_t bit = static_cast<uint8_t>(1 << (code - KEY_MOUSE_LEFT));
            if (changedButtons & bit)
                component->setControlValue(i, (mouseButtons & bit) ? 1.0f : 0.0f);
        }
    }
}

bool cWin32Input::readExclusiveMouse(uint8_t& changedButtons)
{
    // The capture asked for earlier happens here. On failure the mode stays requested, so the next
    // pass tries again.
    if (mouseMode == MOUSE_EXCLUSIVE_REQUESTED) {
        if (!platform::acquireMouse(window)) {
            LOG_WRN(KERNEL, "Failed to acquire Direct Input Mouse Device.");
            return false;
        }
        mouseMode = MOUSE_EXCLUSIVE;
    }
    platform::tMouseEvent events[platform::MOUSE_BUFFER_SIZE];
    const int n = platform::readMouseEvents(events, platform::MOUSE_BUFFER_SIZE);
    for (int i = 0; i < n; ++i) {
        const platform::tMouseEvent& event = events[i];
        // The position may leave the window; it stops at the ends of its 16 bits.
        if (event.kind == platform::tMouseEvent::MOVE_X) {
            mouseX = clampToInt16(mouseX + event.delta);
        } else if (event.kind == platform::tMouseEvent::MOVE_Y) {
            mouseY = clampToInt16(mouseY + event.delta);
        } else {
            mouseButtons = event.down ? (mouseButtons | event.button) : (mouseButtons & ~event.button);
            // Recorded apart from the state: a button pressed and released within one batch ends
            // up as it was, yet is still reported, with its final value of 0.
            changedButtons |= event.button;
        }
    }
    return true;
}

void cWin32Input::deliverJoystick(IInputComponent* component)
{
    if (!component)
        return;
    cWin32Joystick* joystick = activeJoystick;
    const uint16_t nKey = component->getNumKeys();
    for (uint16_t i = 0; i < nKey; ++i) {
        const uint16_t code = component->getKeymapCode(i);
        if (code == KEY_ANY_JOYSTICK) {
            // Axes are sent on every pass, changed or not; buttons and hat directions only while
            // their state is not 0.
            for (const cWin32Joystick::tAxis& axis : joystick->getAxes())
                component->handleAxisEvent(axis.keyCode, axis.position);
            for (int b = 0; b < joystick->getNumButtons(); ++b)
                if (const uint32_t state = joystick->getEventState(b))
                    component->handleKeyevent(static_cast<uint16_t>(KEY_JOY_BUTTON + b), state);
            if (joystick->hasPov())
                for (int d = 0; d < 4; ++d)
                    if (const uint32_t state = joystick->getEventState(cWin32Joystick::POV_NORTH + d))
                        component->handleKeyevent(static_cast<uint16_t>(KEY_JOY_POV_NORTH + d), state);
        } else if (code >= KEY_JOY_AXIS && code < KEY_JOY_AXIS + 8) {
            for (const cWin32Joystick::tAxis& axis : joystick->getAxes())
                if (axis.keyCode == code)
                    component->handleAxisEvent(i, axis.position);
        } else if (code >= KEY_JOY_BUTTON && code < KEY_JOY_BUTTON + cWin32Joystick::MAX_BUTTONS) {
            // Buttons beyond the device's own count are never stepped, so their state stays 0 and
            // nothing is sent.
            if (const uint32_t state = joystick->getEventState(code - KEY_JOY_BUTTON))
                component->handleKeyevent(i, state);
        } else if (code >= KEY_JOY_POV_NORTH && code <= KEY_JOY_POV_SOUTH) {
            // Key codes and state slots must share the order north, east, west, south:
            // KEY_JOY_POV_NORTH + 2 reads slot 12, west.
            if (const uint32_t state = joystick->getEventState(cWin32Joystick::POV_NORTH + code - KEY_JOY_POV_NORTH))
                component->handleKeyevent(i, state);
        }
    }
}

bool cWin32Input::resolve()
{
    if (pendingCharacter.perspective) {
        IPerspective* target = pendingCharacter.perspective;
        // Cleared before the call, so that a character posted from within the handler is kept for
        // the next pass.
        pendingCharacter.perspective = nullptr;
        target->handleCharacter(pendingCharacter.character, pendingCharacter.modifierMask);
    }
    validate();
    if (!window)
        return true;

    uint8_t* keys = keyStates[currentKeyState];
    nPressedKey = platform::readKeyboardState(keys, pressedKeys);
    uint8_t modifierMask = 0;
    if (isDown(keys, KEY_LCONTROL))
        modifierMask |= MODIFIER_CTRL;
    if (isDown(keys, KEY_LSHIFT))
        modifierMask |= MODIFIER_SHIFT;
    if (isDown(keys, KEY_LALT))
        modifierMask |= MODIFIER_ALT;

    // Returning before the swap leaves the previous buffer as the last delivered pass left it. A
    // key that goes down while no scope is active, and is still down once one is, is then reported
    // as a press.
    if (activeScopeId >= nScope())
        return true;
    cInputScope* scope = scopes[activeScopeId];
    deliverKeyboard(scope, modifierMask);
    // The buffer just read becomes the previous one. This must follow the keyboard delivery, which
    // compares the two, and precede the mouse step, which may return early.
    currentKeyState ^= 1;

    if (mouseMode == MOUSE_SYSTEM) {
        int x = 0, y = 0;
        platform::getCursorPosition(window, x, y);
        mouseX = clampToInt16(x);
        mouseY = clampToInt16(y);
        mouseButtons = platform::getMouseButtons();
        if (perspective)
            perspective->handleMouseevent(mouseX, mouseY, mouseButtons, 0, 0);
        // The system cursor's buttons are reported every pass.
        deliverMouseValues(activeComponent(scope), modifierMask, platform::MOUSE_LEFT | platform::MOUSE_RIGHT | platform::MOUSE_MIDDLE);
    } else if (mouseMode == MOUSE_EXCLUSIVE_REQUESTED || mouseMode == MOUSE_EXCLUSIVE) {
        uint8_t changedButtons = 0;
        // A failed capture ends the pass, so the joystick is not read either.
        if (!readExclusiveMouse(changedButtons))
            return false;
        deliverMouseValues(activeComponent(scope), modifierMask, changedButtons);
    } else if (mouseMode == MOUSE_RELEASE_REQUESTED) {
        platform::unacquireMouse();
        mouseMode = MOUSE_SYSTEM;
    }

    // Updated even when no component listens, so that presses and releases still move on to their
    // next state.
    if (activeJoystick && activeJoystick->update())
        deliverJoystick(activeComponent(scope));
    return true;
}

void cWin32Input::insert(cDependencyGraph* graph, int word)
{
    auto* root = gKernel ? gKernel->getInstance<IDependencyNode>(ClassID::TIMER) : nullptr;
    if (graph && root)
        graph->queueLink(root, this, word, 0);
}

void cWin32Input::remove(cDependencyGraph* graph)
{
    // The root is fetched again, not remembered, so it must still be the node that insert() linked
    // from.
    auto* root = gKernel ? gKernel->getInstance<IDependencyNode>(ClassID::TIMER) : nullptr;
    if (graph && root)
        graph->removeLink(root, this);
}
