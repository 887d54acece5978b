/*
 * Runs both ends of a LAN game link: a host announces itself by broadcast and takes players over
 * TCP and UDP, while a client hears announcements, lists the servers and connects to one.
 * resolve() moves everything forward once a pass: announcements, new connections, the host's
 * shared datagram socket, then timers, reads and writes user by user, and last the ageing of the
 * server list. Outgoing data is queued per user by addPackage() and leaves in sendPackages().
 * Incoming bytes are checked for framing and go to handlePackage(), which queues user data for
 * getPackageSize(), getPackageSender() and popPackage(), to be called in that order. Removing a
 * user moves the last record into its position, so code that goes on after handling a package
 * checks the record's serial with holdsUser().
 */
#include "engine/network/cGameServer.h"

#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/base/IScriptEnvironment.h"
#include "platform/net/platformSocket.h"
#include "platform/system/platformSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Every message of the server is a warning, printed only up to the verbosity level.
#define GAME_SERVER_LOG(level, ...)                                                                                    \
    do {                                                                                                               \
        if (verbosity >= (level))                                                                                      \
            LOG_WRN(NETWORK, __VA_ARGS__);                                                                             \
    } while (0)

// A message that a peer can repeat at will, about the peer at that address: said the first time,
// then with its count.
#define GAME_SERVER_LOG_REPEATED(level, kind, address, format, ...)                                                     \
    do {                                                                                                               \
        if (verbosity >= (level))                                                                                      \
            if (const uint64_t repeats_ = repeated(kind, address))                                                     \
                LOG_WRN(NETWORK, format "%s", __VA_ARGS__, cRepeatReport::times(repeats_).c_str());                   \
    } while (0)

namespace {

// Must stay identical to the start of ANNOUNCEMENT_FORMAT and of the sscanf() pattern in
// announcementStep(): a host writes with one, and a client recognises and parses with the others.
constexpr const char* ANNOUNCEMENT_PREFIX = "Kovrane broadcast message!";
constexpr const char* ANNOUNCEMENT_FORMAT = "Kovrane broadcast message! %s";
// Given to connectToHost() or disconnectUser() this is no peer but a switch: it opens or closes
// the discovery socket on which a client hears announcements.
constexpr const char* DISCOVERY_ADDRESS = "255.255.255.255";
// Bounds the datagrams taken in one pass, so that a steady stream of them cannot hold the frame.
// receiveHostDatagrams() scales it by the number of users, since they all share one socket there.
constexpr int MAX_RECEIVE_ATTEMPTS = 100;
// What a pass reads of one user's stream at most. A peer whose frames are short sends many
// packages between two frames of a machine whose frames last seconds: taking 50 a pass (a
// hundred reads), that machine fell behind for good, every value it read older than the last.
constexpr size_t MAX_STREAM_BYTES_PER_PASS = size_t(1) << 20;
// Connections taken from the system's queue in one pass, at most.
constexpr int MAX_ACCEPTS_PER_PASS = 256;
constexpr int LISTEN_BACKLOG = 16;
// The timer restarts from zero at each send, so the real interval is rounded up to whole frames:
// with frames of 0.25 s an announcement goes out every third frame, 0.75 s apart.
constexpr float ANNOUNCEMENT_INTERVAL = 0.6f;
// Must stay well below TIMEOUT_SECONDS. On a link with nothing else to say, the answers to these
// pings are what keeps a peer from looking silent: at 3 s, five intervals fit into the 15 s
// allowed.
constexpr float PING_INTERVAL = 3.0f;
constexpr float TIMEOUT_SECONDS = 15.0f;
// A frame longer than this stands for a stall of this machine, not of its peers.
constexpr float LONG_FRAME = 2.0f;
constexpr float SERVER_FIRST_HEARD = 16.2f;
// Seconds an entry stays listed after a repeated announcement. At one announcement every 0.6 s
// this spans 26 intervals, so a few lost broadcasts do not make a server flicker out of the list.
constexpr float SERVER_HEARD_AGAIN = 15.6f;
constexpr float SERVER_AFTER_LONG_FRAME = 2.4f;

// Assembles the word byte by byte, lowest first, so the result depends neither on this machine's
// byte order nor on the alignment of the buffer. The casts come before the shifts because a byte
// of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t readWord(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The inverse of readWord(): 0x12345678 is stored as 78 56 34 12.
void writeWord(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

// Carries the bit pattern, not a rounded number, so a clock value sent in a ping comes back
// through bitsFloat() exactly as it left.
uint32_t floatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float bitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Every datagram is one whole package; anything else is dropped, never joined to another.
bool wholeDatagram(const uint8_t* datagram, int n)
{
    // The size test must come first: it guarantees that the header words read after it are in the
    // buffer. The upper bound matters as well, because the receive call answers with the
    // datagram's real length even when the datagram was cut to the buffer. The length word counts
    // header and payload but not the trailer.
    return n >= cGameServer::PACKAGE_HEADER_SIZE + cGameServer::TRAILER_SIZE && n <= cGameServer::MAX_DATAGRAM_LENGTH &&
           readWord(datagram) == cGameServer::FIRST_FRAMING_WORD &&
           readWord(datagram + 8) == static_cast<uint32_t>(n - cGameServer::TRAILER_SIZE);
}

// Puts the most significant byte first, the order in which an address is written: 0x01020304 gives
// 1, 2, 3, 4. findUser() and addressText() both rely on that order.
void addressBytes(uint32_t address, uint8_t bytes[4])
{
    bytes[0] = static_cast<uint8_t>(address >> 24);
    bytes[1] = static_cast<uint8_t>(address >> 16);
    bytes[2] = static_cast<uint8_t>(address >> 8);
    bytes[3] = static_cast<uint8_t>(address);
}

// Environment values may sit anywhere in the block: copy, never cast.
bool readInt(IScriptEnvironment* environment, const char* name, int32_t* value)
{
    // When the environment lacks the name, *value is left as it was, so a caller needs its own
    // default or must look at the result.
    const void* p = environment->getParameter(name);
    if (!p)
        return false;
    std::memcpy(value, p, sizeof(*value));
    return true;
}

// The result also serves as a test for the parameter's existence: listUser() and
// refreshServerList() stop when the name is missing.
bool writeInt(IScriptEnvironment* environment, const char* name, int32_t value)
{
    void* p = environment->getParameter(name);
    if (!p)
        return false;
    std::memcpy(p, &value, sizeof(value));
    return true;
}

// Writes at most 32 bytes, terminator included, and never past the parameter.
bool writeText(IScriptEnvironment* environment, const char* name, const char* text)
{
    char* p = static_cast<char*>(environment->getParameter(name));
    if (!p)
        return false;
    size_t room = cGameServer::MAX_SERVER_NAME;
    const uint32_t size = environment->getParameterSize(name);
    // A reported size of zero does not narrow the room, which also keeps room - 1 from wrapping
    // around below. A parameter of 8 bytes gets at most 7 characters and the terminator.
    if (size > 0 && size < room)
        room = size;
    const size_t length = std::min(std::strlen(text), room - 1);
    std::memcpy(p, text, length);
    p[length] = '\0';
    return true;
}

} // namespace

// Without a kernel there is no timer, and the clock functions then answer zero: nothing counts
// down, no announcement goes out and no peer is found silent.
cGameServer::cGameServer()
    : timer(gKernel ? gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER) : nullptr)
{
    classId = ClassID::GAME_SERVER;
}

// Closes the sockets without a word to the peers; killServer() is the way to say goodbye first.
// The host's package socket is closed separately because closeConnections() leaves a shared socket
// open.
cGameServer::~cGameServer()
{
    for (size_t i = 0; i < users.size(); ++i)
        closeConnections(i);
    for (const tWaiting& connection : waiting)
        platform::socketClose(connection.socket);
    platform::socketClose(discoverySocket);
    platform::socketClose(hostPackageSocket);
    platform::socketClose(hostListenSocket);
}

// Takes effect for sockets created afterwards. A port of 0 lets the system choose one; where this
// machine binds to such a port, the chosen number is written back into the member.
void cGameServer::setPorts(int discovery, int tcp, int udp)
{
    discoveryPort = discovery;
    tcpPort = tcp;
    udpPort = udp;
}

float cGameServer::deltaSeconds() const
{
    return timer ? timer->getDeltaSeconds() : 0.0f;
}

float cGameServer::seconds() const
{
    return timer ? timer->getSeconds() : 0.0f;
}

uint64_t cGameServer::microseconds() const
{
    return timer ? timer->getMicroseconds() : 0;
}

// The moments are unsigned, so the comparison keeps a moment that is not in the past from wrapping
// to an enormous silence. The subtraction is done on whole microseconds and converted afterwards,
// which keeps small differences exact even when the clock is large: 2500000 becomes 2.5.
float cGameServer::secondsSince(uint64_t moment) const
{
    const uint64_t now = microseconds();
    return now > moment ? static_cast<float>(static_cast<double>(now - moment) * 1e-6) : 0.0f;
}

