#include "engine/kernel/kernelHelpers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

bool gDebuggerAttached = false;

char* duplicateString(const char* text)
{
    if (!text)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

float roundFloat(float x)
{
    return x < 0.0f ? std::ceil(x - 0.5f) : std::floor(x + 0.5f);
}

float clampFloat(float value, float minimum, float maximum)
{
    if (value < minimum)
        value = minimum;
    if (value > maximum)
        value = maximum;
    if (std::isnan(value))
        return minimum;
    return value;
}
