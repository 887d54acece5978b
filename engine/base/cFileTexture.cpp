#include "engine/base/cFileTexture.h"

#include "engine/base/cByteReader.h"
#include "engine/base/tBmpImage.h"
#include "engine/base/tTgaHeader.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr size_t EXTENSION_LENGTH = 4;
// Longest file part, and longest whole path, tried in the texture folder.
constexpr size_t MAX_TEXTURE_DIR_FILE = 127;
constexpr size_t MAX_TEXTURE_DIR_PATH = 255;

constexpr size_t DDS_HEADER_SIZE = 124;
constexpr uint32_t DDS_CUBEMAP = 0x200;

// A run-length packet is at least a packet byte and one pixel, and gives at most 128 pixels.
constexpr size_t TGA_MAX_RUN = 128;

constexpr size_t PSD_HEADER_SIZE = 26;
constexpr uint16_t PSD_RGB = 3;
constexpr uint16_t PSD_MIN_CHANNELS = 3;
constexpr uint16_t PSD_MAX_CHANNELS = 56;
// Image resources that name the alpha channels a user made (saved selections and masks).
constexpr uint16_t PSD_ALPHA_NAMES = 1006;
constexpr uint16_t PSD_UNICODE_ALPHA_NAMES = 1045;
constexpr uint32_t PSD_MAX_SIZE = 65535;
// Two bytes of PackBits give at most 128.
constexpr size_t PACKBITS_MAX_GAIN = 64;


bool sameText(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The last four characters of the name, or nothing for a shorter name.
std::string extensionOf(const std::string& name)
{
    return name.size() >= EXTENSION_LENGTH ? name.substr(name.size() - EXTENSION_LENGTH) : std::string();
}

// Image sizes beyond what getSize can count are refused.
bool fitsSize(uint64_t bytes)
{
    return bytes <= std::numeric_limits<uint32_t>::max();
}

// Whether the image resources of a PSD file name alpha channels of the user's. A resource
// block: "8BIM", its id, a Pascal name padded to an even length, its size and data padded
// likewise. Reading stops at anything else.
bool namesAlphaChannels(const uint8_t* resources, size_t length)
{
    cByteReader in(resources, length);
    const uint8_t* signature;
    uint16_t id = 0;
    uint8_t nameLength = 0;
    uint32_t size = 0;
    while ((signature = in.take(4)) && std::memcmp(signature, "8BIM", 4) == 0 && in.readUInt16BE(id) &&
           in.readUInt8(nameLength) && in.skip(nameLength + (nameLength % 2 == 0 ? 1u : 0u)) &&
           in.readUInt32BE(size) && in.skip(size + size % 2)) {
        if (id == PSD_ALPHA_NAMES || id == PSD_UNICODE_ALPHA_NAMES)
            return true;
    }
    return false;
}

} // namespace

cFileTexture::cFileTexture(const char* i_fileName) : fileName(i_fileName ? i_fileName : "")
{
}

cFileTexture::~cFileTexture() = default;

void cFileTexture::print()
{
    LOG_PRINT(BASE, "Texture name=\"%s\"", fileName.c_str());
    if (!info.empty())
        LOG_PRINT(BASE, "%s", info.c_str());
}

uint8_t* cFileTexture::getData(uint8_t miplevel, uint8_t surface)
{
    if (!KV_ASSERT(BASE, surface < numSurface) || !KV_ASSERT(BASE, miplevel < numMipMap + 1))
        return nullptr;
    std::vector<std::vector<uint8_t>>& levels = surfaces[surface];
    return miplevel < levels.size() ? levels[miplevel].data() : nullptr;
}

void cFileTexture::setRenderDebugMessage(const char* text)
{
    if (!text)
        return;
    info += text;
    info += '\n';
}

void cFileTexture::clearImage()
{
    for (std::vector<std::vector<uint8_t>>& levels : surfaces)
        levels.clear();
    format = UNDEFINED;
    width = 0;
    height = 0;
    size = 0;
    numSurface = 0;
    numMipMap = 0;
}

void cFileTexture::setImage(int32_t imageFormat, uint32_t imageWidth, uint32_t imageHeight, std::vector<uint8_t> pixels)
{
    format = imageFormat;
    width = static_cast<uint16_t>(imageWidth);
    height = static_cast<uint16_t>(imageHeight);
    numSurface = 1;
    numMipMap = 0;
    size = static_cast<uint32_t>(pixels.size());
    surfaces[0].clear();
    surfaces[0].push_back(std::move(pixels));
}