// lastHeard is what counts, since timerStep() works the timeout out from it anew in each pass.
// Setting timeoutTimer here keeps the value right for whoever looks at it before then.
void cGameServer::heard(tUser& user)
{
    user.lastHeard = microseconds();
    user.timeoutTimer = TIMEOUT_SECONDS;
}

// Asks with a zero timeout and so does not block. The host's shared package socket is left out,
// because a datagram waiting there may be any user's and says nothing about this one.
bool cGameServer::bytesWaiting(const tUser& user) const
{
    for (const int s : {user.tcpSocket, user.udpSocket})
        if (s >= 0 && !(s == user.udpSocket && user.sharesUdpSocket) && platform::socketWaitReadable(s, 0) == 1)
            return true;
    return false;
}

std::string cGameServer::addressText(const uint8_t address[4]) const
{
    // Fits the longest text exactly: four numbers of three digits, three dots and the terminator
    // make 16.
    char text[16];
    std::snprintf(text, sizeof(text), "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    return text;
}

// The answer is a position in the vector and holds only until the next removal, which may put
// another user there.
int cGameServer::findUser(const uint8_t address[4]) const
{
    for (size_t i = 0; i < users.size(); ++i)
        if (std::memcmp(users[i].address, address, 4) == 0)
            return static_cast<int>(i);
    return -1;
}

// Tells whether position i still holds the user a caller began with. The position alone is not
// enough, as removeUser() moves the last record into the gap; serials are handed out by a counter
// in addUser() and stay with the record when it moves.
bool cGameServer::holdsUser(size_t i, uint32_t serial) const
{
    return i < users.size() && users[i].serial == serial;
}

// Names need not be unique: when two hosts announce the same one, the entry listed first is taken.
// The pointer is good only until the list changes.
const cGameServer::tServer* cGameServer::findServer(const char* name) const
{
    for (const tServer& server : servers)
        if (name && server.name == name)
            return &server;
    return nullptr;
}

// Appends a user id to a numbered list in a script environment, with the counter as the next free
// index. With the counter at 2 and the format "connectedUser%d" it writes connectedUser2 and
// raises the counter to 3.
void cGameServer::listUser(IScriptEnvironment* environment, const char* counterName, const char* entryFormat,
                           uint8_t userId)
{
    int32_t count = 0;
    if (!environment || !readInt(environment, counterName, &count))
        return;
    char entry[64];
    std::snprintf(entry, sizeof(entry), entryFormat, static_cast<int>(count));
    // The counter moves only after the entry was written. Once the script's numbered parameters
    // run out, further users go unlisted and the counter never points past the last real entry.
    if (writeInt(environment, entry, userId))
        writeInt(environment, counterName, count + 1);
}

// ---------------------------------------------------------------------------------------------
// The pass

bool cGameServer::resolve()
{
    // The order matters: the host's datagrams are read before userStep() looks at timeouts, so
    // whoever sent one counts as heard, and announcements are taken in before the list entries
    // age.
    const float delta = deltaSeconds();
    announcementStep(delta);
    listeningStep();
    receiveHostDatagrams();
    userStep(delta);
    serverListStep(delta);
    validate();
    return true;
}

void cGameServer::announcementStep(float delta)
{
    if (discoverySocket < 0)
        return;
    // One socket serves both roles: a host only sends on it and a client only receives, so a host
    // does not list other servers.
    if (isServerFlag) {
        announcementTimer += delta;
        if (announcementTimer < ANNOUNCEMENT_INTERVAL)
            return;
        // Set to zero rather than reduced by the interval, so a long frame is followed by one
        // announcement and not by a burst of late ones.
        announcementTimer = 0.0f;
        if (platform::socketSendTo(discoverySocket, announcement, ANNOUNCEMENT_LENGTH, platform::socketBroadcastAddress(),
                                   discoveryPort) < 0)
            GAME_SERVER_LOG(1, "broadcast message send failed <%g>!", static_cast<double>(platform::socketLastError()));
        return;
    }

    // A client takes at most one announcement per pass; the others wait in the socket for the next
    // one.
    if (platform::socketWaitReadable(discoverySocket, 0) != 1)
        return;
    uint32_t sender = 0;
    const int length = platform::socketReceiveFrom(discoverySocket, announcementReceived, ANNOUNCEMENT_LENGTH,
                                                   &sender, nullptr);
    if (length < 0)
        return;
    // The answer is the datagram's real length: a longer one was cut and does not count.
    announcementReceivedLength = std::min(length, ANNOUNCEMENT_LENGTH);
    // The host sends its whole buffer whatever the name's length, so a datagram of any other size
    // is no announcement.
    if (length != ANNOUNCEMENT_LENGTH)
        return;
    // The datagram need not carry a terminator: read it from a terminated copy.
    char text[ANNOUNCEMENT_LENGTH + 1];
    std::memcpy(text, announcementReceived, ANNOUNCEMENT_LENGTH);
    text[ANNOUNCEMENT_LENGTH] = '\0';
    GAME_SERVER_LOG(2, "Broadcast message recieved <%s>", escapedText(text).c_str());
    if (std::strncmp(text, ANNOUNCEMENT_PREFIX, std::strlen(ANNOUNCEMENT_PREFIX)) != 0)
        return;
    char name[MAX_SERVER_NAME] = {};
    // The width of 31 leaves room for the terminator in the name buffer. The conversion stops at
    // white space, so the first word after the prefix is taken as the name, and an announcement
    // without one is ignored.
    if (std::sscanf(text, "Kovrane broadcast message! %31s", name) != 1)
        return;
    // The server's address is the one the datagram came from; the text carries just the name.
    uint8_t address[4];
    addressBytes(sender, address);
    addServerEntry(name, addressText(address));
}

void cGameServer::listeningStep()
{
    // A client has neither socket, so this is where its pass ends. createLanServer() sets the two
    // together or not at all.
    if (hostPackageSocket < 0 || hostListenSocket < 0)
        return;
    // Every connection the system holds for us: taken one a pass, a player would wait behind each
    // connection of a flood, and the system's queue would refuse him once it is full.
    for (int n = 0; n < MAX_ACCEPTS_PER_PASS; ++n) {
        const int ready = platform::socketWaitReadable(hostListenSocket, 0);
        if (ready < 0) {
            GAME_SERVER_LOG(1, "Listen socket seelect returned -1 <%d>", platform::socketLastError());
            break;
        }
        if (ready == 0)
            break;
        uint32_t peer = 0;
        const int s = platform::socketAccept(hostListenSocket, &peer, nullptr);
        if (s == platform::NO_SOCKET) {
            GAME_SERVER_LOG(1, "Listen socket accept failed<%d>!", platform::socketLastError());
            break;
        }
        uint8_t address[4];
        addressBytes(peer, address);
        admitOrWait(s, address);
    }
    // Runs even when nobody new has connected: those who wait get their chance as places fall free
    // or as silent users use up their grace time.
    serveWaiting();
}

// Settles the fate of a newly accepted socket: refused as a duplicate, admitted, queued, or
// refused because the server is full. Whichever branch runs takes over the socket, so the caller
// must not touch it afterwards.
void cGameServer::admitOrWait(int s, const uint8_t address[4])
{
    // One link an address: a second connection from it is no second player.
    const bool known = findUser(address) >= 0 || std::any_of(waiting.begin(), waiting.end(), [address](const tWaiting& w) {
                           return std::memcmp(w.address, address, 4) == 0;
                       });
    if (known) {
        refuse(s, address, true);
    } else if (waiting.empty() && users.size() < maxUsers) {
        // Admits at once only while nobody waits; otherwise a newcomer would overtake those
        // already in the queue.
        admit(s, address);
    } else if (users.size() <= maxUsers && anySilentUser() && waiting.size() < MAX_WAITING_CONNECTIONS) {
        // Waiting is worth it only while some user has not yet said hello and may still lose the
        // place. With a limit of 4, four users of whom one is silent let a fifth connection wait;
        // once all four have answered, it is refused.
        tWaiting connection{s, {}};
        std::memcpy(connection.address, address, 4);
        waiting.push_back(connection);
    } else {
        refuse(s, address, false);
    }
}

// Hands out places in the order of arrival. Each round admits the first in the queue, if need be
// after dropping one silent user; the loop ends when the queue is empty or no place can be had
// now.
void cGameServer::serveWaiting()
{
    while (!waiting.empty()) {
        if (users.size() >= maxUsers) {
            // Every place is a player's who answered: nobody leaves for those who wait.
            if (users.size() > maxUsers || !anySilentUser()) {
                // Refusing closes the sockets, so the queue is emptied right after: its records
                // would otherwise name closed sockets.
                for (const tWaiting& connection : waiting)
                    refuse(connection.socket, connection.address, false);
                waiting.clear();
                return;
            }
            const int silent = shedableUser();
            // There are silent users, but none has used up the grace time yet. The queue stays as
            // it is and is looked at again in the next pass.
            if (silent < 0)
                return;
            const size_t i = static_cast<size_t>(silent);
            const uint8_t* a = users[i].address;
            GAME_SERVER_LOG_REPEATED(1, "shed", a, "<%d.%d.%d.%d> dropped: no hello within %g s, a newcomer waits", a[0],
                                     a[1], a[2], a[3], static_cast<double>(HELLO_GRACE));
            // The order of these three steps is fixed: listing needs the user id, closing needs
            // the sockets and gives the id's slot back, and removeUser() overwrites the record
            // that holds them.
            listUser(disconnectedUsersEnvironment, "nDisconnectedUsers", "disconnectedUser%d", users[i].userId);
            closeConnections(i);
            removeUser(i);
        }
        // A copy, because erasing the front of the queue shifts the others into its place.
        const tWaiting next = waiting.front();
        waiting.erase(waiting.begin());
        admit(next.socket, next.address);
    }
}

void cGameServer::admit(int s, const uint8_t address[4])
{
    platform::socketSetNonBlocking(s);
    // Packages are small and go every frame: none waits for the last one's acknowledgement.
    platform::socketSetNoDelay(s, true);
    // Every user of a host gets the same package socket. The record must exist before the welcome,
    // which stores the user's framing words in it and is queued there.
    const size_t user = addUser(address, s, hostPackageSocket);
    GAME_SERVER_LOG(2, "Client \"%d.%d.%d.%d\" successfully connected!", address[0], address[1], address[2], address[3]);
    sendWelcome(user);
}

// Picks the user who has gone longest without a hello, or -1 when nobody is past HELLO_GRACE.
int cGameServer::shedableUser() const
{
    int found = -1;
    for (size_t i = 0; i < users.size(); ++i) {
        const tUser& user = users[i];
        // helloTimer counts down from HELLO_SECONDS, so the difference is the time already waited.
        // The smallest timer below therefore marks the longest wait, and on a tie the earlier
        // record is kept.
        if (user.saidHello || HELLO_SECONDS - user.helloTimer < HELLO_GRACE)
            continue;
        if (found < 0 || user.helloTimer < users[static_cast<size_t>(found)].helloTimer)
            found = static_cast<int>(i);
    }
    return found;
}

bool cGameServer::anySilentUser() const
{
    return std::any_of(users.begin(), users.end(), [](const tUser& user) { return !user.saidHello; });
}

void cGameServer::refuse(int s, const uint8_t address[4], bool known)
{
    if (known)
        GAME_SERVER_LOG_REPEATED(1, "known", address, "User \"%d.%d.%d.%d\" already connected!", address[0], address[1],
                                 address[2], address[3]);
    else
        GAME_SERVER_LOG_REPEATED(1, "full", address, "User \"%d.%d.%d.%d\" refused: the server is full!", address[0],
                                 address[1], address[2], address[3]);
    // Not kept: the peer is told why, and the link closed so that it learns at once instead of
    // waiting on a dead one. Nothing was read from it, so the words go out before the close.
    uint8_t package[PACKAGE_HEADER_SIZE + 2 + TRAILER_SIZE];
    // Framed by hand, since a refused connection has no user record and no queue. The trailing
    // word is NO_FRAMING_WORD, the link word a client holds until it is welcomed, and
    // handlePackage() there accepts a refusal only in that state.
    writeWord(package, FIRST_FRAMING_WORD);
    writeWord(package + 4, PACKAGE_DISCONNECT);
    writeWord(package + 8, PACKAGE_HEADER_SIZE + 2);
    package[PACKAGE_HEADER_SIZE] = localUserId;
    package[PACKAGE_HEADER_SIZE + 1] = known ? REFUSED_ADDRESS_CONNECTED : REFUSED_FULL;
    writeWord(package + PACKAGE_HEADER_SIZE + 2, NO_FRAMING_WORD);
    // Set before the send, so a peer that takes nothing cannot hold up the pass.
    platform::socketSetNonBlocking(s);
    platform::socketSend(s, package, static_cast<int>(sizeof(package)));
    platform::socketClose(s);
}

// Reads a user's stream before writing to it, so a ping or a welcome that came in during this pass
// is answered in the same one.
void cGameServer::userStep(float delta)
{
    size_t i = 0;
    while (i < users.size()) {
        const uint32_t serial = users[i].serial;
        // False means the record is gone and the last user may now stand at i, so i is not
        // advanced: that user would otherwise miss this pass. The two serial checks below continue
        // for the same reason.
        if (!timerStep(i, delta))
            continue;
        // Handling a package may remove users; then this position holds another one.
        receiveTcp(i);
        if (!holdsUser(i, serial))
            continue;
        sendPackages(i, true);
        // The host's shared package socket was read for every user at once.
        if (!users[i].sharesUdpSocket)
            receiveUdp(i);
        if (!holdsUser(i, serial))
            continue;
        // Datagrams go last, after any that just came in over the user's own socket: the first of
        // those gives the address this call sends to.
        sendPackages(i, false);
        ++i;
    }
}

// Counts the user's timers down and drops one who has been silent too long or takes nothing.
// Returns false when the record was removed, after which neither i nor a reference into the record
// may be used for that user.
bool cGameServer::timerStep(size_t i, float delta)
{
    tUser& user = users[i];
    // A frame of seconds stands for a stall of this machine: its pings do not pile up.
    if (delta > LONG_FRAME)
        delta = 0.01f;
    user.pingTimer -= delta;
    // Silence is measured on the clock from the last byte heard, whatever this machine's frames
    // (a busy host's frames of seconds, each of which once gave the peer its 15 s afresh, kept a
    // silent player in a race twice as long, or for good). A stall here is no silence there: a
    // peer whose bytes wait in the socket is read before it can be found silent.
    user.timeoutTimer = TIMEOUT_SECONDS - secondsSince(user.lastHeard);
    // Counted afresh here because addPackage() only adds to the figure while sendPackages() does
    // not take off what has left. Within a pass the figure can thus be higher than the real queue,
    // but not for longer than that.
    user.queuedBytes = queuedBytesOf(user);
    // addPackage() only sets the flag and leaves the removal to this place, because its callers
    // are often going through the users or still hold a reference to the record.
    if (user.overflowed) {
        dropUser(i, "it does not take what it is sent");
        return false;
    }
    if (!user.saidHello) {
        user.helloTimer -= delta;
        if (user.helloTimer < 0.0f) {
            // Never a player: it leaves as one who left, not as one who dropped out of a race.
            const uint8_t* a = user.address;
            GAME_SERVER_LOG_REPEATED(1, "no hello", a, "<%d.%d.%d.%d> dropped: no hello within %g s", a[0], a[1], a[2],
                                     a[3], static_cast<double>(HELLO_SECONDS));
            listUser(disconnectedUsersEnvironment, "nDisconnectedUsers", "disconnectedUser%d", user.userId);
            closeConnections(i);
            removeUser(i);
            return false;
        }
    }
    // The waiting bytes are asked about only once the time has run out, so the extra look at the
    // sockets costs nothing on a healthy link.
    if (user.timeoutTimer < 0.0f && !bytesWaiting(user)) {
        const uint8_t* a = user.address;
        listUser(timeoutUsersEnvironment, "nTimeoutUsers", "timeoutUser%d", user.userId);
        // The pointer into the record stays valid through closing and logging; removing the user
        // comes last because it overwrites those address bytes.
        closeConnections(i);
        GAME_SERVER_LOG(1, "<%d.%d.%d.%d> timeout", a[0], a[1], a[2], a[3]);
        removeUser(i);
        return false;
    }
    if (user.pingTimer < 0.0f) {
        // The ping carries this machine's own clock and the peer sends it back unchanged, so the
        // two machines' clocks need not agree.
        const uint32_t now = floatBits(seconds());
        uint8_t payload[4];
        writeWord(payload, now);
        addPackage(i, true, PACKAGE_PING, payload, sizeof(payload));
        users[i].pingTimer = PING_INTERVAL;
    }
    return true;
}

// Takes whole packages out of a user's stream. A package that arrives in pieces stays in
// receiveBuffer with its fill mark from one pass to the next, and is handled once its last byte is
// in.
void cGameServer::receiveTcp(size_t i)
{
    const uint32_t serial = users[i].serial;
    for (size_t taken = 0; taken < MAX_STREAM_BYTES_PER_PASS;) {
        // Looked up again in each round, since handling a package may have reallocated or
        // reordered the users.
        tUser& user = users[i];
        if (user.tcpSocket < 0 || !waitReadable(user, user.tcpSocket))
            return;
        // Exact reads: first the header, then the rest of this package, never into the next.
        const int wanted = user.recievedDataLegth < PACKAGE_HEADER_SIZE
                               ? PACKAGE_HEADER_SIZE
                               : static_cast<int>(readWord(&user.receiveBuffer[8])) + TRAILER_SIZE;
        // Continues at the fill mark and asks just for what is still missing: with 5 bytes of the
        // header in, it asks for the header size less 5, so the read cannot run into the following
        // bytes.
        const int n = platform::socketReceive(user.tcpSocket, user.receiveBuffer.data() + user.recievedDataLegth,
                                              wanted - user.recievedDataLegth);
        if (n == 0) {
            // The peer closed its stream: nothing more can come from it, so its place is free
            // at once, as when it says it leaves, and a race counts it out.
            const uint8_t* a = user.address;
            GAME_SERVER_LOG(1, "<%d.%d.%d.%d> hangup", a[0], a[1], a[2], a[3]);
            listUser(disconnectedUsersEnvironment, "nDisconnectedUsers", "disconnectedUser%d", user.userId);
            listUser(timeoutUsersEnvironment, "nTimeoutUsers", "timeoutUser%d", user.userId);
            closeConnections(i);
            removeUser(i);
            return;
        }
        // Nothing could be read now. What has already arrived of the package stays in the buffer
        // and is completed in a later pass.
        if (n < 0)
            return;
        taken += static_cast<size_t>(n);
        user.recievedDataLegth += n;
        heard(user);
        // The exact read stops at the header's end, so this equality holds once per package, and
        // the header is checked before its length decides how much is read next.
        if (user.recievedDataLegth == PACKAGE_HEADER_SIZE) {
            // Checked before the length is used: a stream that fails cannot be framed again.
            const uint32_t first = readWord(&user.receiveBuffer[0]);
            const uint32_t length = readWord(&user.receiveBuffer[8]);
            if (first != FIRST_FRAMING_WORD) {
                dropUser(i, "bad first word");
                return;
            }
            // The lower bound keeps the payload size from going negative. The upper one makes sure
            // that header, payload and trailer fit the receive buffer, which holds
            // NET_MAX_DATA_LENGTH bytes.
            if (length < PACKAGE_HEADER_SIZE || length > NET_MAX_DATA_LENGTH - TRAILER_SIZE) {
                dropUser(i, "bad package length");
                return;
            }
        }
        const int total = static_cast<int>(readWord(&user.receiveBuffer[8])) + TRAILER_SIZE;
        // Until the header is complete, the length word still holds bytes of an earlier package
        // and total means nothing; the first condition rules that case out.
        if (user.recievedDataLegth >= PACKAGE_HEADER_SIZE && user.recievedDataLegth == total) {
            // Reset before the package is handled, because afterwards the record may be gone or
            // hold another user.
            user.recievedDataLegth = 0;
            // A copy: handling may move or remove the record that holds the buffer.
            const std::vector<uint8_t> package(user.receiveBuffer.begin(), user.receiveBuffer.begin() + total);
            if (!handlePackage(i, package.data(), total) || !holdsUser(i, serial))
                return;
        }
    }
}

// Reads a client's own datagram socket, which connectToHost() tied to the host. Users of a host
// are skipped by userStep(), as receiveHostDatagrams() serves them.
void cGameServer::receiveUdp(size_t i)
{
    const uint32_t serial = users[i].serial;
    uint8_t datagram[MAX_DATAGRAM_LENGTH];
    for (int attempt = 0; attempt < MAX_RECEIVE_ATTEMPTS; ++attempt) {
        tUser& user = users[i];
        if (user.udpSocket < 0 || !waitReadable(user, user.udpSocket))
            return;
        uint32_t from = 0;
        int fromPort = 0;
        const int n = platform::socketReceiveFrom(user.udpSocket, datagram, MAX_DATAGRAM_LENGTH, &from, &fromPort);
        if (n < 0)
            return;
        // From the first datagram on, sendPackages() addresses this sender explicitly instead of
        // using the connected socket's default peer.
        if (!user.hasUdpPeer) {
            user.hasUdpPeer = true;
            user.udpPeerAddress = from;
            user.udpPeerPort = fromPort;
        }
        heard(user);
        if (!wholeDatagram(datagram, n)) {
            uint8_t a[4];
            addressBytes(from, a);
            GAME_SERVER_LOG_REPEATED(1, "bad datagram", a, "Bad datagram from <%d.%d.%d.%d> <%d>", a[0], a[1], a[2], a[3],
                                     n);
            // A malformed datagram ends only itself. Unlike the stream, where a bad header spoils
            // all that follows, the next datagram starts clean.
            continue;
        }
        if (!handlePackage(i, datagram, n) || !holdsUser(i, serial))
            return;
    }
}

// Reads the one socket all users of a host share and finds for each datagram the user it belongs
// to.
void cGameServer::receiveHostDatagrams()
{
    if (hostPackageSocket < 0)
        return;
    uint8_t datagram[MAX_DATAGRAM_LENGTH];
    // The allowance grows with the users and leaves one extra share: three users give 400
    // datagrams a pass.
    const size_t attempts = static_cast<size_t>(MAX_RECEIVE_ATTEMPTS) * (users.size() + 1);
    for (size_t attempt = 0; attempt < attempts; ++attempt) {
        const int ready = platform::socketWaitReadable(hostPackageSocket, 0);
        if (ready < 0)
            GAME_SERVER_LOG(1, "select returned -1 <%d>", platform::socketLastError());
        if (ready != 1)
            return;
        uint32_t from = 0;
        int fromPort = 0;
        const int n = platform::socketReceiveFrom(hostPackageSocket, datagram, MAX_DATAGRAM_LENGTH, &from, &fromPort);
        if (n < 0)
            return;
        if (!wholeDatagram(datagram, n)) {
            uint8_t a[4];
            addressBytes(from, a);
            GAME_SERVER_LOG_REPEATED(1, "bad datagram", a, "Bad datagram from <%d.%d.%d.%d> <%d>", a[0], a[1], a[2], a[3],
                                     n);
            continue;
        }
        // The trailing word can be read here because wholeDatagram() has confirmed the size. The
        // user is looked up for each datagram anew, so a removal caused by the previous one leaves
        // no stale position behind.
        const int user = datagramUser(from, fromPort, readWord(datagram + n - TRAILER_SIZE));
        if (user < 0)
            continue;
        // Comes before the handling, which may remove the user.
        heard(users[static_cast<size_t>(user)]);
        handlePackage(static_cast<size_t>(user), datagram, n);
    }
}

// Names the user a datagram belongs to, or -1 to drop it. The link word, the address the user
// connected from and the port of the user's first datagram must all agree.
int cGameServer::datagramUser(uint32_t from, int fromPort, uint32_t trailing)
{
    uint8_t a[4];
    addressBytes(from, a);
    // The link word is drawn for each user and sent only over that user's stream: it names the
    // user a datagram is for, and nobody else's datagrams carry it.
    auto owner = std::find_if(users.begin(), users.end(),
                              [trailing](const tUser& u) { return u.lfb != NO_FRAMING_WORD && u.lfb == trailing; });
    if (owner == users.end()) {
        GAME_SERVER_LOG_REPEATED(1, "no link word", a, "Datagram from <%d.%d.%d.%d:%d> dropped: no user's link word", a[0],
                                 a[1], a[2], a[3], fromPort);
        return -1;
    }
    if (std::memcmp(owner->address, a, 4) != 0) {
        const uint8_t* b = owner->address;
        GAME_SERVER_LOG_REPEATED(1, "other address", a,
                                 "Datagram from <%d.%d.%d.%d:%d> dropped: user %d connected from <%d.%d.%d.%d>", a[0],
                                 a[1], a[2], a[3], fromPort, owner->userId, b[0], b[1], b[2], b[3]);
        return -1;
    }
    // One address and port can be the route of a single user. A datagram that carries one user's
    // link word but comes from another's established route is dropped.
    for (const tUser& other : users) {
        if (&other != &*owner && other.hasUdpPeer && other.udpPeerAddress == from && other.udpPeerPort == fromPort) {
            GAME_SERVER_LOG_REPEATED(1, "other user", a,
                                     "Datagram from <%d.%d.%d.%d:%d> dropped: user %d's address, user %d's link word",
                                     a[0], a[1], a[2], a[3], fromPort, other.userId, owner->userId);
            return -1;
        }
    }
    // The first datagram that gets this far fixes the user's route, and until then sendPackages()
    // has nowhere to send. The port cannot be known earlier, because the TCP connection uses a
    // different one.
    if (!owner->hasUdpPeer) {
        owner->hasUdpPeer = true;
        owner->udpPeerAddress = from;
        owner->udpPeerPort = fromPort;
        GAME_SERVER_LOG(2, "User %d sends datagrams from <%d.%d.%d.%d:%d>", owner->userId, a[0], a[1], a[2], a[3],
                        fromPort);
    } else if (owner->udpPeerPort != fromPort) {
        // The route stays where the user's first datagram came from.
        GAME_SERVER_LOG_REPEATED(1, "other port", a, "Datagram from <%d.%d.%d.%d:%d> dropped: user %d sends from port %d",
                                 a[0], a[1], a[2], a[3], fromPort, owner->userId, owner->udpPeerPort);
        return -1;
    }
    return static_cast<int>(owner - users.begin());
}

void cGameServer::limitWaitingDatagrams(size_t i)
{
    tUser& user = users[i];
    auto waiting = std::count_if(user.outgoing.begin(), user.outgoing.end(), [](const tOutgoing& p) { return !p.viaTcp; });
    if (waiting <= MAX_WAITING_DATAGRAMS)
        return;
    // Erases from the front, so the oldest datagrams go and the newest stay: two above the limit
    // means the first two are dropped. Stream packages in the same queue are stepped over and keep
    // their order.
    for (auto it = user.outgoing.begin(); it != user.outgoing.end() && waiting > MAX_WAITING_DATAGRAMS;) {
        if (it->viaTcp) {
            ++it;
            continue;
        }
        it = user.outgoing.erase(it);
        --waiting;
    }
    // Said once per user record; otherwise a busy game would repeat it each time more datagrams
    // are queued.
    if (!user.reportedWaitingDrop) {
        const uint8_t* a = user.address;
        GAME_SERVER_LOG(1, "<%d.%d.%d.%d> datagrams dropped: no datagram from user %d yet", a[0], a[1], a[2], a[3],
                        user.userId);
        user.reportedWaitingDrop = true;
    }
}

bool cGameServer::waitReadable(tUser& user, int socket)
{
    const int ready = platform::socketWaitReadable(socket, 0);
    if (ready < 0) {
        GAME_SERVER_LOG(1, "select returned -1 <%d>", platform::socketLastError());
        // A failing call says nothing about the peer, so its silence is counted from now instead
        // of being held against it.
        heard(user);
    }
    return ready > 0;
}

// Sends what is queued for one of the two transports and leaves the other's packages where they
// are, in order. It returns as soon as the socket takes no more, and the rest waits for a later
// pass.
void cGameServer::sendPackages(size_t i, bool viaTcp)
{
    tUser& user = users[i];
    const int s = viaTcp ? user.tcpSocket : user.udpSocket;
    const bool queued = std::any_of(user.outgoing.begin(), user.outgoing.end(),
                                    [viaTcp](const tOutgoing& p) { return p.viaTcp == viaTcp; });
    // A half-sent package counts as work for the stream even when the queue is empty; its tail
    // would otherwise stay behind.
    if (s < 0 || (!queued && !(viaTcp && !user.unsent.empty())))
        return;
    if (!viaTcp && user.sharesUdpSocket && !user.hasUdpPeer) {
        // The shared socket cannot reach the user before it has sent a datagram of its own.
        limitWaitingDatagrams(i);
        return;
    }
    if (platform::socketWaitWritable(s, 0) != 1)
        return;

    // The tail of a half-sent package must go before anything else on the stream, since the peer
    // counts bytes by that package's length and would take the next header for payload.
    if (viaTcp && !user.unsent.empty()) {
        const int n = platform::socketSend(s, user.unsent.data(), static_cast<int>(user.unsent.size()));
        if (n < 0) {
            // The stream is broken: nothing queued for it can arrive any more.
            user.unsent.clear();
            std::erase_if(user.outgoing, [](const tOutgoing& p) { return p.viaTcp; });
            return;
        }
        user.unsent.erase(user.unsent.begin(), user.unsent.begin() + n);
        // The socket is full again with part of the tail left, so no new package may start in this
        // pass.
        if (!user.unsent.empty())
            return;
    }

    auto it = user.outgoing.begin();
    while (it != user.outgoing.end()) {
        if (it->viaTcp != viaTcp) {
            ++it;
            continue;
        }
        const int writable = platform::socketWaitWritable(s, 0);
        if (writable < 0) {
            GAME_SERVER_LOG(1, "Listen socket select returned -1 <%d>", platform::socketLastError());
            it = user.outgoing.erase(it);
            continue;
        }
        if (writable == 0)
            return;
        // The first word and the link's trailing word are written as the package leaves.
        std::vector<uint8_t> frame = it->bytes;
        // Both framing words are filled in on a copy at the moment of sending, so a package queued
        // before the welcome arrived still leaves with the link word in force now.
        writeWord(frame.data(), FIRST_FRAMING_WORD);
        frame.resize(frame.size() + TRAILER_SIZE);
        writeWord(frame.data() + frame.size() - TRAILER_SIZE, user.lfb);
        const int size = static_cast<int>(frame.size());
        if (viaTcp) {
            int sent = 0;
            int n = 0;
            // A stream may take a package in several bites. The loop ends when all of it is out,
            // when the socket takes nothing more (0) or when it fails (negative), and sent then
            // tells how far it got.
            while (sent < size && (n = platform::socketSend(s, frame.data() + sent, size - sent)) > 0)
                sent += n;
            // The package leaves the queue even when only part of it went out: the remainder moves
            // to unsent, and keeping both would send its start twice.
            it = user.outgoing.erase(it);
            if (n < 0) {
                user.unsent.clear();
                std::erase_if(user.outgoing, [](const tOutgoing& p) { return p.viaTcp; });
                return;
            }
            if (sent < size) {
                // The socket is full: the rest goes first in a later pass.
                user.unsent.assign(frame.begin() + sent, frame.end());
                return;
            }
        } else {
            // The explicit address is needed on the host, whose one socket serves everybody. A
            // client that has not heard a datagram yet uses the peer its socket is connected to.
            const int n = user.hasUdpPeer ? platform::socketSendTo(s, frame.data(), size, user.udpPeerAddress,
                                                                   user.udpPeerPort)
                                          : platform::socketSend(s, frame.data(), size);
            if (n == 0)
                return;
            // Reached after a failed send too: a datagram that cannot go is given up rather than
            // tried again, while a result of 0 above keeps it for later.
            it = user.outgoing.erase(it);
        }
    }
}

// Acts on one complete package, whichever transport brought it. Returns false after a disconnect,
// when the record behind i may be gone, and true in all other cases, including packages it
// ignores.
bool cGameServer::handlePackage(size_t i, const uint8_t* bytes, int size)
{
    tUser& user = users[i];
    const uint8_t* a = user.address;
    const uint32_t first = readWord(bytes);
    const uint8_t type = bytes[4];
    const int length = static_cast<int>(readWord(bytes + 8));
    const uint8_t* payload = bytes + PACKAGE_HEADER_SIZE;
    const int payloadSize = length - PACKAGE_HEADER_SIZE;
    // Makes sure that the length word and the received size agree before the trailing word is read
    // at the position the length gives.
    if (size < PACKAGE_HEADER_SIZE + TRAILER_SIZE || length + TRAILER_SIZE != size)
        return true;
    const uint32_t last = readWord(bytes + length);

    // A welcome is left out because it is what brings the two words compared here. For other
    // packages a mismatch is reported and the package is handled all the same.
    if (type != PACKAGE_WELCOME) {
        if (first != user.ffb)
            GAME_SERVER_LOG_REPEATED(1, "ffb", a, "ffb does not match <%d> <%d>", static_cast<int>(first),
                                     static_cast<int>(user.ffb));
        if (last != user.lfb)
            GAME_SERVER_LOG_REPEATED(1, "lfb", a, "lfb does not match <%d> <%d>", static_cast<int>(last),
                                     static_cast<int>(user.lfb));
    }
    // A payload shorter than its type needs is ignored: its fields are not there to read.
    switch (type) {
    case PACKAGE_PING:
        // The answer goes over the stream whichever way the ping came and returns the payload
        // untouched, as only the sender can make sense of its own clock.
        if (payloadSize >= 4)
            addPackage(i, true, PACKAGE_PING_ANSWER, payload, 4);
        break;
    case PACKAGE_PING_ANSWER:
        if (payloadSize >= 4) {
            // The payload is this machine's earlier clock, so the difference is the round trip:
            // sent at 12.00 and back at 12.05 gives 0.05 s.
            user.ping = seconds() - bitsFloat(readWord(payload));
            heard(user);
        }
        break;
    case PACKAGE_WELCOME:
        // Takes effect once per link. The welcome sets ffb to the word packages start with, so a
        // second one fails this test, and on the host it fails from the start because
        // sendWelcome() has already set the words.
        if (payloadSize >= 12 && first != user.ffb && last != user.lfb) {
            user.ffb = readWord(payload);
            user.lfb = readWord(payload + 4);
            // The eighth byte is the id the host gave this machine, the ninth the host's own id;
            // sendWelcome() packs them in that order into one word.
            localUserId = payload[8];
            user.userId = payload[9];
            GAME_SERVER_LOG(2, "Welcome recieved \"%d.%d.%d.%d\" ffb: <%d> lfb: <%d> UserID: <%d>", a[0], a[1], a[2],
                            a[3], static_cast<int>(user.ffb), static_cast<int>(user.lfb), localUserId);
            addPackage(i, true, PACKAGE_WELCOME_ANSWER, nullptr, 0);
            // The link's first datagram, a ping: the host takes the route of this client's
            // datagrams from it, before anybody else who learns the link word could send one.
            if (!user.sharesUdpSocket) {
                uint8_t clock[4];
                writeWord(clock, floatBits(seconds()));
                addPackage(i, false, PACKAGE_PING, clock, sizeof(clock));
            }
        }
        break;
    case PACKAGE_WELCOME_ANSWER:
        GAME_SERVER_LOG(2, "Welcome recivied recieved \"%d.%d.%d.%d\"", a[0], a[1], a[2], a[3]);
        // Ends the hello countdown in timerStep() and means that the user can no longer be shed
        // for a newcomer.
        user.saidHello = true;
        break;
    case PACKAGE_DISCONNECT:
        // A host that did not take this machine says why, before any welcome.
        if (!isServerFlag && payloadSize >= 2 && user.lfb == NO_FRAMING_WORD &&
            (payload[1] == REFUSED_ADDRESS_CONNECTED || payload[1] == REFUSED_FULL)) {
            refusal = payload[1];
            GAME_SERVER_LOG(1, "<%d.%d.%d.%d> refused this machine: %s", a[0], a[1], a[2], a[3],
                            refusal == REFUSED_FULL ? "it takes no more players"
                                                    : "a player from this address is in its game");
        }
        if (payloadSize >= 1) {
            // A peer ends only its own link, whatever id it names; the host decides about others.
            if (payload[0] != user.userId)
                GAME_SERVER_LOG(1, "<%d.%d.%d.%d> user %d named user %d in its disconnect", a[0], a[1], a[2], a[3],
                                user.userId, payload[0]);
            // A player who leaves a race is out of it, as one who is cut off.
            listUser(timeoutUsersEnvironment, "nTimeoutUsers", "timeoutUser%d", user.userId);
            // Also removes the record, so user and a must not be used after this call. The address
            // is passed as text of its own, since disconnectUser() overwrites the bytes it came
            // from.
            disconnectUser(addressText(a).c_str());
        }
        return false;
    case PACKAGE_USER_DATA:
        // The payload is copied together with the sender's id, as the package may be collected
        // long after the user's record has gone.
        receivedPackages.push_back({user.userId, std::vector<uint8_t>(payload, payload + payloadSize)});
        GAME_SERVER_LOG(2, "userData recieved <%d> Queue length <%d>", payloadSize,
                        static_cast<int>(receivedPackages.size()));
        break;
    // An unknown type is skipped and the link stays up; its framing was sound, so the next package
    // can be read.
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Users

size_t cGameServer::addUser(const uint8_t address[4], int tcpSocket, int udpSocket)
{
    // The host's slots decide the ids: position n in slots belongs to user id n + 1, which leaves
    // 0 for the host itself. A client's record of its host skips that part and keeps 0 until the
    // welcome brings the real id.
    tUser user{};
    user.tcpSocket = tcpSocket;
    user.udpSocket = udpSocket;
    user.sharesUdpSocket = isServerFlag;
    std::memcpy(user.address, address, 4);
    user.ffb = NO_FRAMING_WORD;
    user.lfb = NO_FRAMING_WORD;
    // Sized once for the largest package allowed, so receiveTcp() can read to any permitted length
    // without growing it.
    user.receiveBuffer.assign(NET_MAX_DATA_LENGTH, 0);
    user.userId = 0;
    user.pingTimer = PING_INTERVAL;
    user.timeoutTimer = TIMEOUT_SECONDS;
    user.lastHeard = microseconds();
    // Only the host waits for a hello: a client's one record is the host it chose.
    user.saidHello = !isServerFlag;
    user.helloTimer = HELLO_SECONDS;
    user.serial = nextSerial++;
    users.push_back(std::move(user));
    const size_t index = users.size() - 1;
    if (!isServerFlag)
        return index;

    // Counted before the newcomer takes a slot, because this is the number of local users to be
    // restored afterwards.
    const int localBefore = static_cast<int>(
        std::count_if(slots.begin(), slots.end(), [](const tUserSlot& s) { return s.local != 0; }));
    // A newcomer may take a local user's slot, and the local user moves on. With slots remote,
    // local, free, the newcomer gets the second and so id 2, and the local user ends up in the
    // third, as id 3.
    auto slot = std::find_if(slots.begin(), slots.end(), [](const tUserSlot& s) { return s.free || s.local; });
    if (slot == slots.end())
        slot = slots.insert(slots.end(), tUserSlot{1, 0});
    const bool tookLocal = slot->local != 0;
    *slot = tUserSlot{0, 0};
    // Worked out before setNumberOfLocalUsers() below, which may grow the vector and leave the
    // iterator invalid.
    users[index].userId = static_cast<uint8_t>(slot - slots.begin() + 1);

    listUser(connectedUsersEnvironment, "nConnectedUsers", "connectedUser%d", users[index].userId);
    if (tookLocal)
        setNumberOfLocalUsers(static_cast<uint8_t>(localBefore));
    return index;
}

// Constant work at the price of the order: positions above i are not kept. It closes nothing, so
// closeConnections() must come first or the sockets are lost.
void cGameServer::removeUser(size_t i)
{
    // The last record takes the removed one's place.
    if (i + 1 < users.size())
        users[i] = std::move(users.back());
    users.pop_back();
}

// Gives back the user's slot and sockets but leaves the record in place. The id can go to the next
// newcomer from here on.
void cGameServer::closeConnections(size_t i)
{
    tUser& user = users[i];
    // The range test keeps out id 0, which has no slot, and ids beyond the present slots.
    if (isServerFlag && user.userId >= 1 && user.userId <= slots.size())
        slots[user.userId - 1] = tUserSlot{1, 0};
    platform::socketClose(user.tcpSocket);
    user.tcpSocket = -1;
    // The host's package socket serves every user: it stays open for the others.
    if (!user.sharesUdpSocket)
        platform::socketClose(user.udpSocket);
    user.udpSocket = -1;
}

// For a link that has to end without a goodbye. The user is listed among the timeouts, not the
// disconnected. The reason is logged first, while the address is still in the record.
void cGameServer::dropUser(size_t i, const char* reason)
{
    const uint8_t* a = users[i].address;
    GAME_SERVER_LOG(1, "<%d.%d.%d.%d> dropped: %s", a[0], a[1], a[2], a[3], reason);
    listUser(timeoutUsersEnvironment, "nTimeoutUsers", "timeoutUser%d", users[i].userId);
    closeConnections(i);
    removeUser(i);
}

size_t cGameServer::queuedBytesOf(const tUser& user)
{
    size_t bytes = user.unsent.size();
    for (const tOutgoing& package : user.outgoing)
        bytes += package.bytes.size();
    return bytes;
}

// Counts each kind of message separately for each address. A result of 0 tells
// GAME_SERVER_LOG_REPEATED to stay quiet this time.
uint64_t cGameServer::repeated(const char* kind, const uint8_t address[4])
{
    return repeats.add(std::string(kind) + ' ' + addressText(address));
}

// Queues a copy of the payload, so callers may pass a local buffer. Nothing is sent here; the
// package leaves when sendPackages() next serves the user and the transport.
void cGameServer::addPackage(size_t user, bool viaTcp, uint32_t type, const void* payload, int payloadSize)
{
    const size_t nConnectedUsers = users.size();
    if (!KV_ASSERT(NETWORK, user < nConnectedUsers))
        return;
    tUser& record = users[user];
    const size_t size = static_cast<size_t>(PACKAGE_HEADER_SIZE + payloadSize);
    // Tested before any memory is taken for the package. The flag is sticky: further packages are
    // refused at once, however small they are.
    if (record.overflowed || record.queuedBytes + size > MAX_QUEUED_BYTES) {
        // A peer that does not take what it is sent holds no more of this machine's memory; the
        // next pass drops it.
        record.overflowed = true;
        return;
    }
    std::vector<uint8_t> bytes(size);
    writeWord(&bytes[4], type);
    writeWord(&bytes[8], static_cast<uint32_t>(size));
    if (payloadSize > 0)
        std::memcpy(&bytes[PACKAGE_HEADER_SIZE], payload, static_cast<size_t>(payloadSize));
    record.queuedBytes += size;
    record.outgoing.push_back({viaTcp, std::move(bytes)});
}

// Gives a new user the framing words and queues them as the first package of the link. From this
// moment the host expects the link word at the end of what the user sends.
void cGameServer::sendWelcome(size_t user)
{
    const size_t nConnectedUsers = users.size();
    if (!KV_ASSERT(NETWORK, user < nConnectedUsers))
        return;
    tUser& record = users[user];
    // Each user's link word differs from the others': it tells their datagrams apart.
    auto taken = [&](uint32_t lfb) {
        for (size_t j = 0; j < users.size(); ++j)
            if (j != user && users[j].lfb == lfb)
                return true;
        return false;
    };
    // Whoever knows the word can speak for the user by datagram: it must not be guessed.
    auto draw = [this] {
        uint32_t word = 0;
        if (platform::unpredictableWord(word))
            return word;
        LOG_ERR(NETWORK, "No unpredictable random source: the link word may be guessed.");
        return static_cast<uint32_t>(kvRand()) << 17 ^ static_cast<uint32_t>(kvRand()) << 2 ^
               static_cast<uint32_t>(timer ? timer->getMicroseconds() : 0);
    };
    // Draws again until the word is neither NO_FRAMING_WORD, which stands for a link without a
    // welcome and which datagramUser() refuses to match, nor already another user's.
    do {
        record.ffb = FIRST_FRAMING_WORD;
        record.lfb = draw();
    } while (record.ffb == NO_FRAMING_WORD || record.lfb == NO_FRAMING_WORD || taken(record.lfb));
    GAME_SERVER_LOG(2, "generated ffb:%d", static_cast<int>(record.ffb));
    GAME_SERVER_LOG(2, "generated lfb:%d", static_cast<int>(record.lfb));
    uint8_t payload[12];
    writeWord(payload, record.ffb);
    writeWord(payload + 4, record.lfb);
    // Two ids in one word, the receiver's in the lowest byte: a host with id 0 welcoming user 3
    // writes the bytes 3, 0, 0, 0, and the client reads its own id from the first.
    writeWord(payload + 8, static_cast<uint32_t>(localUserId) * 256u + record.userId);
    addPackage(user, true, PACKAGE_WELCOME, payload, sizeof(payload));
}

// Releases all local slots and claims the first free ones again, so the ids of local users can
// change. With slots remote, local and a count of 2, one slot is added and the local users become
// ids 2 and 3.
void cGameServer::setNumberOfLocalUsers(uint8_t count)
{
    for (tUserSlot& slot : slots)
        if (slot.local)
            slot = tUserSlot{1, 0};
    int freeSlots = static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const tUserSlot& s) { return s.free != 0; }));
    for (; freeSlots < count; ++freeSlots)
        slots.push_back(tUserSlot{1, 0});
    // The search result is used without a test for the end, which holds because the loop above has
    // made at least count slots free.
    for (int n = 0; n < count; ++n)
        *std::find_if(slots.begin(), slots.end(), [](const tUserSlot& s) { return s.free != 0; }) = tUserSlot{0, 1};
    LOG_DBG(NETWORK, 1, "%d", static_cast<int>(slots.size()));
}

