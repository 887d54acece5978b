/*
 * Builds a mesh in memory, one float vector per vertex attribute plus an index list, and answers
 * queries about those buffers. A vertex has to be added before its properties, because
 * addVertexProperty refuses an index at or beyond nVertex. buffers, propertySizes and nBuffers
 * grow together, and nProperty counts the buffers from number 3 on. When filled, the geometry is
 * marked as loaded by either preload or buildTexturedQuad.
 */
#include "engine/base/cGeometry.h"

#include "engine/kernel/ILog.h"

#include <algorithm>
#include <new>

// The box starts inside out, so the first vertex sets both ends: x = 5 makes minimum and maximum x
// 5. Without vertices the minimum stays above the maximum.
cGeometry::cGeometry()
    : buffers(3), propertySizes{255, 3, 3}, boxMin(BOX_START, BOX_START, BOX_START, 0.0f),
      boxMax(-BOX_START, -BOX_START, -BOX_START, 0.0f)
{
    classId = ClassID::GEOMETRY;
}

void cGeometry::preload()
{
    // Both conditions are only reported; the flag is set either way.
    KV_ASSERT(BASE, !(stateFlags & RESOURCE_BINDED));
    KV_ASSERT(BASE, !(stateFlags & RESOURCE_LOADED));
    stateFlags |= RESOURCE_LOADED;
}

uint8_t cGeometry::getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx)
{
    return bufferElementCount(bufferType, bufferIdx, nProperty, propertySizes.data());
}

uint32_t cGeometry::getBufferLength(tBufferType bufferType)
{
    switch (bufferType) {
    case INDEX_BUFFER:
        return nIndex;
    case POSITION_BUFFER:
    case NORMAL_BUFFER:
    case PROPERTY_BUFFER:
        return nVertex;
    case UNSUPPORTED_BUFFER:
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return 0;
    }
    return 0;
}

void* cGeometry::getBuffer(tBufferType bufferType, uint8_t bufferIdx)
{
    if (!checkBufferIndex(bufferType, bufferIdx, nProperty))
        return nullptr;
    std::vector<float>* buffer = nullptr;
    switch (bufferType) {
    case INDEX_BUFFER:
        return indices.empty() ? nullptr : indices.data();
    case POSITION_BUFFER:
    case NORMAL_BUFFER:
        // The enumerator's value serves as the buffer number.
        buffer = &buffers[bufferType];
        break;
    case PROPERTY_BUFFER:
        // Property sets are counted from 0, so set 0 is buffer 3.
        buffer = &buffers[bufferIdx + 3];
        break;
    case UNSUPPORTED_BUFFER:
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return nullptr;
    }
    // data() of an empty vector need not be NULL, so an unfilled buffer is tested for.
    return buffer && !buffer->empty() ? buffer->data() : nullptr;
}

void cGeometry::getMinMax(glm::vec4& minimum, glm::vec4& maximum)
{
    minimum = boxMin;
    maximum = boxMax;
}

void cGeometry::getShadowMinMax(glm::vec4&, glm::vec4&, const glm::vec4&, const glm::mat4&, const glm::vec4&, float)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void* cGeometry::getRenderData()
{
    KV_ASSERT(BASE, renderData != NULL);
    return renderData;
}

uint32_t cGeometry::addVertex(const float* position)
{
    std::vector<float>& positions = buffers[1];
    positions.insert(positions.end(), position, position + 3);
    // Two separate tests, not an else: the first vertex has to move both ends.
    for (int axis = 0; axis < 3; ++axis) {
        if (position[axis] < boxMin[axis])
            boxMin[axis] = position[axis];
        if (position[axis] > boxMax[axis])
            boxMax[axis] = position[axis];
    }
    ++nVertex;
    // Filled buffers keep covering every vertex, so that whoever reads nVertex elements of them
    // stays inside, even for a vertex whose properties are never set.
    for (uint8_t b = 2; b < nBuffers; ++b)
        if (!buffers[b].empty())
            buffers[b].resize(size_t(nVertex) * propertySizes[b], 0.0f);
    return nVertex - 1;
}

void cGeometry::addTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    indices.insert(indices.end(), {a, b, c});
    nIndex += 3;
}

void cGeometry::buildTexturedQuad(const float (&corners)[4][3], const uint32_t (&triangles)[6])
{
    static const float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    addUVSet();
    // The number of the set just appended: 3 on a fresh geometry.
    const uint8_t uvBuffer = getNBuffers() - 1;
    // addVertex runs first, as an argument, so the vertex already counts when its property is
    // checked. The corner numbers are used as vertex indices below, which holds only if the
    // geometry had no vertices before.
    for (int i = 0; i < 4; ++i)
        addVertexProperty(addVertex(corners[i]), uvBuffer, 2, uvs[i]);
    addTriangle(triangles[0], triangles[1], triangles[2]);
    addTriangle(triangles[3], triangles[4], triangles[5]);
    setStateFlags(IRenderResource::RESOURCE_LOADED);
}

void cGeometry::addUVSet()
{
    // One more buffer would wrap the uint8_t count to 0.
    if (nBuffers == 0xff) {
        LOG_ASSERT_TEXT(BASE, "nBuffers < 0xff");
        return;
    }
    buffers.emplace_back();
    propertySizes.push_back(2);
    ++nBuffers;
    ++nProperty;
}

void cGeometry::addVertexProperty(uint32_t vertex, uint8_t trianglePropertyType, uint8_t propertySize, const float* data)
{
    // This only reports. A buffer first appended on a later vertex is still made, with zeros for
    // the earlier ones.
    if (nVertex != 1 && trianglePropertyType >= nBuffers)
        LOG_ASSERT_TEXT(BASE, "nVertex == 1 || trianglePropertyType < nBuffers");
    // Only the next buffer number can be appended; a vertex beyond the count has no element;
    // an index buffer holds no floats.
    if (!KV_ASSERT(BASE, trianglePropertyType <= nBuffers && trianglePropertyType != 0) ||
        !KV_ASSERT(BASE, vertex < nVertex) || propertySize == 0)
        return;
    if (trianglePropertyType == nBuffers) {
        if (nBuffers == 0xff) {
            LOG_ASSERT_TEXT(BASE, "nBuffers < 0xff");
            return;
        }
        buffers.emplace_back();
        propertySizes.push_back(propertySize);
        ++nBuffers;
        if (trianglePropertyType > 2)
            ++nProperty;
    }
    // A buffer keeps the element size it was made with; another size would shift every element
    // after it.
    if (!KV_ASSERT(BASE, propertySizes[trianglePropertyType] == propertySize))
        return;
    std::vector<float>& buffer = buffers[trianglePropertyType];
    // With 3 vertices of 2 floats the buffer holds 6, and vertex 2 is written to floats 4 and 5.
    buffer.resize(size_t(nVertex) * propertySize, 0.0f);
    std::copy(data, data + propertySize, buffer.begin() + size_t(vertex) * propertySize);
}

IBase* newGeometry()
{
    return new (std::nothrow) cGeometry();
}
