#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cBinaryFile;

// A replay in memory, and its file. The file is little-endian and packed:
//   u32 header size H, H header bytes,
//   u32 entry count N, N x (zero-terminated name, u32 size of the entry in a frame),
//   u32 frame count F, u32 frame data size D, D bytes of frames.
// Each of the F frames is D / F bytes: a float (the time step the frame stands for), then the
// entries' data in entry order.
struct tReplayFileData {
    std::vector<std::string> entryNames;
    std::vector<uint32_t> entrySizes;
    uint32_t nFrames = 0;
    // The frame data block: bufferSize bytes, of which dataSize hold frames.
    std::unique_ptr<uint8_t[]> frameData;
    size_t bufferSize = 0;
    size_t dataSize = 0;

    uint32_t getNumEntries() const { return static_cast<uint32_t>(entryNames.size()); }
    // The bytes of a frame the entries lay out: the time-step float and every entry.
    uint64_t getEntriesFrameSize() const;
    // A fresh block of the size, with nothing in it; false when memory runs out.
    bool allocate(size_t size);
    // A larger block keeping the frames already in it; false when memory runs out.
    bool grow(size_t size);
    // -1 when no entry has the name.
    int32_t findEntry(const std::string& name) const;

    // Reads a whole replay file into a new block of at least minimumBufferSize bytes. Every size
    // is checked against what the file holds and against the frame layout before it is used:
    // false, with the reason, for a damaged file, and the replay and header are left as given.
    static bool read(cBinaryFile* file, size_t minimumBufferSize, tReplayFileData& replay,
                     std::vector<uint8_t>& header, std::string& reason);
    // False when the file took fewer bytes than it was given.
    static bool write(cBinaryFile* file, const tReplayFileData& replay, const std::vector<uint8_t>& header);
};
