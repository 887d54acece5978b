#include "platform/net/platformSocket.h"
#include "support/cTestListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(PlatformSocket, ConnectFailsOnBadAddressesAndClosedPorts)
{
    cTestClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const struct { const char* address; int port; } cases[] = {
        {"127.0.0.1", closed.port()}, {"127.0.0.300", 80}, {"localhost", 80}, {nullptr, 80},
        {"127.0.0.1", 0}, {"127.0.0.1", 70000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::socketConnectTcp(c.address, c.port, 1000), platform::NO_SOCKET)
            << (c.address ? c.address : "(null)") << ":" << c.port;
}

TEST(PlatformSocket, SentBytesArriveInOrder)
{
    cTestListener peer;
    const int s = platform::socketConnectTcp("127.0.0.1", peer.port(), 1000);
    ASSERT_NE(s, platform::NO_SOCKET);
    ASSERT_TRUE(platform::socketSetNonBlocking(s));
    const std::string text = "one line\nanother\n";
    size_t sent = 0;
    while (sent < text.size()) {
        const int n = platform::socketSend(s, text.data() + sent, static_cast<int>(text.size() - sent));
        ASSERT_GE(n, 0);
        if (n == 0) {
            ASSERT_GE(platform::socketWaitWritable(s, 1000), 0);
        }
        sent += static_cast<size_t>(n);
    }
    platform::socketClose(s);
    EXPECT_EQ(peer.firstConnectionUntilClosed(), text);
}

TEST(PlatformSocket, NonBlockingSendAnswersZeroWhenThePeerDoesNotRead)
{
    cTestListener peer(false);
    const int s = platform::socketConnectTcp("127.0.0.1", peer.port(), 1000);
    ASSERT_NE(s, platform::NO_SOCKET);
    ASSERT_TRUE(platform::socketSetNonBlocking(s));
    const std::vector<char> chunk(64 * 1024, 'x');
    int result = 1;
    for (int i = 0; i < 16384 && result > 0; ++i) // at most 1 GiB: far beyond any socket buffer
        result = platform::socketSend(s, chunk.data(), static_cast<int>(chunk.size()));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(platform::socketWaitWritable(s, 0), 0);
    platform::socketClose(s);
}

TEST(PlatformSocket, SendToAPeerThatHungUpFailsWithoutASignal)
{
    cTestListener peer;
    const int s = platform::socketConnectTcp("127.0.0.1", peer.port(), 1000);
    ASSERT_NE(s, platform::NO_SOCKET);
    ASSERT_TRUE(platform::socketSetNonBlocking(s));
    ASSERT_TRUE(peer.waitUntil([](const std::vector<std::string>& received, int) { return received.size() == 1; }));
    peer.hangUp();
    // The first sends may still be taken; the reset that answers them makes a later one fail.
    int result = 0;
    for (int i = 0; i < 1000 && result >= 0; ++i) {
        result = platform::socketSend(s, "x", 1);
        if (result >= 0)
            platform::socketWaitWritable(s, 100);
    }
    EXPECT_EQ(result, -1);
    platform::socketClose(s);
}
