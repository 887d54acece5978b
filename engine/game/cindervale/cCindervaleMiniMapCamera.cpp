/*
 * Hovers a camera near its object at an offset that grows or shrinks with speed, and turns it to
 * look back at the object. setObject has the object's matrix kept current; each resolve compares
 * its position with the previous one to get a speed, looks up the scale in the curve and places
 * the camera. The curve is searched from front to back, so its points must be set in order of
 * rising speed.
 */
#include "engine/game/cindervale/cCindervaleMiniMapCamera.h"

#include "engine/base/IPhysics.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/cDependencyGraph.h"

namespace {

constexpr float DEFAULT_PHYSICS_STEP = 0.02f;

} // namespace

cCindervaleMiniMapCamera::cCindervaleMiniMapCamera()
{
    setName("Minimap Camera");
}

void cCindervaleMiniMapCamera::insert(cDependencyGraph* graph, int word)
{
    if (IDependencyNode* root = singletonNode(ClassID::TIMER))
        graph->queueLink(root, this, word, 0);
}

void cCindervaleMiniMapCamera::remove(cDependencyGraph* graph)
{
    if (IDependencyNode* root = singletonNode(ClassID::TIMER))
        graph->removeLink(root, this);
}

void cCindervaleMiniMapCamera::setObject(IObject* newObject)
{
    followObject(object, newObject, objectMatrix, cTransform::UPDATE_WORLD_MATRIX);
}

void cCindervaleMiniMapCamera::setCurvePoint(uint8_t index, float speed, float, float, float displacement, float,
                                             float)
{
    // Indices skipped over are filled with speed 0 and scale 0: setting point 2 first leaves
    // points 0 and 1 like that until they are set too.
    if (index >= curve.size())
        curve.resize(static_cast<size_t>(index) + 1, tCurvePoint{0.0f, 0.0f});
    // A scale of exactly 0 would make the offset zero and leave resolve without a direction to
    // look in.
    curve[index] = {speed, displacement == 0.0f ? 0.0001f : displacement};
}

float cCindervaleMiniMapCamera::curveScale(float speed) const
{
    if (curve.empty())
        return 1.0f;
    // Speeds outside the curve take the nearest end's scale; nothing is extrapolated.
    if (speed < curve.front().speed)
        return curve.front().scale;
    if (speed >= curve.back().speed)
        return curve.back().scale;
    for (size_t i = 1; i < curve.size(); i++) {
        if (curve[i].speed > speed) {
            const tCurvePoint& a = curve[i - 1];
            const tCurvePoint& b = curve[i];
            // Straight-line blend between the neighbours: with points (0, 1.0) and (100, 2.0), a
            // speed of 50 gives 1.0 + 1.0 * 50 / 100 = 1.5.
            const float range = b.speed - a.speed;
            return range > 0.0f ? a.scale + (b.scale - a.scale) * (speed - a.speed) / range : b.scale;
        }
    }
    return curve.back().scale;
}

bool cCindervaleMiniMapCamera::resolve()
{
    // A frozen camera keeps its last transform and still counts as valid; false is returned
    // because nothing moved.
    if (freeze) {
        valid = 1;
        return false;
    }
    IPhysics* physics = getPhysics();
    float h = physics ? physics->getTimeStep() : 0.0f;
    // Written as a negation so that NaN is caught as well as zero and negative steps; the step is
    // a divisor below.
    if (!(h > 0.0f))
        h = DEFAULT_PHYSICS_STEP;
    const glm::vec3 position(objectMatrix[3]);
    // Distance per step to km/h: a move of 1 m in 0.02 s is 50 m/s, times 3.6 is 180 km/h.
    const float v = glm::length(position - previousPosition) / h * 3.6f;
    const glm::vec3 d = curveScale(v) * minimapDisplacement;
    const glm::vec3 offset = d.x * glm::vec3(objectMatrix[0]) + d.y * glm::vec3(objectMatrix[1]) +
                             d.z * glm::vec3(objectMatrix[2]);
    const glm::vec3 eye = position + offset;
    // A zero offset cannot be normalized, so the camera then keeps its old transform while the
    // position is still remembered for the next speed.
    if (glm::length(offset) > 0.0f) {
        const glm::vec3 forward = glm::normalize(-offset);
        glm::vec3 right = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), forward);
        // Straight above the object the world's up gives no side: the object's own forward does.
        if (glm::length(right) == 0.0f)
            right = glm::cross(glm::vec3(objectMatrix[0]), forward);
        right = glm::normalize(right);
        const glm::vec3 up = glm::normalize(glm::cross(forward, right));
        moveTransform(glm::vec4(eye, 1.0f), glm::mat3(right, up, forward));
    }
    previousPosition = position;
    valid = 1;
    return true;
}
