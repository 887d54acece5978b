/*
 * Keeps a camera four units behind a followed object: the object's transform writes objectMatrix,
 * and resolve combines it with yaw, pitch and displacement into the camera's own transform.
 */
#include "engine/render/c3rdCamera.h"

#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"

c3rdCamera::c3rdCamera()
{
    classId = ClassID::CAMERA_3RD;
    setName("Simple 3rd Person Camera");
}

c3rdCamera::~c3rdCamera()
{
    followObject(object, nullptr, objectMatrix, 0);
}

void c3rdCamera::insert(cDependencyGraph* graph, int)
{
    graph->queueLink(this, singletonNode(ClassID::SPACE_PARTITION_MANAGER), 1, 0);
}

void c3rdCamera::remove(cDependencyGraph* graph)
{
    graph->removeLink(this, singletonNode(ClassID::SPACE_PARTITION_MANAGER));
}

void c3rdCamera::setObject(IObject* i_object)
{
    if (!KV_ASSERT(RENDER, i_object != NULL))
        return;
    followObject(object, i_object, objectMatrix, cTransform::UPDATE_WORLD_MATRIX_ALIGNED);
}

bool c3rdCamera::resolve()
{
    yaw = reduceAngle(yaw);
    pitch = reduceAngle(pitch);
    const glm::mat3 rotation = rotationFromAngles(pitch, yaw, 0.0f);
    // The offset runs back along the viewing axis: with rotation[2] = (0, 0, 1) and the object at
    // z = 10 the camera lands at z = 6, before displacement.
    const glm::vec4 position = objectMatrix[3] - 4.0f * glm::vec4(rotation[2], 0.0f) + displacement;
    moveTransform(position, rotation);
    valid = 1;
    return true;
}
