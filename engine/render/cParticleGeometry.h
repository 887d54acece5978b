#pragma once

#include "engine/base/IGeometry.h"

#include <cstdint>

// The fixed-size geometries of the effect emitters. Scripts write particles straight into
// their arrays every frame (the emitter hands them the addresses) and set the count; the
// renderer's effect draw paths read the arrays through getBuffer and draw as many as
// getBufferLength(INDEX_BUFFER) says. All memory is part of the object, so emitting allocates
// nothing. A count beyond the arrays is answered as the arrays' size.

// Particles (smoke, skid-mark strips, lens flares): per particle a position of four floats,
// a second array of four, a texture rectangle of four corners, a colour and (rotation, size x,
// size y, unused).
class alignas(16) cParticleGeometry : public IGeometry {
public:
    static constexpr uint32_t MAX_PARTICLES = 1000;
    // What the renderer's vertex buffer holds: six vertices a particle.
    static constexpr uint32_t VERTEX_CAPACITY = 6 * MAX_PARTICLES;

    cParticleGeometry();

    void preload() override {}
    uint8_t getNUVSet() override { return 3; }
    uint8_t getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx) override;
    uint32_t getBufferLength(tBufferType bufferType) override;
    void* getBuffer(tBufferType bufferType, uint8_t bufferIdx) override;
    int32_t getVertexLayout() override { return LAYOUT_DYNAMIC; }
    uint32_t getStartIndex() override { return 0; }
    uint32_t getBaseVertex() override { return 0; }
    void getMinMax(glm::vec4& minimum, glm::vec4& maximum) override;
    void getShadowMinMax(glm::vec4&, glm::vec4&, const glm::vec4&, const glm::mat4&, const glm::vec4&, float) override
    {
    }

    uint32_t* getCountAddress() { return &nParticle; }
    float* getPositions() { return positions; }
    float* getColors() { return colors; }
    float* getRotationsAndSizes() { return rotationsAndSizes; }
    float* getTextureCoordinates() { return textureCoordinates; }

private:
    uint32_t nParticle = 0;
    float textureCoordinates[MAX_PARTICLES * 4 * 2];
    alignas(16) float positions[MAX_PARTICLES * 4] = {};
    alignas(16) float secondPositions[MAX_PARTICLES * 4] = {};
    alignas(16) float colors[MAX_PARTICLES * 4] = {};
    alignas(16) float rotationsAndSizes[MAX_PARTICLES * 4] = {};
};

// Sparks: 100 trails of ten points; per point a position of four floats, a second array, a
// colour and a width; per trail ten quads of texture corners.
class alignas(16) cSparkEmitterGeometry : public IGeometry {
public:
    static constexpr uint32_t MAX_SPARKS = 100;
    static constexpr uint32_t POINTS_PER_SPARK = 10;
    static constexpr uint32_t MAX_POINTS = MAX_SPARKS * POINTS_PER_SPARK;
    static constexpr uint32_t VERTEX_CAPACITY = 6 * MAX_POINTS;

    cSparkEmitterGeometry();

    void preload() override {}
    uint8_t getNUVSet() override { return 3; }
    uint8_t getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx) override;
    uint32_t getBufferLength(tBufferType bufferType) override;
    void* getBuffer(tBufferType bufferType, uint8_t bufferIdx) override;
    int32_t getVertexLayout() override { return LAYOUT_DYNAMIC; }
    uint32_t getStartIndex() override { return 0; }
    uint32_t getBaseVertex() override { return 0; }
    void getMinMax(glm::vec4& minimum, glm::vec4& maximum) override;
    void getShadowMinMax(glm::vec4&, glm::vec4&, const glm::vec4&, const glm::mat4&, const glm::vec4&, float) override
    {
    }

    uint32_t* getCountAddress() { return &nSpark; }
    float* getPositions() { return positions; }
    float* getColors() { return colors; }
    float* getSizes() { return sizes; }

private:
    uint32_t nSpark = 0;
    alignas(16) float positions[MAX_POINTS * 4] = {};
    alignas(16) float secondPositions[MAX_POINTS * 4] = {};
    alignas(16) float colors[MAX_POINTS * 4] = {};
    float textureCoordinates[MAX_SPARKS * POINTS_PER_SPARK * 4 * 2];
    float sizes[MAX_POINTS * 4] = {};
};
