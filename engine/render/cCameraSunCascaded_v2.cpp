/*
 * Fits one orthographic light projection around each depth slice of the main camera's view. A
 * resolve copies the main camera's matrices, builds axes from the sun direction, then takes each
 * slice's corners through light space into a cropped clip volume. The result goes to that slice's
 * light camera, and the projected slice ends go to the renderer after the loop. The split cameras
 * belong to the sun camera, which deletes them; the main camera and the light are only referenced
 * and must be set from outside.
 */
#include "engine/render/cCameraSunCascaded_v2.h"

#include "engine/base/ILightComponent.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/IRender.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr float kSunDegreesToRadians = 0.017453292f;
constexpr float kDefaultAspect = 1.3333334f;
constexpr float kDefaultFovDegrees = 70.0f;
// The slice cameras' fixed perspective: half angle 35 degrees, aspect 1.33.
constexpr float kSliceHalfAngle = 35.0f * kSunDegreesToRadians;
constexpr float kSliceAspectInverse = 0.7518797f;
// Depths below which a range counts as empty.
constexpr float kTiny = 1e-6f;

// A unit vector perpendicular to both, or the fallback when they are parallel.
glm::vec3 unitCross(const glm::vec3& a, const glm::vec3& b, const glm::vec3& fallback)
{
    // The cross product's length shrinks to zero as the vectors become parallel, and dividing by
    // it would then give no usable axis.
    const glm::vec3 c = glm::cross(a, b);
    const float length = glm::length(c);
    return length > kTiny ? c / length : fallback;
}

// 2 / extent, or 1 for an empty extent: a degenerate slice must not scale by infinity.
float inverseHalfExtent(float extent)
{
    // An extent of 4 gives 0.5, which stretches those 4 units over the 2 units from -1 to 1.
    return std::fabs(extent) > kTiny ? 2.0f / extent : 1.0f;
}

} // namespace

// ---- cCameraSunCascadedSplit ----------------------------------------------------------------

cCameraSunCascadedSplit::cCameraSunCascadedSplit()
{
    classId = ClassID::CAMERA;
    setName("");
}

bool cCameraSunCascadedSplit::resolve()
{
    valid = 1;
    return true;
}

IInputComponent* cCameraSunCascadedSplit::getInputComponent()
{
    cCameraBase::reportUnsupported("cCameraSunCascadedSplit::getInputComponent");
    return nullptr;
}

cTransform* cCameraSunCascadedSplit::getTransform()
{
    cCameraBase::reportUnsupported("cCameraSunCascadedSplit::getTransform");
    return nullptr;
}

void cCameraSunCascadedSplit::setFov(float)
{
    cCameraBase::reportUnsupported("cCameraSunCascadedSplit::setFov");
}

float* cCameraSunCascadedSplit::getViewMatrix()
{
    // A new split is in light mode and setSliceRange switches it to slice mode. No method switches
    // it back, so a light camera must not be given a slice range.
    return mode == MODE_LIGHT ? &lightView[0][0] : &sliceWorld[0][0];
}

float* cCameraSunCascadedSplit::getProjectionMatrix(float, float, float, float)
{
    return mode == MODE_LIGHT ? &lightProjection[0][0] : &sliceProjection[0][0];
}

void cCameraSunCascadedSplit::setSliceRange(float farValue, float nearValue)
{
    mode = MODE_SLICE;
    farDistance = farValue;
    nearDistance = nearValue;
    // 1 / tan(35 degrees) is about 1.428, which makes the x scale about 1.074.
    const float yScale = 1.0f / std::tan(kSliceHalfAngle);
    sliceProjection = glm::mat4(0.0f);
    sliceProjection[0][0] = yScale * kSliceAspectInverse;
    sliceProjection[1][1] = yScale;
    sliceProjection[2][2] = farValue / (farValue - nearValue);
    sliceProjection[2][3] = 1.0f;
    sliceProjection[3][2] = -nearValue * farValue / (farValue - nearValue);
}

// ---- cCameraSunCascaded_v2 ------------------------------------------------------------------

cCameraSunCascaded_v2::cCameraSunCascaded_v2(uint8_t splits)
{
    classId = ClassID::CAMERA_SUN;
    // The split arrays and the renderer's split slots have four places.
    const uint8_t MAX_NUM_VIEW_FRUSTUM_SPLIT = MAX_SPLITS;
    // Zero passes the assertion and is replaced without a report. The count thus stays between 1
    // and 4, which the border array in resolve relies on.
    if (!KV_ASSERT(RENDER, splits <= MAX_NUM_VIEW_FRUSTUM_SPLIT) || splits == 0)
        splits = DEFAULT_SPLITS;
    nSplit = splits;
    for (uint8_t i = 0; i < nSplit; ++i) {
        // An allocation that fails leaves NULL in its place, so resolve tests each pointer and a
        // split getter can return NULL even for a valid index.
        slices[i] = new (std::nothrow) cCameraSunCascadedSplit;
        lights[i] = new (std::nothrow) cCameraSunCascadedSplit;
    }
}

