#pragma once

// Tiny image files built byte by byte for the texture tests, and a test fixture that puts a
// file manager over a fresh folder.

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cKernel.h"

#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"
#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace textureFiles {

inline void put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}
inline void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
inline void put16BE(std::string& s, uint32_t v)
{
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
inline void put32BE(std::string& s, uint32_t v)
{
    put16BE(s, v >> 16);
    put16BE(s, v & 0xFFFF);
}

// `count` bytes, each the value.
inline std::string filled(size_t count, int value) { return std::string(count, static_cast<char>(value)); }

// A TGA file: the 18-byte header, the image id, then the pixel bytes as given.
inline std::string tga(int imageType, int bits, int width, int height, int descriptor, const std::string& pixels,
                       const std::string& id = "", int colourMapType = 0)
{
    std::string s;
    s += static_cast<char>(id.size());
    s += static_cast<char>(colourMapType);
    s += static_cast<char>(imageType);
    s += std::string(5, '\0');  // colour-map fields
    put16(s, 0);                // x origin
    put16(s, 0);                // y origin
    put16(s, width);
    put16(s, height);
    s += static_cast<char>(bits);
    s += static_cast<char>(descriptor);
    return s + id + pixels;
}

// What a painting program writes after a TGA picture that starts at offset 0 and is
// `offset` bytes long: the 495-byte extension area (its attributes type in its last byte) and
// the TGA 2.0 footer that points at it (offset 0: no extension area).
inline std::string tgaExtensionAndFooter(size_t offset, int attributesType)
{
    std::string s;
    put16(s, 495);
    s += "Kovrane tests";   // author name, then comments, dates, job, software...
    s.resize(494, '\0');
    s += static_cast<char>(attributesType);
    put32(s, static_cast<uint32_t>(offset));
    put32(s, 0);  // no developer directory
    s += std::string("TRUEVISION-XFILE.", 18);
    return s;
}

constexpr uint32_t DDS_CUBEMAP_ALL_FACES = 0x200 | 0xFC00;

// A DDS file: magic, the 124-byte header, then the level data as given.
inline std::string dds(const char* fourCC, uint32_t width, uint32_t height, uint32_t mipMapCount, uint32_t caps2,
                       const std::string& data)
{
    std::string s = "DDS ";
    put32(s, 124);
    put32(s, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);  // caps, height, width, pixel format, mip-map count
    put32(s, height);
    put32(s, width);
    put32(s, 0);  // linear size
    put32(s, 0);  // depth
    put32(s, mipMapCount);
    s += std::string(44, '\0');  // reserved
    put32(s, 32);                // pixel format size
    put32(s, 0x4);               // four-cc flag
    s += std::string(fourCC, 4);
    s += std::string(20, '\0');  // bit count and masks
    put32(s, 0x1000 | 0x400000 | 0x8);  // texture, mip-map, complex
    put32(s, caps2);
    s += std::string(12, '\0');
    return s + data;
}

// A PSD file with the image-resources and layer sections given; data follows the
// compression code as given.
inline std::string psdWith(int channels, uint32_t width, uint32_t height, int compression, const std::string& data,
                           const std::string& resources, const std::string& layers, const char* signature = "8BPS",
                           int version = 1, int bits = 8, int colourMode = 3)
{
    std::string s(signature, 4);
    put16BE(s, version);
    s += std::string(6, '\0');
    put16BE(s, channels);
    put32BE(s, height);
    put32BE(s, width);
    put16BE(s, bits);
    put16BE(s, colourMode);
    put32BE(s, 0);  // colour-mode data
    put32BE(s, static_cast<uint32_t>(resources.size()));
    s += resources;
    put32BE(s, static_cast<uint32_t>(layers.size()));
    s += layers;
    put16BE(s, compression);
    return s + data;
}

// A PSD file with an image-resources section of a few bytes to skip and no layers.
inline std::string psd(int channels, uint32_t width, uint32_t height, int compression, const std::string& data,
                       const char* signature = "8BPS", int version = 1, int bits = 8, int colourMode = 3)
{
    return psdWith(channels, width, height, compression, data, "8BIM!", "", signature, version, bits, colourMode);
}

// One image resource block with an empty name.
inline std::string psdResource(int id, const std::string& data)
{
    std::string s = "8BIM";
    put16BE(s, id);
    s += std::string(2, '\0');  // empty Pascal name, padded to an even length
    put32BE(s, static_cast<uint32_t>(data.size()));
    s += data;
    if (data.size() % 2)
        s += '\0';
    return s;
}

// The layer and mask section of a file with that many layers (negative: the first extra
// channel is the merged picture's transparency); the layer records are left out.
inline std::string psdLayers(int count)
{
    std::string s;
    put32BE(s, 2);  // layer info length
    put16BE(s, static_cast<uint32_t>(count) & 0xFFFF);
    put32BE(s, 0);  // global layer mask
    return s;
}

// The row byte-count table of a run-length PSD (not used by the reader).
inline std::string psdRowTable(int channels, int height)
{
    std::string s;
    for (int i = 0; i < channels * height; ++i)
        put16BE(s, 0);
    return s;
}

// A BMP file with a 40-byte info header. Rows are given in file order without padding; each
// is padded to four bytes. A gap of junk may stand between the palette and the pixels.
inline std::string bmp(int bits, int32_t width, int32_t height, const std::vector<std::string>& rows,
                       const std::string& palette = "", uint32_t compression = 0, const std::string& masks = "",
                       size_t gap = 0)
{
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    std::string pixels;
    for (const std::string& row : rows)
        pixels += row + std::string(stride - row.size(), '\x55');
    const uint32_t offset = static_cast<uint32_t>(14 + 40 + masks.size() + palette.size() + gap);
    std::string s = "BM";
    put32(s, static_cast<uint32_t>(offset + pixels.size()));
    put32(s, 0);
    put32(s, offset);
    put32(s, 40);
    put32(s, static_cast<uint32_t>(width));
    put32(s, static_cast<uint32_t>(height));
    put16(s, 1);
    put16(s, bits);
    put32(s, compression);
    put32(s, static_cast<uint32_t>(pixels.size()));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, static_cast<uint32_t>(palette.size() / 4));
    put32(s, 0);
    return s + masks + palette + std::string(gap, '\x77') + pixels;
}

