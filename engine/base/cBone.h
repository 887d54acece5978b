#pragma once

#include "engine/base/IObject.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

// One bone of a skinned model: a scene object that plays its own key-framed curves and
// derives every frame the skinning matrix from its rest (bind) pose to its animated pose.
// Three transforms: the pose (its object transform), the bind pose, and the skin transform
// whose targets (the skin animation component's matrices) receive inverse(bind) x pose.
class alignas(16) cBone : public IObject {
public:
    static constexpr int NUM_CHANNELS = 6;  // position x, y, z, then rotation angles x, y, z

    struct tKey {
        float time;
        float value;
        // The root-motion rate the skin animation component prepares; 0 when added.
        float rate;
    };

    cBone();
    ~cBone() override;

    // Sets the inserted flag only: the skin animation component links the bones.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;

    void setComponent(int index, IComponent* component) override;
    IComponent* removeComponent(int index) override;
    IComponent* getComponent(int index) override;
    // A bone keeps its own transforms: refused.
    void setTransform(cTransform* transform) override;
    cTransform* getTransform() override { return poseTransform; }
    void setObjectName(const char* name) override;
    const char* getObjectName() override { return objectName; }
    void reset() override {}
    int32_t getInstanceId() override { return instanceId; }
    void setInstanceId(int32_t id) override { instanceId = id; }

    virtual void setBoneIndex(int32_t index) { boneIndex = index; }
    virtual int32_t getBoneIndex() { return boneIndex; }
    // Appends a key; keys are expected in increasing time order.
    virtual void addKey(int channel, float time, float value);
    virtual cTransform* getBindTransform() { return bindTransform; }
    virtual cTransform* getSkinTransform() { return skinTransform; }

    // The channel's value at the time (Catmull-Rom between keys; the last key's value outside).
    float evaluateChannel(int channel, float time) const;
    std::vector<tKey>& getKeys(int channel) { return curves[channel]; }
    // Set by the skin animation component when an animation starts.
    void setAnimationRange(float time, float start, float end);
    float getAnimationTime() const { return animationTime; }
    bool isInserted() const { return inserted != 0; }

private:
    std::vector<tKey> curves[NUM_CHANNELS];
    IComponent* components[NUM_COMPONENT_SLOTS] = {};
    alignas(16) glm::mat4 bindMatrix{1.0f};
    alignas(16) glm::mat4 poseMatrix{1.0f};
    cTransform* poseTransform;
    cTransform* bindTransform;
    cTransform* skinTransform;
    char* objectName = nullptr;
    int32_t boneIndex = -1;
    int32_t instanceId = -1;
    float animationTime = 0.0f;
    float animationStart = 0.0f;
    float animationEnd = 0.0f;
    uint8_t inserted = 0;
};
