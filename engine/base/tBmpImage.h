#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A BMP picture decoded from the bytes of the whole file: Windows headers of 40 bytes and
// longer (with bit-field masks, and alpha where the masks give it), OS/2 headers of 12 bytes
// and of 16 to 64; 1, 4, 8, 16, 24 and 32 bits a pixel, uncompressed or bit fields.
struct tBmpImage {
    uint32_t width = 0;
    uint32_t height = 0;
    // Four bytes a pixel (B, G, R, A) when the file has an alpha channel, else three (B, G, R).
    bool alpha = false;
    // Top row first, rows without padding.
    std::vector<uint8_t> pixels;

    // Decodes the file. Answers why it is refused, or an empty text when it was read.
    std::string read(const uint8_t* file, size_t size);
};
