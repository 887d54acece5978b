#pragma once

#include <cstddef>

// Asks for the cache line that holds the address, ahead of its use. An instruction of its own:
// GCC 12 drops __builtin_prefetch under some conditions (a test of a vector's size before it).
inline void prefetchLine(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 (%0)" : : "r"(address));
#else
    __builtin_prefetch(address);
#endif
}

// Asks for the lines of the bytes [start, start + bytes), so that the misses of a loop over
// scattered blocks come in parallel instead of one after another.
inline void prefetchBytes(const void* start, size_t bytes)
{
    const char* first = static_cast<const char*>(start);
    for (size_t offset = 0; offset < bytes; offset += 64)
        prefetchLine(first + offset);
    // A block that does not start on a line ends in one more.
    prefetchLine(first + bytes - 1);
}

// The same for a heap block about to be freed: the heap reads its header, the 16 bytes before it.
inline void prefetchHeapBlock(const void* block, size_t bytes)
{
    if (block)
        prefetchBytes(static_cast<const char*>(block) - 16, bytes + 16);
}
