/*
 * Gathers keyboard, mouse and pad input into angle and movement deltas, and turns them into a
 * camera pose once per resolve. The input component is a friend that writes straight into the
 * camera's yawDelta, pitchDelta, dx, dy, dz and tilt; resolve consumes and clears the deltas but
 * leaves tilt standing. The dependency graph therefore links the component before the camera, and
 * the camera before the space partition manager. The component also appends the current pose to a
 * text file on request.
 */
#include "engine/render/cFreeCamera.h"

#include "engine/base/cTransform.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "platform/files/platformFiles.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

constexpr float kHalfPi = 1.5707964f;

// Bindings of the free camera's key map beyond the fly keys.
enum : uint16_t {
    KEY_RECORD = 28,          // Enter
    AXIS_TILT = 29,
    KEY_MOUSE_LOOK = 31,
    AXIS_MOVE_X = 32,
    AXIS_MOVE_Z = 33,
    AXIS_TURN_YAW = 34,
    AXIS_TURN_PITCH = 35,
    AXIS_MOVE_X_SLOW = 36,
    AXIS_MOVE_Z_SLOW = 37,
    AXIS_YAW = 38,
    AXIS_PITCH = 39,
    KEY_PAD_FIRST = 40,       // 40 to 45: forward, left, back, right, up, down
    KEY_PAD_LAST = 45,
};

// Extended codes the input system gives the pad, bound from index 29 on.
const uint16_t kPadCodes[17] = {474, 476, 464, 468, 469, 470, 471, 472, 473, 490, 491, 480, 483, 482, 481, 485, 484};

IKernelTimer* kernelTimer()
{
    return gKernel ? gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER) : nullptr;
}

} // namespace

// ---- cFreeCameraInputComponent ------------------------------------------------------------

cFreeCameraInputComponent::cFreeCameraInputComponent(cFreeCamera* owner) : camera(owner)
{
    // The order of these pushes fixes the binding indices that the enum above names: four empty
    // slots for 24 to 27, one code at 28, then the 17 pad codes at 29 to 45. An entry added in
    // between would shift every later binding.
    keymapCodes.insert(keymapCodes.end(), 4, 0);
    keymapCodes.push_back(28);
    keymapCodes.insert(keymapCodes.end(), std::begin(kPadCodes), std::end(kPadCodes));
    // One state per binding, so that getControlState can use the same index as getKeymapCode.
    controlStates.resize(keymapCodes.size(), 0);
}

void cFreeCameraInputComponent::setObject(IObject*)
{
    LOG_ASSERT_TEXT(RENDER, "FAILED");
}

uint16_t cFreeCameraInputComponent::getKeymapCode(uint16_t index)
{
    const uint16_t nKeymap = getNumKeys();
    if (!KV_ASSERT(RENDER, index < nKeymap))
        return 0;
    return keymapCodes[index];
}

uint8_t cFreeCameraInputComponent::getControlState(uint16_t index)
{
    const uint16_t nKeymap = getNumKeys();
    if (!KV_ASSERT(RENDER, index < nKeymap))
        return 0;
    return controlStates[index];
}

void cFreeCameraInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    if (!camera->inputEnabled)
        return;
    const bool press = eventType == IInput::EVENT_PRESS;
    // Held events pass as well as presses, so a movement key adds another step of speed with each
    // event, without scaling by the frame time.
    if (!press && eventType != IInput::EVENT_HELD)
        return;

    if (index < 24) {
        moveByFlyKey(index, camera->speed, camera->dx, camera->dy, camera->dz);
        return;
    }
    if (index == KEY_MOUSE_LOOK) {
        if (press) {
            // Toggled on the press alone, otherwise holding the key would flip the mode over and
            // over. The tilt is cleared because its axis is ignored while mouse look is on, and an
            // old value would stay in effect.
            mouseLook = !mouseLook;
            camera->tilt = 0.0f;
        }
        return;
    }
    if (index >= KEY_PAD_FIRST && index <= KEY_PAD_LAST) {
        const float step = camera->speed;
        switch (index) {
        case 40: camera->dz += step; break;
        case 41: camera->dx -= step; break;
        case 42: camera->dz -= step; break;
        case 43: camera->dx += step; break;
        case 44: camera->dy += step; break;
        default: camera->dy -= step; break;
        }
        return;
    }
    if (index == KEY_RECORD && press) {
        const float* world = camera->getViewMatrix();
        const std::string record = cameraRecord();
        // A record cut short (a full disk, a file-size limit) is taken back off the file.
        if (!platform::appendWholeFile("cameras.txt", record.data(), record.size())) {
            LOG_WRN(RENDER, "Cannot write cameras.txt (%s): no camera record written", systemErrorText(errno));
            return;
        }
        LOG_ECHO(RENDER, "%6.1f %6.1f %6.1f", world[12], world[13], world[14]);
        // Counted only after a successful write, so a failed attempt leaves its number to the next
        // record.
        ++nRecord;
    }
}

