// The capture area cut along the player's line: which side is captured, the undo step, the
// refusals, and the clean-up of redundant edge points.

#include "engine/game/common/cBrastelCaptureArea.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace cBrastelCaptureAreaTests {

// A point in the plane z = 60. expectPolygon compares only x and y, so z and w never decide a
// result.
glm::vec4 P(float x, float y) { return glm::vec4(x, y, 60.0f, 0.0f); }

using tPoints = std::vector<glm::vec4>;

// The uncut edge as a closed ring: four corners and the first one repeated, hence five points. It
// runs counterclockwise with y up and measures 1224 by 676.
const tPoints FIELD = {P(28, 96), P(1252, 96), P(1252, 772), P(28, 772), P(28, 96)};

// Copies the edge into a vector, so the result stays valid when the area changes. A null pointer
// becomes an empty list, which lets a missing edge be compared like any other.
tPoints edgeOf(cBrastelCaptureArea& area)
{
    const glm::vec4* points = area.getLevelEdgePoints();
    return points ? tPoints(points, points + area.getNumLevelEdgePoints()) : tPoints();
}

tPoints capturedOf(cBrastelCaptureArea& area)
{
    const glm::vec4* points = area.getCapturedPoints();
    return points ? tPoints(points, points + area.getNumCapturedPoints()) : tPoints();
}

// x and y only: the cases are written in the pixel plane.
void expectPolygon(const tPoints& actual, const tPoints& expected, const char* what)
{
    // A size mismatch leaves this helper before the loop can index past the shorter list; the
    // calling test carries on. Points are compared in order, so the starting corner and the
    // direction of the ring count too.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(actual[i].x, expected[i].x) << what << " point " << i;
        EXPECT_FLOAT_EQ(actual[i].y, expected[i].y) << what << " point " << i;
    }
}

// One cut of FIELD: the line drawn, the area expected for the captured piece, and the two closed
// rings it leaves, the captured one and the new level edge. Both rings contain the line's points.
struct tCaptureCase {
    const char* what;
    tPoints line;
    float area;
    tPoints captured;
    tPoints edge;
};

TEST(BrastelCaptureArea, CapturesTheSmallerSideOfTheLine)
{
    // For the line at x = 500 the left side is 500 - 28 = 472 wide and the right side 1252 - 500 =
    // 752, so the left is captured with 472 * 676 = 319072. The old first corner goes with it, and
    // the remaining edge then starts at (1252, 96). Where the first corner stays, as with the
    // notches and the corner, the edge still starts at (28, 96).
    const tCaptureCase cases[] = {
        {"vertical line at x = 500", {P(500, 96), P(500, 772)}, 472.0f * 676.0f,
         {P(28, 96), P(500, 96), P(500, 772), P(28, 772), P(28, 96)},
         {P(1252, 96), P(1252, 772), P(500, 772), P(500, 96), P(1252, 96)}},
        {"the same line drawn downward", {P(500, 772), P(500, 96)}, 472.0f * 676.0f,
         {P(28, 96), P(500, 96), P(500, 772), P(28, 772), P(28, 96)},
         {P(1252, 96), P(1252, 772), P(500, 772), P(500, 96), P(1252, 96)}},
        // Equal halves: the half without the edge's first point (the right one) is taken.
        {"through the middle", {P(640, 96), P(640, 772)}, 612.0f * 676.0f,
         {P(1252, 96), P(1252, 772), P(640, 772), P(640, 96), P(1252, 96)},
         {P(28, 96), P(640, 96), P(640, 772), P(28, 772), P(28, 96)}},
        // Both ends on the bottom segment: a notch, whichever way it is drawn.
        {"notch on one segment", {P(100, 96), P(100, 196), P(300, 196), P(300, 96)}, 200.0f * 100.0f,
         {P(300, 96), P(300, 196), P(100, 196), P(100, 96), P(300, 96)},
         {P(28, 96), P(100, 96), P(100, 196), P(300, 196), P(300, 96), P(1252, 96), P(1252, 772), P(28, 772),
          P(28, 96)}},
        {"the notch drawn backward", {P(300, 96), P(300, 196), P(100, 196), P(100, 96)}, 200.0f * 100.0f,
         {P(300, 96), P(300, 196), P(100, 196), P(100, 96), P(300, 96)},
         {P(28, 96), P(100, 96), P(100, 196), P(300, 196), P(300, 96), P(1252, 96), P(1252, 772), P(28, 772),
          P(28, 96)}},
        // A corner cut across two segments, with a bend.
        {"corner", {P(1152, 96), P(1152, 196), P(1252, 196)}, 100.0f * 100.0f,
         {P(1252, 96), P(1252, 196), P(1152, 196), P(1152, 96), P(1252, 96)},
         {P(28, 96), P(1152, 96), P(1152, 196), P(1252, 196), P(1252, 772), P(28, 772), P(28, 96)}},
    };
    for (const tCaptureCase& c : cases) {
        // A new area for each case, because a capture replaces the edge that the next case expects
        // to be whole.
        cBrastelCaptureArea area;
        area.setLevelEdge(FIELD.data(), static_cast<uint32_t>(FIELD.size()));
        area.capture(c.line.data(), static_cast<uint32_t>(c.line.size()));
        EXPECT_FLOAT_EQ(area.getCapturedArea(), c.area) << c.what;
        expectPolygon(capturedOf(area), c.captured, c.what);
        expectPolygon(edgeOf(area), c.edge, c.what);
    }
}

