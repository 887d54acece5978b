/*
 * Element sizes are fixed for indices, positions and normals and looked up for properties, once
 * the buffer index passes the check.
 */
#include "engine/base/IGeometry.h"

#include "engine/kernel/ILog.h"

bool IGeometry::checkBufferIndex(tBufferType bufferType, uint8_t bufferIdx, uint8_t nProperty)
{
    // With nProperty 0, index 0 still passes for positions but fails for properties.
    return KV_ASSERT(BASE, bufferIdx < nProperty || (bufferIdx == 0 && bufferType != PROPERTY_BUFFER));
}

uint8_t IGeometry::bufferElementCount(tBufferType bufferType, uint8_t bufferIdx, uint8_t nProperty,
                                      const uint8_t* bufferSizes)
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
        // Property 0 reads entry 3, so bufferSizes needs nProperty + 3 entries.
        return bufferSizes[bufferIdx + 3];
    case UNSUPPORTED_BUFFER:
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return 0;
    }
    return 0;
}
