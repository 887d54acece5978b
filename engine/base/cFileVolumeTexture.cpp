#include "engine/base/cFileVolumeTexture.h"

#include "engine/base/cByteReader.h"
#include "engine/base/tTgaHeader.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"


cFileVolumeTexture::cFileVolumeTexture(const char* i_fileName) : fileName(i_fileName ? i_fileName : "")
{
}

cFileVolumeTexture::~cFileVolumeTexture() = default;

int32_t cFileVolumeTexture::getFormat()
{
    KV_ASSERT(BASE, format != ITexture::UNDEFINED);
    return format;
}

uint8_t* cFileVolumeTexture::getData(uint8_t miplevel, uint8_t surface)
{
    if (!KV_ASSERT(BASE, surface == 0) || !KV_ASSERT(BASE, miplevel == 0) || pixels.empty())
        return nullptr;
    return pixels.data();
}

void cFileVolumeTexture::preload()
{
    pixels.clear();
    format = UNDEFINED;
    size = 0;
    width = 0;
    height = 0;

    IFileManager* files = getFileManager();
    if (cBinaryFile* file = files ? files->openBinaryFile(fileName.c_str(), IFile::READ) : nullptr) {
        const std::vector<uint8_t> bytes = cByteReader::readWholeFile(file);
        files->closeFile(file);
        cByteReader in(bytes);
        if (!loadStrip(in)) {
            // Nothing half read is kept: the renderer would take the header's shape for the data's.
            pixels.clear();
            format = UNDEFINED;
            size = 0;
            width = 0;
            height = 0;
        }
    }
    stateFlags |= RESOURCE_LOADED;
}

bool cFileVolumeTexture::loadStrip(cByteReader& in)
{
    tTgaHeader header;
    if (!header.read(in))
        return false;
    const uint32_t stripWidth = header.width;
    const uint32_t stripHeight = header.height;

    // Every check is reported, then a strip that fails any of them is not read.
    bool usable = true;
    if (header.colourMapType != 0) {
        LOG_ASSERT_TEXT(BASE, "header.colourmaptype == 0");
        usable = false;
    }
    if (header.imageType != tTgaHeader::UNCOMPRESSED) {
        LOG_ASSERT_TEXT(BASE, "header.imagetype == 2");
        usable = false;
    }
    if (header.bits != 24) {
        LOG_ASSERT_TEXT(BASE, "header.bits == 24");
        usable = false;
    }
    if (stripWidth * stripWidth != stripHeight) {
        LOG_ASSERT_TEXT(BASE, "header.width * header.width == header.height");
        usable = false;
    }
    // An empty strip holds no volume.
    if (!usable || stripWidth == 0)
        return false;

    const size_t imageSize = size_t{stripWidth} * stripHeight * 3;
    const uint8_t* data = in.take(imageSize);
    if (!data) {
        LOG_ASSERT_TEXT(BASE, "bytesRead == imageSize");
        return false;
    }
    pixels.assign(data, data + imageSize);

    // Held top row first, each row from the left, as every other picture: strips are written
    // bottom row first, but one stored from the top says so in its descriptor byte.
    if (!(header.descriptor & tTgaHeader::TOP_LEFT))
        flipRows(pixels.data(), size_t{stripWidth} * 3, stripHeight);
    if (header.descriptor & tTgaHeader::RIGHT_TO_LEFT)
        mirrorRows(pixels.data(), stripWidth, stripHeight, 3);

    format = VOLUME_RGB24;
    size = static_cast<uint32_t>(imageSize);
    width = static_cast<uint16_t>(stripWidth);
    // The strip is width x width high: each slice, and the depth, is width.
    height = static_cast<uint16_t>(stripWidth);
    return true;
}
