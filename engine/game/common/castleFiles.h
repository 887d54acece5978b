#pragma once

#include <cstdint>
#include <vector>

// The castle games' own files (their profiles), through the engine's file manager.

// The whole file into bytes; false when it does not open (bytes then empty).
bool readCastleFile(const char* fileName, std::vector<uint8_t>& bytes);

// Writes the bytes to "<file>.tmp" and renames that over the file, so that a write that fails
// half-way never costs the file that was there. A failure is logged with what names the file
// ("the profiles") and answers false.
bool writeCastleFile(const char* fileName, const std::vector<uint8_t>& bytes, const char* what);
