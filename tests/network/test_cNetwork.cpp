/*
 * Exercises the network service over loopback: which modes and listeners it refuses, how
 * connections settle or fail, and how frames cross it in both directions. A connection comes from
 * initConnection and moves on only through resolve, which sends queued messages and assembles
 * received bytes. The tests therefore count resolves where the amount of work per pass matters,
 * and pump until a state is reached where it does not. Once a connection has failed, the service
 * no longer selects on its socket, but messages assembled earlier can still be taken.
 */
#include "engine/network/cNetwork.h"
#include "engine/network/cNetworkConnection.h"
#include "networkTestSupport.h"
#include "support/cTestListener.h"

#include <random>

namespace {

std::vector<uint8_t> networkFrame(uint8_t channel, const std::vector<uint8_t>& payload)
{
    return messageFrame(channel, payload);
}

class NetworkService : public cNetworkTest {
protected:
    // A connection of the service to a fresh listener, settled and accepted.
    cNetworkConnection* connect()
    {
        cNetworkConnection* connection = network.initConnection("127.0.0.1", static_cast<uint16_t>(listener.port), 2);
        if (!connection)
            return nullptr;
        peer = listener.accept([&] { network.resolve(); });
        // Leaving the connecting state may mean success or failure, so a test that needs the link
        // up checks the state itself.
        pumpUntil([&] { return connection->getState() != cNetworkConnection::STATE_CONNECTING; },
                  [&] { network.resolve(); });
        return connection;
    }
    void resolve() { network.resolve(); }

    cNetwork network;
    cRawListener listener;
    cRawPeer peer;
};

} // namespace

TEST_F(NetworkService, OnlyTheReliableModeIsOffered)
{
    EXPECT_EQ(network.initConnection("127.0.0.1", 9010, 1), nullptr);
    EXPECT_TRUE(log.contains("mode != MODE_RELIABLE_NONAT Unimplemented!"));
    // The refused mode leaves no half-made connection behind in the service.
    EXPECT_EQ(network.getConnectionCount(), 0);
}

TEST_F(NetworkService, ListenersAreNotOfferedSoServersFindNone)
{
    EXPECT_FALSE(network.bind(nullptr, 9010));
    EXPECT_TRUE(log.contains("Binding 0.0.0.0:9010!"));
    EXPECT_TRUE(log.contains("socketListen for win32 unimplemented"));
    EXPECT_FALSE(network.registerServer(nullptr, 9010, nullptr));
    EXPECT_TRUE(log.contains("binded listener not found for 0.0.0.0:9010"));
    EXPECT_FALSE(network.registerServer("127.0.0.1", 9010, nullptr));
    EXPECT_TRUE(log.contains("binded listener not found for 127.0.0.1:9010"));
}

TEST_F(NetworkService, NothingToServeIsSaidAndAnswersTrue)
{
    EXPECT_TRUE(network.resolve());
    EXPECT_TRUE(log.contains("cNetwork resolve...Finished(no socket to select)"));
}

TEST_F(NetworkService, UnresolvableHostGivesAConnectionThatIsNeverPolled)
{
    cNetworkConnection* connection = network.initConnection("", 9010, 2);
    // A failed lookup still gives an object; the failure is told by its state, not by a null
    // pointer.
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->getState(), cNetworkConnection::STATE_INVALID_ADDRESS);
    EXPECT_TRUE(log.contains("gethostbyname failed"));
    network.resolve();
    EXPECT_TRUE(log.contains("(no socket to select)"));
    // Closing takes the connection out of the service but does not free it, so the test deletes it
    // afterwards.
    network.closeConnection(connection);
    delete connection;
}

