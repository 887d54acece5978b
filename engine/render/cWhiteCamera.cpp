/*
 * Fits a grid of orthographic cameras to a main camera's view volume as seen along the light.
 * resolve runs the whole path: it unprojects the volume's corners, fits a frame along the light,
 * cuts the volume into depth layers, splits each layer into a row of cells and gives each cell the
 * next gray camera. The cursor is shared state: resetGrayCameras rewinds it and nextGrayCamera
 * advances it, so the reset has to come before cells are handed out. setResolution must have
 * created the cameras beforehand.
 */
#include "engine/render/cWhiteCamera.h"

#include "engine/base/ILightComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr float kWhiteDegreesToRadians = 0.017453292f;
// The bounds query's limit.
constexpr float kBoundsLimit = 200.0f;

// The point moved along the direction onto the plane through q with normal n; unmoved when the
// direction runs along the plane.
glm::vec3 ontoPlane(const glm::vec3& point, const glm::vec3& direction, const glm::vec3& q, const glm::vec3& n)
{
    // Zero means the direction never meets the plane and would be a zero divisor below. Example:
    // from (0,10,0) along (0,-1,0) to the plane y = 2 with n (0,1,0), along is -1, the factor is
    // -8 / -1 = 8 and the result is (0,2,0).
    const float along = glm::dot(n, direction);
    if (along == 0.0f)
        return point;
    return point + direction * (glm::dot(q - point, n) / along);
}

// Whether a cell's extents make a finite projection.
bool usableExtent(float value)
{
    // NaN fails the first test because it compares false; infinity fails the second.
    return value > 0.0f && std::isfinite(value);
}

} // namespace

// ---- cGrayCamera --------------------------------------------------------------------------

cGrayCamera::cGrayCamera()
{
    classId = ClassID::CAMERA_GRAY;
    projectionMatrix = glm::mat4(1.0f);
}

bool cGrayCamera::resolve()
{
    valid = 1;
    return true;
}

void cGrayCamera::place(const glm::vec3& position, const glm::mat3& rotation)
{
    moveTransform(glm::vec4(position, 1.0f), rotation);
}

// ---- cWhiteCamera -------------------------------------------------------------------------

cWhiteCamera::cWhiteCamera()
{
    classId = ClassID::CAMERA_WHITE;
}

cWhiteCamera::~cWhiteCamera()
{
    // The vector owns its cameras; deleting a slot left null by a failed allocation does nothing.
    for (cGrayCamera* camera : grayCameras)
        delete camera;
}

void cWhiteCamera::setLayerDepth(float value, uint8_t index)
{
    if (KV_ASSERT(RENDER, index < NUM_LAYER_DEPTHS))
        layerDepths[index] = value;
}

void cWhiteCamera::setLayerBias(float value, uint8_t index)
{
    if (KV_ASSERT(RENDER, index < NUM_LAYER_DEPTHS))
        layerBiases[index] = value;
}

void cWhiteCamera::setResolution(uint8_t x, uint8_t y, uint8_t z)
{
    if (x == resolution[0] && y == resolution[1] && z == resolution[2])
        return;
    const uint32_t nGrayCamera = uint32_t(x) * y * z;
    if (!KV_ASSERT(RENDER, nGrayCamera <= MAX_GRAY_CAMERAS))
        return;
    resolution[0] = x;
    resolution[1] = y;
    resolution[2] = z;
    // Surplus cameras are deleted before the resize drops their pointers, and the others keep
    // their state. Going from 4 to 6 cameras deletes none and creates slots 4 and 5.
    for (size_t i = nGrayCamera; i < grayCameras.size(); ++i)
        delete grayCameras[i];
    const size_t previous = grayCameras.size();
    grayCameras.resize(nGrayCamera, nullptr);
    for (size_t i = previous; i < grayCameras.size(); ++i)
        grayCameras[i] = new (std::nothrow) cGrayCamera;
    cursor = 0;
}

void cWhiteCamera::getResolution(uint8_t& x, uint8_t& y, uint8_t& z)
{
    x = resolution[0];
    y = resolution[1];
    z = resolution[2];
}

