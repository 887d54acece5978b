/*
 * Exercises the TCP and UDP wrappers against real sockets on the loopback network. Sockets are
 * plain ints, with NO_SOCKET for failure, and each test closes those it opened. Most TCP tests
 * connect, switch to non-blocking and then tell apart the three outcomes of a transfer: bytes
 * moved, would block, and failed or closed. Ports are picked at run time and passed to the other
 * side.
 */
#include "platform/net/platformSocket.h"
#include "support/cTestListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(PlatformSocket, ConnectFailsOnBadAddressesAndClosedPorts)
{
    cTestClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    // Each row should fail for its address or its port: 300 does not fit in one part of a dotted
    // address, and 0 and 70000 lie outside the usable ports 1 to 65535.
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
    // A non-blocking send may take only part of the text, so the loop resumes at the first unsent
    // byte.
    while (sent < text.size()) {
        const int n = platform::socketSend(s, text.data() + sent, static_cast<int>(text.size() - sent));
        ASSERT_GE(n, 0);
        // Zero means the send buffer is full, not an error. Waiting for room keeps the loop from
        // spinning.
        if (n == 0) {
            ASSERT_GE(platform::socketWaitWritable(s, 1000), 0);
        }
        sent += static_cast<size_t>(n);
    }
    // Closed before the comparison, because the peer collects until the connection ends.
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
    // Starts above 0 so that the loop is entered. It then ends on the first 0 or negative answer.
    int result = 1;
    for (int i = 0; i < 16384 && result > 0; ++i) // at most 1 GiB: far beyond any socket buffer
        result = platform::socketSend(s, chunk.data(), static_cast<int>(chunk.size()));
    // Tells a full buffer, 0, from an error, which would also have ended the loop.
    EXPECT_EQ(result, 0);
    // With a timeout of 0 this only asks, and 0 says the socket is still not writable.
    EXPECT_EQ(platform::socketWaitWritable(s, 0), 0);
    platform::socketClose(s);
}

TEST(PlatformSocket, SendToAPeerThatHungUpFailsWithoutASignal)
{
    cTestListener peer;
    const int s = platform::socketConnectTcp("127.0.0.1", peer.port(), 1000);
    ASSERT_NE(s, platform::NO_SOCKET);
    ASSERT_TRUE(platform::socketSetNonBlocking(s));
    // The peer must have taken the connection before it can hang up on it.
    ASSERT_TRUE(peer.waitUntil([](const std::vector<std::string>& received, int) { return received.size() == 1; }));
    peer.hangUp();
    // The first sends may still be taken; the reset that answers them makes a later one fail.
    int result = 0;
    for (int i = 0; i < 1000 && result >= 0; ++i) {
        result = platform::socketSend(s, "x", 1);
        // Gives the reset up to 100 ms to arrive before the next byte is tried.
        if (result >= 0)
            platform::socketWaitWritable(s, 100);
    }
    // On POSIX systems, writing to a broken connection raises SIGPIPE by default, which would end
    // the whole test program before this line.
    EXPECT_EQ(result, -1);
    platform::socketClose(s);
}

namespace {

// A listening TCP socket on 127.0.0.1 at a free port, closed with the test.
struct cLoopbackServer {
    cLoopbackServer()
    {
        socket = platform::socketCreateTcp();
        // Port 0 lets the system choose a free port, so the number is known only after binding. If
        // a step fails, port stays 0, which is what tests check.
        if (socket != platform::NO_SOCKET && platform::socketBind(socket, platform::LOOPBACK_ADDRESS, 0) &&
            platform::socketListen(socket, 4))
            port = platform::socketLocalPort(socket);
    }
    ~cLoopbackServer() { platform::socketClose(socket); }
    int socket = platform::NO_SOCKET;
    int port = 0;
};

} // namespace

