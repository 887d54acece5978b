#pragma once

#include "engine/base/IRenderComponent.h"
#include "engine/kernel/IComponent.h"

#include <cstdint>
#include <string>
#include <vector>

class IKernelTimer;
class IObject;
class cBone;

// Slot 7 of a skinned object: collects the bones below a root bone, gives the render
// component one matrix per bone, keeps the named animations (time ranges on the bones'
// curves) and switches between them, at once or when the current one ends.
class cSkinAnimComponent : public IComponent {
public:
    static constexpr int MAX_ANIMATIONS = 255;

    cSkinAnimComponent();
    ~cSkinAnimComponent() override;

    // Once: links the timer root before this component and this component before the first
    // bone, then inserts every bone.
    void insert(cDependencyGraph* graph, int word) override;
    // The component stays in the graph.
    void remove(cDependencyGraph*) override {}
    // Advances the time by the frame; at the end loops, holds, or starts the waiting animation.
    bool resolve() override;

    // Stores nothing: the skinned object comes with setSkinObject.
    void setObject(IObject* object) override;
    virtual void playAnimation(const char* name, float switchDelay, uint8_t loop);
    // Adds or re-times the animation and prepares the root bone's x and z position keys in its
    // range for root motion.
    virtual void addAnimation(const char* name, float start, float end);
    virtual void setSkinObject(IObject* object, cBone* skinRoot);
    // NULL when none is current; atEnd = (time == end).
    virtual const char* getCurrentAnimation(uint8_t* atEnd);
    // The root-motion rate of the skin root's channel (0 to 2) at the current time.
    virtual float getChannelRate(uint8_t channel);
    virtual uint32_t getBoneCount() { return static_cast<uint32_t>(bones.size()); }
    virtual cBone* getBone(uint32_t index);

    float getTime() const { return time; }
    const float* getSkinMatrices() const { return skinMatrices.data(); }
    uint8_t getNAnimations() const { return static_cast<uint8_t>(animations.size()); }

private:
    struct tAnimation {
        std::string name;
        float start;
        float end;
    };

    void collectBones(cBone* bone);

    std::string nextAnimation;
    float switchDelay = 0.0f;
    float time = 0.0f;
    std::vector<tAnimation> animations;
    IKernelTimer* kernelTimer;
    float end = 0.0f;
    float start = 0.0f;
    IObject* object = nullptr;
    cBone* skinRoot = nullptr;
    int32_t currentAnimation = -1;
    std::vector<cBone*> bones;
    std::vector<float> skinMatrices;
    tSkinData skinData = {0, nullptr};
    uint8_t loop = 1;
    uint8_t nextLoop = 0;
    uint8_t inserted = 0;
};
