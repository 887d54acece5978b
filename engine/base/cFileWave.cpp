#include "engine/base/cFileWave.h"

#include "engine/base/cByteReader.h"

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int64_t ATRAC_HEADER_SIZE = 64;
constexpr int64_t VAG_HEADER_SIZE = 48;
constexpr int32_t ATRAC_SAMPLES_PER_SEC = 48000;
constexpr size_t DATA_ALIGNMENT = 128;

uint8_t* allocateData(int64_t bytes)
{
    const size_t rounded = (static_cast<size_t>(bytes) + DATA_ALIGNMENT - 1) / DATA_ALIGNMENT * DATA_ALIGNMENT;
    return static_cast<uint8_t*>(std::aligned_alloc(DATA_ALIGNMENT, rounded ? rounded : DATA_ALIGNMENT));
}

// The format chunk: tag, channels, rate, bytes a second, block size, bits; then, for the
// extensible format, an extension size, valid bits, channel mask and the sub-format's GUID.
constexpr uint32_t FORMAT_FIELDS_SIZE = 16;
constexpr uint32_t EXTENSIBLE_FORMAT_SIZE = 40;
constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
// What follows the format number in every sub-format GUID of the wave formats.
constexpr uint8_t SUB_FORMAT_SUFFIX[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::string formatName(uint16_t tag)
{
    switch (tag) {
    case 0x0001: return "PCM";
    case 0x0002: return "Microsoft ADPCM";
    case 0x0003: return "IEEE float";
    case 0x0006: return "A-law";
    case 0x0007: return "mu-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0055: return "MPEG layer 3";
    case 0x0000: return "unknown format";
    default: {
        char text[32];
        std::snprintf(text, sizeof(text), "format 0x%04X", tag);
        return text;
    }
    }
}

// Moves past chunks until one with the id; the cursor then stands at its body. False when
// the chunks end first or one runs past the end of the file.
bool findChunk(cByteReader& in, const char* id, uint32_t& size)
{
    while (const uint8_t* header = in.take(8)) {
        size = cByteReader::littleEndian32(header + 4);
        if (std::memcmp(header, id, 4) == 0)
            return true;
        // A chunk's body is padded to an even length.
        if (!in.skip(size + uint64_t{size % 2}))
            return false;
    }
    return false;
}

} // namespace

cFileWave::cFileWave()
{
    classId = ClassID::WAVE;
}

cFileWave::~cFileWave()
{
    std::free(fileName);
    std::free(data);
}

void cFileWave::print()
{
    LOG_PRINT(BASE, "fileName: %s (format: %d)", fileName ? fileName : "(null)", format);
    LOG_PRINT(BASE, "nSamplePerSec: %d, nBitsPerSample: %d, nChannels: %d", samplesPerSec, bitsPerSample, channels);
}

void* cFileWave::getData(int32_t unused)
{
    (void)unused;
    return data;
}

void cFileWave::setFileName(const char* name)
{
    if (!KV_ASSERT(BASE, fileName == NULL))
        return;
    fileName = duplicateString(name);
}

void cFileWave::load()
{
    if (data)
        return;
    if (!KV_ASSERT(BASE, fileName != NULL))
        return;
    IFileManager* files = getFileManager();
    cBinaryFile* file = files ? files->openBinaryFile(fileName, IFile::READ) : nullptr;
    if (!file)
        return;
    if (std::strstr(fileName, ".wav"))
        loadWAV(file);
    else if (std::strstr(fileName, ".atrac"))
        loadATRAC(file);
    else if (std::strstr(fileName, ".mp3"))
        loadMP3(file);
    else if (std::strstr(fileName, ".vag"))
        loadVAG(file);
    else
        LOG_WRN(BASE, "Unrecognized file format! %s", fileName);
    files->closeFile(file);
}

void cFileWave::storeData(const uint8_t* source, size_t bytes)
{
    uint8_t* buffer = allocateData(static_cast<int64_t>(bytes));
    if (!buffer)
        return;
    if (bytes)
        std::memcpy(buffer, source, bytes);
    data = buffer;
    dataSize = static_cast<int32_t>(bytes);
}

bool cFileWave::readData(cBinaryFile* file, int64_t bytes)
{
    uint8_t* buffer = allocateData(bytes);
    if (!buffer || file->read(buffer, static_cast<size_t>(bytes)) != static_cast<size_t>(bytes)) {
        std::free(buffer);
        return false;
    }
    data = buffer;
    dataSize = static_cast<int32_t>(bytes);
    return true;
}

