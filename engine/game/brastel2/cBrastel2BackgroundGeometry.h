#pragma once

#include "engine/base/IGeometry.h"

#include <cstdint>

// A dynamic triangle list that the level rules fill on the fly: the picture of the ground not
// yet captured, or the white flash over the polygon just captured. Positions and one set of
// texture coordinates that follow from them: a 2048 x 1024 texture whose top-left corner lies
// at (0, 800) of the 1280 x 800 field (u = x / 2048, v = (800 - y) / 1024). No index buffer:
// the renderer draws getBufferLength(INDEX_BUFFER) vertices and uploads them again whenever
// the contents changed (state bit RESOURCE_DYNAMIC).
class cBrastel2BackgroundGeometry : public IGeometry {
public:
    static constexpr uint32_t MAX_VERTICES = 3000;

    cBrastel2BackgroundGeometry();

    void preload() override { stateFlags |= RESOURCE_LOADED; }
    uint8_t getNUVSet() override { return 1; }
    uint8_t getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx) override;
    // The vertices in use for the index buffer's type; the capacity for the positions.
    uint32_t getBufferLength(tBufferType bufferType) override;
    void* getBuffer(tBufferType bufferType, uint8_t bufferIdx) override;
    int32_t getVertexLayout() override { return LAYOUT_DYNAMIC; }
    uint32_t getStartIndex() override { return 0; }
    uint32_t getBaseVertex() override { return 0; }
    // Zero vectors, whatever the triangles hold.
    void getMinMax(glm::vec4& minimum, glm::vec4& maximum) override;
    void getShadowMinMax(glm::vec4& minimum, glm::vec4& maximum, const glm::vec4& lightDirection,
                         const glm::mat4& rotation, const glm::vec4& translation, float height) override;
    void* getRenderData() override;
    // Losing the bound bit marks the contents changed, so that a new bind uploads them.
    void setStateFlags(uint8_t flags) override;

    // Appends the triangle unless it would pass the capacity (reported).
    void addTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
    void clear();

    uint32_t getNumVertices() const { return nVertices; }
    const float* getPositions() const { return positions; }
    const float* getTextureCoordinates() const { return textureCoordinates; }

private:
    void addVertex(const glm::vec3& position);

    float positions[MAX_VERTICES * 3];
    float textureCoordinates[MAX_VERTICES * 2];
    uint32_t nVertices = 0;
};
