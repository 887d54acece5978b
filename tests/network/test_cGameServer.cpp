#include "engine/kernel/kvRandom.h"
#include "engine/network/cGameServer.h"
#include "networkTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr uint32_t FIRST = cGameServer::FIRST_FRAMING_WORD;

uint32_t loopback(int last)
{
    return 0x7F000000u | static_cast<uint32_t>(last);
}

std::vector<uint8_t> package(uint32_t type, const std::vector<uint8_t>& payload, uint32_t trailing, uint32_t first = FIRST)
{
    std::vector<uint8_t> bytes;
    putWord(bytes, first);
    putWord(bytes, type);
    putWord(bytes, static_cast<uint32_t>(12 + payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    putWord(bytes, trailing);
    return bytes;
}

// The counter and that many numbered entries, as the server lists users into.
void addUserList(cTestEnvironment& environment, const std::string& counter, const std::string& entry, int entries)
{
    environment.addInt(counter);
    for (int i = 0; i < entries; ++i)
        environment.addInt(entry + std::to_string(i));
}

std::vector<uint8_t> wordBytes(uint32_t value)
{
    std::vector<uint8_t> bytes;
    putWord(bytes, value);
    return bytes;
}

// The game servers of a test on ports of their own. Announcements of a host go to a port this
// test holds, so no other test running at the same time hears them.
class GameServer : public cNetworkTest {
protected:
    GameServer()
    {
        EXPECT_EQ(platform::socketBroadcastAddress(), 0x7FFFFFFFu);
        announcementSink = platform::socketCreateUdp();
        platform::socketBind(announcementSink, platform::ANY_ADDRESS, 0);
        platform::socketSetNonBlocking(announcementSink);
        host.setVerbosity(2);
        client.setVerbosity(2);
    }
    ~GameServer() override { platform::socketClose(announcementSink); }

    void startHost(const char* name = "Alpha")
    {
        host.setPorts(platform::socketLocalPort(announcementSink), 0, 0);
        host.hostLanServer(name);
        ASSERT_TRUE(host.isServer());
        ASSERT_NE(host.getTcpPort(), 0);
    }
    void resolveBoth()
    {
        host.resolve();
        client.resolve();
    }
    // The host and the clients that joined it through joinClients.
    void resolveHost()
    {
        host.resolve();
        for (cGameServer* joined : clients)
            joined->resolve();
    }

    // The client and a second one join the host from 127.0.0.2 and 127.0.0.3, as two machines.
    void joinClients()
    {
        second.setVerbosity(2);
        clients = {&client, &second};
        for (size_t c = 0; c < clients.size(); ++c) {
            clients[c]->setPorts(0, host.getTcpPort(), host.getUdpPort());
            clients[c]->setLocalAddress(loopback(2 + static_cast<int>(c)));
            clients[c]->connectToHost("127.0.0.1");
            ASSERT_EQ(clients[c]->getUserCount(), 1);
        }
        ASSERT_TRUE(pumpUntil([&] { return client.getLocalUserId() == 1 && second.getLocalUserId() == 2; },
                              [&] { resolveHost(); }));
    }

    // A raw client from 127.0.0.<last> that has read its welcome and, unless told otherwise,
    // answered it as a client says hello; answers the link's lfb.
    cRawPeer joinRaw(int last, uint32_t* lfb = nullptr, uint8_t* userId = nullptr, int receiveBuffer = 0,
                     bool hello = true)
    {
        cRawPeer peer = cRawPeer::connectFrom(loopback(last), host.getTcpPort(), receiveBuffer);
        EXPECT_TRUE(peer.valid());
        const std::vector<uint8_t> welcome = peer.read(28, [&] { resolveHost(); });
        EXPECT_EQ(welcome.size(), 28u);
        if (welcome.size() == 28) {
            if (lfb)
                *lfb = wordAt(welcome, 16);
            if (userId)
                *userId = welcome[20];
            if (hello)
                peer.send(package(3, {}, wordAt(welcome, 16)));
        }
        return peer;
    }

    int announcementSink;
    cGameServer host;
    cGameServer client;
    cGameServer second;
    std::vector<cGameServer*> clients;
};

std::vector<std::string> takePackages(cGameServer& server)
{
    std::vector<std::string> packages;
    while (server.hasPackage()) {
        std::string payload(static_cast<size_t>(server.getPackageSize()), '\0');
        server.popPackage(payload.data());
        packages.push_back(payload);
    }
    return packages;
}

void sendText(cGameServer& server, const std::string& text, bool viaTcp)
{
    server.sendToAllUsers(text.data(), static_cast<int>(text.size()), viaTcp ? 1 : 0);
}

// Each client and the host exchange one package each way by either protocol, and nothing else
// arrives anywhere.
void expectOwnDataExchanged(cGameServer& host, cGameServer& first, cGameServer& second,
                            const std::function<void()>& resolveAll, const std::string& tag)
{
    for (bool viaTcp : {true, false}) {
        const std::string kind = tag + (viaTcp ? " tcp" : " udp");
        // The second client speaks first.
        sendText(second, kind + " from 2", viaTcp);
        resolveAll();
        sendText(first, kind + " from 1", viaTcp);
        std::vector<std::string> atHost;
        ASSERT_TRUE(pumpUntil(
            [&] {
                for (const std::string& p : takePackages(host))
                    atHost.push_back(p);
                return atHost.size() >= 2;
            },
            resolveAll))
            << kind;
        std::sort(atHost.begin(), atHost.end());
        EXPECT_EQ(atHost, (std::vector<std::string>{kind + " from 1", kind + " from 2"}));

        sendText(host, kind + " from host", viaTcp);
        std::vector<std::string> atFirst, atSecond;
        ASSERT_TRUE(pumpUntil(
            [&] {
                for (const std::string& p : takePackages(first))
                    atFirst.push_back(p);
                for (const std::string& p : takePackages(second))
                    atSecond.push_back(p);
                return !atFirst.empty() && !atSecond.empty();
            },
            resolveAll))
            << kind;
        for (int i = 0; i < 20; ++i)
            resolveAll();
        EXPECT_EQ(atFirst, std::vector<std::string>{kind + " from host"}) << kind;
        EXPECT_EQ(atSecond, std::vector<std::string>{kind + " from host"}) << kind;
        EXPECT_TRUE(takePackages(first).empty() && takePackages(second).empty() && takePackages(host).empty());
    }
}

} // namespace

TEST_F(GameServer, HostAndClientFindEachOtherJoinAndTalk)
{
    cTestEnvironment serverList;
    serverList.addInt("nMultiplayerServer").addText("server0_Name").addText("server1_Name");
    cTestEnvironment hostLeft, clientLeft;
    hostLeft.addInt("nDisconnectedUsers").addInt("disconnectedUser0");
    clientLeft.addInt("nDisconnectedUsers").addInt("disconnectedUser0");
    host.setDisconnectedUsersEnvironment(&hostLeft);
    client.setDisconnectedUsersEnvironment(&clientLeft);
    client.setServerListEnvironment(&serverList, 2);

    // The client listens for announcements; the host announces to the port it chose.
    client.setPorts(0, 0, 0);
    client.connectToHost("255.255.255.255");
    ASSERT_NE(client.getDiscoveryPort(), 0);
    host.setPorts(client.getDiscoveryPort(), 0, 0);
    host.hostLanServer("Alpha");
    clock.advance(0.6f);
    host.resolve();
    clock.advance(0.0f);
    ASSERT_TRUE(pumpUntil([&] { return serverList.intValue("nMultiplayerServer") == 1; }, [&] { client.resolve(); }));
    EXPECT_EQ(serverList.text("server0_Name"), "Alpha");
    EXPECT_EQ(serverList.text("server1_Name"), "");
    EXPECT_TRUE(log.contains("Broadcast message recieved <Kovrane broadcast message! Alpha>"));

    // Joining: the host welcomes, the client answers.
    client.setPorts(client.getDiscoveryPort(), host.getTcpPort(), host.getUdpPort());
    client.connectToServer("Alpha");
    ASSERT_EQ(client.getUserCount(), 1);
    EXPECT_TRUE(log.contains("Successfully connected to: <127.0.0.1>"));
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Welcome recivied recieved \"127.0.0.1\""); }, [&] { resolveBoth(); }));
    EXPECT_EQ(client.getLocalUserId(), 1);
    EXPECT_EQ(host.getLocalUserId(), 0);
    EXPECT_EQ(host.getUserId(0), 1);
    EXPECT_EQ(client.getUserId(0), 0);
    EXPECT_FALSE(log.contains("does not match"));

    // User data both ways.
    const std::string fromHost = "state of the race", fromClient = "my car";
    host.sendToAllUsers(fromHost.data(), static_cast<int>(fromHost.size()), 1);
    client.sendToAllUsers(fromClient.data(), static_cast<int>(fromClient.size()), 1);
    ASSERT_TRUE(pumpUntil([&] { return host.hasPackage() && client.hasPackage(); }, [&] { resolveBoth(); }));
    std::string got(static_cast<size_t>(client.getPackageSize()), '\0');
    client.popPackage(got.data());
    EXPECT_EQ(got, fromHost);
    got.assign(static_cast<size_t>(host.getPackageSize()), '\0');
    host.popPackage(got.data());
    EXPECT_EQ(got, fromClient);
    EXPECT_FALSE(host.hasPackage());

    // Pings: after 3 s both ping; the answers arrive a quarter second later on this clock.
    for (int i = 0; i < 3; ++i) {
        clock.advance(1.1f);
        resolveBoth();
    }
    clock.advance(0.25f);
    clock.delta = 0.0f;
    ASSERT_TRUE(pumpUntil([&] { return host.getUserPing(0) > 0.0f && client.getUserPing(0) > 0.0f; },
                          [&] { resolveBoth(); }));
    EXPECT_NEAR(host.getUserPing(0), 0.25f, 1e-3f);
    EXPECT_NEAR(client.getUserPing(0), 0.25f, 1e-3f);
    EXPECT_FALSE(log.contains("does not match"));

    // Leaving: the client tells the host, both list the other as gone.
    client.disconnect("Alpha");
    EXPECT_EQ(client.getUserCount(), 0);
    EXPECT_EQ(clientLeft.intValue("nDisconnectedUsers"), 1);
    EXPECT_EQ(clientLeft.intValue("disconnectedUser0"), 0);
    ASSERT_TRUE(pumpUntil([&] { return host.getUserCount() == 0; }, [&] { resolveHost(); }));
    EXPECT_EQ(hostLeft.intValue("nDisconnectedUsers"), 1);
    EXPECT_EQ(hostLeft.intValue("disconnectedUser0"), 1);
}