TEST(BrastelCaptureArea, LinesThatCaptureNothingLeaveTheEdge)
{
    cCaptureLog log;
    // The first two lines lie on the edge and enclose nothing, which is no error. In the last two
    // one end, (500, 300), is inside the field and not on the ring, and that raises one assert.
    struct tCase {
        const char* what;
        tPoints line;
        int asserts;
    } cases[] = {
        {"a single point on the edge", {P(500, 96)}, 0},
        {"a line along the edge", {P(100, 96), P(300, 96)}, 0},
        {"first point off the edge", {P(500, 300), P(500, 772)}, 1},
        {"last point off the edge", {P(500, 96), P(500, 300)}, 1},
    };
    for (const tCase& c : cases) {
        // The log is shared by the cases, so it is emptied to make the assert count belong to this
        // line alone.
        log.lines.clear();
        cBrastelCaptureArea area;
        area.setLevelEdge(FIELD.data(), static_cast<uint32_t>(FIELD.size()));
        area.capture(c.line.data(), static_cast<uint32_t>(c.line.size()));
        EXPECT_EQ(area.getCapturedArea(), 0.0f) << c.what;
        EXPECT_EQ(area.getCapturedPoints(), nullptr) << c.what;
        expectPolygon(edgeOf(area), FIELD, c.what);
        EXPECT_EQ(log.count("ASSERT FAILED"), c.asserts) << c.what;
    }
    // Without an edge, or without a line, nothing happens and nothing is reported.
    cBrastelCaptureArea empty;
    const tPoints line = {P(500, 96), P(500, 772)};
    log.lines.clear();
    // This area never got an edge, so even a line that would cut FIELD is ignored.
    empty.capture(line.data(), 2);
    cBrastelCaptureArea area;
    area.setLevelEdge(FIELD.data(), 5);
    area.capture(nullptr, 2);
    area.capture(line.data(), 0);
    EXPECT_TRUE(log.lines.empty()) << log.all();
    EXPECT_EQ(area.getNumLevelEdgePoints(), 5u);
}

