/*
 * Grows an indexed triangle mesh in memory and serves it through the geometry interface. The add
 * methods append to plain vectors and keep nVertex, nIndex and the bounding box in step;
 * getBufferLength, getBuffer and getMinMax read that same state back. Pointers from getBuffer lead
 * into those vectors, so fetch them after building: a later append may move the storage.
 */
#include "engine/game/cindervale/cCindervaleGeometry.h"

#include "engine/kernel/ILog.h"

#include <algorithm>

cCindervaleGeometry::cCindervaleGeometry()
{
    classId = ClassID::GEOMETRY;
}

void cCindervaleGeometry::preload()
{
    KV_ASSERT_AS(GAME, !(stateFlags & RESOURCE_BINDED), "!(stateFlags & RESOURCE_BINDED)");
    KV_ASSERT_AS(GAME, !(stateFlags & RESOURCE_LOADED), "!(stateFlags & RESOURCE_LOADED)");
    // The data already lies in memory, so loading is only a change of flag; a second call trips
    // the assertion above.
    stateFlags |= RESOURCE_LOADED;
}

uint8_t cCindervaleGeometry::getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx)
{
    return bufferElementCount(bufferType, bufferIdx, nProperty, propertySizes.data());
}

uint32_t cCindervaleGeometry::getBufferLength(tBufferType bufferType)
{
    switch (bufferType) {
    case INDEX_BUFFER: return nIndex;
    case POSITION_BUFFER:
    case NORMAL_BUFFER:
    case PROPERTY_BUFFER: return nVertex;
    case UNSUPPORTED_BUFFER: LOG_ASSERT_TEXT(GAME, "FAILED"); return 0;
    }
    return 0;
}

void* cCindervaleGeometry::getBuffer(tBufferType bufferType, uint8_t bufferIdx)
{
    if (!checkBufferIndex(bufferType, bufferIdx, nProperty))
        return nullptr;
    switch (bufferType) {
    // An empty vector is answered with an explicit null, since data() of an empty vector need not
    // be null.
    case INDEX_BUFFER: return indices.empty() ? nullptr : indices.data();
    case POSITION_BUFFER: return positions.empty() ? nullptr : positions.data();
    case NORMAL_BUFFER: return nullptr;
    case PROPERTY_BUFFER: return properties.empty() ? nullptr : properties.data();
    case UNSUPPORTED_BUFFER: break;
    }
    LOG_ASSERT_TEXT(GAME, "FAILED");
    return nullptr;
}

void cCindervaleGeometry::getMinMax(glm::vec4& minimum, glm::vec4& maximum)
{
    // With no vertex yet the box is inverted (minimum 1e6, maximum -1e6), so that the first vertex
    // sets both corners.
    minimum = glm::vec4(boxMin[0], boxMin[1], boxMin[2], 0.0f);
    maximum = glm::vec4(boxMax[0], boxMax[1], boxMax[2], 0.0f);
}

void cCindervaleGeometry::getShadowMinMax(glm::vec4&, glm::vec4&, const glm::vec4&, const glm::mat4&, const glm::vec4&,
                                          float)
{
    LOG_ASSERT_TEXT(GAME, "FAILED");
}

void* cCindervaleGeometry::getRenderData()
{
    KV_ASSERT_AS(GAME, renderData != nullptr, "renderData != NULL");
    return renderData;
}

uint32_t cCindervaleGeometry::addVertex(const float* position)
{
    for (int axis = 0; axis < 3; ++axis) {
        positions.push_back(position[axis]);
        boxMin[axis] = std::min(boxMin[axis], position[axis]);
        boxMax[axis] = std::max(boxMax[axis], position[axis]);
    }
    return nVertex++;
}

void cCindervaleGeometry::addTriangle(int32_t a, int32_t b, int32_t c)
{
    indices.insert(indices.end(), {a, b, c});
    nIndex += 3;
}

void cCindervaleGeometry::addVertexProperty(const float* value, uint32_t vertex)
{
    constexpr uint8_t PROPERTY_INDEX = 3;
    if (nProperty == 0) {
        // While nBuffers is still 3 this holds only if nVertex is 1, so the first property belongs
        // right after the first vertex.
        KV_ASSERT_AS(GAME, nVertex == 1 || PROPERTY_INDEX < nBuffers, "nVertex == 1 || trianglePropertyType < nBuffers");
        propertySizes.push_back(PROPERTY_SIZE);
        nBuffers = 4;
        nProperty = 1;
    }
    KV_ASSERT_AS(GAME, propertySizes[PROPERTY_INDEX] == PROPERTY_SIZE, "propertySizes[trianglePropertyType] == propertySize");
    // An index past the vertices would write outside the buffer.
    if (!KV_ASSERT_AS(GAME, vertex < nVertex, "vertex < nVertex"))
        return;
    // Grows to the current vertex count and fills with zeros, so properties may come in any order:
    // 4 vertices make 8 floats, and vertex 2 owns floats 4 and 5.
    properties.resize(static_cast<size_t>(nVertex) * PROPERTY_SIZE, 0.0f);
    properties[vertex * PROPERTY_SIZE] = value[0];
    properties[vertex * PROPERTY_SIZE + 1] = value[1];
}
