/*
 * Runs a camera that either watches a target from a fixed position or flies freely under keys and
 * mouse. The input component only gathers angles, movement and the mode switch in the camera;
 * resolve then turns them into a position and rotation for the transform. The graph link from the
 * component to the camera puts input ahead of that step. The target's transform writes its matrix
 * directly into the camera, so the registration has to follow each change of target and end with
 * the camera.
 */
#include "engine/render/cCameraTV.h"

#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"

#include <new>

namespace {

constexpr uint16_t KEY_SPACE = 57;

// A direction of unit length, or false when there is none to take (zero length).
bool normalizeDirection(const glm::vec3& value, glm::vec3& out)
{
    const float length = glm::length(value);
    // Written as a negation so that a NaN length is refused too. On failure out is left untouched.
    if (!(length > 1e-6f))
        return false;
    out = value / length;
    return true;
}

} // namespace

// ---- cCameraTVInputComponent --------------------------------------------------------------

cCameraTVInputComponent::cCameraTVInputComponent(cCameraTV* owner) : camera(owner)
{
    setName("TV camera Input Component");
    // The same key is entered three times, once per modifier state, so it works with Shift or Ctrl
    // held. Codes and states share an index and must grow together. handleKeyevent expects these
    // entries from index 24 on.
    static const uint8_t spaceStates[3] = {0, IInput::MODIFIER_SHIFT, IInput::MODIFIER_CTRL};
    for (uint8_t state : spaceStates) {
        keymapCodes.push_back(KEY_SPACE);
        controlStates.push_back(state);
    }
}

void cCameraTVInputComponent::insert(cDependencyGraph* graph, int word)
{
    // Tested ahead of the base call so that a repeated insert does not queue the manager link
    // again.
    if (inserted)
        return;
    cFlyInputComponent::insert(graph, word);
    graph->queueLink(this, cCameraBase::singletonNode(ClassID::SPACE_PARTITION_MANAGER), 1, 0);
}

void cCameraTVInputComponent::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    cFlyInputComponent::remove(graph);
    graph->removeLink(this, cCameraBase::singletonNode(ClassID::SPACE_PARTITION_MANAGER));
}

void cCameraTVInputComponent::setObject(IObject*)
{
    // The target is given to the camera, not to its input component.
    LOG_ASSERT_TEXT(RENDER, "FAILED");
}

uint16_t cCameraTVInputComponent::getKeymapCode(uint16_t index)
{
    const uint16_t nKeymap = getNumKeys();
    // An index past the end is reported and answered with 0 instead of reading outside the vector.
    if (!KV_ASSERT(RENDER, index < nKeymap))
        return 0;
    return keymapCodes[index];
}

uint8_t cCameraTVInputComponent::getControlState(uint16_t index)
{
    const uint16_t nKeymap = getNumKeys();
    if (!KV_ASSERT(RENDER, index < nKeymap))
        return 0;
    return controlStates[index];
}

void cCameraTVInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    // Releases and other events are dropped; movement needs the press and the held events.
    const bool press = eventType == IInput::EVENT_PRESS;
    if (!press && eventType != IInput::EVENT_HELD)
        return;
    // Only the press toggles the mode, or holding the key would flip it with each held event. Held
    // events of these entries also end here and cause no movement.
    if (index > 23) {
        if (press)
            camera->freeMode = !camera->freeMode;
        return;
    }
    moveByFlyKey(index, camera->speed, camera->dx, camera->dy, camera->dz);
}

void cCameraTVInputComponent::setControlValue(uint16_t index, float value)
{
    // The controls repeat in groups of eight, so indices 6, 14 and 22 all turn the yaw.
    switch (index % 8) {
    case 6:
        // The value is a running position, so only its change since the last call counts: 100
        // units turn the camera by 0.1 radians.
        camera->yaw += (value - lastMouseX) * 0.001f;
        lastMouseX = value;
        break;
    case 7:
        camera->pitch += (value - lastMouseY) * 0.001f;
        lastMouseY = value;
        break;
    default:
        break;
    }
}

// ---- cCameraTV ----------------------------------------------------------------------------

cCameraTV::cCameraTV()
{
    classId = ClassID::CAMERA_TV;
    setName("TV Camera");
    inputComponent = new (std::nothrow) cCameraTVInputComponent(this);
}

cCameraTV::~cCameraTV()
{
    // The target is not owned and may outlive the camera, so its transform must stop writing into
    // targetMatrix.
    if (target && target->getTransform())
        target->getTransform()->unRegisterUpdatePointer(&targetMatrix[0][0]);
    delete inputComponent;
}

void cCameraTV::insert(cDependencyGraph* graph, int word)
{
    if (inserted)
        return;
    // Set before the component is inserted, so a nested call would return at once.
    inserted = 1;
    graph->queueLink(inputComponent, this, 1, 0);
    if (inputComponent)
        inputComponent->insert(graph, word);
}

void cCameraTV::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    inserted = 0;
    graph->removeLink(inputComponent, this);
    if (inputComponent)
        inputComponent->remove(graph);
}

void cCameraTV::setObject(IObject* object)
{
    if (target && target->getTransform())
        target->getTransform()->unRegisterUpdatePointer(&targetMatrix[0][0]);
    // With no target the matrix keeps its last value, and resolve goes on looking at that place
    // while free mode is off.
    target = object;
    if (target && target->getTransform())
        target->getTransform()->registerUpdatePointer(&targetMatrix[0][0], cTransform::UPDATE_WORLD_MATRIX);
}

bool cCameraTV::resolve()
{
    // Whole turns are removed so that long use does not cost the angles precision.
    yaw = reduceAngle(yaw);
    pitch = reduceAngle(pitch);
    glm::mat3 rotation = rotationFromAngles(pitch, yaw, 0.0f);
    bool turned = true;
    if (freeMode) {
        // dx, dy and dz move along the camera's own right, up and forward axes; the added w of 0
        // leaves the position's w alone.
        position += glm::vec4(dz * rotation[2] + dx * rotation[0] + dy * rotation[1], 0.0f);
    } else {
        // A target at the camera's own position, or straight above or below it, gives no
        // direction to look in: the camera then keeps the rotation it has.
        glm::vec3 forward, right, up;
        // Each step needs the vector before it, and && stops at the first failure. For a target
        // straight along +z, forward (0, 0, 1) gives right (1, 0, 0) and up (0, 1, 0).
        turned = normalizeDirection(glm::vec3(targetMatrix[3]) - glm::vec3(position), forward) &&
                 normalizeDirection(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), forward), right) &&
                 normalizeDirection(glm::cross(forward, right), up);
        if (turned)
            rotation = glm::mat3(right, up, forward);
    }
    if (turned) {
        moveTransform(position, rotation);
    } else if (transform) {
        // Writes the position alone; the rotation built from yaw and pitch is not used here.
        transform->setPosition(position);
    }
    // Cleared in both modes, so movement gathered while watching a target does not make the camera
    // jump when free mode starts.
    dx = dy = dz = 0.0f;
    valid = 1;
    return true;
}