TEST(BrastelCaptureArea, RestoreUndoesOneCapture)
{
    cBrastelCaptureArea area;
    area.setLevelEdge(FIELD.data(), 5);
    const tPoints line = {P(500, 96), P(500, 772)};
    area.capture(line.data(), 2);
    area.restorePreviousLevelEdge();
    expectPolygon(edgeOf(area), FIELD, "restored");
    // The captured polygon is dropped by the undo, but the area number below still reads 472 *
    // 676. A nonzero area therefore does not mean that captured points exist.
    EXPECT_EQ(area.getCapturedPoints(), nullptr);
    EXPECT_FLOAT_EQ(area.getCapturedArea(), 472.0f * 676.0f);
    // Only one step: a second restore leaves no edge, and a capture then does nothing.
    area.restorePreviousLevelEdge();
    EXPECT_EQ(area.getLevelEdgePoints(), nullptr);
    EXPECT_EQ(area.getNumLevelEdgePoints(), 0u);
    area.capture(line.data(), 2);
    // The number left over from the undone capture is gone by now: without an edge the result is
    // 0, not 319072.
    EXPECT_EQ(area.getCapturedArea(), 0.0f);
}

TEST(BrastelCaptureArea, CaptureSelfTakesTheWholeEdge)
{
    cCaptureLog log;
    cBrastelCaptureArea area;
    area.setLevelEdge(FIELD.data(), 5);
    const tPoints line = {P(500, 96), P(500, 772)};
    area.capture(line.data(), 2);
    area.captureSelf();
    // The earlier cut took the left 472 units, so what remains is 1252 - 500 = 752 wide, and
    // captureSelf takes all of it.
    EXPECT_FLOAT_EQ(area.getCapturedArea(), 752.0f * 676.0f);
    EXPECT_EQ(area.getNumCapturedPoints(), 5u);
    EXPECT_EQ(area.getLevelEdgePoints(), nullptr);
    // Nothing left to undo.
    area.restorePreviousLevelEdge();
    EXPECT_EQ(area.getLevelEdgePoints(), nullptr);
    // Checked before the next call, so the assert found afterwards can only come from capturing an
    // edge that is no longer there.
    EXPECT_TRUE(log.lines.empty()) << log.all();

    area.captureSelf();
    EXPECT_TRUE(log.contains("ASSERT levelEdgePoints != NULL && nLevelEdgePoint != 0")) << log.all();
    // The refused call also clears the previous result: neither the 752 * 676 nor its five points
    // survive.
    EXPECT_EQ(area.getCapturedArea(), 0.0f);
    EXPECT_EQ(area.getNumCapturedPoints(), 0u);
}

TEST(BrastelCaptureArea, RedundantPointsGo)
{
    // Seven points that reduce to five: the doubled (0, 0) goes, and so does (10, 0), which lies
    // on the straight side from (0, 0) to (20, 0). The last point equals the first but must stay,
    // since it closes the ring.
    tPoints points = {glm::vec4(0, 0, 0, 0), glm::vec4(0, 0, 0, 0), glm::vec4(10, 0, 0, 0), glm::vec4(20, 0, 0, 0),
                      glm::vec4(20, 10, 0, 0), glm::vec4(0, 10, 0, 0), glm::vec4(0, 0, 0, 0)};
    cBrastelCaptureArea::removeRedundantPoints(points);
    expectPolygon(points, {P(0, 0), P(20, 0), P(20, 10), P(0, 10), P(0, 0)}, "cleaned");
    // setLevelEdge cleans what it is given; the grid decides sameness.
    cBrastelCaptureArea area;
    // The point (600, 96.5) is half a unit off the bottom side and still counts as lying on it, so
    // the edge comes out equal to FIELD.
    const tPoints edge = {P(28, 96), P(600, 96.5f), P(1252, 96), P(1252, 772), P(28, 772), P(28, 96)};
    area.setLevelEdge(edge.data(), static_cast<uint32_t>(edge.size()));
    expectPolygon(edgeOf(area), FIELD, "set");
}

TEST(BrastelCaptureArea, TheFactoryMakesOneOfClassCaptureArea)
{
    IBase* made = createCaptureArea();
    // The factory returns the base interface, so the cast checks that the object really is a
    // capture area.
    ASSERT_NE(dynamic_cast<ICaptureArea*>(made), nullptr);
    EXPECT_EQ(made->classId, ClassID::CAPTURE_AREA);
    // The caller owns what the factory returns.
    delete made;
}

} // namespace cBrastelCaptureAreaTests
