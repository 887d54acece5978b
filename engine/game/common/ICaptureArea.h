#pragma once

#include "engine/kernel/IBase.h"

#include <glm/glm.hpp>

#include <cstdint>

// The play field of a castle level: a closed polygon, the level edge, that the player walks
// along. A line drawn from one point of the edge to another cuts the edge in two; the larger
// part stays the edge and the smaller one is captured. Made only through the class registry
// (CAPTURE_AREA), whose factory word a castle game fills while it runs.
//
// The arrays handed out belong to the capture area and stay valid until the next capture,
// captureSelf, restorePreviousLevelEdge or setLevelEdge.
class ICaptureArea : public IBase {
public:
    ICaptureArea() { classId = ClassID::CAPTURE_AREA; }

    // Cuts the level edge along the line (its first and last point on the edge).
    virtual void capture(const glm::vec4* linePoints, uint32_t nLinePoints) = 0;
    // The whole level edge becomes the captured polygon.
    virtual void captureSelf() = 0;
    // Undoes the last successful capture; one step only.
    virtual void restorePreviousLevelEdge() = 0;
    virtual void setLevelEdge(const glm::vec4* points, uint32_t nPoints) = 0;
    virtual glm::vec4* getLevelEdgePoints() = 0;
    virtual uint32_t getNumLevelEdgePoints() = 0;
    // 0 when the last capture took nothing.
    virtual float getCapturedArea() = 0;
    virtual glm::vec4* getCapturedPoints() = 0;
    virtual uint32_t getNumCapturedPoints() = 0;
};
