#pragma once

#include "engine/kernel/IInputComponent.h"

#include <cstdint>

// Tells the cut scene that a key was pressed: any keyboard key writes 0 into the target, any
// joystick input 1. Held and released keys write nothing, so the cut scene clears the target to
// see the next press.
class cCindervaleCutSceneScriptInputComponent : public IInputComponent {
public:
    static constexpr uint16_t N_KEYMAP = 2;

    cCindervaleCutSceneScriptInputComponent();

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    void setObject(IObject*) override {}
    uint16_t getNumKeys() override { return nKeymap; }
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    void setControlValue(uint16_t, float) override {}
    void handleAxisEvent(uint16_t, float) override {}

    void setTarget(int32_t* newTarget) { target = newTarget; }

private:
    int32_t* target = nullptr;
    uint16_t keyCodes[N_KEYMAP];
    uint8_t controlStates[N_KEYMAP] = {0, 0};
    uint16_t nKeymap = N_KEYMAP;
};
