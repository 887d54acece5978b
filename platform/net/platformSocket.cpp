/*
 * Wraps IPv4 TCP and UDP sockets in calls that take plain descriptors, with addresses and ports in
 * host byte order. A TCP client either uses socketConnectTcp, which waits by itself, or creates a
 * socket, calls socketConnect and follows it with socketConnectionState; a server creates, binds,
 * listens and accepts. Most failures leave their number in a per-thread variable that
 * socketLastError reads. Waiting goes through one poll wrapper, and full or empty buffers are
 * reported apart from real errors.
 */
#include "platform/net/platformSocket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Kept apart from errno so that a log line written between the failure and its report does not
// change the number the report prints.
thread_local int lastError = 0;

// Atomic, so one thread may replace the address while another reads it.
std::atomic<uint32_t> broadcastAddress{BROADCAST_ADDRESS};

// Must run straight after the failing call, before anything else can change errno. The -1 lets
// functions that answer an int return it directly; those that answer a bool ignore it.
int fail()
{
    lastError = errno;
    return -1;
}

// poll, restarted when a signal interrupts it.
int pollMany(pollfd* entries, nfds_t count, int timeoutMs)
{
    // The timeout goes to poll unchanged: 0 only looks, and a negative one waits without limit.
    int result;
    do
        result = ::poll(entries, count, timeoutMs);
    while (result < 0 && errno == EINTR);
    // A timeout is no error and leaves lastError as it was.
    if (result < 0)
        lastError = errno;
    return result;
}

// Gives only poll's count and drops revents, so a positive answer can also mean an error or a
// hang-up. Callers have to find out which.
int pollOne(int socket, short events, int timeoutMs)
{
    pollfd entry{socket, events, 0};
    return pollMany(&entry, 1, timeoutMs);
}

// Converts from host to network order: port 258 (0x0102) is stored as the bytes 01 02.
sockaddr_in makeAddress(uint32_t address, int port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = htonl(address);
    result.sin_port = htons(static_cast<uint16_t>(port));
    return result;
}

// Port 0 passes because binding to it lets the system choose one. Check before makeAddress, whose
// 16-bit cast would turn 65536 into 0.
bool validPort(int port)
{
    return port >= 0 && port <= 65535;
}

} // namespace

// Takes a numeric IPv4 address only and looks up no names. The socket it answers is connected and
// blocking again, and belongs to the caller; on failure nothing stays open.
int socketConnectTcp(const char* address, int port, int timeoutMs)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    if (!address || port <= 0 || port > 65535 || ::inet_pton(AF_INET, address, &peer.sin_addr) != 1)
        return NO_SOCKET;

    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return NO_SOCKET;
    // Connect without blocking so that a peer which never answers costs at most the timeout.
    bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) == 0;
    // Poll also reports a refused connection as ready, so SO_ERROR decides. On a timeout connected
    // stays false.
    if (!connected && errno == EINPROGRESS && pollOne(s, POLLOUT, timeoutMs) > 0) {
        int error = 0;
        socklen_t length = sizeof(error);
        connected = ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    // The non-blocking mode served only the connect; the other flags are kept.
    const int flags = ::fcntl(s, F_GETFL);
    if (!connected || flags < 0 || ::fcntl(s, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        ::close(s);
        return NO_SOCKET;
    }
    return s;
}

// Reads the flags first, since F_SETFL replaces the whole set.
bool socketSetNonBlocking(int socket)
{
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0)
        return true;
    fail();
    return false;
}

// May take only part of the data, so the caller sends the rest later. 0 means that nothing was
// taken, as when a non-blocking socket's buffer is full; -1 is a real error.
int socketSend(int socket, const void* data, int size)
{
    if (size <= 0)
        return 0;
    // Without MSG_NOSIGNAL, sending to a connection the peer has closed would raise SIGPIPE, which
    // ends the process by default.
    ssize_t sent;
    do
        sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent >= 0)
        return static_cast<int>(sent);
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : fail();
}

// Also answers 1 when the socket has an error; the next send reports it.
int socketWaitWritable(int socket, int timeoutMs)
{
    const int result = pollOne(socket, POLLOUT, timeoutMs);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

// Negative descriptors are ignored, so the result of a failed create can be passed in.
void socketClose(int socket)
{
    if (socket >= 0)
        ::close(socket);
}

// Success does not reset the number, so read it only after a failure and on the same thread. After
// socketResolve it may be a getaddrinfo code instead of an errno value.
int socketLastError()
{
    return lastError;
}

// SOCK_CLOEXEC keeps the descriptor out of programs started with exec. The socket starts out
// blocking.
int socketCreateTcp()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return s < 0 ? fail() : s;
}

