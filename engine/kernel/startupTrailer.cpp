/*
 * Finds the record at the end of a program file and walks its directory entry by entry, keeping
 * the data of the one that holds the start-up command. The footer is checked first, since its
 * total length gives the place where the walk starts. A file without the magic answers the default
 * result; a check that fails after that ends the walk with a status and a text saying what was
 * wrong.
 */
#include "engine/kernel/startupTrailer.h"

#include <cstdio>
#include <cstring>

namespace {

// The executable file, read at absolute offsets.
class cTrailerFile {
public:
    explicit cTrailerFile(const char* path) : file(std::fopen(path, "rb")) {}
    ~cTrailerFile()
    {
        if (file)
            std::fclose(file);
    }
    cTrailerFile(const cTrailerFile&) = delete;
    cTrailerFile& operator=(const cTrailerFile&) = delete;

    bool isOpen() const { return file != nullptr; }

    // -1 when the size cannot be learnt.
    int64_t size()
    {
        if (std::fseek(file, 0, SEEK_END) != 0)
            return -1;
        return std::ftell(file);
    }

    bool read(int64_t offset, void* buffer, size_t count)
    {
        if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
            return false;
        return std::fread(buffer, 1, count, file) == count;
    }

    bool readWord(int64_t offset, uint32_t& value)
    {
        unsigned char bytes[4];
        if (!read(offset, bytes, sizeof(bytes)))
            return false;
        // The lowest byte comes first whatever the machine's own order: 28 00 00 00 in hex gives
        // 40.
        value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        return true;
    }

private:
    std::FILE* file;
};

// Drops what the walk had gathered, so an "init" read before the damage does not reach the caller.
tStartupTrailer damaged(tStartupTrailer trailer, const char* what)
{
    trailer.status = STARTUP_TRAILER_DAMAGED;
    trailer.damage = what;
    trailer.entries.clear();
    trailer.hasCommand = false;
    trailer.command.clear();
    return trailer;
}

} // namespace

tStartupTrailer readStartupTrailerFile(const char* path)
{
    tStartupTrailer trailer;
    cTrailerFile file(path);
    if (!file.isOpen())
        return trailer;
    const int64_t fileSize = file.size();
    char magic[4];
    if (fileSize < 4 || !file.read(fileSize - 4, magic, sizeof(magic)) ||
        std::memcmp(magic, STARTUP_TRAILER_MAGIC, sizeof(magic)) != 0)
        return trailer;

    uint32_t totalLength = 0;
    if (fileSize < STARTUP_TRAILER_FOOTER_SIZE || !file.readWord(fileSize - 8, totalLength))
        return damaged(trailer, "file too short for the trailer's length");
    if (totalLength < STARTUP_TRAILER_FOOTER_SIZE || totalLength > fileSize)
        return damaged(trailer, "total length outside the file");

    trailer.status = STARTUP_TRAILER_READ;
    // With 1000 bytes and a total length of 40, the trailer starts at 960 and its footer at 992; a
    // lone "init" has its header and name in 960 to 972 and 19 bytes of data from 973.
    const int64_t trailerStart = fileSize - totalLength;
    const int64_t trailerEnd = fileSize - STARTUP_TRAILER_FOOTER_SIZE;

    // The walk stops when its position meets the directory's end, which is unknown (0) until the
    // first header is read: a trailer that starts at the file's first byte has no entries.
    int64_t position = trailerStart;
    int64_t directoryEnd = 0;
    bool first = true;
    while (position != directoryEnd) {
        const int64_t limit = first ? trailerEnd : directoryEnd;
        uint32_t dataOffset = 0, size = 0;
        if (position + STARTUP_ENTRY_HEADER_SIZE > limit)
            return damaged(trailer, "entry header past the directory's end");
        if (!file.readWord(position, dataOffset) || !file.readWord(position + 4, size))
            return damaged(trailer, "entry header unreadable");
        if (first) {
            directoryEnd = dataOffset;
            first = false;
            // At least one byte must remain for the name, and the end lies ahead of the position,
            // so the walk moves towards it.
            if (directoryEnd <= position + STARTUP_ENTRY_HEADER_SIZE || directoryEnd > trailerEnd)
                return damaged(trailer, "directory end outside the trailer");
        }

        // The name is read byte by byte up to its NUL, never past the directory.
        tStartupEntry entry{std::string(), dataOffset, size};
        int64_t namePosition = position + STARTUP_ENTRY_HEADER_SIZE;
        for (;;) {
            if (namePosition >= directoryEnd)
                return damaged(trailer, "entry name past the directory's end");
            char c;
            if (!file.read(namePosition++, &c, 1))
                return damaged(trailer, "entry name unreadable");
            if (c == '\0')
                break;
            // Tested after the NUL, so 63 characters pass and a 64th fails; entries gathered
            // earlier stay in the result, unlike for damage.
            if (entry.name.size() == STARTUP_ENTRY_MAX_NAME) {
                trailer.status = STARTUP_TRAILER_BAD_NAME;
                trailer.damage = "entry name longer than 63 characters";
                return trailer;
            }
            entry.name += c;
        }
        position = namePosition;

        // Added in 64 bits, as a 32-bit sum could wrap round and pass. Coming before the read, it
        // also keeps the string below from outgrowing the file.
        if (int64_t(dataOffset) + int64_t(size) > fileSize)
            return damaged(trailer, "entry data past the file's end");
        if (entry.name == "init") {
            std::string data(size, '\0');
            if (size > 0 && !file.read(dataOffset, data.data(), size))
                return damaged(trailer, "entry data unreadable");
            // A later "init" replaces an earlier one.
            trailer.command = std::move(data);
            // Kept apart from the text, since an entry of size 0 still counts as a command.
            trailer.hasCommand = true;
        }
        trailer.entries.push_back(std::move(entry));
    }
    return trailer;
}
