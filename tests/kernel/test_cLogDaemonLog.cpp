#include "engine/kernel/cLogDaemonLog.h"
#include "engine/kernel/cLogRingBuffer.h"
#include "support/cTestListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Numbered messages of about 100 bytes, so that losses and reordering show.
std::string numberedLine(int n)
{
    char line[128];
    std::snprintf(line, sizeof(line), "line %07d %s", n,
                  "abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklm");
    return line;
}

// Logs "again" until the daemon's connection of that index has carried some; answers what it
// carried then.
std::string logUntilReceived(cLogDaemonLog& log, cTestListener& daemon, size_t connection)
{
    const auto deadline = std::chrono::steady_clock::now() + cTestListener::DEADLINE;
    std::vector<std::string> received;
    while (std::chrono::steady_clock::now() < deadline) {
        log.print(ILog::KERNEL, "f", "x.cpp", 1, "again");
        received = daemon.snapshot();
        if (received.size() > connection && received[connection].size() >= 6)
            return received[connection];
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

} // namespace

TEST(LogDaemonLog, LinesArriveByteExactWithTheFieldMask)
{
    cTestListener daemon;
    ASSERT_NE(daemon.port(), 0);
    {
        cLogDaemonLog log(daemon.port());
        EXPECT_TRUE(log.isConnected());
        log.setFieldMask(ILog::FIELD_KIND | ILog::FIELD_TEXT);
        log.wrn(ILog::KERNEL, "cFoo::bar", "foo.cpp", 12, "value %d", 7);
        log.err(ILog::SOUND, "cFoo::bar", "foo.cpp", 13, "no %s", "device");
        log.setFieldMask(ILog::FIELD_TEXT);
        log.print(ILog::MAIN, "cFoo::bar", "foo.cpp", 14, "bare");
        log.setFieldMask(0xFFFFFFFFu);
        log.dbg(ILog::KERNEL, "cFoo::bar", "foo.cpp", 15, 1, "hello %s", "world");
        log.levelEnabled[0] = 0;
        log.dbg(ILog::KERNEL, "cFoo::bar", "foo.cpp", 16, 0, "filtered");
    }
    EXPECT_EQ(daemon.firstConnectionUntilClosed(),
              "WRN value 7\n"
              "ERR no device\n"
              "bare\n"
              "KERNEL DBG_1 cFoo::bar foo.cpp 15 DBG hello world\n");
}

TEST(LogDaemonLog, LinesArriveWhileTheLoggerRuns)
{
    cTestListener daemon;
    cLogDaemonLog log(daemon.port());
    log.setFieldMask(ILog::FIELD_KIND | ILog::FIELD_TEXT);
    log.msg(ILog::GAME, "f", "x.cpp", 1, "started");
    EXPECT_TRUE(daemon.waitUntil([](const std::vector<std::string>& received, int) {
        return received.size() == 1 && received[0] == "MSG started\n";
    }));
}

TEST(LogDaemonLog, BurstLargerThanTheRingArrivesCompleteAndInOrder)
{
    cTestListener daemon;
    std::string expected;
    {
        cLogDaemonLog log(daemon.port());
        log.setFieldMask(ILog::FIELD_TEXT);
        for (int n = 0; expected.size() < 3 * cLogRingBuffer::DEFAULT_SIZE; ++n) {
            const std::string line = numberedLine(n);
            log.print(ILog::KERNEL, "f", "x.cpp", 1, "%s", line.c_str());
            expected += line + "\n";
        }
    }
    const std::string received = daemon.firstConnectionUntilClosed();
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
}

// Without a daemon logging goes on, however much is logged; a daemon that comes up later on the
// port gets the lines logged from then on.
TEST(LogDaemonLog, WithoutADaemonLoggingGoesOnUntilOneComesUp)
{
    auto closed = std::make_unique<cTestClosedPort>();
    const int port = closed->port();
    ASSERT_NE(port, 0);
    cLogDaemonLog log(port);
    EXPECT_FALSE(log.isConnected());
    log.setFieldMask(ILog::FIELD_TEXT);
    // Several times the ring: a logger that waited for space would never come back.
    for (int n = 0; n < 50000; ++n)
        log.print(ILog::KERNEL, "f", "x.cpp", 1, "%s", numberedLine(n).c_str());
    EXPECT_FALSE(log.isConnected());

    closed.reset();
    cTestListener daemon(true, port);
    ASSERT_EQ(daemon.port(), port);
    const std::string received = logUntilReceived(log, daemon, 0);
    ASSERT_FALSE(received.empty());
    // Nothing of the lines logged while there was no daemon.
    for (size_t at = 0; at + 6 <= received.size(); at += 6)
        EXPECT_EQ(received.substr(at, 6), "again\n") << "at " << at;
}

TEST(LogDaemonLog, ConnectsAgainAfterTheDaemonHangsUp)
{
    cTestListener daemon;
    cLogDaemonLog log(daemon.port());
    log.setFieldMask(ILog::FIELD_TEXT);
    log.print(ILog::KERNEL, "f", "x.cpp", 1, "first");
    ASSERT_TRUE(daemon.waitUntil([](const std::vector<std::string>& received, int) {
        return received.size() == 1 && received[0] == "first\n";
    }));
    daemon.hangUp();

    // The new connection starts at a line's start: what was buffered is dropped in whole lines.
    const std::string again = logUntilReceived(log, daemon, 1);
    ASSERT_FALSE(again.empty());
    for (size_t at = 0; at + 6 <= again.size(); at += 6)
        EXPECT_EQ(again.substr(at, 6), "again\n") << "at " << at;
}

// The daemon reads a little and then nothing more: the burst still ends (the logger gives the
// daemon up), and what the daemon did read is the start of the stream, line by line.
TEST(LogDaemonLog, DaemonThatStopsReadingDoesNotHoldTheLoggerForEver)
{
    constexpr size_t READ_LIMIT = 64 * 1024;
    cTestListener daemon(true, 0, READ_LIMIT);
    auto log = std::make_unique<cLogDaemonLog>(daemon.port());
    EXPECT_TRUE(log->isConnected());
    log->setFieldMask(ILog::FIELD_TEXT);
    std::string expected;
    // More than the ring and the socket buffers hold together.
    for (int n = 0; n < 200000; ++n) {
        const std::string line = numberedLine(n);
        log->print(ILog::KERNEL, "f", "x.cpp", 1, "%s", line.c_str());
        if (expected.size() < 2 * READ_LIMIT)
            expected += line + "\n";
    }
    log.reset();
    const std::vector<std::string> received = daemon.snapshot();
    ASSERT_FALSE(received.empty());
    EXPECT_GE(received[0].size(), READ_LIMIT);
    EXPECT_TRUE(expected.compare(0, received[0].size(), received[0]) == 0) << received[0].substr(0, 200);
}
