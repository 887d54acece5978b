/*
 * Places a camera from a position and three angles, and derives its projection from a focal
 * length. Setters store values and either rebuild the transform at once or mark the pose dirty for
 * resolve, which reports a change only in the dirty case. The input component writes straight into
 * the camera's angles and leaves the transform alone. setFov changes the focal length, which the
 * next newly built projection uses.
 */
#include "engine/render/cFixedCamera.h"

#include "engine/base/cTransform.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"

#include <cmath>
#include <new>

namespace {

// Degrees to radians with the sign turned: -pi / 180, so a growing angle turns the transform the
// opposite way.
constexpr float kFixedDegreesToAngle = -0.017453292f;
// 50 degrees, the field of view until setFov.
constexpr float kDefaultFov = 0.8726646f;

float focalLengthOf(float fov)
{
    // 12 is half the frame height of 24: 50 degrees give 12 / tan(25 degrees), about 25.73.
    return 12.0f / std::tan(fov * 0.5f);
}

} // namespace

// ---- cFixedCameraInputComponent -----------------------------------------------------------

cFixedCameraInputComponent::cFixedCameraInputComponent(cFixedCamera* owner) : camera(owner)
{
    static const uint16_t keys[6] = {17, 30, 31, 32, 16, 18};   // W A S D Q E
    static const uint8_t states[3] = {0, IInput::MODIFIER_CTRL, IInput::MODIFIER_SHIFT};
    // Binding = 6 * modifier + key, so binding 7 is A with Ctrl. handleKeyevent takes the index
    // apart the same way, and both must change together.
    for (int i = 0; i < nKeymap; ++i) {
        keymapCode[i] = keys[i % 6];
        controlState[i] = states[i / 6];
    }
}

void cFixedCameraInputComponent::insert(cDependencyGraph* graph, int word)
{
    graph->queueLink(cCameraBase::singletonNode(ClassID::TIMER), this, word, 0);
    graph->queueLink(cCameraBase::singletonNode(ClassID::INPUT), this, word, 0);
}

void cFixedCameraInputComponent::remove(cDependencyGraph* graph)
{
    graph->removeLink(cCameraBase::singletonNode(ClassID::TIMER), this);
    graph->removeLink(cCameraBase::singletonNode(ClassID::INPUT), this);
}

bool cFixedCameraInputComponent::resolve()
{
    valid = 1;
    return true;
}

void cFixedCameraInputComponent::setObject(IObject*)
{
    LOG_ASSERT_TEXT(RENDER, "FAILED");
}

uint16_t cFixedCameraInputComponent::getKeymapCode(uint16_t index)
{
    if (!KV_ASSERT(RENDER, index < nKeymap))
        return 0;
    return keymapCode[index];
}

uint8_t cFixedCameraInputComponent::getControlState(uint16_t index)
{
    if (!KV_ASSERT(RENDER, index < nKeymap))
        return 0;
    return controlState[index];
}

void cFixedCameraInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    if (eventType != IInput::EVENT_PRESS && eventType != IInput::EVENT_HELD)
        return;
    if (index >= nKeymap)
        return;
    // Index 8, S with Ctrl, gives 8 / 6 = 1 and 8 % 6 = 2, so x grows by 0.01. Held keys repeat
    // the step with each event. The dirty flag is not touched, so resolve alone does not show the
    // turn.
    static const float steps[3] = {0.001f, 0.01f, 0.0001f};
    const float step = steps[index / 6];
    switch (index % 6) {
    case 0: camera->angles.x -= step; break;
    case 1: camera->angles.y -= step; break;
    case 2: camera->angles.x += step; break;
    case 3: camera->angles.y += step; break;
    default: break;   // Q and E are bound but move nothing
    }
}

void cFixedCameraInputComponent::setControlValue(uint16_t, float)
{
    // The parentheses around the member keep the standard assert macro from expanding here.
    if (gLog)
        (gLog->assert)(ILog::RENDER, "cFixedCameraInputComponent::handleMouseevent", __FILE__, __LINE__, "ASSERT %s",
                       "FAILED");
}

// ---- cFixedCamera -------------------------------------------------------------------------

cFixedCamera::cFixedCamera() : focalLength(focalLengthOf(kDefaultFov))
{
    classId = ClassID::CAMERA_FIXED;
    inputComponent = new (std::nothrow) cFixedCameraInputComponent(this);
    moveTransform(position, glm::mat3(1.0f));
    // Reads focalLength, which is why that is set in the initializer list.
    getProjectionMatrix(1366.0f / 768.0f, fov, 0.0f, 1000.0f);
}

cFixedCamera::~cFixedCamera()
{
    delete inputComponent;
}

void cFixedCamera::insert(cDependencyGraph* graph, int word)
{
    graph->queueLink(inputComponent, this, word, 0);
}

void cFixedCamera::remove(cDependencyGraph* graph)
{
    graph->removeLink(inputComponent, this);
}

bool cFixedCamera::resolve()
{
    if (!dirty)
        return false;
    rebuild();
    dirty = 0;
    valid = 1;
    return true;
}

float* cFixedCamera::getProjectionMatrix(float aspectRatio, float fovArgument, float nearDistance, float farDistance)
{
    // Such a call wants the matrix built last, so neither it nor the stored aspect changes.
    if (readsLastProjection(aspectRatio, fovArgument, nearDistance, farDistance))
        return &projectionMatrix[0][0];
    aspect = aspectRatio;
    // The x scale comes out as focalLength / 16 for every aspect. With 25.73 that is 1.608, about
    // 63.7 degrees across; the y scale is 2.144 (50 degrees) at 4:3 and 2.859 (about 38.6 degrees)
    // at 16:9. The field of view argument has no part in it: only setFov changes the scale.
    const float yScale = aspectRatio * focalLength / 16.0f;
    buildPerspective(yScale / aspectRatio, yScale, nearDistance, farDistance);
    return &projectionMatrix[0][0];
}

void cFixedCamera::setFov(float value)
{
    fov = value;
    focalLength = focalLengthOf(value);
}

void cFixedCamera::setPosition(const glm::vec4& value)
{
    position = value;
    rebuild();
}

void cFixedCamera::setViewDirection(const glm::vec4& value)
{
    direction = value;
    dirty = 1;
}

void cFixedCamera::setRotation(float x, float y, float z)
{
    angles = glm::vec3(x, y, z);
    rebuild();
    // The transform is already up to date; the flag makes the next resolve return true, so the
    // graph learns of the change.
    dirty = 1;
}

// Angles of (90, 0, 0) give three zero rotations, and x = 100 gives about -0.1745 radians. The
// stored view direction is not read.
void cFixedCamera::rebuild()
{
    // Angle x = 90 degrees is the upright pose; angle z turns about y and angle y about z.
    moveTransform(position, rotationFromAngles(kFixedDegreesToAngle * (angles.x - 90.0f), kFixedDegreesToAngle * angles.z,
                                               kFixedDegreesToAngle * angles.y));
}
