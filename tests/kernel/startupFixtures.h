#pragma once

// Byte fixtures for the start-up tests, and the temporary folders they write them to.

#include "support/cTempFolder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace startupFixtures {

struct tEntry {
    std::string name;
    std::string data;
};

// A program file: its image followed by a trailer of the entries, with where each part landed.
struct tTrailerFile {
    std::string bytes;
    size_t trailerStart = 0;
    std::vector<size_t> headers;   // file offset of each entry header
};

inline void putWord(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void setWord(std::string& bytes, size_t offset, uint32_t value)
{
    std::string word;
    putWord(word, value);
    bytes.replace(offset, 4, word);
}

inline tTrailerFile buildTrailerFile(const std::string& image, const std::vector<tEntry>& entries)
{
    tTrailerFile file;
    file.bytes = image;
    file.trailerStart = image.size();
    size_t directorySize = 0;
    for (const tEntry& entry : entries)
        directorySize += 8 + entry.name.size() + 1;
    size_t dataOffset = image.size() + directorySize;
    for (const tEntry& entry : entries) {
        file.headers.push_back(file.bytes.size());
        putWord(file.bytes, static_cast<uint32_t>(dataOffset));
        putWord(file.bytes, static_cast<uint32_t>(entry.data.size()));
        file.bytes += entry.name;
        file.bytes += '\0';
        dataOffset += entry.data.size();
    }
    for (const tEntry& entry : entries)
        file.bytes += entry.data;
    putWord(file.bytes, static_cast<uint32_t>(file.bytes.size() - image.size() + 8));
    file.bytes += "KVRA";
    return file;
}

} // namespace startupFixtures
