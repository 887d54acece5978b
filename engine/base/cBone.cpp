/*
 * Animates one bone from key-framed channels and derives the matrix that carries vertices from the
 * bind pose to the current pose. addKey fills the channels; each resolve advances the time,
 * evaluates them into the pose transform, puts the first keys into the bind transform and combines
 * both into the skin transform. The bone creates these three transforms itself and releases them
 * in its destructor.
 */
#include "engine/base/cBone.h"

#include "engine/base/cObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The bones' own count, apart from the objects'.
int gBoneCounter = 0;

// Answers null without a kernel, which is why the transforms are tested before use.
cTransform* newTransform()
{
    return gKernel ? gKernel->create<cTransform>(ClassID::TRANSFORM) : nullptr;
}

float frameSeconds()
{
    auto* timer = gKernel ? gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER) : nullptr;
    return timer ? timer->getDeltaSeconds() : 0.0f;
}

} // namespace

cBone::cBone() : poseTransform(newTransform()), bindTransform(newTransform()), skinTransform(newTransform())
{
    classId = ClassID::BONE;
    // Room for any number: the name of bone 1000 would not fit ten characters.
    char debugName[32];
    std::snprintf(debugName, sizeof(debugName), "%d# Bone", ++gBoneCounter);
    setName(debugName);
    // resolve reads poseMatrix and bindMatrix right after setting the transforms and relies on
    // these registrations to have them filled.
    if (poseTransform)
        poseTransform->registerUpdatePointer(&poseMatrix, cTransform::UPDATE_WORLD_MATRIX_ALIGNED);
    if (bindTransform)
        bindTransform->registerUpdatePointer(&bindMatrix, cTransform::UPDATE_WORLD_MATRIX_ALIGNED);
}

cBone::~cBone()
{
    releaseObjectContents(components);
    releaseObject(poseTransform);
    releaseObject(bindTransform);
    releaseObject(skinTransform);
    std::free(objectName);
}

// Only sets the flag; remove does nothing until it is set.
void cBone::insert(cDependencyGraph*, int)
{
    inserted = 1;
}

void cBone::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    // Cleared before the contents are removed, so a nested call for this bone returns at once.
    inserted = 0;
    removeObjectContents(this, components, graph, true);
}

void cBone::setComponent(int index, IComponent* component)
{
    if (!validComponentSlot(index, KV_FUNCTION))
        return;
    components[index] = component;
    attachComponent(poseTransform, index, component);
    if (component)
        component->setObject(this);
}

IComponent* cBone::removeComponent(int index)
{
    IComponent* component = takeComponent(components, index, KV_FUNCTION);
    detachComponent(poseTransform, index, component);
    return component;
}

IComponent* cBone::getComponent(int index)
{
    return componentInSlot(components, index, KV_FUNCTION);
}

// The constructor makes the bone's transforms, so one from outside is refused and the argument
// ignored.
void cBone::setTransform(cTransform*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cBone::setObjectName(const char* name)
{
    replaceObjectName(objectName, name, KV_FUNCTION);
}

void cBone::addKey(int channel, float time, float value)
{
    if (!KV_ASSERT(BASE, channel >= 0 && channel < NUM_CHANNELS))
        return;
    // Appended without sorting: keys must arrive in ascending time, as evaluateChannel searches
    // neighbouring pairs.
    curves[channel].push_back({time, value, 0.0f});
}

// The range does not clip the time; evaluateChannel uses it just to decide which outer keys may
// shape the curve.
void cBone::setAnimationRange(float time, float start, float end)
{
    animationTime = time;
    animationStart = start;
    animationEnd = end;
}

float cBone::evaluateChannel(int channel, float t) const
{
    const std::vector<tKey>& keys = curves[channel];
    const size_t n = keys.size();
    size_t i = 1;
    while (i < n && !(keys[i - 1].time < t && t <= keys[i].time))
        ++i;
    // No segment holds t, so the last key's value is used, or 0 for an empty channel.
    if (i >= n)
        return n ? keys[n - 1].value : 0.0f;
    // The search demands a time strictly after the left key and not after the right one, so the
    // divisor is above zero even when other keys share a time.
    const float m = (t - keys[i - 1].time) / (keys[i].time - keys[i - 1].time);
    const float p1 = keys[i - 1].value;
    const float p2 = keys[i].value;
    // An outer key that is missing, or not strictly inside the range, is replaced by its inner
    // neighbour.
    const float p0 = (i >= 2 && keys[i - 2].time > animationStart) ? keys[i - 2].value : p1;
    const float p3 = (i + 1 < n && animationEnd > keys[i + 1].time) ? keys[i + 1].value : p2;
    // Catmull-Rom: m = 0 gives p1 and m = 1 gives p2. With p0 = p1 = 0, p2 = p3 = 10 and m = 0.5
    // it gives 0.5 * (5 + 7.5 - 2.5) = 5.
    return 0.5f * (2.0f * p1 + (p2 - p0) * m + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * m * m +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * m * m * m);
}

bool cBone::resolve()
{
    // Four time units pass per second, so the run from 0 to 10 takes 2.5 seconds before it starts
    // over.
    animationTime += 4.0f * frameSeconds();
    if (animationTime > 10.0f)
        animationTime = 0.0f;

    float value[NUM_CHANNELS];
    float bindValue[NUM_CHANNELS];
    for (int c = 0; c < NUM_CHANNELS; ++c) {
        value[c] = evaluateChannel(c, animationTime);
        bindValue[c] = curves[c].empty() ? 0.0f : curves[c][0].value;
    }

    if (poseTransform && bindTransform && skinTransform) {
        glm::vec4 rows[3];
        poseTransform->setPosition(glm::vec4(value[0], value[1], value[2], 0.0f));
        cTransform::rotationRows(glm::vec4(value[3], value[4], value[5], 0.0f), rows);
        poseTransform->setRotationMatrix(rows);
        bindTransform->setPosition(glm::vec4(bindValue[0], bindValue[1], bindValue[2], 0.0f));
        cTransform::rotationRows(glm::vec4(bindValue[3], bindValue[4], bindValue[5], 0.0f), rows);
        // rows is shared by both transforms, so the pose had to take its rotation before the
        // buffer was filled again.
        bindTransform->setRotationMatrix(rows);

        // inverse(bind) x pose under the row convention is pose * inverse(bind) in glm's.
        const glm::mat4 skin = poseMatrix * glm::inverse(bindMatrix);
        // The columns of the glm matrix are the engine's rows: column 3 is the translation and the
        // first three are the rotation rows.
        skinTransform->setPosition(skin[3]);
        const glm::vec4 skinRows[3] = {skin[0], skin[1], skin[2]};
        skinTransform->setRotationMatrix(skinRows);
    }
    valid = 1;
    return true;
}
