// The castle games' flat geometry: inside tests, areas, distances, segment meetings and the
// pixel-grid rules the capture area and the scripts rely on.

#include "engine/game/common/polygonRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace polygonRoutinesTests {

glm::vec4 P(float x, float y, float z = 0.0f) { return glm::vec4(x, y, z, 0.0f); }

// The standard game area, closed.
const glm::vec4 FIELD[] = {P(28, 96), P(1252, 96), P(1252, 772), P(28, 772), P(28, 96)};
// A triangle, open.
const glm::vec4 TRIANGLE[] = {P(0, 0), P(100, 0), P(0, 100)};

struct tInsideCase {
    const char* what;
    glm::vec4 point;
    const glm::vec4* polygon;
    uint32_t n;
    bool axisAligned;
    bool inside;
};

TEST(PolygonRoutines, PointInPolygon)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const tInsideCase cases[] = {
        {"empty polygon", P(10, 10), FIELD, 0, true, false},
        {"inside the field", P(500, 400), FIELD, 5, true, true},
        {"on the left edge", P(28, 400), FIELD, 5, true, true},
        {"on the right edge", P(1252, 400), FIELD, 5, true, false},
        {"left of the field", P(10, 400), FIELD, 5, true, false},
        {"above the field", P(500, 800), FIELD, 5, true, false},
        // A vertex at the point's y counts as below: the bottom edge is inside, the top is not.
        {"on the bottom edge", P(500, 96), FIELD, 5, true, true},
        {"on the top edge", P(500, 772), FIELD, 5, true, false},
        {"NaN point", P(nan, 400), FIELD, 5, true, false},
        {"inside the open triangle", P(20, 20), TRIANGLE, 3, false, true},
        {"beyond the slanted side", P(60, 60), TRIANGLE, 3, false, false},
    };
    for (const tInsideCase& c : cases)
        EXPECT_EQ(pointInPolygon(c.point, c.polygon, c.n, c.axisAligned), c.inside) << c.what;
}

TEST(PolygonRoutines, PolygonAreaOfClosedPolygonsIsPositiveEitherWayRound)
{
    EXPECT_FLOAT_EQ(polygonArea(5, FIELD), 1224.0f * 676.0f);
    const glm::vec4 clockwise[] = {P(28, 96), P(28, 772), P(1252, 772), P(1252, 96), P(28, 96)};
    EXPECT_FLOAT_EQ(polygonArea(5, clockwise), 1224.0f * 676.0f);
    EXPECT_EQ(polygonArea(0, FIELD), 0.0f);
    EXPECT_EQ(polygonArea(1, FIELD), 0.0f);
    // Open polygons leave out their closing term.
    const glm::vec4 square[] = {P(0, 0), P(10, 0), P(10, 10), P(0, 10)};
    EXPECT_FLOAT_EQ(polygonArea(4, square), 100.0f);
    const glm::vec4 openFromOrigin[] = {P(10, 0), P(10, 10), P(0, 10)};
    EXPECT_FLOAT_EQ(polygonArea(3, openFromOrigin), 100.0f);   // 50 with the closing term
}

TEST(PolygonRoutines, DistancesAtTheRadius)
{
    // isWithinDistance is strict; pointNearSegment keeps the radius itself, unless the segment
    // has no length.
    EXPECT_FALSE(isWithinDistance(P(0, 0), P(3, 4), 5.0f));
    EXPECT_TRUE(isWithinDistance(P(0, 0), P(3, 4), 5.01f));
    EXPECT_TRUE(isWithinDistance(P(0, 0, 0), P(0, 1, 100), 2.0f));   // z is not read
    EXPECT_TRUE(pointNearSegment(P(0, 0), P(10, 0), P(5, 5), 5.0f));
    EXPECT_FALSE(pointNearSegment(P(0, 0), P(10, 0), P(5, 5.01f), 5.0f));
    EXPECT_TRUE(pointNearSegment(P(0, 0), P(10, 0), P(13, 4), 5.0f));   // past the end, by the end point
    EXPECT_FALSE(pointNearSegment(P(3, 3), P(3, 3), P(3, 8), 5.0f));
    EXPECT_TRUE(pointNearSegment(P(3, 3), P(3, 3), P(3, 7.9f), 5.0f));
    // The point is taken at the segment's z.
    EXPECT_TRUE(pointNearSegment(P(0, 0, 60), P(10, 0, 60), P(5, 1, 0), 2.0f));
}