TEST_F(GameServer, HostSendsEveryPackageWithItsExactBytes)
{
    startHost();
    uint32_t lfb = 0;
    cRawPeer peer = cRawPeer::connectFrom(loopback(1), host.getTcpPort());
    ASSERT_TRUE(peer.valid());
    const std::vector<uint8_t> welcome = peer.read(28, [&] { resolveHost(); });
    ASSERT_EQ(welcome.size(), 28u);
    lfb = wordAt(welcome, 24);
    EXPECT_NE(lfb, cGameServer::NO_FRAMING_WORD);
    EXPECT_EQ(welcome, package(2, [&] {
                  std::vector<uint8_t> payload = wordBytes(FIRST);
                  putWord(payload, lfb);
                  putWord(payload, 0 * 256 + 1);
                  return payload;
              }(), lfb));
    EXPECT_TRUE(log.contains("Client \"127.0.0.1\" successfully connected!"));
    // The log shows the word as the signed number it prints.
    EXPECT_TRUE(log.contains("generated lfb:" + std::to_string(static_cast<int32_t>(lfb))));

    // Welcome answer, ping, user data from the client side.
    peer.send(package(3, {}, lfb));
    peer.send(package(0, wordBytes(floatWord(2.5f)), lfb));
    EXPECT_EQ(peer.read(20, [&] { resolveHost(); }), package(1, wordBytes(floatWord(2.5f)), lfb));
    EXPECT_TRUE(log.contains("Welcome recivied recieved \"127.0.0.1\""));
    const std::vector<uint8_t> data(20, 0x5A);
    peer.send(package(5, data, lfb));
    ASSERT_TRUE(pumpUntil([&] { return host.hasPackage(); }, [&] { resolveHost(); }));
    EXPECT_EQ(host.getPackageSize(), 20);
    EXPECT_TRUE(log.contains("userData recieved <20> Queue length <1>"));
    EXPECT_FALSE(log.contains("does not match"));

    // A wrong trailing word is reported, and the package still counts.
    peer.send(package(5, data, lfb + 1));
    ASSERT_TRUE(pumpUntil([&] { return log.contains("userData recieved <20> Queue length <2>"); }, [&] { resolveHost(); }));
    EXPECT_TRUE(log.contains("lfb does not match <" + std::to_string(static_cast<int32_t>(lfb + 1)) + "> <" +
                             std::to_string(static_cast<int32_t>(lfb)) + ">"));

    // User data and the host's own ping.
    host.sendToAllUsers(data.data(), 20, 1);
    EXPECT_EQ(peer.read(36, [&] { resolveHost(); }), package(5, data, lfb));
    for (int i = 0; i < 3; ++i) {
        clock.advance(1.1f);
        resolveHost();
    }
    EXPECT_EQ(peer.read(20, [] {}), package(0, wordBytes(floatWord(clock.now)), lfb));

    // Dropping the user: a disconnect package with the host's id, then the stream ends.
    host.disconnectUser("127.0.0.1");
    EXPECT_EQ(peer.read(17, [] {}), package(4, {0}, lfb));
    EXPECT_TRUE(peer.waitClosed([] {}));
    EXPECT_EQ(host.getUserCount(), 0);
}

// A link's word comes from the system's unpredictable source, not from the engine's generator,
// whose draws anyone can repeat: two hosts whose generators stand at the same place give their
// first clients different words.
TEST_F(GameServer, LinkWordsDoNotFollowTheEnginesGenerator)
{
    uint32_t words[2] = {};
    for (uint32_t& word : words) {
        cGameServer other;
        other.setPorts(platform::socketLocalPort(announcementSink), 0, 0);
        other.hostLanServer("Beta");
        kvSrand(1);
        cRawPeer peer = cRawPeer::connectFrom(loopback(2), other.getTcpPort());
        const std::vector<uint8_t> welcome = peer.read(28, [&] { other.resolve(); });
        ASSERT_EQ(welcome.size(), 28u);
        word = wordAt(welcome, 16);
    }
    EXPECT_NE(words[0], words[1]);
}