// A BMP file with the info header given whole; the bytes after it (masks, palette) and the
// rows in file order follow, each row padded to four bytes.
inline std::string bmpWith(const std::string& infoHeader, int bits, int width, const std::vector<std::string>& rows,
                           const std::string& afterHeader = "")
{
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    std::string pixels;
    for (const std::string& row : rows)
        pixels += row + std::string(stride - row.size(), '\0');
    const uint32_t offset = static_cast<uint32_t>(14 + infoHeader.size() + afterHeader.size());
    std::string s = "BM";
    put32(s, static_cast<uint32_t>(offset + pixels.size()));
    put32(s, 0);
    put32(s, offset);
    return s + infoHeader + afterHeader + pixels;
}

// The 12-byte header of OS/2 1.x (and Windows 2.x): 16-bit sizes, always bottom row first.
inline std::string os2Header(int bits, int width, int height)
{
    std::string s;
    put32(s, 12);
    put16(s, width);
    put16(s, height);
    put16(s, 1);
    put16(s, bits);
    return s;
}

// A Windows header of `size` bytes (40, 56, 108 or 124) with the masks red, green, blue and
// alpha where the header holds them.
inline std::string windowsHeader(uint32_t size, int bits, int32_t width, int32_t height, uint32_t compression,
                                 const uint32_t (&masks)[4] = {0, 0, 0, 0})
{
    std::string s;
    put32(s, size);
    put32(s, static_cast<uint32_t>(width));
    put32(s, static_cast<uint32_t>(height));
    put16(s, 1);
    put16(s, bits);
    put32(s, compression);
    put32(s, 0);  // image size
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);  // colours used
    put32(s, 0);
    for (uint32_t mask : masks)
        if (s.size() + 4 <= size)
            put32(s, mask);
    if (size >= 108)
        s += "BGRs";  // colour space
    s.resize(size, '\0');
    return s;
}

// A picture file made by an image tool, kept beside the tests.
inline std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/fixtures/textures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string bytesOf(const uint8_t* data, size_t count)
{
    return data ? std::string(reinterpret_cast<const char*>(data), count) : std::string();
}

// Counts the engine objects made while it lives: a live-object list of its own stands in for
// the process's.
struct cLocalLiveObjects : tLiveObjectList {
    cLocalLiveObjects() : previous(gLiveObjectList) { gLiveObjectList = this; }
    ~cLocalLiveObjects()
    {
        freeLiveObjectItems(this);
        gLiveObjectList = previous;
    }
    cLocalLiveObjects(const cLocalLiveObjects&) = delete;
    cLocalLiveObjects& operator=(const cLocalLiveObjects&) = delete;
    tLiveObjectList* previous;
};

} // namespace textureFiles

// Files go into a fresh folder that is the file manager's root.
class TextureFiles : public ::testing::Test {
protected:
    void SetUp() override { files.setRootDirectory(tmp.path.c_str()); }

    cTempFolder tmp;
    cCaptureLog log{ILog::FIELD_CHANNEL | ILog::FIELD_KIND | ILog::FIELD_TEXT};
    cWin32FileManager files;
    cLocalKernel localKernel{&files};
};
