#pragma once

#include "engine/base/IGeometry.h"

#include <cstdint>
#include <vector>

// A mesh built in code (racing menu, cut scene): positions, triangles and one texture
// coordinate per vertex. The normal buffer stays empty; the single property buffer (2 floats
// per vertex) is made on first use.
class cCindervaleGeometry : public IGeometry {
public:
    cCindervaleGeometry();

    void preload() override;
    uint8_t getNUVSet() override { return nProperty; }
    uint8_t getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx) override;
    uint32_t getBufferLength(tBufferType bufferType) override;
    void* getBuffer(tBufferType bufferType, uint8_t bufferIdx) override;
    int32_t getVertexLayout() override { return 0; }
    uint32_t getStartIndex() override { return 0; }
    uint32_t getBaseVertex() override { return 0; }
    void getMinMax(glm::vec4& minimum, glm::vec4& maximum) override;
    void getShadowMinMax(glm::vec4& minimum, glm::vec4& maximum, const glm::vec4& lightDirection,
                         const glm::mat4& rotation, const glm::vec4& translation, float height) override;
    void* getRenderData() override;

    // Answers the new vertex's index.
    uint32_t addVertex(const float* position);
    void addTriangle(int32_t a, int32_t b, int32_t c);
    // A texture coordinate (2 floats) of an existing vertex.
    void addVertexProperty(const float* value, uint32_t vertex);

    uint32_t nIndex = 0;
    uint32_t nVertex = 0;
    uint8_t nBuffers = 3;
    uint8_t nProperty = 0;

private:
    static constexpr uint8_t PROPERTY_SIZE = 2;

    std::vector<int32_t> indices;
    std::vector<float> positions;
    std::vector<float> properties;
    // Floats per element of each buffer; 255 marks the index buffer.
    std::vector<uint8_t> propertySizes{255, 3, 3};
    float boxMin[3] = {1e6f, 1e6f, 1e6f};
    float boxMax[3] = {-1e6f, -1e6f, -1e6f};
};
