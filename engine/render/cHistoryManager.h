#pragma once

#include "engine/base/IHistoryManager.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class cHistoryComponent;

// The motion-blur history of the scene. Once a frame its resolve starts a new table of motion
// matrices and lets every component take its current world matrix as the previous one; the
// components then ask for stencil ids as they resolve. Objects whose motions agree within 0.01
// share an id; the table holds ids 1 to 29, and a thirtieth distinct motion gets no blur.
//
// Components with a fixed id (setStencilId) come first in the list, sorted by id; the shared
// ids are handed out above the highest fixed one.
class alignas(16) cHistoryManager : public IHistoryManager {
public:
    cHistoryManager() = default;
    ~cHistoryManager() override = default;

    // Nothing: the game links the manager into the graph.
    void insert(cDependencyGraph*, int) override {}
    void remove(cDependencyGraph*) override {}
    // Starts the frame's matrix table unless paused (here or by the replay system).
    bool resolve() override;

    IHistoryComponent* addHistoryComponent() override;
    void removeHistoryComponent(IHistoryComponent* component) override;
    void setStencilId(IHistoryComponent* component, uint8_t id) override;
    uint8_t generateStencilID(IHistoryComponent* component) override;
    void setPaused(uint8_t value) override { paused = value; }
    void undoAll() override;

    uint32_t getNumHistoryComponents() const { return static_cast<uint32_t>(components.size()); }
    uint8_t getMatrixCount() const { return matrixCount; }
    const glm::mat4& getMotionBlurMatrix(int id) const { return motionBlurMatrices[id]; }
    bool isPaused() const { return paused != 0; }

private:
    // The component's place in the list, or the count when it is not there.
    size_t find(IHistoryComponent* component) const;

    std::vector<IHistoryComponent*> components;
    // Parallel to the components: the fixed id of each, NO_STENCIL_ID for none.
    std::vector<uint8_t> stencilIds;
    alignas(16) glm::mat4 motionBlurMatrices[MAX_MOTION_BLUR_MATRICES] = {};
    uint8_t matrixCount = 0;
    uint8_t paused = 0;
};
