/*
 * Plays an animation curve as a camera. resolve advances the time, samples the curve there,
 * applies the parent's matrix when there is one, and hands the result to moveTransform. The key
 * component computes nothing in its own resolve; its key events call back into rewind. The camera
 * makes one curve itself and may play another that it does not own.
 */
#include "engine/render/cAnimatedCamera.h"

#include "engine/base/IObject.h"
#include "engine/base/cAnimCurve.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <new>

namespace {

// Minus pi / 180: the curve's angles turn the opposite way, so 90 degrees becomes about -1.5708.
constexpr float kDegreesToAngle = -0.017453292f;

} // namespace

// ---- cAnimatedCameraInputComponent --------------------------------------------------------

void cAnimatedCameraInputComponent::insert(cDependencyGraph* graph, int word)
{
    graph->queueLink(cCameraBase::singletonNode(ClassID::TIMER), this, word, 0);
    graph->queueLink(cCameraBase::singletonNode(ClassID::INPUT), this, word, 0);
}

void cAnimatedCameraInputComponent::remove(cDependencyGraph* graph)
{
    graph->removeLink(cCameraBase::singletonNode(ClassID::TIMER), this);
    graph->removeLink(cCameraBase::singletonNode(ClassID::INPUT), this);
}

bool cAnimatedCameraInputComponent::resolve()
{
    valid = 1;
    return true;
}

void cAnimatedCameraInputComponent::setObject(IObject*)
{
    cCameraBase::reportUnsupported("cAnimatedCameraInputComponent::setObject");
}

uint16_t cAnimatedCameraInputComponent::getKeymapCode(uint16_t index)
{
    if (!KV_ASSERT(RENDER, index < nKeymap))
        return 0;
    return REWIND_KEY;
}

uint8_t cAnimatedCameraInputComponent::getControlState(uint16_t index)
{
    if (!KV_ASSERT(RENDER, index < nKeymap))
        return 0;
    return 0;
}

void cAnimatedCameraInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    if (!KV_ASSERT(RENDER, index == 0))
        return;
    // Held counts as well, so time keeps returning to 0 while the key stays down.
    if (eventType == IInput::EVENT_PRESS || eventType == IInput::EVENT_HELD)
        camera->rewind();
}

void cAnimatedCameraInputComponent::setControlValue(uint16_t, float)
{
    cCameraBase::reportUnsupported("cAnimatedCameraInputComponent::handleMouseevent");
}

// ---- cAnimatedCamera ------------------------------------------------------------------------

cAnimatedCamera::cAnimatedCamera()
    : curve(kernelNew<cAnimCurve>(ClassID::ANIM_CURVE)), ownCurve(curve),
      inputComponent(new (std::nothrow) cAnimatedCameraInputComponent(this))
{
    classId = ClassID::ANIMATED_CAMERA;
}

cAnimatedCamera::~cAnimatedCamera()
{
    followObject(parent, nullptr, parentMatrix, 0);
    // Only the curve made in the constructor is released; one passed to setCurve stays with its
    // caller.
    releaseObject(ownCurve);
    delete inputComponent;
}

void cAnimatedCamera::insert(cDependencyGraph* graph, int)
{
    // remove unlinks through this same pointer, so the timer must not change between insert and
    // remove.
    if (!timer)
        timer = singletonNode(ClassID::TIMER);
    graph->queueLink(timer, this, 1, 0);
    graph->queueLink(this, singletonNode(ClassID::SPACE_PARTITION_MANAGER), 1, 0);
}

void cAnimatedCamera::remove(cDependencyGraph* graph)
{
    graph->removeLink(timer, this);
    graph->removeLink(this, singletonNode(ClassID::SPACE_PARTITION_MANAGER));
}

float* cAnimatedCamera::getProjectionMatrix(float aspectRatio, float fovArgument, float nearDistance,
                                            float farDistance)
{
    if (!readsLastProjection(aspectRatio, fovArgument, nearDistance, farDistance))
        aspect = aspectRatio;
    return cCameraBase::getProjectionMatrix(aspectRatio, fovArgument, nearDistance, farDistance);
}

void cAnimatedCamera::setParent(IObject* object)
{
    followObject(parent, object, parentMatrix, cTransform::UPDATE_WORLD_MATRIX);
}

void cAnimatedCamera::rewind()
{
    time = 0.0f;
    finished = 0;
}

void cAnimatedCamera::setCurve(cAnimCurve* value)
{
    curve = value;
}

bool cAnimatedCamera::resolve()
{
    if (!curve) {
        valid = 1;
        return false;
    }
    // With followCurve set the clock is left out and setTime supplies the time.
    if (!paused && !followCurve)
        if (auto* clock = gKernel ? gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER) : nullptr)
            time += clock->getDeltaSeconds();
    const float length = curve->getMaxTime();
    if (time > length) {
        // Without looping the step ends before sampling, so the camera keeps its last pose.
        // finished stays 1 until rewind; setTime does not clear it.
        if (!loop) {
            finished = 1;
            time = length;
            valid = 1;
            return true;
        }
        // The overshoot is dropped: with a length of 5, time 5.02 restarts at 0, not at 0.02.
        time = 0.0f;
    }

    float ch[cAnimCurve::NUM_CHANNELS];
    for (uint32_t i = 0; i < cAnimCurve::NUM_CHANNELS; ++i)
        ch[i] = curve->evaluate(i, time);
    glm::vec3 position(ch[0], ch[1], ch[2]);
    glm::mat3 rotation(1.0f);
    if (curve->getRotationKind() == cAnimCurve::ROTATION_QUATERNION) {
        glm::vec4 q;
        curve->evaluateQuaternion(q, time);
        // glm's constructor takes w first, and mat3_cast gives a pure rotation only for a unit
        // quaternion.
        rotation = glm::mat3_cast(glm::normalize(glm::quat(q.w, q.x, q.y, q.z)));
    } else if (curve->getRotationKind() == cAnimCurve::ROTATION_EULER) {
        // Channel 3 at 90 degrees means pitch 0, and channel 5 goes in as the yaw, ahead of
        // channel 4. Any other rotation kind keeps the identity.
        rotation = rotationFromAngles(kDegreesToAngle * (ch[3] - 90.0f), kDegreesToAngle * ch[5],
                                      kDegreesToAngle * ch[4]);
    }
    if (parent) {
        // w = 1 lets the parent's translation act on the position; the rotation takes only the 3x3
        // part.
        position = glm::vec3(parentMatrix * glm::vec4(position, 1.0f));
        rotation = glm::mat3(parentMatrix) * rotation;
    }
    moveTransform(glm::vec4(position, 1.0f), rotation);
    valid = 1;
    return true;
}
