/*
 * Plans a walk along a closed level edge from the player to the edge point nearest a click.
 * planEdgePath finds the player's segment with edgeSegmentOf, picks the target by casting four
 * rays through nearestEdgeCrossing and then trying the corners, measures both ways round and
 * writes out the shorter. Corner i ends segment i, and point 0 is the same place as point n-1, so
 * the walks use indices 1 to n-1 and wrap between them.
 */
#include "engine/game/common/castleEdgePath.h"

#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/kernelHelpers.h"

#include <cfloat>
#include <cmath>

namespace {

float squaredDistance(const glm::vec4& a, const glm::vec4& b)
{
    // Only x and y count; z is ignored.
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float distance(const glm::vec4& a, const glm::vec4& b)
{
    return std::sqrt(squaredDistance(a, b));
}

glm::vec4 rounded(const glm::vec4& point)
{
    return glm::vec4(roundFloat(point.x), roundFloat(point.y), roundFloat(point.z), 0.0f);
}

} // namespace

uint32_t edgeSegmentOf(const glm::vec4* edge, uint32_t n, const glm::vec4& point)
{
    for (uint32_t i = 1; edge && i < n; ++i)
        if (pointOnSegment(edge[i - 1], edge[i], point))
            return i;
    return 0;
}

uint32_t nearestEdgeCrossing(const glm::vec4* edge, uint32_t n, const glm::vec4& from, const glm::vec4& to,
                             glm::vec4& out)
{
    out = glm::vec4(FLT_MAX);
    uint32_t best = 0;
    float bestDistance = FLT_MAX;
    for (uint32_t i = 1; edge && i < n; ++i) {
        glm::vec4 crossing;
        if (!segmentsIntersect(from, to, edge[i - 1], edge[i], &crossing))
            continue;
        const float d = squaredDistance(from, crossing);
        // The strict comparison keeps the earlier segment when two crossings are equally near.
        if (best == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            out = crossing;
        }
    }
    return best;
}

uint32_t planEdgePath(const glm::vec4* edge, uint32_t n, const glm::vec4& player, const glm::vec4& click,
                      float fieldWidth, float fieldHeight, glm::vec4* path, uint32_t capacity)
{
    if (!edge || n < 2 || !path || capacity == 0)
        return 0;
    const uint32_t s = edgeSegmentOf(edge, n, player);
    if (s == 0)
        return 0;

    const glm::vec4 rayEnds[4] = {glm::vec4(0.0f, click.y, click.z, 0.0f), glm::vec4(fieldWidth, click.y, click.z, 0.0f),
                                  glm::vec4(click.x, 0.0f, click.z, 0.0f), glm::vec4(click.x, fieldHeight, click.z, 0.0f)};
    uint32_t t = 0;
    glm::vec4 target(0.0f);
    float best = FLT_MAX;
    for (const glm::vec4& end : rayEnds) {
        glm::vec4 crossing;
        const uint32_t segment = nearestEdgeCrossing(edge, n, click, end, crossing);
        const float d = segment ? squaredDistance(click, crossing) : FLT_MAX;
        if (segment && (t == 0 || d < best)) {
            t = segment;
            target = crossing;
            best = d;
        }
    }
    // Starts at 1 because point 0 repeats the last one. With no ray crossing, best is still
    // FLT_MAX and the nearest corner becomes the target.
    for (uint32_t i = 1; i < n; ++i) {
        const float d = squaredDistance(click, edge[i]);
        if (d < best) {
            t = i;
            target = edge[i];
            best = d;
        }
    }
    if (t == 0)
        return 0;

    uint32_t count = 0;
    // On the player's own segment no corner lies between, so the path is the target alone.
    if (t != s) {
        // Both ways round; each walk ends after n steps, whatever the edge holds.
        float forward = distance(edge[s], player);
        // On a 100 x 100 square starting at (0,0) and going to (100,0), a player at (20,0) is on
        // segment 1 and a target at (60,100) on segment 3. Forward measures 80 + 100 + 40 = 220,
        // backward 20 + 100 + 60 = 180, so backward wins.
        uint32_t i = s;
        for (uint32_t k = 0; i != t && k < n; ++k) {
            const uint32_t next = i + 1 < n ? i + 1 : 1;
            forward += distance(edge[i], next == t ? target : edge[next]);
            if (next == t)
                break;
            i = next;
        }
        // Backward the first corner is the segment's start, point 0 standing as point n-1.
        const uint32_t backStart = s - 1 == 0 ? n - 1 : s - 1;
        float backward = distance(edge[backStart], player);
        i = backStart;
        for (uint32_t k = 0; k < n; ++k) {
            // Tested before stepping, since the first corner back may already end the target's
            // segment.
            if (i == t) {
                backward += distance(edge[i], target);
                break;
            }
            const uint32_t previous = i > 1 ? i - 1 : n - 1;
            backward += distance(edge[i], edge[previous]);
            i = previous;
        }
        // The last place is kept for the target.
        if (backward < forward) {
            i = backStart;
            for (uint32_t k = 0; k < n && count + 1 < capacity; ++k) {
                // Corner t is written too, because going backward enters segment t at its end; the
                // forward walk enters at its start and stops before t.
                path[count++] = edge[i];
                if (i == t)
                    break;
                i = i > 1 ? i - 1 : n - 1;
            }
        } else {
            i = s;
            for (uint32_t k = 0; k < n && i != t && count + 1 < capacity; ++k) {
                path[count++] = edge[i];
                i = i + 1 < n ? i + 1 : 1;
            }
        }
    }
    // Only the target is rounded; corners are copied as they are.
    path[count++] = rounded(target);
    return count;
}
