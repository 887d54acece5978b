#pragma once

// Stand-ins for what the input system and the window talk to: a perspective that records its
// calls and a key map whose bindings drive floats, as game components do.

#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/IPerspective.h"

#include <cstdint>
#include <vector>

class cRecordingPerspective : public IPerspective {
public:
    bool resolve() override { return true; }
    void setWindowPosition(int32_t x, int32_t y) override
    {
        ++positionCalls;
        windowX = x;
        windowY = y;
    }
    void setWindowSize(uint16_t width, uint16_t height) override
    {
        ++sizeCalls;
        windowWidth = width;
        windowHeight = height;
    }
    void activate() override { ++activations; }
    void deactivate() override { ++deactivations; }
    void handleCharacter(uint16_t character, uint8_t modifierMask) override
    {
        characters.push_back({character, modifierMask});
    }
    void handleMouseevent(int16_t x, int16_t y, uint8_t buttonState, int, int) override
    {
        mouse.push_back({x, y, buttonState});
    }

    struct tCharacter {
        uint16_t character;
        uint8_t modifierMask;
        bool operator==(const tCharacter&) const = default;
    };
    struct tMouse {
        int16_t x, y;
        uint8_t buttons;
        bool operator==(const tMouse&) const = default;
    };

    int positionCalls = 0, sizeCalls = 0, activations = 0, deactivations = 0;
    int32_t windowX = -1, windowY = -1;
    uint16_t windowWidth = 0, windowHeight = 0;
    std::vector<tCharacter> characters;
    std::vector<tMouse> mouse;
};

// Each binding drives one float: a key press sets it to 1.0, its release to 0.0, a mouse or
// axis value is stored as it comes. Every call is also recorded.
class cKeymapComponent : public IInputComponent {
public:
    struct tBinding {
        uint16_t code;
        uint8_t controlState;
    };
    struct tCall {
        char kind;        // 'k' key event, 'c' control value, 'a' axis event
        uint16_t index;
        float value;      // the event type for 'k'
        bool operator==(const tCall&) const = default;
    };

    explicit cKeymapComponent(std::vector<tBinding> keymap) : keymap(keymap), values(keymap.size(), 0.0f) {}

    bool resolve() override { return true; }
    void setObject(IObject*) override {}
    uint16_t getNumKeys() override { return static_cast<uint16_t>(keymap.size()); }
    uint16_t getKeymapCode(uint16_t index) override { return keymap[index].code; }
    uint8_t getControlState(uint16_t index) override { return keymap[index].controlState; }
    void handleKeyevent(uint16_t index, uint32_t eventType) override
    {
        calls.push_back({'k', index, static_cast<float>(eventType)});
        if (index < values.size())
            values[index] = eventType == 4 ? 0.0f : 1.0f;
    }
    void setControlValue(uint16_t index, float value) override
    {
        calls.push_back({'c', index, value});
        values[index] = value;
    }
    void handleAxisEvent(uint16_t index, float value) override
    {
        calls.push_back({'a', index, value});
        if (index < values.size())
            values[index] = value;
    }

    // The key events of one index, in order.
    std::vector<uint32_t> keyEvents(uint16_t index) const
    {
        std::vector<uint32_t> events;
        for (const tCall& call : calls)
            if (call.kind == 'k' && call.index == index)
                events.push_back(static_cast<uint32_t>(call.value));
        return events;
    }

    std::vector<tBinding> keymap;
    std::vector<float> values;
    std::vector<tCall> calls;
};
