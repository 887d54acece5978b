/*
 * Tests the framing in a connection without any socket: assemble turns received bytes into
 * messages queued per channel, and queueMessage, pendingBytes and sent handle the outgoing side. A
 * frame is a two-byte size that counts the header, a channel byte and the payload. Messages are
 * taken in arrival order within their channel, independently of other channels. A size below the
 * header makes assemble fail but leaves the messages before it in place.
 */
#include "engine/network/cNetworkConnection.h"
#include "networkTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> frame(uint8_t channel, const std::string& payload)
{
    return messageFrame(channel, payload);
}

std::string take(cNetworkConnection& connection, uint8_t channel)
{
    // The size has to be asked for before the message is taken, since taking removes it and the
    // next size would belong to another message.
    std::string text(connection.getMessageSize(channel), '\0');
    connection.takeMessage(channel, text.data());
    return text;
}

// Feeds the bytes in chunks of the given size.
bool feed(cNetworkConnection& connection, const std::vector<uint8_t>& bytes, size_t chunk)
{
    // The last piece may be shorter than the chunk. Feeding stops at the first refusal, so no
    // later bytes reach a connection that has failed.
    for (size_t i = 0; i < bytes.size(); i += chunk)
        if (!connection.assemble(bytes.data() + i, static_cast<int>(std::min(chunk, bytes.size() - i))))
            return false;
    return true;
}

} // namespace

TEST(NetworkConnection, MessagesAreAssembledWhateverTheReadSizes)
{
    // The service reads at most 5 bytes at a time; any split must give the same messages.
    std::vector<uint8_t> stream = frame(1, "hi");
    for (uint8_t b : frame(2, std::string(17, 'x'))) stream.push_back(b);
    for (uint8_t b : frame(1, "")) stream.push_back(b);
    for (uint8_t b : frame(1, "tail")) stream.push_back(b);
    // The stream is 5 + 20 + 3 + 7 = 35 bytes. Chunks of 1 split even the size field, while 64
    // delivers all four frames in one call.
    for (size_t chunk : {1, 2, 3, 4, 5, 7, 64}) {
        cNetworkConnection connection;
        ASSERT_TRUE(feed(connection, stream, chunk)) << chunk;
        EXPECT_EQ(connection.countMessages(1), 3) << chunk;
        EXPECT_EQ(connection.countMessages(2), 1) << chunk;
        EXPECT_EQ(connection.getMessageSize(2), 17) << chunk;
        EXPECT_EQ(take(connection, 2), std::string(17, 'x')) << chunk;
        EXPECT_EQ(take(connection, 1), "hi") << chunk;
        EXPECT_EQ(take(connection, 1), "") << chunk;
        EXPECT_EQ(take(connection, 1), "tail") << chunk;
        EXPECT_EQ(connection.countMessages(1), 0) << chunk;
    }
}

TEST(NetworkConnection, TakingAMessageLeavesTheOthersInArrivalOrder)
{
    cNetworkConnection connection;
    for (const char* text : {"one", "two", "three"})
        ASSERT_TRUE(feed(connection, frame(4, text), 100));
    ASSERT_TRUE(feed(connection, frame(2, "other"), 100));
    EXPECT_EQ(take(connection, 2), "other");
    EXPECT_EQ(connection.countMessages(2), 0);
    EXPECT_EQ(take(connection, 4), "one");
    EXPECT_EQ(take(connection, 4), "two");
    EXPECT_EQ(take(connection, 4), "three");
    // With nothing left on the channel the size is 0, the same answer as for an empty message.
    EXPECT_EQ(connection.getMessageSize(4), 0);
}

TEST(NetworkConnection, SizeBelowTheHeaderIsRefusedAndKeepsNothingOfIt)
{
    for (uint16_t size : {0, 1, 2}) {
        cNetworkConnection connection;
        std::vector<uint8_t> stream = frame(1, "ok");
        stream.push_back(static_cast<uint8_t>(size));
        stream.push_back(0);
        // This byte stands where the channel would be; channel 9 must stay empty, as the size
        // before it is already refused.
        stream.push_back(9);
        EXPECT_FALSE(feed(connection, stream, stream.size())) << size;
        EXPECT_EQ(connection.countMessages(1), 1) << size;
        EXPECT_EQ(connection.countMessages(9), 0) << size;
    }
}

