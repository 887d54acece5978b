#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A TCP listener on 127.0.0.1 at a free port (or a given one), for tests of code that connects
// to a daemon. A thread accepts connections one at a time and keeps what each one sends (in
// `received`, one text per connection); with reading off it accepts but reads nothing, like a
// daemon that hangs, and with a read limit it stops reading a connection after that many bytes.
// Waits poll with a generous deadline, never for a fixed time.
class cTestListener {
public:
    static constexpr auto DEADLINE = std::chrono::seconds(60);

    explicit cTestListener(bool reading = true, int port = 0, size_t readLimit = SIZE_MAX)
        : reading(reading), readLimit(readLimit)
    {
        listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listenSocket < 0 || ::bind(listenSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listenSocket, 8) != 0 ||
            ::getsockname(listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        listenPort = ntohs(address.sin_port);
        worker = std::thread(&cTestListener::run, this);
    }

    cTestListener(const cTestListener&) = delete;
    cTestListener& operator=(const cTestListener&) = delete;

    ~cTestListener()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        if (worker.joinable())
            worker.join();
        if (listenSocket >= 0)
            ::close(listenSocket);
    }

    // 0 when the listener could not be set up.
    int port() const { return listenPort; }

    // Waits until the condition holds for the texts received so far (one per connection, the
    // current one last) and for the number of connections the peer has closed. Answers whether
    // it held before the deadline.
    bool waitUntil(const std::function<bool(const std::vector<std::string>&, int closed)>& condition)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, DEADLINE, [&] { return condition(received, closedByPeer); });
    }

    // Waits until the first connection was closed by its peer; answers all it sent.
    std::string firstConnectionUntilClosed()
    {
        waitUntil([](const std::vector<std::string>&, int closed) { return closed >= 1; });
        std::lock_guard<std::mutex> lock(mutex);
        return received.empty() ? std::string() : received[0];
    }

    // Hangs up on the current connection; answers once it is closed.
    void hangUp()
    {
        std::unique_lock<std::mutex> lock(mutex);
        hangUpRequested = true;
        changed.wait(lock, [&] { return !hangUpRequested; });
    }

    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

private:
    void run()
    {
        int connection = -1;
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (quit)
                    break;
                if (hangUpRequested) {
                    if (connection >= 0)
                        ::close(connection);
                    connection = -1;
                    hangUpRequested = false;
                    changed.notify_all();
                }
            }
            if (connection >= 0 && (!reading || received.back().size() >= readLimit)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            pollfd entry{connection >= 0 ? connection : listenSocket, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0)
                continue;
            if (connection < 0) {
                connection = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    std::lock_guard<std::mutex> lock(mutex);
                    received.emplace_back();
                    changed.notify_all();
                }
                continue;
            }
            const ssize_t n = ::recv(connection, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            std::lock_guard<std::mutex> lock(mutex);
            if (n > 0) {
                received.back().append(buffer.data(), static_cast<size_t>(n));
            } else {
                ::close(connection);
                connection = -1;
                closedByPeer++;
            }
            changed.notify_all();
        }
        if (connection >= 0)
            ::close(connection);
    }

    bool reading;
    size_t readLimit;
    int listenSocket = -1;
    int listenPort = 0;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> received;
    int closedByPeer = 0;
    bool hangUpRequested = false;
    bool quit = false;
};

// A port on 127.0.0.1 where connections are refused: bound but never listening, and held for
// the object's lifetime so that no other test's listener takes it meanwhile.
class cTestClosedPort {
public:
    cTestClosedPort()
    {
        boundSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (boundSocket >= 0 && ::bind(boundSocket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(boundSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            boundPort = ntohs(address.sin_port);
    }
    ~cTestClosedPort()
    {
        if (boundSocket >= 0)
            ::close(boundSocket);
    }
    cTestClosedPort(const cTestClosedPort&) = delete;
    cTestClosedPort& operator=(const cTestClosedPort&) = delete;

    // 0 when no port could be bound.
    int port() const { return boundPort; }

private:
    int boundSocket = -1;
    int boundPort = 0;
};