TEST_F(GameServer, ClientAnswersAWelcomeOnceAndEndsEarlierPackagesWithTheEmptyWord)
{
    cRawListener rawHost;
    const int rawUdp = platform::socketCreateUdp();
    ASSERT_TRUE(platform::socketBind(rawUdp, platform::LOOPBACK_ADDRESS, 0));
    client.setPorts(0, rawHost.port, platform::socketLocalPort(rawUdp));
    client.connectToHost("127.0.0.1");
    ASSERT_EQ(client.getUserCount(), 1);
    cRawPeer peer = rawHost.accept([] {});
    EXPECT_EQ(client.getLocalUserId(), 255);

    const std::vector<uint8_t> early{1, 2, 3};
    client.sendToAllUsers(early.data(), 3, 1);
    EXPECT_EQ(peer.read(19, [&] { client.resolve(); }), package(5, early, 0xFFFFFFFF));

    std::vector<uint8_t> payload = wordBytes(FIRST);
    putWord(payload, 1234);
    putWord(payload, 0 * 256 + 3);
    peer.send(package(2, payload, 1234));
    EXPECT_EQ(peer.read(16, [&] { client.resolve(); }), package(3, {}, 1234));
    EXPECT_EQ(client.getLocalUserId(), 3);
    EXPECT_TRUE(log.contains("Welcome recieved \"127.0.0.1\" ffb: <180150000> lfb: <1234> UserID: <3>"));

    // The same welcome again changes nothing and is not answered.
    peer.send(package(2, payload, 1234));
    for (int i = 0; i < 20; ++i)
        client.resolve();
    EXPECT_FALSE(peer.hasBytes());
    EXPECT_EQ(log.count("Welcome recieved"), 1);
    platform::socketClose(rawUdp);
}

TEST_F(GameServer, AnnouncementIsPaddedWithZerosAndSentEverySixTenths)
{
    // A longer name first: nothing of it may linger after the shorter one.
    startHost("AlphaBetaGammaDeltaEpsilon");
    host.hostLanServer("Alpha");
    EXPECT_TRUE(log.contains("Broadcast socket already created!"));
    clock.advance(0.5f);
    host.resolve();
    EXPECT_EQ(platform::socketWaitReadable(announcementSink, 0), 0);
    clock.advance(0.5f);
    host.resolve();
    ASSERT_EQ(platform::socketWaitReadable(announcementSink, 5000), 1);
    char datagram[200];
    ASSERT_EQ(platform::socketReceiveFrom(announcementSink, datagram, sizeof(datagram), nullptr, nullptr), 128);
    std::string expected = "Kovrane broadcast message! Alpha";
    expected.resize(128, '\0');
    EXPECT_EQ(std::string(datagram, 128), expected);
    // The timer starts again from zero.
    clock.advance(0.5f);
    host.resolve();
    EXPECT_EQ(platform::socketWaitReadable(announcementSink, 0), 0);
}

TEST_F(GameServer, OnlyWholeAnnouncementsWithThePrefixListAServer)
{
    cTestEnvironment serverList;
    serverList.addInt("nMultiplayerServer").addText("server0_Name");
    client.setServerListEnvironment(&serverList, 1);
    client.setPorts(0, 0, 0);
    client.connectToHost("255.255.255.255");
    const int sender = platform::socketCreateUdp();

    auto datagram = [](const std::string& text, size_t size, char fill) {
        std::string bytes = text;
        bytes.resize(size, fill);
        return bytes;
    };
    const std::string refused[] = {
        datagram("Kovrane broadcast message! Short", 127, '\0'),
        datagram("Kovrane broadcast message! Long", 129, '\0'),
        datagram("Other broadcast message! Beta", 128, '\0'),
        datagram("Kovrane broadcast message!", 128, '\0'),
    };
    for (const std::string& bytes : refused) {
        ASSERT_EQ(platform::socketSendTo(sender, bytes.data(), static_cast<int>(bytes.size()), platform::LOOPBACK_ADDRESS,
                                         client.getDiscoveryPort()),
                  static_cast<int>(bytes.size()));
        for (int i = 0; i < 5; ++i)
            client.resolve();
        EXPECT_EQ(serverList.intValue("nMultiplayerServer"), 0) << bytes.substr(0, 40);
    }

    // No terminator at all: read from a terminated copy, the name cut to 31 characters.
    const std::string unterminated = datagram("Kovrane broadcast message! ", 128, 'N');
    platform::socketSendTo(sender, unterminated.data(), 128, platform::LOOPBACK_ADDRESS, client.getDiscoveryPort());
    ASSERT_TRUE(pumpUntil([&] { return serverList.intValue("nMultiplayerServer") == 1; }, [&] { client.resolve(); }));
    EXPECT_EQ(serverList.text("server0_Name"), std::string(31, 'N'));
    platform::socketClose(sender);
}

TEST_F(GameServer, ListedServersExpireUnlessHeardAgain)
{
    cTestEnvironment serverList;
    serverList.addInt("nMultiplayerServer").addText("server0_Name").addText("server1_Name");
    client.setServerListEnvironment(&serverList, 2);
    client.addServer("Alpha", 0x0A000001);
    client.addServer("Beta", 0x0A000002);
    EXPECT_EQ(serverList.intValue("nMultiplayerServer"), 2);

    // 16.2 s after first heard; Beta is heard again after 2 s and gets 15.6 s from then.
    clock.advance(2.0f);
    client.resolve();
    client.addServer("Beta again", 0x0A000002);
    for (int i = 0; i < 7; ++i) {
        clock.advance(2.0f);
        client.resolve();
    }
    EXPECT_EQ(serverList.intValue("nMultiplayerServer"), 2);
    clock.advance(0.3f);
    client.resolve();
    EXPECT_EQ(serverList.intValue("nMultiplayerServer"), 1);
    // Heard again under another name: the entry takes the newest.
    EXPECT_EQ(serverList.text("server0_Name"), "Beta again");
    EXPECT_EQ(serverList.text("server1_Name"), "");
    clock.advance(1.4f);
    client.resolve();
    EXPECT_EQ(serverList.intValue("nMultiplayerServer"), 0);

    // A frame longer than 2 s ends every entry at once.
    client.addServer("Alpha", 0x0A000001);
    client.addServer("Beta", 0x0A000002);
    clock.advance(3.0f);
    client.resolve();
    EXPECT_EQ(serverList.intValue("nMultiplayerServer"), 0);
}

// A host ends and another starts at the same address before the list lets the first one go: the
// list names the new host at once, with no second entry, and joining that name joins it.
TEST_F(GameServer, ANewHostAtAKnownAddressIsListedUnderItsOwnName)
{
    cTestEnvironment serverList;
    serverList.addInt("nMultiplayerServer").addText("server0_Name").addText("server1_Name");
    client.setServerListEnvironment(&serverList, 2);
    client.setPorts(0, 0, 0);
    client.connectToHost("255.255.255.255");
    auto heardAs = [&](const char* name) {
        return pumpUntil([&] { return serverList.text("server0_Name") == name; }, [&] {
            clock.advance(0.6f);
            host.resolve();
            client.resolve();
        });
    };
    host.setPorts(client.getDiscoveryPort(), 0, 0);
    host.hostLanServer("ALDER");
    ASSERT_TRUE(heardAs("ALDER")) << log.all();
    const int tcpPort = host.getTcpPort(), udpPort = host.getUdpPort();
    host.killServer();

    // Within a second, the new host at the same address, on the same ports.
    cGameServer next;
    next.setVerbosity(2);
    next.setPorts(client.getDiscoveryPort(), tcpPort, udpPort);
    clock.advance(1.0f);
    client.resolve();
    next.hostLanServer("CEDAR");
    ASSERT_TRUE(next.isListening()) << log.all();
    ASSERT_TRUE(pumpUntil([&] { return serverList.text("server0_Name") == "CEDAR"; }, [&] {
        clock.advance(0.6f);
        next.resolve();
        client.resolve();
    })) << serverList.text("server0_Name") << "\n" << log.all();
    EXPECT_EQ(serverList.intValue("nMultiplayerServer"), 1);
    EXPECT_EQ(serverList.text("server1_Name"), "");
    EXPECT_TRUE(log.contains("Server at <127.0.0.1> is now <CEDAR>")) << log.all();

    client.setPorts(client.getDiscoveryPort(), tcpPort, udpPort);
    client.connectToServer("CEDAR");
    ASSERT_EQ(client.getUserCount(), 1) << log.all();
    ASSERT_TRUE(pumpUntil([&] { return client.getLocalUserId() == 1; }, [&] {
        next.resolve();
        client.resolve();
    })) << log.all();
    EXPECT_EQ(next.getUserCount(), 1);
    // The old name is no game any more.
    client.connectToServer("ALDER");
    EXPECT_EQ(client.getUserCount(), 1);
}

