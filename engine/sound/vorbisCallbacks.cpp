/*
 * Serves a decoder's reads and seeks from a tOggMemory block instead of a file. Both work on its
 * one position and leave it within 0 .. size, so the next read can compute the bytes left without
 * wrapping.
 */
#include "engine/sound/vorbisCallbacks.h"

#include "engine/kernel/ILog.h"

#include <cstdio>
#include <cstring>

size_t VorbisReadCallback(void* destination, size_t size, size_t count, void* source)
{
    tOggMemory* memory = static_cast<tOggMemory*>(source);
    size_t n = size * count;
    const size_t left = memory->size - memory->position;
    // With size 100 and position 90, a request of 1 x 4096 is cut to 10; at the end it becomes 0.
    if (n > left)
        n = left;
    if (n)
        std::memcpy(destination, memory->data + memory->position, n);
    memory->position += static_cast<uint32_t>(n);
    return n;
}

int VorbisSeekCallback(void* source, int64_t offset, int whence)
{
    tOggMemory* memory = static_cast<tOggMemory*>(source);
    int64_t position;
    switch (whence) {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR:
        position = static_cast<int64_t>(memory->position) + offset;
        break;
    case SEEK_END:
        position = static_cast<int64_t>(memory->size) + offset;
        break;
    default:
        LOG_ERR(SOUND, "Unknown seek command in VorbisSeek!");
        return 0;
    }
    // The decoder never asks for a place before the start; should it, the start it is.
    if (position < 0)
        position = 0;
    // A place past the end would make the unsigned subtraction in the read callback wrap to a huge
    // count.
    if (position > static_cast<int64_t>(memory->size))
        position = memory->size;
    memory->position = static_cast<uint32_t>(position);
    return 0;
}

int VorbisCloseCallback(void* source)
{
    (void)source;
    return 0;
}

long VorbisTellCallback(void* source)
{
    return static_cast<long>(static_cast<tOggMemory*>(source)->position);
}
