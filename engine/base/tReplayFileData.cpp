/*
 * Moves a replay between memory and its little-endian file, and manages the block that holds its
 * frames. Reading fills a separate record and hands it over only after the last check has passed;
 * writing puts out the same fields in the same order. Throughout, bufferSize is the capacity of
 * the block and dataSize the part in use.
 */
#include "engine/base/tReplayFileData.h"

#include "engine/base/cByteReader.h"
#include "engine/kernel/IFile.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The bytes of the file from the current position on.
uint64_t remainingBytes(cBinaryFile* file)
{
    const int64_t size = file->getSize();
    const int64_t position = file->tell();
    // A position at or past the end, or a negative one, counts as nothing left, so the subtraction
    // cannot wrap to a huge unsigned value.
    return size > position && position >= 0 ? static_cast<uint64_t>(size - position) : 0;
}

bool readU32(cBinaryFile* file, uint32_t& value)
{
    uint8_t bytes[4];
    if (file->read(bytes, sizeof(bytes)) != sizeof(bytes))
        return false;
    value = cByteReader::littleEndian32(bytes);
    return true;
}

bool writeU32(cBinaryFile* file, uint32_t value)
{
    // Shifting gives the low byte first on any host: 0x01020304 goes out as 04 03 02 01.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return file->write(bytes, sizeof(bytes)) == sizeof(bytes);
}

// A name up to its zero byte; false when the file ends first.
bool readName(cBinaryFile* file, std::string& name)
{
    name.clear();
    for (;;) {
        uint8_t c;
        if (file->read(&c, 1) != 1)
            return false;
        if (c == 0)
            return true;
        name.push_back(static_cast<char>(c));
    }
}

// The smallest entry a file can hold: an empty name and its size.
constexpr uint64_t MIN_ENTRY_BYTES = 1 + 4;

} // namespace

uint64_t tReplayFileData::getEntriesFrameSize() const
{
    // Starts with the 4 bytes of the time step. The sum is 64 bits wide because two entries of
    // 0x80000000 bytes would wrap a 32-bit one back to 4, which could pass for a real frame size.
    uint64_t size = 4;
    for (uint32_t entrySize : entrySizes)
        size += entrySize;
    return size;
}

bool tReplayFileData::allocate(size_t size)
{
    // The old block is let go only once the new one exists, so a failure leaves the replay as it
    // was. nFrames is not reset here.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
    if (!block)
        return false;
    frameData = std::move(block);
    bufferSize = size;
    dataSize = 0;
    return true;
}

bool tReplayFileData::grow(size_t size)
{
    if (size <= bufferSize)
        return true;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]);
    if (!block)
        return false;
    // Only the bytes in use are carried over; the rest of the new block is uninitialised.
    if (frameData && dataSize > 0)
        std::memcpy(block.get(), frameData.get(), dataSize);
    frameData = std::move(block);
    bufferSize = size;
    return true;
}

int32_t tReplayFileData::findEntry(const std::string& name) const
{
    for (size_t i = 0; i < entryNames.size(); ++i)
        if (entryNames[i] == name)
            return static_cast<int32_t>(i);
    return -1;
}

bool tReplayFileData::read(cBinaryFile* file, size_t minimumBufferSize, tReplayFileData& replay,
                           std::vector<uint8_t>& header, std::string& reason)
{
    uint32_t headerSize = 0;
    // Checked before the vector is sized, so a damaged count cannot demand gigabytes.
    if (!readU32(file, headerSize) || headerSize > remainingBytes(file)) {
        reason = "header size beyond the end of the file";
        return false;
    }
    std::vector<uint8_t> newHeader(headerSize);
    if (headerSize > 0 && file->read(newHeader.data(), headerSize) != headerSize) {
        reason = "header cut short";
        return false;
    }

    tReplayFileData loaded;
    uint32_t nEntries = 0;
    // An entry takes at least 5 bytes, so with 100 bytes left a count of 21 is refused before the
    // tables are resized.
    if (!readU32(file, nEntries) || nEntries > remainingBytes(file) / MIN_ENTRY_BYTES) {
        reason = "entry count beyond the end of the file";
        return false;
    }
    loaded.entryNames.resize(nEntries);
    loaded.entrySizes.resize(nEntries);
    for (uint32_t i = 0; i < nEntries; ++i) {
        if (!readName(file, loaded.entryNames[i]) || !readU32(file, loaded.entrySizes[i])) {
            reason = "entry table cut short";
            return false;
        }
        // No entry can be registered without data.
        if (loaded.entrySizes[i] == 0) {
            reason = "entry of size 0";
            return false;
        }
    }

    uint32_t nFrames = 0;
    uint32_t dataSize = 0;
    if (!readU32(file, nFrames) || !readU32(file, dataSize)) {
        reason = "frame counts cut short";
        return false;
    }
    if (dataSize > remainingBytes(file)) {
        reason = "frame data size beyond the end of the file";
        return false;
    }
    // No frames must mean no data; testing that case first also keeps the remainder from dividing
    // by zero.
    if (nFrames == 0 ? dataSize != 0 : dataSize % nFrames != 0) {
        reason = "frame data size not a whole number of frames";
        return false;
    }
    // Entries of 12 and 8 bytes make frames of 24, so 10 frames need exactly 240 bytes. Frames
    // without data fail here too, as a frame is never below 4 bytes.
    if (nFrames > 0 && dataSize / nFrames != loaded.getEntriesFrameSize()) {
        reason = "frame size does not match the entry sizes";
        return false;
    }
    loaded.nFrames = nFrames;

    if (!loaded.allocate(std::max<size_t>(minimumBufferSize, dataSize))) {
        reason = "no memory for the frame data";
        return false;
    }
    if (dataSize > 0 && file->read(loaded.frameData.get(), dataSize) != dataSize) {
        reason = "frame data cut short";
        return false;
    }
    loaded.dataSize = dataSize;

    // Nothing can fail from here on, so the caller gets both results or neither.
    replay = std::move(loaded);
    header = std::move(newHeader);
    return true;
}

bool tReplayFileData::write(cBinaryFile* file, const tReplayFileData& replay, const std::vector<uint8_t>& header)
{
    bool whole = writeU32(file, static_cast<uint32_t>(header.size()));
    if (!header.empty())
        whole = whole && file->write(header.data(), header.size()) == header.size();
    whole = whole && writeU32(file, replay.getNumEntries());
    for (uint32_t i = 0; i < replay.getNumEntries() && whole; ++i) {
        const std::string& name = replay.entryNames[i];
        // The extra byte is the terminating zero at which readName stops.
        whole = file->write(name.c_str(), name.size() + 1) == name.size() + 1 && writeU32(file, replay.entrySizes[i]);
    }
    // Once a write falls short, whole stays false and the later writes are skipped; what was
    // already written remains in the file.
    whole = whole && writeU32(file, replay.nFrames) && writeU32(file, static_cast<uint32_t>(replay.dataSize));
    if (replay.dataSize > 0)
        whole = whole && file->write(replay.frameData.get(), replay.dataSize) == replay.dataSize;
    return whole;
}
