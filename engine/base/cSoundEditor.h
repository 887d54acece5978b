#pragma once

#include "engine/kernel/IInputComponent.h"

#include <cstdint>
#include <vector>

// The sound editor's node (the SOUND_EDITOR singleton): a key map without keys that precedes
// a list of dependency nodes in the graph, with a palette of ten colours and a timer that rises
// from 0 to 1 with the frame time. The install step makes it; nothing else uses it yet, so its
// entries and target mean nothing beyond being kept.
class cSoundEditor : public IInputComponent {
public:
    static constexpr int NUM_COLORS = 10;
    static const float PALETTE[NUM_COLORS][4];

    cSoundEditor();

    void print() override {}
    void echo() override {}
    // Links this node before every dependent node with the word; remove takes the links back.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // The timer grows by the frame delta, up to 1.
    bool resolve() override;
    void setObject(IObject*) override {}

    uint16_t getNumKeys() override { return nKey; }
    // There are no bindings: every index answers 0.
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    void handleKeyevent(uint16_t, uint32_t) override {}
    void setControlValue(uint16_t, float) override {}
    void handleAxisEvent(uint16_t, float) override {}

    virtual void addEntry(void* entry);
    virtual void setTarget(void* target) { this->target = target; }
    // Not owned; linked after this node on the next insert.
    void addDependentNode(IDependencyNode* node) { dependents.push_back(node); }

    float getTimer() const { return timer; }
    uint8_t getNEntry() const { return static_cast<uint8_t>(entries.size()); }
    void* getTarget() const { return target; }

private:
    uint16_t nKey = 0;
    float timer = 0.0f;
    std::vector<IDependencyNode*> dependents;
    std::vector<void*> entries;
    void* target = nullptr;
};
