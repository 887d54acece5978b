#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Content names files the Windows way: "\" or "/" as separators, any letter case, sometimes
// with a drive prefix. Every file the engine opens goes through here.
//
// mapPath turns "\" into "/" and drops a drive prefix ("C:\data\x" is "/data/x", "C:x" is "x").
// When the name does not exist as written, each part is matched against its folder's entries
// ignoring letter case, folder by folder; from the first part without any match on, the rest
// stays as written, so a file (or folder) being created keeps its own name inside the mapped
// existing folders.
std::string mapPath(const char* name);

// fopen on the mapped name; NULL for a NULL name or mode.
FILE* openFile(const char* name, const char* mode);

bool fileExists(const char* name);
// Modification time in seconds, or -1 when the file does not exist.
int64_t getFileTime(const char* name);
// Modification time in nanoseconds, as finely as the file system keeps it; -1 likewise.
int64_t getFileTimeNanoseconds(const char* name);
// Size in bytes, or -1 when the file does not exist.
int64_t getFileSize(const char* name);
int64_t getFileSize(FILE* file);
// Creates the folder and any missing folders above it; true when it exists afterwards.
bool createDirectory(const char* name);
// Removes a file (not a folder); true when it was there and is gone.
bool deleteFile(const char* name);
// Writes the bytes as the file's whole content. False when they were not all written (it did
// not open, a full disk, a file-size limit): what was written of them is removed, and errno
// tells why.
bool writeWholeFile(const char* name, const void* bytes, size_t size);
// Adds the bytes at the file's end (made when missing). False when they were not all added: the
// file is cut back to what it held, and errno tells why.
bool appendWholeFile(const char* name, const void* bytes, size_t size);
// Moves a file to a new name, replacing a file of that name in one step; the file takes the
// replaced file's mode, and its owner and group as far as this user may give them.
bool renameFile(const char* from, const char* to);
// Whether both names reach one existing file (through links, or another spelling of the path).
bool isSameFile(const char* a, const char* b);
// Whether the name is an existing folder.
bool isDirectory(const char* name);

} // namespace platform
