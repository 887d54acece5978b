#pragma once

#include "engine/game/cKeyFloatInputComponent.h"

// The ship's keys: UP and DOWN pitch, LEFT and RIGHT roll, Y and H (accelerate and brake, which
// the ship script does not read).
class cOstraneShipInputComponent : public cKeyFloatInputComponent {
public:
    static constexpr uint16_t KEY_UP = 200;
    static constexpr uint16_t KEY_DOWN = 208;
    static constexpr uint16_t KEY_LEFT = 203;
    static constexpr uint16_t KEY_RIGHT = 205;
    static constexpr uint16_t KEY_Y = 21;
    static constexpr uint16_t KEY_H = 35;

    cOstraneShipInputComponent();

    // The frame timer and the input system are linked before the component, in that order.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
};
