#pragma once

#include "engine/base/cByteReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// Little-endian field writers and readers for the castle games' packed player records. Readers
// advance the pointer; the caller has checked that the whole record is there.
namespace castleRecord {

inline void appendUInt32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

template <class T, size_t N> void appendWords(std::vector<uint8_t>& out, const T (&values)[N])
{
    for (const T& value : values)
        appendUInt32(out, static_cast<uint32_t>(value));
}

// Byte arrays of any rank go out as they lie in memory.
template <class T> void appendBytes(std::vector<uint8_t>& out, const T& values)
{
    static_assert(std::is_array_v<T> && sizeof(std::remove_all_extents_t<T>) == 1);
    const auto* at = reinterpret_cast<const uint8_t*>(&values);
    out.insert(out.end(), at, at + sizeof(T));
}

template <class T, size_t N> void readWords(const uint8_t*& at, T (&values)[N])
{
    for (T& value : values) {
        value = static_cast<T>(cByteReader::littleEndian32(at));
        at += 4;
    }
}

template <class T> void readBytes(const uint8_t*& at, T& values)
{
    static_assert(std::is_array_v<T> && sizeof(std::remove_all_extents_t<T>) == 1);
    std::memcpy(&values, at, sizeof(T));
    at += sizeof(T);
}

// The whole profiles file: record size, player count, the records, the current player and the
// three settings bytes (sound volume, music volume, full screen).
template <class tRecord, class tWriteRecord>
std::vector<uint8_t> profilesImage(int32_t recordSize, const std::vector<tRecord>& records, tWriteRecord writeRecord,
                                   int32_t current, const uint8_t (&settings)[3])
{
    std::vector<uint8_t> out;
    out.reserve(15 + static_cast<size_t>(recordSize) * records.size());
    appendUInt32(out, static_cast<uint32_t>(recordSize));
    appendUInt32(out, static_cast<uint32_t>(records.size()));
    for (const tRecord& record : records)
        writeRecord(record, out);
    appendUInt32(out, static_cast<uint32_t>(current));
    appendBytes(out, settings);
    return out;
}

} // namespace castleRecord