void cFileTexture::preload()
{
    if (stateFlags & RESOURCE_LOADED) {
        LOG_ERR(BASE, "Texture already loaded <%s>", fileName.c_str());
        return;
    }
    // A reload starts from nothing, so that a file that no longer loads is reported as failed
    // and leaves no description of pixels that are gone.
    clearImage();

    if (cBinaryFile* file = openTextureFile()) {
        const std::vector<uint8_t> bytes = cByteReader::readWholeFile(file);
        getFileManager()->closeFile(file);

        // Taken after the open: a PSD name may have become a DDS one.
        const std::string extension = extensionOf(fileName);
        cByteReader in(bytes);
        bool loaded = false;
        if (sameText(extension.c_str(), ".kvt"))
            loaded = loadKvt(bytes);
        else if (sameText(extension.c_str(), ".bmp"))
            loaded = loadBmp(in);
        else if (sameText(extension.c_str(), ".psd"))
            loaded = loadPsd(in);
        else if (sameText(extension.c_str(), ".tga"))
            loaded = loadTga(in);
        else if (sameText(extension.c_str(), ".dds"))
            loaded = loadDds(in);
        else
            LOG_WRN(BASE, "Unknown file extension '%s'!", fileName.c_str());
        // A reader that stopped half way leaves nothing behind: no partial levels.
        if (!loaded)
            clearImage();
    }

    if (format == UNDEFINED)
        LOG_WRN(BASE, "File load failed! '%s'!", fileName.c_str());
    stateFlags |= RESOURCE_LOADED;
}

cBinaryFile* cFileTexture::openTextureFile()
{
    IFileManager* files = getFileManager();
    if (!files)
        return nullptr;
    if (cBinaryFile* file = files->openBinaryFile(fileName.c_str(), IFile::READ))
        return file;

    const std::string extension = extensionOf(fileName);
    if (sameText(extension.c_str(), ".psd")) {
        // Content converted to DDS keeps its PSD name. The name changes only when the DDS
        // file is there, so that a missing picture is still reported under its own name.
        const std::string ddsName = fileName.substr(0, fileName.size() - EXTENSION_LENGTH) + ".dds";
        cBinaryFile* file = files->openBinaryFile(ddsName.c_str(), IFile::READ);
        if (file)
            fileName = ddsName;
        return file;
    }

    // textures/cars/red/paint.kvt is also looked for as textures/paint.kvt.
    const size_t firstSlash = fileName.find('/');
    if (firstSlash == std::string::npos)
        return nullptr;
    const std::string filePart = fileName.substr(fileName.find_last_of("\\/") + 1);
    const std::string candidate = fileName.substr(0, firstSlash + 1) + filePart;
    if (filePart.size() > MAX_TEXTURE_DIR_FILE || candidate.size() > MAX_TEXTURE_DIR_PATH)
        return nullptr;
    cBinaryFile* file = files->openBinaryFile(candidate.c_str(), IFile::READ);
    if (file)
        LOG_ERR(BASE, "Texture's path is invalid, but found in texture dir: %s", fileName.c_str());
    return file;
}

bool cFileTexture::loadKvt(const std::vector<uint8_t>& bytes)
{
    // A kvt file is one image file stored whole: its first bytes tell which. A file shorter
    // than four bytes is read as if zeros followed.
    uint8_t head[4] = {};
    if (!bytes.empty())
        std::memcpy(head, bytes.data(), std::min(bytes.size(), sizeof(head)));
    cByteReader in(bytes);
    if (std::memcmp(head, "DDS ", 4) == 0)
        return loadDds(in);
    if (std::memcmp(head, "8BPS", 4) == 0)
        return loadPsd(in);
    if (head[0] == 'B' && head[1] == 'M')
        return loadBmp(in);
    if (head[1] == 0 && (head[2] == tTgaHeader::UNCOMPRESSED || head[2] == tTgaHeader::RUN_LENGTH) && head[3] == 0)
        return loadTga(in);
    return false;
}

