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

private:
    int32_t* ints[NUM_KEYS] = {};
};
