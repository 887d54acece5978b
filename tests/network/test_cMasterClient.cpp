/*
 * Drives the master client over a loopback socket against a raw server, checking the bytes it
 * sends and the state and log lines that replies cause, then calls the server classes with no
 * socket at all. Data moves when the network service is resolved, so waits on the peer or on a
 * state are given a lambda that resolves it. The client tests connect first, then log in, then
 * look at the accepted peer or answer through it.
 */
#include "engine/network/cMasterClient.h"
#include "engine/network/cMasterServer.h"
#include "engine/network/cNatCheckServer.h"
#include "engine/network/cNetwork.h"
#include "engine/network/cNetworkConnection.h"
#include "engine/network/cSlaveServer.h"
#include "engine/network/networkModule.h"
#include "networkTestSupport.h"

namespace {

// A frame starts with a two-byte size, low byte first and counting the three header bytes, then
// the channel: "LOGOk" on channel 1 begins 8, 0, 1.
std::vector<uint8_t> masterFrame(uint8_t channel, const std::string& payload)
{
    return messageFrame(channel, payload);
}

// The master client on the network service of the installed module, against a raw server.
class MasterClient : public cNetworkTest {
protected:
    MasterClient()
    {
        // The module must be installed before the kernel is asked for its classes. The listener
        // already has its port here, since members are built before this body runs.
        installNetworkModule();
        network = kernel.getInstance<cNetwork>(ClassID::NETWORK_NETWORK);
        client = kernel.create<cMasterClient>(ClassID::NETWORK_MASTERCLIENT);
        client->setPort(static_cast<uint16_t>(listener.port));
    }
    ~MasterClient() override
    {
        delete client;
        uninstallNetworkModule();
    }
    void resolve() { network->resolve(); }
    void connect()
    {
        client->connect("127.0.0.1");
        server = listener.accept([&] { resolve(); });
        // An accepted peer proves only the server's side of the link; the client's own state
        // follows in a resolve, so pumping goes on until it changes.
        pumpUntil([&] { return client->getConnectionState() == cNetworkConnection::STATE_CONNECTED; },
                  [&] { resolve(); });
    }

    cNetwork* network;
    cMasterClient* client;
    cRawListener listener;
    cRawPeer server;
};

} // namespace

TEST_F(MasterClient, LoginGoesOutAsOneChannelOneFrame)
{
    connect();
    ASSERT_EQ(client->getConnectionState(), cNetworkConnection::STATE_CONNECTED);
    client->login("ab", "xyz");
    EXPECT_EQ(client->getLoginState(), cMasterClient::LOGIN_WAITING);
    EXPECT_TRUE(log.contains("Logging in ab"));
    // Size 13 is 3 header bytes, 3 for LOG, 1 + 2 for the name and 1 + 3 for the password. Each
    // text has its length in one byte before it and no zero after it.
    const std::vector<uint8_t> expected{13, 0, 1, 'L', 'O', 'G', 2, 'a', 'b', 3, 'x', 'y', 'z'};
    EXPECT_EQ(server.read(expected.size(), [&] { resolve(); }), expected);
}

TEST_F(MasterClient, RepliesSetTheLoginState)
{
    const struct {
        const char* reply;
        int state;
        bool success;
        bool assertion;
    } cases[] = {
        {"LOGOk", cMasterClient::LOGIN_OK, true, false},
        {"LOGErr", cMasterClient::LOGIN_FAILED, false, false},
        {"LOGMaybe", cMasterClient::LOGIN_WAITING, false, true},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        connect();
        client->login("ab", "xyz");
        server.read(13, [&] { resolve(); });
        server.send(masterFrame(1, c.reply));
        // An unknown reply leaves the state at waiting, so the assertion line is the second way
        // out of this wait.
        pumpUntil([&] { return client->getLoginState() != cMasterClient::LOGIN_WAITING || log.contains("ASSERT"); },
                  [&] { resolve(); });
        EXPECT_EQ(client->getLoginState(), c.state) << c.reply;
        EXPECT_EQ(log.contains("Login successful!"), c.success) << c.reply;
        EXPECT_EQ(log.contains("ASSERT FAILED"), c.assertion) << c.reply;
        // Back in the open state, the same client can connect again in the next round.
        client->disconnect();
        EXPECT_EQ(client->getConnectionState(), cNetworkConnection::STATE_OPEN);
    }
}

TEST_F(MasterClient, OverlongNamesAreRefusedAndNothingIsSent)
{
    connect();
    // One character more than the 255 a one-byte length can express.
    const std::string longText(256, 'n');
    client->login(longText.c_str(), "pw");
    EXPECT_TRUE(log.contains("accountName too long " + longText));
    client->login("ab", longText.c_str());
    EXPECT_TRUE(log.contains("password too long " + longText));
    EXPECT_EQ(client->getLoginState(), cMasterClient::LOGIN_FAILED);
    for (int i = 0; i < 5; ++i)
        resolve();
    EXPECT_FALSE(server.hasBytes());
}

TEST_F(MasterClient, MasterServerCannotStartWithoutListenersAndLogsWhatArrives)
{
    cMasterServer* server = kernel.create<cMasterServer>(ClassID::NETWORK_MASTERSERVER);
    EXPECT_FALSE(server->startServer("127.0.0.1", 9010));
    EXPECT_EQ(server->getState(), INetworkServer::STATE_START_FAILED);
    server->stopServer();
    EXPECT_EQ(server->getState(), INetworkServer::STATE_STOPPED);
    server->removeConnection(nullptr);
    EXPECT_TRUE(log.contains("cMasterServer::removeConnection unimplemented!"));

    cNetworkConnection connection;
    // The literal is split because a hex escape takes in all hex digits after it, and a and b are
    // hex digits.
    const auto bytes = masterFrame(1, "LOG\x02" "ab");
    ASSERT_TRUE(connection.assemble(bytes.data(), static_cast<int>(bytes.size())));
    server->addConnection(&connection);
    EXPECT_TRUE(server->resolve());
    EXPECT_TRUE(log.contains("Received:LOG\\x02" "ab"));
    EXPECT_EQ(connection.countMessages(1), 0);
    delete server;
}

TEST_F(MasterClient, StubServersReportTheyDoNothing)
{
    cSlaveServer slave;
    cNatCheckServer natCheck;
    EXPECT_TRUE(slave.resolve());
    EXPECT_TRUE(natCheck.resolve());
    slave.addConnection(nullptr);
    natCheck.removeConnection(nullptr);
    EXPECT_EQ(slave.getState(), 3);
    EXPECT_EQ(natCheck.getState(), 3);
    for (const char* text : {"cSlaveServer::resolve unimplemented!", "cNatCheckServer::resolve unimplemented!",
                             "cSlaveServer::addConnection unimplemented!", "cNatCheckServer::removeConnection unimplemented!"})
        EXPECT_TRUE(log.contains(text)) << text;
}
