#include "engine/base/tTgaHeader.h"

#include "engine/base/cByteReader.h"
#include "engine/kernel/ILog.h"

#include <algorithm>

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