TEST_F(NetworkService, RefusedConnectSettlesAsFailed)
{
    cTestClosedPort closed;
    cNetworkConnection* connection = network.initConnection("127.0.0.1", static_cast<uint16_t>(closed.port()), 2);
    ASSERT_NE(connection, nullptr);
    pumpUntil([&] { return connection->getState() == cNetworkConnection::STATE_FAILED; }, [&] { resolve(); }, 20);
    EXPECT_EQ(connection->getState(), cNetworkConnection::STATE_FAILED);
    // Cleared so that the line looked for next can come only from the resolve below.
    log.lines.clear();
    network.resolve();
    EXPECT_TRUE(log.contains("(no socket to select)"));
    network.closeConnection(connection);
    delete connection;
}

TEST_F(NetworkService, QueuedMessagesLeaveOnePerResolveInQueueOrder)
{
    cNetworkConnection* connection = connect();
    ASSERT_NE(connection, nullptr);
    ASSERT_EQ(connection->getState(), cNetworkConnection::STATE_CONNECTED);
    connection->queueMessage(1, "first", 5);
    connection->queueMessage(2, "second", 6);
    connection->queueMessage(3, "third", 5);
    const std::vector<std::vector<uint8_t>> expected = {
        networkFrame(1, {'f', 'i', 'r', 's', 't'}), networkFrame(2, {'s', 'e', 'c', 'o', 'n', 'd'}), networkFrame(3, {'t', 'h', 'i', 'r', 'd'})};
    for (const auto& message : expected) {
        network.resolve();
        // The read gets an empty pump on purpose: a resolve in here would send the next message
        // and hide that one pass sends just one.
        EXPECT_EQ(peer.read(message.size(), [] {}), message);
        EXPECT_FALSE(peer.hasBytes());
    }
}

TEST_F(NetworkService, ATwentyByteMessageIsAssembledOverFourResolves)
{
    cNetworkConnection* connection = connect();
    ASSERT_NE(connection, nullptr);
    // 17 payload bytes and the 3-byte header make 20, and a pass reads at most 5. After three
    // passes 15 bytes are in and no message counts yet; the fourth completes it.
    peer.send(networkFrame(9, std::vector<uint8_t>(17, 'z')));
    // Waits on the socket itself, without a resolve, so that the passes counted below start from
    // the first byte.
    ASSERT_TRUE(pumpUntil([&] { return platform::socketWaitReadable(connection->socket, 0) == 1; }, [] {}));
    for (int i = 0; i < 3; ++i) {
        network.resolve();
        EXPECT_EQ(connection->countMessages(9), 0) << i;
    }
    network.resolve();
    EXPECT_EQ(connection->countMessages(9), 1);
    EXPECT_EQ(connection->getMessageSize(9), 17);
}

TEST_F(NetworkService, HungUpConnectionFailsOnceAndIsNoLongerPolled)
{
    cNetworkConnection* connection = connect();
    ASSERT_NE(connection, nullptr);
    // Replacing the accepted peer with an empty one closes its socket, which the service sees as a
    // hangup.
    peer = cRawPeer();
    ASSERT_TRUE(pumpUntil([&] { return connection->getState() == cNetworkConnection::STATE_FAILED; }, [&] { resolve(); }));
    EXPECT_EQ(log.count("Connection hangup!"), 1);
    log.lines.clear();
    for (int i = 0; i < 3; ++i)
        network.resolve();
    EXPECT_EQ(log.count("Connection hangup!"), 0);
    EXPECT_EQ(log.count("(no socket to select)"), 3);
}

TEST_F(NetworkService, GarbageSizeDropsTheConnectionWithALine)
{
    cNetworkConnection* connection = connect();
    ASSERT_NE(connection, nullptr);
    std::vector<uint8_t> stream = networkFrame(1, {'o', 'k'});
    // The size field says 2, less than the 3-byte header, so no frame can start here. The five
    // bytes of the "ok" frame come before it and still give their message.
    stream.insert(stream.end(), {2, 0, 1, 0xAA, 0xBB});
    peer.send(stream);
    ASSERT_TRUE(pumpUntil([&] { return connection->getState() == cNetworkConnection::STATE_FAILED; }, [&] { resolve(); }));
    EXPECT_TRUE(log.contains("Connection dropped"));
    EXPECT_EQ(connection->countMessages(1), 1);
}

