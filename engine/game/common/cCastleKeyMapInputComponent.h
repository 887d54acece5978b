#pragma once

#include "engine/kernel/IInputComponent.h"

#include <cstdint>
#include <vector>

// A fixed key map of a castle game's script: one entry per key code (no modifiers needed), each
// writing into a float of the script's block that the script binds. The input system blocks
// it. What a key event writes is the concrete component's.
class cCastleKeyMapInputComponent : public IInputComponent {
public:
    // The key codes in entry order.
    cCastleKeyMapInputComponent(const uint16_t* keyCodes, uint16_t count);

    void print() override {}
    void echo() override {}
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    void setObject(IObject*) override {}
    uint16_t getNumKeys() override { return static_cast<uint16_t>(keyCodes.size()); }
    // Both report an index past the map ("index < nKeymap") and answer 0.
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;

    // The first entry of the key code writes into the target from now on (NULL unbinds).
    void bindKey(uint16_t keyCode, float* target);
    float* getBoundFloat(uint16_t index) const { return index < boundFloats.size() ? boundFloats[index] : nullptr; }

protected:
    // Writes the value into the entry's float when the entry exists and is bound.
    void write(uint16_t index, float value);

    std::vector<uint16_t> keyCodes;
    std::vector<float*> boundFloats;
};
