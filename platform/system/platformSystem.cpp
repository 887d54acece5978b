#include "platform/system/platformSystem.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

bool unpredictableWord(uint32_t& word)
{
    return getrandom(&word, sizeof(word), 0) == static_cast<ssize_t>(sizeof(word));
}

bool isDebuggerAttached()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof(line), status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            int pid = 0;
            std::sscanf(line + 10, "%d", &pid);
            attached = pid != 0;
            break;
        }
    }
    std::fclose(status);
    return attached;
}

void failWritesPastTheFileSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string getExecutablePath()
{
    // readlink neither terminates nor reports truncation: grow until the link fits.
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return std::string();
        if (static_cast<size_t>(length) < path.size()) {
            path.resize(static_cast<size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

namespace {
// The kernel's name of the file this process runs: still the same file after it was renamed.
constexpr const char* OWN_FILE = "/proc/self/exe";
} // namespace

bool canRunProgramAgain()
{
    return access(OWN_FILE, X_OK) == 0;
}

bool runProgramAgain(char* const arguments[])
{
    execv(OWN_FILE, arguments);
    return false;
}

namespace {
// What reserveHeap grew the heap by: kept beside the 256 MB, or freeing it would give it back.
size_t reservedHeapBytes = 0;
constexpr size_t RESERVE_MARGIN = 64u << 10;
} // namespace

void keepHeapMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    const size_t kept = (size_t(256) << 20) + reservedHeapBytes;
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::min<size_t>(kept, INT_MAX)));
}

void mergeFreedBlocksAtOnce()
{
    mallopt(M_MXFAST, 0);
}

void reserveHeap(size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator keeps no heap of the C library's: there is nothing to grow.
    (void)bytes;
    return;
#endif
    static bool reserved = false;
    if (reserved)
        return;
    reserved = true;
    reservedHeapBytes = bytes + RESERVE_MARGIN;
    keepHeapMemory();
    // Threads take their blocks from the same heap rather than from heaps of their own, which
    // would fault in page by page: the threads that prepare the sound device and the shader
    // compiler build megabytes of state beside the set-up.
    mallopt(M_ARENA_MAX, 1);
    char* const start = static_cast<char*>(sbrk(0));
    // One block from the heap's top, mappings off for it; freed, it stays there as the free top
    // that later blocks are cut from. Making and freeing it writes only its two ends: a page
    // written before the advice below would keep its 2 MB stretch from a large page. (A
    // volatile keeps the pair from being optimised away.)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TOP_PAD, 0);
    // A little more than asked for: where the break is not where the C library left it, the
    // library fences its old top off and aligns the new part, which costs the part a few bytes.
    void* volatile block = std::malloc(bytes + RESERVE_MARGIN);
    mallopt(M_TOP_PAD, 128 << 10); // the C library's defaults
    mallopt(M_MMAP_MAX, 65536);
    std::free(block);
    char* const end = static_cast<char*>(sbrk(0));
    // The system backs the new part with 2 MB pages where it can: one fault for each instead of
    // one for every 4 KB (each costs tens of microseconds on a virtual machine).
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    char* const first = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + page - 1) / page * page);
    if (end > first)
        madvise(first, static_cast<size_t>(end - first), MADV_HUGEPAGE);
}

void setUpProgramHeap()
{
    reserveHeap(PROGRAM_HEAP_BYTES);
    mergeFreedBlocksAtOnce();
}

void adviseLargePages(void* block, size_t bytes)
{
    if (block && bytes)
        madvise(block, bytes, MADV_HUGEPAGE);
}

void* allocateLargePages(size_t bytes)
{
    constexpr size_t LARGE_PAGE = LARGE_PAGE_BYTES;
    if (bytes == 0 || bytes % LARGE_PAGE != 0)
        return nullptr;
    // One page more than asked for, and what lies outside the aligned block goes back.
    void* mapped = mmap(nullptr, bytes + LARGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char* const start = static_cast<char*>(mapped);
    char* const block =
        reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE);
    if (block > start)
        munmap(start, static_cast<size_t>(block - start));
    munmap(block + bytes, static_cast<size_t>(start + LARGE_PAGE - block));
    adviseLargePages(block, bytes);
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker scans the heap and the program's data, not mapped blocks: the heap
    // blocks that objects living here point to would be reported as leaked.
    __lsan_register_root_region(block, bytes);
#endif
    return block;
}

void freeLargePages(void* block, size_t bytes)
{
    if (!block)
        return;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_unregister_root_region(block, bytes);
#endif
    munmap(block, bytes);
}

} // namespace platform
