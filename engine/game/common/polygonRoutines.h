#pragma once

#include <glm/glm.hpp>

#include <cstdint>

// The flat geometry of the castle games: the play field, capture lines, walls, water, swamps
// and enemy paths are polygons and polylines of points in screen pixels. Points are four floats
// (x, y, z, w); the routines read x and y, z only where said, never w. The castle games keep
// polygons closed (the last point repeats the first).
//
// Several tests compare coordinates truncated toward zero: the field lives on the pixel grid,
// and two points in the same pixel count as one. Nothing here allocates, keeps state or logs:
// these run for every enemy and every capture, many times a frame.

// Even-odd rule along a ray toward growing x. A vertex exactly at the point's y counts as below.
// axisAligned takes an edge's crossing x from its end point, exact for the vertical edges of
// the capture area's polygons; other shapes pass false. NaN compares false.
bool pointInPolygon(const glm::vec4& point, const glm::vec4* points, uint32_t n, bool axisAligned);

// Never negative. The closing term is left out: the polygon must repeat its first point.
float polygonArea(uint32_t n, const glm::vec4* points);

// Strictly closer than the radius, in x and y.
bool isWithinDistance(const glm::vec4& a, const glm::vec4& b, float radius);

// Whether the segments p0-p1 and q0-q1 meet, ends included; the meeting point goes to out when
// they do and out is given. Segments whose cross product is below one square pixel count as
// parallel and meet only along one pixel column or row, where an end of q must lie within p's
// range (a q covering p on both sides does not count).
bool segmentsIntersect(const glm::vec4& p0, const glm::vec4& p1, const glm::vec4& q0, const glm::vec4& q1,
                       glm::vec4* out);

// Whether a1 - a0 and b1 - b0 point the same way, within about 8 degrees; false when either has
// no length in x and y.
bool isSameDirection(const glm::vec4& a0, const glm::vec4& a1, const glm::vec4& b0, const glm::vec4& b1);

// True in the pixel of an end; otherwise inside the segment's box and in its direction as seen
// from its start.
bool pointOnSegment(const glm::vec4& start, const glm::vec4& end, const glm::vec4& point);

// Within the radius of the segment, the radius itself included (strictly inside for a segment
// without length). The distance is taken at the segment's z.
bool pointNearSegment(const glm::vec4& start, const glm::vec4& end, const glm::vec4& point, float radius);

// A coordinate truncated toward zero, as the grid tests take it; out of range and NaN give
// INT32_MIN, as the processor's conversion does.
int32_t truncateCoordinate(float value);