std::string cFreeCameraInputComponent::cameraRecord() const
{
    const float* m = camera->getViewMatrix();
    const int n = static_cast<int>(nRecord);
    std::string record;
    char line[160];
    // Each call formats one line into the shared buffer and appends it; snprintf cuts a line at
    // the buffer's size instead of overrunning it. The values must match the format's conversions
    // in number and type.
    auto add = [&](const char* format, auto... values) {
        std::snprintf(line, sizeof(line), format, values...);
        record += line;
    };
    add("tvCam%dName=tvCameara%d\n", n, n);
    add("tvCam%dPosX=%f\n", n, m[12]);
    add("tvCam%dPosY=%f\n", n, m[13]);
    add("tvCam%dPosZ=%f\n", n, m[14]);
    add("freeCamera%dName=freeCamera%d\n", n, n);
    add("freeCamera%dPosX=%f\n", n, m[12]);
    add("freeCamera%dPosY=%f\n", n, m[13]);
    add("freeCamera%dPosZ=%f\n", n, m[14]);
    // The matrix has four floats per row, and the fourth is left out: Rot12 comes from m[6].
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            add("freeCamera%dRot%d%d=%f\n", n, row, column, m[4 * row + column]);
    record += "\n";
    return record;
}

void cFreeCameraInputComponent::setControlValue(uint16_t index, float value)
{
    if (!camera->inputEnabled)
        return;
    // Only indices with remainder 6 (x) or 7 (y) modulo 8 are mouse axes, so 14 counts as x and 15
    // as y.
    const int axis = index % 8;
    if (axis != 6 && axis != 7)
        return;
    IKernelTimer* timer = kernelTimer();
    const float now = timer ? timer->getSeconds() : 0.0f;
    const bool isX = axis == 6;
    // After a pause of the mouse the first value only becomes the reference: no jump.
    if (now - lastMouseTime > 0.5f) {
        // Only y stamps the time. When x arrives first, the pause is still open for the y that
        // follows, and both axes get a fresh reference.
        if (isX) {
            lastMouseX = value;
        } else {
            lastMouseY = value;
            lastMouseTime = now;
        }
        return;
    }
    lastMouseTime = now;
    if (!mouseLook)
        return;
    if (isX) {
        // One pixel turns the camera by 0.001 radians, so 50 pixels give 0.05.
        camera->yawDelta = (value - lastMouseX) * 0.001f;
        lastMouseX = value;
    } else {
        camera->pitchDelta = (value - lastMouseY) * 0.001f;
        lastMouseY = value;
    }
}

