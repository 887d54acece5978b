/*
 * Checks the vertices that cLineGeometry builds from lines, mostly through their bounding extent.
 * A line becomes six unindexed vertices, appended behind those of earlier lines until the buffer
 * is full or cleared. The remaining tests cover what the geometry answers as a render buffer and
 * how its state flags change when lines are cleared or the bound flag is dropped.
 */
#include "engine/base/cLineGeometry.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Starts inside out, so the first vertex sets both corners. Without vertices it stays inverted.
struct tExtent {
    glm::vec3 minimum{1e9f};
    glm::vec3 maximum{-1e9f};
};

// The extent of the vertices from first on.
tExtent extentOf(cLineGeometry& geometry, uint32_t first = 0)
{
    // Read as tightly packed vec3; only the first getNVertex() entries belong to lines, since the
    // buffer's reported length is its capacity.
    const auto* v = static_cast<const glm::vec3*>(geometry.getBuffer(IGeometry::POSITION_BUFFER, 0));
    tExtent extent;
    for (uint32_t i = first; i < geometry.getNVertex(); ++i) {
        extent.minimum = glm::min(extent.minimum, v[i]);
        extent.maximum = glm::max(extent.maximum, v[i]);
    }
    return extent;
}

} // namespace

TEST(LineGeometry, ALineBecomesAQuadWidenedAndLengthenedByHalfTheWidth)
{
    cLineGeometry geometry;
    EXPECT_EQ(geometry.classId, ClassID::LINE_GEOMETRY);
    // Half of 2 is 1, so x from 0 to 10 grows to -1 to 11 and y spreads from -1 to 1.
    geometry.setLineWidth(2.0f);
    geometry.addLine(glm::vec4(0, 0, 0, 1), glm::vec4(10, 0, 0, 1));
    ASSERT_EQ(geometry.getNVertex(), 6u);
    const tExtent extent = extentOf(geometry);
    EXPECT_EQ(extent.minimum, glm::vec3(-1, -1, 0));
    EXPECT_EQ(extent.maximum, glm::vec3(11, 1, 0));

    // Two triangles: (S+, E+, S-) and (E-, S-, E+).
    const auto* v = static_cast<const glm::vec3*>(geometry.getBuffer(IGeometry::POSITION_BUFFER, 0));
    EXPECT_EQ(v[0], glm::vec3(-1, 1, 0));
    EXPECT_EQ(v[1], glm::vec3(11, 1, 0));
    EXPECT_EQ(v[2], glm::vec3(-1, -1, 0));
    EXPECT_EQ(v[3], glm::vec3(11, -1, 0));
    // With no index buffer, the two corners on the shared diagonal are stored twice.
    EXPECT_EQ(v[4], v[2]);
    EXPECT_EQ(v[5], v[1]);
}

TEST(LineGeometry, TheNormalIsStoredNormalised)
{
    cLineGeometry geometry;
    // The length of 4 must not reach the offsets: x stays within half the default width of 1, and
    // y from 0 to 3 grows to -0.5 to 3.5.
    geometry.setLineNormal(glm::vec4(0, 0, 4, 0));
    geometry.addLine(glm::vec4(0, 0, 0, 1), glm::vec4(0, 3, 0, 1));
    const tExtent extent = extentOf(geometry);
    EXPECT_FLOAT_EQ(extent.minimum.x, -0.5f);
    EXPECT_FLOAT_EQ(extent.maximum.x, 0.5f);
    EXPECT_FLOAT_EQ(extent.minimum.y, -0.5f);
    EXPECT_FLOAT_EQ(extent.maximum.y, 3.5f);
}

