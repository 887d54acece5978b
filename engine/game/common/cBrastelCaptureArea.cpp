/*
 * Splits a closed polygon along a drawn line, keeps the larger piece as the level edge and hands
 * out the smaller as captured. findEdgeSegments finds where the line's ends meet the edge; capture
 * builds both pieces from that, compares their areas and thins out their points. The replaced edge
 * is kept for one restorePreviousLevelEdge. The edge must repeat its first point at the end, since
 * segments are sought only between neighbours in the list.
 */
#include "engine/game/common/cBrastelCaptureArea.h"

#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"

#include <new>
#include <utility>

namespace {

bool sameX(const glm::vec4& a, const glm::vec4& b)
{
    // Compared after truncateCoordinate, so points that differ only in what it drops count as
    // equal.
    return truncateCoordinate(a.x) == truncateCoordinate(b.x);
}

bool sameY(const glm::vec4& a, const glm::vec4& b)
{
    return truncateCoordinate(a.y) == truncateCoordinate(b.y);
}

} // namespace

IBase* createCaptureArea()
{
    // A failed allocation gives null instead of an exception.
    return new (std::nothrow) cBrastelCaptureArea();
}

cBrastelCaptureArea::cBrastelCaptureArea()
{
    classId = ClassID::CAPTURE_AREA;
}

void cBrastelCaptureArea::setLevelEdge(const glm::vec4* points, uint32_t nPoints)
{
    // A null pointer is given the length 0 and leaves the edge empty.
    levelEdgePoints.assign(points, points + (points ? nPoints : 0));
    removeRedundantPoints(levelEdgePoints);
}