TEST_F(GameServer, ServerListPagesAndNamesByName)
{
    cTestEnvironment serverList;
    serverList.addInt("nMultiplayerServer").addText("server0_Name").addText("server1_Name").addText("server2_Name");
    client.setServerListEnvironment(&serverList, 3);
    for (uint32_t i = 0; i < 5; ++i)
        client.addServer(("S" + std::to_string(i)).c_str(), 0x0A000000u + i);
    int page = 2;
    client.setServerListPage(&page);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(serverList.intValue("nMultiplayerServer"), 2);
    EXPECT_EQ(serverList.text("server0_Name"), "S3");
    EXPECT_EQ(serverList.text("server1_Name"), "S4");
    EXPECT_EQ(serverList.text("server2_Name"), "");

    client.disconnect("Nobody");
    EXPECT_TRUE(log.contains("Failed to disconnect from <Nobody>"));
    client.connectToServer("s1");
    EXPECT_TRUE(log.contains("Failed to connect to <s1>"));
    // A name as a peer may announce it is logged escaped.
    client.connectToServer("EV\x1BIL\xFF");
    EXPECT_TRUE(log.contains("Failed to connect to <EV\\x1BIL\\xFF>")) << log.all();
    EXPECT_EQ(client.getUserCount(), 0);
}

// A machine whose frames last seconds takes in one pass all its host sent since its last one, as
// the host sends a package a frame: at 50 a pass it fell behind for good, each value older than
// the last. Every package goes at once, the small ones too.
TEST_F(GameServer, AMachineWhoseFramesAreLongReadsAllThatCameSinceItsLastFrame)
{
    startHost();
    joinClients();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 300; ++i) {
        const std::string text = "frame " + std::to_string(i);
        sendText(host, text, true);
        host.resolve();
    }
    ASSERT_EQ(host.getUserQueuedBytes(0), 0u);
    client.resolve();
    const std::vector<std::string> got = takePackages(client);
    ASSERT_EQ(got.size(), 300u);
    EXPECT_EQ(got.front(), "frame 0");
    EXPECT_EQ(got.back(), "frame 299");
}

TEST_F(GameServer, SixthClientIsNotAdded)
{
    startHost();
    cTestEnvironment joined;
    joined.addInt("nConnectedUsers");
    for (int i = 0; i < 6; ++i)
        joined.addInt("connectedUser" + std::to_string(i));
    host.setConnectedUsersEnvironment(&joined);
    std::vector<cRawPeer> peers;
    for (int i = 0; i < 5; ++i) {
        uint8_t id = 0;
        peers.push_back(joinRaw(2 + i, nullptr, &id));
        EXPECT_EQ(id, i + 1);
    }
    cRawPeer sixth = cRawPeer::connectFrom(loopback(7), host.getTcpPort());
    ASSERT_TRUE(sixth.valid());
    EXPECT_TRUE(sixth.waitClosed([&] { resolveHost(); }));
    EXPECT_EQ(host.getUserCount(), 5);
    EXPECT_TRUE(log.contains("User \"127.0.0.7\" refused: the server is full!"));
    EXPECT_FALSE(log.contains("already connected"));
    // The same address again is told apart from a full server.
    host.setMaxUsers(6);
    cRawPeer again = cRawPeer::connectFrom(loopback(2), host.getTcpPort());
    EXPECT_TRUE(again.waitClosed([&] { resolveHost(); }));
    EXPECT_TRUE(log.contains("User \"127.0.0.2\" already connected!"));
    EXPECT_EQ(joined.intValue("nConnectedUsers"), 5);
    EXPECT_EQ(joined.intValue("connectedUser4"), 5);
}

// A client the host does not take is told why before the link closes: a second one from an
// address already connected, or one that comes when the host takes nobody more (a race runs).
// A new attempt starts without the last answer.
TEST_F(GameServer, AClientTheHostDoesNotTakeIsToldWhy)
{
    startHost();
    joinClients();
    if (HasFatalFailure())
        return;
    cGameServer again;
    again.setVerbosity(2);
    again.setPorts(0, host.getTcpPort(), host.getUdpPort());
    again.setLocalAddress(loopback(2));
    again.connectToHost("127.0.0.1");
    ASSERT_TRUE(pumpUntil([&] { return again.getUserCount() == 0; }, [&] {
        resolveHost();
        again.resolve();
    })) << log.all();
    EXPECT_EQ(again.getRefusal(), IGameServer::REFUSED_ADDRESS_CONNECTED);
    EXPECT_TRUE(log.contains("<127.0.0.1> refused this machine: a player from this address is in its game")) << log.all();
    EXPECT_EQ(host.getUserCount(), 2) << "the first from that address stays";

    host.setMaxUsers(0);
    cGameServer late;
    late.setPorts(0, host.getTcpPort(), host.getUdpPort());
    late.setLocalAddress(loopback(7));
    late.connectToHost("127.0.0.1");
    ASSERT_TRUE(pumpUntil([&] { return late.getUserCount() == 0; }, [&] {
        resolveHost();
        late.resolve();
    })) << log.all();
    EXPECT_EQ(late.getRefusal(), IGameServer::REFUSED_FULL);

    host.setMaxUsers(5);
    late.connectToHost("127.0.0.1");
    EXPECT_EQ(late.getRefusal(), IGameServer::REFUSED_NOT);
    ASSERT_TRUE(pumpUntil([&] { return late.getLocalUserId() == 3; }, [&] {
        resolveHost();
        late.resolve();
    })) << log.all();
    EXPECT_EQ(late.getRefusal(), IGameServer::REFUSED_NOT);
}

TEST_F(GameServer, FirstClientTakesTheFirstLocalPlayersSlot)
{
    startHost();
    host.setNumberOfLocalUsers(2);
    EXPECT_TRUE(log.contains("DBG 2"));
    log.lines.clear();
    uint8_t id = 0;
    cRawPeer first = joinRaw(2, nullptr, &id);
    EXPECT_EQ(id, 1);
    // The two local players were placed again, in slots 2 and 3.
    EXPECT_TRUE(log.contains("DBG 3"));
    cRawPeer second = joinRaw(3, nullptr, &id);
    EXPECT_EQ(id, 2);
}

