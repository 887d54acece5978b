#include "engine/base/IGeometry.h"

#include "engine/kernel/ILog.h"

bool IGeometry::checkBufferIndex(tBufferType bufferType, uint8_t bufferIdx, uint8_t nProperty)
{
    return KV_ASSERT(BASE, bufferIdx < nProperty || (bufferIdx == 0 && bufferType != PROPERTY_BUFFER));
}
