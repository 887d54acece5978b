/*
 * Checks a cube that is complete as soon as it is constructed, so its bounds, buffers, texture
 * coordinates and winding are read before preload() is called. The kernel test covers how a shared
 * instance is created, identified and destroyed. The last test runs preload() under several state
 * flags and expects the buffers to keep their lengths, which guards against building the cube
 * twice into the same buffers.
 */
#include "engine/base/cErrorGeometry.h"
#include "engine/kernel/cKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>


TEST(ErrorGeometry, TheSingletonCarriesTheGeometryClassId)
{
    cKernel kernel;
    kernel.install(ClassID::ERROR_GEOMETRY, newErrorGeometry, true);
    IBase* geometry = kernel.get(ClassID::ERROR_GEOMETRY);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(kernel.get(ClassID::ERROR_GEOMETRY), geometry);
    // The object is installed under ERROR_GEOMETRY but reports GEOMETRY, so code that switches on
    // classId treats it like other geometry.
    EXPECT_EQ(geometry->classId, ClassID::GEOMETRY);
    ASSERT_NE(dynamic_cast<cErrorGeometry*>(geometry), nullptr);
    EXPECT_EQ(static_cast<cErrorGeometry*>(geometry)->getStateFlags(), IRenderResource::RESOURCE_LOADED);
    kernel.destroySingleton(ClassID::ERROR_GEOMETRY);
}

TEST(ErrorGeometry, IsAUnitCubeFromConstruction)
{
    cCaptureLog log;
    cErrorGeometry cube;
    EXPECT_TRUE(log.lines.empty()) << log.all();

    glm::vec4 minimum, maximum;
    cube.getMinMax(minimum, maximum);
    EXPECT_EQ(minimum, glm::vec4(-1, -1, -1, 0));
    EXPECT_EQ(maximum, glm::vec4(1, 1, 1, 0));
    // The shadow bounds come back as zeros here, although the cube's own bounds run from -1 to 1.
    cube.getShadowMinMax(minimum, maximum, glm::vec4(0, -1, 0, 0), glm::mat4(1.0f), glm::vec4(0), 0.0f);
    EXPECT_EQ(minimum, glm::vec4(0));
    EXPECT_EQ(maximum, glm::vec4(0));

    EXPECT_EQ(cube.getVertexLayout(), IGeometry::LAYOUT_SEPARATE);
    EXPECT_EQ(cube.getNUVSet(), 1);
    EXPECT_EQ(cube.getBufferElementCount(IGeometry::PROPERTY_BUFFER, 0), 2);
    ASSERT_EQ(cube.getBufferLength(IGeometry::INDEX_BUFFER), 36u);
    const uint32_t nVertex = cube.getBufferLength(IGeometry::POSITION_BUFFER);
    const auto* indices = static_cast<const uint32_t*>(cube.getBuffer(IGeometry::INDEX_BUFFER, 0));
    const auto* positions = static_cast<const glm::vec3*>(cube.getBuffer(IGeometry::POSITION_BUFFER, 0));
    const auto* normals = static_cast<const glm::vec3*>(cube.getBuffer(IGeometry::NORMAL_BUFFER, 0));
    const auto* uvs = static_cast<const glm::vec2*>(cube.getBuffer(IGeometry::PROPERTY_BUFFER, 0));

    for (uint32_t v = 0; v < nVertex; ++v) {
        SCOPED_TRACE(v);
        // An absolute value of (1, 1, 1) puts the vertex exactly on a cube corner.
        EXPECT_EQ(glm::abs(positions[v]), glm::vec3(1));
        EXPECT_EQ(normals[v], glm::vec3(1, 0, 0));
    }
    // Corners meet with other texture coordinates on other faces: split vertices, so that each
    // face shows the whole texture, (0, 0) (1, 0) (0, 1) and (0, 1) (1, 0) (1, 1).
    EXPECT_GT(nVertex, 8u);
    // Triangles 2k and 2k + 1 make up one face, so t % 2 picks which half of the texture is
    // expected.
    const glm::vec2 faceUVs[2][3] = {{{0, 0}, {1, 0}, {0, 1}}, {{0, 1}, {1, 0}, {1, 1}}};
    for (uint32_t t = 0; t < 12; ++t)
        for (uint32_t corner = 0; corner < 3; ++corner)
            EXPECT_EQ(uvs[indices[t * 3 + corner]], faceUVs[t % 2][corner]) << "triangle " << t;

    // Every triangle is wound clockwise seen from outside, so back-face culling keeps it.
    for (uint32_t t = 0; t < 12; ++t) {
        SCOPED_TRACE(t);
        const glm::vec3 a = positions[indices[t * 3]];
        const glm::vec3 b = positions[indices[t * 3 + 1]];
        const glm::vec3 c = positions[indices[t * 3 + 2]];
        // The cube is centred on the origin, so a + b + c points outwards. With a = (1, -1, -1), b
        // = (1, 1, -1), c = (1, -1, 1) the cross product is (4, 0, 0), the sum (3, -1, -1) and the
        // dot product 12.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), a + b + c), 0.0f);
    }
}

TEST(ErrorGeometry, PreloadOfTheBuiltCubeChangesNothing)
{
    cErrorGeometry cube;
    const uint32_t nVertex = cube.getBufferLength(IGeometry::POSITION_BUFFER);
    cube.preload();
    // This replaces the flags and so drops RESOURCE_LOADED, which means the next preload() cannot
    // rely on that flag to leave the buffers alone.
    cube.setStateFlags(IRenderResource::RESOURCE_BINDED);
    cube.preload();
    EXPECT_EQ(cube.getBufferLength(IGeometry::POSITION_BUFFER), nVertex);
    EXPECT_EQ(cube.getBufferLength(IGeometry::INDEX_BUFFER), 36u);
    // Unloaded and loaded again, the cube is not built a second time over the first.
    cube.setStateFlags(0);
    cube.preload();
    EXPECT_EQ(cube.getStateFlags(), IRenderResource::RESOURCE_LOADED);
    EXPECT_EQ(cube.getBufferLength(IGeometry::POSITION_BUFFER), nVertex);
    EXPECT_EQ(cube.getBufferLength(IGeometry::INDEX_BUFFER), 36u);
}
