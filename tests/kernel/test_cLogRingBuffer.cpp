/*
 * Checks the ring buffer that passes log bytes from a writer to a reader. A write goes in whole or
 * is refused, while the reader asks for a contiguous piece and then consumes as much of it as it
 * could use. Small rings make the wrap at the block end easy to reach, and the last test runs both
 * sides on separate threads.
 */
#include "engine/kernel/cLogRingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

namespace {

// What the reader side holds right now, as one text (both pieces when it wraps).
std::string readAll(cLogRingBuffer& ring)
{
    // A wrapped content takes two rounds; a length of 0 means the ring is empty and ends the loop.
    std::string text;
    const char* data = nullptr;
    while (size_t length = ring.readablePiece(&data)) {
        text.append(data, length);
        ring.consume(length);
    }
    return text;
}

} // namespace

TEST(LogRingBuffer, PartEndingAtTheBlockEndLeavesTheWritePositionAtTheStart)
{
    cLogRingBuffer ring(16);
    ASSERT_TRUE(ring.tryWrite("0123456789", 10));
    EXPECT_EQ(readAll(ring), "0123456789");
    ASSERT_TRUE(ring.tryWrite("abcdef", 6));
    // 10 + 6 = 16, the block size, so the position is 0 and not 16.
    EXPECT_EQ(ring.writePosition(), 0u);
    EXPECT_EQ(readAll(ring), "abcdef");
    EXPECT_EQ(ring.readPosition(), 0u);
}

TEST(LogRingBuffer, PartCrossingTheBlockEndIsSplitAndReadBackInOrder)
{
    cLogRingBuffer ring(16);
    ASSERT_TRUE(ring.tryWrite("0123456789ab", 12));
    readAll(ring);
    ASSERT_TRUE(ring.tryWrite("ABCDEFGH", 8));
    // From position 12, four bytes fill 12 to 15 and the other four go to 0 to 3, so the reader
    // gets them as two pieces.
    EXPECT_EQ(ring.writePosition(), 4u);
    const char* data = nullptr;
    ASSERT_EQ(ring.readablePiece(&data), 4u);
    EXPECT_EQ(std::string(data, 4), "ABCD");
    ring.consume(4);
    ASSERT_EQ(ring.readablePiece(&data), 4u);
    EXPECT_EQ(std::string(data, 4), "EFGH");
}

TEST(LogRingBuffer, WriterNeverFillsTheLastFreeByte)
{
    cLogRingBuffer ring(16);
    EXPECT_EQ(ring.freeSpace(), 16u);
    // A ring of 16 holds at most 15 bytes: a sixteenth would bring the write position round to the
    // read position, which is how an empty ring looks.
    EXPECT_FALSE(ring.tryWrite("0123456789abcdef", 16));
    ASSERT_TRUE(ring.tryWrite("0123456789abcde", 15));
    EXPECT_EQ(ring.freeSpace(), 1u);
    EXPECT_FALSE(ring.tryWrite("x", 1));
    EXPECT_EQ(readAll(ring), "0123456789abcde");
}

TEST(LogRingBuffer, PartialConsumeKeepsTheRestAndWhatWasWrittenMeanwhile)
{
    cLogRingBuffer ring(64);
    ASSERT_TRUE(ring.tryWrite("hello world\n", 12));
    const char* data = nullptr;
    ASSERT_EQ(ring.readablePiece(&data), 12u);
    ASSERT_TRUE(ring.tryWrite("next\n", 5)); // written while the first piece is being sent
    ring.consume(3);                         // the send took only three bytes
    EXPECT_EQ(readAll(ring), "lo world\nnext\n");
}

TEST(LogRingBuffer, DiscardFreesEverythingWritten)
{
    cLogRingBuffer ring(16);
    ASSERT_TRUE(ring.tryWrite("0123456789", 10));
    ring.discard();
    EXPECT_EQ(ring.readablePiece(nullptr), 0u);
    EXPECT_EQ(ring.freeSpace(), 16u);
}

TEST(LogRingBuffer, ConcurrentWriterAndReaderLoseAndReorderNothing)
{
    cLogRingBuffer ring(61); // a size that parts do not divide, so they wrap everywhere
    constexpr size_t TOTAL = 2 * 1024 * 1024;
    std::thread writer([&] {
        size_t next = 0;
        char part[13];
        while (next < TOTAL) {
            // Lengths run from 1 to 13, which is the size of part, and the last one is cut so that
            // the total is met exactly.
            const size_t length = std::min<size_t>(1 + next % 13, TOTAL - next);
            // A byte's value follows from its offset in the stream. The period of 251 is no
            // multiple or divisor of the ring size, so data off by one round of 61 bytes shows as
            // a mismatch.
            for (size_t i = 0; i < length; ++i)
                part[i] = static_cast<char>((next + i) % 251);
            // A refused write stores nothing, so the same part can be tried again whole.
            while (!ring.tryWrite(part, length))
                std::this_thread::yield();
            next += length;
        }
    });
    size_t expected = 0;
    bool inOrder = true;
    while (expected < TOTAL && inOrder) {
        const char* data = nullptr;
        const size_t length = ring.readablePiece(&data);
        // Take only part of the piece at times, as a partial send does.
        const size_t taken = length > 3 && expected % 2 ? length / 2 : length;
        // Half is taken at odd offsets when the piece has more than three bytes: 9 bytes at offset
        // 5 give 4, and the rest must come back in the next piece.
        for (size_t i = 0; i < taken && inOrder; ++i)
            inOrder = data[i] == static_cast<char>((expected + i) % 251);
        ring.consume(taken);
        expected += taken;
        if (length == 0)
            std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, TOTAL);
}
