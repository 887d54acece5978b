// append-trailer: copies a program file and appends a start-up trailer to the copy.
//
//   append-trailer <source> <destination> <init command> [<name> <text>]...
//
// The trailer holds the entry "init" with the command, then each further named entry, in that
// order: the entry directory (per entry: absolute data offset and size as unsigned 32-bit
// little-endian words, then the NUL-terminated name of at most 63 characters), the entries' data
// back to back, the trailer's total length (32-bit little-endian) and the four bytes "KVRA".
// The copy keeps the source's permissions, so a copied executable stays runnable.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct tEntry {
    std::string name;
    std::string data;
};

void putWord(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The trailer for a file of fileSize bytes.
std::string buildTrailer(const std::vector<tEntry>& entries, uint64_t fileSize)
{
    uint64_t directorySize = 0;
    for (const tEntry& entry : entries)
        directorySize += 8 + entry.name.size() + 1;
    std::string trailer;
    uint64_t dataOffset = fileSize + directorySize;
    for (const tEntry& entry : entries) {
        putWord(trailer, static_cast<uint32_t>(dataOffset));
        putWord(trailer, static_cast<uint32_t>(entry.data.size()));
        trailer += entry.name;
        trailer += '\0';
        dataOffset += entry.data.size();
    }
    for (const tEntry& entry : entries)
        trailer += entry.data;
    putWord(trailer, static_cast<uint32_t>(trailer.size() + 8));
    trailer += "KVRA";
    return trailer;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || (argc - 4) % 2 != 0) {
        std::fprintf(stderr, "usage: %s <source> <destination> <init command> [<name> <text>]...\n", argv[0]);
        return 2;
    }
    std::vector<tEntry> entries{{"init", argv[3]}};
    for (int i = 4; i < argc; i += 2)
        entries.push_back({argv[i], argv[i + 1]});
    for (const tEntry& entry : entries) {
        if (entry.name.empty() || entry.name.size() > 63) {
            std::fprintf(stderr, "entry name must have 1 to 63 characters: \"%s\"\n", entry.name.c_str());
            return 2;
        }
    }

    std::error_code error;
    std::filesystem::copy_file(argv[1], argv[2], std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "cannot copy %s to %s: %s\n", argv[1], argv[2], error.message().c_str());
        return 1;
    }
    const uint64_t fileSize = std::filesystem::file_size(argv[2], error);
    const std::string trailer = buildTrailer(entries, fileSize);
    if (error || fileSize + trailer.size() > UINT32_MAX) {
        std::fprintf(stderr, "%s is too large for a start-up trailer\n", argv[2]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::app);
    out.write(trailer.data(), static_cast<std::streamsize>(trailer.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
