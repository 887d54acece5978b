#pragma once

#include "engine/kernel/cRepeatReport.h"
#include "engine/network/IGameServer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IKernelTimer;

// The LAN game server of up to five machines. A host announces itself every 0.6 s with a
// 128-byte datagram "Kovrane broadcast message! <name>", accepts clients over TCP and greets
// each with a welcome; a client lists the hosts it hears and joins one. Both sides keep one
// user record per peer, exchange packages, ping every 3 s and drop a peer silent for 15 s.
//
// A package on the wire (little-endian u32 words): 0x0ABCDEF0, type, length (12 + payload),
// payload, then the link's trailing word (lfb), which the host draws from the system's
// unpredictable source when it welcomes a client. The welcome's answer is the client's hello; a
// connection without one within HELLO_SECONDS is closed, and so is a peer that lets more than
// MAX_QUEUED_BYTES wait for it. Right after the welcome a client sends its first datagram, which
// fixes its datagram route on the host before anybody else can claim it.
//
// A connection the host does not take is told why before it closes: a disconnect package with
// the host's id and, after it, the reason (a tRefusal), ended with the empty trailing word of a
// link not yet welcomed. A peer that reads only the id hears a disconnect.
//
// The host takes every pending connection each pass. One that finds every place held waits
// (one a sending address) while a place is held by a connection that has not said hello: once
// that one has had HELLO_GRACE seconds, it is shed for the first that waits. So a player gets in
// while silent connections keep arriving.
//
// Its messages go to the logger's warning kind, gated by the verbosity level; one that a peer
// can repeat at will is said once, then with its count at the 10th, 100th ... time.
class cGameServer : public IGameServer {
public:
    enum tPackageType {
        PACKAGE_PING = 0,
        PACKAGE_PING_ANSWER = 1,
        PACKAGE_WELCOME = 2,
        PACKAGE_WELCOME_ANSWER = 3,
        PACKAGE_DISCONNECT = 4,
        PACKAGE_USER_DATA = 5,
    };
    static constexpr uint32_t FIRST_FRAMING_WORD = 0x0ABCDEF0;
    static constexpr uint32_t NO_FRAMING_WORD = 0xFFFFFFFF;
    static constexpr int PACKAGE_HEADER_SIZE = 12;
    static constexpr int TRAILER_SIZE = 4;
    // The most one package may take, trailing word included, by either protocol.
    static constexpr int NET_MAX_DATA_LENGTH = 10240;
    static constexpr int MAX_DATAGRAM_LENGTH = 1024;
    static constexpr int ANNOUNCEMENT_LENGTH = 128;
    static constexpr int MAX_SERVER_NAME = 32;
    static constexpr int MAX_SERVERS = 250;
    static constexpr uint8_t NO_USER_ID = 255;
    static constexpr int DISCOVERY_PORT = 27752;
    static constexpr int TCP_PORT = 27753;
    static constexpr int UDP_PORT = 27754;
    // Datagrams a host keeps for a user whose datagram address it has not learned yet.
    static constexpr int MAX_WAITING_DATAGRAMS = 64;
    // How long the host waits for a new connection's answer to its welcome.
    static constexpr float HELLO_SECONDS = 5.0f;
    // How long a welcomed connection keeps its place without a hello while another waits for one:
    // time for a busy player's machine to answer.
    static constexpr float HELLO_GRACE = 2.0f;
    // Connections that wait for a place; more are refused.
    static constexpr int MAX_WAITING_CONNECTIONS = 32;
    // What may wait for one peer that does not take it: about two minutes of what a race sends.
    static constexpr size_t MAX_QUEUED_BYTES = size_t(4) << 20;

    cGameServer();
    ~cGameServer() override;

    bool resolve() override;

    void setMaxUsers(uint8_t count) override { maxUsers = count; }
    void setNumberOfLocalUsers(uint8_t count) override;
    uint8_t getLocalUserId() override { return localUserId; }
    void connectToHost(const char* host) override;
    void disconnect(const char* serverName) override;
    void clearUsers() override;
    void connectToServer(const char* serverName) override;
    void disconnectUser(const char* address) override;
    void disconnectUserId(uint8_t userId) override;
    void sendToAllUsers(const void* data, int length, uint8_t viaTcp) override;
    void hostLanServer(const char* serverName) override;
    void killServer() override;
    bool hasPackage() override { return !receivedPackages.empty(); }
    int getPackageSize() override;
    void popPackage(void* buffer) override;
    uint8_t getPackageSender() override;
    bool isServer() override { return isServerFlag; }
    bool isConnected() override { return !users.empty(); }
    bool isListening() override { return isServerFlag && hostListenSocket >= 0 && hostPackageSocket >= 0; }
    bool isHearingHosts() override { return !isServerFlag && discoverySocket >= 0; }
    void setServerListEnvironment(IScriptEnvironment* environment, uint8_t perPage) override;
    void setServerListPage(int* page) override;
    void setDisconnectedUsersEnvironment(IScriptEnvironment* environment) override { disconnectedUsersEnvironment = environment; }
    void setConnectedUsersEnvironment(IScriptEnvironment* environment) override { connectedUsersEnvironment = environment; }
    void setTimeoutUsersEnvironment(IScriptEnvironment* environment) override { timeoutUsersEnvironment = environment; }
    void addServer(const char* name, uint32_t address) override;
    bool isServerHeardAt(const char* address) override;
    uint8_t getRefusal() override { return refusal; }