cCameraSunCascaded_v2::~cCameraSunCascaded_v2()
{
    // Places beyond the split count are still NULL, which delete accepts.
    for (uint8_t i = 0; i < MAX_SPLITS; ++i) {
        delete slices[i];
        delete lights[i];
    }
}

void cCameraSunCascaded_v2::insert(cDependencyGraph* graph, int)
{
    if (inserted)
        return;
    ICamera* camera = mainCamera;
    // Returning before the flag is set lets a later insert succeed once a main camera has been
    // given.
    if (!KV_ASSERT(RENDER, camera != NULL))
        return;
    graph->queueLink(mainCamera, this, 1, 0);
    inserted = 1;
}

void cCameraSunCascaded_v2::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    ICamera* camera = mainCamera;
    if (!KV_ASSERT(RENDER, camera != NULL))
        return;
    // The link is named by the current main camera, so this has to be the same one that insert
    // linked.
    graph->removeLink(mainCamera, this);
    inserted = 0;
}

void cCameraSunCascaded_v2::setFov(float)
{
    reportUnsupported("cCameraSunCascaded_v2::setFov");
}

ICamera* cCameraSunCascaded_v2::splitCamera(uint8_t split)
{
    if (!KV_ASSERT(RENDER, split < nSplit))
        return nullptr;
    return lights[split];
}

ICamera* cCameraSunCascaded_v2::getCameraSplitForSceneManager(uint8_t split)
{
    return splitCamera(split);
}

ICamera* cCameraSunCascaded_v2::getCameraSplitForRender(uint8_t split)
{
    return splitCamera(split);
}

