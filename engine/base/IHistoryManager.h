#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>

class IHistoryComponent;

// The motion-blur history of the scene (kernel singleton HISTORY_MANAGER): it makes the history
// components and hands out their stencil ids, at most 29 a frame, one per distinct motion.
// Games link it into the dependency graph; unlinked, its resolve never runs.
class IHistoryManager : public IDependencyNode {
public:
    static constexpr int MAX_MOTION_BLUR_MATRICES = 30;
    // A component without an id of its own.
    static constexpr uint8_t NO_STENCIL_ID = 255;

    IHistoryManager() { classId = ClassID::HISTORY_MANAGER; }

    // A new component made through the class registry, or NULL.
    virtual IHistoryComponent* addHistoryComponent() = 0;
    virtual void removeHistoryComponent(IHistoryComponent* component) = 0;
    // Gives the component a fixed id: it no longer shares one with other motions.
    virtual void setStencilId(IHistoryComponent* component, uint8_t id) = 0;
    // The race's name for a fixed id: all parts of one car (or one wheel) share a key.
    void setPriority(IHistoryComponent* component, uint8_t key) { setStencilId(component, key); }
    // The id for the component's motion this frame (0: no blur).
    virtual uint8_t generateStencilID(IHistoryComponent* component) = 0;
    // While paused the ids and motion matrices of the last frame stay.
    virtual void setPaused(uint8_t paused) = 0;
    // Puts every object back where its previous frame had it.
    virtual void undoAll() = 0;
};
