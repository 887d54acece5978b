/*
 * Derives world-space bounds, corners and face planes from a local box and the matrix that the
 * object's transform writes into this component. setObject registers the matrices, and
 * getWorldBounds compares the tracked one with the copy used last and recomputes only on a
 * difference or while the cached extents are zero. One recomputation refreshes the data of both
 * the box and the shadow box, so the other getters just return what the last getWorldBounds call
 * left behind. addLitRenderComponent pairs such a component with a render component that shares
 * its near data.
 */
#include "engine/base/cSpacePartitionComponent.h"

#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cNearData.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// An edge of unit length (left as it is when it has none).
glm::vec3 unitEdge(const glm::vec4& to, const glm::vec4& from)
{
    const glm::vec3 edge = glm::vec3(to) - glm::vec3(from);
    const float squared = glm::dot(edge, edge);
    // A box that is flat along an axis has edges of zero length; leaving them at zero avoids a
    // division by zero and gives a zero normal instead of NaN.
    return squared > 0.0f ? edge * (1.0f / std::sqrt(squared)) : edge;
}

// Face normal (c[a] - c[o]) x (c[b] - c[o]) and its distance c[o] . n.
void facePlane(const glm::vec4* c, int a, int b, int o, glm::vec4& plane, float& distance)
{
    // The order of a and b decides which way the normal points. For the min z face, corners 2 and
    // 1 seen from corner 0 give +y cross +x, which is -z and so points out of the box. Swapping
    // them would turn the face inward.
    const glm::vec3 n = glm::cross(unitEdge(c[a], c[o]), unitEdge(c[b], c[o]));
    plane = glm::vec4(n, 0.0f);
    distance = glm::dot(glm::vec3(c[o]), n);
}

// The eight corners of the box, placed by the matrix (rows as glm columns), and the six
// outward face planes.
void boxCornersAndPlanes(const glm::vec4& minimum, const glm::vec4& maximum, const glm::mat4& placement,
                         glm::vec4* corners, glm::vec4* planes, float* distances)
{
    const glm::vec3 c = (glm::vec3(minimum) + glm::vec3(maximum)) * 0.5f;
    const glm::vec3 e = (glm::vec3(maximum) - glm::vec3(minimum)) * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of the index picks the x side, bit 1 the y side and bit 2 the z side, so corner 5
        // (binary 101) is max x, min y, max z. The corner triples below depend on this numbering.
        const glm::vec3 sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        corners[i] = placement * glm::vec4(c + sign * e, 1.0f);
    }
    facePlane(corners, 2, 1, 0, planes[0], distances[0]);  // min z
    facePlane(corners, 6, 5, 7, planes[1], distances[1]);  // max z
    facePlane(corners, 7, 2, 6, planes[2], distances[2]);  // max y
    facePlane(corners, 4, 1, 5, planes[3], distances[3]);  // min y
    facePlane(corners, 5, 3, 7, planes[4], distances[4]);  // max x
    facePlane(corners, 2, 4, 6, planes[5], distances[5]);  // min x
}

} // namespace

cSpacePartitionComponent::cSpacePartitionComponent() : nearData(gDefaultNearData)
{
    classId = ClassID::SPACE_PARTITION_COMPONENT;
    setName("Space Partition Component");
    std::fill(std::begin(worldCorners), std::end(worldCorners), glm::vec4(0.0f));
    std::fill(std::begin(facePlanes), std::end(facePlanes), glm::vec4(0.0f));
    std::fill(std::begin(shadowCorners), std::end(shadowCorners), glm::vec4(0.0f));
    std::fill(std::begin(shadowPlanes), std::end(shadowPlanes), glm::vec4(0.0f));
}

cSpacePartitionComponent::~cSpacePartitionComponent()
{
    if (object)
        if (cTransform* transform = object->getTransform()) {
            // The transform holds the addresses of these two members and would go on writing to
            // them after the component is gone.
            transform->unRegisterUpdatePointer(&objectMatrix);
            transform->unRegisterUpdatePointer(&trackedMatrix);
        }
    // The default record is the one every component starts with, so only a record set through
    // setNearData is freed here.
    if (nearData != gDefaultNearData)
        delete nearData;
}

void cSpacePartitionComponent::insert(cDependencyGraph*, int)
{
    inserted = 1;
}

void cSpacePartitionComponent::remove(cDependencyGraph*)
{
    inserted = 0;
}

bool cSpacePartitionComponent::resolve()
{
    valid = 1;
    return true;
}

void cSpacePartitionComponent::setObject(IObject* newObject)
{
    // A second owner: the first one's transform must not keep writing into this component.
    if (object && object != newObject)
        if (cTransform* transform = object->getTransform()) {
            transform->unRegisterUpdatePointer(&objectMatrix);
            transform->unRegisterUpdatePointer(&trackedMatrix);
        }
    object = newObject;
    if (!object)
        return;
    if (cTransform* transform = object->getTransform()) {
        transform->registerUpdatePointer(&objectMatrix, cTransform::UPDATE_WORLD_MATRIX);
        transform->registerUpdatePointer(&trackedMatrix, cTransform::UPDATE_WORLD_MATRIX_ALIGNED);
    }
    // In a usual placement matrix the fourth element of the first three rows is 0, so all ones
    // differs from lastMatrix and makes getWorldBounds recompute.
    trackedMatrix = glm::mat4(glm::vec4(1.0f), glm::vec4(1.0f), glm::vec4(1.0f), glm::vec4(1.0f));
}

