/*
 * Tests whether a step retraces the last stretch of the line and, if it would pass the start of
 * that stretch, cuts it there.
 */
#include "engine/game/common/castleLineWalk.h"

#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/kernelHelpers.h"

namespace {

bool sameLineCell(const glm::vec4& a, const glm::vec4& b)
{
    return truncateCoordinate(a.x) == truncateCoordinate(b.x) && truncateCoordinate(a.y) == truncateCoordinate(b.y);
}

} // namespace

tLineWalkBack walkBackAlongLine(const glm::vec4* line, uint32_t n, const glm::vec4& cur, const glm::vec4& direction,
                                glm::vec4& next)
{
    tLineWalkBack back;
    if (!line || n < 1 || sameLineCell(next, cur))
        return back;
    back.takesCornerBack = n >= 2 && sameLineCell(cur, line[n - 1]);
    // On the last corner the stretch from it to the player has no length and so no direction; the
    // one before is used.
    const glm::vec4 start = line[back.takesCornerBack ? n - 2 : n - 1];
    const glm::vec4 stretch = (back.takesCornerBack ? line[n - 1] : cur) - start;
    // Back means against the stretch (negative dot product) and exactly parallel to it (zero cross
    // product). From start (10,10) to cur (30,10) with direction (-1,0) these are -20 and 0.
    back.walkingBack = glm::dot(glm::vec2(stretch), glm::vec2(direction)) < 0.0f &&
                       stretch.x * direction.y - stretch.y * direction.x == 0.0f;
    back.takesCornerBack = back.takesCornerBack && back.walkingBack;
    // In that example a next of (5,10) gives -5 * 20 = -100, so it is cut to (10,10).
    if (back.walkingBack && glm::dot(glm::vec2(next - start), glm::vec2(stretch)) <= 0.0f) {
        next = glm::vec4(roundFloat(start.x), roundFloat(start.y), next.z, 0.0f);
        back.endsOnCorner = true;
    }
    return back;
}
