#pragma once

// Byte fixtures and temporary folders for the start-up tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A fresh folder of its own under the system's temporary folder, removed with the object.
class cTempFolder {
public:
    cTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-startup-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
        EXPECT_FALSE(path.empty()) << "no temporary folder";
    }
    ~cTempFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    cTempFolder(const cTempFolder&) = delete;
    cTempFolder& operator=(const cTempFolder&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string target = file(name);
        std::ofstream(target, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return target;
    }

    std::filesystem::path path;
};

} // namespace startupFixtures