TEST(NetworkConnection, QueuedMessagesAreFramedAndLeaveInOrderAcrossPartialSends)
{
    cNetworkConnection connection;
    connection.queueMessage(7, "abc", 3);
    // A null payload is allowed with length 0 and gives a frame of the header alone.
    connection.queueMessage(8, nullptr, 0);
    int count = 0;
    const uint8_t* bytes = connection.pendingBytes(&count);
    // Six bytes, not nine: only the front message is offered, even though a second one is waiting.
    ASSERT_EQ(count, 6);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), (std::vector<uint8_t>{6, 0, 7, 'a', 'b', 'c'}));
    // Four of the six bytes are gone, so the next call offers the remaining "bc". The pointer is
    // fetched anew after each send.
    connection.sent(4);
    bytes = connection.pendingBytes(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(bytes[0], 'b');
    connection.sent(2);
    bytes = connection.pendingBytes(&count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), (std::vector<uint8_t>{3, 0, 8}));
    connection.sent(3);
    EXPECT_FALSE(connection.hasPending());
    EXPECT_EQ(connection.pendingBytes(&count), nullptr);
}

TEST(NetworkConnection, PayloadTooLongForTheSizeFieldIsRefused)
{
    cNetworkConnection connection;
    const std::vector<uint8_t> big(65535, 1);
    // With the header this would be 65536, one more than a two-byte size can hold. The 65532 below
    // gives exactly 65535, the largest frame.
    connection.queueMessage(1, big.data(), 65533);
    EXPECT_FALSE(connection.hasPending());
    connection.queueMessage(1, big.data(), 65532);
    int count = 0;
    connection.pendingBytes(&count);
    EXPECT_EQ(count, 65535);
}

// Random streams in random chunks: framed messages, then random bytes. What comes out on each
// channel is what a plain reading of the framing finds, in order, up to the first size below
// the header, where assembling fails.
TEST(NetworkConnection, RandomStreamsGiveExactlyTheFramedMessages)
{
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint8_t> bytes;
        // Up to four proper frames on channels 0 to 3, then up to 399 loose bytes, which may
        // happen to form frames on any channel; hence the 256 lists below.
        for (int n = static_cast<int>(random() % 5); n > 0; --n) {
            std::vector<uint8_t> payload(random() % 40);
            for (uint8_t& b : payload)
                b = static_cast<uint8_t>(random());
            const std::vector<uint8_t> framed = messageFrame(static_cast<uint8_t>(random() % 4), payload);
            bytes.insert(bytes.end(), framed.begin(), framed.end());
        }
        for (int n = static_cast<int>(random() % 400); n > 0; --n)
            bytes.push_back(static_cast<uint8_t>(random()));

        // The plain reading.
        std::vector<std::vector<std::string>> expected(256);
        bool refused = false;
        // Two bytes are enough to judge a size, so a bad one is refused even when its channel byte
        // has not come.
        for (size_t at = 0; at + 2 <= bytes.size();) {
            const size_t size = bytes[at] | bytes[at + 1] << 8;
            if (size < cNetworkConnection::HEADER_SIZE) {
                refused = true;
                break;
            }
            // A frame that is cut short is not an error: it simply waits for more bytes, so the
            // reading ends without a refusal.
            if (at + size > bytes.size())
                break;
            expected[bytes[at + 2]].emplace_back(bytes.begin() + static_cast<long>(at) + 3,
                                                 bytes.begin() + static_cast<long>(at + size));
            at += size;
        }

        cNetworkConnection connection;
        bool failed = false;
        for (size_t i = 0; i < bytes.size() && !failed;) {
            // Chunks of 1 to 6 bytes, limited to what is left, so cuts fall at changing places in
            // the frames.
            const size_t chunk = std::min<size_t>(1 + random() % 6, bytes.size() - i);
            failed = !connection.assemble(bytes.data() + i, static_cast<int>(chunk));
            i += chunk;
        }
        EXPECT_EQ(failed, refused);
        for (int channel = 0; channel < 256; ++channel) {
            std::vector<std::string> taken;
            while (connection.countMessages(static_cast<uint8_t>(channel)) > 0)
                taken.push_back(take(connection, static_cast<uint8_t>(channel)));
            EXPECT_EQ(taken, expected[channel]) << "channel " << channel;
        }
    }
}
