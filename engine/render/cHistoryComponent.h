#pragma once

#include "engine/base/IHistoryComponent.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class IObject;

// An object's motion-blur history. The object's transform keeps the current world matrix and
// rotation quaternion up to date; once a frame the history manager copies them into the
// history entries (update), and the component's resolve, which runs after its object, compares
// them to find how the object moved since the previous frame and asks the manager for a
// stencil id for that motion.
class alignas(16) cHistoryComponent : public IHistoryComponent {
public:
    // What one history entry restores; only the transform kind exists.
    enum tEntryKind : int32_t { ENTRY_TRANSFORM = 0, ENTRY_UNSUPPORTED = 1 };
    struct tHistoryEntry {
        int32_t id = -1;
        int32_t kind = ENTRY_TRANSFORM;
        alignas(16) glm::mat4 matrix{1.0f};
        alignas(16) glm::vec4 quaternion{0.0f};
    };

    cHistoryComponent();
    ~cHistoryComponent() override;

    // Once: object -> component.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Works out the motion since the previous frame and its stencil id; always a change.
    bool resolve() override;
    // Follows the object's world matrix and rotation quaternion.
    void setObject(IObject* object) override;

    uint8_t getStencilId() override { return stencilId; }
    void getMotionBlurMatrix(float* out, const float* first, const float* second, const float* third) override;
    void getPreviousMatrix(float* out) override;
    void setStatic(bool isStatic) override { staticFlag = isStatic ? 1 : 0; }
    void setStoredMatrix(const float* matrix) override;
    void getStoredMatrix(float* out) override;
    void update() override;
    void undo() override;

    IObject* getObject() const { return object; }
    // The current world matrix times this puts a point where it was in the previous frame.
    const glm::mat4& getMotionMatrix() const { return motionMatrix; }

private:
    alignas(16) glm::mat4 worldMatrix{1.0f};
    alignas(16) glm::mat4 motionMatrix{0.0f};
    IObject* object = nullptr;
    std::vector<tHistoryEntry> entries;
    uint8_t inserted = 0;
    uint8_t stencilId = 0;
    uint8_t staticFlag = 0;
    alignas(16) glm::vec4 quaternion{0.0f};
    alignas(16) glm::mat4 storedMatrix{1.0f};
};