int socketCreateUdp()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return s < 0 ? fail() : s;
}

// The system refuses datagrams to a broadcast address until this is on.
bool socketSetBroadcast(int socket, bool on)
{
    const int value = on ? 1 : 0;
    if (::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value)) == 0)
        return true;
    fail();
    return false;
}

// The size is a request: Linux doubles it for its own bookkeeping and caps it at a system limit.
bool socketSetSendBufferSize(int socket, int bytes)
{
    if (::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes)) == 0)
        return true;
    fail();
    return false;
}

bool socketSetReceiveBufferSize(int socket, int bytes)
{
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) == 0)
        return true;
    fail();
    return false;
}

// On, small writes go out at once instead of being gathered while earlier data is unacknowledged.
bool socketSetNoDelay(int socket, bool on)
{
    const int value = on ? 1 : 0;
    if (::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, sizeof(value)) == 0)
        return true;
    fail();
    return false;
}

bool socketBind(int socket, uint32_t address, int port)
{
    if (!validPort(port)) {
        lastError = EINVAL;
        return false;
    }
    // Only stream sockets get SO_REUSEADDR: on Linux, two UDP sockets that both set it could share
    // one port.
    int type = 0;
    socklen_t typeLength = sizeof(type);
    if (::getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_STREAM) {
        // Only lets the port be taken while an old connection lingers in TIME_WAIT; a second
        // listener on the same port is still refused.
        const int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    const sockaddr_in local = makeAddress(address, port);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0)
        return true;
    fail();
    return false;
}

bool socketListen(int socket, int backlog)
{
    if (::listen(socket, backlog) == 0)
        return true;
    fail();
    return false;
}

// Tells which port the system chose after a bind to port 0. 0 means failure or a socket not yet
// bound.
int socketLocalPort(int socket)
{
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

// The peer outputs may be null and are written only on success. On Linux the new socket is
// blocking even when the listener is not.
int socketAccept(int socket, uint32_t* peerAddress, int* peerPort)
{
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    int s;
    do
        s = ::accept4(socket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    while (s < 0 && errno == EINTR);
    if (s < 0)
        return fail();
    if (peerAddress)
        *peerAddress = ntohl(peer.sin_addr.s_addr);
    if (peerPort)
        *peerPort = ntohs(peer.sin_port);
    return s;
}

tConnectResult socketConnect(int socket, uint32_t address, int port)
{
    if (!validPort(port)) {
        lastError = EINVAL;
        return CONNECT_FAILED;
    }
    const sockaddr_in peer = makeAddress(address, port);
    int result;
    do
        result = ::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
    while (result < 0 && errno == EINTR);
    // EISCONN makes a repeated call on a connected socket succeed.
    if (result == 0 || errno == EISCONN)
        return CONNECT_DONE;
    // Both mean the handshake goes on without us; a blocking socket interrupted by a signal
    // also finishes in the background.
    if (errno == EINPROGRESS || errno == EALREADY) {
        lastError = errno;
        return CONNECT_IN_PROGRESS;
    }
    fail();
    return CONNECT_FAILED;
}

// Answers 1 once connected, 0 while still under way and -1 on failure.
int socketConnectionState(int socket, int timeoutMs)
{
    const int ready = pollOne(socket, POLLOUT, timeoutMs);
    if (ready < 0)
        return -1;
    if (ready == 0)
        return 0;
    // A refused or unreachable connect also wakes the wait: the pending error tells them apart.
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return fail();
    // The cause comes back in error, not in errno, so fail() would store the wrong number. Reading
    // SO_ERROR also clears it, which makes this copy the one to keep.
    if (error != 0) {
        lastError = error;
        return -1;
    }
    return 1;
}

// 0 from the system means that the peer closed its side, while SOCKET_WOULD_BLOCK means nothing
// has arrived yet. Pass a positive size, as smaller ones answer 0 without reading.
int socketReceive(int socket, void* buffer, int size)
{
    if (size <= 0)
        return 0;
    ssize_t n;
    do
        n = ::recv(socket, buffer, static_cast<size_t>(size), 0);
    while (n < 0 && errno == EINTR);
    if (n >= 0)
        return static_cast<int>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        lastError = errno;
        return SOCKET_WOULD_BLOCK;
    }
    return fail();
}

// Unlike socketSend, a size of 0 goes through, since an empty datagram is valid.
int socketSendTo(int socket, const void* data, int size, uint32_t address, int port)
{
    if (size < 0 || !validPort(port)) {
        lastError = EINVAL;
        return -1;
    }
    const sockaddr_in peer = makeAddress(address, port);
    ssize_t sent;
    do
        sent = ::sendto(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
    while (sent < 0 && errno == EINTR);
    if (sent >= 0)
        return static_cast<int>(sent);
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : fail();
}

// Compare the answer with size before using the data: a 1500-byte datagram read into 512 bytes
// answers 1500 but fills only 512.
int socketReceiveFrom(int socket, void* buffer, int size, uint32_t* address, int* port)
{
    if (size < 0) {
        lastError = EINVAL;
        return -1;
    }
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    ssize_t n;
    // MSG_TRUNC makes the answer the datagram's real length, so a cut datagram is visible.
    do
        n = ::recvfrom(socket, buffer, static_cast<size_t>(size), MSG_TRUNC, reinterpret_cast<sockaddr*>(&peer),
                       &length);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            lastError = errno;
            return SOCKET_WOULD_BLOCK;
        }
        return fail();
    }
    if (address)
        *address = ntohl(peer.sin_addr.s_addr);
    if (port)
        *port = ntohs(peer.sin_port);
    return static_cast<int>(n);
}

