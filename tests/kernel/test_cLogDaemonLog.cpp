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

TEST(LogDaemonLog, WithoutADaemonLoggingGoesOnAndEndsCleanly)
{
    cTestClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    cLogDaemonLog log(closed.port());
    EXPECT_FALSE(log.isConnected());
    log.setFieldMask(ILog::FIELD_TEXT);
    // Several times the ring: a logger that waited for space would never come back.
    for (int n = 0; n < 50000; ++n)
        log.print(ILog::KERNEL, "f", "x.cpp", 1, "%s", numberedLine(n).c_str());
    EXPECT_FALSE(log.isConnected());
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

    // Keep logging until a second connection carries lines.
    const auto deadline = std::chrono::steady_clock::now() + cTestListener::DEADLINE;
    std::vector<std::string> received;
    while (std::chrono::steady_clock::now() < deadline) {
        log.print(ILog::KERNEL, "f", "x.cpp", 1, "again");
        received = daemon.snapshot();
        if (received.size() >= 2 && received[1].size() >= 6)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(received.size(), 2u);
    // The new connection starts at a line's start: what was buffered is dropped in whole lines.
    const std::string& again = received[1];
    ASSERT_FALSE(again.empty());
    for (size_t at = 0; at + 6 <= again.size(); at += 6)
        EXPECT_EQ(again.substr(at, 6), "again\n") << "at " << at;
}

TEST(LogDaemonLog, DaemonThatStopsReadingDoesNotHoldTheLoggerForEver)
{
    cTestListener daemon(false);
    auto log = std::make_unique<cLogDaemonLog>(daemon.port());
    EXPECT_TRUE(log->isConnected());
    log->setFieldMask(ILog::FIELD_TEXT);
    // More than the ring and the socket buffers hold together.
    for (int n = 0; n < 200000; ++n)
        log->print(ILog::KERNEL, "f", "x.cpp", 1, "%s", numberedLine(n).c_str());
    log.reset();
}
