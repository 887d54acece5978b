/*
 * Decodes a BMP picture held in memory into rows without padding, top row first, with three bytes
 * a pixel in blue, green, red order or four when the file has an alpha mask. The header is checked
 * step by step, and each size or offset is held against the file length before the data behind it
 * is read. The result is an empty string on success, otherwise a text that names the first thing
 * that cannot be used. Width, height and alpha are set along the way, so after a failure they may
 * already have changed while the pixels have not.
 */
#include "engine/base/tBmpImage.h"

#include "engine/base/cByteReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr size_t FILE_HEADER_SIZE = 14;
constexpr uint32_t CORE_HEADER_SIZE = 12;      // OS/2 1.x and Windows 2.x
constexpr uint32_t SHORTEST_OS2_HEADER = 16;   // OS/2 2.x may leave out the fields after the depth
constexpr uint32_t INFO_HEADER_SIZE = 40;
constexpr uint32_t V3_HEADER_SIZE = 56;        // the first that holds the alpha mask

constexpr uint32_t COMPRESSION_RGB = 0;
constexpr uint32_t COMPRESSION_RLE8 = 1;
constexpr uint32_t COMPRESSION_RLE4 = 2;
constexpr uint32_t COMPRESSION_BITFIELDS = 3;   // Huffman coding in OS/2 2.x files
constexpr uint32_t COMPRESSION_JPEG = 4;
constexpr uint32_t COMPRESSION_PNG = 5;
constexpr uint32_t COMPRESSION_ALPHABITFIELDS = 6;

// The masks follow the 40-byte header, or stand at the same place inside a longer one.
constexpr size_t MASKS_OFFSET = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
// 14 + 40 + 12 = 66: the alpha mask comes right after three colour masks of four bytes each.
constexpr size_t ALPHA_MASK_OFFSET = MASKS_OFFSET + 12;

// One colour channel of a packed pixel, scaled to 8 bits.
uint8_t maskedChannel(uint32_t value, uint32_t mask)
{
    // Without this return the search for the lowest set bit would not end.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask >> shift & 1))
        ++shift;
    int bits = 0;
    // The test against 32 comes first, because shifting a 32-bit value by 32 is undefined.
    // Counting stops at the first gap in the mask.
    while (shift + bits < 32 && (mask >> (shift + bits) & 1))
        ++bits;
    const uint32_t channel = (value & mask) >> shift;
    // Wide channels keep their top eight bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
    if (bits >= 8)
        return static_cast<uint8_t>(channel >> (bits - 8));
    // Narrow channels are stretched so that the largest value gives 255. With mask 0x7C00 the
    // shift is 10 and there are 5 bits: 31 becomes 255, and 16 becomes 16 * 255 / 31 = 131.
    return static_cast<uint8_t>(channel * 255 / ((1u << bits) - 1));
}

// Used for error texts only. The numbers 3 and 4 stand for other methods in OS/2 files, hence the
// flag.
std::string compressionName(uint32_t compression, bool os2)
{
    switch (compression) {
    case COMPRESSION_RLE8: return "run-length compression (RLE8)";
    case COMPRESSION_RLE4: return "run-length compression (RLE4)";
    case COMPRESSION_BITFIELDS: return os2 ? "Huffman compression" : "bit fields";
    case COMPRESSION_JPEG: return os2 ? "run-length compression (RLE24)" : "JPEG compression";
    case COMPRESSION_PNG: return "PNG compression";
    default: return "compression " + std::to_string(compression);
    }
}

} // namespace

