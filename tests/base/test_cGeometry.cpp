/*
 * Checks how cGeometry stores vertices, per-vertex properties and triangles, and how it answers
 * for them by buffer type and index. Most tests start from an empty geometry or from
 * makeTriangle(), fill it through the add calls and read the raw buffers back. Misuse is reported
 * as an assertion line while the call still returns, so those tests create a cCaptureLog before
 * the geometry and then check both the message and the state left behind.
 */
#include "engine/base/cGeometry.h"
#include "engine/kernel/cKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// Index 0 passes for every type but PROPERTY_BUFFER, which needs at least one property. A higher
// index must be below nProperty whatever the type, so even POSITION_BUFFER 1 fails on an empty
// geometry.
const char* const INDEX_ASSERTION = "ASSERT bufferIdx < nProperty || (bufferIdx == 0 && bufferType != PROPERTY_BUFFER)";

// Three vertices with normals and two texture-coordinate sets, one triangle.
std::unique_ptr<cGeometry> makeTriangle()
{
    // Property type 2 holds the normals, while 3 and 4 are the two sets, read back as
    // PROPERTY_BUFFER 0 and 1. Both sets are added before the first vertex, so their buffers
    // already exist when the properties arrive.
    auto geometry = std::make_unique<cGeometry>();
    geometry->addUVSet();
    geometry->addUVSet();
    const float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (uint32_t v = 0; v < 3; ++v) {
        // The vertex has to come before its properties, since a property for an index not yet
        // added is refused.
        geometry->addVertex(positions[v]);
        const float normal[3] = {0, 0, -1};
        const float uv0[2] = {float(v), 0.5f};
        // Values differ per vertex and from the first set, so a read from the wrong place shows:
        // vertex 2 gets (12, 22).
        const float uv1[2] = {10.0f + v, 20.0f + v};
        geometry->addVertexProperty(v, 2, 3, normal);
        geometry->addVertexProperty(v, 3, 2, uv0);
        geometry->addVertexProperty(v, 4, 2, uv1);
    }
    geometry->addTriangle(0, 1, 2);
    return geometry;
}

} // namespace

TEST(Geometry, NewGeometryIsEmptyWithAnInvertedBox)
{
    cGeometry geometry;
    EXPECT_EQ(geometry.classId, ClassID::GEOMETRY);
    EXPECT_EQ(geometry.getBufferLength(IGeometry::INDEX_BUFFER), 0u);
    EXPECT_EQ(geometry.getBufferLength(IGeometry::POSITION_BUFFER), 0u);
    EXPECT_EQ(geometry.getNUVSet(), 0);
    EXPECT_EQ(geometry.getNBuffers(), 3);
    glm::vec4 minimum, maximum;
    geometry.getMinMax(minimum, maximum);
    // Minimum starts above maximum, so the first vertex added replaces both; the fourth component
    // stays 0.
    EXPECT_EQ(minimum, glm::vec4(1e6f, 1e6f, 1e6f, 0));
    EXPECT_EQ(maximum, glm::vec4(-1e6f, -1e6f, -1e6f, 0));
}

TEST(Geometry, FactoryMakesSixteenByteAlignedGeometry)
{
    cKernel kernel;
    kernel.install(ClassID::GEOMETRY, newGeometry, false);
    // The caller owns what get() returns here, so the pointer deletes it at the end of the test.
    std::unique_ptr<IBase> object(kernel.get(ClassID::GEOMETRY));
    ASSERT_NE(dynamic_cast<cGeometry*>(object.get()), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(object.get()) % 16, 0u);
}

TEST(Geometry, AddedVerticesWidenTheBoxAndAnswerTheirIndices)
{
    cGeometry geometry;
    const float a[3] = {0, 0, 0};
    const float b[3] = {2, -1, 5};
    EXPECT_EQ(geometry.addVertex(a), 0u);
    EXPECT_EQ(geometry.addVertex(b), 1u);
    glm::vec4 minimum, maximum;
    geometry.getMinMax(minimum, maximum);
    // Each axis is widened on its own: b supplies the lowest y, -1, while the highest y, 0, still
    // comes from a.
    EXPECT_EQ(minimum, glm::vec4(0, -1, 0, 0));
    EXPECT_EQ(maximum, glm::vec4(2, 0, 5, 0));
}

