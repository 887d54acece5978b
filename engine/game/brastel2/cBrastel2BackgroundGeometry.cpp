/*
 * Keeps a growing triangle list in two fixed arrays and hands them out through the buffer queries.
 * addTriangle and clear change the vertex count and raise RESOURCE_DYNAMIC, which stays set until
 * a setStateFlags call leaves it out. Both arrays are indexed by the same count, so they always
 * describe the same vertices.
 */
#include "engine/game/brastel2/cBrastel2BackgroundGeometry.h"

#include "engine/kernel/ILog.h"

cBrastel2BackgroundGeometry::cBrastel2BackgroundGeometry()
{
    classId = ClassID::GEOMETRY;
    stateFlags = RESOURCE_LOADED;
}

uint8_t cBrastel2BackgroundGeometry::getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx)
{
    switch (bufferType) {
    case INDEX_BUFFER:
        return 1;
    case POSITION_BUFFER:
    case NORMAL_BUFFER:
        return 3;
    case PROPERTY_BUFFER:
        KV_ASSERT(GAME, bufferIdx == 0);
        return 2;
    case UNSUPPORTED_BUFFER:
        LOG_ASSERT_TEXT(GAME, "FAILED");
        return 0;
    default:
        return 0;
    }
}

uint32_t cBrastel2BackgroundGeometry::getBufferLength(tBufferType bufferType)
{
    switch (bufferType) {
    case INDEX_BUFFER:
        return nVertices;
    case POSITION_BUFFER:
        return MAX_VERTICES;
    case PROPERTY_BUFFER:
    case UNSUPPORTED_BUFFER:
        LOG_ASSERT_TEXT(GAME, "FAILED");
        return 0;
    default:
        return 0;
    }
}

void* cBrastel2BackgroundGeometry::getBuffer(tBufferType bufferType, uint8_t bufferIdx)
{
    switch (bufferType) {
    case POSITION_BUFFER:
        return positions;
    case PROPERTY_BUFFER:
        KV_ASSERT(GAME, bufferIdx == 0);
        return textureCoordinates;
    case UNSUPPORTED_BUFFER:
        LOG_ASSERT_TEXT(GAME, "FAILED");
        return nullptr;
    default:
        return nullptr;
    }
}

void cBrastel2BackgroundGeometry::getMinMax(glm::vec4& minimum, glm::vec4& maximum)
{
    minimum = glm::vec4(0.0f);
    maximum = glm::vec4(0.0f);
}

void cBrastel2BackgroundGeometry::getShadowMinMax(glm::vec4& minimum, glm::vec4& maximum, const glm::vec4&,
                                                  const glm::mat4&, const glm::vec4&, float)
{
    getMinMax(minimum, maximum);
}

void* cBrastel2BackgroundGeometry::getRenderData()
{
    KV_ASSERT(GAME, renderData != NULL);
    return renderData;
}

void cBrastel2BackgroundGeometry::setStateFlags(uint8_t flags)
{
    // The new flags replace the old ones entirely; only the step from bound to unbound adds a bit
    // the caller did not pass.
    if ((stateFlags & RESOURCE_BINDED) && !(flags & RESOURCE_BINDED))
        flags |= RESOURCE_DYNAMIC;
    stateFlags = flags;
}

// Does no bounds check, so addTriangle has to make sure of the room first. The corner (1280, 0)
// gets u = 0.625 and v = 800 / 1024 = 0.78125.
void cBrastel2BackgroundGeometry::addVertex(const glm::vec3& position)
{
    positions[3 * nVertices] = position.x;
    positions[3 * nVertices + 1] = position.y;
    positions[3 * nVertices + 2] = position.z;
    // Exact multiplications by 2^-11 and 2^-10.
    textureCoordinates[2 * nVertices] = position.x * (1.0f / 2048.0f);
    textureCoordinates[2 * nVertices + 1] = (800.0f - position.y) * (1.0f / 1024.0f);
    ++nVertices;
}

void cBrastel2BackgroundGeometry::addTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
{
    // Tested once for all three corners, so a triangle goes in whole or not at all: 2997 vertices
    // still accept one, 3000 do not.
    if (nVertices + 3 > MAX_VERTICES) {
        LOG_ERR(GAME, "Unable to add more triangles to background geometry!");
        return;
    }
    addVertex(a);
    addVertex(b);
    addVertex(c);
    stateFlags |= RESOURCE_DYNAMIC;
}

void cBrastel2BackgroundGeometry::clear()
{
    // Only the count is reset; the old floats stay in the arrays until new vertices overwrite
    // them.
    nVertices = 0;
    stateFlags |= RESOURCE_DYNAMIC;
}
