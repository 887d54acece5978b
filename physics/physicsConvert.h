#pragma once

// Between the engine's placements and Bullet's: the engine holds a rotation as three rows, row k
// being the local axis k in world space (points are row vectors); Bullet's basis holds the axes
// as columns. Vectors are 4 floats with w ignored.

#include <LinearMath/btTransform.h>

#include <glm/glm.hpp>

class IGeometry;

#include <vector>

btVector3 toBullet(const float* v);
btVector3 toBullet(const glm::vec4& v);
glm::vec4 toEngine(const btVector3& v, float w = 0.0f);
void writeVector(const btVector3& v, float* out3);

// 3 rows of 4 floats.
btMatrix3x3 basisFromRows(const float* rows);
void rowsFromBasis(const btMatrix3x3& basis, float* rows);

// The world placement as the engine's 4 rows (glm columns), for a transform's local matrix.
void placeTransform(class cTransform* transform, const btTransform& placement);

// The triangles of a geometry: positions (3 floats each) and three indices a triangle. False,
// with both empty, when the geometry holds none that can be read.
bool readTriangles(IGeometry* geometry, std::vector<float>& positions, std::vector<int>& indices);
