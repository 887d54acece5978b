#pragma once

#include <cstdint>

namespace platform {

// Sockets in the engine's words: a socket is a plain handle, -1 when there is none. IPv4 only.
// Addresses are 32-bit numbers with the first octet in the high byte (127.0.0.1 = 0x7F000001).
constexpr int NO_SOCKET = -1;
constexpr uint32_t ANY_ADDRESS = 0;
constexpr uint32_t LOOPBACK_ADDRESS = 0x7F000001;
constexpr uint32_t BROADCAST_ADDRESS = 0xFFFFFFFF;
// socketReceive's answer when a non-blocking socket has nothing to read yet.
constexpr int SOCKET_WOULD_BLOCK = -2;

// Connects a TCP socket to a dotted IPv4 address and port, waiting at most timeoutMs for the
// peer to answer. Answers a blocking socket, or NO_SOCKET when the address is bad or the
// connection fails.
int socketConnectTcp(const char* address, int port, int timeoutMs);

// Switches the socket to non-blocking sends. Answers false on failure.
bool socketSetNonBlocking(int socket);

// Sends what the socket takes of the bytes without raising SIGPIPE on a closed peer. Answers
// the bytes sent (possibly fewer than asked), 0 when the socket would block, -1 on an error or
// a connection the peer has closed. Also sends one datagram on a connected UDP socket.
int socketSend(int socket, const void* data, int size);

// Waits at most timeoutMs until the socket can take more bytes. Answers 1 when it can, 0 on
// timeout, -1 on an error (a failed connection also counts as able to send: the next send
// reports it).
int socketWaitWritable(int socket, int timeoutMs);

void socketClose(int socket);

// The error number of the last failed socket call of this thread (what logs print).
int socketLastError();

// New blocking sockets; NO_SOCKET on failure.
int socketCreateTcp();
int socketCreateUdp();

bool socketSetBroadcast(int socket, bool on);
// Caps the bytes the system holds for sending or receiving (it may round up); fixes the size for
// good. A receive size set before connecting also bounds the window the peer sends into.
bool socketSetSendBufferSize(int socket, int bytes);
bool socketSetReceiveBufferSize(int socket, int bytes);
// A stream socket sends each write at once instead of holding a small one back until the peer
// has acknowledged what went before (which a peer that reads seldom acknowledges late).
bool socketSetNoDelay(int socket, bool on);

// Binds to a local address and port (0: any free port). Stream sockets may take a port whose
// last connection is still winding down, as a restarted server must.
bool socketBind(int socket, uint32_t address, int port);
bool socketListen(int socket, int backlog);
// The port the socket is bound to, 0 when unknown.
int socketLocalPort(int socket);

// Takes one pending connection: a blocking socket, or NO_SOCKET. The peer's address and port
// are written where asked.
int socketAccept(int socket, uint32_t* peerAddress, int* peerPort);

// Connects to the address and port. A blocking socket waits for the answer; a non-blocking one
// may answer CONNECT_IN_PROGRESS, settled later by socketConnectionState.
enum tConnectResult { CONNECT_FAILED = -1, CONNECT_IN_PROGRESS = 0, CONNECT_DONE = 1 };
tConnectResult socketConnect(int socket, uint32_t address, int port);
// Waits at most timeoutMs for a connect in progress: 1 connected, 0 still connecting, -1 failed
// (a refused connect also wakes the wait: its error decides).
int socketConnectionState(int socket, int timeoutMs);

// Reads what is there, at most size bytes: the count, 0 when the peer has closed the stream,
// SOCKET_WOULD_BLOCK when a non-blocking socket has nothing, -1 on an error.
int socketReceive(int socket, void* buffer, int size);

// Sends one datagram: the bytes sent, 0 when the socket would block, -1 on an error.
int socketSendTo(int socket, const void* data, int size, uint32_t address, int port);
// Takes one datagram, keeping at most size bytes of it. Answers the datagram's whole length
// (more than size when it was cut), SOCKET_WOULD_BLOCK when none is waiting, -1 on an error.
int socketReceiveFrom(int socket, void* buffer, int size, uint32_t* address, int* port);

// Dotted text, else a host name looked up by the system. False when it does not resolve.
bool socketResolve(const char* host, uint32_t* address);

// Where LAN announcements go: 255.255.255.255 unless set otherwise. Tests keep their traffic
// on this machine by setting 127.255.255.255.
void socketSetBroadcastAddress(uint32_t address);
uint32_t socketBroadcastAddress();

// Readiness of many sockets at once, as the engine's select passes ask for it. Not bound by
// descriptor numbers: any number of entries, any socket values.
struct tSocketPoll {
    int socket;
    bool wantRead, wantWrite, wantError;
    // Filled in: data, a connection to accept or a hang-up to read; room to send; an error.
    bool readable, writable, failed;
};
// Waits at most timeoutMs (0: just looks). Answers the number of entries with something to
// report, -1 on an error.
int socketSelect(tSocketPoll* entries, int count, int timeoutMs);
// One socket, for reading: 1 readable, 0 not, -1 on an error.
int socketWaitReadable(int socket, int timeoutMs);

} // namespace platform
