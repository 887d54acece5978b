#include "platform/system/platformSystem.h"

#include "support/largePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Pages of [from, to) the process holds in memory. The flags go to a buffer on the stack: one
// from the heap lay inside the reserved part, and wrote there, whenever the heap's free top
// before the reserve was smaller than the buffer (which depends on what the test program
// allocated before it).
size_t residentPages(const char* from, const char* to)
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) / page * page;
    const uintptr_t last = reinterpret_cast<uintptr_t>(to) / page * page;
    if (last <= first)
        return 0;
    unsigned char held[4096];
    size_t count = 0;
    for (uintptr_t at = first; at < last;) {
        const size_t pages = std::min<size_t>(sizeof(held), (last - at) / page);
        if (mincore(reinterpret_cast<void*>(at), pages * page, held) != 0)
            return (last - first) / page;
        for (size_t i = 0; i < pages; ++i)
            count += held[i] & 1;
        at += pages * page;
    }
    return count;
}

// The checks of the reserve, as the program's first steps make it.
void checkReservedHeap()
{
    // More than the 256 MB the heap keeps free of its own accord, as the program reserves.
    constexpr size_t RESERVED = 320u << 20, BLOCK = 12u << 20;
    char* const start = static_cast<char*>(sbrk(0));
    platform::reserveHeap(RESERVED);
    char* const end = static_cast<char*>(sbrk(0));
    ASSERT_GT(end, start) << "the heap did not grow";
    ASSERT_GE(mallinfo2().fordblks, RESERVED) << "the heap does not hold the reserved bytes free";
    // Growing it wrote nothing between its ends: a page written before the advice would keep
    // its whole 2 MB stretch in small pages.
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(residentPages(start + 2 * page, end - 2 * page), 0u) << "the reserve wrote inside the new part";
    if (largePagesAvailable()) {
        EXPECT_NE(mappingFlags(start + RESERVED / 2).find(" hg "), std::string::npos) << "not advised for large pages";
    }

    const struct mallinfo2 before = mallinfo2();
    auto* block = static_cast<char*>(std::malloc(BLOCK));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, BLOCK);
    EXPECT_LE(block + BLOCK, end) << "not cut from the heap's free top";
    EXPECT_EQ(static_cast<char*>(sbrk(0)), end) << "the heap grew again";
    EXPECT_EQ(mallinfo2().hblks, before.hblks) << "a mapping of its own";
    std::free(block);
    // Freed, the reserve stays with the program, also once the graphics set-up has asked the
    // heap to keep its memory: given back, it would come again on small pages.
    platform::keepHeapMemory();
    block = static_cast<char*>(std::malloc(BLOCK));
    std::free(block);
    EXPECT_EQ(static_cast<char*>(sbrk(0)), end) << "the reserve went back to the system";
    EXPECT_GE(mallinfo2().fordblks, RESERVED);

    // A thread's blocks come from the same heap, not from a heap of its own.
    char* threadBlock = nullptr;
    std::thread([&] { threadBlock = static_cast<char*>(std::malloc(BLOCK)); }).join();
    ASSERT_NE(threadBlock, nullptr);
    EXPECT_LE(threadBlock + BLOCK, end) << "not from the program's heap";
    std::free(threadBlock);

    // Only the first call grows the heap; what was reserved stays with the program.
    platform::reserveHeap(RESERVED);
    EXPECT_EQ(static_cast<char*>(sbrk(0)), end);
    EXPECT_GE(mallinfo2().arena, before.arena);
}

// Ends a death test's child: its failures on the error stream, where the parent shows them.
[[noreturn]] void exitWithFailures()
{
    const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int part = 0; part < result->total_part_count(); ++part) {
        if (result->GetTestPartResult(part).failed())
            std::fprintf(stderr, "%s\n", result->GetTestPartResult(part).message());
    }
    std::exit(result->Failed() ? 1 : 0);
}

} // namespace

// The program grows its heap once as it starts; later blocks are cut from that part, which the
// system backs with large pages (one fault per 2 MB while the engine and the driver build their
// state, instead of one per 4 KB). Checked in a process started afresh, as the program's is:
// where other tests ran first, their threads made heaps of their own and the heap had grown.
TEST(PlatformHeap, AReservedHeapServesLaterBlocksFromOnePartBackedByLargePages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no heap of the C library's";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            checkReservedHeap();
            exitWithFailures();
        },
        testing::ExitedWithCode(0), "");
}

namespace {

// Frees many small neighbours one after the other once the heap is set as the program sets it.
void checkMergedFrees()
{
    platform::mergeFreedBlocksAtOnce();
    constexpr int BLOCKS = 20000;
    // Sizes of a level's small objects: names, link arrays, vectors of one entry.
    const size_t sizes[] = {8, 16, 24, 32, 48, 64, 96};
    std::vector<void*> blocks;
    blocks.reserve(BLOCKS);
    for (int i = 0; i < BLOCKS; ++i)
        blocks.push_back(std::malloc(sizes[i % std::size(sizes)]));
    for (void* block : blocks)
        std::free(block);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(after.smblks, 0u) << "blocks wait in the fast lists";
    EXPECT_EQ(after.fsmblks, 0u);
    // The blocks lay side by side: freed, they are a few runs of free space (or given back
    // with the heap's top), not one free block each.
    EXPECT_LT(after.ordblks, 200u);
}

} // namespace

// Once set as the program sets it, small freed blocks no longer wait in the C library's fast
// lists (to be merged all at once by a later large block, long out of the cache): none is
// counted there however many are freed, and neighbours freed one after the other join into
// runs of free space. Checked in a child, the setting being the process's.
TEST(PlatformHeap, SmallBlocksMergeWithTheirFreeNeighboursAsTheyAreFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no lists of the C library's";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            checkMergedFrees();
            exitWithFailures();
        },
        testing::ExitedWithCode(0), "");
}

#if defined(__SANITIZE_ADDRESS__)
namespace {

// A heap block whose only pointer lies in a block of large pages, as a render component's name
// does when the component lives in its slab.
__attribute__((noinline)) void holdFromLargePages(void* block)
{
    *static_cast<void**>(block) = std::malloc(24);
}

} // namespace
#endif

// The leak checker looks through blocks of large pages for pointers: what lives there and holds
// heap blocks is not reported at exit. Checked in a process started afresh.
TEST(PlatformHeap, HeapBlocksHeldFromLargePagesAreNotReportedAsLeaked)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only the sanitized build checks for leaks";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            void* block = platform::allocateLargePages(platform::LARGE_PAGE_BYTES);
            if (!block)
                std::exit(2);
            holdFromLargePages(block);
            std::exit(__lsan_do_recoverable_leak_check() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
#endif
}
