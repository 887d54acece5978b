#pragma once

#include <cstddef>
#include <cstdint>

class cByteReader;

// The header of a TGA picture, as the texture readers use it.
struct tTgaHeader {
    static constexpr size_t SIZE = 18;
    // Image types.
    static constexpr uint8_t UNCOMPRESSED = 2;
    static constexpr uint8_t RUN_LENGTH = 10;
    // Descriptor bit: the top row comes first.
    static constexpr uint8_t TOP_LEFT = 0x20;

    uint8_t colourMapType = 0;
    uint8_t imageType = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bits = 0;
    uint8_t descriptor = 0;

    // Takes the header and the image id it announces, so that the pixels come next. A file
    // shorter than the header is reported and answers false.
    bool read(cByteReader& in);
};

// Swaps rows i and rows - 1 - i, so that a picture stored bottom row first reads top row first.
void flipRows(uint8_t* pixels, size_t rowBytes, size_t rows);
