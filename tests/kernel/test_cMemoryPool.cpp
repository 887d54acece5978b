/*
 * Drives cMemoryPool over a 1000-byte buffer owned by the fixture and checks the addresses it
 * returns, the free ranges it keeps and the text it logs. Free ranges are read back as (address,
 * size) pairs, so splitting, joining and alignment padding are compared to the byte. Some tests
 * lay further pools over the same buffer, which works because the fixture's own pool hands nothing
 * out in them. A damaged guard ends the process, so that case runs in a child, and the caller
 * listing swaps the global kernel for a local one and puts it back.
 */
#include "engine/kernel/cMemoryPool.h"

#include "engine/kernel/cCallStack.h"
#include "engine/kernel/cKernel.h"
#include "support/cCaptureLog.h"
#include "support/childProcess.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A pool over a 64-byte aligned buffer of its own.
class MemoryPool : public testing::Test {
protected:
    void SetUp() override
    {
        // The announcement goes to standard output, not to the log, so it is captured here and
        // kept for the one test that reads it.
        testing::internal::CaptureStdout();
        pool.init(base, sizeof(buffer), "test");
        initText = testing::internal::GetCapturedStdout();
    }

    uint8_t* at(size_t offset) { return base + offset; }
    uintptr_t address(size_t offset) { return reinterpret_cast<uintptr_t>(base + offset); }
    // The fixed caller "game.cpp", 42 is what the print test expects to find in its lines.
    // Alignment 1 means no padding, so consecutive blocks touch.
    void* allocate(size_t size, size_t alignment = 1) { return pool.allocateMemory(size, alignment, "game.cpp", 42); }

    // Copies the records, so a result can be kept as a snapshot while the pool changes. The order
    // is the pool's own, and the tests expect it by rising address.
    std::vector<std::pair<uintptr_t, size_t>> freeBlocks()
    {
        std::vector<std::pair<uintptr_t, size_t>> blocks;
        for (const cMemoryPool::tFreeBlock& block : pool.getFreeBlocks())
            blocks.emplace_back(block.address, block.size);
        return blocks;
    }
    std::vector<std::pair<uintptr_t, size_t>> wholePool() { return {{address(0), 1000}}; }

    // Declared before the pool, so it is already capturing when the pool is constructed and still
    // is when the pool is destroyed.
    cCaptureLog log{ILog::FIELD_TEXT};
    // The expected offsets rest on this alignment: with the base on a 64-byte boundary, offset 64
    // is the next address aligned to 64.
    alignas(64) uint8_t buffer[1000] = {};
    uint8_t* base = buffer;
    cMemoryPool pool;
    std::string initText;
};

} // namespace

TEST_F(MemoryPool, InitAnnouncesThePoolAndHandsOutTheWholeRange)
{
    char expected[128];
    std::snprintf(expected, sizeof(expected), "Initializing memory pool test: 1000 0x%" PRIxPTR "\n", address(0));
    EXPECT_EQ(initText, expected);
    EXPECT_EQ(freeBlocks(), wholePool());
    EXPECT_EQ(pool.getFreeSpace(), 1000u);
}

TEST_F(MemoryPool, FirstAlignedAllocationIsTheBaseAndFreeingItRestoresOneBlock)
{
    void* block = allocate(100, 16);
    EXPECT_EQ(block, base);
    EXPECT_EQ(pool.getFreeSpace(), 900u);
    EXPECT_EQ(pool.freeMemory(block), 100u);
    EXPECT_EQ(freeBlocks(), wholePool());
}

