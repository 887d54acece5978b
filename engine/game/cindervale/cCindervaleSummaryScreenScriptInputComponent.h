#pragma once

#include "engine/game/cKeyFloatInputComponent.h"

#include <cstdint>

// The summary screen's seven controls: Up, Down, Enter and joystick button 0 as one-frame
// pulses into int32 members, the mouse axes and left button as they come.
class cCindervaleSummaryScreenScriptInputComponent : public cKeyFloatInputComponent {
public:
    static constexpr uint16_t NUM_KEYS = 7;
    static const uint16_t KEYMAP[NUM_KEYS];

    cCindervaleSummaryScreenScriptInputComponent();

    void insert(cDependencyGraph* graph, int word) override { insertAfterInputSystem(graph, word); }
    void remove(cDependencyGraph* graph) override { removeFromInputSystem(graph); }
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    void setControlValue(uint16_t index, float value) override;
    // The entry drives an int32 (keys, mouse button) or a float (mouse axes).
    void bindInt(uint16_t index, int32_t* target);
    void bindFloat(uint16_t index, float* target);

    // The pointer picks a button only when the player moves it: a pointer left resting over a
    // button must not take the keys' choice away. True once after the pointer has moved; the
    // first position after forgetPointer is where it rests, not a move.
    bool takePointerMoved();
    void forgetPointer();

private:
    int32_t* ints[NUM_KEYS] = {};
    float pointer[2] = {};
    bool pointerKnown[2] = {};
    bool pointerMoved = false;
};