TEST_F(GameServer, SilentUserTimesOutAfterFifteenSeconds)
{
    startHost();
    cTestEnvironment timedOut;
    timedOut.addInt("nTimeoutUsers").addInt("timeoutUser0").addInt("timeoutUser1");
    host.setTimeoutUsersEnvironment(&timedOut);
    uint32_t lfb = 0;
    uint8_t talkingId = 0, silentId = 0;
    cRawPeer talking = joinRaw(2, &lfb, &talkingId);
    cRawPeer silent = joinRaw(3, nullptr, &silentId);

    for (int i = 0; i < 15; ++i) {
        clock.advance(1.0f);
        host.resolve();
    }
    EXPECT_EQ(host.getUserCount(), 2);
    // A stall here is no silence there: the peer whose ping came during a frame of 30 s is read
    // and stays; the one that sent nothing through it has been silent for 45 s and is out.
    talking.send(package(0, wordBytes(0x42C80000u), lfb));
    clock.advance(30.0f);
    host.resolve();
    ASSERT_EQ(host.getUserCount(), 1);
    EXPECT_EQ(host.getUserId(0), talkingId);
    EXPECT_EQ(timedOut.intValue("nTimeoutUsers"), 1);
    EXPECT_EQ(timedOut.intValue("timeoutUser0"), silentId);

    // Silent from here on: out 15 s after its ping by the clock, a long frame among them or not
    // (one once gave the peer its 15 s afresh).
    for (float frame : {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 3.0f, 1.0f, 1.0f}) {
        clock.advance(frame);
        host.resolve();
    }
    EXPECT_EQ(host.getUserCount(), 1);
    clock.advance(1.0f);
    host.resolve();
    EXPECT_EQ(host.getUserCount(), 0);
    EXPECT_TRUE(log.contains("<127.0.0.2> timeout"));
    EXPECT_EQ(timedOut.intValue("nTimeoutUsers"), 2);
    EXPECT_EQ(timedOut.intValue("timeoutUser1"), talkingId);
}

// A connection that does not answer its welcome holds its place a few seconds only, and leaves
// as one who left; a client that answered stays, and the place is free again.
TEST_F(GameServer, ConnectionsThatSayNoHelloAreClosedAfterAFewSeconds)
{
    startHost();
    cTestEnvironment left;
    left.addInt("nDisconnectedUsers").addInt("disconnectedUser0");
    host.setDisconnectedUsersEnvironment(&left);
    cRawPeer silent = joinRaw(2, nullptr, nullptr, 0, false);
    cRawPeer player = joinRaw(3);
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Welcome recivied recieved \"127.0.0.3\""); }, [&] { resolveHost(); }));
    for (int i = 0; i < 4; ++i) {
        clock.advance(1.0f);
        host.resolve();
    }
    EXPECT_EQ(host.getUserCount(), 2);
    clock.advance(1.5f);
    host.resolve();
    ASSERT_EQ(host.getUserCount(), 1);
    EXPECT_EQ(host.getUserId(0), 2);
    EXPECT_TRUE(log.contains("<127.0.0.2> dropped: no hello within 5 s")) << log.all();
    EXPECT_EQ(left.intValue("nDisconnectedUsers"), 1);
    EXPECT_EQ(left.intValue("disconnectedUser0"), 1);
    EXPECT_TRUE(silent.waitClosed([&] { resolveHost(); }));
    uint8_t id = 0;
    cRawPeer next = joinRaw(4, nullptr, &id);
    EXPECT_EQ(id, 1);
}

// Connections from eight machines that never answer their welcome keep arriving, 200 of them over
// five seconds, while a player joins: it waits for a place behind those that came before it, each
// place going to the next that waits once its silent holder has had its grace; it is welcomed,
// answers, and keeps its place while the flood goes on and after.
TEST_F(GameServer, APlayerJoinsWhileSilentConnectionsFloodTheHost)
{
    startHost();
    host.setMaxUsers(4);
    cTestEnvironment left;
    addUserList(left, "nDisconnectedUsers", "disconnectedUser", 250);
    host.setDisconnectedUsersEnvironment(&left);
    client.setPorts(0, host.getTcpPort(), host.getUdpPort());
    client.setLocalAddress(loopback(99));
    std::vector<int> flood;
    float joinedAt = -1.0f, welcomedAt = -1.0f;
    auto resolveAll = [&] {
        clock.advance(0.1f);
        host.resolve();
        if (client.getUserCount() > 0)
            client.resolve();
        if (welcomedAt < 0.0f && client.getLocalUserId() != cGameServer::NO_USER_ID)
            welcomedAt = clock.now;
    };
    for (int n = 0; n < 200; ++n) {
        const int s = platform::socketCreateTcp();
        ASSERT_TRUE(platform::socketBind(s, loopback(10 + n % 8), 0));
        platform::socketSetNonBlocking(s);
        ASSERT_NE(platform::socketConnect(s, platform::LOOPBACK_ADDRESS, host.getTcpPort()), platform::CONNECT_FAILED);
        flood.push_back(s);
        if (n == 60) {
            client.connectToHost("127.0.0.1");
            ASSERT_EQ(client.getUserCount(), 1);
            joinedAt = clock.now;
        }
        if (n % 4 == 3)
            resolveAll();
        EXPECT_LE(host.getUserCount(), 4);
        EXPECT_LE(host.getWaitingConnectionCount(), cGameServer::MAX_WAITING_CONNECTIONS);
    }
    const float floodEnd = clock.now;
    ASSERT_GT(welcomedAt, 0.0f) << log.all();
    EXPECT_LT(welcomedAt, floodEnd);
    EXPECT_LE(welcomedAt - joinedAt, 3.0f * cGameServer::HELLO_GRACE);
    EXPECT_TRUE(log.contains("dropped: no hello within 2 s, a newcomer waits")) << log.all();
    EXPECT_TRUE(log.contains("already connected!"));

    // The flood is over: the silent ones leave, the player stays.
    for (int i = 0; i < 150; ++i)
        resolveAll();
    ASSERT_EQ(host.getUserCount(), 1) << log.all();
    EXPECT_TRUE(host.userSaidHello(0));
    EXPECT_EQ(host.getUserId(0), client.getLocalUserId());
    EXPECT_GT(left.intValue("nDisconnectedUsers"), 8);
    for (int s : flood)
        platform::socketClose(s);
}

// A peer that takes nothing of what it is sent is dropped once what waits for it would pass the
// bound; until then it holds no more than that of the host, and the clients that read are
// served on.
TEST_F(GameServer, APeerThatDoesNotReadIsDroppedWithItsQueueBounded)
{
    startHost();
    joinClients();
    cTestEnvironment timedOut;
    timedOut.addInt("nTimeoutUsers").addInt("timeoutUser0");
    host.setTimeoutUsersEnvironment(&timedOut);
    uint8_t id = 0;
    cRawPeer sink = joinRaw(4, nullptr, &id, 4096);
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Welcome recivied recieved \"127.0.0.4\""); }, [&] { resolveHost(); }));
    const std::vector<uint8_t> data(8000, 0x5A);
    size_t most = 0;
    bool dropped = false;
    int rounds = 0;
    size_t atFirst = 0, atSecond = 0;
    for (; rounds < 4000 && !dropped; ++rounds) {
        host.sendToAllUsers(data.data(), static_cast<int>(data.size()), 1);
        resolveHost();
        atFirst += takePackages(client).size();
        atSecond += takePackages(second).size();
        dropped = true;
        for (int u = 0; u < host.getUserCount(); ++u)
            if (host.getUserId(u) == id) {
                most = std::max(most, host.getUserQueuedBytes(u));
                dropped = false;
            }
    }
    ASSERT_TRUE(dropped) << rounds << " rounds, " << most << " bytes waiting";
    EXPECT_LE(most, cGameServer::MAX_QUEUED_BYTES);
    EXPECT_GT(most, cGameServer::MAX_QUEUED_BYTES - data.size() - 100) << "dropped before its queue was full";
    EXPECT_TRUE(log.contains("<127.0.0.4> dropped: it does not take what it is sent")) << log.all();
    EXPECT_EQ(timedOut.intValue("nTimeoutUsers"), 1);
    EXPECT_EQ(timedOut.intValue("timeoutUser0"), id);
    EXPECT_EQ(host.getUserCount(), 2);
    // The clients take all of the flood, then talk as before.
    EXPECT_TRUE(pumpUntil(
        [&] { return atFirst == static_cast<size_t>(rounds) && atSecond == static_cast<size_t>(rounds); },
        [&] {
            resolveHost();
            atFirst += takePackages(client).size();
            atSecond += takePackages(second).size();
        },
        40000))
        << atFirst << " and " << atSecond << " of " << rounds;
    expectOwnDataExchanged(host, client, second, [&] { resolveHost(); }, "after");
}