bool socketResolve(const char* host, uint32_t* address)
{
    if (!host || !*host)
        return false;
    // A dotted address is converted directly and needs no lookup.
    in_addr dotted{};
    if (::inet_pton(AF_INET, host, &dotted) == 1) {
        if (address)
            *address = ntohl(dotted.s_addr);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host, nullptr, &hints, &found);
    if (error != 0 || !found) {
        // For EAI_SYSTEM the real cause is in errno; other failures keep getaddrinfo's own code.
        lastError = error == EAI_SYSTEM ? errno : error;
        return false;
    }
    // Takes the first result only. The AF_INET hint is what makes the cast to sockaddr_in valid.
    if (address)
        *address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return true;
}

// Only stores the value; socketSendTo uses the address it is given, so senders fetch this one
// through socketBroadcastAddress.
void socketSetBroadcastAddress(uint32_t address)
{
    broadcastAddress = address;
}

uint32_t socketBroadcastAddress()
{
    return broadcastAddress;
}

int socketSelect(tSocketPoll* entries, int count, int timeoutMs)
{
    if (count < 0 || (count > 0 && !entries)) {
        lastError = EINVAL;
        return -1;
    }
    std::vector<pollfd> polls(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        tSocketPoll& e = entries[i];
        // Cleared before the wait, so a timeout or an error leaves no old result behind.
        e.readable = e.writable = e.failed = false;
        polls[i].fd = e.socket;
        // wantError needs no bit here, because poll reports errors, hang-ups and bad descriptors
        // unasked.
        polls[i].events = static_cast<short>((e.wantRead ? POLLIN : 0) | (e.wantWrite ? POLLOUT : 0));
        polls[i].revents = 0;
    }
    const int result = pollMany(polls.data(), static_cast<nfds_t>(count), timeoutMs);
    if (result <= 0)
        return result;
    int ready = 0;
    for (int i = 0; i < count; ++i) {
        tSocketPoll& e = entries[i];
        const short r = polls[i].revents;
        // A hang-up or a pending error is something to read: the read reports it.
        e.readable = e.wantRead && (r & (POLLIN | POLLHUP | POLLERR));
        e.writable = e.wantWrite && (r & POLLOUT);
        e.failed = e.wantError && (r & (POLLERR | POLLNVAL));
        // Counts entries, not flags: one that is both readable and writable adds 1.
        ready += e.readable || e.writable || e.failed;
    }
    return ready;
}

int socketWaitReadable(int socket, int timeoutMs)
{
    // Keeps the entry instead of using pollOne, because revents is needed to recognise a
    // descriptor that is not open. Poll counts that as ready, and here it becomes EBADF. A hang-up
    // still answers 1, and the next receive reports it.
    pollfd entry{socket, POLLIN, 0};
    const int result = pollMany(&entry, 1, timeoutMs);
    if (result < 0)
        return -1;
    if (result > 0 && (entry.revents & POLLNVAL)) {
        lastError = EBADF;
        return -1;
    }
    return result > 0 ? 1 : 0;
}

} // namespace platform
