#include "engine/base/cErrorGeometry.h"

#include <new>
#include <vector>

namespace {

// Each face as its corners top-left, top-right, bottom-left, bottom-right seen from outside;
// the triangles (tl, tr, bl) and (bl, tr, br) wind clockwise from outside.
constexpr uint32_t CUBE_FACES[6][4] = {
    {2, 0, 3, 1}, {4, 6, 5, 7},  // +x, -x
    {2, 6, 0, 4}, {1, 5, 3, 7},  // +y, -y
    {0, 4, 1, 5}, {6, 2, 7, 3},  // +z, -z
};
constexpr float CUBE_CORNERS[8][3] = {
    {1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {1, -1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {-1, -1, -1},
};
// The normal of every vertex of the cube.
constexpr float CUBE_NORMAL[3] = {1, 0, 0};
constexpr int TRIANGLE_CORNERS[2][3] = {{0, 1, 2}, {2, 1, 3}};
constexpr float FACE_UV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

} // namespace

cErrorGeometry::cErrorGeometry()
{
    preload();
}

void cErrorGeometry::preload()
{
    if (stateFlags & (RESOURCE_LOADED | RESOURCE_BINDED))
        return;
    if (getNIndex() == 0)
        buildCube();
    stateFlags |= RESOURCE_LOADED;
}

void cErrorGeometry::getShadowMinMax(glm::vec4& minimum, glm::vec4& maximum, const glm::vec4&, const glm::mat4&,
                                     const glm::vec4&, float)
{
    minimum = glm::vec4(0.0f);
    maximum = glm::vec4(0.0f);
}

void cErrorGeometry::buildCube()
{
    addUVSet();
    const uint8_t uvBuffer = getNBuffers() - 1;
    for (const auto& corner : CUBE_CORNERS)
        addVertexProperty(addVertex(corner), NORMAL_BUFFER, 3, CUBE_NORMAL);

    // The texture coordinates each corner took first, by corner index (null: none yet).
    const float* cornerUV[8] = {};
    for (const auto& face : CUBE_FACES) {
        for (const auto& corners : TRIANGLE_CORNERS) {
            uint32_t triangle[3];
            for (int i = 0; i < 3; ++i) {
                const int c = corners[i];
                const uint32_t corner = face[c];
                const float* uv = FACE_UV[c];
                uint32_t vertex = corner;
                if (!cornerUV[corner]) {
                    cornerUV[corner] = uv;
                } else if (cornerUV[corner][0] != uv[0] || cornerUV[corner][1] != uv[1]) {
                    // The corner shows other coordinates on another face: a copy takes these.
                    vertex = addVertex(CUBE_CORNERS[corner]);
                    addVertexProperty(vertex, NORMAL_BUFFER, 3, CUBE_NORMAL);
                }
                addVertexProperty(vertex, uvBuffer, 2, uv);
                triangle[i] = vertex;
            }
            addTriangle(triangle[0], triangle[1], triangle[2]);
        }
    }
}

IBase* newErrorGeometry()
{
    return new (std::nothrow) cErrorGeometry();
}
