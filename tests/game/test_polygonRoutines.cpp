// The castle games' flat geometry: inside tests, areas, distances, segment meetings and the
// pixel-grid rules the capture area and the scripts rely on.

#include "engine/game/common/polygonRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

glm::vec4 POLY_P(float x, float y, float z = 0.0f) { return glm::vec4(x, y, z, 0.0f); }

// The standard game area, closed.
const glm::vec4 POLY_FIELD[] = {POLY_P(28, 96), POLY_P(1252, 96), POLY_P(1252, 772), POLY_P(28, 772), POLY_P(28, 96)};
// A triangle, open.
const glm::vec4 TRIANGLE[] = {POLY_P(0, 0), POLY_P(100, 0), POLY_P(0, 100)};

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
        {"empty polygon", POLY_P(10, 10), POLY_FIELD, 0, true, false},
        {"inside the field", POLY_P(500, 400), POLY_FIELD, 5, true, true},
        {"on the left edge", POLY_P(28, 400), POLY_FIELD, 5, true, true},
        {"on the right edge", POLY_P(1252, 400), POLY_FIELD, 5, true, false},
        {"left of the field", POLY_P(10, 400), POLY_FIELD, 5, true, false},
        {"above the field", POLY_P(500, 800), POLY_FIELD, 5, true, false},
        // A vertex at the point's y counts as below: the bottom edge is inside, the top is not.
        {"on the bottom edge", POLY_P(500, 96), POLY_FIELD, 5, true, true},
        {"on the top edge", POLY_P(500, 772), POLY_FIELD, 5, true, false},
        {"NaN point", POLY_P(nan, 400), POLY_FIELD, 5, true, false},
        {"inside the open triangle", POLY_P(20, 20), TRIANGLE, 3, false, true},
        {"beyond the slanted side", POLY_P(60, 60), TRIANGLE, 3, false, false},
    };
    for (const tInsideCase& c : cases)
        EXPECT_EQ(pointInPolygon(c.point, c.polygon, c.n, c.axisAligned), c.inside) << c.what;
}

TEST(PolygonRoutines, PolygonAreaOfClosedPolygonsIsPositiveEitherWayRound)
{
    EXPECT_FLOAT_EQ(polygonArea(5, POLY_FIELD), 1224.0f * 676.0f);
    const glm::vec4 clockwise[] = {POLY_P(28, 96), POLY_P(28, 772), POLY_P(1252, 772), POLY_P(1252, 96), POLY_P(28, 96)};
    EXPECT_FLOAT_EQ(polygonArea(5, clockwise), 1224.0f * 676.0f);
    EXPECT_EQ(polygonArea(0, POLY_FIELD), 0.0f);
    EXPECT_EQ(polygonArea(1, POLY_FIELD), 0.0f);
    // Open polygons leave out their closing term.
    const glm::vec4 square[] = {POLY_P(0, 0), POLY_P(10, 0), POLY_P(10, 10), POLY_P(0, 10)};
    EXPECT_FLOAT_EQ(polygonArea(4, square), 100.0f);
    const glm::vec4 openFromOrigin[] = {POLY_P(10, 0), POLY_P(10, 10), POLY_P(0, 10)};
    EXPECT_FLOAT_EQ(polygonArea(3, openFromOrigin), 100.0f);   // 50 with the closing term
}

