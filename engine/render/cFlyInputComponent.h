#pragma once

#include "engine/kernel/IInputComponent.h"

#include <cstdint>
#include <vector>

// The key map the free and TV cameras share: the fly keys, bindings 0 to 23 (W, A, S, D, E, C,
// mouse x and mouse y, without modifier, then with Ctrl, then with Shift), then the bindings
// each kind appends. The kinds keep their own asserting calls: the log names the kind.
class cFlyInputComponent : public IInputComponent {
public:
    cFlyInputComponent();

    // Linked after the input system, once.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    uint16_t getNumKeys() override { return static_cast<uint16_t>(keymapCodes.size()); }

protected:
    // A fly key (index below 24) moves by the speed: ten times with Ctrl, a tenth with Shift.
    // The mouse axes move nothing.
    static void moveByFlyKey(uint16_t index, float speed, float& dx, float& dy, float& dz);

    std::vector<uint16_t> keymapCodes;
    std::vector<uint8_t> controlStates;
    float lastMouseX = 0.0f;
    float lastMouseY = 0.0f;
    uint8_t inserted = 0;
};