struct tMeetCase {
    const char* what;
    glm::vec4 p0, p1, q0, q1;
    bool meet;
    glm::vec4 at;
};

TEST(PolygonRoutines, SegmentsIntersect)
{
    const tMeetCase cases[] = {
        {"crossing", P(0, 0), P(10, 0), P(5, -5), P(5, 5), true, P(5, 0)},
        {"touching at an end", P(0, 0), P(10, 0), P(10, 0), P(10, 8), true, P(10, 0)},
        {"missing", P(0, 0), P(10, 0), P(11, -5), P(11, 5), false, P(0, 0)},
        // Nearly parallel (cross product under one square pixel) counts as parallel.
        {"nearly parallel, apart", P(0, 0), P(100, 0), P(0, 5), P(100, 5.001f), false, P(0, 0)},
        {"same column, overlapping", P(10, 0), P(10, 50), P(10.5f, 20), P(10.5f, 80), true, P(10.5f, 20)},
        {"same column, covering both sides", P(10, 0), P(10, 50), P(10.5f, -20), P(10.5f, 80), false, P(0, 0)},
        {"same row, q1 inside p's box", P(0, 5), P(50, 5), P(70, 5), P(30, 5), true, P(30, 5)},
        {"same row, q0 on p's end", P(0, 5), P(50, 5), P(50, 5), P(80, 5), true, P(50, 5)},
    };
    for (const tMeetCase& c : cases) {
        glm::vec4 out(-1.0f);
        EXPECT_EQ(segmentsIntersect(c.p0, c.p1, c.q0, c.q1, &out), c.meet) << c.what;
        if (c.meet) {
            EXPECT_FLOAT_EQ(out.x, c.at.x) << c.what;
            EXPECT_FLOAT_EQ(out.y, c.at.y) << c.what;
        } else {
            EXPECT_EQ(out, glm::vec4(-1.0f)) << c.what << ": nothing is written";
        }
    }
    // The meeting point keeps p0's z and w; the out point is optional.
    glm::vec4 out;
    ASSERT_TRUE(segmentsIntersect(glm::vec4(0, 0, 60, 7), glm::vec4(10, 0, 0, 0), P(5, -5), P(5, 5), &out));
    EXPECT_EQ(out, glm::vec4(5, 0, 60, 7));
    EXPECT_TRUE(segmentsIntersect(P(0, 0), P(10, 0), P(5, -5), P(5, 5), nullptr));
}

TEST(PolygonRoutines, DirectionsAndPointsOnSegments)
{
    EXPECT_TRUE(isSameDirection(P(0, 0), P(10, 0), P(5, 5), P(105, 10)));   // about 2.9 degrees
    EXPECT_FALSE(isSameDirection(P(0, 0), P(10, 0), P(5, 5), P(105, 25)));  // about 11 degrees
    EXPECT_FALSE(isSameDirection(P(0, 0), P(10, 0), P(0, 0), P(-10, 0)));
    EXPECT_FALSE(isSameDirection(P(0, 0), P(0, 0), P(0, 0), P(0, 0)));
    EXPECT_FALSE(isSameDirection(P(0, 0), P(0, 0, 5), P(0, 0), P(1, 0)));   // z does not count

    EXPECT_TRUE(pointOnSegment(P(28, 96), P(1252, 96), P(500, 96)));
    EXPECT_TRUE(pointOnSegment(P(28, 96), P(1252, 96), P(500, 96.9f)));    // same pixel row
    EXPECT_FALSE(pointOnSegment(P(28, 96), P(1252, 96), P(500, 97)));
    EXPECT_FALSE(pointOnSegment(P(28, 96), P(1252, 96), P(1300, 96)));
    // In the pixel of an end whatever the direction.
    EXPECT_TRUE(pointOnSegment(P(28, 96), P(1252, 96), P(28.7f, 96.2f)));
    EXPECT_TRUE(pointOnSegment(P(0, 0), P(100, 100), P(50, 50)));
    EXPECT_FALSE(pointOnSegment(P(0, 0), P(100, 100), P(50, 30)));
}

TEST(PolygonRoutines, TruncationFollowsTheProcessor)
{
    EXPECT_EQ(truncateCoordinate(2.9f), 2);
    EXPECT_EQ(truncateCoordinate(-2.9f), -2);
    EXPECT_EQ(truncateCoordinate(std::numeric_limits<float>::quiet_NaN()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(truncateCoordinate(1e12f), std::numeric_limits<int32_t>::min());
}

} // namespace polygonRoutinesTests