void cBrastelCaptureArea::removeRedundantPoints(std::vector<glm::vec4>& points)
{
    // Drops repeated points and the middle one of three on a horizontal or vertical line; slanting
    // runs stay. After an erase i stands still, so the next point is tested against the same
    // predecessor. (0,0), (5,0), (9,0), (9,4) loses (5,0) and keeps the corner (9,0). The first
    // point is never removed.
    size_t i = 1;
    while (i < points.size()) {
        const glm::vec4& previous = points[i - 1];
        const glm::vec4& current = points[i];
        bool redundant = sameX(previous, current) && sameY(previous, current);
        if (!redundant && i + 1 < points.size()) {
            const glm::vec4& next = points[i + 1];
            redundant = (sameX(previous, current) && sameX(current, next)) ||
                        (sameY(previous, current) && sameY(current, next));
        }
        if (redundant)
            points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

bool cBrastelCaptureArea::findEdgeSegments(const glm::vec4& first, const glm::vec4& last)
{
    // Segment i runs from point i - 1 to point i, so numbering starts at 1 and 0 can mean not
    // found.
    firstSegmentIndex = 0;
    lastSegmentIndex = 0;
    for (uint32_t i = 1; i < levelEdgePoints.size(); ++i) {
        const glm::vec4& from = levelEdgePoints[i - 1];
        const glm::vec4& to = levelEdgePoints[i];
        // The first match is kept, so a point on a shared corner belongs to the earlier segment.
        if (firstSegmentIndex == 0 && pointOnSegment(from, to, first))
            firstSegmentIndex = i;
        if (lastSegmentIndex == 0 && pointOnSegment(from, to, last))
            lastSegmentIndex = i;
        if (firstSegmentIndex != 0 && lastSegmentIndex != 0)
            return true;
    }
    return false;
}

void cBrastelCaptureArea::capture(const glm::vec4* linePoints, uint32_t n)
{
    // Reset before any check, so a refused capture reports an area of 0 and no points.
    capturedArea = 0.0f;
    capturedPoints.clear();
    if (levelEdgePoints.empty() || !linePoints || n == 0)
        return;
    if (!findEdgeSegments(linePoints[0], linePoints[n - 1])) {
        LOG_ASSERT_TEXT(GAME, "FAILED");
        return;
    }

    uint32_t i1 = firstSegmentIndex;
    uint32_t i2 = lastSegmentIndex;
    bool reversed = false;
    if (i1 == i2) {
        // Both ends on one segment: the line is taken the way the segment runs.
        reversed = !isSameDirection(levelEdgePoints[i1 - 1], levelEdgePoints[i1], linePoints[0], linePoints[n - 1]);
    } else if (i1 > i2) {
        // The line was drawn against the order of the edge. Swapping restores i1 < i2, and reading
        // the line backwards makes it start on segment i1 again.
        std::swap(i1, i2);
        firstSegmentIndex = i1;
        lastSegmentIndex = i2;
        reversed = true;
    }
    auto lineForward = [&](uint32_t k) { return reversed ? linePoints[n - 1 - k] : linePoints[k]; };
    auto lineBackward = [&](uint32_t k) { return reversed ? linePoints[k] : linePoints[n - 1 - k]; };

    const uint32_t nEdge = static_cast<uint32_t>(levelEdgePoints.size());
    // A: along the edge to the line, across it, and on along the edge; closed by the edge.
    std::vector<glm::vec4> a;
    a.reserve(nEdge - i2 + i1 + n);
    // For the square (0,0), (10,0), (10,10), (0,10), (0,0) and a line from (4,0) to (4,10), i1 is
    // 1 and i2 is 3. A becomes (0,0), (4,0), (4,10), (0,10), (0,0) with area 40; B becomes (10,0),
    // (10,10), (4,10), (4,0), (10,0) with area 60 and stays the edge.
    a.insert(a.end(), levelEdgePoints.begin(), levelEdgePoints.begin() + i1);
    for (uint32_t k = 0; k < n; ++k)
        a.push_back(lineForward(k));
    a.insert(a.end(), levelEdgePoints.begin() + i2, levelEdgePoints.end());
    // B: the edge between the two segments and the line back, closed on its first point.
    std::vector<glm::vec4> b;
    b.reserve(i2 - i1 + n + 1);
    // Adds nothing when both ends lie on one segment; B is then the line alone, closed on its own
    // first point.
    b.insert(b.end(), levelEdgePoints.begin() + i1, levelEdgePoints.begin() + i2);
    for (uint32_t k = 0; k < n; ++k)
        b.push_back(lineBackward(k));
    b.push_back(b.front());

    const float areaA = polygonArea(static_cast<uint32_t>(a.size()), a.data());
    const float areaB = polygonArea(static_cast<uint32_t>(b.size()), b.data());
    // Nothing has been moved yet, so the edge and the undo step stay as they were.
    if (areaA == 0.0f || areaB == 0.0f)
        return;

    previousLevelEdgePoints = std::move(levelEdgePoints);
    // With equal areas B is captured and A stays the edge.
    if (areaB > areaA) {
        capturedArea = areaA;
        capturedPoints = std::move(a);
        levelEdgePoints = std::move(b);
    } else {
        capturedArea = areaB;
        capturedPoints = std::move(b);
        levelEdgePoints = std::move(a);
    }
    // A line end on a corner leaves that point twice, and a cut can leave points in the middle of
    // a straight run.
    removeRedundantPoints(levelEdgePoints);
    removeRedundantPoints(capturedPoints);
}

void cBrastelCaptureArea::captureSelf()
{
    if (levelEdgePoints.empty())
        LOG_ASSERT_TEXT(GAME, "levelEdgePoints != NULL && nLevelEdgePoint != 0");
    // Leaves nothing to undo: a restore after this gives an empty edge.
    previousLevelEdgePoints.clear();
    capturedPoints = std::move(levelEdgePoints);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    levelEdgePoints.clear();
    capturedArea = polygonArea(static_cast<uint32_t>(capturedPoints.size()), capturedPoints.data());
}

void cBrastelCaptureArea::restorePreviousLevelEdge()
{
    capturedPoints.clear();
    levelEdgePoints = std::move(previousLevelEdgePoints);
    previousLevelEdgePoints.clear();
}