bool cCameraSunCascaded_v2::resolve()
{
    float aspect = kDefaultAspect;
    float fovDegrees = kDefaultFovDegrees;
    if (mainCamera) {
        // Without a main camera the copies keep their last values, at first an identity view and a
        // zero projection.
        viewCopy = matrixOf(mainCamera->getViewMatrix());
        // Four FLT_MAX arguments ask for the projection as it was last built, so this read does
        // not disturb the main camera.
        projectionCopy = matrixOf(mainCamera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
        // Kinds that keep no aspect or field of view answer 0 (or FLT_MAX): the defaults stand in.
        const float mainAspect = mainCamera->getAspectRatio();
        const float mainFov = mainCamera->getFov();
        if (mainAspect > 0.0f && mainAspect < FLT_MAX)
            aspect = mainAspect;
        // The camera answers in radians while the default is in degrees: 1.2217 becomes about 70.
        // The limit of pi keeps the half angle below 90 degrees, where the tangent has no finite
        // value.
        if (mainFov > 0.0f && mainFov < 3.1415926f)
            fovDegrees = mainFov / kSunDegreesToRadians;
    }
    // Row 3 of the world matrix is the camera's position and row 2 its forward axis.
    const glm::vec3 p(viewCopy[3]);
    const glm::vec3 f = glm::normalize(glm::vec3(viewCopy[2]));

    // Used when no light is set; after normalizing it is about (0, 0.78, 0.62). A light supplies
    // row 1 of its matrix instead.
    glm::vec3 L(0.0f, 1.0f, 0.8f);
    if (light)
        L = glm::vec3(matrixOf(light->getMatrixPointer())[1]);
    L = glm::length(L) > kTiny ? glm::normalize(L) : glm::vec3(0.0f, 1.0f, 0.0f);
    sunDirection = L;
    // A sun along the world z axis has no cross product with it, so the x axis stands in. For L =
    // (0, 1, 0) this gives X = (-1, 0, 0) and Y = (0, 0, 1).
    const glm::vec3 X = unitCross(glm::vec3(0.0f, 0.0f, 1.0f), L, glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::vec3 Y = glm::cross(L, X);
    // q -> (q.X, q.Y, q.L). Matrices here are the engine's row matrices in glm's memory (glm
    // column k = row k), so glm's matrix times a point is the engine's point times the matrix.
    glm::mat4 lightView(1.0f);
    for (int i = 0; i < 3; ++i) {
        lightView[i][0] = X[i];
        lightView[i][1] = Y[i];
        lightView[i][2] = L[i];
    }

    // Slice i runs from d[i] to d[i + 1], and the shadow distance replaces the border at the split
    // count. Three splits at distance 200 give 1 to 10, 10 to 40 and 40 to 200. The shadow
    // distance has to lie beyond the border before it, as setSliceRange divides by far less near.
    float d[MAX_SPLITS + 1] = {1.0f, 10.0f, 40.0f, 100.0f, 0.0f};
    d[nSplit] = shadowDistance;

    // Looking straight up or down leaves no cross product with the world's up axis, so the x axis
    // serves as the side vector. Its sign does not matter, since the corners are taken on both
    // sides.
    const glm::vec3 r = unitCross(f, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::vec3 u = glm::normalize(glm::cross(r, f));
    const float t = std::tan(fovDegrees * kSunDegreesToRadians * 0.5f);
    auto* manager = gKernel ? dynamic_cast<ISpacePartitionManager*>(gKernel->instance(ClassID::SPACE_PARTITION_MANAGER))
                            : nullptr;

    for (uint8_t i = 0; i < nSplit; ++i) {
        if (slices[i]) {
            // The far distance is the first argument.
            slices[i]->setSliceRange(d[i + 1], d[i]);
            slices[i]->setSliceWorldMatrix(viewCopy);
        }
        glm::vec4 corners[8];
        // k = 0 fills corners 0 to 3 on the near plane, k = 1 corners 4 to 7 on the far plane. At
        // distance 10, with 70 degrees and aspect 1.3333, h is about 7.0 and w about 9.3.
        for (int k = 0; k < 2; ++k) {
            const float s = d[i + k];
            const glm::vec3 c = p + s * f;
            const float h = t * s;
            const float w = h * aspect;
            corners[4 * k + 0] = glm::vec4(c - h * u - w * r, 1.0f);
            corners[4 * k + 1] = glm::vec4(c + h * u - w * r, 1.0f);
            corners[4 * k + 2] = glm::vec4(c + h * u + w * r, 1.0f);
            corners[4 * k + 3] = glm::vec4(c - h * u + w * r, 1.0f);
        }
        glm::vec4 boxCentre(0.0f), boxHalf(0.0f);
        if (manager)
            manager->getBounds(corners, boxCentre, boxHalf, 1, 0.0f);

        // Starting from reversed extremes lets the first point set both limits.
        float zmin = FLT_MAX, zmax = -FLT_MAX;
        auto extendDepth = [&](const glm::vec3& q) {
            const float z = glm::dot(q, L);
            zmin = std::min(zmin, z);
            zmax = std::max(zmax, z);
        };
        for (const glm::vec4& corner : corners)
            extendDepth(glm::vec3(corner));
        // The bits of k choose the sign on each axis: k = 5 gives +x, -y, +z. The box widens only
        // the depth range; the crop below uses the slice corners alone, so the box costs no shadow
        // map resolution across.
        for (int k = 0; k < 8; ++k)
            extendDepth(glm::vec3(boxCentre) + glm::vec3(k & 1 ? boxHalf.x : -boxHalf.x, k & 2 ? boxHalf.y : -boxHalf.y,
                                                        k & 4 ? boxHalf.z : -boxHalf.z));
        float range = zmax - zmin;
        if (range < kTiny)
            range = kTiny;
        glm::mat4 depthMap(1.0f);
        // Depth is reversed: zmin maps to 1 and zmax to -1. For 10 to 30 the formula is -0.1 * z +
        // 2.
        depthMap[2][2] = -2.0f / range;
        depthMap[3][2] = (zmin + zmax) / range;

        float xmin = FLT_MAX, xmax = -FLT_MAX, ymin = FLT_MAX, ymax = -FLT_MAX;
        for (const glm::vec4& corner : corners) {
            const glm::vec4 q = depthMap * (lightView * corner);
            xmin = std::min(xmin, q.x);
            xmax = std::max(xmax, q.x);
            ymin = std::min(ymin, q.y);
            ymax = std::max(ymax, q.y);
        }
        const float sx = inverseHalfExtent(xmax - xmin);
        const float sy = inverseHalfExtent(ymax - ymin);
        glm::mat4 crop(1.0f);
        // Scale and shift centre the extent: x from 10 to 30 gives scale 0.1 and shift -2, so the
        // ends land on -1 and 1.
        crop[0][0] = sx;
        crop[1][1] = sy;
        crop[3][0] = -(xmax + xmin) * sx / 2.0f;
        crop[3][1] = -(ymax + ymin) * sy / 2.0f;
        glm::mat4 depthRange(1.0f);
        // Takes depth from -1..1 to 0..1. After the reversal above, the point farthest along L
        // ends at 0.
        depthRange[2][2] = 0.5f;
        depthRange[3][2] = 0.5f;

        // The engine's V x Z x crop x D: with row matrices in glm's memory the order turns round.
        const glm::mat4 whole = depthRange * crop * depthMap * lightView;
        if (lights[i]) {
            lights[i]->setLightViewMatrix(glm::mat4(1.0f));
            lights[i]->setLightProjectionMatrix(whole);
        }

        // Projects a point on the view axis at the slice's end to get its depth in the main
        // camera. With near 0.1 and far 1000, distance 10 gives about 0.99. A projection that is
        // still zero has w = 0 and yields 0.
        const glm::vec4 end = projectionCopy * glm::vec4(0.0f, 0.0f, d[i + 1], 1.0f);
        splitDepths[i] = end.w != 0.0f ? std::fabs(end.z / end.w) : 0.0f;
    }
    if (auto* renderer = gKernel ? dynamic_cast<IRender*>(gKernel->instance(ClassID::RENDER)) : nullptr)
        renderer->setShadowSplitDistances(splitDepths[0], splitDepths[1], splitDepths[2], splitDepths[3]);
    valid = 1;
    return true;
}