void cGameServer::sendToAllUsers(const void* data, int length, uint8_t viaTcp)
{
    // A package the peers could not take whole is refused here rather than dropped there.
    const int limit = viaTcp ? NET_MAX_DATA_LENGTH : MAX_DATAGRAM_LENGTH;
    if (!KV_ASSERT(NETWORK, length >= 0 && PACKAGE_HEADER_SIZE + length + TRAILER_SIZE <= limit))
        return;
    // Each user gets a copy in the user's own queue, so one slow peer does not hold up the others.
    // addPackage() does not remove users, which keeps this loop valid.
    for (size_t i = 0; i < users.size(); ++i)
        addPackage(i, viaTcp != 0, PACKAGE_USER_DATA, data, length);
}

// Meant for a non-empty queue. A 0 can also be the true size of a package without payload, so it
// does not prove that the queue is empty.
int cGameServer::getPackageSize()
{
    const size_t packageQueueLength = receivedPackages.size();
    if (!KV_ASSERT(NETWORK, packageQueueLength != 0))
        return 0;
    return static_cast<int>(receivedPackages.front().bytes.size());
}

// Speaks of the package at the front and must therefore be asked before popPackage() takes it
// away.
uint8_t cGameServer::getPackageSender()
{
    return receivedPackages.empty() ? NO_USER_ID : receivedPackages.front().sender;
}

