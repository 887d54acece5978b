/*
 * Holds a local and a parent matrix and pushes what follows from them to registered memory. The
 * setters change the stored values and then call update, which multiplies the two matrices once
 * and hands the product to writeTarget for each record. A parent writes straight into a child's
 * parentMatrix without calling the child, so the child's own targets change only at the child's
 * next update; parents must be updated before their children. Targets are raw pointers and have to
 * be unregistered before their memory goes away.
 */
#include "engine/base/cTransform.h"

#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A 16-byte-aligned store: a target that is not aligned is a caller error, which the
// sanitizer build reports.
struct alignas(16) tAlignedVec4 {
    float v[4];
};

void storeAligned(void* target, const float* values, int nVec4)
{
    auto* out = static_cast<tAlignedVec4*>(target);
    for (int i = 0; i < nVec4; ++i) {
        // The values may have any alignment, so they are copied into an aligned local first; only
        // the store to the target relies on 16 bytes.
        tAlignedVec4 value;
        std::memcpy(value.v, values + 4 * i, sizeof(value.v));
        out[i] = value;
    }
}

void storeFloats(void* target, const float* values, int count)
{
    std::memcpy(target, values, count * sizeof(float));
}

} // namespace

cTransform::cTransform()
{
    classId = ClassID::TRANSFORM;
}

float* cTransform::getMatrix(float* out)
{
    std::memcpy(out, &localMatrix[0][0], 16 * sizeof(float));
    return out;
}

void cTransform::setPosition(const glm::vec4& position)
{
    localMatrix[3].x = position.x;
    localMatrix[3].y = position.y;
    localMatrix[3].z = position.z;
    update();
}

void cTransform::setRotationMatrix(const glm::vec4* rows)
{
    for (int k = 0; k < 3; ++k) {
        localMatrix[k].x = rows[k].x;
        localMatrix[k].y = rows[k].y;
        localMatrix[k].z = rows[k].z;
    }
    update();
}

void cTransform::rotationRows(const glm::vec4& angles, glm::vec4* rows)
{
    // The turns apply about x first, then y, then z. For angles (0, 0, pi/2), cz is 0 and sz is 1,
    // so row 0 becomes (0, 1, 0) and row 1 (-1, 0, 0): the x axis turns onto y.
    const float sx = std::sin(angles.x), cx = std::cos(angles.x);
    const float sy = std::sin(angles.y), cy = std::cos(angles.y);
    const float sz = std::sin(angles.z), cz = std::cos(angles.z);
    rows[0] = glm::vec4(cy * cz, cy * sz, -sy, 0.0f);
    rows[1] = glm::vec4(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0.0f);
    rows[2] = glm::vec4(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0.0f);
}

void cTransform::setRotation(const glm::vec4& angles)
{
    glm::vec4 rows[3];
    rotationRows(angles, rows);
    for (int k = 0; k < 3; ++k) {
        localMatrix[k].x = rows[k].x;
        localMatrix[k].y = rows[k].y;
        localMatrix[k].z = rows[k].z;
    }
    update();
    const float values[3] = {angles.x, angles.y, angles.z};
    // The angles are not kept in the transform, so update cannot write them: a type 6 target gets
    // nothing when it registers, only at the next setRotation.
    for (const tUpdatePointer& record : updatePointers)
        if (record.type == UPDATE_EULER_ANGLES)
            storeFloats(record.target, values, 3);
}

void cTransform::setRotationQuat(const glm::vec4& q)
{
    // Stored before update so that type 11 targets receive the new value. The formula gives a pure
    // rotation only for unit length: (0, 0, 1, 1) would make row 0 (-1, 2, 0).
    quaternion = q;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const glm::vec3 rows[3] = {
        {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)},
        {2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)},
        {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)},
    };
    for (int k = 0; k < 3; ++k) {
        localMatrix[k].x = rows[k].x;
        localMatrix[k].y = rows[k].y;
        localMatrix[k].z = rows[k].z;
    }
    update();
}

void cTransform::setParent(cTransform* newParent)
{
    // The old parent still has to be alive here. Withdrawing from it keeps it from later writing
    // over the matrix the new one supplies.
    if (parent)
        parent->unRegisterUpdatePointer(&parentMatrix);
    parent = newParent;
    if (parent)
        parent->registerUpdatePointer(&parentMatrix, UPDATE_WORLD_MATRIX_ALIGNED);
}

void cTransform::registerUpdatePointer(void* target, uint32_t type)
{
    updatePointers.push_back({target, type});
    update();
}

void cTransform::unRegisterUpdatePointer(void* data)
{
    KV_ASSERT(BASE, data != NULL);
    // A target registered twice needs two calls; one that is not in the list is ignored.
    auto found = std::find_if(updatePointers.begin(), updatePointers.end(),
                              [data](const tUpdatePointer& record) { return record.target == data; });
    if (found != updatePointers.end())
        updatePointers.erase(found);
}

void cTransform::update()
{
    if (updatePointers.empty())
        return;
    // A local position (1, 0, 0) under an unrotated parent at (0, 2, 0) gives the world position
    // (1, 2, 0).
    const glm::mat4 world = parentMatrix * localMatrix;
    for (const tUpdatePointer& record : updatePointers)
        writeTarget(record, world);
}

void cTransform::writeTarget(const tUpdatePointer& record, const glm::mat4& world)
{
    switch (record.type) {
    case UPDATE_WORLD_MATRIX_ALIGNED:
        storeAligned(record.target, &world[0][0], 4);
        break;
    case UPDATE_WORLD_MATRIX:
        storeFloats(record.target, &world[0][0], 16);
        break;
    case UPDATE_INVERSE_LOCAL_MATRIX: {
        // The general cofactor inverse; a singular matrix is not tested for.
        const glm::mat4 inverse = glm::inverse(localMatrix);
        storeFloats(record.target, &inverse[0][0], 16);
        break;
    }
    case UPDATE_PARENT_MATRIX:
        storeFloats(record.target, &parentMatrix[0][0], 16);
        break;
    case UPDATE_LOCAL_MATRIX:
        storeFloats(record.target, &localMatrix[0][0], 16);
        break;
    case UPDATE_WORLD_POSITION_ALIGNED:
        storeAligned(record.target, &world[3][0], 1);
        break;
    case UPDATE_WORLD_POSITION:
        storeFloats(record.target, &world[3][0], 3);
        break;
    case UPDATE_WORLD_AXES_ALIGNED:
        storeAligned(record.target, &world[0][0], 3);
        break;
    case UPDATE_WORLD_ROTATION: {
        // The fourth float of each row is left out, so the nine values are gathered before the
        // copy.
        const float rotation[9] = {world[0].x, world[0].y, world[0].z, world[1].x, world[1].y,
                                   world[1].z, world[2].x, world[2].y, world[2].z};
        storeFloats(record.target, rotation, 9);
        break;
    }
    case UPDATE_QUATERNION:
        storeFloats(record.target, &quaternion[0], 4);
        break;
    default:
        // Type 6 is written by setRotation only; unknown types stay in the list unwritten.
        break;
    }
}
