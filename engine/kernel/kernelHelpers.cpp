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

std::string escapedText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            static const char HEX[] = "0123456789ABCDEF";
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string escapedText(const char* text)
{
    return text ? escapedText(std::string(text)) : std::string();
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

const char* systemErrorText(int error)
{
    return error ? std::strerror(error) : "cause unknown";
}
