#include "engine/base/cErrorTexture.h"

#include "engine/kernel/ILog.h"

namespace {

// Pixels of each stripe pattern period, and how many of them are orange.
constexpr int STRIPE_PERIOD = 26;
constexpr int STRIPE_ORANGE = 14;

} // namespace

void cErrorTexture::preload()
{
    KV_ASSERT(BASE, !(stateFlags & RESOURCE_LOADED));
    format = ARGB32;
    width = SIZE;
    height = SIZE;
    // 0xFFFF8000 (opaque orange) and 0xFF000000 (opaque black), in the B, G, R, A byte order.
    static constexpr uint8_t ORANGE[4] = {0x00, 0x80, 0xFF, 0xFF};
    static constexpr uint8_t BLACK[4] = {0x00, 0x00, 0x00, 0xFF};
    pixels.assign(size_t{SIZE} * SIZE * 4, 0);
    for (size_t i = 0; i < size_t{SIZE} * SIZE; ++i) {
        const uint8_t* colour = i % STRIPE_PERIOD < STRIPE_ORANGE ? ORANGE : BLACK;
        for (size_t b = 0; b < 4; ++b)
            pixels[i * 4 + b] = colour[b];
    }
    stateFlags |= RESOURCE_LOADED;
}

uint8_t* cErrorTexture::getData(uint8_t miplevel, uint8_t surface)
{
    if (!KV_ASSERT(BASE, surface == 0) || !KV_ASSERT(BASE, miplevel == 0) || pixels.empty())
        return nullptr;
    return pixels.data();
}
