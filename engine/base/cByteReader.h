#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class cBinaryFile;

// A cursor over bytes already in memory. Image readers take their headers and pixel data from
// it so that every size a file announces is checked against what the file really holds.
class cByteReader {
public:
    cByteReader(const uint8_t* data, size_t size) : data(data), length(size) {}
    explicit cByteReader(const std::vector<uint8_t>& bytes) : data(bytes.data()), length(bytes.size()) {}

    size_t remaining() const { return length - position; }
    size_t tell() const { return position; }
    // Moves to the offset, or to the end when the data is shorter.
    void seek(size_t offset) { position = offset < length ? offset : length; }

    // The next bytes, moving past them; NULL (and the cursor unmoved) when fewer remain.
    const uint8_t* take(size_t bytes)
    {
        if (bytes > remaining())
            return nullptr;
        const uint8_t* at = data + position;
        position += bytes;
        return at;
    }
    // False when fewer bytes remain; the cursor then stands at the end.
    bool skip(size_t bytes)
    {
        const bool whole = bytes <= remaining();
        position = whole ? position + bytes : length;
        return whole;
    }
    bool readUInt8(uint8_t& value)
    {
        const uint8_t* at = take(1);
        if (at)
            value = at[0];
        return at != nullptr;
    }
    bool readUInt16BE(uint16_t& value)
    {
        const uint8_t* at = take(2);
        if (at)
            value = bigEndian16(at);
        return at != nullptr;
    }
    bool readUInt32BE(uint32_t& value)
    {
        const uint8_t* at = take(4);
        if (at)
            value = bigEndian32(at);
        return at != nullptr;
    }

    bool readUInt32LE(uint32_t& value)
    {
        const uint8_t* at = take(4);
        if (at)
            value = littleEndian32(at);
        return at != nullptr;
    }
    bool readInt32LE(int32_t& value)
    {
        uint32_t bits;
        const bool read = readUInt32LE(bits);
        if (read)
            value = static_cast<int32_t>(bits);
        return read;
    }
    bool readFloatLE(float& value)
    {
        uint32_t bits;
        const bool read = readUInt32LE(bits);
        if (read)
            std::memcpy(&value, &bits, sizeof(value));
        return read;
    }

    static uint16_t littleEndian16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
    static uint32_t littleEndian32(const uint8_t* at)
    {
        return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
               static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
    }
    static uint16_t bigEndian16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }
    static uint32_t bigEndian32(const uint8_t* at)
    {
        return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
               static_cast<uint32_t>(at[2]) << 8 | static_cast<uint32_t>(at[3]);
    }

    // Everything the open file holds, from its start; what could not be read is left out.
    static std::vector<uint8_t> readWholeFile(cBinaryFile* file);

private:
    const uint8_t* data;
    size_t length;
    size_t position = 0;
};
