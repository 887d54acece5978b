#pragma once

namespace platform {

// Sockets in the engine's words: a socket is a plain handle, -1 when there is none.
// Only IPv4 TCP clients so far.
constexpr int NO_SOCKET = -1;

// Connects a TCP socket to a dotted IPv4 address and port, waiting at most timeoutMs for the
// peer to answer. Answers a blocking socket, or NO_SOCKET when the address is bad or the
// connection fails.
int socketConnectTcp(const char* address, int port, int timeoutMs);

// Switches the socket to non-blocking sends. Answers false on failure.
bool socketSetNonBlocking(int socket);

// Sends what the socket takes of the bytes without raising SIGPIPE on a closed peer. Answers
// the bytes sent (possibly fewer than asked), 0 when the socket would block, -1 on an error or
// a connection the peer has closed.
int socketSend(int socket, const void* data, int size);

// Waits at most timeoutMs until the socket can take more bytes. Answers 1 when it can, 0 on
// timeout, -1 on an error (a failed connection also counts as able to send: the next send
// reports it).
int socketWaitWritable(int socket, int timeoutMs);

void socketClose(int socket);

} // namespace platform
