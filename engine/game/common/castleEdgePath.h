#pragma once

#include <glm/glm.hpp>

#include <cstdint>

// Walks along the level edge of a castle field (a closed polygon: the last point repeats the
// first; segment i runs from point i-1 to point i, i from 1).

// The first edge segment the point lies on, 0 for none.
uint32_t edgeSegmentOf(const glm::vec4* edge, uint32_t n, const glm::vec4& point);

// The edge segment that the segment from-to crosses nearest to from (the first of equals), its
// crossing into out; 0, and out all FLT_MAX, when none does or the edge has under two points.
uint32_t nearestEdgeCrossing(const glm::vec4* edge, uint32_t n, const glm::vec4& from, const glm::vec4& to,
                             glm::vec4& out);

// The way round the edge from the player (on the edge) to the edge point nearest the click:
// the nearest crossing of the four rays from the click to the field's borders (x 0 and width,
// y 0 and height), or a nearer edge corner. The path takes the shorter way round (forward on
// equal lengths) through the corners and ends on that point, rounded. At most capacity points
// are written (the last always the target); answers their number, 0 when there is no way (the
// player on no segment, nothing found).
uint32_t planEdgePath(const glm::vec4* edge, uint32_t n, const glm::vec4& player, const glm::vec4& click,
                      float fieldWidth, float fieldHeight, glm::vec4* path, uint32_t capacity);
