#pragma once

#include <cstdint>

// The engine-wide random generator: a linear congruential generator with the range 0..32767,
// which formulas throughout the engine assume. Nothing calls the C library's rand.
constexpr int KV_RAND_MAX = 32767;

void kvSrand(uint32_t seed);
int kvRand();
