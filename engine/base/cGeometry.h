#pragma once

#include "engine/base/IGeometry.h"

#include <cstdint>
#include <vector>

// Plain geometry that code builds vertex by vertex (displays, the cursor, the sun, boxes,
// planes, menus), then preloads once. Buffers 0, 1 and 2 are the index, position and normal
// buffers; property buffers (texture-coordinate sets) follow.
class cGeometry : public IGeometry {
public:
    static constexpr float BOX_START = 1000000.0f;

    cGeometry();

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

    // Appends the position and widens the box; answers the new vertex's index.
    uint32_t addVertex(const float* position);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Appends an empty texture-coordinate set (2 floats per element).
    void addUVSet();
    // Sets one element of a buffer; a buffer index equal to nBuffers appends that buffer with
    // the given element size. Meant for the vertex just added.
    void addVertexProperty(uint32_t vertex, uint8_t trianglePropertyType, uint8_t propertySize, const float* data);
    // Makes the geometry a textured quad: four corners with the texture coordinates (0, 0),
    // (1, 0), (0, 1) and (1, 1) in that order, two triangles of corner indices, and the loaded
    // flag.
    void buildTexturedQuad(const float (&corners)[4][3], const uint32_t (&triangles)[6]);

    uint32_t getNIndex() const { return nIndex; }
    uint32_t getNVertex() const { return nVertex; }
    uint8_t getNBuffers() const { return nBuffers; }

private:
    uint32_t nIndex = 0;
    uint32_t nVertex = 0;
    // Float buffers by buffer number; entry 0 stays empty: the indices live in `indices`.
    std::vector<std::vector<float>> buffers;
    std::vector<uint32_t> indices;
    // Floats per element of each buffer: 255 marks the index buffer.
    std::vector<uint8_t> propertySizes;
    uint8_t nBuffers = 3;
    uint8_t nProperty = 0;
    // The box is written with 16-byte stores: the object is allocated 16-byte aligned.
    alignas(16) glm::vec4 boxMin;
    alignas(16) glm::vec4 boxMax;
};

// Factory of class id GEOMETRY.
IBase* newGeometry();
