#pragma once

#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cKernel.h"
#include "engine/base/IScriptEnvironment.h"
#include "platform/net/platformSocket.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// A frame clock the test sets by hand: no test waits for a time-out in real time.
class cTestClock : public IKernelTimer {
public:
    void update() override {}
    void setFixedStep(float) override {}
    void setTimeScale(float) override {}
    uint32_t getMilliseconds() override { return static_cast<uint32_t>(now * 1000.0f); }
    uint64_t getMicroseconds() override { return static_cast<uint64_t>(now * 1e6f); }
    float getSeconds() override { return now; }
    uint32_t getDeltaMilliseconds() override { return static_cast<uint32_t>(delta * 1000.0f); }
    uint64_t getDeltaMicroseconds() override { return static_cast<uint64_t>(delta * 1e6f); }
    float getDeltaSeconds() override { return delta; }
    void setWrapTime(float) override {}

    // Starts a frame of the given length.
    void advance(float seconds)
    {
        delta = seconds;
        now += seconds;
    }

    float now = 100.0f;
    float delta = 0.0f;
};

// A script environment of named int (type 6) and text (type 12, 128 bytes) parameters.
class cTestEnvironment : public IScriptEnvironment {
public:
    cTestEnvironment& addInt(const std::string& name) { addParameter(6, name.c_str()); return *this; }
    cTestEnvironment& addText(const std::string& name) { addParameter(12, name.c_str()); return *this; }

    int intValue(const std::string& name)
    {
        int32_t value = -12345;
        if (void* p = getParameter(name.c_str()))
            std::memcpy(&value, p, sizeof(value));
        return value;
    }
    void setInt(const std::string& name, int32_t value) { std::memcpy(getParameter(name.c_str()), &value, sizeof(value)); }
    std::string text(const std::string& name)
    {
        const char* p = static_cast<const char*>(getParameter(name.c_str()));
        return p ? std::string(p, strnlen(p, 128)) : "<missing>";
    }

    uint32_t getParameterCount() override { return static_cast<uint32_t>(order.size()); }
    uint32_t getParameterType(const char* name) override
    {
        auto it = parameters.find(name);
        return it == parameters.end() ? 15 : it->second.type;
    }
    uint32_t getParameterTypeAt(uint32_t index) override { return parameters[order[index]].type; }
    void* getParameterAt(uint32_t index) override { return parameters[order[index]].block.data(); }
    void* getParameter(const char* name) override
    {
        auto it = parameters.find(name);
        return it == parameters.end() ? nullptr : it->second.block.data();
    }
    uint32_t getParameterSize(const char* name) override
    {
        auto it = parameters.find(name);
        return it == parameters.end() ? 0 : static_cast<uint32_t>(it->second.block.size());
    }
    void addParameter(uint32_t type, const char* name) override
    {
        order.push_back(name);
        parameters[name] = {type, std::vector<uint8_t>(type == 12 ? 128 : 4, 0)};
    }
    bool isChanged(const char*) override { return false; }
    bool isChanged(uint32_t) override { return false; }
    bool hasParameter(const char* name) override { return parameters.count(name) != 0; }
    void commit() override {}

private:
    struct tParameter {
        uint32_t type;
        std::vector<uint8_t> block;
    };
    std::map<std::string, tParameter> parameters;
    std::vector<std::string> order;
};

// The class registry and the frame clock for one test, with a log that records every line.
class cNetworkTest : public ::testing::Test {
protected:
    cNetworkTest() : previousKernel(gKernel)
    {
        gKernel = &kernel;
        kernel.instance(ClassID::KERNEL_TIMER) = &clock;
    }
    ~cNetworkTest() override
    {
        kernel.instance(ClassID::KERNEL_TIMER) = nullptr;
        gKernel = previousKernel;
    }

    cKernel* previousKernel;
    cKernel kernel;
    cTestClock clock;
    cCaptureLog log;
};

