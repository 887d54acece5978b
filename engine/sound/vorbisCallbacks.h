#pragma once

#include <cstddef>
#include <cstdint>

// A whole music file in memory and the reading position within it: libvorbisfile reads the
// track through the callbacks below instead of from the disk.
struct tOggMemory {
    uint8_t* data = nullptr;
    uint32_t size = 0;       // 0: no stream open
    uint32_t position = 0;
};

// The four callbacks handed to ov_open_callbacks; the source is a tOggMemory.
// Copies up to size * count bytes, fewer at the end; answers the bytes copied.
size_t VorbisReadCallback(void* destination, size_t size, size_t count, void* source);
// SEEK_SET, SEEK_CUR and SEEK_END, each kept within 0 .. size; always answers 0.
int VorbisSeekCallback(void* source, int64_t offset, int whence);
// The memory belongs to the sound system: nothing to close.
int VorbisCloseCallback(void* source);
long VorbisTellCallback(void* source);
