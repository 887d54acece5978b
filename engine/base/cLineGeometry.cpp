/*
 * Turns line segments into flat quads of six vertices, in an array whose size is fixed at
 * construction. addLine() writes at nVertex and moves it on, addLineTo() chains from the last end
 * point, and clearLines() starts over by resetting the count alone. Adding and clearing both set
 * RESOURCE_DYNAMIC, the mark that the vertices need uploading again. Width and normal are read
 * when a line is added, so set them first; lines already stored keep their shape.
 */
#include "engine/base/cLineGeometry.h"

#include "engine/kernel/ILog.h"

#include <cmath>
#include <new>

cLineGeometry::cLineGeometry() : vertices(MAX_VERTICES, glm::vec3(0.0f))
{
    classId = ClassID::LINE_GEOMETRY;
    stateFlags = RESOURCE_LOADED;
}

uint8_t cLineGeometry::getBufferElementCount(tBufferType bufferType, uint8_t)
{
    switch (bufferType) {
    case INDEX_BUFFER:
        return 1;
    case POSITION_BUFFER:
    case NORMAL_BUFFER:
        return 3;
    case PROPERTY_BUFFER:
    case UNSUPPORTED_BUFFER:
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return 0;
    }
    return 0;
}

uint32_t cLineGeometry::getBufferLength(tBufferType bufferType)
{
    switch (bufferType) {
    case INDEX_BUFFER:
        // The number of vertices in use serves as the index count, although getBuffer() answers
        // null for indices.
        return nVertex;
    case POSITION_BUFFER:
        return MAX_VERTICES;
    case NORMAL_BUFFER:
        return 0;
    case PROPERTY_BUFFER:
    case UNSUPPORTED_BUFFER:
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return 0;
    }
    return 0;
}

void* cLineGeometry::getBuffer(tBufferType bufferType, uint8_t)
{
    switch (bufferType) {
    case POSITION_BUFFER:
        return vertices.data();
    case PROPERTY_BUFFER:
    case UNSUPPORTED_BUFFER:
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return nullptr;
    default:
        return nullptr;
    }
}

void cLineGeometry::getMinMax(glm::vec4&, glm::vec4&)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cLineGeometry::getShadowMinMax(glm::vec4&, glm::vec4&, const glm::vec4&, const glm::mat4&, const glm::vec4&, float)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void* cLineGeometry::getRenderData()
{
    KV_ASSERT(BASE, renderData != NULL);
    return renderData;
}

void cLineGeometry::setStateFlags(uint8_t flags)
{
    if ((stateFlags & RESOURCE_BINDED) && !(flags & RESOURCE_BINDED))
        flags |= RESOURCE_DYNAMIC;
    stateFlags = flags;
}

void cLineGeometry::clearLines()
{
    nVertex = 0;
    stateFlags |= RESOURCE_DYNAMIC;
}

void cLineGeometry::addLine(const glm::vec4& from, const glm::vec4& to)
{
    // A line goes in whole or not at all: at 5994 vertices one more fits, at 6000 it is refused.
    if (nVertex + 6 > MAX_VERTICES) {
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return;
    }
    const glm::vec3 start(from);
    const glm::vec3 end(to);
    glm::vec3 d = end - start;
    const float length = glm::length(d);
    if (length > 0.0001f)
        d /= length;

    const float w = lineWidth;
    // For a line from (0,0,0) to (10,0,0) with width 2 and normal (0,0,1), d is (1,0,0) and s is
    // (0,1,0), so oy is 1 and the quad spans x from -1 to 11 and y from -1 to 1.
    const glm::vec3 s = glm::cross(lineNormal, d);
    // The quad is widened in x and y only.
    const float ox = w * s.x / 2.0f;
    const float oy = w * s.y / 2.0f;
    // Lengthened by half the width at both ends, so that joined lines leave no gap.
    const glm::vec3 S = start - d * w / 2.0f;
    const glm::vec3 E = end + d * w / 2.0f;

    glm::vec3* v = &vertices[nVertex];
    v[0] = {S.x + ox, S.y + oy, S.z};
    v[1] = {E.x + ox, E.y + oy, E.z};
    v[2] = {S.x - ox, S.y - oy, S.z};
    v[3] = {E.x - ox, E.y - oy, E.z};
    v[4] = {S.x - ox, S.y - oy, S.z};
    v[5] = {E.x + ox, E.y + oy, E.z};
    nVertex += 6;

    lastEndPoint = end;
    stateFlags |= RESOURCE_DYNAMIC;
}

void cLineGeometry::addLineTo(const glm::vec4& point)
{
    // The first point makes a quad of zero size, which covers no area but records the point as
    // lastEndPoint for the next call.
    if (nVertex == 0)
        addLine(point, point);
    else
        addLine(glm::vec4(lastEndPoint, 1.0f), point);
}

void cLineGeometry::setLineNormal(const glm::vec4& normal)
{
    const glm::vec3 n(normal);
    const float length = glm::length(n);
    // A zero vector has no direction: keep it rather than store NaNs.
    lineNormal = length > 0.0f ? n / length : n;
}

IBase* newLineGeometry()
{
    return new (std::nothrow) cLineGeometry();
}