TEST_F(NetworkService, PartlySentMessagesKeepTheirRestAndTheStreamStaysWhole)
{
    cNetworkConnection* connection = connect();
    ASSERT_NE(connection, nullptr);
    // A small send buffer and a peer that does not read at first: sends come out short.
    ASSERT_TRUE(platform::socketSetSendBufferSize(connection->socket, 4096));
    // A hundred frames of 60003 bytes are about 6 MB, far beyond the 4096-byte send buffer asked
    // for above.
    constexpr int kMessages = 100;
    constexpr size_t kPayload = 60000;
    for (int m = 0; m < kMessages; ++m) {
        std::vector<uint8_t> payload(kPayload);
        // Each message starts its byte pattern 31 further on, modulo 256, so lost, repeated or
        // swapped bytes show up: message 9 starts at 279 - 256 = 23.
        for (size_t i = 0; i < kPayload; ++i)
            payload[i] = static_cast<uint8_t>(m * 31 + i);
        connection->queueMessage(static_cast<uint8_t>(m), payload.data(), static_cast<uint16_t>(payload.size()));
    }
    // A pass finishes at most one message, so twenty passes cannot empty a queue of a hundred.
    for (int i = 0; i < 20; ++i)
        network.resolve();
    ASSERT_TRUE(connection->hasPending());

    const std::vector<uint8_t> received = peer.read(kMessages * (kPayload + 3), [&] { resolve(); });
    ASSERT_EQ(received.size(), kMessages * (kPayload + 3));
    size_t at = 0;
    for (int m = 0; m < kMessages; ++m) {
        // The size is rebuilt low byte first: 60003 arrives as 99 and 234, and 99 + 234 * 256 =
        // 60003.
        ASSERT_EQ(received[at] | received[at + 1] << 8, static_cast<int>(kPayload + 3)) << m;
        ASSERT_EQ(received[at + 2], static_cast<uint8_t>(m)) << m;
        for (size_t i = 0; i < kPayload; ++i)
            ASSERT_EQ(received[at + 3 + i], static_cast<uint8_t>(m * 31 + i)) << m << " " << i;
        at += kPayload + 3;
    }
    EXPECT_FALSE(connection->hasPending());
}

TEST_F(NetworkService, RandomFramesArriveWholeAndGarbageAfterThemDropsTheLink)
{
    cNetworkConnection* connection = connect();
    ASSERT_NE(connection, nullptr);
    // A fixed seed gives the same frames in each run, so a failure can be repeated.
    std::mt19937 random(11);
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint8_t> stream;
    for (int m = 0; m < 60; ++m) {
        // Lengths run from 0 to 39, so frames without any payload can occur too.
        std::vector<uint8_t> payload(random() % 40);
        for (uint8_t& b : payload)
            b = static_cast<uint8_t>(random());
        const auto bytes = networkFrame(5, payload);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        sent.push_back(payload);
    }
    // Then a size of 1 and random bytes: nothing of them may be read as a message.
    stream.insert(stream.end(), {1, 0});
    for (int i = 0; i < 50; ++i)
        stream.push_back(static_cast<uint8_t>(random()));
    peer.send(stream);
    ASSERT_TRUE(pumpUntil([&] { return connection->getState() == cNetworkConnection::STATE_FAILED; }, [&] { resolve(); },
                          20000));
    // The count is checked before taking, because a message size of 0 can mean an empty message as
    // well as no message.
    ASSERT_EQ(connection->countMessages(5), sent.size());
    for (const auto& payload : sent) {
        std::vector<uint8_t> got(connection->getMessageSize(5));
        connection->takeMessage(5, got.data());
        EXPECT_EQ(got, payload);
    }
}
