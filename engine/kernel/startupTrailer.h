#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The start-up trailer: a record appended after the last byte of the executable file that names
// what this copy of the program starts. All integers are unsigned 32-bit little-endian:
//
//   entry directory   per entry: data offset (absolute, from the file's start), size, name
//                     (1 to 64 bytes, NUL-terminated); the directory ends where the first
//                     entry's data begins
//   entry data        the entries' bytes, back to back, no terminators
//   total length      of the whole trailer, this field and the magic included
//   magic             "KVRA", the file's last four bytes
//
// Only the entry "init" matters to the program: its data is the start-up command.

static constexpr char STARTUP_TRAILER_MAGIC[4] = {'K', 'V', 'R', 'A'};
static constexpr uint32_t STARTUP_TRAILER_FOOTER_SIZE = 8;   // total length + magic
static constexpr uint32_t STARTUP_ENTRY_HEADER_SIZE = 8;     // data offset + size
static constexpr int STARTUP_ENTRY_MAX_NAME = 63;             // characters before the NUL

enum tStartupTrailerStatus {
    STARTUP_TRAILER_NONE,       // no magic at the end (or the file does not open)
    STARTUP_TRAILER_READ,       // the directory was walked; `hasCommand` says whether "init" was in it
    STARTUP_TRAILER_DAMAGED,    // a length or offset points outside the trailer or the file
    STARTUP_TRAILER_BAD_NAME,   // an entry name longer than 63 characters
};

struct tStartupEntry {
    std::string name;
    uint32_t dataOffset;
    uint32_t size;
};

struct tStartupTrailer {
    tStartupTrailerStatus status = STARTUP_TRAILER_NONE;
    std::vector<tStartupEntry> entries;   // the directory as walked
    bool hasCommand = false;
    std::string command;                  // data of the last entry named "init"
    const char* damage = "";              // what was wrong, for a damaged trailer
};

// Reads the trailer of the file at the path. Every header and name must lie inside the
// directory, the directory inside the trailer, the trailer inside the file and each entry's data
// inside the file; a trailer that breaks any of these is reported as damaged and nothing of it is
// used.
tStartupTrailer readStartupTrailerFile(const char* path);
