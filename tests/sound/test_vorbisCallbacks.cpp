/*
 * Calls the Ogg read, seek, tell and close callbacks directly on a ten-byte block in memory. Reads
 * and seeks share its position, and requests past either end are cut to the range 0 to 10 instead
 * of failing.
 */
#include "engine/sound/vorbisCallbacks.h"

#include "soundTestKernel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

class VorbisCallbacks : public ::testing::Test {
protected:
    // Each byte equals its own offset, so a value read shows where the read began.
    uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    tOggMemory memory{bytes, 10, 0};
};

TEST_F(VorbisCallbacks, ReadIsCutAtTheEnd)
{
    uint8_t out[16] = {};
    // The result counts bytes, not elements as fread does: 2 * 3 gives 6, leaving 4 for the next
    // read.
    EXPECT_EQ(VorbisReadCallback(out, 2, 3, &memory), 6u);
    EXPECT_EQ(out[5], 5);
    EXPECT_EQ(VorbisReadCallback(out, 1, 16, &memory), 4u);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(VorbisReadCallback(out, 1, 16, &memory), 0u);
    EXPECT_EQ(VorbisTellCallback(&memory), 10);
}

TEST_F(VorbisCallbacks, SeeksStayWithinTheMemory)
{
    const struct {
        int whence;
        int64_t offset;
        uint32_t start;
        uint32_t expected;
    } cases[] = {
        {SEEK_SET, 4, 0, 4},  {SEEK_SET, 40, 0, 10}, {SEEK_SET, -4, 5, 0}, {SEEK_CUR, 3, 5, 8},
        {SEEK_CUR, 30, 5, 10}, {SEEK_CUR, -2, 5, 3}, {SEEK_END, 0, 0, 10}, {SEEK_END, -4, 0, 6},
        {SEEK_END, 5, 0, 10},
    };
    for (const auto& c : cases) {
        memory.position = c.start;
        // A clamped seek still returns 0: 30 on from 5 would be 35 and stops at 10.
        EXPECT_EQ(VorbisSeekCallback(&memory, c.offset, c.whence), 0);
        EXPECT_EQ(memory.position, c.expected) << c.whence << " " << c.offset;
    }
}

TEST_F(VorbisCallbacks, SeekFromTheEndLeavesNothingToRead)
{
    VorbisSeekCallback(&memory, 0, SEEK_END);
    uint8_t out[4];
    EXPECT_EQ(VorbisReadCallback(out, 1, 4, &memory), 0u);
}

TEST_F(VorbisCallbacks, UnknownSeekIsReportedAndMovesNothing)
{
    // Must exist before the seek, since it captures only while installed as gLog.
    cCaptureLog log;
    memory.position = 3;
    EXPECT_EQ(VorbisSeekCallback(&memory, 1, 99), 0);
    EXPECT_EQ(memory.position, 3u);
    EXPECT_TRUE(log.contains("Unknown seek command in VorbisSeek!"));
    EXPECT_EQ(VorbisCloseCallback(&memory), 0);
    EXPECT_EQ(memory.data, bytes);
}

} // namespace
