#include "engine/kernel/cMemoryPool.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cCallStack.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Repeated to fill the guard bytes, its terminating NUL included.
constexpr char GUARD_TEXT[] = "FABOF";

template <class tRecord> bool startsBefore(const tRecord& record, uintptr_t address)
{
    return record.address < address;
}

} // namespace

cMemoryPool::cMemoryPool()
    : name(nullptr), allocatedBytes(0), serial(0), poolSize(0), guardLength(0), guards(0), selfCheck(0)
{
    classId = ClassID::MEMORY_POOL;
}

cMemoryPool::~cMemoryPool() = default;

void cMemoryPool::setGuards(uint32_t length)
{
    if (!KV_ASSERT(KERNEL, allocations.empty()))
        return;
    guardLength = length;
    guards = length > 0;
    guardPattern.resize(length);
    for (uint32_t i = 0; i < length; ++i)
        guardPattern[i] = static_cast<uint8_t>(GUARD_TEXT[i % sizeof(GUARD_TEXT)]);
}

void cMemoryPool::init(void* base, size_t size, const char* poolName)
{
    std::printf("Initializing memory pool %s: %zu 0x%" PRIxPTR "\n", poolName ? poolName : "", size,
                reinterpret_cast<uintptr_t>(base));
    name = poolName;
    poolSize = size;
    addFreeBlock(reinterpret_cast<uintptr_t>(base), size);
}

void* cMemoryPool::allocateMemory(size_t size, size_t alignment, const char* file, int line)
{
    if (gLog && !(name && std::strcmp(name, "sytem") == 0)) {
        const size_t freeSpace = getFreeSpace();
        LOG_DBG(KERNEL, 1, "%s %zumB %zukB %zuB %zu", name ? name : "", freeSpace >> 20, (freeSpace >> 10) & 1023,
                freeSpace & 1023, size);
    }
    if (selfCheck)
        crtCheckMemory();

    const size_t guard = guards ? guardLength : 0;
    // A request of 0 bytes still takes one, so that no two blocks share an address.
    const size_t userSize = size ? size : 1;
    if (alignment == 0)
        alignment = 1;
    if (userSize <= SIZE_MAX - 2 * guard) {
        const size_t blockSize = userSize + 2 * guard;
        for (size_t i = 0; i < freeBlocks.size(); ++i) {
            const tFreeBlock block = freeBlocks[i];
            const size_t misalignment = (block.address + guard) % alignment;
            const size_t padding = misalignment ? alignment - misalignment : 0;
            if (padding >= block.size || block.size - padding < blockSize)
                continue;

            tAllocation allocation;
            allocation.address = block.address + padding;
            allocation.size = blockSize;
            allocation.file = file;
            allocation.line = line;
            allocation.serial = serial++;
            cCallStack* callStack = gKernel ? gKernel->getInstance<cCallStack>(ClassID::CALL_STACK) : nullptr;
            if (callStack) {
                callStack->captureStack(allocation.callers, MAX_CALLERS);
            } else {
                for (uintptr_t& caller : allocation.callers)
                    caller = cCallStack::UNUSED_ADDRESS;
            }

            // A block that fills the rest exactly leaves no empty record behind.
            const size_t rest = block.size - padding - blockSize;
            if (rest > 0)
                freeBlocks[i] = {allocation.address + blockSize, rest};
            else
                freeBlocks.erase(freeBlocks.begin() + static_cast<ptrdiff_t>(i));
            if (padding > 0)
                freeBlocks.insert(freeBlocks.begin() + static_cast<ptrdiff_t>(i), {block.address, padding});
            allocations.insert(std::lower_bound(allocations.begin(), allocations.end(), allocation.address,
                                                startsBefore<tAllocation>),
                               allocation);

            if (guards)
                writeGuards(allocation);
            allocatedBytes += blockSize;
            if (selfCheck)
                crtCheckMemory();
            return reinterpret_cast<void*>(allocation.address + guard);
        }
    }
    LOG_ERR(KERNEL, "OUT OF MEMORY!");
    LOG_ASSERT_TEXT(KERNEL, "FAILED");
    return nullptr;
}

void* cMemoryPool::reallocateMemory(void* address, size_t size, size_t alignment, const char* file, int line)
{
    if (size == 0) {
        freeMemory(address);
        return nullptr;
    }
    size_t oldSize = 0;
    if (address) {
        oldSize = getAllocationSize(address);
        if (oldSize == 0)
            return nullptr;
        // The record counts the guard bytes, which do not hold the caller's data.
        oldSize -= guards ? 2 * static_cast<size_t>(guardLength) : 0;
    }
    void* moved = allocateMemory(size, alignment, file, line);
    if (!moved)
        return nullptr;
    if (address) {
        std::memcpy(moved, address, std::min(oldSize, size));
        freeMemory(address);
    }
    return moved;
}

