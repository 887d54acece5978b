#pragma once

#include <cstdint>

// The kernel's socket wrappers: TCP sockets for the network service, with their log lines on
// the KERNEL channel. A socket is a platform handle; platform::NO_SOCKET (-1) means none
// (0 is a valid descriptor here, so it cannot mean none).

// Prepares the socket library; 0 on success. Nothing to prepare on this platform.
int initSocket();

// A non-blocking IPv4 stream socket, or NO_SOCKET.
int createSocket();

// The IPv4 address of a dotted text or host name (first octet in the high byte), or -1 when
// it does not resolve.
int64_t getInetAddress(const char* host);

// Starts connecting the socket to the address and port: 1 connected at once, 0 in progress,
// -1 refused at once.
int socketConnect(uint32_t address, int port, int socket);

// Waits up to 10 s for a connect in progress: 1 connected, 0 still connecting, -1 failed.
int checkSocketConnectionState(int socket);

void closeSocket(int socket);

// Listening sockets are not offered by the kernel: always false.
bool socketListen(int socket);
