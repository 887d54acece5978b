#pragma once

#include "engine/base/IGeometry.h"

#include <cstdint>

// The fixed-size geometries of the effect emitters. Scripts write particles straight into
// their arrays every frame (the emitter hands them the addresses) and set the count; the
// renderer's effect draw paths read the arrays through getBuffer and draw as many as
// getBufferLength(INDEX_BUFFER) says. All memory is part of the object, so emitting allocates
// nothing. A count beyond the arrays is answered as the arrays' size.
//
// Per element: a position of four floats (the fourth is not read), a second array of four, a
// texture rectangle of four corners, a colour, and a third set whose size the kind decides.
class alignas(16) cEffectGeometry : public IGeometry {
public:
    static constexpr uint32_t CAPACITY = 1000;
    // What the renderer's vertex buffer holds: six vertices an element.
    static constexpr uint32_t VERTEX_CAPACITY = 6 * CAPACITY;

    void preload() override {}
    uint8_t getNUVSet() override { return 3; }
    uint8_t getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx) override;
    uint32_t getBufferLength(tBufferType bufferType) override;
    void* getBuffer(tBufferType bufferType, uint8_t bufferIdx) override;
    int32_t getVertexLayout() override { return LAYOUT_DYNAMIC; }
    uint32_t getStartIndex() override { return 0; }
    uint32_t getBaseVertex() override { return 0; }
    // Both zero: the effects are placed by their elements, not by bounds.
    void getMinMax(glm::vec4& minimum, glm::vec4& maximum) override;
    void getShadowMinMax(glm::vec4&, glm::vec4&, const glm::vec4&, const glm::mat4&, const glm::vec4&, float) override
    {
    }

    uint32_t* getCountAddress() { return &count; }
    float* getPositions() { return positions; }
    float* getColors() { return colors; }
    float* getTextureCoordinates() { return textureCoordinates; }

protected:
    // Floats an element of the third set has.
    explicit cEffectGeometry(uint8_t thirdSetFloats);

    float* getThirdSet() { return thirdSet; }

private:
    uint8_t thirdSetFloats;
    uint32_t count = 0;
    float textureCoordinates[CAPACITY * 4 * 2];
    alignas(16) float positions[CAPACITY * 4] = {};
    alignas(16) float secondPositions[CAPACITY * 4] = {};
    alignas(16) float colors[CAPACITY * 4] = {};
    alignas(16) float thirdSet[CAPACITY * 4] = {};
};

// Particles (smoke, skid-mark strips, lens flares), 1000 of them; the third set holds rotation,
// size x, size y and an unused float.
class cParticleGeometry : public cEffectGeometry {
public:
    static constexpr uint32_t MAX_PARTICLES = CAPACITY;

    cParticleGeometry() : cEffectGeometry(3) {}

    float* getRotationsAndSizes() { return getThirdSet(); }
};

// Sparks: 100 trails of ten points; the third set holds each point's width.
class cSparkEmitterGeometry : public cEffectGeometry {
public:
    static constexpr uint32_t MAX_SPARKS = 100;
    static constexpr uint32_t POINTS_PER_SPARK = 10;
    static constexpr uint32_t MAX_POINTS = CAPACITY;
    static_assert(MAX_SPARKS * POINTS_PER_SPARK == MAX_POINTS);

    cSparkEmitterGeometry() : cEffectGeometry(1) {}

    float* getSizes() { return getThirdSet(); }
};
