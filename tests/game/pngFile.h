/*
 * Builds the whole PNG in memory, then writes it in one go. Pixels become rows of RGB bytes, the
 * rows are cut into stored zlib blocks, and that stream goes between a header and an end chunk.
 * Bad sizes return false before the file is opened.
 */
#pragma once

// Writes a screenshot (0xRRGGBB pixels, rows from the top) as a PNG file, so that a person can
// look at what an end-to-end test saw. Uncompressed deflate blocks: no library needed.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

inline bool writePngFile(const std::string& path, int width, int height, const uint32_t* pixels, size_t count)
{
    if (width <= 0 || height <= 0 || count < static_cast<size_t>(width) * height)
        return false;
    auto crc = [](const std::string& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (const unsigned char b : bytes) {
            c ^= b;
            // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
            // polynomial is applied without a branch.
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto be32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        // The CRC covers the type and the data, but not the length before them.
        const std::string typed = std::string(type) + data;
        out += typed;
        be32(out, crc(typed));
    };
    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (width * 3 + 1));
    for (int y = 0; y < height; ++y) {
        // Each row starts with filter type 0, its bytes unchanged, hence width * 3 + 1 bytes a
        // row.
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            raw.push_back(static_cast<char>((p >> 16) & 0xFF));
            raw.push_back(static_cast<char>((p >> 8) & 0xFF));
            raw.push_back(static_cast<char>(p & 0xFF));
        }
    }
    std::string deflated = "\x78\x01";
    // A stored block's length has 16 bits: 100000 raw bytes make blocks of 65535 and 34465, only
    // the second flagged as last.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        deflated.push_back(at + n >= raw.size() ? 1 : 0);
        deflated.push_back(static_cast<char>(n & 0xFF));
        deflated.push_back(static_cast<char>(n >> 8));
        // The length is repeated inverted, low byte first, unlike PNG's own big-endian numbers.
        deflated.push_back(static_cast<char>(~n & 0xFF));
        deflated.push_back(static_cast<char>((~n >> 8) & 0xFF));
        deflated.append(raw, at, n);
        if (n == 0)
            break;
    }
    // Adler-32 of the rows before they were cut into blocks, which ends the zlib stream.
    uint32_t a = 1, b = 0;
    for (const unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    be32(deflated, (b << 16) | a);
    std::string header;
    be32(header, static_cast<uint32_t>(width));
    be32(header, static_cast<uint32_t>(height));
    // The explicit length keeps the zero bytes, where a plain literal would stop.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string file = "\x89PNG\r\n\x1a\n";
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", deflated);
    chunk(file, "IEND", "");
    std::ofstream out(path, std::ios::binary);
    out << file;
    return static_cast<bool>(out);
}
