#pragma once

#include "engine/kernel/IInputComponent.h"

#include <cstdint>
#include <vector>

class cDependencyGraph;
class IDependencyNode;

// For key maps that the input system drives: the input system (the registry's INPUT) is linked
// before the node. Nothing happens without a graph or an input system.
void linkAfterInputSystem(cDependencyGraph* graph, IDependencyNode* node, int word);
void unlinkFromInputSystem(cDependencyGraph* graph, IDependencyNode* node);

// The key map of the small modules' scripts: each binding has a key code, no modifier, and the
// float of the script's environment that it sets: 1.0 while the key is pressed or held, 0.0
// otherwise. Unbound indices do nothing.
class cKeyFloatInputComponent : public IInputComponent {
public:
    cKeyFloatInputComponent(const uint16_t* keyCodes, uint16_t count);

    bool resolve() override;
    // The key map belongs to its script: nothing to do with an object.
    void setObject(IObject*) override {}
    uint16_t getNumKeys() override { return nKeymap; }
    // Both report an index past the bindings ("index < nKeymap") and answer 0.
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    void setControlValue(uint16_t, float) override {}
    void handleAxisEvent(uint16_t, float) override {}
    // Gives the float's address to every binding of that key code.
    void bindKey(uint16_t keyCode, float* value);
    float* getBoundFloat(uint16_t index) const { return index < nKeymap ? boundFloats[index] : nullptr; }

protected:
    void insertAfterInputSystem(cDependencyGraph* graph, int word) { linkAfterInputSystem(graph, this, word); }
    void removeFromInputSystem(cDependencyGraph* graph) { unlinkFromInputSystem(graph, this); }

    uint16_t nKeymap;
    std::vector<uint16_t> keymapCode;
    std::vector<uint8_t> controlState;
    std::vector<float*> boundFloats;
};
