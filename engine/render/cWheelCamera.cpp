/*
 * Places a camera from a point and a direction carried along by another object's world matrix.
 * setObject ties the object to targetMatrix through followObject, insert queues the link from
 * target to camera, and resolve turns that matrix and the stored vectors into the position and
 * axes for moveTransform.
 */
#include "engine/render/cWheelCamera.h"

#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"

cWheelCamera::cWheelCamera()
{
    classId = ClassID::CAMERA_WHEEL;
}

cWheelCamera::~cWheelCamera()
{
    followObject(target, nullptr, targetMatrix, 0);
}

void cWheelCamera::insert(cDependencyGraph* graph, int)
{
    if (KV_ASSERT(RENDER, target != NULL))
        graph->queueLink(target, this, 1, 0);
}

void cWheelCamera::remove(cDependencyGraph* graph)
{
    if (target)
        graph->removeLink(target, this);
}

void cWheelCamera::setObject(IObject* object)
{
    followObject(target, object, targetMatrix, cTransform::UPDATE_WORLD_MATRIX_ALIGNED);
}

void cWheelCamera::setMountPoint(const glm::vec4& value)
{
    mountPoint = glm::vec4(glm::vec3(value), 1.0f);
}

void cWheelCamera::setViewDirection(const glm::vec4& value)
{
    viewDirection = glm::vec4(glm::vec3(value), 1.0f);
}

void cWheelCamera::setUpVector(const glm::vec4& value)
{
    upVector = glm::vec4(glm::vec3(value), 1.0f);
}

bool cWheelCamera::resolve()
{
    // Without a target there is no frame to mount on.
    if (!target) {
        valid = 1;
        return true;
    }
    // Row vectors through the engine's row matrix: glm's matrix of the same memory times the
    // column vector.
    const glm::vec4 position = targetMatrix * mountPoint;
    // Only the 3x3 part is applied, so the object's translation does not bend the direction;
    // normalizing takes out its scale.
    const glm::vec3 forward = glm::normalize(glm::mat3(targetMatrix) * glm::vec3(viewDirection));
    const glm::vec3 up = glm::normalize(glm::vec3(upVector));
    // Up (0,1,0) and forward (0,0,1) give right (1,0,0). The two must not be parallel, as their
    // cross product would be zero.
    const glm::vec3 right = glm::normalize(glm::cross(up, forward));
    moveTransform(glm::vec4(glm::vec3(position), 1.0f), glm::mat3(right, up, forward));
    valid = 1;
    return true;
}
