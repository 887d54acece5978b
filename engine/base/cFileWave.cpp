#include "engine/base/cFileWave.h"

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool readTag(cBinaryFile* file, const char* tag)
{
    char bytes[4];
    return file->read(bytes, 4) == 4 && std::memcmp(bytes, tag, 4) == 0;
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

void cFileWave::loadWAV(cBinaryFile* file)
{
    uint32_t skipped32 = 0;
    if (!readTag(file, "RIFF") || file->readUInt32(&skipped32) != 1 || !readTag(file, "WAVE") ||
        !readTag(file, "fmt ")) {
        LOG_WRN(BASE, "Unrecognized WAV format! %s", fileName);
        return;
    }
    uint16_t formatTag = 0, channelCount = 0, skipped16 = 0, bits = 0;
    uint32_t rate = 0;
    file->readUInt32(&skipped32);
    file->readUInt16(&formatTag);
    const uint16_t i_wFormatTag = formatTag;
    KV_ASSERT(BASE, i_wFormatTag == 0x0001);
    file->readUInt16(&channelCount);
    file->readUInt32(&rate);
    file->readUInt32(&skipped32);
    file->readUInt16(&skipped16);
    file->readUInt16(&bits);
    format = FORMAT_WAV;
    channels = static_cast<uint8_t>(channelCount);
    samplesPerSec = static_cast<int32_t>(rate);
    bitsPerSample = bits;

    // Whatever lies between the format fields and the samples is passed over a byte at a time.
    char window[4] = {0, 0, 0, 0};
    uint8_t byte = 0;
    bool found = false;
    while (!found && file->readUInt8(&byte) == 1) {
        std::memmove(window, window + 1, 3);
        window[3] = static_cast<char>(byte);
        found = std::memcmp(window, "data", 4) == 0;
    }
    uint32_t size = 0;
    if (!found || file->readUInt32(&size) != 1) {
        LOG_WRN(BASE, "Unrecognized WAV format! %s", fileName);
        return;
    }
    // The size comes from the file: never more than the file still holds.
    const int64_t left = file->getSize() - file->tell();
    if (static_cast<int64_t>(size) > left) {
        LOG_WRN(BASE, "Data size %u of %s is larger than the %lld bytes the file holds: those are used.", size,
                fileName, static_cast<long long>(left));
        size = static_cast<uint32_t>(left > 0 ? left : 0);
    }
    readData(file, size);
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
