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
    // Descriptor bits: the top row comes first; each row runs from right to left.
    static constexpr uint8_t TOP_LEFT = 0x20;
    static constexpr uint8_t RIGHT_TO_LEFT = 0x10;
    // What the extension area of a TGA 2.0 file says of the alpha bytes.
    enum tAlphaAttributes : int {
        ALPHA_UNKNOWN = -1,  // the file has no extension area: the alpha is taken as it stands
        ALPHA_NONE = 0,
        ALPHA_UNDEFINED_IGNORE = 1,
        ALPHA_UNDEFINED_RETAIN = 2,
        ALPHA_USEFUL = 3,
        ALPHA_PREMULTIPLIED = 4,
    };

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

// The alpha attributes of a whole TGA file, from the TGA 2.0 footer and extension area at its
// end; ALPHA_UNKNOWN when it has none or they do not lie inside the file.
int tgaAlphaAttributes(const uint8_t* file, size_t size);

// Swaps rows i and rows - 1 - i, so that a picture stored bottom row first reads top row first.
void flipRows(uint8_t* pixels, size_t rowBytes, size_t rows);

// Reverses the order of the pixels in every row, so that a picture stored right to left reads
// left to right.
void mirrorRows(uint8_t* pixels, size_t width, size_t rows, size_t bytesPerPixel);
