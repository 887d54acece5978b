/*
 * Wraps the platform's TCP calls, logs their outcome and turns it into plain numbers. A caller
 * creates a socket, starts the connect with a resolved address and, while the answer is 0, asks
 * checkSocketConnectionState until it gives 1 or -1. No state is kept here, so the caller owns the
 * socket and ends it with closeSocket.
 */
#include "engine/kernel/kernelSocket.h"

#include "engine/kernel/ILog.h"
#include "platform/net/platformSocket.h"

#include <cstdio>

namespace {
constexpr int CONNECT_WAIT_MS = 10000;
}

int initSocket()
{
    return 0;
}

int createSocket()
{
    const int s = platform::socketCreateTcp();
    if (s == platform::NO_SOCKET) {
        // Fetched before anything is logged, since a later system call could overwrite the last
        // error.
        const int error = platform::socketLastError();
        char text[16];
        std::snprintf(text, sizeof(text), "%d", error);
        LOG_ERR(KERNEL, "Invalid Socket %s", text);
        return platform::NO_SOCKET;
    }
    LOG_DBG(KERNEL, 0, "Socket created: %d!", s);
    if (!platform::socketSetNonBlocking(s))
        LOG_ERR(KERNEL, "socketioctl");
    return s;
}

int64_t getInetAddress(const char* host)
{
    uint32_t address = 0;
    if (!platform::socketResolve(host, &address)) {
        LOG_ERR(KERNEL, "gethostbyname failed %s", host ? host : "");
        return -1;
    }
    LOG_DBG(KERNEL, 0, "%s resolved to %d", host, static_cast<int>(address));
    return address;
}

int socketConnect(uint32_t address, int port, int socket)
{
    const platform::tConnectResult result = platform::socketConnect(socket, address, port);
    if (result != platform::CONNECT_DONE) {
        LOG_DBG(KERNEL, 0, "Immediately not connected!");
        // 0 is no failure: the socket is non-blocking, so a connect usually is still under way
        // here.
        return result == platform::CONNECT_IN_PROGRESS ? 0 : -1;
    }
    LOG_DBG(KERNEL, 0, "Immediately connected!");
    return 1;
}

int checkSocketConnectionState(int socket)
{
    LOG_DBG(KERNEL, 0, "Checking connection state for socket %d!", socket);
    const int state = platform::socketConnectionState(socket, CONNECT_WAIT_MS);
    if (state > 0) {
        LOG_DBG(KERNEL, 0, "Connected!");
        return 1;
    }
    if (state < 0) {
        // A refused connect: the caller stops waiting for it.
        LOG_DBG(KERNEL, 0, "Select error.");
        return -1;
    }
    LOG_DBG(KERNEL, 0, "Connecting...");
    return 0;
}

void closeSocket(int socket)
{
    platform::socketClose(socket);
    LOG_DBG(KERNEL, 0, "Socket closed: %d!", socket);
}

bool socketListen(int socket)
{
    (void)socket;
    LOG_ERR(KERNEL, "socketListen for win32 unimplemented");
    return false;
}