cFileWave::tWaveCheck cFileWave::readWaveLayout(const std::vector<uint8_t>& bytes, tWaveLayout& layout)
{
    cByteReader in(bytes);
    const uint8_t* riff = in.take(12);
    uint32_t formatSize = 0;
    // Tools may put chunks of their own (JUNK, bext, LIST) before the format.
    const uint8_t* fields = riff && std::memcmp(riff, "RIFF", 4) == 0 && std::memcmp(riff + 8, "WAVE", 4) == 0 &&
                                    findChunk(in, "fmt ", formatSize) && formatSize >= FORMAT_FIELDS_SIZE
                                ? in.take(FORMAT_FIELDS_SIZE)
                                : nullptr;
    if (!fields)
        return WAVE_UNRECOGNIZED;
    const size_t formatStart = in.tell() - FORMAT_FIELDS_SIZE;
    const uint16_t formatTag = cByteReader::littleEndian16(fields);
    const uint16_t channelCount = cByteReader::littleEndian16(fields + 2);
    const uint32_t rate = cByteReader::littleEndian32(fields + 4);
    const uint16_t bits = cByteReader::littleEndian16(fields + 14);
    // An extensible format names the real one in the first two bytes of its sub-format.
    uint16_t sampleFormat = formatTag;
    if (formatTag == WAVE_FORMAT_EXTENSIBLE) {
        const uint8_t* extension =
            formatSize >= EXTENSIBLE_FORMAT_SIZE ? in.take(EXTENSIBLE_FORMAT_SIZE - FORMAT_FIELDS_SIZE) : nullptr;
        sampleFormat = extension && std::memcmp(extension + 10, SUB_FORMAT_SUFFIX, sizeof(SUB_FORMAT_SUFFIX)) == 0
                           ? cByteReader::littleEndian16(extension + 8)
                           : 0;
    }
    // Only PCM of 8 or 16 bits plays; anything else would be heard as noise.
    if (sampleFormat != WAVE_FORMAT_PCM || (bits != 8 && bits != 16) || channelCount == 0) {
        layout.refused =
            formatTag == WAVE_FORMAT_EXTENSIBLE ? "extensible, " + formatName(sampleFormat) : formatName(formatTag);
        layout.refused += ", " + std::to_string(bits) + " bits, " + std::to_string(channelCount) + " channels";
        return WAVE_NOT_SUPPORTED;
    }
    // The chunks after the format lead to the samples. Should their sizes not add up (a
    // writer that left out a pad byte), the bytes after the format fields are searched for
    // "data" one at a time instead.
    in.seek(formatStart + formatSize + formatSize % 2);
    uint32_t size = 0;
    if (!findChunk(in, "data", size)) {
        in.seek(formatStart + FORMAT_FIELDS_SIZE);
        char window[4] = {0, 0, 0, 0};
        uint8_t byte = 0;
        bool found = false;
        while (!found && in.readUInt8(byte)) {
            std::memmove(window, window + 1, 3);
            window[3] = static_cast<char>(byte);
            found = std::memcmp(window, "data", 4) == 0;
        }
        if (!found || !in.readUInt32LE(size))
            return WAVE_UNRECOGNIZED;
    }
    layout.channels = channelCount;
    layout.samplesPerSec = rate;
    layout.bitsPerSample = bits;
    layout.dataOffset = in.tell();
    layout.announcedSize = size;
    // The size comes from the file: never more than the file still holds.
    layout.dataSize = static_cast<uint32_t>(std::min<size_t>(size, in.remaining()));
    return WAVE_READ;
}

void cFileWave::loadWAV(cBinaryFile* file)
{
    const std::vector<uint8_t> bytes = cByteReader::readWholeFile(file);
    tWaveLayout layout;
    switch (readWaveLayout(bytes, layout)) {
    case WAVE_UNRECOGNIZED:
        LOG_WRN(BASE, "Unrecognized WAV format! %s", fileName);
        return;
    case WAVE_NOT_SUPPORTED:
        LOG_WRN(BASE, "Not supported WAV format in %s: %s!", fileName, layout.refused.c_str());
        return;
    case WAVE_READ:
        break;
    }
    if (layout.announcedSize > layout.dataSize)
        LOG_WRN(BASE, "Data size %u of %s is larger than the %u bytes the file holds: those are used.",
                layout.announcedSize, fileName, layout.dataSize);
    storeData(bytes.data() + layout.dataOffset, layout.dataSize);
    format = FORMAT_WAV;
    channels = static_cast<uint8_t>(layout.channels);
    samplesPerSec = static_cast<int32_t>(layout.samplesPerSec);
    bitsPerSample = layout.bitsPerSample;
}

void cFileWave::loadATRAC(cBinaryFile* file)
{
    const int64_t size = file->getSize();
    if (size < ATRAC_HEADER_SIZE) {
        LOG_WRN(BASE, "ATRAC file shorter than its %lld-byte header! %s", static_cast<long long>(ATRAC_HEADER_SIZE),
                fileName);
        return;
    }
    uint8_t header[ATRAC_HEADER_SIZE];
    if (file->read(header, ATRAC_HEADER_SIZE) != ATRAC_HEADER_SIZE)
        return;
    const uint32_t sampleFormat = (uint32_t(header[4]) << 24) | (uint32_t(header[5]) << 16) |
                                  (uint32_t(header[6]) << 8) | uint32_t(header[7]);
    int32_t sampleSize = 0;
    std::memcpy(&sampleSize, header + 12, 4);
    std::printf("Header: %c%c%c\n", header[0], header[1], header[2]);
    std::printf("Version: %d\n", header[3]);
    std::printf("Sample Format = 0x%x\n", sampleFormat);
    std::printf("Sample Channels = 0x%x\n", header[8]);
    std::printf("Sample Size: %d\n", sampleSize);
    if (!readData(file, size - ATRAC_HEADER_SIZE))
        return;
    channels = header[8];
    samplesPerSec = ATRAC_SAMPLES_PER_SEC;
    format = FORMAT_ATRAC;
}

void cFileWave::loadMP3(cBinaryFile* file)
{
    if (readData(file, file->getSize()))
        format = FORMAT_MP3;
}

void cFileWave::loadVAG(cBinaryFile* file)
{
    const int64_t fileSize = file->getSize();
    const int64_t sizeOfVagHeader = VAG_HEADER_SIZE;
    // A file that ends inside its header has no samples to give.
    if (!KV_ASSERT(BASE, fileSize > sizeOfVagHeader))
        return;
    file->seek(0, sizeOfVagHeader);
    if (readData(file, fileSize - sizeOfVagHeader))
        format = FORMAT_VAG;
}