TEST(Geometry, BuffersAnswerByTypeWithTheirElementSizes)
{
    auto geometry = makeTriangle();
    EXPECT_EQ(geometry->getNUVSet(), 2);
    EXPECT_EQ(geometry->getNBuffers(), 5);

    struct tCase {
        IGeometry::tBufferType type;
        uint8_t index;
        uint8_t elementCount;
        // Counted in indices or vertices, not in floats: three positions of three floats give 3.
        uint32_t length;
    };
    const tCase cases[] = {
        {IGeometry::INDEX_BUFFER, 0, 1, 3},
        {IGeometry::POSITION_BUFFER, 0, 3, 3},
        {IGeometry::NORMAL_BUFFER, 0, 3, 3},
        {IGeometry::PROPERTY_BUFFER, 0, 2, 3},
        {IGeometry::PROPERTY_BUFFER, 1, 2, 3},
    };
    for (const tCase& c : cases) {
        // A uint8_t would be streamed as a character, hence the cast.
        SCOPED_TRACE(testing::Message() << "type " << c.type << " index " << int(c.index));
        EXPECT_EQ(geometry->getBufferElementCount(c.type, c.index), c.elementCount);
        EXPECT_EQ(geometry->getBufferLength(c.type), c.length);
        EXPECT_NE(geometry->getBuffer(c.type, c.index), nullptr);
    }

    const auto* indices = static_cast<const uint32_t*>(geometry->getBuffer(IGeometry::INDEX_BUFFER, 0));
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[2], 2u);
    const auto* positions = static_cast<const float*>(geometry->getBuffer(IGeometry::POSITION_BUFFER, 0));
    // Floats are packed vertex after vertex: positions[3] is the x of vertex 1, and normals[5]
    // below is its z.
    EXPECT_EQ(positions[3], 1.0f);
    const auto* normals = static_cast<const float*>(geometry->getBuffer(IGeometry::NORMAL_BUFFER, 0));
    EXPECT_EQ(normals[5], -1.0f);
    // Property 1 is buffer 4: the second set.
    const auto* uv1 = static_cast<const float*>(geometry->getBuffer(IGeometry::PROPERTY_BUFFER, 1));
    // Two floats per vertex put vertex 2 at elements 4 and 5.
    EXPECT_EQ(uv1[4], 12.0f);
    EXPECT_EQ(uv1[5], 22.0f);
}

TEST(Geometry, PropertyBeyondTheCountLogsTheIndexAssertion)
{
    cCaptureLog log;
    cGeometry geometry;
    EXPECT_EQ(geometry.getBuffer(IGeometry::PROPERTY_BUFFER, 0), nullptr);
    EXPECT_EQ(geometry.getBufferElementCount(IGeometry::POSITION_BUFFER, 1), 0);
    EXPECT_EQ(log.count(INDEX_ASSERTION), 2);
}

