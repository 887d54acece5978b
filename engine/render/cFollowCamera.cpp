/*
 * Trails an object on a leash: setObject ties objectMatrix to the object's transform, and each
 * resolve draws cameraPoint towards that matrix's position and places the camera above it, facing
 * the object. cameraPoint carries over between resolves and so decides the side the camera stays
 * on. An object must be set before insert or remove, as both name it in their links.
 */
#include "engine/render/cFollowCamera.h"

#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"

cFollowCamera::cFollowCamera()
{
    classId = ClassID::CAMERA_FOLLOW;
    setName("Simple Follow Camera");
}

cFollowCamera::~cFollowCamera()
{
    // objectMatrix is a member that the object's transform writes to, so the object is let go
    // before the member is gone.
    followObject(object, nullptr, objectMatrix, 0);
}

void cFollowCamera::insert(cDependencyGraph* graph, int word)
{
    if (!KV_ASSERT(RENDER, object != NULL))
        return;
    graph->queueLink(object, this, word, 0);
    graph->queueLink(this, singletonNode(ClassID::SPACE_PARTITION_MANAGER), 1, 0);
}

void cFollowCamera::remove(cDependencyGraph* graph)
{
    if (!KV_ASSERT(RENDER, object != NULL))
        return;
    graph->removeLink(object, this);
    graph->removeLink(this, singletonNode(ClassID::SPACE_PARTITION_MANAGER));
}

void cFollowCamera::setObject(IObject* i_object)
{
    if (!KV_ASSERT(RENDER, i_object != NULL))
        return;
    followObject(object, i_object, objectMatrix, cTransform::UPDATE_WORLD_MATRIX_ALIGNED);
}

void cFollowCamera::setDisplacement(const glm::vec4& value)
{
    const float length = glm::length(value);
    // A zero vector is stored as it is, which avoids dividing by zero; (0, 3, 4, 0) has length 5
    // and becomes (0, 0.6, 0.8, 0).
    displacement = length > 0.0f ? value / length : value;
}

void cFollowCamera::setCurvePoint(uint8_t, float, float, float, float, float, float)
{
    LOG_ASSERT_TEXT(RENDER, "FAILED");
}

bool cFollowCamera::resolve()
{
    const glm::vec3 anchor(objectMatrix[3]);
    const glm::vec3 point(cameraPoint);
    if (anchor != point) {
        glm::vec3 away = glm::normalize(point - anchor);
        away.y = 0.0f;
        // Straight above or below the object the leash has no horizontal side to trail on.
        if (away == glm::vec3(0.0f)) {
            valid = 1;
            return true;
        }
        const glm::vec3 trailed = anchor + LEASH * away;
        // The stored point takes the object's height, not the raised one, so HEIGHT does not build
        // up from frame to frame. With the object at the origin and the point at (0, 0, -10), the
        // point becomes (0, 0, -6) and the camera stands at (0, 2, -6).
        cameraPoint = glm::vec4(trailed, cameraPoint.w);
        const glm::vec3 up(0.0f, 1.0f, 0.0f);
        const glm::vec3 right = glm::normalize(glm::cross(up, -away));
        const glm::vec3 forward = glm::normalize(glm::cross(right, up));
        moveTransform(glm::vec4(trailed.x, anchor.y + HEIGHT, trailed.z, 1.0f), glm::mat3(right, up, forward));
        previousObjectMatrix = objectMatrix;
    }
    valid = 1;
    return true;
}