// A peer that closes its connection frees its place at once: it is listed as gone (the lobby
// frees the place, a race counts the player out), and a newcomer who finds the places full but
// for it is taken at once, not refused until a time-out.
TEST_F(GameServer, AConnectionItsPeerClosedFreesItsPlaceAtOnce)
{
    startHost();
    cTestEnvironment gone;
    gone.addInt("nDisconnectedUsers").addInt("disconnectedUser0").addInt("nTimeoutUsers").addInt("timeoutUser0");
    host.setDisconnectedUsersEnvironment(&gone);
    host.setTimeoutUsersEnvironment(&gone);
    host.setMaxUsers(1);
    cRawPeer peer = joinRaw(2);
    ASSERT_EQ(host.getUserCount(), 1);
    peer = cRawPeer();
    ASSERT_TRUE(pumpUntil([&] { return log.contains("<127.0.0.2> hangup"); }, [&] { resolveHost(); }));
    EXPECT_EQ(host.getUserCount(), 0);
    EXPECT_EQ(gone.intValue("nDisconnectedUsers"), 1);
    EXPECT_EQ(gone.intValue("disconnectedUser0"), 1);
    EXPECT_EQ(gone.intValue("nTimeoutUsers"), 1);
    EXPECT_EQ(gone.intValue("timeoutUser0"), 1);
    cRawPeer newcomer = joinRaw(3);
    EXPECT_EQ(host.getUserCount(), 1);
    for (int i = 0; i < 10; ++i)
        host.resolve();
    EXPECT_EQ(log.count("hangup"), 1);
    EXPECT_FALSE(log.contains("the server is full"));
}

TEST_F(GameServer, KillServerTellsEveryUserAndClosesEverySocket)
{
    startHost();
    cTestEnvironment left;
    left.addInt("nDisconnectedUsers").addInt("disconnectedUser0").addInt("disconnectedUser1");
    host.setDisconnectedUsersEnvironment(&left);
    uint32_t lfb2 = 0, lfb3 = 0;
    cRawPeer a = joinRaw(2, &lfb2);
    cRawPeer b = joinRaw(3, &lfb3);
    const int port = host.getTcpPort();

    host.killServer();
    EXPECT_FALSE(host.isServer());
    EXPECT_EQ(host.getUserCount(), 0);
    EXPECT_EQ(a.read(17, [] {}), package(4, {0}, lfb2));
    EXPECT_EQ(b.read(17, [] {}), package(4, {0}, lfb3));
    EXPECT_TRUE(a.waitClosed([] {}));
    EXPECT_TRUE(b.waitClosed([] {}));
    EXPECT_EQ(left.intValue("nDisconnectedUsers"), 2);
    EXPECT_EQ(left.intValue("disconnectedUser0") + left.intValue("disconnectedUser1"), 3);
    cRawPeer late = cRawPeer::connectFrom(loopback(4), port);
    EXPECT_FALSE(late.valid());
}

TEST_F(GameServer, DroppingOneUserLeavesTheSharedDatagramSocketToTheOthers)
{
    startHost();
    uint32_t lfb = 0;
    cRawPeer leaving = joinRaw(2);
    cRawPeer staying = joinRaw(3, &lfb);
    host.disconnectUser("127.0.0.2");
    ASSERT_EQ(host.getUserCount(), 1);

    const int udp = platform::socketCreateUdp();
    ASSERT_TRUE(platform::socketBind(udp, loopback(3), 0));
    const std::vector<uint8_t> datagram = package(5, {9, 8, 7}, lfb);
    ASSERT_EQ(platform::socketSendTo(udp, datagram.data(), static_cast<int>(datagram.size()), platform::LOOPBACK_ADDRESS,
                                     host.getUdpPort()),
              static_cast<int>(datagram.size()));
    ASSERT_TRUE(pumpUntil([&] { return host.hasPackage(); }, [&] { resolveHost(); }));
    EXPECT_EQ(host.getPackageSize(), 3);

    // Datagram user data goes back to the address the first datagram came from.
    const std::vector<uint8_t> reply{4, 5};
    host.sendToAllUsers(reply.data(), 2, 0);
    host.resolve();
    ASSERT_EQ(platform::socketWaitReadable(udp, 5000), 1);
    uint8_t buffer[64];
    const int n = platform::socketReceiveFrom(udp, buffer, sizeof(buffer), nullptr, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + std::max(n, 0)), package(5, reply, lfb));
    platform::socketClose(udp);
}

// A client sends its first datagram right after the welcome: the host knows where each
// client's datagrams come from before anybody else could claim the route, and reaches both at once.
TEST_F(GameServer, ClientsFixTheirDatagramRouteRightAfterTheWelcome)
{
    startHost();
    joinClients();
    ASSERT_TRUE(pumpUntil([&] { return log.count("sends datagrams from <127.0.0.") == 2; }, [&] { resolveHost(); }))
        << log.all();
    for (int u = 0; u < host.getUserCount(); ++u) {
        uint32_t address = 0;
        int port = 0;
        ASSERT_TRUE(host.getUserDatagramRoute(u, address, port)) << u;
        EXPECT_EQ(address, loopback(1 + host.getUserId(u)));
        EXPECT_NE(port, 0);
    }
    // The link word travels in clear: another socket of the first client's machine that sends
    // with it now is refused.
    uint32_t link = 0;
    for (int u = 0; u < host.getUserCount(); ++u)
        if (host.getUserId(u) == 1)
            link = host.getUserLinkWord(u);
    const int spoofer = platform::socketCreateUdp();
    ASSERT_TRUE(platform::socketBind(spoofer, loopback(2), 0));
    const std::vector<uint8_t> datagram = package(5, {'x'}, link);
    platform::socketSendTo(spoofer, datagram.data(), static_cast<int>(datagram.size()), platform::LOOPBACK_ADDRESS,
                           host.getUdpPort());
    EXPECT_TRUE(pumpUntil([&] { return log.contains("dropped: user 1 sends from port"); }, [&] { resolveHost(); }))
        << log.all();
    EXPECT_TRUE(takePackages(host).empty());
    platform::socketClose(spoofer);
    // Neither client spoke by datagram yet, and the host's datagrams reach both.
    expectOwnDataExchanged(host, client, second, [&] { resolveHost(); }, "first");
    EXPECT_FALSE(log.contains("datagrams dropped"));
    EXPECT_FALSE(log.contains("does not match"));
}