void cGameServer::popPackage(void* buffer)
{
    if (receivedPackages.empty())
        return;
    const std::vector<uint8_t>& bytes = receivedPackages.front().bytes;
    // The buffer must hold the number of bytes getPackageSize() gave. A null buffer discards the
    // package.
    if (buffer && !bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    receivedPackages.erase(receivedPackages.begin());
}

// ---------------------------------------------------------------------------------------------
// Joining and leaving

void cGameServer::connectToHost(const char* host)
{
    if (!host)
        return;
    if (std::strcmp(host, DISCOVERY_ADDRESS) == 0) {
        // A host keeps its announcing socket in the same member, so while hosting this request
        // ends here.
        if (discoverySocket >= 0) {
            GAME_SERVER_LOG(2, "Broadcast socket already created!");
            return;
        }
        const int s = platform::socketCreateUdp();
        if (s == platform::NO_SOCKET) {
            GAME_SERVER_LOG(2, "Failed to create broadcast socket! <%d>", platform::socketLastError());
            return;
        }
        if (!platform::socketBind(s, platform::ANY_ADDRESS, discoveryPort)) {
            // The list page tries again while it is open: said the first time, then with its count.
            const uint8_t any[4] = {};
            GAME_SERVER_LOG_REPEATED(1, "bind", any, "Broadcast socket bind failed! <%d>", platform::socketLastError());
            platform::socketClose(s);
            return;
        }
        platform::socketSetNonBlocking(s);
        if (discoveryPort == 0)
            discoveryPort = platform::socketLocalPort(s);
        discoverySocket = s;
        GAME_SERVER_LOG(2, "Successfully connected to: <%s>", host);
        return;
    }

    // Cleared before each attempt, so that an earlier host's refusal is not taken for this one's
    // answer.
    refusal = REFUSED_NOT;
    uint32_t peer = 0;
    if (!platform::socketResolve(host, &peer)) {
        GAME_SERVER_LOG(1, "Get host by name failed <%s>", host);
        return;
    }
    uint8_t a[4];
    addressBytes(peer, a);
    // Users are told apart by address, on this side too; a second link to the same host could not
    // be addressed on its own.
    if (findUser(a) >= 0) {
        GAME_SERVER_LOG(2, "Connection exist <%d.%d.%d.%d>", a[0], a[1], a[2], a[3]);
        return;
    }
    const int tcp = platform::socketCreateTcp();
    // The second socket is created only if the first was, so testing udp alone covers both
    // failures.
    const int udp = tcp == platform::NO_SOCKET ? platform::NO_SOCKET : platform::socketCreateUdp();
    if (udp == platform::NO_SOCKET) {
        GAME_SERVER_LOG(1, "Failed to create socket \"%d.%d.%d.%d\" <%d>", a[0], a[1], a[2], a[3],
                        platform::socketLastError());
        platform::socketClose(tcp);
        return;
    }
    const bool bound = localAddress == platform::ANY_ADDRESS ||
                       (platform::socketBind(tcp, localAddress, 0) && platform::socketBind(udp, localAddress, 0));
    // The stream is connected while the socket still blocks, since only a finished connection is
    // accepted here. Connecting a datagram socket sends nothing; it just fixes the peer.
    if (!bound || platform::socketConnect(tcp, peer, tcpPort) != platform::CONNECT_DONE ||
        platform::socketConnect(udp, peer, udpPort) != platform::CONNECT_DONE) {
        GAME_SERVER_LOG(1, "Failed connect to \"%d.%d.%d.%d\" <%d>", a[0], a[1], a[2], a[3],
                        platform::socketLastError());
        platform::socketClose(tcp);
        platform::socketClose(udp);
        return;
    }
    // Connected: from here on no call may wait on a slow peer, and no package waits for the
    // last one's acknowledgement.
    platform::socketSetNonBlocking(tcp);
    platform::socketSetNoDelay(tcp, true);
    platform::socketSetNonBlocking(udp);
    // The link is up but not yet welcomed: the ids and framing words arrive through later passes
    // of resolve().
    addUser(a, tcp, udp);
    GAME_SERVER_LOG(2, "Successfully connected to: <%s>", host);
}

std::string cGameServer::serverAddress(const char* serverName)
{
    if (const tServer* server = findServer(serverName)) {
        // Remembered at each successful lookup, because a running host can drop out of the list
        // when its announcements stop arriving, and disconnect() must still find it by name.
        joinedServerAddresses[server->name] = server->address;
        return server->address;
    }
    const auto joined = joinedServerAddresses.find(serverName ? serverName : "");
    if (joined == joinedServerAddresses.end())
        return std::string();
    GAME_SERVER_LOG(1, "<%s> is not heard: its address was <%s>", escapedText(serverName).c_str(), joined->second.c_str());
    return joined->second;
}

void cGameServer::connectToServer(const char* serverName)
{
    const std::string address = serverAddress(serverName);
    if (!address.empty()) {
        connectToHost(address.c_str());
        return;
    }
    GAME_SERVER_LOG(1, "Failed to connect to <%s>", escapedText(serverName).c_str());
}

void cGameServer::disconnect(const char* serverName)
{
    const std::string address = serverAddress(serverName);
    if (!address.empty()) {
        disconnectUser(address.c_str());
        return;
    }
    GAME_SERVER_LOG(1, "Failed to disconnect from <%s>", escapedText(serverName).c_str());
}

void cGameServer::disconnectUser(const char* address)
{
    if (!address)
        return;
    // Ends the search for servers, or a host's announcements, without touching any player.
    if (std::strcmp(address, DISCOVERY_ADDRESS) == 0) {
        platform::socketClose(discoverySocket);
        discoverySocket = -1;
        return;
    }
    size_t i = 0;
    while (i < users.size()) {
        if (addressText(users[i].address) != address) {
            ++i;
            continue;
        }
        tUser& user = users[i];
        // The backlog is dropped and the byte count cleared, so that the goodbye neither waits
        // behind it nor is turned away by addPackage() as too much.
        user.outgoing.clear();
        user.unsent.clear();
        user.queuedBytes = 0;
        user.overflowed = false;
        const uint8_t leaving = localUserId;
        addPackage(i, true, PACKAGE_DISCONNECT, &leaving, 1);
        // Sent right now, because no later pass will see this record. If the socket takes nothing
        // at the moment, the closed stream is what tells the peer.
        sendPackages(i, true);
        closeConnections(i);
        listUser(disconnectedUsersEnvironment, "nDisconnectedUsers", "disconnectedUser%d", users[i].userId);
        // i stays where it is, as the last record has just moved into this position and must be
        // compared as well.
        removeUser(i);
    }
}

void cGameServer::disconnectUserId(uint8_t userId)
{
    for (const tUser& user : users)
        if (user.userId == userId) {
            // The return has to follow at once: the call has changed the vector this loop runs
            // over.
            disconnectUser(addressText(user.address).c_str());
            return;
        }
}

bool cGameServer::getUserDatagramRoute(int user, uint32_t& address, int& port) const
{
    // The position is not checked, so it must be below the number of users. A false result means
    // that no datagram has come yet and the address and port are not to be used.
    const tUser& record = users[static_cast<size_t>(user)];
    address = record.udpPeerAddress;
    port = record.udpPeerPort;
    return record.hasUdpPeer;
}

// Ends the links without a goodbye and without listing anybody in the script environments. The
// host's own sockets stay open, so new players can still connect.
void cGameServer::clearUsers()
{
    for (size_t i = 0; i < users.size(); ++i)
        closeConnections(i);
    users.clear();
    for (const tWaiting& connection : waiting)
        platform::socketClose(connection.socket);
    waiting.clear();
}

// ---------------------------------------------------------------------------------------------
// Hosting

void cGameServer::hostLanServer(const char* name)
{
    serverName = name ? name : "";
    // The whole datagram goes out: no stale bytes after the text.
    std::memset(announcement, 0, sizeof(announcement));
    // A name too long for the datagram is cut, terminator included in the size.
    std::snprintf(announcement, sizeof(announcement), ANNOUNCEMENT_FORMAT, serverName.c_str());
    // Set before any connection is taken, because addUser() uses it to decide about slots, the
    // shared socket and the wait for a hello.
    isServerFlag = true;
    localUserId = 0;
    createLanServer();
}

void cGameServer::createLanServer()
{
    // An open discovery socket ends the call before the listening sockets are made, so a search
    // for servers has to be closed first.
    if (discoverySocket >= 0) {
        GAME_SERVER_LOG(2, "Broadcast socket already created!");
        return;
    }
    // Failing here is not the end of hosting: the listening sockets are still created and players
    // can join by address, though no announcement goes out.
    const int broadcast = platform::socketCreateUdp();
    if (broadcast == platform::NO_SOCKET) {
        GAME_SERVER_LOG(1, "Broadcast socket create failed: <%d>!", platform::socketLastError());
    } else if (!platform::socketSetBroadcast(broadcast, true)) {
        GAME_SERVER_LOG(1, "Broadcast socket setsockopt failed: <%d>!", platform::socketLastError());
        platform::socketClose(broadcast);
    } else {
        platform::socketSetNonBlocking(broadcast);
        discoverySocket = broadcast;
    }

    if (hostListenSocket >= 0 || hostPackageSocket >= 0) {
        GAME_SERVER_LOG(2, "Listen socket already created!");
        return;
    }
    const int listen = platform::socketCreateTcp();
    const int package = platform::socketCreateUdp();
    bool created = false;
    if (listen == platform::NO_SOCKET || package == platform::NO_SOCKET ||
        !platform::socketBind(listen, platform::ANY_ADDRESS, tcpPort))
        GAME_SERVER_LOG(1, "Listen socket bind failed<%d>!", platform::socketLastError());
    else if (!platform::socketListen(listen, LISTEN_BACKLOG))
        GAME_SERVER_LOG(1, "Listen socket listen failed<%d>!", platform::socketLastError());
    else if (!platform::socketBind(package, platform::ANY_ADDRESS, udpPort))
        GAME_SERVER_LOG(1, "Listen socket bind failed<%d>!", platform::socketLastError());
    else
        created = true;
    if (!created) {
        platform::socketClose(listen);
        platform::socketClose(package);
        return;
    }
    platform::socketSetNonBlocking(listen);
    platform::socketSetNonBlocking(package);
    // With port 0 the system has picked a free one; reading it back is the only way to learn which
    // port clients must use.
    if (tcpPort == 0)
        tcpPort = platform::socketLocalPort(listen);
    if (udpPort == 0)
        udpPort = platform::socketLocalPort(package);
    // Stored only now that both are bound and ready, so other methods can take a valid number to
    // mean a working socket.
    hostListenSocket = listen;
    hostPackageSocket = package;
    GAME_SERVER_LOG(2, "Lan server successfully created!");
}

void cGameServer::killServer()
{
    isServerFlag = false;
    localUserId = 0;
    platform::socketClose(discoverySocket);
    platform::socketClose(hostPackageSocket);
    platform::socketClose(hostListenSocket);
    discoverySocket = hostPackageSocket = hostListenSocket = -1;
    // Each call removes at least the front user, whose own address it is given, so the loop ends.
    // The goodbyes go over the players' streams, which do not need the host sockets closed above.
    while (!users.empty())
        disconnectUser(addressText(users.front().address).c_str());
    users.clear();
    for (const tWaiting& connection : waiting)
        platform::socketClose(connection.socket);
    waiting.clear();
    slots.clear();
    serverName.clear();
}

// ---------------------------------------------------------------------------------------------
// The server list (client)

void cGameServer::addServer(const char* name, uint32_t address)
{
    uint8_t a[4];
    addressBytes(address, a);
    addServerEntry(name ? name : "", addressText(a));
}

bool cGameServer::isServerHeardAt(const char* address)
{
    return address && std::any_of(servers.begin(), servers.end(), [address](const tServer& server) {
               return server.address == address;
           });
}

void cGameServer::addServerEntry(const char* name, const std::string& address)
{
    // Entries are known by address, not by name, so repeated announcements refresh one entry. This
    // search runs before the size limit, and so known servers stay alive even when the list is
    // full.
    for (tServer& server : servers) {
        if (server.address == address) {
            server.seconds = SERVER_HEARD_AGAIN;
            // Whoever announces from the address now is the game there: a host that ended and
            // another started at the same address within the entry's seconds is listed, and
            // joined by name, as the new one.
            if (server.name != name) {
                GAME_SERVER_LOG(2, "Server at <%s> is now <%s>", address.c_str(), escapedText(name).c_str());
                server.name = name;
                refreshServerList();
            }
            return;
        }
    }
    if (static_cast<int>(servers.size()) >= MAX_SERVERS)
        return;
    servers.push_back({name, address, SERVER_FIRST_HEARD});
    refreshServerList();
}

void cGameServer::serverListStep(float delta)
{
    // The size is compared afterwards so that the script's page is rewritten only in frames where
    // a server actually dropped out.
    const size_t before = servers.size();
    // One pass: every entry loses this frame's time once, whatever else expires.
    std::erase_if(servers, [delta](tServer& server) {
        if (delta > LONG_FRAME)
            server.seconds = SERVER_AFTER_LONG_FRAME;
        server.seconds -= delta;
        return server.seconds < 0.0f;
    });
    if (servers.size() != before)
        refreshServerList();
}

void cGameServer::refreshServerList()
{
    // The write both resets the counter and tests for it: an environment without the counter is
    // left alone.
    if (!serverListEnvironment || !writeInt(serverListEnvironment, "nMultiplayerServer", 0))
        return;
    int32_t listed = 0;
    for (int p = 0; p < serversPerPage; ++p) {
        char name[32];
        std::snprintf(name, sizeof(name), "server%d_Name", p);
        if (!serverListEnvironment->getParameter(name))
            continue;
        const size_t index = static_cast<size_t>(p + serversPerPage * serverListPage);
        if (index < servers.size()) {
            writeText(serverListEnvironment, name, servers[index].name.c_str());
            // Raised as the lines are filled, so it ends as the number of servers shown on this
            // page, not in the whole list.
            writeInt(serverListEnvironment, "nMultiplayerServer", ++listed);
        } else {
            // Lines past the end of the list are blanked, or they would keep the name of a server
            // that has gone.
            writeText(serverListEnvironment, name, "");
        }
    }
}

void cGameServer::setServerListEnvironment(IScriptEnvironment* environment, uint8_t perPage)
{
    serverListEnvironment = environment;
    serversPerPage = perPage;
    if (environment) {
        writeInt(environment, "nMultiplayerServer", 0);
        // Clears the name parameters up to the first number the environment lacks, whatever
        // perPage says, so the script must number them from 0 without gaps.
        for (int p = 0;; ++p) {
            char name[32];
            std::snprintf(name, sizeof(name), "server%d_Name", p);
            if (!writeText(environment, name, ""))
                break;
        }
    } else {
        // Without a page to show them on, the known servers are forgotten, and a later environment
        // starts with an empty list.
        servers.clear();
    }
    refreshServerList();
}

void cGameServer::setServerListPage(int* page)
{
    if (!KV_ASSERT(NETWORK, page != NULL))
        return;
    // Steps back when the list does not reach the page asked for, and tells the caller through the
    // pointer. With 10 servers and 8 a page, page 2 would need 16, so it becomes 1. One call goes
    // back one page at most.
    if (*page > 0 && static_cast<int>(servers.size()) < *page * serversPerPage)
        --*page;
    serverListPage = *page;
    refreshServerList();
}