std::string tBmpImage::read(const uint8_t* file, size_t size)
{
    // 18 bytes cover the file header and the size field of the next one, which are read before
    // anything else is known.
    if (size < FILE_HEADER_SIZE + 4 || file[0] != 'B' || file[1] != 'M')
        return "no BMP header";
    const uint8_t* info = file + FILE_HEADER_SIZE;
    const uint32_t pixelOffset = cByteReader::littleEndian32(file + 10);
    const uint32_t infoSize = cByteReader::littleEndian32(info);
    // The subtraction cannot wrap after the check above. From here on the whole info header is
    // inside the file, so field16 and field32 need to test only against infoSize.
    if (infoSize > size - FILE_HEADER_SIZE)
        return "header of " + std::to_string(infoSize) + " bytes in a file of " + std::to_string(size);
    const bool core = infoSize == CORE_HEADER_SIZE;
    if (!core && infoSize < SHORTEST_OS2_HEADER)
        return "header of " + std::to_string(infoSize) + " bytes";
    // OS/2 2.x headers are 16 to 64 bytes long, other than the Windows sizes 40, 52 and 56.
    const bool os2 = core || (infoSize <= 64 && infoSize != 40 && infoSize != 52 && infoSize != 56);

    // Fields the header is too short to hold are 0.
    auto field16 = [&](size_t offset) -> uint32_t {
        return offset + 2 <= infoSize ? cByteReader::littleEndian16(info + offset) : 0;
    };
    auto field32 = [&](size_t offset) -> uint32_t {
        return offset + 4 <= infoSize ? cByteReader::littleEndian32(info + offset) : 0;
    };
    // 64 bits, so that the most negative 32-bit height can be negated without overflow.
    int64_t signedWidth, signedHeight;
    uint32_t bits, compression, coloursUsed;
    if (core) {
        // Sizes are unsigned 16-bit; rows always come bottom first.
        signedWidth = field16(4);
        signedHeight = field16(6);
        bits = field16(10);
        compression = COMPRESSION_RGB;
        coloursUsed = 0;
    } else {
        signedWidth = static_cast<int32_t>(field32(4));
        signedHeight = static_cast<int32_t>(field32(8));
        bits = field16(14);
        compression = field32(16);
        coloursUsed = field32(32);
    }
    const bool topDown = signedHeight < 0;
    const int64_t rows = topDown ? -signedHeight : signedHeight;
    // The limit of 65535 on both sides also keeps the size calculations below well inside 64 bits.
    if (signedWidth <= 0 || rows == 0 || signedWidth > 0xFFFF || rows > 0xFFFF)
        return "size " + std::to_string(signedWidth) + " x " + std::to_string(signedHeight);
    width = static_cast<uint32_t>(signedWidth);
    height = static_cast<uint32_t>(rows);

    const bool paletted = bits == 1 || bits == 4 || bits == 8;
    const bool packed = bits == 16 || bits == 32;
    if (!paletted && !packed && bits != 24)
        return std::to_string(bits) + " bits a pixel";
    const bool bitFields = !os2 && (compression == COMPRESSION_BITFIELDS || compression == COMPRESSION_ALPHABITFIELDS);
    // Masks make sense only for packed pixels, so bit fields with 24 bits a pixel, for example,
    // are refused here.
    if (compression != COMPRESSION_RGB && !(bitFields && packed))
        return compressionName(compression, os2) + " with " + std::to_string(bits) + " bits a pixel";

    // Without masks, 16 bits are 5-5-5 and 32 bits 8-8-8 with the fourth byte unused.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
    uint32_t alphaMask = 0;
    if (bitFields) {
        if (MASKS_OFFSET + sizeof(masks) > size)
            return "bit-field masks past the end of the file";
        for (int i = 0; i < 3; ++i)
            masks[i] = cByteReader::littleEndian32(file + MASKS_OFFSET + 4 * i);
        // The alpha mask is a fourth mask, inside headers of 56 bytes and longer.
        if (compression == COMPRESSION_ALPHABITFIELDS || infoSize >= V3_HEADER_SIZE) {
            if (ALPHA_MASK_OFFSET + 4 > size)
                return "alpha mask past the end of the file";
            alphaMask = cByteReader::littleEndian32(file + ALPHA_MASK_OFFSET);
        }
    }
    // A mask of 0 means no alpha, and the output then has three bytes a pixel.
    alpha = alphaMask != 0;

    // Only the palette entries inside the file are used; other indices give black. OS/2 1.x
    // entries are three bytes, the others four.
    const size_t paletteStart = FILE_HEADER_SIZE + infoSize;
    const size_t entryBytes = core ? 3 : 4;
    size_t paletteCount = 0;
    if (paletted) {
        const size_t maximum = size_t{1} << bits;
        // A count of 0 or one above the maximum means a full palette: 2, 16 or 256 entries.
        paletteCount = coloursUsed && coloursUsed < maximum ? coloursUsed : maximum;
        paletteCount = std::min(paletteCount, (size - paletteStart) / entryBytes);
    }
    const uint8_t* palette = file + paletteStart;

    // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and a stride of (120 + 31)
    // / 32 * 4 = 16.
    const size_t stride = (size_t{width} * bits + 31) / 32 * 4;
    const size_t rowBytes = (size_t{width} * bits + 7) / 8;
    // The last row may come without its padding.
    if (pixelOffset > size || (height - 1) * stride + rowBytes > size - pixelOffset)
        return "pixel data past the end of the file";
    const size_t bytesPerPixel = alpha ? 4 : 3;
    const uint64_t imageSize = uint64_t{width} * height * bytesPerPixel;
    if (imageSize > std::numeric_limits<uint32_t>::max())
        return "picture larger than 4 GB";

    // The zero fill is what makes pixels with an index outside the palette black.
    pixels.assign(imageSize, 0);
    for (size_t y = 0; y < height; ++y) {
        // In a bottom-first file, output row 0 comes from stored row height - 1.
        const uint8_t* row = file + pixelOffset + (topDown ? y : height - 1 - y) * stride;
        uint8_t* target = pixels.data() + y * width * bytesPerPixel;
        for (size_t x = 0; x < width; ++x, target += bytesPerPixel) {
            if (bits == 24) {
                std::memcpy(target, row + x * 3, 3);
            } else if (packed) {
                const uint32_t value = bits == 16 ? cByteReader::littleEndian16(row + x * 2)
                                                  : cByteReader::littleEndian32(row + x * 4);
                // Blue goes first, to match the byte order of 24-bit pixels and palette entries.
                target[0] = maskedChannel(value, masks[2]);
                target[1] = maskedChannel(value, masks[1]);
                target[2] = maskedChannel(value, masks[0]);
                if (alpha)
                    target[3] = maskedChannel(value, alphaMask);
            } else {
                const size_t bit = x * bits;
                // The leftmost pixel is in the highest bits. At 4 bits a pixel, x = 2 starts at
                // bit 8 and takes row[1] >> 4, while x = 3 takes the low half of the same byte.
                const size_t index = row[bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
                if (index < paletteCount)
                    std::memcpy(target, palette + index * entryBytes, 3);
            }
        }
    }
    return std::string();
}
