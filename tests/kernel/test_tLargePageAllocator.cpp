#include "engine/kernel/tLargePageAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t LARGE_PAGE = size_t(2) << 20;

// A vector grows through blocks below, at and above 2 MB: the large ones start on a 2 MB
// boundary, and every value written survives each move from one block to the next, as in a
// vector of the standard allocator.
TEST(LargePageAllocator, BlocksOfTwoMegabytesAndMoreStartOnTheirBoundaryAndKeepTheValuesMovedIn)
{
    const size_t sizes[] = {1, 1000, LARGE_PAGE / sizeof(uint64_t) - 1, LARGE_PAGE / sizeof(uint64_t),
                            3 * LARGE_PAGE / sizeof(uint64_t) + 5};
    std::vector<uint64_t, tLargePageAllocator<uint64_t>> values;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const size_t before = values.size();
        values.resize(size);
        values.shrink_to_fit();
        for (size_t i = before; i < size; ++i)
            values[i] = i * 0x9E3779B97F4A7C15ull;
        if (size * sizeof(uint64_t) >= LARGE_PAGE) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % LARGE_PAGE, 0u);
        }
        for (size_t i = 0; i < size; ++i)
            ASSERT_EQ(values[i], i * 0x9E3779B97F4A7C15ull) << i;
    }
    values.resize(10);
    values.shrink_to_fit();
    EXPECT_EQ(values[9], 9 * 0x9E3779B97F4A7C15ull);
}

} // namespace