TEST(LineGeometry, AnswersAsADynamicBufferWithoutIndices)
{
    cCaptureLog log;
    cLineGeometry geometry;
    geometry.addLine(glm::vec4(0, 0, 0, 1), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(geometry.getVertexLayout(), IGeometry::LAYOUT_DYNAMIC);
    EXPECT_EQ(geometry.getNUVSet(), 0);
    // The index length follows the vertices in use, while the position length is the full
    // capacity, however few lines there are.
    EXPECT_EQ(geometry.getBufferLength(IGeometry::INDEX_BUFFER), 6u);
    EXPECT_EQ(geometry.getBufferLength(IGeometry::POSITION_BUFFER), cLineGeometry::MAX_VERTICES);
    EXPECT_EQ(geometry.getBufferElementCount(IGeometry::INDEX_BUFFER, 0), 1);
    EXPECT_EQ(geometry.getBufferElementCount(IGeometry::NORMAL_BUFFER, 0), 3);
    // Everything asked so far is supported and must stay silent. The three calls below are not,
    // and account for the three asserts counted at the end.
    EXPECT_TRUE(log.lines.empty());

    EXPECT_EQ(geometry.getBuffer(IGeometry::PROPERTY_BUFFER, 0), nullptr);
    EXPECT_EQ(geometry.getBufferLength(IGeometry::UNSUPPORTED_BUFFER), 0u);
    glm::vec4 minimum, maximum;
    geometry.getMinMax(minimum, maximum);
    EXPECT_EQ(log.count("ASSERT FAILED"), 3);
}

TEST(LineGeometry, TheThousandAndFirstLineIsDroppedUntilCleared)
{
    cCaptureLog log;
    cLineGeometry geometry;
    // A thousand lines of six vertices give 6000. The next line is refused whole with an assert,
    // leaving the count unchanged.
    for (int i = 0; i < 1000; ++i)
        geometry.addLine(glm::vec4(0, 0, 0, 1), glm::vec4(1, float(i), 0, 1));
    EXPECT_EQ(geometry.getNVertex(), 6000u);
    EXPECT_TRUE(log.lines.empty());
    geometry.addLine(glm::vec4(0, 0, 0, 1), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(geometry.getNVertex(), 6000u);
    EXPECT_TRUE(log.contains("ASSERT FAILED"));

    geometry.setStateFlags(IRenderResource::RESOURCE_LOADED);
    geometry.clearLines();
    EXPECT_EQ(geometry.getNVertex(), 0u);
    EXPECT_TRUE(geometry.getStateFlags() & IRenderResource::RESOURCE_DYNAMIC);
    // After clearing, lines are accepted again and counted from zero.
    geometry.addLine(glm::vec4(0, 0, 0, 1), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(geometry.getNVertex(), 6u);
}

TEST(LineGeometry, LineToStartsAtThePointThenFollowsTheLastEnd)
{
    cLineGeometry geometry;
    // Zero width collapses the quad onto the line, so the extent shows the bare end points.
    geometry.setLineWidth(0.0f);
    // With no earlier end to continue from, the line runs from the point to itself and still takes
    // six vertices.
    geometry.addLineTo(glm::vec4(3, 4, 5, 1));
    ASSERT_EQ(geometry.getNVertex(), 6u);
    tExtent extent = extentOf(geometry);
    EXPECT_EQ(extent.minimum, glm::vec3(3, 4, 5));
    EXPECT_EQ(extent.maximum, glm::vec3(3, 4, 5));

    geometry.addLineTo(glm::vec4(7, 4, 5, 1));
    // Skips the six vertices of the first line, leaving only the segment from 3 to 7.
    extent = extentOf(geometry, 6);
    EXPECT_EQ(extent.minimum, glm::vec3(3, 4, 5));
    EXPECT_EQ(extent.maximum, glm::vec3(7, 4, 5));
}

TEST(LineGeometry, DroppingTheBoundFlagMarksTheVerticesDynamic)
{
    cLineGeometry geometry;
    EXPECT_EQ(geometry.getStateFlags(), IRenderResource::RESOURCE_LOADED);
    geometry.setStateFlags(IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);
    EXPECT_EQ(geometry.getStateFlags(), IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);
    // The value passed equals the initial flags, but coming from the bound state the result also
    // has the dynamic flag: flags are not simply stored as given.
    geometry.setStateFlags(IRenderResource::RESOURCE_LOADED);
    EXPECT_EQ(geometry.getStateFlags(), IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_DYNAMIC);
}