size_t cMemoryPool::freeMemory(void* address)
{
    if (!address)
        return 0;
    const auto found = findAllocation(address);
    if (found == allocations.end()) {
        // Releasing anything here could hand out a live block twice: leave the pool as it is.
        LOG_ASSERT_TEXT(KERNEL, "FAILED");
        return 0;
    }
    const uintptr_t blockAddress = found->address;
    const size_t size = found->size;
    std::memset(reinterpret_cast<void*>(blockAddress), 0, size);
    allocations.erase(found);
    addFreeBlock(blockAddress, size);
    allocatedBytes -= size;
    return size;
}

size_t cMemoryPool::getFreeSpace()
{
    size_t total = 0;
    for (const tFreeBlock& block : freeBlocks)
        total += block.size;
    return total;
}

void cMemoryPool::print()
{
    const size_t freeSpace = getFreeSpace();
    LOG_PRINT(KERNEL, "free space %zuMb %zuKb %zub", freeSpace >> 20, (freeSpace >> 10) & 1023, freeSpace & 1023);
    LOG_PRINT(KERNEL, "%zu allocations", allocations.size());
    cCallStack* callStack = gKernel ? gKernel->getInstance<cCallStack>(ClassID::CALL_STACK) : nullptr;
    for (const tAllocation& allocation : allocations) {
        LOG_PRINT(KERNEL, "\t%llu: %zu bytes at: %s:%d", static_cast<unsigned long long>(allocation.serial),
                  allocation.size, allocation.file ? allocation.file : "", allocation.line);
        if (!callStack)
            continue;
        // Each frame one tab deeper than its callee, starting at two.
        for (int i = 0; i < MAX_CALLERS && allocation.callers[i] != cCallStack::UNUSED_ADDRESS; ++i) {
            char text[1024];
            callStack->addressToText(allocation.callers[i], text, sizeof(text));
            LOG_PRINT(KERNEL, "%s%s", std::string(static_cast<size_t>(i) + 2, '\t').c_str(), text);
        }
    }
}

void cMemoryPool::crtCheckMemory()
{
    if (!guards)
        return;
    for (const tAllocation& allocation : allocations) {
        const auto* block = reinterpret_cast<const uint8_t*>(allocation.address);
        const bool beginMatch = std::memcmp(block, guardPattern.data(), guardLength) == 0;
        const bool endMatch =
            std::memcmp(block + allocation.size - guardLength, guardPattern.data(), guardLength) == 0;
        if (!KV_ASSERT(KERNEL, beginMatch && endMatch)) {
            // Something wrote past a block: no block in the pool can be trusted any more.
            std::fprintf(stderr, "%s:%d: beginMatch && endMatch\n", allocation.file ? allocation.file : "",
                         allocation.line);
            std::fflush(stderr);
            std::abort();
        }
    }
}

size_t cMemoryPool::getAllocationSize(void* address)
{
    const auto found = findAllocation(address);
    if (found == allocations.end()) {
        LOG_ASSERT_TEXT(KERNEL, "FAILED");
        return 0;
    }
    return found->size;
}

std::vector<cMemoryPool::tAllocation>::iterator cMemoryPool::findAllocation(void* address)
{
    const uintptr_t blockAddress = reinterpret_cast<uintptr_t>(address) - (guards ? guardLength : 0);
    const auto found =
        std::lower_bound(allocations.begin(), allocations.end(), blockAddress, startsBefore<tAllocation>);
    return found != allocations.end() && found->address == blockAddress ? found : allocations.end();
}

void cMemoryPool::addFreeBlock(uintptr_t address, size_t size)
{
    if (size == 0)
        return;
    const auto next = std::lower_bound(freeBlocks.begin(), freeBlocks.end(), address, startsBefore<tFreeBlock>);
    const bool joinsNext = next != freeBlocks.end() && next->address == address + size;
    const bool joinsPrevious = next != freeBlocks.begin() && (next - 1)->address + (next - 1)->size == address;
    if (joinsPrevious && joinsNext) {
        (next - 1)->size += size + next->size;
        freeBlocks.erase(next);
    } else if (joinsPrevious) {
        (next - 1)->size += size;
    } else if (joinsNext) {
        next->address = address;
        next->size += size;
    } else {
        freeBlocks.insert(next, {address, size});
    }
}

void cMemoryPool::writeGuards(const tAllocation& allocation)
{
    auto* block = reinterpret_cast<uint8_t*>(allocation.address);
    std::memcpy(block, guardPattern.data(), guardLength);
    std::memset(block + guardLength, 0, allocation.size - 2 * static_cast<size_t>(guardLength));
    std::memcpy(block + allocation.size - guardLength, guardPattern.data(), guardLength);
}