void cFreeCameraInputComponent::handleAxisEvent(uint16_t index, float value)
{
    IKernelTimer* timer = kernelTimer();
    const float dt = timer ? timer->getDeltaSeconds() : 0.0f;
    // Values within 0.1 of the centre count as rest, which keeps a slightly off-centre stick from
    // moving the camera.
    const bool live = std::fabs(value) > 0.1f;
    const float w = value - 0.1f;

    if (mouseLook) {
        if (live) {
            switch (index) {
            case AXIS_TURN_YAW: camera->yawDelta += w * dt * 5.5f; break;
            case AXIS_TURN_PITCH: camera->pitchDelta += w * dt * 5.5f; break;
            case AXIS_YAW: camera->yawDelta += value * dt * 2.0f; break;
            case AXIS_PITCH: camera->pitchDelta += value * dt * 2.0f; break;
            default: break;
            }
        }
    } else if (index == AXIS_TILT) {
        // Tilt follows the stick's position instead of adding up, so it must be set to 0 when the
        // stick comes to rest; this is why it is handled before the early return below.
        camera->tilt = live ? w : 0.0f;
    }
    if (!live)
        return;
    // Movement works with mouse look on or off. At value 0.6 and a frame of 0.02 s, AXIS_MOVE_X
    // adds 0.5 * 0.02 * 100 = 1 unit and the slow axis half of that; without a timer dt is 0 and
    // nothing moves.
    switch (index) {
    case AXIS_MOVE_X: camera->dx += w * dt * 100.0f; break;
    case AXIS_MOVE_Z: camera->dz -= w * dt * 100.0f; break;
    case AXIS_MOVE_X_SLOW: camera->dx += w * dt * 50.0f; break;
    case AXIS_MOVE_Z_SLOW: camera->dz -= w * dt * 50.0f; break;
    default: break;
    }
}

// ---- cFreeCamera --------------------------------------------------------------------------

cFreeCamera::cFreeCamera()
{
    classId = ClassID::CAMERA_FREE;
    setName("Simple Free Camera");
    // A failed allocation leaves null here, which is why insert and remove test the pointer before
    // they call the component.
    inputComponent = new (std::nothrow) cFreeCameraInputComponent(this);
}

cFreeCamera::~cFreeCamera()
{
    delete inputComponent;
}

void cFreeCamera::insert(cDependencyGraph* graph, int word)
{
    if (inserted)
        return;
    inserted = 1;
    graph->queueLink(inputComponent, this, 1, 0);
    if (inputComponent)
        inputComponent->insert(graph, word);
    graph->queueLink(this, singletonNode(ClassID::SPACE_PARTITION_MANAGER), 1, 0);
}

void cFreeCamera::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    inserted = 0;
    graph->removeLink(inputComponent, this);
    if (inputComponent)
        inputComponent->remove(graph);
    graph->removeLink(this, singletonNode(ClassID::SPACE_PARTITION_MANAGER));
}

bool cFreeCamera::resolve()
{
    // The angles are brought up to date first, so that this frame's movement already follows the
    // new axes. Clearing the deltas makes each input count once.
    yaw = reduceAngle(yaw + yawDelta);
    pitch = reduceAngle(pitch + pitchDelta);
    roll = reduceAngle(roll + rollDelta);
    yawDelta = pitchDelta = rollDelta = 0.0f;

    glm::mat3 rotation = rotationFromAngles(pitch, yaw, roll);
    // Multiplied on the right, the tilt turns about the camera's own forward axis and is never
    // added to roll, so it vanishes when the stick is released. A tilt of 0.5 gives -pi/4.
    if (tilt != 0.0f)
        rotation = rotation * rotationFromAngles(0.0f, 0.0f, -kHalfPi * tilt);
    position += glm::vec4(dz * rotation[2] + dx * rotation[0] + dy * rotation[1], 0.0f);
    moveTransform(position, rotation);
    dx = dy = dz = 0.0f;
    valid = 1;
    return true;
}

float* cFreeCamera::getProjectionMatrix(float aspectRatio, float fovArgument, float nearDistance, float farDistance)
{
    if (readsLastProjection(aspectRatio, fovArgument, nearDistance, farDistance))
        return &projectionMatrix[0][0];
    // FLT_MAX marks a field of view not yet set. Once one is held, it goes to the base class in
    // place of the caller's argument.
    if (fov == FLT_MAX)
        fov = fovArgument;
    aspect = aspectRatio;
    return cCameraBase::getProjectionMatrix(aspectRatio, fov, nearDistance, farDistance);
}

void cFreeCamera::setPosition(const glm::vec4& value)
{
    // Kept even without a transform, because resolve moves the transform to this member plus the
    // gathered movement.
    position = value;
    if (transform)
        transform->setPosition(value);
}

void cFreeCamera::setRotationMatrix(const glm::vec4* rows)
{
    if (transform)
        transform->setRotationMatrix(rows);
}
