/*
 * Implements a texture without pixels: its state is fixed as loaded and bound, and the data
 * accessors log a failure and answer null or zero.
 */
#include "engine/render/cRenderTargetTexture.h"

#include "engine/kernel/ILog.h"

cRenderTargetTexture::cRenderTargetTexture()
{
    classId = ClassID::TEXTURE;
    stateFlags = RESOURCE_LOADED | RESOURCE_BINDED;
}

uint8_t* cRenderTargetTexture::getData(uint8_t, uint8_t)
{
    LOG_ASSERT_TEXT(RENDER, "FAILED");
    return nullptr;
}

uint32_t cRenderTargetTexture::getSize()
{
    LOG_ASSERT_TEXT(RENDER, "FAILED");
    return 0;
}

uint8_t cRenderTargetTexture::getNumSurface()
{
    LOG_ASSERT_TEXT(RENDER, "FAILED");
    return 0;
}

uint8_t cRenderTargetTexture::getNumMipMap()
{
    LOG_ASSERT_TEXT(RENDER, "FAILED");
    return 0;
}

void cRenderTargetTexture::setStateFlags(uint8_t)
{
    LOG_ASSERT_TEXT(RENDER, "FAILED");
}

uint16_t cRenderTargetTexture::nextPowerOfTwo(uint16_t value)
{
    // Held in 32 bits because a 16-bit power would wrap to 0 after 32768 and loop forever. 640
    // gives 1024, 1024 stays 1024, and 0 gives 1.
    uint32_t power = 1;
    while (power < value)
        power <<= 1;
    // 65535 would need 65536: the largest power that fits stands in.
    return power > 0x8000 ? 0x8000 : static_cast<uint16_t>(power);
}