cGrayCamera* cWhiteCamera::getGrayCamera(uint8_t x, uint8_t y, uint8_t z)
{
    if (!KV_ASSERT(RENDER, x < resolution[0] && y < resolution[1] && z < resolution[2]))
        return nullptr;
    // x runs fastest, then y, then z: in a 4 x 3 x 2 grid, cell (1,2,1) is (3 * 1 + 2) * 4 + 1 =
    // 21.
    return grayCameras[(uint32_t(resolution[1]) * z + y) * resolution[0] + x];
}

void cWhiteCamera::resetGrayCameras()
{
    for (cGrayCamera* camera : grayCameras)
        if (camera)
            camera->setProjection(glm::mat4(0.0f));
    cursor = 0;
    layerStart = -1;
}

cGrayCamera* cWhiteCamera::nextGrayCamera()
{
    if (cursor >= grayCameras.size())
        return nullptr;
    return grayCameras[cursor++];
}

// mainCamera must be set. resolve relies on the pairing of corners 2i and 2i + 1 when it slides
// them along their common edge.
void cWhiteCamera::volumeCorners(float a, float b, glm::vec3* corners, glm::vec3* axis) const
{
    // Normalized device points back to the world: inverse(projection) x world, in the engine's
    // row order.
    const glm::mat4 back = matrixOf(mainCamera->getViewMatrix()) *
                           glm::inverse(matrixOf(mainCamera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX)));
    auto unproject = [&back](float x, float y, float z) {
        glm::vec4 p = back * glm::vec4(x, y, z, 1.0f);
        if (p.w != 0.0f)
            p /= p.w;
        return glm::vec3(p);
    };
    const float xy[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = unproject(xy[i][0], xy[i][1], a);
        corners[2 * i + 1] = unproject(xy[i][0], xy[i][1], b);
    }
    axis[0] = unproject(0.0f, 0.0f, a);
    axis[1] = unproject(0.0f, 0.0f, b);
}

void cWhiteCamera::boundsQuery(const glm::vec3* points, glm::vec3& centre, glm::vec3& halfExtents)
{
    glm::vec4 world[8];
    for (int i = 0; i < 8; ++i)
        world[i] = glm::vec4(points[i], 1.0f);
    // Without a kernel or a manager both stay zero, and the caller gets an empty box at the
    // origin.
    glm::vec4 c(0.0f), h(0.0f);
    if (auto* manager =
            gKernel ? dynamic_cast<ISpacePartitionManager*>(gKernel->instance(ClassID::SPACE_PARTITION_MANAGER)) : nullptr)
        manager->getBounds(world, c, h, 1, kBoundsLimit);
    centre = glm::vec3(c);
    halfExtents = glm::vec3(h);
}

// Flattens the points along the light to find a first axis f, sets g at right angles to it, then
// measures the points' box in 90 turns of that pair.
bool cWhiteCamera::fitFrame(const glm::vec3* corners, const glm::vec3& direction, glm::mat3& frame,
                            glm::vec3& minimum, glm::vec3& maximum)
{
    const glm::vec3 L = glm::normalize(direction);
    glm::vec3 moved[8];
    for (int i = 0; i < 8; ++i)
        moved[i] = corners[i] - glm::dot(corners[i], L) * L;
    glm::vec3 f(0.0f);
    // Two neighbouring corners coincide once flattened if their edge runs along the light, so
    // pairs are tried until one differs.
    for (int j = 0; j < 7; ++j) {
        const glm::vec3 difference = moved[j] - moved[j + 1];
        if (difference != glm::vec3(0.0f)) {
            f = glm::normalize(difference);
            break;
        }
    }
    const glm::vec3 g = glm::cross(L, f);

    float best = FLT_MAX;
    for (int i = 0; i < 90; ++i) {
        const float angle = static_cast<float>(i) * kWhiteDegreesToRadians;
        const float c = std::cos(angle), s = std::sin(angle);
        const glm::mat3 turned(c * f + s * g, -s * f + c * g, L);
        glm::vec3 low(FLT_MAX), high(-FLT_MAX);
        for (int k = 0; k < 8; ++k) {
            // The frame is orthonormal: its inverse is its transpose.
            const glm::vec3 local = glm::transpose(turned) * corners[k];
            low = glm::min(low, local);
            high = glm::max(high, local);
        }
        // z lies along the light and keeps its extent through the turns, so the product in effect
        // compares widths in x. A tie keeps the smaller angle, and an infinite or NaN product
        // never beats FLT_MAX.
        const float product = (high.x - low.x) * 0.5f * (high.z - low.z) * 0.5f;
        if (product < best) {
            best = product;
            frame = turned;
            minimum = low;
            maximum = high;
        }
    }
    return best < FLT_MAX;
}

