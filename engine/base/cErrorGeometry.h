#pragma once

#include "engine/base/IGeometry.h"

#include <cstdint>
#include <vector>

// The fallback geometry: a cube from (-1, -1, -1) to (1, 1, 1) with one texture-coordinate set.
// A kernel singleton (ERROR_GEOMETRY) that carries the class id GEOMETRY, so that code treats it
// like any other geometry; it is shared, so owners never delete it.
class cErrorGeometry : public IGeometry {
public:
    cErrorGeometry();

    // Builds the cube unless it is loaded or bound already.
    void preload() override;
    uint8_t getNUVSet() override { return nProperty; }
    uint8_t getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx) override;
    uint32_t getBufferLength(tBufferType bufferType) override;
    void* getBuffer(tBufferType bufferType, uint8_t bufferIdx) override;
    int32_t getVertexLayout() override { return LAYOUT_SEPARATE; }
    uint32_t getStartIndex() override { return 0; }
    uint32_t getBaseVertex() override { return 0; }
    void getMinMax(glm::vec4& minimum, glm::vec4& maximum) override;
    void getShadowMinMax(glm::vec4& minimum, glm::vec4& maximum, const glm::vec4& lightDirection,
                         const glm::mat4& rotation, const glm::vec4& translation, float height) override;

    void* getRenderData() override;

private:
    static constexpr uint8_t targetChannelUV = 3;
    static constexpr float UV_UNSET = 10000000.0f;

    void addVertex(uint32_t index, float x, float y, float z);
    void addVertexNormal(uint32_t index);
    uint32_t addTriangle();
    void addVertexToTriangle(uint32_t triangle, uint8_t corner, uint32_t vertex);
    // May split the vertex when it already has other coordinates: vertex then names the copy.
    void addUV(uint32_t triangle, uint8_t corner, uint32_t& vertex, float u, float v);

    uint32_t nIndex = 0;
    uint32_t nVertex = 0;
    std::vector<uint8_t> bufferSizes;
    // Float buffers by buffer number; entry 0 stays empty: the indices live in `indices`.
    std::vector<std::vector<float>> buffers;
    std::vector<uint32_t> indices;
    uint8_t nBuffers = 3;
    uint8_t nProperty = 0;
};

// Factory of the ERROR_GEOMETRY singleton.
IBase* newErrorGeometry();