TEST(PlatformSocket, AcceptedConnectionCarriesBytesBothWaysAndReportsTheHangUp)
{
    cLoopbackServer server;
    ASSERT_NE(server.port, 0);
    const int client = platform::socketCreateTcp();
    ASSERT_TRUE(platform::socketSetNonBlocking(client));
    const platform::tConnectResult connect =
        platform::socketConnect(client, platform::LOOPBACK_ADDRESS, server.port);
    // A non-blocking connect may finish at once or still be in progress. Both are fine here.
    ASSERT_NE(connect, platform::CONNECT_FAILED);
    // The connection is complete before socketAccept is called, because the system finishes it in
    // the listen queue.
    EXPECT_EQ(platform::socketConnectionState(client, 5000), 1);

    // After the descriptor come three flags that say what to watch, then three that start false
    // and receive the answers.
    platform::tSocketPoll listener{server.socket, true, false, true, false, false, false};
    ASSERT_EQ(platform::socketSelect(&listener, 1, 5000), 1);
    EXPECT_TRUE(listener.readable);
    uint32_t peerAddress = 0;
    int peerPort = 0;
    const int accepted = platform::socketAccept(server.socket, &peerAddress, &peerPort);
    ASSERT_NE(accepted, platform::NO_SOCKET);
    EXPECT_EQ(peerAddress, platform::LOOPBACK_ADDRESS);
    EXPECT_EQ(peerPort, platform::socketLocalPort(client));

    char buffer[16] = {};
    // Nothing has been sent yet. This answer has to differ from 0, which further down means that
    // the peer closed.
    EXPECT_EQ(platform::socketReceive(client, buffer, sizeof(buffer)), platform::SOCKET_WOULD_BLOCK);
    ASSERT_EQ(platform::socketSend(accepted, "hello", 5), 5);
    ASSERT_EQ(platform::socketWaitReadable(client, 5000), 1);
    EXPECT_EQ(platform::socketReceive(client, buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    platform::socketClose(accepted);
    platform::tSocketPoll entry{client, true, false, true, false, false, false};
    // A hang-up counts as readable, and the receive that follows then answers 0.
    ASSERT_EQ(platform::socketSelect(&entry, 1, 5000), 1);
    EXPECT_TRUE(entry.readable);
    EXPECT_EQ(platform::socketReceive(client, buffer, sizeof(buffer)), 0);
    platform::socketClose(client);
}

TEST(PlatformSocket, RefusedNonBlockingConnectSettlesAsFailed)
{
    cTestClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const int s = platform::socketCreateTcp();
    ASSERT_TRUE(platform::socketSetNonBlocking(s));
    const platform::tConnectResult connect = platform::socketConnect(s, platform::LOOPBACK_ADDRESS, closed.port());
    // Whether a refusal is reported by the connect itself or only afterwards depends on the
    // system, so both paths are accepted. Either way an error code must remain to be read.
    if (connect == platform::CONNECT_IN_PROGRESS)
        EXPECT_EQ(platform::socketConnectionState(s, 5000), -1);
    else
        EXPECT_EQ(connect, platform::CONNECT_FAILED);
    EXPECT_NE(platform::socketLastError(), 0);
    platform::socketClose(s);
}

TEST(PlatformSocket, BroadcastOnTheLoopbackNetworkReachesAListenerOnAnyAddress)
{
    const int listener = platform::socketCreateUdp();
    // Bound to any address, since a socket bound to one specific address may not be given
    // broadcast datagrams.
    ASSERT_TRUE(platform::socketBind(listener, platform::ANY_ADDRESS, 0));
    ASSERT_TRUE(platform::socketSetNonBlocking(listener));
    const int port = platform::socketLocalPort(listener);
    const int sender = platform::socketCreateUdp();
    ASSERT_TRUE(platform::socketSetBroadcast(sender, true));

    const std::string datagram(128, 'b');
    // 0x7FFFFFFF is the broadcast address of the 127 network: 0x7F is 127 and the remaining 24
    // bits are all ones.
    ASSERT_EQ(platform::socketSendTo(sender, datagram.data(), 128, 0x7FFFFFFF, port), 128);
    ASSERT_EQ(platform::socketWaitReadable(listener, 5000), 1);
    char buffer[200];
    uint32_t from = 0;
    EXPECT_EQ(platform::socketReceiveFrom(listener, buffer, sizeof(buffer), &from, nullptr), 128);
    EXPECT_EQ(from, platform::LOOPBACK_ADDRESS);

    // A datagram longer than the buffer answers its whole length, so callers can refuse it.
    const std::string longer(300, 'c');
    ASSERT_EQ(platform::socketSendTo(sender, longer.data(), 300, platform::LOOPBACK_ADDRESS, port), 300);
    ASSERT_EQ(platform::socketWaitReadable(listener, 5000), 1);
    // Only 128 bytes are offered for a datagram of 300, and the answer is still 300.
    EXPECT_EQ(platform::socketReceiveFrom(listener, buffer, 128, nullptr, nullptr), 300);
    // The unread 172 bytes are dropped with their datagram and do not show up as another one.
    EXPECT_EQ(platform::socketReceiveFrom(listener, buffer, 128, nullptr, nullptr), platform::SOCKET_WOULD_BLOCK);
    platform::socketClose(sender);
    platform::socketClose(listener);
}

TEST(PlatformSocket, ResolvesDottedTextAndRefusesEmptyNames)
{
    uint32_t address = 0;
    EXPECT_TRUE(platform::socketResolve("127.0.0.1", &address));
    EXPECT_EQ(address, platform::LOOPBACK_ADDRESS);
    EXPECT_TRUE(platform::socketResolve("10.1.2.3", &address));
    // The first number sits in the highest byte: 10, 1, 2, 3 become 0x0A, 0x01, 0x02, 0x03.
    EXPECT_EQ(address, 0x0A010203u);
    EXPECT_FALSE(platform::socketResolve("", &address));
    EXPECT_FALSE(platform::socketResolve(nullptr, &address));
}

TEST(PlatformSocket, BroadcastAddressIsASettingThatDefaultsToTheLimitedBroadcast)
{
    const uint32_t before = platform::socketBroadcastAddress();
    platform::socketSetBroadcastAddress(0x7FFFFFFF);
    EXPECT_EQ(platform::socketBroadcastAddress(), 0x7FFFFFFFu);
    // The setting outlives the test, so it is put back. The check of the default below relies on
    // other tests doing the same.
    platform::socketSetBroadcastAddress(before);
    EXPECT_EQ(before, platform::BROADCAST_ADDRESS);
}

TEST(PlatformSocket, SelectReportsAClosedDescriptorAsFailedAndTakesHighNumbers)
{
    // Descriptors above FD_SETSIZE are fine: the readiness call is not bound by their numbers.
    const int s = platform::socketCreateUdp();
    ASSERT_TRUE(platform::socketBind(s, platform::LOOPBACK_ADDRESS, 0));
    // The first entry is a bound UDP socket with nothing to read. The second uses 4000, a number
    // this test never opened.
    platform::tSocketPoll entries[2] = {{s, true, true, true, false, false, false},
                                        {4000, true, false, true, false, false, false}};
    // Counts entries with something to report, so the failed one is included beside the writable
    // one.
    EXPECT_EQ(platform::socketSelect(entries, 2, 0), 2);
    EXPECT_TRUE(entries[0].writable);
    EXPECT_FALSE(entries[0].readable);
    EXPECT_TRUE(entries[1].failed);
    EXPECT_EQ(platform::socketWaitReadable(4000, 0), -1);
    platform::socketClose(s);
}
