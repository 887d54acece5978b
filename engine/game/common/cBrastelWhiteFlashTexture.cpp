/*
 * Allocates four zeroed bytes per texel and marks the texture loaded at once.
 */
#include "engine/game/common/cBrastelWhiteFlashTexture.h"

cBrastelWhiteFlashTexture::cBrastelWhiteFlashTexture(uint16_t width, uint16_t height)
    : width(width), height(height), pixels(static_cast<size_t>(width) * height * 4, 0)
{
    stateFlags = RESOURCE_LOADED;
}