bool cFileTexture::loadDds(cByteReader& in)
{
    const uint8_t* magic = in.take(4);
    const uint8_t* header = magic && std::memcmp(magic, "DDS ", 4) == 0 ? in.take(DDS_HEADER_SIZE) : nullptr;
    if (!header) {
        LOG_WRN(BASE, "DDS file header error in '%s'!", fileName.c_str());
        return false;
    }
    const uint32_t headerHeight = cByteReader::littleEndian32(header + 8);
    const uint32_t headerWidth = cByteReader::littleEndian32(header + 12);
    const uint32_t mipMapCount = cByteReader::littleEndian32(header + 24);
    const uint8_t* fourCC = header + 80;
    const uint32_t caps2 = cByteReader::littleEndian32(header + 108);

    const bool dxt1 = std::memcmp(fourCC, "DXT1", 4) == 0;
    if (!dxt1 && std::memcmp(fourCC, "DXT5", 4) != 0) {
        char text[5] = {};
        std::memcpy(text, fourCC, 4);
        LOG_WRN(BASE, "Not supported DDS FOURCC format '%s'!", text);
        return false;
    }
    // The texture holds 16-bit sizes.
    if (headerWidth == 0 || headerHeight == 0 || headerWidth > 0xFFFF || headerHeight > 0xFFFF) {
        LOG_WRN(BASE, "DDS file header error in '%s'!", fileName.c_str());
        return false;
    }

    const bool cubeMap = caps2 & DDS_CUBEMAP;
    format = dxt1 ? (cubeMap ? DXT1_CUBEMAP : DXT1) : DXT5;
    width = static_cast<uint16_t>(headerWidth);
    height = static_cast<uint16_t>(headerHeight);
    const uint8_t levelCount = static_cast<uint8_t>(mipMapCount & 0xFF);
    numMipMap = levelCount ? levelCount - 1 : 0;
    numSurface = cubeMap ? 6 : 1;
    const size_t blockBytes = format == DXT5 ? 16 : 8;

    uint64_t total = 0;
    for (int surface = 0; surface < numSurface; ++surface) {
        std::vector<std::vector<uint8_t>>& levels = surfaces[surface];
        size_t w = width;
        size_t h = height;
        for (int level = 0; level <= numMipMap; ++level) {
            const size_t bufferSize = (w + 3) / 4 * ((h + 3) / 4) * blockBytes;
            const uint8_t* block = in.take(bufferSize);
            if (!block) {
                LOG_ASSERT_TEXT(BASE, "readed == bufferSize");
                return false;
            }
            levels.emplace_back(block, block + bufferSize);
            total += bufferSize;
            w = std::max<size_t>(w / 2, 1);
            h = std::max<size_t>(h / 2, 1);
        }
    }
    if (!fitsSize(total))
        return false;
    size = static_cast<uint32_t>(total);
    return true;
}

