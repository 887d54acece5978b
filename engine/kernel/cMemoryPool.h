#pragma once

#include "engine/kernel/IBase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A heap over an address range the caller owns (class id MEMORY_POOL, made on demand): aligned
// blocks by first fit, freed blocks merged with their free neighbours, and one record per
// allocation (file, line, serial number, calling frames) so that print shows what is still
// allocated. Optional guard bytes around every block catch writes past either end.
class cMemoryPool : public IBase {
public:
    static constexpr int MAX_CALLERS = 10;

    struct tFreeBlock {
        uintptr_t address;
        size_t size;
    };
    struct tAllocation {
        uintptr_t address; // start of the block, guard bytes included
        size_t size;       // of the block, guard bytes included
        const char* file;
        int line;
        uint64_t serial;
        uintptr_t callers[MAX_CALLERS]; // cCallStack::UNUSED_ADDRESS where no frame was recorded
    };

    cMemoryPool();
    ~cMemoryPool() override;
    void print() override;
    void echo() override {}

    // With guards on: ends the process when any block's guard bytes were overwritten.
    virtual void crtCheckMemory();
    // Prints "Initializing memory pool ..." and hands the whole range out from now on.
    virtual void init(void* base, size_t size, const char* name);
    // An address aligned to `alignment`, or NULL ("OUT OF MEMORY!") when no free block fits.
    virtual void* allocateMemory(size_t size, size_t alignment, const char* file, int line);
    // A new block holding the old one's bytes (as many as fit), and the old one freed. Size 0
    // frees and answers NULL; a failed allocation answers NULL and leaves the old block alone.
    virtual void* reallocateMemory(void* address, size_t size, size_t alignment, const char* file, int line);
    // Answers the block's size; NULL gives 0, as does an address the pool did not hand out
    // (reported, and nothing changes).
    virtual size_t freeMemory(void* address);
    virtual size_t getFreeSpace();

    // Guard bytes on each side of every block from now on (0: none). Only while nothing is
    // allocated, since the blocks already handed out have no guards to check.
    void setGuards(uint32_t length);
    // Whether every allocation checks all guards before and after.
    void setSelfCheck(bool on) { selfCheck = on; }

    // The pool's records in address order.
    const std::vector<tFreeBlock>& getFreeBlocks() const { return freeBlocks; }
    const std::vector<tAllocation>& getAllocations() const { return allocations; }

private:
    // The record of the block whose user part starts at the address, or the list's end.
    std::vector<tAllocation>::iterator findAllocation(void* address);
    size_t getAllocationSize(void* address);
    // Enters the range as free, merged with the free blocks it touches on either side.
    void addFreeBlock(uintptr_t address, size_t size);
    void writeGuards(const tAllocation& allocation);

    const char* name;
    size_t allocatedBytes;
    std::vector<tFreeBlock> freeBlocks;
    std::vector<tAllocation> allocations;
    uint64_t serial;
    size_t poolSize;
    uint32_t guardLength;
    std::vector<uint8_t> guardPattern;
    uint8_t guards;
    uint8_t selfCheck;
};
