/*
 * Plays named time ranges on a skeleton and collects the bones' world matrices into one palette
 * for the renderer. setSkinObject gathers the bones and hands out pointers into the palette, so
 * the transforms fill it without further copying here. playAnimation picks a range or leaves one
 * waiting, and resolve moves the time on and starts the waiting one when the current range is
 * over. addAnimation also rewrites root keys, so the skin root has to be set before it for root
 * motion to be prepared.
 */
#include "engine/base/cSkinAnimComponent.h"

#include "engine/base/IObject.h"
#include "engine/base/cBone.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

#include <cstring>

// Without a kernel there is no timer, and resolve then adds zero to the time.
cSkinAnimComponent::cSkinAnimComponent()
    : kernelTimer(gKernel ? gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER) : nullptr)
{
    classId = ClassID::SKINANIM_COMPONENT;
}

// The bones belong to their tree; their skin transforms may already be gone here.
cSkinAnimComponent::~cSkinAnimComponent() = default;

void cSkinAnimComponent::setObject(IObject* object)
{
    // The root is converted to an IObject pointer first, so that both sides of the comparison have
    // the same type.
    const IObject* skin = skinRoot;
    KV_ASSERT(BASE, object != skin);
}

// Walks depth first and lists a parent before its children, so bones[0] is the root, which insert
// relies on. A child that is not a bone is left out together with what hangs below it.
void cSkinAnimComponent::collectBones(cBone* bone)
{
    bones.push_back(bone);
    auto* tree = dynamic_cast<cObjectTreeComponent*>(bone->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    if (!tree)
        return;
    for (uint16_t i = 0; i < tree->getNChild(); ++i)
        if (auto* child = dynamic_cast<cBone*>(tree->getChild(i)))
            collectBones(child);
}

void cSkinAnimComponent::setSkinObject(IObject* skinObject, cBone* root)
{
    object = skinObject;
    skinRoot = root;
    bones.clear();
    if (skinRoot)
        collectBones(skinRoot);
    // The palette gets its full size before its address is given out below, because resizing it
    // later could move it. Each bone takes 16 floats, so 30 bones need 480.
    skinMatrices.assign(bones.size() * 16, 0.0f);

    auto* renderComponent =
        object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
    KV_ASSERT(BASE, renderComponent != NULL);
    skinData = {static_cast<uint32_t>(bones.size()), skinMatrices.data()};
    if (renderComponent)
        renderComponent->setSkinData(&skinData);

    for (cBone* bone : bones) {
        const int32_t boneIndex = bone->getBoneIndex();
        // The index comes from the object file: one outside the palette would write past it.
        if (!KV_ASSERT(BASE, boneIndex >= 0 && static_cast<uint32_t>(boneIndex) < bones.size()))
            continue;
        // The place follows the bone's own index, not its position in the list: index 2 starts at
        // float 32.
        if (cTransform* transform = bone->getSkinTransform())
            transform->registerUpdatePointer(&skinMatrices[static_cast<size_t>(boneIndex) * 16],
                                             cTransform::UPDATE_WORLD_MATRIX);
    }
}

void cSkinAnimComponent::addAnimation(const char* name, float animationStart, float animationEnd)
{
    if (!name)
        return;
    bool found = false;
    for (tAnimation& animation : animations)
        if (animation.name == name) {
            animation.start = animationStart;
            animation.end = animationEnd;
            found = true;
            break;
        }
    if (!found) {
        // The count is eight bits wide.
        if (!KV_ASSERT(BASE, animations.size() < MAX_ANIMATIONS))
            return;
        animations.push_back({name, animationStart, animationEnd});
    }
    if (!skinRoot)
        return;

    // Root motion: position x and z keys become differences to the next key, with their rate.
    for (int channel : {0, 2}) {
        std::vector<cBone::tKey>& keys = skinRoot->getKeys(channel);
        const int n = static_cast<int>(keys.size());
        // First and last key inside the range, both ends included; -1 means that no key lies in
        // it.
        int first = -1, last = -1;
        for (int k = 0; k < n; ++k)
            if (keys[k].time >= animationStart && keys[k].time <= animationEnd) {
                if (first < 0)
                    first = k;
                last = k;
            }
        if (first < 0)
            continue;
        // Starts one key early and goes one key past the last, to cover the segments that cross
        // the ends of the range. The curve's final key has no successor and is left alone.
        for (int k = first > 0 ? first - 1 : 0; k <= last + 1 && k + 1 < n; ++k) {
            // Going upwards, the next key still holds its position when it is read. Positions 5,
            // 3, 2 at times 0, 0.5, 1 give differences 2 and 1 and rates 4 and 2.
            const float difference = keys[k].value - keys[k + 1].value;
            keys[k].rate = difference / (keys[k + 1].time - keys[k].time);
            keys[k].value = difference;
        }
    }
}

void cSkinAnimComponent::playAnimation(const char* name, float delay, uint8_t loopFlag)
{
    if (!name)
        return;
    // Asking again for the running animation with the loop flag set does not restart it; without
    // the flag it starts over.
    if (currentAnimation >= 0 && animations[currentAnimation].name == name && loopFlag)
        return;
    loop = loopFlag;
    if (delay == 0.0f || currentAnimation < 0) {
        for (size_t i = 0; i < animations.size(); ++i) {
            if (animations[i].name != name)
                continue;
            currentAnimation = static_cast<int32_t>(i);
            time = start = animations[i].start;
            end = animations[i].end;
            for (cBone* bone : bones)
                bone->setAnimationRange(start, start, end);
            break;
        }
        // Zero means that nothing is waiting, so an immediate start also cancels a queued
        // animation.
        switchDelay = 0.0f;
        return;
    }
    // The delay is not counted down: a value other than zero makes resolve switch when the current
    // range is over.
    nextAnimation = name;
    nextLoop = loopFlag;
    switchDelay = delay;
}

const char* cSkinAnimComponent::getCurrentAnimation(uint8_t* atEnd)
{
    if (currentAnimation < 0)
        return nullptr;
    // The exact comparison works because resolve sets the time to end itself when a range that
    // does not loop runs out.
    if (atEnd)
        *atEnd = time == end;
    return animations[currentAnimation].name.c_str();
}

float cSkinAnimComponent::getChannelRate(uint8_t channel)
{
    if (!skinRoot || channel > 2)
        return 0.0f;
    const std::vector<cBone::tKey>& keys = skinRoot->getKeys(channel);
    // A time on a key belongs to the segment ending there. A time not after the first key, or past
    // the last, answers zero.
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i - 1].time < time && time <= keys[i].time)
            return keys[i].rate;
    return 0.0f;
}

