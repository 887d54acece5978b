#pragma once

#include "engine/base/IGeometry.h"

#include <cstdint>
#include <vector>

// Geometry for debug and editor lines: each line segment becomes a flat quad (two triangles),
// refilled by its owner every frame and drawn from a dynamic vertex buffer without indices.
class ILineGeometry : public IGeometry {
public:
    virtual void clearLines() = 0;
    virtual void addLine(const glm::vec4& from, const glm::vec4& to) = 0;
    // A line from the last end point to the point (from the point to itself when empty).
    virtual void addLineTo(const glm::vec4& point) = 0;
    virtual void setLineWidth(float width) = 0;
    // Stores the vector normalised; the quads' offsets lie across it.
    virtual void setLineNormal(const glm::vec4& normal) = 0;
};

class cLineGeometry : public ILineGeometry {
public:
    static constexpr uint32_t MAX_VERTICES = 6000;  // 1000 lines

    cLineGeometry();

    void preload() override { stateFlags |= RESOURCE_LOADED; }
    uint8_t getNUVSet() override { return 0; }
    uint8_t getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx) override;
    uint32_t getBufferLength(tBufferType bufferType) override;
    void* getBuffer(tBufferType bufferType, uint8_t bufferIdx) override;
    int32_t getVertexLayout() override { return LAYOUT_DYNAMIC; }
    uint32_t getStartIndex() override { return 0; }
    uint32_t getBaseVertex() override { return 0; }
    void getMinMax(glm::vec4& minimum, glm::vec4& maximum) override;
    void getShadowMinMax(glm::vec4& minimum, glm::vec4& maximum, const glm::vec4& lightDirection,
                         const glm::mat4& rotation, const glm::vec4& translation, float height) override;

    void* getRenderData() override;
    // Dropping RESOURCE_BINDED marks the vertices dynamic, so that the next bind uploads them.
    void setStateFlags(uint8_t flags) override;

    void clearLines() override;
    void addLine(const glm::vec4& from, const glm::vec4& to) override;
    void addLineTo(const glm::vec4& point) override;
    void setLineWidth(float width) override { lineWidth = width; }
    void setLineNormal(const glm::vec4& normal) override;

    uint32_t getNVertex() const { return nVertex; }

private:
    float lineWidth = 1.0f;
    glm::vec3 lineNormal{0.0f, 0.0f, 1.0f};
    std::vector<glm::vec3> vertices;  // MAX_VERTICES positions, handed out as packed floats
    uint32_t nVertex = 0;
    glm::vec3 lastEndPoint{0.0f};
};

// Factory of class id LINE_GEOMETRY.
IBase* newLineGeometry();

static_assert(sizeof(glm::vec3) == 3 * sizeof(float), "line vertices are read as packed floats");