    // Messages up to this level print (1 at start).
    void setVerbosity(int level) { verbosity = level; }
    // Ports of the announcements, the host's stream and the package datagrams. 0 lets the system
    // choose when the socket is bound; the chosen port can then be read back.
    void setPorts(int discovery, int tcp, int udp);
    // The local address a client's sockets are bound to before they connect (any by default), so
    // that clients on one machine can stand for several machines.
    void setLocalAddress(uint32_t address) { localAddress = address; }
    int getDiscoveryPort() const { return discoveryPort; }
    int getTcpPort() const { return tcpPort; }
    int getUdpPort() const { return udpPort; }
    // What the users look like from here, for tests and debugging.
    int getUserCount() const { return static_cast<int>(users.size()); }
    uint8_t getUserId(int user) const { return users[static_cast<size_t>(user)].userId; }
    float getUserPing(int user) const { return users[static_cast<size_t>(user)].ping; }
    int getUserTcpSocket(int user) const { return users[static_cast<size_t>(user)].tcpSocket; }
    uint32_t getUserLinkWord(int user) const { return users[static_cast<size_t>(user)].lfb; }
    // Bytes queued for the user that its socket has not taken yet.
    size_t getUserQueuedBytes(int user) const { return queuedBytesOf(users[static_cast<size_t>(user)]); }
    bool userSaidHello(int user) const { return users[static_cast<size_t>(user)].saidHello; }
    // Where the user's datagrams come from, learned from its first one; false before.
    bool getUserDatagramRoute(int user, uint32_t& address, int& port) const;
    int getWaitingConnectionCount() const { return static_cast<int>(waiting.size()); }

private:
    struct tOutgoing {
        bool viaTcp;
        std::vector<uint8_t> bytes;
    };
    struct tUser {
        int tcpSocket;
        int udpSocket;
        // On the host every user shares the host's one package socket, which is never theirs to close.
        bool sharesUdpSocket;
        uint8_t address[4];
        std::vector<tOutgoing> outgoing;
        // The rest of a TCP package the socket did not take at once; it goes before anything else.
        std::vector<uint8_t> unsent;
        int recievedDataLegth;
        uint32_t ffb;
        uint32_t lfb;
        std::vector<uint8_t> receiveBuffer;
        uint8_t flags[2];
        uint8_t userId;
        float ping;
        float pingTimer;
        // Seconds left of the time-out, from the clock's moment of the last byte heard.
        float timeoutTimer;
        uint64_t lastHeard;
        // Where this user's datagrams come from and go to. On the host it is learned from the
        // first datagram that carries the user's link word and comes from its stream's address.
        bool hasUdpPeer;
        uint32_t udpPeerAddress;
        int udpPeerPort;
        // Datagrams were dropped while the address was unknown; said once.
        bool reportedWaitingDrop;
        // Host: the peer answered the welcome, within the hello timer's seconds.
        bool saidHello;
        float helloTimer;
        // Bytes waiting for the peer (counted again each pass); past the limit the peer is dropped.
        size_t queuedBytes;
        bool overflowed;
        // Tells records apart when others are removed around them.
        uint32_t serial;
    };
    struct tServer {
        std::string name;
        std::string address;
        float seconds;
    };
    struct tUserSlot {
        uint8_t free;
        uint8_t local;
    };
    // An accepted connection that waits for a place, not yet welcomed.
    struct tWaiting {
        int socket;
        uint8_t address[4];
    };

    void announcementStep(float delta);
    void listeningStep();
    // Takes the accepted connection as a user, lets it wait for a place, or refuses it.
    void admitOrWait(int socket, const uint8_t address[4]);
    // Gives places to waiting connections, shedding silent users that have had their grace.
    void serveWaiting();
    void admit(int socket, const uint8_t address[4]);
    // The welcomed user that has waited longest for its hello, past the grace; -1 when none.
    int shedableUser() const;
    bool anySilentUser() const;
    void refuse(int socket, const uint8_t address[4], bool known);
    void userStep(float delta);
    void serverListStep(float delta);