TEST(PolygonRoutines, DistancesAtTheRadius)
{
    // isWithinDistance is strict; pointNearSegment keeps the radius itself, unless the segment
    // has no length.
    EXPECT_FALSE(isWithinDistance(POLY_P(0, 0), POLY_P(3, 4), 5.0f));
    EXPECT_TRUE(isWithinDistance(POLY_P(0, 0), POLY_P(3, 4), 5.01f));
    EXPECT_TRUE(isWithinDistance(POLY_P(0, 0, 0), POLY_P(0, 1, 100), 2.0f));   // z is not read
    EXPECT_TRUE(pointNearSegment(POLY_P(0, 0), POLY_P(10, 0), POLY_P(5, 5), 5.0f));
    EXPECT_FALSE(pointNearSegment(POLY_P(0, 0), POLY_P(10, 0), POLY_P(5, 5.01f), 5.0f));
    EXPECT_TRUE(pointNearSegment(POLY_P(0, 0), POLY_P(10, 0), POLY_P(13, 4), 5.0f));   // past the end, by the end point
    EXPECT_FALSE(pointNearSegment(POLY_P(3, 3), POLY_P(3, 3), POLY_P(3, 8), 5.0f));
    EXPECT_TRUE(pointNearSegment(POLY_P(3, 3), POLY_P(3, 3), POLY_P(3, 7.9f), 5.0f));
    // The point is taken at the segment's z.
    EXPECT_TRUE(pointNearSegment(POLY_P(0, 0, 60), POLY_P(10, 0, 60), POLY_P(5, 1, 0), 2.0f));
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
        {"crossing", POLY_P(0, 0), POLY_P(10, 0), POLY_P(5, -5), POLY_P(5, 5), true, POLY_P(5, 0)},
        {"touching at an end", POLY_P(0, 0), POLY_P(10, 0), POLY_P(10, 0), POLY_P(10, 8), true, POLY_P(10, 0)},
        {"missing", POLY_P(0, 0), POLY_P(10, 0), POLY_P(11, -5), POLY_P(11, 5), false, POLY_P(0, 0)},
        // Nearly parallel (cross product under one square pixel) counts as parallel.
        {"nearly parallel, apart", POLY_P(0, 0), POLY_P(100, 0), POLY_P(0, 5), POLY_P(100, 5.001f), false, POLY_P(0, 0)},
        {"same column, overlapping", POLY_P(10, 0), POLY_P(10, 50), POLY_P(10.5f, 20), POLY_P(10.5f, 80), true, POLY_P(10.5f, 20)},
        {"same column, covering both sides", POLY_P(10, 0), POLY_P(10, 50), POLY_P(10.5f, -20), POLY_P(10.5f, 80), false, POLY_P(0, 0)},
        {"same row, q1 inside p's box", POLY_P(0, 5), POLY_P(50, 5), POLY_P(70, 5), POLY_P(30, 5), true, POLY_P(30, 5)},
        {"same row, q0 on p's end", POLY_P(0, 5), POLY_P(50, 5), POLY_P(50, 5), POLY_P(80, 5), true, POLY_P(50, 5)},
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
    ASSERT_TRUE(segmentsIntersect(glm::vec4(0, 0, 60, 7), glm::vec4(10, 0, 0, 0), POLY_P(5, -5), POLY_P(5, 5), &out));
    EXPECT_EQ(out, glm::vec4(5, 0, 60, 7));
    EXPECT_TRUE(segmentsIntersect(POLY_P(0, 0), POLY_P(10, 0), POLY_P(5, -5), POLY_P(5, 5), nullptr));
}

TEST(PolygonRoutines, DirectionsAndPointsOnSegments)
{
    EXPECT_TRUE(isSameDirection(POLY_P(0, 0), POLY_P(10, 0), POLY_P(5, 5), POLY_P(105, 10)));   // about 2.9 degrees
    EXPECT_FALSE(isSameDirection(POLY_P(0, 0), POLY_P(10, 0), POLY_P(5, 5), POLY_P(105, 25)));  // about 11 degrees
    EXPECT_FALSE(isSameDirection(POLY_P(0, 0), POLY_P(10, 0), POLY_P(0, 0), POLY_P(-10, 0)));
    EXPECT_FALSE(isSameDirection(POLY_P(0, 0), POLY_P(0, 0), POLY_P(0, 0), POLY_P(0, 0)));
    EXPECT_FALSE(isSameDirection(POLY_P(0, 0), POLY_P(0, 0, 5), POLY_P(0, 0), POLY_P(1, 0)));   // z does not count

    EXPECT_TRUE(pointOnSegment(POLY_P(28, 96), POLY_P(1252, 96), POLY_P(500, 96)));
    EXPECT_TRUE(pointOnSegment(POLY_P(28, 96), POLY_P(1252, 96), POLY_P(500, 96.9f)));    // same pixel row
    EXPECT_FALSE(pointOnSegment(POLY_P(28, 96), POLY_P(1252, 96), POLY_P(500, 97)));
    EXPECT_FALSE(pointOnSegment(POLY_P(28, 96), POLY_P(1252, 96), POLY_P(1300, 96)));
    // In the pixel of an end whatever the direction.
    EXPECT_TRUE(pointOnSegment(POLY_P(28, 96), POLY_P(1252, 96), POLY_P(28.7f, 96.2f)));
    EXPECT_TRUE(pointOnSegment(POLY_P(0, 0), POLY_P(100, 100), POLY_P(50, 50)));
    EXPECT_FALSE(pointOnSegment(POLY_P(0, 0), POLY_P(100, 100), POLY_P(50, 30)));
}

TEST(PolygonRoutines, TruncationFollowsTheProcessor)
{
    EXPECT_EQ(truncateCoordinate(2.9f), 2);
    EXPECT_EQ(truncateCoordinate(-2.9f), -2);
    EXPECT_EQ(truncateCoordinate(std::numeric_limits<float>::quiet_NaN()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(truncateCoordinate(1e12f), std::numeric_limits<int32_t>::min());
}

} // namespace
