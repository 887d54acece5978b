#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Whether a debugger (a tracer) is attached to this process.
bool isDebuggerAttached();

// Four bytes from the system's unpredictable random source (what keys are made from), not the
// engine's generator, whose next values anyone who saw a few can tell. False when the system
// gives none.
bool unpredictableWord(uint32_t& word);

// The full path of this program's own file; empty when the system does not tell.
std::string getExecutablePath();

// A write past the file-size limit (ulimit -f) ends the process by a signal unless that signal
// is ignored; ignored, the write fails (EFBIG) and its writer reports it as any failed write.
void failWritesPastTheFileSizeLimit();

// Whether this program's own file can be run again (what runProgramAgain would run).
bool canRunProgramAgain();
// Runs this program's own file again in this process, in place of what runs now: the given
// arguments (NULL-terminated, the program's name first), the same working folder and
// environment. Answers false (and errno says why) only when it could not: on success it does not
// return. Everything the program keeps open that is not closed on such a run is handed over.
bool runProgramAgain(char* const arguments[]);

// Keeps the heap the C library has grown: blocks under 32 MB come from the heap and nothing
// freed goes back to the system before 256 MB are free beyond what reserveHeap grew it by. A software GL driver frees and takes
// again megabytes of scratch memory every frame; given back, every page of it faults and is
// zeroed again by the system.
void keepHeapMemory();
// Small blocks merge with their free neighbours as they are freed instead of waiting in the C
// library's per-size lists until a large block comes or goes: a level frees its objects one
// after the other, each beside the ones made with it and still in the cache, while a later merge
// of every waiting block walks all of them again, long out of the cache in a large level.
void mergeFreedBlocksAtOnce();
// Keeps the heap as keepHeapMemory does and grows it by the given bytes at once (the first call
// only), asking the system to back that part with large pages: a program that builds tens of
// megabytes of driver and engine state as it starts then takes a page fault for every 2 MB of
// it instead of one for every 4 KB. Threads made afterwards take their blocks from the same heap.
// Nothing is touched here: pages still come when first used. Freed blocks never give the
// reserved part back, so it keeps its large pages. Does nothing under the address sanitizer.
void reserveHeap(size_t bytes);
// The heap as the program sets it before its engine starts: reserveHeap of PROGRAM_HEAP_BYTES
// and mergeFreedBlocksAtOnce. A large level then lies on large pages too: taking apart 100,000
// instances on 4 KB pages misses the address-translation cache about once per instance.
// Benchmarks of the engine's own work set their heap the same way.
void setUpProgramHeap();
// The minimal game grows the heap by about 70 MB before its first frame; a level of 100,000
// instances with its parsed file peaks at about 420 MB. Address space only: memory is taken as
// it is first touched.
inline constexpr size_t PROGRAM_HEAP_BYTES = size_t(512) << 20;
// Asks the system to back the block with large (2 MB) pages where it can, as its pages are
// first touched: memory walked every frame then takes one address-translation entry for each
// 2 MB instead of one for every 4 KB. The block should start and end on a 2 MB boundary.
void adviseLargePages(void* block, size_t bytes);
inline constexpr size_t LARGE_PAGE_BYTES = size_t(2) << 20;
// A block of fresh memory of a whole number of 2 MB pages, on a 2 MB boundary, advised as above
// before any of it is touched (a block of the heap may lie on pages touched before, which stay
// small); NULL when there is none. Given back with freeLargePages and the same size. The leak
// checker of a sanitized build looks through it for pointers as it does through the heap.
void* allocateLargePages(size_t bytes);
void freeLargePages(void* block, size_t bytes);

} // namespace platform
