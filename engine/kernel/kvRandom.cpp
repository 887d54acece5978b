/*
 * Keeps one shared state: the same seed replays the same kvRand sequence.
 */
#include "engine/kernel/kvRandom.h"

namespace {
uint32_t gRandomState = 1;
}

void kvSrand(uint32_t seed)
{
    gRandomState = seed;
}

int kvRand()
{
    gRandomState = gRandomState * 214013u + 2531011u;
    return static_cast<int>((gRandomState >> 16) & 0x7FFFu);
}