// The index is the position in collection order, which may differ from the bone's own index.
cBone* cSkinAnimComponent::getBone(uint32_t index)
{
    if (!KV_ASSERT(BASE, index < bones.size()))
        return nullptr;
    return bones[index];
}

void cSkinAnimComponent::insert(cDependencyGraph* graph, int word)
{
    if (inserted)
        return;
    inserted = 1;
    IDependencyNode* timer = gKernel ? static_cast<IDependencyNode*>(gKernel->instance(ClassID::TIMER)) : nullptr;
    graph->queueLink(timer, this, 1, 0);
    if (!bones.empty())
        graph->queueLink(this, bones[0], 1, 0);
    for (cBone* bone : bones)
        bone->insert(graph, word);
}

bool cSkinAnimComponent::resolve()
{
    time += kernelTimer ? kernelTimer->getDeltaSeconds() : 0.0f;
    if (time > end) {
        if (switchDelay == 0.0f) {
            // The overshoot is dropped: in a looping range from 1 to 2, a time of 2.03 goes back
            // to 1, not 1.03. With no animation started, both ends are zero and the time stays
            // there.
            time = loop ? start : end;
        } else {
            const char* nextAnim = nextAnimation.empty() ? nullptr : nextAnimation.c_str();
            if (KV_ASSERT(BASE, nextAnim != NULL)) {
                // A copy is passed so that playAnimation does not read its argument from a member
                // it can assign.
                const std::string name = nextAnimation;
                playAnimation(name.c_str(), 0.0f, nextLoop);
            }
        }
    }
    valid = 1;
    return true;
}
