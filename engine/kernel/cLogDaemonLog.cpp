#include "engine/kernel/cLogDaemonLog.h"

#include "platform/net/platformSocket.h"

#include <algorithm>
#include <chrono>

namespace {

using tClock = std::chrono::steady_clock;

constexpr const char* DAEMON_ADDRESS = "127.0.0.1";
// A local daemon answers at once or refuses; the bound only guards against one that hangs.
constexpr int CONNECT_TIMEOUT_MS = 1000;
constexpr auto RETRY_INTERVAL = std::chrono::seconds(1);
// How long the logging thread sleeps before it looks at a full ring again, and how long the
// sender rests when it has nothing to do.
constexpr auto WAIT_STEP = std::chrono::milliseconds(100);
constexpr int WRITABLE_WAIT_MS = 100;
// A connected daemon that takes no byte for this long is given up.
constexpr auto STALL_LIMIT = std::chrono::seconds(5);

} // namespace

cLogDaemonLog::cLogDaemonLog(int port) : port(port), socket(platform::NO_SOCKET)
{
    // Connect before the first line, so that a running daemon sees everything from the start.
    connectToDaemon();
    sender = std::thread(&cLogDaemonLog::senderLoop, this);
}

cLogDaemonLog::~cLogDaemonLog()
{
    stop.store(true, std::memory_order_release);
    sender.join();
}

bool cLogDaemonLog::connectToDaemon()
{
    socket = platform::socketConnectTcp(DAEMON_ADDRESS, port, CONNECT_TIMEOUT_MS);
    if (socket == platform::NO_SOCKET)
        return false;
    if (!platform::socketSetNonBlocking(socket)) {
        disconnect();
        return false;
    }
    connected.store(true, std::memory_order_release);
    return true;
}

void cLogDaemonLog::disconnect()
{
    connected.store(false, std::memory_order_release);
    platform::socketClose(socket);
    socket = platform::NO_SOCKET;
}

void cLogDaemonLog::writeLine(uint32_t, const std::string& line)
{
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        // A part must be shorter than the ring; a longer line goes in in several parts.
        const size_t part = std::min(left, ring.size() - 1);
        while (!ring.tryWrite(data, part)) {
            // Only a connected daemon frees space by reading; without one the line is dropped.
            if (!isConnected())
                return;
            std::this_thread::sleep_for(WAIT_STEP);
        }
        data += part;
        left -= part;
    }
}

void cLogDaemonLog::senderLoop()
{
    tClock::time_point nextAttempt = tClock::now() + RETRY_INTERVAL;
    tClock::time_point lastProgress = tClock::now();
    for (;;) {
        // Read before the ring, so that a stop sees every line logged before it.
        const bool stopping = stop.load(std::memory_order_acquire);
        if (socket == platform::NO_SOCKET) {
            ring.discard();
            if (stopping)
                break;
            if (tClock::now() >= nextAttempt) {
                nextAttempt = tClock::now() + RETRY_INTERVAL;
                if (connectToDaemon()) {
                    lastProgress = tClock::now();
                    continue;
                }
            }
            std::this_thread::sleep_for(WAIT_STEP);
            continue;
        }

        const char* data = nullptr;
        const size_t length = ring.readablePiece(&data);
        if (length == 0) {
            if (stopping)
                break;
            lastProgress = tClock::now();
            std::this_thread::sleep_for(WAIT_STEP);
            continue;
        }
        // Sends can be partial: only what went is freed, the rest goes on the next turn.
        const int sent = platform::socketSend(socket, data, static_cast<int>(length));
        if (sent > 0) {
            ring.consume(static_cast<size_t>(sent));
            lastProgress = tClock::now();
        } else if (sent < 0 || tClock::now() - lastProgress >= STALL_LIMIT) {
            // The daemon hung up or stopped reading; what is buffered is dropped next turn.
            disconnect();
            nextAttempt = tClock::now() + RETRY_INTERVAL;
        } else {
            platform::socketWaitWritable(socket, WRITABLE_WAIT_MS);
        }
    }
    disconnect();
}
