// The dynamic triangle list of the captured and uncaptured ground: its capacity, the texture
// coordinates that follow from the positions, and the flags that make the renderer upload it.

#include "engine/game/brastel2/cBrastel2BackgroundGeometry.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <memory>

namespace cBrastel2BackgroundGeometryTests {

TEST(Brastel2BackgroundGeometry, HoldsAThousandTriangles)
{
    cCaptureLog log;
    auto geometry = std::make_unique<cBrastel2BackgroundGeometry>();
    // The same three corners serve for all the triangles, since the capacity depends on their
    // number and repeated triangles are accepted.
    const glm::vec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    // Stops one short of the limit, so that the last triangle accepted and the first one refused
    // are checked one by one: 999 * 3 = 2997 vertices, then 3000, then still 3000 with the message
    // logged.
    for (int i = 0; i < 999; ++i)
        geometry->addTriangle(a, b, c);
    EXPECT_EQ(geometry->getNumVertices(), 2997u);
    geometry->addTriangle(a, b, c);
    EXPECT_EQ(geometry->getNumVertices(), 3000u);
    EXPECT_TRUE(log.lines.empty()) << log.all();
    geometry->addTriangle(a, b, c);
    EXPECT_EQ(geometry->getNumVertices(), 3000u);
    EXPECT_TRUE(log.contains("Unable to add more triangles to background geometry!"));
    // What is drawn is the index buffer's length; the positions answer the capacity.
    EXPECT_EQ(geometry->getBufferLength(IGeometry::INDEX_BUFFER), 3000u);
    EXPECT_EQ(geometry->getBufferLength(IGeometry::POSITION_BUFFER), 3000u);
    // Clearing brings the drawn length to 0 while the position length stays at 3000, so the latter
    // cannot tell whether triangles are held.
    geometry->clear();
    EXPECT_EQ(geometry->getBufferLength(IGeometry::INDEX_BUFFER), 0u);
    EXPECT_EQ(geometry->getBufferLength(IGeometry::POSITION_BUFFER), 3000u);
}

TEST(Brastel2BackgroundGeometry, TextureCoordinatesFollowThePositions)
{
    auto geometry = std::make_unique<cBrastel2BackgroundGeometry>();
    // The coordinates are x / 2048 and (800 - y) / 1024. The first vertex gives 1024 / 2048 = 0.5
    // and 512 / 1024 = 0.5, the third 1280 / 2048 = 0.625 and 800 / 1024 = 0.78125; z takes no
    // part.
    geometry->addTriangle(glm::vec3(1024, 288, 89.6f), glm::vec3(0, 800, 0), glm::vec3(1280, 0, 0));
    const auto* uv = static_cast<const float*>(geometry->getBuffer(IGeometry::PROPERTY_BUFFER, 0));
    const float expected[6] = {0.5f, 0.5f, 0.0f, 0.0f, 0.625f, 0.78125f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(uv[i], expected[i]) << i;
    // Positions are packed three floats to a vertex, so element 2 is the z of the first one.
    const auto* positions = static_cast<const float*>(geometry->getBuffer(IGeometry::POSITION_BUFFER, 0));
    EXPECT_EQ(positions[2], 89.6f);
    // Starting from ones proves that both results are written. They come back as zeros although
    // the triangle reaches x = 1280, so they do not bound the geometry.
    glm::vec4 minimum(1.0f), maximum(1.0f);
    geometry->getMinMax(minimum, maximum);
    EXPECT_EQ(minimum, glm::vec4(0.0f));
    EXPECT_EQ(maximum, glm::vec4(0.0f));
    EXPECT_EQ(geometry->getVertexLayout(), IGeometry::LAYOUT_DYNAMIC);
    EXPECT_EQ(geometry->getBuffer(IGeometry::INDEX_BUFFER, 0), nullptr);
    EXPECT_EQ(geometry->getBuffer(IGeometry::NORMAL_BUFFER, 0), nullptr);
}

TEST(Brastel2BackgroundGeometry, ChangesAndLostDeviceDataMarkAnUpload)
{
    cCaptureLog log;
    auto geometry = std::make_unique<cBrastel2BackgroundGeometry>();
    EXPECT_EQ(geometry->getStateFlags(), IRenderResource::RESOURCE_LOADED);
    // No renderer runs here, so the bound state is set by hand.
    geometry->setStateFlags(IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);
    geometry->addTriangle(glm::vec3(0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
    EXPECT_TRUE(geometry->getStateFlags() & IRenderResource::RESOURCE_DYNAMIC);
    // The renderer uploads and clears the bit; dropping the device data sets it again.
    geometry->setStateFlags(IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);
    geometry->setStateFlags(IRenderResource::RESOURCE_LOADED);
    EXPECT_EQ(geometry->getStateFlags(), IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_DYNAMIC);

    // A buffer index other than 0 is reported, yet the two floats per vertex are still answered.
    EXPECT_EQ(geometry->getBufferElementCount(IGeometry::PROPERTY_BUFFER, 1), 2);
    EXPECT_TRUE(log.contains("ASSERT bufferIdx == 0"));
    EXPECT_EQ(geometry->getBuffer(IGeometry::UNSUPPORTED_BUFFER, 0), nullptr);
    EXPECT_EQ(geometry->getBufferLength(IGeometry::PROPERTY_BUFFER), 0u);
    // Counted before getRenderData, which reports an assertion of its own.
    EXPECT_EQ(log.count("ASSERT FAILED"), 2);
    EXPECT_EQ(geometry->getRenderData(), nullptr);
    EXPECT_TRUE(log.contains("ASSERT renderData != NULL"));
}

} // namespace cBrastel2BackgroundGeometryTests
