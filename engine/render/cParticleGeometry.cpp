/*
 * Answers the renderer's questions about the effect arrays from fixed memory. Only the element
 * count changes the answers; scripts set it through its address, so it is checked on reading.
 */
#include "engine/render/cParticleGeometry.h"

#include <algorithm>

cEffectGeometry::cEffectGeometry(uint8_t thirdSetFloats) : thirdSetFloats(thirdSetFloats)
{
    classId = ClassID::GEOMETRY;
    stateFlags = RESOURCE_LOADED;
    // Every quad shows the whole texture, corner by corner as the draw paths read them.
    static constexpr float QUAD_CORNERS[8] = {1, 1, 1, 0, 0, 1, 0, 0};
    // Eight floats a quad: quad 2 fills floats 16 to 23.
    for (uint32_t q = 0; q < CAPACITY; ++q)
        std::copy(QUAD_CORNERS, QUAD_CORNERS + 8, textureCoordinates + q * 8);
}

uint8_t cEffectGeometry::getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx)
{
    switch (bufferType) {
    case POSITION_BUFFER:
    case NORMAL_BUFFER:
        return 3;
    case PROPERTY_BUFFER:
        // The set numbers must match those in getBuffer: texture coordinates, colours, third set.
        return bufferIdx == 0 ? 2 : bufferIdx == 1 ? 4 : bufferIdx == 2 ? thirdSetFloats : 0;
    default:
        return 0;
    }
}

uint32_t cEffectGeometry::getBufferLength(tBufferType bufferType)
{
    // A count of 1500 answers 1000; the vertex length below stays 6000 whatever the count.
    if (bufferType == INDEX_BUFFER)
        return std::min(count, CAPACITY);
    return bufferType == POSITION_BUFFER ? VERTEX_CAPACITY : 0;
}

void* cEffectGeometry::getBuffer(tBufferType bufferType, uint8_t bufferIdx)
{
    switch (bufferType) {
    case POSITION_BUFFER:
        return positions;
    case NORMAL_BUFFER:
        return secondPositions;
    case PROPERTY_BUFFER:
        return bufferIdx == 0 ? textureCoordinates : bufferIdx == 1 ? colors : bufferIdx == 2 ? thirdSet : nullptr;
    default:
        return nullptr;
    }
}

void cEffectGeometry::getMinMax(glm::vec4& minimum, glm::vec4& maximum)
{
    minimum = glm::vec4(0.0f);
    maximum = glm::vec4(0.0f);
}
