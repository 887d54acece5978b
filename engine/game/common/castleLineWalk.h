#pragma once

#include <glm/glm.hpp>

#include <algorithm>
#include <cfloat>
#include <cstdint>

// A player's step back along its own capture line, as the three castle games take it. The line
// holds its fixed points 0 to n-1 (the start on the edge, then the corners) and the moving end,
// the player, at point n. Walking back retraces the line, whatever its shape: a stretch walked
// back ends on its corner, however long the step; standing on that corner, a step back along
// the stretch before takes the corner away and walks that stretch back too. Such a step runs
// over the line itself, never across it, so the stop at the own line does not apply: a player
// walled in by its own line, however tight the pocket, walks out the way it came, a stretch at
// a time, to where the line left the edge.
struct tLineWalkBack {
    // The step runs back over the line.
    bool walkingBack = false;
    // The player stands on the last corner and walks the stretch before it back: the corner goes.
    bool takesCornerBack = false;
    // The step reached the start of the stretch walked back and was cut there (next is that
    // point): the player stands on the corner while the same way is held.
    bool endsOnCorner = false;
};

// The longest walk one frame makes. The keys are read once a frame and the walk lasts the
// frame: a long frame (a busy machine's, seconds) would give a key pressed just before it, or
// not yet let go after the last, all of its time, carrying the player far past where the key
// was let go, across the field to its edge. Past this the player walks slower instead.
constexpr float LONGEST_WALK_SECONDS = 0.2f;
inline float walkSeconds(float frameSeconds)
{
    return std::min(frameSeconds, LONGEST_WALK_SECONDS);
}

// The step of a capturing player from cur to next (whole grid points) in the unit direction;
// next is cut to the corner when the step would pass it. Points compare by their pixel.
tLineWalkBack walkBackAlongLine(const glm::vec4* line, uint32_t n, const glm::vec4& cur, const glm::vec4& direction,
                                glm::vec4& next);

// A step that ended on the corner of the stretch walked back leaves the player standing there
// while the same way is held: a corner wait that only a change of direction ends.
template <class T> void standOnCorner(T* stmp, const glm::vec4& corner)
{
    stmp->posX = corner.x;
    stmp->posY = corner.y;
    stmp->overrideDirection = stmp->movingDir;
    stmp->waitAtCornerTimer = FLT_MAX;
}