void cSpacePartitionComponent::setNearData(cNearData* record)
{
    nearData = record;
}

cNearData* cSpacePartitionComponent::getNearData()
{
    KV_ASSERT(BASE, nearData != NULL);
    return nearData;
}

void cSpacePartitionComponent::setNearLightCount(uint8_t n)
{
    // Growing replaces the whole list: a list holding one light that is raised to two entries ends
    // up with two nulls, and the light has to be entered again.
    if (nearData && nearData->lights.size() < n)
        nearData->lights.assign(n, nullptr);
}

void cSpacePartitionComponent::setNearSecondCount(uint8_t n)
{
    if (nearData)
        nearData->second.assign(n, nullptr);
}

float* cSpacePartitionComponent::getObjectTranform()
{
    KV_ASSERT(BASE, object != NULL);
    // The pointer leads into this component, so the caller sees later transform updates through it
    // and must not keep it longer than the component lives.
    return &objectMatrix[0][0];
}

void cSpacePartitionComponent::getBoundingBox(glm::vec4& minimum, glm::vec4& maximum)
{
    minimum = boxMin;
    maximum = boxMax;
}

void cSpacePartitionComponent::setBoundingBox(const glm::vec4& minimum, const glm::vec4& maximum)
{
    // Only the local box changes here; the world bounds, corners and planes follow at the next
    // recomputation.
    boxMin = minimum;
    boxMax = maximum;
}

void cSpacePartitionComponent::setShadowBoundingBox(const glm::vec4& minimum, const glm::vec4& maximum)
{
    shadowMin = minimum;
    shadowMax = maximum;
}

void cSpacePartitionComponent::getWorldBounds(glm::vec4& halfExtents, glm::vec4& centre)
{
    // The comparison is bytewise, so 0 against -0 also counts as a move, which costs no more than
    // a needless recomputation.
    const bool moved = std::memcmp(&trackedMatrix, &lastMatrix, sizeof(trackedMatrix)) != 0;
    // A new component has equal tracked and last matrices, so the zero extents are what starts its
    // first computation. A box with no size at all is recomputed on every call.
    const bool empty = worldHalfExtents.x == 0.0f && worldHalfExtents.y == 0.0f && worldHalfExtents.z == 0.0f;
    if (moved || empty)
        recomputeBounds();
    halfExtents = worldHalfExtents;
    centre = worldCentre;
}

void cSpacePartitionComponent::getShadowBounds(glm::vec4& halfExtents, glm::vec4& centre)
{
    halfExtents = shadowHalfExtents;
    centre = shadowCentre;
}

IRenderComponent* cSpacePartitionComponent::getRenderComponent()
{
    if (!object)
        return nullptr;
    // The cast also answers null when the slot holds a component of another type.
    return dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
}

void cSpacePartitionComponent::recomputeBounds()
{
    // World bounds: the box's corners rotated (no translation), their extremes, then moved.
    const glm::mat3 rotation(trackedMatrix);
    // The starting extremes require rotated corners within a million units of the origin. The
    // translation is added only afterwards, so the object itself may stand farther away.
    glm::vec3 low(1e6f), high(-1e6f);
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner((i & 1) ? boxMax.x : boxMin.x, (i & 2) ? boxMax.y : boxMin.y,
                               (i & 4) ? boxMax.z : boxMin.z);
        const glm::vec3 rotated = rotation * corner;
        low = glm::min(low, rotated);
        high = glm::max(high, rotated);
    }
    const glm::vec3 half = (high - low) * 0.5f;
    worldHalfExtents = glm::vec4(half, 0.0f);
    // low plus half is the middle of the rotated box. A box from (0,0,0) to (2,1,1) turned a
    // quarter about z spans x -1 to 0 and y 0 to 2, so half is (0.5,1,0.5) and the middle
    // (-0.5,1,0.5); a translation of (10,0,0) moves it to (9.5,1,0.5).
    worldCentre = glm::vec4(half + low + glm::vec3(trackedMatrix[3]), 0.0f);

    const glm::vec3 shadowHalf = (glm::vec3(shadowMax) - glm::vec3(shadowMin)) * 0.5f;
    shadowHalfExtents = glm::vec4(shadowHalf, 0.0f);
    shadowCentre = glm::vec4(shadowHalf + glm::vec3(shadowMin), 0.0f);

    lastMatrix = trackedMatrix;

    boxCornersAndPlanes(boxMin, boxMax, trackedMatrix, worldCorners, facePlanes, faceDistances);
    // The identity matrix leaves the shadow corners and planes in the shadow box's own
    // coordinates, matching shadowCentre.
    boxCornersAndPlanes(shadowMin, shadowMax, glm::mat4(1.0f), shadowCorners, shadowPlanes, shadowFaceDistances);
}

void addLitRenderComponent(IObject* object, ILodData* lodData, const char* renderName)
{
    auto* render = kernelNew<IRenderComponent>(ClassID::RENDER_COMPONENT);
    if (render) {
        render->setLodData(lodData);
        render->setName(renderName);
    }
    auto* spacePartition = kernelNew<cSpacePartitionComponent>(ClassID::SPACE_PARTITION_COMPONENT);
    if (spacePartition) {
        // Both lists get their size before the record is handed to the render component, which
        // then refers to the same record as this component.
        spacePartition->setNearLightCount(1);
        spacePartition->setNearSecondCount(1);
        if (render)
            render->setLightData(spacePartition->getNearData());
    }
    object->setComponent(IObject::RENDER_COMPONENT_SLOT, render);
    object->setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, spacePartition);
}