bool cWhiteCamera::resolve()
{
    if (!mainCamera) {
        valid = 1;
        return false;
    }
    glm::vec3 L(0.0f, -1.0f, 0.0f);
    // The light shines against the second row of its matrix; without a light, L stays straight
    // down.
    if (light)
        L = -glm::vec3(matrixOf(light->getMatrixPointer())[1]);

    glm::vec3 corners[8], axis[2];
    volumeCorners(-1.0f, depthLimit, corners, axis);
    glm::vec3 unusedCentre, unusedHalf;
    boundsQuery(corners, unusedCentre, unusedHalf);
    glm::mat3 volumeFrame;
    glm::vec3 volumeMin, volumeMax;
    if (!fitFrame(corners, L, volumeFrame, volumeMin, volumeMax)) {
        valid = 1;
        return true;
    }
    const glm::vec3 H = (volumeMax - volumeMin) * 0.5f;

    const uint8_t rx = resolution[0], ry = resolution[1];
    // The longer side of the volume across the light gets the larger count as layers. With rx 3
    // and ry 8, H.x > H.y gives 8 layers of 3 cells, otherwise 3 layers of 8 cells.
    uint32_t nLayer = H.x > H.y ? std::max(rx, ry) : std::min(rx, ry);
    const uint32_t nCell = H.x > H.y ? std::min(rx, ry) : std::max(rx, ry);
    // Ten layer depths bound nine layers.
    nLayer = std::min<uint32_t>(nLayer, MAX_LAYERS);

    resetGrayCameras();
    // The union starts inside out, so the first cell replaces it and a frame without cells can be
    // told apart at the end.
    unionMinimum = glm::vec3(FLT_MAX);
    unionMaximum = glm::vec3(-FLT_MAX);
    const glm::vec3 V0 = volumeFrame[0];
    bool full = false;
    for (uint32_t k = 0; k < nLayer && !full; ++k) {
        layerStart = static_cast<int32_t>(cursor);
        float a = layerDepths[k], b = layerDepths[k + 1];
        // Depths are held between -1 and depthLimit, so -3 becomes -1. NaN fails both comparisons
        // and needs the third test.
        for (float* depth : {&a, &b}) {
            if (*depth < -1.0f)
                *depth = -1.0f;
            if (*depth > depthLimit)
                *depth = depthLimit;
            if (std::isnan(*depth))
                *depth = -1.0f;
        }
        glm::vec3 cut[8], cutAxis[2];
        volumeCorners(a, b, cut, cutAxis);
        // The cut's corners slide along their edges onto planes square to the volume frame's x
        // axis, through the view axis at depths a and b. Layer k's far plane is also layer k + 1's
        // near plane, since both come from layer depth k + 1.
        for (int i = 0; i < 4; ++i) {
            const glm::vec3 edge = cut[2 * i + 1] - cut[2 * i];
            const glm::vec3 near = ontoPlane(cut[2 * i], edge, cutAxis[0], V0);
            const glm::vec3 far = ontoPlane(cut[2 * i + 1], edge, cutAxis[1], V0);
            cut[2 * i] = near;
            cut[2 * i + 1] = far;
        }
        glm::mat3 F;
        glm::vec3 m, layerMax;
        if (!fitFrame(cut, L, F, m, layerMax))
            continue;
        const glm::vec3 h = (layerMax - m) * 0.5f;
        // Cells share the layer's y extent evenly: with m.y 0, h.y 6 and three cells, the half
        // height is 2 and the centres lie at 2, 6 and 10.
        const float cellHalfY = h.y / static_cast<float>(nCell);
        for (uint32_t c = 0; c < nCell; ++c) {
            glm::vec3 p(m.x + h.x, m.y + (2.0f * c + 1.0f) * cellHalfY, m.z + h.z);
            cGrayCamera* gray = nextGrayCamera();
            // No camera to fill: full also ends the layer loop, since the break leaves only the
            // row.
            if (!gray) {
                full = true;
                break;
            }
            glm::vec3 cell[8];
            for (int i = 0; i < 8; ++i)
                cell[i] = F * (p + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? cellHalfY : -cellHalfY, i & 4 ? h.z : -h.z));
            glm::vec3 Bc, Bh;
            boundsQuery(cell, Bc, Bh);

            // Depth fit: the cell's four edges along the light, cut with the horizontal planes
            // through the bottom and the top of what the bounds query found.
            const glm::vec3 up(0.0f, 1.0f, 0.0f);
            float zmin = FLT_MAX, zmax = -FLT_MAX;
            for (int i = 0; i < 4; ++i) {
                const glm::vec3 top = F * glm::vec3(p.x + (i & 1 ? h.x : -h.x), p.y + (i & 2 ? cellHalfY : -cellHalfY),
                                                    p.z + h.z);
                for (const glm::vec3& level : {Bc - Bh, Bc + Bh}) {
                    const float z = (glm::transpose(F) * ontoPlane(top, L, level, up)).z;
                    zmin = std::min(zmin, z);
                    zmax = std::max(zmax, z);
                }
            }
            // With the light straight down and bounds from y 0 to y 10, z runs from -10 to 0, so
            // p.z becomes -5 and e 5. This must come before place, which uses p as the box's
            // centre.
            p.z = (zmin + zmax) * 0.5f;
            const float e = (zmax - zmin) * 0.5f;
            unionMinimum = glm::min(unionMinimum, p - glm::vec3(h.x, cellHalfY, e));
            unionMaximum = glm::max(unionMaximum, p + glm::vec3(h.x, cellHalfY, e));

            const float w = std::min(2.0f * h.x, H.x);
            const float height = std::min(2.0f * cellHalfY, H.y);
            gray->place(F * p, F);
            gray->setShadowZBias(layerBiases[k]);
            // A cell without width, height or depth has no finite box: it keeps the zero
            // projection, which the white target skips.
            if (!usableExtent(w) || !usableExtent(height) || !usableExtent(e))
                continue;
            // Maps the box to -1..1 in x and y and 0..1 in depth, with one percent to spare. With
            // w 10 the scale is 2 / 10.1, so the side at 5 lands at about 0.99; a depth of e lands
            // at 1 / 2.02 + 0.5, about 0.995.
            glm::mat4 projection(0.0f);
            projection[0][0] = 2.0f / (w * 1.01f);
            projection[1][1] = 2.0f / (height * 1.01f);
            projection[2][2] = 1.0f / (2.02f * e);
            projection[3][2] = 0.5f;
            projection[3][3] = 1.0f;
            gray->setProjection(projection);
        }
    }

    // False when no cell was placed; the camera then keeps its previous transform and projection.
    if (unionMinimum.x <= unionMaximum.x) {
        const glm::vec3 centre = (unionMinimum + unionMaximum) * 0.5f;
        const glm::vec3 u = (unionMaximum - unionMinimum) * 0.5f;
        moveTransform(glm::vec4(volumeFrame * centre, 1.0f), volumeFrame);
        projectionMatrix = glm::mat4(0.0f);
        // u holds half extents, so a side at u.x 20 is scaled by 1 / 20 and lands exactly on 1. A
        // flat or infinite box leaves the projection zero.
        if (usableExtent(u.x) && usableExtent(u.y) && usableExtent(u.z)) {
            projectionMatrix[0][0] = 1.0f / u.x;
            projectionMatrix[1][1] = 1.0f / u.y;
            projectionMatrix[2][2] = 1.0f / (2.0f * u.z);
            projectionMatrix[3][2] = 0.5f;
            projectionMatrix[3][3] = 1.0f;
        }
    }
    valid = 1;
    return true;
}
