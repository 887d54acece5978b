/*
 * Answers inside, area, crossing and distance questions about polygons and segments, with no state
 * between calls. Tests on the pixel grid go through truncateCoordinate, so points of one pixel
 * compare equal, while the other sums use the raw floats. segmentsIntersect splits into a crossing
 * path and a parallel path; pointOnSegment ends in isSameDirection, and pointNearSegment hands a
 * segment without length to isWithinDistance.
 */
#include "engine/game/common/polygonRoutines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool samePixel(const glm::vec4& a, const glm::vec4& b)
{
    return truncateCoordinate(a.x) == truncateCoordinate(b.x) && truncateCoordinate(a.y) == truncateCoordinate(b.y);
}

bool inClosedRange(float value, float a, float b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

bool inClosedRange(int32_t value, int32_t a, int32_t b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

} // namespace

// Casting a float outside the int32_t range is undefined in C++, so such values never reach the
// cast. Since -0.9 and 0.9 both give 0, pixel 0 is two units wide.
int32_t truncateCoordinate(float value)
{
    // The range test is written so that NaN fails it.
    if (!(value > -2147483649.0f && value < 2147483648.0f))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool pointInPolygon(const glm::vec4& point, const glm::vec4* points, uint32_t n, bool axisAligned)
{
    bool inside = false;
    for (uint32_t i = 0; i < n; ++i) {
        const glm::vec4& a = points[i];
        const glm::vec4& b = points[i == 0 ? n - 1 : i - 1];
        // Skips edges that the ray's line does not cross, horizontal ones among them, so b.y - a.y
        // below is never zero. The repeated closing point makes an edge without length, which
        // drops out here too.
        if ((a.y > point.y) == (b.y > point.y))
            continue;
        const float crossing = axisAligned ? a.x : (b.x - a.x) * (point.y - a.y) / (b.y - a.y) + a.x;
        if (point.x < crossing)
            inside = !inside;
    }
    return inside;
}

float polygonArea(uint32_t n, const glm::vec4* points)
{
    if (n < 2)
        return 0.0f;
    long double sum = 0.0L;
    // A closed 10 by 10 square from the origin sums to 0 + 100 + 100 + 0 = 200, halved to 100. The
    // winding only changes the sign, which fabs removes.
    for (uint32_t i = 0; i + 1 < n; ++i)
        sum += static_cast<long double>(points[i].x) * points[i + 1].y -
               static_cast<long double>(points[i + 1].x) * points[i].y;
    return static_cast<float>(std::fabs(sum) * 0.5L);
}

bool isWithinDistance(const glm::vec4& a, const glm::vec4& b, float radius)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return radius > std::sqrt(dx * dx + dy * dy);
}

bool segmentsIntersect(const glm::vec4& p0, const glm::vec4& p1, const glm::vec4& q0, const glm::vec4& q1,
                       glm::vec4* out)
{
    const glm::vec2 d1(p1.x - p0.x, p1.y - p0.y);
    const glm::vec2 d2(q1.x - q0.x, q1.y - q0.y);
    const glm::vec2 e(q0.x - p0.x, q0.y - p0.y);
    const float r = d1.y * d2.x - d2.y * d1.x;

    if (truncateCoordinate(r) != 0) {
        // t runs along p and u along q. For p (0,0)-(10,0) and q (5,-5)-(5,5), r is -100 and both
        // are 0.5, so they meet at (5,0).
        const float t = (e.y * d2.x - d2.y * e.x) / r;
        const float u = (e.y * d1.x - d1.y * e.x) / r;
        if (!(t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f))
            return false;
        if (out)
            *out = glm::vec4(p0.x + t * d1.x, p0.y + t * d1.y, p0.z, p0.w);
        return true;
    }

    // Parallel: only segments on one pixel column or row can meet.
    bool meet = false;
    if (truncateCoordinate(p0.x) == truncateCoordinate(q0.x)) {
        meet = inClosedRange(std::min(q0.y, q1.y), p0.y, p1.y) || inClosedRange(std::max(q0.y, q1.y), p0.y, p1.y);
    } else if (truncateCoordinate(p0.y) == truncateCoordinate(q0.y)) {
        meet = inClosedRange(std::min(q0.x, q1.x), p0.x, p1.x) || inClosedRange(std::max(q0.x, q1.x), p0.x, p1.x);
    }
    if (!meet)
        return false;
    if (out) {
        if (samePixel(q0, p0) || samePixel(q0, p1)) {
            *out = q0;
        } else {
            // An overlap has many common points, so an end of q stands for it. With p (0,5)-(10,5)
            // and q (-4,5)-(3,5), q1 lies in p's box and (3,5) is the answer.
            const bool q1InBox = inClosedRange(truncateCoordinate(q1.x), truncateCoordinate(p0.x), truncateCoordinate(p1.x)) &&
                                 inClosedRange(truncateCoordinate(q1.y), truncateCoordinate(p0.y), truncateCoordinate(p1.y));
            *out = q1InBox ? q1 : q0;
        }
    }
    return true;
}

bool isSameDirection(const glm::vec4& a0, const glm::vec4& a1, const glm::vec4& b0, const glm::vec4& b1)
{
    const glm::vec3 va(a1.x - a0.x, a1.y - a0.y, 0.0f);
    const glm::vec3 vb(b1.x - b0.x, b1.y - b0.y, 0.0f);
    // Normalising a vector without length would divide by zero.
    if ((va.x == 0.0f && va.y == 0.0f) || (vb.x == 0.0f && vb.y == 0.0f))
        return false;
    return glm::dot(glm::normalize(va), glm::normalize(vb)) > 0.99f;
}

bool pointOnSegment(const glm::vec4& start, const glm::vec4& end, const glm::vec4& point)
{
    // Must come before the direction test, which answers false for a point exactly at start.
    if (samePixel(point, start) || samePixel(point, end))
        return true;
    const float x = static_cast<float>(truncateCoordinate(point.x));
    const float y = static_cast<float>(truncateCoordinate(point.y));
    if (x < std::min(start.x, end.x) || x > std::max(start.x, end.x))
        return false;
    if (y < std::min(start.y, end.y) || y > std::max(start.y, end.y))
        return false;
    return isSameDirection(start, end, start, point);
}

bool pointNearSegment(const glm::vec4& start, const glm::vec4& end, const glm::vec4& point, float radius)
{
    if (start.x == end.x && start.y == end.y)
        return isWithinDistance(point, start, radius);
    const glm::vec3 s(start);
    const glm::vec3 q(point.x, point.y, start.z);
    const glm::vec3 d = glm::vec3(end) - s;
    float t = glm::dot(q - s, d) / glm::dot(d, d);
    // Ends that differ by so little that the squares underflow give 0 / 0, and clamp would let the
    // NaN through.
    if (std::isnan(t))
        t = 0.0f;
    // Past an end the nearest point is that end: for (0,0)-(10,0) and the point (13,4), t falls
    // from 1.3 to 1, the offset is (3,4), and a radius of 5 just reaches.
    t = std::clamp(t, 0.0f, 1.0f);
    const glm::vec3 c = s + t * d;
    const glm::vec3 offset = q - c;
    return glm::dot(offset, offset) <= radius * radius;
}
