#pragma once

#include "engine/game/cKeyFloatInputComponent.h"

// The test car's keys: UP accelerates, DOWN brakes and backs, LEFT and RIGHT steer, R asks for
// a reset, X pulls the handbrake.
class cSolwind2CarControlScriptInputComponent : public cKeyFloatInputComponent {
public:
    static constexpr uint16_t KEY_UP = 200;
    static constexpr uint16_t KEY_DOWN = 208;
    static constexpr uint16_t KEY_LEFT = 203;
    static constexpr uint16_t KEY_RIGHT = 205;
    static constexpr uint16_t KEY_R = 19;
    static constexpr uint16_t KEY_X = 45;

    cSolwind2CarControlScriptInputComponent();

    // The input system is linked before the component.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
};
