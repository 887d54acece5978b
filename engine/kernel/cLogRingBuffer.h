#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

// The byte ring between the thread that logs and the thread that sends to the log daemon.
// Data lies from the read position up to the write position, wrapping at the end of the
// block; equal positions mean empty, and the writer never fills the last free byte, so a full
// ring is never taken for an empty one.
//
// Exactly one writer and one reader, no lock: the writer alone moves the write position, the
// reader alone moves the read position. Each publishes its position with release and reads
// the other's with acquire, so bytes are copied in before the reader sees them and read out
// before the writer reuses them.
class cLogRingBuffer {
public:
    static constexpr size_t DEFAULT_SIZE = 1024 * 1024;

    explicit cLogRingBuffer(size_t size = DEFAULT_SIZE);

    size_t size() const { return capacity; }

    // Writer side. The free space counts the byte the writer never fills: a part fits when it
    // is shorter than the free space.
    size_t freeSpace() const;
    // Copies the whole part in, split at the end of the block, and answers true; answers false
    // and copies nothing when it does not fit.
    bool tryWrite(const char* data, size_t length);

    // Reader side. The contiguous piece at the read position (up to the write position or the
    // end of the block); its length is 0 when the ring is empty.
    size_t readablePiece(const char** data) const;
    // Frees the first `length` bytes of the readable data.
    void consume(size_t length);
    // Frees everything written so far.
    void discard();

    size_t writePosition() const { return writePos.load(std::memory_order_acquire); }
    size_t readPosition() const { return readPos.load(std::memory_order_acquire); }

private:
    size_t capacity;
    std::unique_ptr<char[]> block;
    std::atomic<size_t> writePos{0};
    std::atomic<size_t> readPos{0};
};