TEST_F(MemoryPool, FreeingThreeNeighboursInAnyOrderEndsWithOneBlock)
{
    // Freeing 0 and 2 first leaves the middle block between two free ones: it must join both.
    const int orders[][3] = {{1, 0, 2}, {0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {2, 0, 1}, {1, 2, 0}};
    // These are all six orders of three blocks. Each round needs the whole pool free again, which
    // the check at the end of the round before has confirmed.
    for (const auto& order : orders) {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        void* blocks[3];
        for (void*& block : blocks)
            block = allocate(100);
        for (int i : order)
            EXPECT_EQ(pool.freeMemory(blocks[i]), 100u);
        // For the order 1, 0, 2 the free ranges go from 100-200 beside the tail at 300, to 0-200,
        // and the last free then closes the gap to the tail.
        EXPECT_EQ(freeBlocks(), wholePool());
    }
}

TEST_F(MemoryPool, RequestsLargerThanEveryFreeBlockFailWithOutOfMemory)
{
    // One byte more than the pool holds. The failure is logged as an assert, yet the call returns
    // null and the process goes on.
    EXPECT_EQ(allocate(1001), nullptr);
    EXPECT_TRUE(log.contains("OUT OF MEMORY!"));
    EXPECT_TRUE(log.contains("ASSERT FAILED"));

    // 400 bytes free in all, but as two blocks of 300 and 100.
    void* first = allocate(300);
    void* second = allocate(300);
    ASSERT_NE(allocate(300), nullptr);
    // The blocks lie at 0, 300 and 600, with a tail of 100 bytes at 900. Freeing the middle one
    // leaves two ranges that do not touch, so 301 bytes find no place although 400 are free, while
    // exactly 300 fit.
    pool.freeMemory(second);
    EXPECT_EQ(pool.getFreeSpace(), 400u);
    EXPECT_EQ(allocate(301), nullptr);
    EXPECT_EQ(allocate(300, 1), at(300));
    EXPECT_NE(first, nullptr);
}

TEST_F(MemoryPool, AlignmentPaddingStaysFreeAndJoinsTheBlockAgain)
{
    EXPECT_EQ(allocate(10), at(0));
    void* aligned = allocate(100, 64);
    EXPECT_EQ(aligned, at(64));
    // The padding runs from 10 to 64, which is 54 bytes. The aligned block ends at 64 + 100 = 164,
    // and 1000 - 164 leaves 836.
    EXPECT_EQ(freeBlocks(), (std::vector<std::pair<uintptr_t, size_t>>{{address(10), 54}, {address(164), 836}}));

    pool.freeMemory(aligned);
    // Padding, block and tail become one range again: 54 + 100 + 836 = 990.
    EXPECT_EQ(freeBlocks(), (std::vector<std::pair<uintptr_t, size_t>>{{address(10), 990}}));

    // A block that fills the rest exactly leaves no empty record behind.
    EXPECT_EQ(allocate(990 - 54, 64), at(64));
    // The request of 936 bytes at offset 64 ends exactly at 1000, so just the padding in front
    // remains as a record.
    EXPECT_EQ(freeBlocks(), (std::vector<std::pair<uintptr_t, size_t>>{{address(10), 54}}));
}

TEST_F(MemoryPool, ZeroByteRequestsGetBlocksOfTheirOwn)
{
    void* a = allocate(0);
    void* b = allocate(0);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    // A request for zero bytes takes up one byte, which is what keeps the two addresses apart.
    EXPECT_EQ(pool.freeMemory(a), 1u);
    EXPECT_EQ(pool.getAllocations().size(), 1u);
}

TEST_F(MemoryPool, FreeingAnAddressThePoolDidNotHandOutChangesNothing)
{
    auto* block = static_cast<uint8_t*>(allocate(100));
    const auto freeBefore = freeBlocks();

    // Null is accepted quietly: nothing is freed and no assert is logged, unlike for an unknown
    // address.
    EXPECT_EQ(pool.freeMemory(nullptr), 0u);
    EXPECT_FALSE(log.contains("ASSERT"));

    // The address lies inside a live block, but a block is found by its start alone.
    EXPECT_EQ(pool.freeMemory(block + 1), 0u);
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
    EXPECT_EQ(pool.getAllocations().size(), 1u);
    EXPECT_EQ(freeBlocks(), freeBefore);

    EXPECT_EQ(pool.freeMemory(block), 100u);
    EXPECT_EQ(pool.freeMemory(block), 0u) << "a second free is an unknown address too";
    // One for the address inside the block and one for the second free; the null free adds none.
    EXPECT_EQ(log.count("ASSERT FAILED"), 2);
}

TEST_F(MemoryPool, ReallocationCopiesTheSmallerSizeAndFreesTheOldBlock)
{
    auto* block = static_cast<uint8_t*>(allocate(8));
    for (int i = 0; i < 8; ++i)
        block[i] = static_cast<uint8_t>(i + 1);

    auto* smaller = static_cast<uint8_t*>(pool.reallocateMemory(block, 4, 1, "game.cpp", 50));
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(std::memcmp(smaller, "\1\2\3\4", 4), 0);
    EXPECT_EQ(pool.getAllocations().size(), 1u);

    auto* larger = static_cast<uint8_t*>(pool.reallocateMemory(smaller, 100, 1, "game.cpp", 51));
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(std::memcmp(larger, "\1\2\3\4\0\0\0\0", 8), 0);
    EXPECT_EQ(pool.getAllocations().size(), 1u);

    // A new size of zero acts as a free, so null is the regular result here and no sign of
    // failure.
    EXPECT_EQ(pool.reallocateMemory(larger, 0, 1, "game.cpp", 52), nullptr);
    EXPECT_TRUE(pool.getAllocations().empty());
    EXPECT_EQ(freeBlocks(), wholePool());

    // Without an old block the call is a plain allocation.
    EXPECT_NE(pool.reallocateMemory(nullptr, 10, 1, "game.cpp", 53), nullptr);
    EXPECT_FALSE(log.contains("ASSERT"));
}

TEST_F(MemoryPool, FailedReallocationKeepsTheOldBlock)
{
    auto* block = static_cast<uint8_t*>(allocate(500));
    std::memset(block, 7, 500);
    // The new block is taken while the old one is still held, so 900 bytes do not fit beside the
    // 500 in use, though they would if the old block were freed first. The caller's pointer
    // therefore stays valid after a failure.
    EXPECT_EQ(pool.reallocateMemory(block, 900, 1, "game.cpp", 60), nullptr);
    EXPECT_TRUE(log.contains("OUT OF MEMORY!"));
    EXPECT_EQ(block[499], 7);
    EXPECT_EQ(pool.getAllocations().size(), 1u);

    EXPECT_EQ(pool.reallocateMemory(block + 1, 10, 1, "game.cpp", 61), nullptr);
    EXPECT_EQ(pool.getAllocations().size(), 1u);
}

TEST_F(MemoryPool, GuardPatternSurroundsAClearedUserPart)
{
    cMemoryPool guarded;
    guarded.setGuards(8);
    guarded.setSelfCheck(true);
    // Filled with a value other than zero, so that the cleared user part can be told from a buffer
    // that merely started as zeros.
    std::memset(buffer, 0xCC, sizeof(buffer));
    testing::internal::CaptureStdout();
    guarded.init(base, sizeof(buffer), "guarded");
    testing::internal::GetCapturedStdout();

    auto* block = static_cast<uint8_t*>(guarded.allocateMemory(10, 16, "game.cpp", 70));
    ASSERT_EQ(block, at(16)) << "the guard in front pushes the user part to the next alignment";
    // The pattern holds a zero byte, so it is compared by length; a string comparison would stop
    // in the middle.
    EXPECT_EQ(std::memcmp(block - 8, "FABOF\0FA", 8), 0);
    EXPECT_EQ(std::memcmp(block, std::string(10, '\0').data(), 10), 0);
    EXPECT_EQ(std::memcmp(block + 10, "FABOF\0FA", 8), 0);
    // This reads the fixture's pool, whose records are untouched by what the other pool does in
    // the same bytes.
    EXPECT_EQ(freeBlocks().size(), 1u);
    EXPECT_EQ(guarded.getFreeBlocks().front().address, address(0));
    // With the user part at 16 and a guard of 8 in front, the block starts at 8 and leaves 0 to 8
    // free.
    EXPECT_EQ(guarded.getFreeBlocks().front().size, 8u);

    // Intact guards pass every check; the guards are not copied as data.
    std::memset(block, 5, 10);
    auto* moved = static_cast<uint8_t*>(guarded.reallocateMemory(block, 30, 1, "game.cpp", 71));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(std::memcmp(moved, std::string(10, '\5').data(), 10), 0);
    // The 20 bytes that are new come cleared, with no trace of the old rear guard that followed
    // the first 10.
    EXPECT_EQ(std::memcmp(moved + 10, std::string(20, '\0').data(), 20), 0);
    // The size returned counts both guards: 30 + 2 * 8 = 46.
    EXPECT_EQ(guarded.freeMemory(moved), 30u + 16u);

    guarded.allocateMemory(1, 1, "game.cpp", 72);
    guarded.setGuards(0);
    EXPECT_TRUE(log.contains("ASSERT allocations.empty()")) << "guards change only while nothing is allocated";
}

TEST_F(MemoryPool, OverwrittenGuardEndsTheProcess)
{
    const tChildResult result = runInChild([this] {
        cMemoryPool guarded;
        guarded.setGuards(6);
        guarded.init(base, sizeof(buffer), "guarded");
        auto* block = static_cast<uint8_t*>(guarded.allocateMemory(10, 1, "game.cpp", 80));
        guarded.crtCheckMemory();
        std::puts("intact");
        // Aborting does not flush the standard streams, so without this the word could be lost
        // with the child.
        std::fflush(stdout);
        // The first byte after the 10 of the user part, which is the first byte of the rear guard.
        block[10] = 'X';
        guarded.crtCheckMemory();
        std::puts("still running");
    });
    EXPECT_TRUE(result.killedBy(SIGABRT)) << result.status;
    EXPECT_NE(result.out.find("intact"), std::string::npos);
    EXPECT_EQ(result.out.find("still running"), std::string::npos);
    EXPECT_NE(result.err.find("beginMatch && endMatch"), std::string::npos) << result.err;
}

TEST_F(MemoryPool, AllocationsLogTheFreeSpaceUnlessThePoolIsTheSystemPool)
{
    // Sized so that megabytes, kilobytes and bytes print as different figures: 3, 5 and 7.
    std::vector<uint8_t> big((3u << 20) + (5u << 10) + 7u);
    cMemoryPool named;
    cMemoryPool system;
    testing::internal::CaptureStdout();
    named.init(big.data(), big.size(), "textures");
    // Allocations of a pool with exactly this name write no line, so the expected log holds the
    // line of the other pool alone.
    system.init(buffer, sizeof(buffer), "sytem");
    testing::internal::GetCapturedStdout();

    named.allocateMemory(100, 1, "game.cpp", 90);
    system.allocateMemory(100, 1, "game.cpp", 91);
    // The figure is the space before the allocation; afterwards it would be 3 MB, 4 KB and 931
    // bytes.
    EXPECT_EQ(log.all(), "textures 3mB 5kB 7B 100\n");
}

TEST_F(MemoryPool, PrintListsTheAllocationsWithTheirCallers)
{
    allocate(3);
    // Allocating logs a line as well, so the log is emptied to leave just what print writes.
    log.lines.clear();
    pool.print();
    EXPECT_EQ(log.all(), "free space 0Mb 0Kb 997b\n1 allocations\n\t0: 3 bytes at: game.cpp:42\n");

    // With the call stack singleton, each allocation also lists its callers, one tab deeper each.
    cKernel kernel;
    cKernel* previous = gKernel;
    gKernel = &kernel;
    kernel.install(ClassID::CALL_STACK, kernelFactory<cCallStack>, true);
    allocate(5);
    log.lines.clear();
    pool.print();
    // Must come while the local kernel still exists, and before the global goes back to the
    // previous one.
    kernel.destroySingleton(ClassID::CALL_STACK);
    gKernel = previous;

    ASSERT_GT(log.lines.size(), 5u);
    EXPECT_EQ(log.lines[0], "free space 0Mb 0Kb 992b\n");
    EXPECT_EQ(log.lines[1], "2 allocations\n");
    // Made before the call stack was installed, so this allocation has no callers and the next one
    // follows at once.
    EXPECT_EQ(log.lines[2], "\t0: 3 bytes at: game.cpp:42\n");
    EXPECT_EQ(log.lines[3], "\t1: 5 bytes at: game.cpp:42\n");
    // Finding the text at position 0 is a test for how the line starts.
    EXPECT_EQ(log.lines[4].rfind("\t\t", 0), 0u);
    EXPECT_NE(log.lines[4].find("cCallStack.cpp:"), std::string::npos) << log.lines[4];
    EXPECT_EQ(log.lines[5].rfind("\t\t\t", 0), 0u);
    EXPECT_NE(log.lines[5].find("cMemoryPool.cpp:"), std::string::npos) << log.lines[5];
    EXPECT_LE(log.lines.size(), 4u + cMemoryPool::MAX_CALLERS);
    EXPECT_NE(log.all().find("test_cMemoryPool.cpp:"), std::string::npos) << log.all();
}
