#pragma once

#include "engine/kernel/ILog.h"
#include "engine/kernel/cLogRingBuffer.h"

#include <atomic>
#include <thread>

// The logger that streams its lines to a log daemon on this machine: the logging thread puts
// each line into a ring buffer, a sender thread sends the ring's bytes over TCP to 127.0.0.1 as
// plain text (the console's lines, no framing, no colour).
//
// Without a daemon logging goes on: while there is no connection the sender drops what is
// buffered and tries to connect again every second. A daemon that takes no byte for five
// seconds is treated as gone, so the logging thread never waits on it for ever.
//
// The ring has a single writer: only one thread may log into this logger.
class cLogDaemonLog : public ILog {
public:
    static constexpr int DAEMON_PORT = 12568;

    explicit cLogDaemonLog(int port = DAEMON_PORT);
    // Sends what was logged before to a connected daemon, then closes the connection.
    ~cLogDaemonLog() override;

    // Whether the sender holds a connection to the daemon.
    bool isConnected() const { return connected.load(std::memory_order_acquire); }

protected:
    void writeLine(uint32_t kind, const std::string& line) override;

private:
    bool connectToDaemon();
    void disconnect();
    void senderLoop();

    int port;
    cLogRingBuffer ring;
    int socket; // used by the sender thread alone once it runs
    std::atomic<bool> connected{false};
    std::atomic<bool> stop{false};
    std::thread sender;
};
