#include "engine/base/cErrorGeometry.h"

#include "engine/kernel/ILog.h"

#include <algorithm>
#include <new>

namespace {

// Each face as its corners top-left, top-right, bottom-left, bottom-right seen from outside;
// the triangles (tl, tr, bl) and (bl, tr, br) wind clockwise from outside.
constexpr uint32_t CUBE_FACES[6][4] = {
    {2, 0, 3, 1}, {4, 6, 5, 7},  // +x, -x
    {2, 6, 0, 4}, {1, 5, 3, 7},  // +y, -y
    {0, 4, 1, 5}, {6, 2, 7, 3},  // +z, -z
};
constexpr float CUBE_CORNERS[8][3] = {
    {1, 1, 1}, {1, -1, 1}, {1, 1, -1}, {1, -1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {-1, -1, -1},
};

} // namespace

cErrorGeometry::cErrorGeometry() : bufferSizes{255, 3, 3}, buffers(3)
{
    classId = ClassID::GEOMETRY;
    preload();
}

void cErrorGeometry::preload()
{
    if (stateFlags & (RESOURCE_LOADED | RESOURCE_BINDED))
        return;
    for (uint32_t i = 0; i < 8; ++i) {
        addVertex(i, CUBE_CORNERS[i][0], CUBE_CORNERS[i][1], CUBE_CORNERS[i][2]);
        addVertexNormal(i);
    }
    static constexpr int TRIANGLE_CORNERS[2][3] = {{0, 1, 2}, {2, 1, 3}};
    static constexpr float FACE_UV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& face : CUBE_FACES) {
        for (const auto& corners : TRIANGLE_CORNERS) {
            const uint32_t triangle = addTriangle();
            for (uint8_t corner = 0; corner < 3; ++corner) {
                const int c = corners[corner];
                uint32_t vertex = face[c];
                addVertexToTriangle(triangle, corner, vertex);
                addUV(triangle, corner, vertex, FACE_UV[c][0], FACE_UV[c][1]);
            }
        }
    }
    stateFlags |= RESOURCE_LOADED;
}

uint8_t cErrorGeometry::getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx)
{
    if (!checkBufferIndex(bufferType, bufferIdx, nProperty))
        return 0;
    switch (bufferType) {
    case INDEX_BUFFER:
        return 1;
    case POSITION_BUFFER:
    case NORMAL_BUFFER:
        return 3;
    case PROPERTY_BUFFER:
        return bufferSizes[bufferIdx + 3];
    case UNSUPPORTED_BUFFER:
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return 0;
    }
    return 0;
}

uint32_t cErrorGeometry::getBufferLength(tBufferType bufferType)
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

void* cErrorGeometry::getBuffer(tBufferType bufferType, uint8_t bufferIdx)
{
    if (!checkBufferIndex(bufferType, bufferIdx, nProperty))
        return nullptr;
    switch (bufferType) {
    case INDEX_BUFFER:
        return indices.data();
    case POSITION_BUFFER:
    case NORMAL_BUFFER:
        return buffers[bufferType].data();
    case PROPERTY_BUFFER:
        return buffers[bufferIdx + 3].data();
    case UNSUPPORTED_BUFFER:
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return nullptr;
    }
    return nullptr;
}

void cErrorGeometry::getMinMax(glm::vec4& minimum, glm::vec4& maximum)
{
    minimum = glm::vec4(-1.0f, -1.0f, -1.0f, 0.0f);
    maximum = glm::vec4(1.0f, 1.0f, 1.0f, 0.0f);
}

void cErrorGeometry::getShadowMinMax(glm::vec4& minimum, glm::vec4& maximum, const glm::vec4&, const glm::mat4&,
                                     const glm::vec4&, float)
{
    minimum = glm::vec4(0.0f);
    maximum = glm::vec4(0.0f);
}

void* cErrorGeometry::getRenderData()
{
    KV_ASSERT(BASE, renderData != NULL);
    return renderData;
}

void cErrorGeometry::addVertex(uint32_t index, float x, float y, float z)
{
    if (index >= nVertex) {
        for (uint8_t b = 1; b < nBuffers; ++b) {
            KV_ASSERT(BASE, bufferSizes[b] != 0);
            buffers[b].resize(size_t(index + 1) * bufferSizes[b], 0.0f);
        }
        nVertex = index + 1;
    }
    float* position = &buffers[1][size_t(index) * 3];
    position[0] = x;
    position[1] = y;
    position[2] = z;
    std::fill_n(&buffers[2][size_t(index) * 3], 3, 0.0f);
}

void cErrorGeometry::addVertexNormal(uint32_t index)
{
    // The normal of vertex nVertex would lie past the buffer.
    if (index >= nVertex) {
        LOG_ASSERT_TEXT(BASE, "index <= nVertex");
        return;
    }
    float* normal = &buffers[2][size_t(index) * 3];
    normal[0] = 1.0f;
    normal[1] = 0.0f;
    normal[2] = 0.0f;
}

uint32_t cErrorGeometry::addTriangle()
{
    indices.resize(indices.size() + 3, 0);
    nIndex += 3;
    return nIndex / 3 - 1;
}

void cErrorGeometry::addVertexToTriangle(uint32_t triangle, uint8_t corner, uint32_t vertex)
{
    // Slot triangle * 3 + corner must exist: triangle * 3 == nIndex would write past the end.
    if (triangle * 3 + corner >= nIndex || corner > 2) {
        LOG_ASSERT_TEXT(BASE, "triangle * 3 <= nIndex");
        return;
    }
    indices[size_t(triangle) * 3 + corner] = vertex;
}

void cErrorGeometry::addUV(uint32_t triangle, uint8_t corner, uint32_t& vertex, float u, float v)
{
    if (nBuffers <= targetChannelUV) {
        buffers.emplace_back(size_t(nVertex) * 2, UV_UNSET);
        bufferSizes.push_back(2);
        ++nBuffers;
        ++nProperty;
    }
    if (!KV_ASSERT(BASE, bufferSizes[targetChannelUV] == 2) || vertex >= nVertex)
        return;
    const float* stored = &buffers[targetChannelUV][size_t(vertex) * 2];
    if (stored[0] != UV_UNSET && stored[1] != UV_UNSET && (stored[0] != u || stored[1] != v)) {
        // Split: the copy takes the new coordinates, the old vertex keeps its own.
        for (uint8_t b = 1; b < nBuffers; ++b) {
            std::vector<float>& buffer = buffers[b];
            const size_t size = bufferSizes[b];
            buffer.resize(buffer.size() + size);
            std::copy_n(buffer.begin() + vertex * size, size, buffer.end() - size);
        }
        vertex = nVertex++;
        addVertexToTriangle(triangle, corner, vertex);
    }
    float* uv = &buffers[targetChannelUV][size_t(vertex) * 2];
    uv[0] = u;
    uv[1] = v;
}

IBase* newErrorGeometry()
{
    return new (std::nothrow) cErrorGeometry();
}