bool cFileTexture::loadTga(cByteReader& in)
{
    // The footer at the end of the file tells what the alpha bytes mean.
    const size_t start = in.tell();
    const size_t fileSize = in.remaining();
    const int alphaAttributes = tgaAlphaAttributes(in.take(fileSize), fileSize);
    in.seek(start);

    tTgaHeader header;
    if (!header.read(in))
        return false;
    const uint32_t imageWidth = header.width;
    const uint32_t imageHeight = header.height;
    const uint8_t bits = header.bits;

    const size_t bytesPerPixel = bits / 8;
    const uint64_t pixelCount = uint64_t{imageWidth} * imageHeight;
    if (header.colourMapType != 0 ||
        (header.imageType != tTgaHeader::UNCOMPRESSED && header.imageType != tTgaHeader::RUN_LENGTH) ||
        (bits != 24 && bits != 32) || pixelCount == 0 || !fitsSize(pixelCount * bytesPerPixel)) {
        LOG_WRN(BASE, "Not supported TGA file '%s'!", fileName.c_str());
        return false;
    }

    const size_t imageSize = pixelCount * bytesPerPixel;
    std::vector<uint8_t> pixels;
    if (header.imageType == tTgaHeader::UNCOMPRESSED) {
        const uint8_t* data = in.take(imageSize);
        if (!data) {
            LOG_ASSERT_TEXT(BASE, "bytesRead == imageSize");
            return false;
        }
        pixels.assign(data, data + imageSize);
    } else {
        // Refused before the buffer is made: the packets left cannot give that many pixels.
        if (pixelCount > in.remaining() / (bytesPerPixel + 1) * TGA_MAX_RUN) {
            LOG_ASSERT_TEXT(BASE, "!file->eof()");
            return false;
        }
        pixels.resize(imageSize);
        size_t done = 0;
        while (done < pixelCount) {
            uint8_t packet = 0;
            if (!in.readUInt8(packet)) {
                LOG_ASSERT_TEXT(BASE, "!file->eof()");
                return false;
            }
            // A packet that runs past the last pixel is cut there.
            const size_t count = std::min<size_t>((packet & 0x7F) + 1, pixelCount - done);
            const uint8_t* source = in.take(packet & 0x80 ? bytesPerPixel : count * bytesPerPixel);
            if (!source) {
                LOG_ASSERT_TEXT(BASE, "!file->eof()");
                return false;
            }
            uint8_t* target = pixels.data() + done * bytesPerPixel;
            if (packet & 0x80) {
                for (size_t i = 0; i < count; ++i)
                    std::memcpy(target + i * bytesPerPixel, source, bytesPerPixel);
            } else {
                std::memcpy(target, source, count * bytesPerPixel);
            }
            done += count;
        }
    }

    // Stored bottom row first unless the header says otherwise, and left to right unless it
    // says otherwise; we always hold the top row first, each row from the left.
    if (!(header.descriptor & tTgaHeader::TOP_LEFT))
        flipRows(pixels.data(), imageWidth * bytesPerPixel, imageHeight);
    if (header.descriptor & tTgaHeader::RIGHT_TO_LEFT)
        mirrorRows(pixels.data(), imageWidth, imageHeight, bytesPerPixel);
    // Painting programs write a fourth byte that holds nothing and say so in the extension area:
    // such a picture is opaque, not invisible.
    const bool alphaUndefined = alphaAttributes == tTgaHeader::ALPHA_NONE ||
                                alphaAttributes == tTgaHeader::ALPHA_UNDEFINED_IGNORE ||
                                alphaAttributes == tTgaHeader::ALPHA_UNDEFINED_RETAIN;
    if (bits == 32 && alphaUndefined)
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 0xFF;
    setImage(bits == 24 ? RGB24 : ARGB32, imageWidth, imageHeight, std::move(pixels));
    return true;
}

bool cFileTexture::loadBmp(cByteReader& in)
{
    // The whole picture is read from the bytes, with each row's padding and the file's bit
    // depth, and held top row first like every other picture.
    const size_t fileSize = in.remaining();
    tBmpImage image;
    const std::string refusal = image.read(in.take(fileSize), fileSize);
    if (!refusal.empty()) {
        LOG_WRN(BASE, "Not supported BMP file '%s': %s!", fileName.c_str(), refusal.c_str());
        return false;
    }
    setImage(image.alpha ? ARGB32 : RGB24, image.width, image.height, std::move(image.pixels));
    return true;
}

