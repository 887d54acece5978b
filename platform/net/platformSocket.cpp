#include "platform/net/platformSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// poll on one descriptor, restarted when a signal interrupts it.
int pollOne(int socket, short events, int timeoutMs)
{
    pollfd entry{socket, events, 0};
    int result;
    do
        result = ::poll(&entry, 1, timeoutMs);
    while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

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
    if (!connected && errno == EINPROGRESS && pollOne(s, POLLOUT, timeoutMs) > 0) {
        int error = 0;
        socklen_t length = sizeof(error);
        connected = ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    const int flags = ::fcntl(s, F_GETFL);
    if (!connected || flags < 0 || ::fcntl(s, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        ::close(s);
        return NO_SOCKET;
    }
    return s;
}

bool socketSetNonBlocking(int socket)
{
    const int flags = ::fcntl(socket, F_GETFL);
    return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

int socketSend(int socket, const void* data, int size)
{
    if (size <= 0)
        return 0;
    ssize_t sent;
    do
        sent = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent >= 0)
        return static_cast<int>(sent);
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

int socketWaitWritable(int socket, int timeoutMs)
{
    const int result = pollOne(socket, POLLOUT, timeoutMs);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

void socketClose(int socket)
{
    if (socket >= 0)
        ::close(socket);
}

} // namespace platform
