#pragma once

// Little-endian 32-bit words of a file's bytes held in a string, as the profile tests read and
// build them.

#include <cstddef>
#include <cstdint>
#include <string>

inline uint32_t wordAt(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
    return value;
}

inline std::string word(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}
