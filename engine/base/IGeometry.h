#pragma once

#include "engine/base/IRenderResource.h"
#include "engine/kernel/IBase.h"

#include <glm/glm.hpp>

#include <cstdint>

// The vertex and index data of one drawable surface, as the renderer reads it: typed buffers
// with their element sizes and lengths, the layout to build device buffers from, the place of
// the geometry in a shared buffer, and the bounds.
//
// The renderer draws a triangle list: with layout 1, getBufferLength(INDEX_BUFFER) / 3
// triangles from vertex getBaseVertex; otherwise an indexed list of that many triangles from
// index getStartIndex over getBufferLength(POSITION_BUFFER) vertices.
class IGeometry : public IBase, public IRenderResource {
public:
    enum tBufferType : int32_t {
        INDEX_BUFFER = 0,     // uint32 vertex indices, one per element
        POSITION_BUFFER = 1,  // 3 floats per vertex
        NORMAL_BUFFER = 2,    // 3 floats per vertex
        PROPERTY_BUFFER = 3,  // property k is buffer k + 3
        UNSUPPORTED_BUFFER = 4,
    };

    // What the renderer builds device buffers from (getVertexLayout).
    enum tVertexLayout : int32_t {
        LAYOUT_SEPARATE = 0,     // separate buffers: interleave them, copy the indices
        LAYOUT_DYNAMIC = 1,      // a dynamic vertex buffer, drawn without indices
        LAYOUT_INTERLEAVED = 2,  // buffer 1 already holds whole interleaved vertices
    };

    virtual void preload() = 0;
    // The number of property buffers.
    virtual uint8_t getNUVSet() = 0;
    // Floats (or indices) per element.
    virtual uint8_t getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx) = 0;
    virtual uint32_t getBufferLength(tBufferType bufferType) = 0;
    virtual void* getBuffer(tBufferType bufferType, uint8_t bufferIdx) = 0;
    virtual int32_t getVertexLayout() = 0;
    virtual uint32_t getStartIndex() = 0;
    virtual uint32_t getBaseVertex() = 0;
    // The bounding box; the fourth components are 0.
    virtual void getMinMax(glm::vec4& minimum, glm::vec4& maximum) = 0;
    // The box of the geometry placed by rotation (rows 0 to 2 are glm columns 0 to 2) and
    // translation, together with its shadow along the light direction on the plane y = height.
    virtual void getShadowMinMax(glm::vec4& minimum, glm::vec4& maximum, const glm::vec4& lightDirection,
                                 const glm::mat4& rotation, const glm::vec4& translation, float height) = 0;

protected:
    // Property buffers, and any buffer index above 0, must name an existing property. Logs the
    // assertion and answers false otherwise.
    static bool checkBufferIndex(tBufferType bufferType, uint8_t bufferIdx, uint8_t nProperty);
    // getBufferElementCount of a geometry whose buffer k holds bufferSizes[k] floats per element:
    // 1 index, 3 floats per position and normal, property k as buffer k + 3. Checks the index.
    static uint8_t bufferElementCount(tBufferType bufferType, uint8_t bufferIdx, uint8_t nProperty,
                                      const uint8_t* bufferSizes);
};