// A peer that sent no datagram yet cannot be reached by one: the host keeps the latest for it
// until its first datagram tells where it is.
TEST_F(GameServer, DatagramsWaitForTheAddressOfAPeersFirstDatagram)
{
    startHost();
    uint32_t lfb = 0;
    cRawPeer peer = joinRaw(2, &lfb);
    const int sent = cGameServer::MAX_WAITING_DATAGRAMS + 6;
    for (int i = 0; i < sent; ++i)
        sendText(host, "early " + std::to_string(i), false);
    for (int i = 0; i < 20; ++i)
        resolveHost();
    EXPECT_EQ(log.count("datagrams dropped: no datagram from user 1"), 1);

    const int udp = platform::socketCreateUdp();
    ASSERT_TRUE(platform::socketBind(udp, loopback(2), 0));
    const std::vector<uint8_t> hello = package(5, {'h'}, lfb);
    platform::socketSendTo(udp, hello.data(), static_cast<int>(hello.size()), platform::LOOPBACK_ADDRESS,
                           host.getUdpPort());
    ASSERT_TRUE(pumpUntil([&] { return host.hasPackage(); }, [&] { resolveHost(); }));
    std::vector<std::string> got;
    pumpUntil(
        [&] {
            uint8_t buffer[cGameServer::MAX_DATAGRAM_LENGTH];
            while (platform::socketWaitReadable(udp, 0) == 1) {
                const int n = platform::socketReceiveFrom(udp, buffer, sizeof(buffer), nullptr, nullptr);
                if (n > 16)
                    got.emplace_back(reinterpret_cast<char*>(buffer) + 12, static_cast<size_t>(n - 16));
            }
            return got.size() >= static_cast<size_t>(cGameServer::MAX_WAITING_DATAGRAMS);
        },
        [&] { resolveHost(); });
    std::vector<std::string> expected;
    for (int i = sent - cGameServer::MAX_WAITING_DATAGRAMS; i < sent; ++i)
        expected.push_back("early " + std::to_string(i));
    EXPECT_EQ(got, expected);
    platform::socketClose(udp);
}

TEST_F(GameServer, DatagramsCountOnlyForTheUserWhoseLinkAndAddressTheyCarry)
{
    startHost();
    uint32_t lfb = 0;
    uint8_t id = 0;
    cRawPeer peer = joinRaw(4, &lfb, &id);
    ASSERT_EQ(id, 1);
    struct tSender {
        const char* what;
        int last;
        uint32_t trailing;
        const char* line;
    };
    const tSender senders[] = {
        {"no user's link word", 4, lfb ^ 0x5555u, "Datagram from <127.0.0.4:%d> dropped: no user's link word"},
        {"another machine", 9, lfb, "Datagram from <127.0.0.9:%d> dropped: user 1 connected from <127.0.0.4>"},
        {"the user", 4, lfb, "User 1 sends datagrams from <127.0.0.4:%d>"},
        {"another port of its machine", 4, lfb, "Datagram from <127.0.0.4:%d> dropped: user 1 sends from port"},
    };
    for (const tSender& sender : senders) {
        const int udp = platform::socketCreateUdp();
        ASSERT_TRUE(platform::socketBind(udp, loopback(sender.last), 0));
        const std::vector<uint8_t> datagram = package(5, {7}, sender.trailing);
        platform::socketSendTo(udp, datagram.data(), static_cast<int>(datagram.size()), platform::LOOPBACK_ADDRESS,
                               host.getUdpPort());
        char line[128];
        std::snprintf(line, sizeof(line), sender.line, platform::socketLocalPort(udp));
        EXPECT_TRUE(pumpUntil([&] { return log.contains(line); }, [&] { resolveHost(); })) << sender.what;
        EXPECT_EQ(takePackages(host).size(), std::string(sender.what) == "the user" ? 1u : 0u) << sender.what;
        platform::socketClose(udp);
    }
}

// Another socket on a client's machine tries every word of the old 15-bit range and the client's
// own word too: each datagram is refused with a few lines in all, and the host goes on sending
// the client's datagrams to where the client's own first one came from.
TEST_F(GameServer, SpoofedDatagramsWithGuessedWordsFromAnotherPortAreRefused)
{
    startHost();
    joinClients();
    expectOwnDataExchanged(host, client, second, [&] { resolveHost(); }, "before");
    uint32_t link = 0;
    for (int u = 0; u < host.getUserCount(); ++u)
        if (host.getUserId(u) == 1)
            link = host.getUserLinkWord(u);
    const int spoofer = platform::socketCreateUdp();
    ASSERT_TRUE(platform::socketBind(spoofer, loopback(2), 0));
    log.lines.clear();
    std::vector<uint32_t> guesses;
    for (uint32_t word = 0; word <= 32767; ++word)
        guesses.push_back(word);
    guesses.push_back(link);
    for (size_t i = 0; i < guesses.size(); ++i) {
        const std::vector<uint8_t> datagram = package(5, {'x'}, guesses[i]);
        platform::socketSendTo(spoofer, datagram.data(), static_cast<int>(datagram.size()), platform::LOOPBACK_ADDRESS,
                               host.getUdpPort());
        // Read as they come: the system keeps only so many waiting.
        if (i % 128 == 127)
            resolveHost();
    }
    for (int i = 0; i < 50; ++i)
        resolveHost();
    EXPECT_TRUE(takePackages(host).empty());
    EXPECT_TRUE(log.contains("dropped: user 1 sends from port")) << log.all();
    EXPECT_TRUE(log.contains("dropped: no user's link word (10000 times)")) << log.all();
    EXPECT_LE(log.count("Datagram from <127.0.0.2:"), 8) << log.all();
    expectOwnDataExchanged(host, client, second, [&] { resolveHost(); }, "after");
    platform::socketClose(spoofer);
}

TEST_F(GameServer, DisconnectNamingAnotherUserEndsOnlyTheSendersLink)
{
    startHost();
    cTestEnvironment left;
    left.addInt("nDisconnectedUsers").addInt("disconnectedUser0").addInt("disconnectedUser1");
    host.setDisconnectedUsersEnvironment(&left);
    uint32_t lfbA = 0, lfbB = 0;
    cRawPeer a = joinRaw(2, &lfbA);
    cRawPeer b = joinRaw(3, &lfbB);

    a.send(package(4, {2}, lfbA));
    EXPECT_EQ(a.read(17, [&] { resolveHost(); }), package(4, {0}, lfbA));
    EXPECT_TRUE(a.waitClosed([&] { resolveHost(); }));
    EXPECT_TRUE(log.contains("<127.0.0.2> user 1 named user 2 in its disconnect"));
    EXPECT_EQ(left.intValue("nDisconnectedUsers"), 1);
    EXPECT_EQ(left.intValue("disconnectedUser0"), 1);

    // The named user is still there and still talks.
    ASSERT_EQ(host.getUserCount(), 1);
    EXPECT_EQ(host.getUserId(0), 2);
    b.send(package(5, {1, 2}, lfbB));
    ASSERT_TRUE(pumpUntil([&] { return host.hasPackage(); }, [&] { resolveHost(); }));
    sendText(host, "still here", true);
    EXPECT_EQ(b.read(26, [&] { resolveHost(); }), package(5, {'s', 't', 'i', 'l', 'l', ' ', 'h', 'e', 'r', 'e'}, lfbB));
    EXPECT_FALSE(b.hasBytes());
}

