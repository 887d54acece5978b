/*
 * Sets up a fixed orthographic view whose matrices are filled in by two helper objects. The
 * constructor registers viewMatrix with the transform and projectionMatrix with the projection,
 * then gives both their values, which arrive through those pointers. In the dependency graph the
 * camera hangs on the timer and input nodes, and resolve has nothing to compute.
 */
#include "engine/game/common/cBrastelCamera.h"

#include "engine/base/cProjection.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

namespace {

IDependencyNode* singletonNode(ClassID id)
{
    return kernelSingleton<IDependencyNode>(id);
}

} // namespace

cBrastelCamera::cBrastelCamera(uint16_t width, uint16_t height)
{
    setName("");
    transform = kernelNew<cTransform>(ClassID::TRANSFORM);
    if (transform) {
        transform->registerUpdatePointer(&viewMatrix[0][0], cTransform::UPDATE_WORLD_MATRIX);
        const glm::vec4 identity[3] = {glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0)};
        transform->setRotationMatrix(identity);
        // Half the screen size puts the world origin in a corner of the screen: 800 by 600 gives
        // (400, 300). The float divisor keeps the half of an odd size.
        transform->setPosition(glm::vec4(width / 2.0f, height / 2.0f, 0.0f, 0.0f));
    }
    projection = kernelNew<cProjection>(ClassID::PROJECTION);
    if (projection) {
        projection->registerUpdatePointer(cProjection::TARGET_PROJECTION2, &projectionMatrix[0][0], 0.0f);
        projection->setOrthographic(width, height, FAR_DISTANCE);
    }
    graphData = nullptr;
    valid = 1;
}

cBrastelCamera::~cBrastelCamera()
{
    // Must come before the release: a transform that outlives the camera would keep writing into
    // its freed matrix.
    if (transform)
        transform->unRegisterUpdatePointer(&viewMatrix[0][0]);
    releaseObject(transform);
    releaseObject(projection);
}

void cBrastelCamera::insert(cDependencyGraph* graph, int word)
{
    if (!graph)
        return;
    graph->queueLink(singletonNode(ClassID::TIMER), this, word, 0);
    graph->queueLink(singletonNode(ClassID::INPUT), this, word, 0);
}

void cBrastelCamera::remove(cDependencyGraph* graph)
{
    if (!graph)
        return;
    // Has to name the same two nodes as insert, or a link to this camera would stay in the graph.
    graph->removeLink(singletonNode(ClassID::TIMER), this);
    graph->removeLink(singletonNode(ClassID::INPUT), this);
}

bool cBrastelCamera::resolve()
{
    valid = 1;
    return true;
}

void cBrastelCamera::setTimer(IDependencyNode*)
{
    LOG_ASSERT_TEXT(GAME, "FAILED");
}

void cBrastelCamera::setFov(float)
{
    LOG_ASSERT_TEXT(GAME, "FAILED");
}