bool cFileTexture::loadPsd(cByteReader& in)
{
    // A short header reads as if zeros followed, which one of the checks below refuses.
    uint8_t header[PSD_HEADER_SIZE] = {};
    const size_t headerBytes = std::min(in.remaining(), sizeof(header));
    if (headerBytes > 0)
        std::memcpy(header, in.take(headerBytes), headerBytes);
    const uint16_t version = cByteReader::bigEndian16(header + 4);
    const uint16_t channels = cByteReader::bigEndian16(header + 12);
    const uint32_t imageHeight = cByteReader::bigEndian32(header + 14);
    const uint32_t imageWidth = cByteReader::bigEndian32(header + 18);
    const uint16_t bitsPerChannel = cByteReader::bigEndian16(header + 22);
    const uint16_t colourMode = cByteReader::bigEndian16(header + 24);

    if (std::memcmp(header, "8BPS", 4) != 0) {
        LOG_ERR(BASE, "Invalid signature!");
        return false;
    }
    if (version != 1) {
        LOG_ERR(BASE, "Invalid header version!");
        return false;
    }
    if (channels < PSD_MIN_CHANNELS || channels > PSD_MAX_CHANNELS) {
        LOG_ERR(BASE, "Invalid number of channels! <%d>", channels);
        return false;
    }
    if (bitsPerChannel != 8) {
        LOG_ERR(BASE, "Invalid bit/channel!");
        return false;
    }
    if (colourMode != PSD_RGB) {
        LOG_ERR(BASE, "Invalid color mode!");
        return false;
    }
    // The texture holds 16-bit sizes.
    if (imageWidth == 0 || imageHeight == 0 || imageWidth > PSD_MAX_SIZE || imageHeight > PSD_MAX_SIZE) {
        LOG_ERR(BASE, "Invalid image size! <%u x %u>", imageWidth, imageHeight);
        return false;
    }

    // Colour-mode data, image resources, layer and mask information.
    const uint8_t* sections[3] = {};
    uint32_t lengths[3] = {};
    for (int section = 0; section < 3; ++section) {
        if (!in.readUInt32BE(lengths[section]) || !(sections[section] = in.take(lengths[section]))) {
            LOG_WRN(BASE, "PSD file '%s' ends inside its header sections!", fileName.c_str());
            return false;
        }
    }
    // Channels past red, green and blue are the merged picture's transparency, or channels of
    // the user's. A file with layers says which by the sign of its layer count: negative, and
    // the fourth channel is the transparency. A file without layers has transparency unless
    // its resources name the extra channels as the user's.
    int16_t layerCount = 0;
    if (lengths[2] >= 6 && cByteReader::bigEndian32(sections[2]) >= 2)
        layerCount = static_cast<int16_t>(cByteReader::bigEndian16(sections[2] + 4));
    const bool transparency =
        channels > 3 && (layerCount < 0 || (layerCount == 0 && !namesAlphaChannels(sections[1], lengths[1])));
    const size_t planes = transparency ? 4 : 3;

    uint16_t compression = 0;
    if (!in.readUInt16BE(compression)) {
        LOG_WRN(BASE, "PSD file '%s' ends inside its header sections!", fileName.c_str());
        return false;
    }
    if (compression > 1) {
        LOG_WRN(BASE, "Not supported PSD compression %u in '%s'!", compression, fileName.c_str());
        return false;
    }

    // Three channels are held as RGB24, three bytes a pixel, so that format and size agree.
    const size_t bytesPerPixel = planes;
    const size_t planeSize = size_t{imageWidth} * imageHeight;
    bool enough = fitsSize(uint64_t{planeSize} * bytesPerPixel);
    if (enough && compression == 0)
        enough = planeSize * planes <= in.remaining();
    // The row byte counts of every channel come first; they are not needed, as each plane is
    // one stream of packets. The planes we do not use come last and are not read.
    if (enough && compression == 1)
        enough = in.skip(size_t{channels} * imageHeight * 2) &&
                 planeSize * planes <= in.remaining() * PACKBITS_MAX_GAIN;
    if (!enough) {
        LOG_WRN(BASE, "PSD file '%s' ends inside its pixel data!", fileName.c_str());
        return false;
    }

    std::vector<uint8_t> pixels(planeSize * bytesPerPixel);
    // Red, green, blue and alpha planes into bytes 2, 1, 0 and 3 of each pixel.
    static constexpr size_t PLANE_BYTE[4] = {2, 1, 0, 3};
    for (size_t plane = 0; plane < planes; ++plane) {
        uint8_t* target = pixels.data() + PLANE_BYTE[plane];
        if (compression == 0) {
            const uint8_t* source = in.take(planeSize);
            for (size_t i = 0; i < planeSize; ++i)
                target[i * bytesPerPixel] = source[i];
            continue;
        }
        size_t produced = 0;
        while (produced < planeSize) {
            uint8_t control = 0;
            if (!in.readUInt8(control)) {
                LOG_WRN(BASE, "PSD file '%s' ends inside its pixel data!", fileName.c_str());
                return false;
            }
            if (control == 128)
                continue;
            // Runs are cut at the end of the plane; the next plane starts with the next packet.
            const size_t count = control < 128 ? control + 1u : 257u - control;
            const size_t kept = std::min(count, planeSize - produced);
            const uint8_t* source = in.take(control < 128 ? count : 1);
            if (!source) {
                LOG_WRN(BASE, "PSD file '%s' ends inside its pixel data!", fileName.c_str());
                return false;
            }
            for (size_t i = 0; i < kept; ++i)
                target[(produced + i) * bytesPerPixel] = source[control < 128 ? i : 0];
            produced += kept;
        }
    }
    setImage(transparency ? ARGB32 : RGB24, imageWidth, imageHeight, std::move(pixels));
    return true;
}
