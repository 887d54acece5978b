#pragma once

#include <cstdint>

// Deformation weights of a damaged mesh, one per damage vertex; count says how many are used.
struct tDamageData {
    static constexpr int MAX_WEIGHTS = 40;
    float weights[MAX_WEIGHTS] = {};
    uint8_t count = 0;
};
