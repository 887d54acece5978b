/*
 * Converts vectors, rotations and placements between the engine's float layout and Bullet's types,
 * and copies a geometry's triangles into plain arrays. basisFromRows and rowsFromBasis are each
 * other's inverse for the nine rotation values, and placeTransform builds on rowsFromBasis and
 * toEngine to write a body's placement into a transform. Nothing here keeps state between calls.
 */
#include "physics/physicsConvert.h"

#include "engine/base/IGeometry.h"
#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/base/cTransform.h"

btVector3 toBullet(const float* v)
{
    return btVector3(v[0], v[1], v[2]);
}

btVector3 toBullet(const glm::vec4& v)
{
    return btVector3(v.x, v.y, v.z);
}

glm::vec4 toEngine(const btVector3& v, float w)
{
    return glm::vec4(v.x(), v.y(), v.z(), w);
}

void writeVector(const btVector3& v, float* out3)
{
    out3[0] = v.x();
    out3[1] = v.y();
    out3[2] = v.z();
}

// btMatrix3x3 takes its nine values row by row, so r[4], r[5] and r[6], the engine's row 1, end up
// one below the other in column 1. The fourth float of each row is not read.
btMatrix3x3 basisFromRows(const float* r)
{
    // Row k of the engine is column k of Bullet's basis.
    return btMatrix3x3(r[0], r[4], r[8],
                       r[1], r[5], r[9],
                       r[2], r[6], r[10]);
}

// The caller provides room for 12 floats; the fourth of each row is written as 0.
void rowsFromBasis(const btMatrix3x3& basis, float* rows)
{
    for (int k = 0; k < 3; ++k) {
        const btVector3 axis = basis.getColumn(k);
        rows[k * 4 + 0] = axis.x();
        rows[k * 4 + 1] = axis.y();
        rows[k * 4 + 2] = axis.z();
        rows[k * 4 + 3] = 0.0f;
    }
}

void placeTransform(cTransform* transform, const btTransform& placement)
{
    if (!transform)
        return;
    float rows[12];
    rowsFromBasis(placement.getBasis(), rows);
    const glm::vec4 axes[3] = {glm::vec4(rows[0], rows[1], rows[2], 0.0f), glm::vec4(rows[4], rows[5], rows[6], 0.0f),
                               glm::vec4(rows[8], rows[9], rows[10], 0.0f)};
    // Both setters rewrite the targets; the rotation goes in first so the last write is whole.
    transform->setRotationMatrix(axes);
    transform->setPosition(toEngine(placement.getOrigin(), 1.0f));
}

bool readTriangles(IGeometry* geometry, std::vector<float>& positions, std::vector<int>& indices)
{
    // Cleared before the first exit, so a false answer never leaves triangles of an earlier call
    // behind.
    positions.clear();
    indices.clear();
    const cKvoGeometryTightPacked::tOwnVertices own = cKvoGeometryTightPacked::ownVerticesOf(geometry);
    if (own.nVertex == 0)
        return false;
    positions.resize(static_cast<size_t>(own.nVertex) * 3);
    for (uint32_t v = 0; v < own.nVertex; ++v)
        for (size_t k = 0; k < 3; ++k)
            positions[v * 3 + k] = own.position(v)[k];
    // An incomplete triangle at the end is dropped: with 7 indices the loop takes those at 0 and
    // 3, and stops at 6 because 8 is not below 7.
    for (uint32_t i = 0; i + 2 < own.nIndex; i += 3) {
        const uint32_t* corners = own.indices + i;
        // A corner beyond the vertices would make the mesh read outside its array.
        if (corners[0] >= own.nVertex || corners[1] >= own.nVertex || corners[2] >= own.nVertex)
            continue;
        // Corners go in three at a time, so a skipped triangle keeps the list a multiple of three.
        // Its vertices stay in positions, and the other indices remain valid.
        for (int c = 0; c < 3; ++c)
            indices.push_back(static_cast<int>(corners[c]));
    }
    return true;
}