TEST_F(GameServer, PartlySentPackagesKeepTheirRestAndArriveWhole)
{
    startHost();
    uint32_t lfb = 0;
    cRawPeer peer = joinRaw(2, &lfb, nullptr, 2048);
    // Small buffers and a peer that does not read: the socket takes only part of a package.
    ASSERT_TRUE(platform::socketSetSendBufferSize(host.getUserTcpSocket(0), 4096));
    constexpr int kPackages = 300;
    constexpr int kPayload = 10000;
    for (int p = 0; p < kPackages; ++p) {
        std::vector<uint8_t> payload(kPayload);
        for (int i = 0; i < kPayload; ++i)
            payload[static_cast<size_t>(i)] = static_cast<uint8_t>(p * 7 + i);
        host.sendToAllUsers(payload.data(), kPayload, 1);
        host.resolve();
    }
    const size_t wire = kPayload + 16;
    const std::vector<uint8_t> received = peer.read(kPackages * wire, [&] { resolveHost(); });
    ASSERT_EQ(received.size(), kPackages * wire);
    for (int p = 0; p < kPackages; ++p) {
        const size_t at = static_cast<size_t>(p) * wire;
        ASSERT_EQ(wordAt(received, at), FIRST) << p;
        ASSERT_EQ(wordAt(received, at + 4), 5u) << p;
        ASSERT_EQ(wordAt(received, at + 8), static_cast<uint32_t>(kPayload + 12)) << p;
        for (int i = 0; i < kPayload; ++i)
            ASSERT_EQ(received[at + 12 + static_cast<size_t>(i)], static_cast<uint8_t>(p * 7 + i)) << p;
        ASSERT_EQ(wordAt(received, at + 12 + kPayload), lfb) << p;
    }
}

TEST_F(GameServer, PackagesTooLargeForThePeerAreRefused)
{
    startHost();
    cRawPeer peer = joinRaw(2);
    const std::vector<uint8_t> big(cGameServer::NET_MAX_DATA_LENGTH);
    host.sendToAllUsers(big.data(), cGameServer::NET_MAX_DATA_LENGTH - 15, 1);
    host.sendToAllUsers(big.data(), cGameServer::MAX_DATAGRAM_LENGTH - 15, 0);
    EXPECT_EQ(log.count("ASSERT"), 2);
    host.resolve();
    EXPECT_FALSE(peer.hasBytes());
}

TEST_F(GameServer, PeersSendingGarbageAreDroppedWithALine)
{
    startHost();
    host.setMaxUsers(10);
    cTestEnvironment timedOut;
    addUserList(timedOut, "nTimeoutUsers", "timeoutUser", 10);
    host.setTimeoutUsersEnvironment(&timedOut);

    struct tCase {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    std::vector<uint8_t> shortLength, hugeLength, badFirst;
    putWord(shortLength, FIRST);
    putWord(shortLength, 5);
    putWord(shortLength, 11);
    putWord(hugeLength, FIRST);
    putWord(hugeLength, 5);
    putWord(hugeLength, 0x7FFFFFF0);
    putWord(badFirst, 0xDEADBEEF);
    putWord(badFirst, 5);
    putWord(badFirst, 16);
    const tCase cases[] = {
        {"length below the header", shortLength, "<127.0.0.2> dropped: bad package length"},
        {"length past the buffer", hugeLength, "<127.0.0.3> dropped: bad package length"},
        {"wrong first word", badFirst, "<127.0.0.4> dropped: bad first word"},
    };
    std::vector<cRawPeer> peers;
    int last = 2;
    for (const tCase& c : cases) {
        peers.push_back(joinRaw(last++));
        peers.back().send(c.bytes);
        ASSERT_TRUE(pumpUntil([&] { return log.contains(c.line); }, [&] { resolveHost(); })) << c.what;
        EXPECT_TRUE(peers.back().waitClosed([&] { resolveHost(); })) << c.what;
    }
    EXPECT_EQ(host.getUserCount(), 0);
    EXPECT_EQ(timedOut.intValue("nTimeoutUsers"), 3);

    // Packages too short for their type are ignored, not read past their end.
    uint32_t lfb = 0;
    cRawPeer shortOnes = joinRaw(last++, &lfb);
    for (uint32_t type : {0u, 1u, 2u, 4u})
        shortOnes.send(package(type, {}, lfb));
    shortOnes.send(package(5, {1}, lfb));
    ASSERT_TRUE(pumpUntil([&] { return host.hasPackage(); }, [&] { resolveHost(); }));
    EXPECT_EQ(host.getUserCount(), 1);
}

TEST_F(GameServer, RandomStreamsAndDatagramsNeverCrashOrHang)
{
    startHost();
    host.setMaxUsers(40);
    // Two well-behaved clients stay connected through it all.
    joinClients();
    expectOwnDataExchanged(host, client, second, [&] { resolveHost(); }, "before");
    log.lines.clear();
    std::mt19937 random(5);
    const int udp = platform::socketCreateUdp();
    ASSERT_TRUE(platform::socketBind(udp, loopback(200), 0));
    // Another socket on the first client's machine: its frames claim that client's link.
    uint32_t firstClientsLink = 0;
    for (int u = 0; u < host.getUserCount(); ++u)
        if (host.getUserId(u) == 1)
            firstClientsLink = host.getUserLinkWord(u);
    const int besideFirst = platform::socketCreateUdp();
    ASSERT_TRUE(platform::socketBind(besideFirst, loopback(2), 0));
    for (int round = 0; round < 30; ++round) {
        uint32_t lfb = 0;
        cRawPeer peer = joinRaw(10 + round, &lfb);
        std::vector<uint8_t> stream;
        // Some good packages, some cut short, some random bytes.
        for (int k = 0; k < 6; ++k) {
            std::vector<uint8_t> payload(random() % 64);
            for (uint8_t& b : payload)
                b = static_cast<uint8_t>(random());
            std::vector<uint8_t> bytes = package(random() % 8, payload, lfb);
            if (random() % 3 == 0)
                bytes.resize(random() % bytes.size());
            if (random() % 4 == 0)
                for (uint8_t& b : bytes)
                    b = static_cast<uint8_t>(random());
            stream.insert(stream.end(), bytes.begin(), bytes.end());
        }
        peer.send(stream);
        std::vector<uint8_t> datagram(random() % 1100);
        for (uint8_t& b : datagram)
            b = static_cast<uint8_t>(random());
        if (datagram.size() >= 16 && random() % 2)
            std::copy_n(package(5, {}, lfb).begin(), 12, datagram.begin());
        platform::socketSendTo(udp, datagram.data(), static_cast<int>(datagram.size()), platform::LOOPBACK_ADDRESS,
                               host.getUdpPort());
        const std::vector<uint8_t> claim = package(random() % 6, {1, 2, 3}, firstClientsLink);
        platform::socketSendTo(besideFirst, claim.data(), static_cast<int>(claim.size()), platform::LOOPBACK_ADDRESS,
                               host.getUdpPort());
        for (int i = 0; i < 20; ++i)
            resolveHost();
        takePackages(host);
        takePackages(client);
        takePackages(second);
        if (random() % 2)
            peer = cRawPeer();
        clock.advance(1.0f);
        resolveHost();
        clock.advance(0.0f);
    }
    EXPECT_GT(log.count("dropped: user 1 sends from port"), 0);
    // Whatever is left times out, but for the two clients.
    for (int i = 0; i < 20; ++i) {
        clock.advance(1.0f);
        resolveHost();
        clock.advance(0.0f);
        for (int k = 0; k < 5; ++k)
            resolveHost();
    }
    ASSERT_EQ(host.getUserCount(), 2);
    EXPECT_EQ(client.getUserCount(), 1);
    EXPECT_EQ(second.getUserCount(), 1);
    takePackages(host);
    expectOwnDataExchanged(host, client, second, [&] { resolveHost(); }, "after");
    platform::socketClose(udp);
    platform::socketClose(besideFirst);
}