    // Time-out and ping timers of one user; false when the user timed out and was removed.
    bool timerStep(size_t user, float delta);
    void receiveTcp(size_t user);
    void receiveUdp(size_t user);
    // The host's one package socket: each datagram goes to the user it belongs to, or is dropped.
    void receiveHostDatagrams();
    // The user a datagram with that trailing word from that address belongs to, or -1 (logged).
    int datagramUser(uint32_t from, int fromPort, uint32_t trailing);
    // On the host, datagrams wait for the user's address; the oldest go past the bound.
    void limitWaitingDatagrams(size_t user);
    // Whether the user's socket holds data now; a failed wait is logged and restarts the user's
    // time-out.
    bool waitReadable(tUser& user, int socket);
    void sendPackages(size_t user, bool viaTcp);
    // Handles one whole package; false when users were dropped, which ends the user's receive.
    bool handlePackage(size_t user, const uint8_t* bytes, int size);

    size_t addUser(const uint8_t address[4], int tcpSocket, int udpSocket);
    void sendWelcome(size_t user);
    void addPackage(size_t user, bool viaTcp, uint32_t type, const void* payload, int payloadSize);
    void closeConnections(size_t user);
    void removeUser(size_t user);
    // Drops a user whose stream cannot be read any further, as a time-out would.
    void dropUser(size_t user, const char* reason);
    static size_t queuedBytesOf(const tUser& user);
    // Counts a message a peer can repeat at will; the count so far when a line is due, else 0.
    uint64_t repeated(const char* kind, const uint8_t address[4]);
    void createLanServer();
    void addServerEntry(const char* name, const std::string& address);
    void refreshServerList();
    int findUser(const uint8_t address[4]) const;
    // Whether position i still holds the user of that serial: handling packages may remove users.
    bool holdsUser(size_t i, uint32_t serial) const;
    // The listed server of that name, or NULL.
    const tServer* findServer(const char* name) const;
    // The address of a server by name: where it is heard now, else where it was joined before;
    // "" for a server never heard.
    std::string serverAddress(const char* serverName);
    std::string addressText(const uint8_t address[4]) const;
    void listUser(IScriptEnvironment* environment, const char* counterName, const char* entryFormat, uint8_t userId);
    float deltaSeconds() const;
    float seconds() const;
    uint64_t microseconds() const;
    float secondsSince(uint64_t moment) const;
    // Something came from the user: its time-out starts again.
    void heard(tUser& user);
    // Whether the user's own sockets hold bytes not read yet (the host's shared one is read first).
    bool bytesWaiting(const tUser& user) const;

    int discoverySocket = -1;
    uint8_t announcementReceived[ANNOUNCEMENT_LENGTH] = {};
    int announcementReceivedLength = 0;
    float announcementTimer = 0.0f;
    int hostPackageSocket = -1;
    int hostListenSocket = -1;
    std::vector<tUser> users;
    IScriptEnvironment* serverListEnvironment = nullptr;
    IScriptEnvironment* disconnectedUsersEnvironment = nullptr;
    IScriptEnvironment* connectedUsersEnvironment = nullptr;
    IScriptEnvironment* timeoutUsersEnvironment = nullptr;
    std::vector<tServer> servers;
    // The address each server had when it was joined or left by name: one that is not heard now
    // (this player's listener could not be opened, or its entry ran out) is joined there again.
    std::map<std::string, std::string> joinedServerAddresses;
    IKernelTimer* timer;
    // User data as it came, with the user id of the link it came over.
    struct tReceived {
        uint8_t sender;
        std::vector<uint8_t> bytes;
    };
    std::vector<tReceived> receivedPackages;
    int serverListPage = 0;
    std::vector<tUserSlot> slots;
    std::vector<tWaiting> waiting;
    uint8_t localUserId = NO_USER_ID;
    uint8_t maxUsers = 5;
    bool isServerFlag = false;
    uint8_t serversPerPage = 0;
    int verbosity = 1;
    std::string serverName;
    char announcement[ANNOUNCEMENT_LENGTH] = {};
    int discoveryPort = DISCOVERY_PORT;
    int tcpPort = TCP_PORT;
    int udpPort = UDP_PORT;
    uint32_t localAddress = 0;
    uint32_t nextSerial = 1;
    cRepeatReport repeats;
    // Why the host last tried refused this machine (a client).
    uint8_t refusal = REFUSED_NOT;
};