TEST(Geometry, UnsupportedBufferTypeLogsAssertFailed)
{
    cCaptureLog log;
    auto geometry = makeTriangle();
    const auto unsupported = IGeometry::UNSUPPORTED_BUFFER;
    EXPECT_EQ(geometry->getBufferElementCount(unsupported, 0), 0);
    EXPECT_EQ(geometry->getBufferLength(unsupported), 0u);
    EXPECT_EQ(geometry->getBuffer(unsupported, 0), nullptr);
    EXPECT_EQ(log.count("ASSERT FAILED"), 3);
    // Other values answer 0 quietly.
    EXPECT_EQ(geometry->getBufferLength(static_cast<IGeometry::tBufferType>(7)), 0u);
    // Still the three lines from above, so the last call logged nothing.
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST(Geometry, ShadowBoundsOfAPlainGeometryAreAnAssertion)
{
    cCaptureLog log;
    cGeometry geometry;
    // Filled with 7 so that an output the call leaves alone can be recognised.
    glm::vec4 minimum(7), maximum(7);
    geometry.getShadowMinMax(minimum, maximum, glm::vec4(0, -1, 0, 0), glm::mat4(1.0f), glm::vec4(0), 0.0f);
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
    EXPECT_EQ(minimum, glm::vec4(7));
}

TEST(Geometry, PreloadTwiceIsAnAssertion)
{
    cCaptureLog log;
    cGeometry geometry;
    geometry.preload();
    // The first call sets this flag, and the second trips over it.
    EXPECT_EQ(geometry.getStateFlags(), IRenderResource::RESOURCE_LOADED);
    EXPECT_TRUE(log.lines.empty());
    geometry.preload();
    EXPECT_TRUE(log.contains("ASSERT !(stateFlags & RESOURCE_LOADED)"));
}

TEST(Geometry, MissingRenderDataIsAnAssertion)
{
    cCaptureLog log;
    cGeometry geometry;
    EXPECT_EQ(geometry.getRenderData(), nullptr);
    EXPECT_TRUE(log.contains("ASSERT renderData != NULL"));
    // Only the address matters: the getter must hand back the very pointer that was set.
    int data = 0;
    geometry.setRenderData(&data);
    EXPECT_EQ(geometry.getRenderData(), &data);
}

TEST(Geometry, PropertyForAVertexNotYetAddedIsRefused)
{
    cCaptureLog log;
    cGeometry geometry;
    const float position[3] = {1, 2, 3};
    geometry.addVertex(position);
    const float normal[3] = {0, 1, 0};
    // Only vertex 0 exists. The normal buffer is still null afterwards, so the refused call hasn't
    // created it either.
    geometry.addVertexProperty(5, 2, 3, normal);
    EXPECT_EQ(geometry.getBuffer(IGeometry::NORMAL_BUFFER, 0), nullptr);
    EXPECT_TRUE(log.contains("ASSERT"));
}

TEST(Geometry, PropertyOfAnotherSizeIsRefused)
{
    cCaptureLog log;
    auto geometry = makeTriangle();
    const float wide[4] = {9, 9, 9, 9};
    // Property 3 was set up with two floats per vertex, so writing four for vertex 0 would run on
    // into vertex 1.
    geometry->addVertexProperty(0, 3, 4, wide);
    EXPECT_TRUE(log.contains("ASSERT propertySizes[trianglePropertyType] == propertySize"));
    const auto* uv0 = static_cast<const float*>(geometry->getBuffer(IGeometry::PROPERTY_BUFFER, 0));
    EXPECT_EQ(uv0[0], 0.0f);
    EXPECT_EQ(uv0[1], 0.5f);
}

TEST(Geometry, NewBufferForALaterVertexIsAnAssertionButCoversAllVertices)
{
    cCaptureLog log;
    cGeometry geometry;
    const float position[3] = {0, 0, 0};
    geometry.addVertex(position);
    geometry.addVertex(position);
    const float color[4] = {1, 0.5f, 0.25f, 1};
    // Two vertices exist and buffer 3 doesn't, so both halves of the asserted condition are false.
    // The call carries on all the same: it creates the buffer with the four floats given here as
    // its element size, and it counts as a UV set.
    geometry.addVertexProperty(1, 3, 4, color);
    EXPECT_TRUE(log.contains("ASSERT nVertex == 1 || trianglePropertyType < nBuffers"));
    EXPECT_EQ(geometry.getNUVSet(), 1);
    EXPECT_EQ(geometry.getBufferElementCount(IGeometry::PROPERTY_BUFFER, 0), 4);
    const auto* colors = static_cast<const float*>(geometry.getBuffer(IGeometry::PROPERTY_BUFFER, 0));
    // Vertex 1 starts at element 4, so the new buffer has to reach past the vertex 0 entry that
    // was never given a colour.
    EXPECT_EQ(colors[4], 1.0f);
    EXPECT_EQ(colors[6], 0.25f);
}
