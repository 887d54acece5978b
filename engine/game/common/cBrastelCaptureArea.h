#pragma once

#include "engine/game/common/ICaptureArea.h"

#include <cstdint>
#include <vector>

// The capture area of all three castle games. Edge segment i runs from edge point i-1 to edge
// point i (i from 1); there is no segment from the last point back to the first, the polygon
// being closed. Coordinates are compared on the pixel grid (truncated toward zero).
class cBrastelCaptureArea : public ICaptureArea {
public:
    cBrastelCaptureArea();

    void print() override {}
    void echo() override {}
    // A line whose ends lie on no edge segment is reported ("ASSERT FAILED") and captures
    // nothing; a line that encloses nothing on one side captures nothing silently. Of two equal
    // parts, the one without the edge's first point is captured.
    void capture(const glm::vec4* linePoints, uint32_t nLinePoints) override;
    void captureSelf() override;
    void restorePreviousLevelEdge() override;
    void setLevelEdge(const glm::vec4* points, uint32_t nPoints) override;
    glm::vec4* getLevelEdgePoints() override { return pointsOrNull(levelEdgePoints); }
    uint32_t getNumLevelEdgePoints() override { return static_cast<uint32_t>(levelEdgePoints.size()); }
    float getCapturedArea() override { return capturedArea; }
    glm::vec4* getCapturedPoints() override { return pointsOrNull(capturedPoints); }
    uint32_t getNumCapturedPoints() override { return static_cast<uint32_t>(capturedPoints.size()); }

    // Drops repeated points and the middle points of straight horizontal and vertical runs; the
    // first point stays, the last one goes only when it repeats its predecessor.
    static void removeRedundantPoints(std::vector<glm::vec4>& points);
    // The lowest edge segments on which the two points lie, into firstSegmentIndex and
    // lastSegmentIndex (0: none); true when both were found.
    bool findEdgeSegments(const glm::vec4& first, const glm::vec4& last);

    uint32_t firstSegmentIndex = 0;
    uint32_t lastSegmentIndex = 0;

private:
    static glm::vec4* pointsOrNull(std::vector<glm::vec4>& points) { return points.empty() ? nullptr : points.data(); }

    std::vector<glm::vec4> levelEdgePoints;
    std::vector<glm::vec4> previousLevelEdgePoints;
    float capturedArea = 0.0f;
    std::vector<glm::vec4> capturedPoints;
};

// The factory a castle game installs for CAPTURE_AREA while it runs.
IBase* createCaptureArea();
