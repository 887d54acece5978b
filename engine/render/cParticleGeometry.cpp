#include "engine/render/cParticleGeometry.h"

#include <algorithm>

namespace {

// Every quad's corners, in the order the effect draw paths read them.
constexpr float QUAD_CORNERS[8] = {1, 1, 1, 0, 0, 1, 0, 0};

void fillCorners(float* coordinates, uint32_t quads)
{
    for (uint32_t q = 0; q < quads; ++q)
        std::copy(QUAD_CORNERS, QUAD_CORNERS + 8, coordinates + q * 8);
}

// Shared by both: positions and the second array have three floats an element, the property
// sets two (texture), four (colour) and the third set's own count.
uint8_t elementCount(IGeometry::tBufferType type, uint8_t index, uint8_t thirdSet)
{
    switch (type) {
    case IGeometry::POSITION_BUFFER:
    case IGeometry::NORMAL_BUFFER:
        return 3;
    case IGeometry::PROPERTY_BUFFER:
        return index == 0 ? 2 : index == 1 ? 4 : index == 2 ? thirdSet : 0;
    default:
        return 0;
    }
}

} // namespace

cParticleGeometry::cParticleGeometry()
{
    classId = ClassID::GEOMETRY;
    stateFlags = RESOURCE_LOADED;
    fillCorners(textureCoordinates, MAX_PARTICLES);
}

uint8_t cParticleGeometry::getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx)
{
    return elementCount(bufferType, bufferIdx, 3);
}

uint32_t cParticleGeometry::getBufferLength(tBufferType bufferType)
{
    if (bufferType == INDEX_BUFFER)
        return std::min(nParticle, MAX_PARTICLES);
    return bufferType == POSITION_BUFFER ? VERTEX_CAPACITY : 0;
}

void* cParticleGeometry::getBuffer(tBufferType bufferType, uint8_t bufferIdx)
{
    switch (bufferType) {
    case POSITION_BUFFER:
        return positions;
    case NORMAL_BUFFER:
        return secondPositions;
    case PROPERTY_BUFFER:
        return bufferIdx == 0 ? textureCoordinates
               : bufferIdx == 1 ? colors
               : bufferIdx == 2 ? rotationsAndSizes
                                : nullptr;
    default:
        return nullptr;
    }
}

void cParticleGeometry::getMinMax(glm::vec4& minimum, glm::vec4& maximum)
{
    minimum = glm::vec4(0.0f);
    maximum = glm::vec4(0.0f);
}

cSparkEmitterGeometry::cSparkEmitterGeometry()
{
    classId = ClassID::GEOMETRY;
    stateFlags = RESOURCE_LOADED;
    fillCorners(textureCoordinates, MAX_SPARKS * POINTS_PER_SPARK);
}

uint8_t cSparkEmitterGeometry::getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx)
{
    return elementCount(bufferType, bufferIdx, 1);
}

uint32_t cSparkEmitterGeometry::getBufferLength(tBufferType bufferType)
{
    if (bufferType == INDEX_BUFFER)
        return std::min(nSpark, MAX_POINTS);
    return bufferType == POSITION_BUFFER ? VERTEX_CAPACITY : 0;
}

void* cSparkEmitterGeometry::getBuffer(tBufferType bufferType, uint8_t bufferIdx)
{
    switch (bufferType) {
    case POSITION_BUFFER:
        return positions;
    case NORMAL_BUFFER:
        return secondPositions;
    case PROPERTY_BUFFER:
        return bufferIdx == 0 ? textureCoordinates : bufferIdx == 1 ? colors : bufferIdx == 2 ? sizes : nullptr;
    default:
        return nullptr;
    }
}

void cSparkEmitterGeometry::getMinMax(glm::vec4& minimum, glm::vec4& maximum)
{
    minimum = glm::vec4(0.0f);
    maximum = glm::vec4(0.0f);
}
