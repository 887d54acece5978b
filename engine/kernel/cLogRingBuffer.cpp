#include "engine/kernel/cLogRingBuffer.h"

#include <algorithm>
#include <cstring>

// A ring of one byte could never hold anything.
cLogRingBuffer::cLogRingBuffer(size_t size) : capacity(std::max<size_t>(size, 2)), block(new char[capacity])
{
}

size_t cLogRingBuffer::freeSpace() const
{
    const size_t write = writePos.load(std::memory_order_relaxed);
    const size_t read = readPos.load(std::memory_order_acquire);
    if (read == write)
        return capacity;
    return read > write ? read - write : capacity - (write - read);
}

bool cLogRingBuffer::tryWrite(const char* data, size_t length)
{
    if (length == 0)
        return true;
    if (length >= freeSpace())
        return false;
    const size_t write = writePos.load(std::memory_order_relaxed);
    const size_t first = std::min(length, capacity - write);
    std::memcpy(block.get() + write, data, first);
    std::memcpy(block.get(), data + first, length - first);
    size_t next = write + length;
    if (next >= capacity)
        next -= capacity;
    writePos.store(next, std::memory_order_release);
    return true;
}

size_t cLogRingBuffer::readablePiece(const char** data) const
{
    const size_t read = readPos.load(std::memory_order_relaxed);
    const size_t write = writePos.load(std::memory_order_acquire);
    if (data)
        *data = block.get() + read;
    return write >= read ? write - read : capacity - read;
}

void cLogRingBuffer::consume(size_t length)
{
    const size_t read = readPos.load(std::memory_order_relaxed);
    const size_t write = writePos.load(std::memory_order_acquire);
    const size_t available = write >= read ? write - read : capacity - read + write;
    size_t next = read + std::min(length, available);
    if (next >= capacity)
        next -= capacity;
    readPos.store(next, std::memory_order_release);
}

void cLogRingBuffer::discard()
{
    readPos.store(writePos.load(std::memory_order_acquire), std::memory_order_release);
}