// Runs the step until the condition holds; false when it never did within the rounds. The short
// sleep only keeps the loop from spinning while the kernel moves bytes.
inline bool pumpUntil(const std::function<bool()>& condition, const std::function<void()>& step, int rounds = 4000)
{
    for (int i = 0; i < rounds; ++i) {
        if (condition())
            return true;
        step();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// One message of the network service: u16 total size, channel, payload.
template <class tBytes> std::vector<uint8_t> messageFrame(uint8_t channel, const tBytes& payload)
{
    const size_t total = payload.size() + 3;
    std::vector<uint8_t> bytes(total);
    bytes[0] = static_cast<uint8_t>(total);
    bytes[1] = static_cast<uint8_t>(total >> 8);
    bytes[2] = channel;
    std::copy(payload.begin(), payload.end(), bytes.begin() + 3);
    return bytes;
}

// Little-endian words for building and reading packages.
inline void putWord(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}
inline uint32_t floatWord(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A plain socket end on 127.0.0.x that plays the other side of a link byte by byte.
class cRawPeer {
public:
    cRawPeer() = default;
    explicit cRawPeer(int s) : socket(s) {}
    cRawPeer(cRawPeer&& other) noexcept : socket(other.socket) { other.socket = platform::NO_SOCKET; }
    cRawPeer& operator=(cRawPeer&& other) noexcept
    {
        std::swap(socket, other.socket);
        return *this;
    }
    ~cRawPeer() { platform::socketClose(socket); }

    // A TCP connection from the given loopback address to 127.0.0.1:port. A small receive buffer
    // keeps the window small, so that the sender's system splits what it sends into small parts.
    static cRawPeer connectFrom(uint32_t localAddress, int port, int receiveBuffer = 0)
    {
        const int s = platform::socketCreateTcp();
        if (receiveBuffer > 0)
            platform::socketSetReceiveBufferSize(s, receiveBuffer);
        if (!platform::socketBind(s, localAddress, 0) ||
            platform::socketConnect(s, platform::LOOPBACK_ADDRESS, port) != platform::CONNECT_DONE) {
            platform::socketClose(s);
            return cRawPeer();
        }
        platform::socketSetNonBlocking(s);
        return cRawPeer(s);
    }

    bool valid() const { return socket != platform::NO_SOCKET; }

    void send(const std::vector<uint8_t>& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const int n = platform::socketSend(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
            ASSERT_GE(n, 0);
            if (n == 0) {
                ASSERT_GE(platform::socketWaitWritable(socket, 1000), 0);
            }
            sent += static_cast<size_t>(n);
        }
    }

    // Reads exactly count bytes while the step runs the other side. Fewer when the stream ends.
    std::vector<uint8_t> read(size_t count, const std::function<void()>& step)
    {
        std::vector<uint8_t> bytes;
        pumpUntil(
            [&] {
                uint8_t buffer[4096];
                while (bytes.size() < count) {
                    const int n = platform::socketReceive(socket, buffer,
                                                          static_cast<int>(std::min(sizeof(buffer), count - bytes.size())));
                    if (n <= 0) {
                        closed = closed || n == 0;
                        break;
                    }
                    bytes.insert(bytes.end(), buffer, buffer + n);
                }
                return bytes.size() == count || closed;
            },
            step);
        return bytes;
    }

    // Whether the other side closed the stream (after any bytes still waiting, which are dropped).
    bool waitClosed(const std::function<void()>& step)
    {
        pumpUntil(
            [&] {
                uint8_t buffer[4096];
                int n;
                while ((n = platform::socketReceive(socket, buffer, sizeof(buffer))) > 0) {
                }
                closed = closed || n == 0 || n == -1;
                return closed;
            },
            step);
        return closed;
    }

    // Bytes waiting right now, without waiting.
    bool hasBytes() const { return platform::socketWaitReadable(socket, 0) == 1; }

    int socket = platform::NO_SOCKET;
    bool closed = false;
};

// A loopback TCP listener at a free port.
class cRawListener {
public:
    cRawListener()
    {
        socket = platform::socketCreateTcp();
        if (platform::socketBind(socket, platform::LOOPBACK_ADDRESS, 0) && platform::socketListen(socket, 8))
            port = platform::socketLocalPort(socket);
    }
    ~cRawListener() { platform::socketClose(socket); }

    // The next connection, accepted while the step runs the other side.
    cRawPeer accept(const std::function<void()>& step)
    {
        pumpUntil([&] { return platform::socketWaitReadable(socket, 0) == 1; }, step);
        const int s = platform::socketAccept(socket, nullptr, nullptr);
        if (s != platform::NO_SOCKET)
            platform::socketSetNonBlocking(s);
        return cRawPeer(s);
    }

    int socket;
    int port = 0;
};
