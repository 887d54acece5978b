#pragma once

#include "platform/system/platformSystem.h"

#include <cstddef>
#include <new>

// An allocator for tables of megabytes that are read at random, one entry here and one there:
// a block of 2 MB or more is fresh memory on 2 MB boundaries, backed by large pages where the
// system can, so that a lookup finds its address translation cached instead of walking the page
// tables for every 4 KB page of the table. Smaller blocks are ordinary ones.
template <typename T> struct tLargePageAllocator {
    using value_type = T;
    static constexpr size_t LARGE_PAGE = platform::LARGE_PAGE_BYTES;

    static size_t rounded(size_t bytes) { return (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE; }

    tLargePageAllocator() = default;
    template <typename U> tLargePageAllocator(const tLargePageAllocator<U>&) {}

    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < LARGE_PAGE)
            return static_cast<T*>(::operator new(bytes));
        void* block = platform::allocateLargePages(rounded(bytes));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < LARGE_PAGE)
            ::operator delete(block);
        else
            platform::freeLargePages(block, rounded(bytes));
    }

    template <typename U> bool operator==(const tLargePageAllocator<U>&) const { return true; }
};
