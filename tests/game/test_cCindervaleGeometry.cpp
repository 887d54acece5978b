// The racing game's code-built mesh: buffers by type, the bounding box and the one set of
// texture coordinates.

#include "engine/game/cindervale/cCindervaleGeometry.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

namespace cCindervaleGeometryTests {

TEST(CindervaleGeometry, AnEmptyMeshHasAnInsideOutBoxAndNoBuffers)
{
    cCaptureLog log;
    cCindervaleGeometry geometry;
    glm::vec4 low, high;
    geometry.getMinMax(low, high);
    // Low lies above high on each axis, so a box grown by minimum and maximum takes over the first
    // vertex whole, as long as its coordinates stay within a million of zero.
    EXPECT_EQ(low, glm::vec4(1e6f, 1e6f, 1e6f, 0.0f));
    EXPECT_EQ(high, glm::vec4(-1e6f, -1e6f, -1e6f, 0.0f));
    EXPECT_EQ(geometry.getNUVSet(), 0);
    EXPECT_EQ(geometry.getBuffer(IGeometry::INDEX_BUFFER, 0), nullptr);
    EXPECT_EQ(geometry.getBufferElementCount(IGeometry::POSITION_BUFFER, 0), 3);
    // Checked before the next call, which asserts on purpose: a missing index buffer gives null
    // quietly, a missing property buffer does not.
    EXPECT_EQ(log.count("ASSERT"), 0) << log.all();
    geometry.getBuffer(IGeometry::PROPERTY_BUFFER, 0);
    EXPECT_TRUE(log.contains("ASSERT")) << "no property buffer yet";
}

TEST(CindervaleGeometry, VerticesTrianglesAndTextureCoordinatesFillTheirBuffers)
{
    cCaptureLog log;
    cCindervaleGeometry geometry;
    const float a[3] = {0, 0, 0}, b[3] = {2, 1, -1}, c[3] = {-3, 4, 5};
    const float uv0[2] = {0.25f, 0.75f};
    EXPECT_EQ(geometry.addVertex(a), 0u);
    geometry.addVertexProperty(uv0, 0);
    EXPECT_EQ(log.count("ASSERT"), 0) << "a coordinate for the only vertex needs no buffer first";
    EXPECT_EQ(geometry.addVertex(b), 1u);
    EXPECT_EQ(geometry.addVertex(c), 2u);
    geometry.addTriangle(0, 1, 2);
    const float uv2[2] = {1.0f, 0.5f};
    // Vertex 1 gets no coordinate. The buffer still has to cover all three vertices, and its
    // length counts vertices, not floats.
    geometry.addVertexProperty(uv2, 2);
    EXPECT_EQ(geometry.getBufferLength(IGeometry::INDEX_BUFFER), 3u);
    EXPECT_EQ(geometry.getBufferLength(IGeometry::PROPERTY_BUFFER), 3u);
    EXPECT_EQ(geometry.getBuffer(IGeometry::NORMAL_BUFFER, 0), nullptr) << "never filled";
    EXPECT_EQ(geometry.getNUVSet(), 1);
    EXPECT_EQ(geometry.getBufferElementCount(IGeometry::PROPERTY_BUFFER, 0), 2);
    const auto* uv = static_cast<const float*>(geometry.getBuffer(IGeometry::PROPERTY_BUFFER, 0));
    EXPECT_EQ(uv[1], 0.75f);
    // Two floats per vertex put the u of vertex 2 at index 2 * 2 = 4.
    EXPECT_EQ(uv[4], 1.0f);
    const auto* indices = static_cast<const int32_t*>(geometry.getBuffer(IGeometry::INDEX_BUFFER, 0));
    EXPECT_EQ(indices[2], 2);
    glm::vec4 low, high;
    geometry.getMinMax(low, high);
    // Each axis is taken by itself: the low corner has its x from c, y from a and z from b; the
    // high corner has x from b and the rest from c.
    EXPECT_EQ(low, glm::vec4(-3, 0, -1, 0));
    EXPECT_EQ(high, glm::vec4(2, 4, 5, 0));
    EXPECT_EQ(log.count("ASSERT"), 0) << log.all();

    // Only vertices 0 to 2 exist. The assertion is logged and the test runs on, so preload() can
    // still be tried on the same mesh.
    geometry.addVertexProperty(uv2, 7);
    EXPECT_TRUE(log.contains("ASSERT vertex < nVertex")) << "no write past the vertices";
    geometry.preload();
    EXPECT_EQ(geometry.getStateFlags(), IRenderResource::RESOURCE_LOADED);
    // The first call has set the loaded flag, so a second one breaks the precondition of
    // preload().
    geometry.preload();
    EXPECT_TRUE(log.contains("ASSERT !(stateFlags & RESOURCE_LOADED)"));
}

} // namespace cCindervaleGeometryTests
