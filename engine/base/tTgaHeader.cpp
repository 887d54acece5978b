#include "engine/base/tTgaHeader.h"

#include "engine/base/cByteReader.h"
#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cstring>

namespace {

// The footer: extension area offset, developer directory offset, then the signature.
constexpr size_t FOOTER_SIZE = 26;
constexpr char FOOTER_SIGNATURE[] = "TRUEVISION-XFILE.";  // with its zero, 18 bytes
constexpr size_t EXTENSION_SIZE = 495;
constexpr size_t ATTRIBUTES_TYPE_OFFSET = 494;

} // namespace

bool tTgaHeader::read(cByteReader& in)
{
    const uint8_t* header = in.take(SIZE);
    if (!header) {
        LOG_ASSERT_TEXT(BASE, "bytesRead == sizeof(header)");
        return false;
    }
    colourMapType = header[1];
    imageType = header[2];
    width = cByteReader::littleEndian16(header + 12);
    height = cByteReader::littleEndian16(header + 14);
    bits = header[16];
    descriptor = header[17];
    // The image id lies between the header and the pixels. A short file leaves the cursor at
    // its end, where reading the pixels fails.
    in.skip(header[0]);
    return true;
}

void flipRows(uint8_t* pixels, size_t rowBytes, size_t rows)
{
    for (size_t i = 0; i < rows / 2; ++i)
        std::swap_ranges(pixels + i * rowBytes, pixels + (i + 1) * rowBytes, pixels + (rows - 1 - i) * rowBytes);
}

int tgaAlphaAttributes(const uint8_t* file, size_t size)
{
    if (size < tTgaHeader::SIZE + FOOTER_SIZE ||
        std::memcmp(file + size - sizeof(FOOTER_SIGNATURE), FOOTER_SIGNATURE, sizeof(FOOTER_SIGNATURE)) != 0)
        return tTgaHeader::ALPHA_UNKNOWN;
    const size_t footer = size - FOOTER_SIZE;
    const uint32_t extension = cByteReader::littleEndian32(file + footer);
    // Offset 0 means there is no extension area; one that overlaps the header or the footer
    // is damage.
    if (extension < tTgaHeader::SIZE || extension > footer || footer - extension < EXTENSION_SIZE ||
        cByteReader::littleEndian16(file + extension) < EXTENSION_SIZE)
        return tTgaHeader::ALPHA_UNKNOWN;
    return file[extension + ATTRIBUTES_TYPE_OFFSET];
}

void mirrorRows(uint8_t* pixels, size_t width, size_t rows, size_t bytesPerPixel)
{
    for (size_t row = 0; row < rows; ++row) {
        uint8_t* line = pixels + row * width * bytesPerPixel;
        for (size_t i = 0; i < width / 2; ++i)
            std::swap_ranges(line + i * bytesPerPixel, line + (i + 1) * bytesPerPixel,
                             line + (width - 1 - i) * bytesPerPixel);
    }
}
