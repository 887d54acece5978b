#pragma once

#include "platform/system/platformSystem.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// An allocator for tables of megabytes that are read at random, one entry here and one there:
// a block of 2 MB or more is taken on 2 MB boundaries and backed by large pages where the system
// can, so that a lookup finds its address translation cached instead of walking the page tables
// for every 4 KB page of the table. Smaller blocks are ordinary ones.
template <typename T> struct tLargePageAllocator {
    using value_type = T;
    static constexpr size_t LARGE_PAGE = size_t(2) << 20;

    tLargePageAllocator() = default;
    template <typename U> tLargePageAllocator(const tLargePageAllocator<U>&) {}

    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < LARGE_PAGE)
            return static_cast<T*>(::operator new(bytes));
        const size_t rounded = (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
        void* block = std::aligned_alloc(LARGE_PAGE, rounded);
        if (!block)
            throw std::bad_alloc();
        platform::adviseLargePages(block, rounded);
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t n)
    {
        if (n * sizeof(T) < LARGE_PAGE)
            ::operator delete(block);
        else
            std::free(block);
    }

    template <typename U> bool operator==(const tLargePageAllocator<U>&) const { return true; }
};
