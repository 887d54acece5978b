#pragma once

// The built program running on a display of its own, as a user runs it: its output collected
// as it comes, and the helpers the program tests wait and compare pixels with.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The program running in a folder, its output collected as it comes, its standard input a pipe
// from the test (under "-lockstep" the program runs the frames the test grants there; see
// lockstepDriver.h); with the arguments given on its command line.
class cRunningProgram {
public:
    // One argument, or none when it is null.
    cRunningProgram(const std::string& folder, const std::string& display, const char* argument)
        : cRunningProgram(folder, display,
                          argument ? std::vector<std::string>{argument} : std::vector<std::string>{})
    {
    }
    // The arguments make the program's command line; a launcher (a command and its arguments)
    // runs the program when one is given.
    cRunningProgram(const std::string& folder, const std::string& display, std::vector<std::string> arguments = {},
                    std::vector<std::string> launcher = {})
    {
        int fds[2], grants[2];
        if (pipe(fds) != 0)
            return;
        // The test's end of the program's input is not inherited by any other program it starts:
        // the program must see its input end when the test closes it.
        if (pipe2(grants, O_CLOEXEC) != 0) {
            close(fds[0]);
            close(fds[1]);
            return;
        }
        // A program gone before the test grants it a frame must not end the test with it.
        signal(SIGPIPE, SIG_IGN);
        child = fork();
        if (child == 0) {
            // A test killed by its time limit must not leave the program running.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(grants[0], STDIN_FILENO);
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            // A stop reaches the program as a terminal's Ctrl-C would, whatever this process ignores.
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            signal(SIGPIPE, SIG_DFL);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            if (chdir(folder.c_str()) != 0)
                _exit(126);
            std::vector<char*> argv;
            for (std::string& part : launcher)
                argv.push_back(part.data());
            argv.push_back(const_cast<char*>(launcher.empty() ? "kovrane" : "./kovrane"));
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            if (launcher.empty())
                execv("./kovrane", argv.data());
            else
                execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        close(grants[0]);
        output = fds[0];
        input = grants[1];
        fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
    }
    ~cRunningProgram()
    {
        if (input >= 0)
            close(input);
        if (child > 0 && exitCode == -2) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (output >= 0)
            close(output);
    }

    // Reads what has come; true once the program has ended (exitCode then holds its code, -1
    // when it did not exit by itself).
    bool poll()
    {
        char buffer[512];
        ssize_t count;
        while ((count = read(output, buffer, sizeof(buffer))) > 0)
            text.append(buffer, static_cast<size_t>(count));
        if (exitCode != -2)
            return true;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) != child)
            return false;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        while ((count = read(output, buffer, sizeof(buffer))) > 0)
            text.append(buffer, static_cast<size_t>(count));
        return true;
    }

    // Under "-lockstep": lets the program run that many more frames (a line on its input).
    // False when the program no longer reads its input.
    bool grant(int frames)
    {
        const std::string line = std::to_string(frames) + "\n";
        return input >= 0 && write(input, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }

    // Waits until the output holds the text at or after `from`, reading it as it comes (no pause
    // between looks): false when the program ends without it or that many seconds pass.
    bool waitForOutput(const std::string& wanted, size_t from = 0, int seconds = WAIT_SECONDS_OF_OUTPUT)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            const bool ended = poll();
            if (text.find(wanted, std::min(from, text.size())) != std::string::npos)
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (ended || left.count() <= 0)
                return false;
            pollfd ready = {output, POLLIN, 0};
            ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 200)));
        }
    }

    int count(const std::string& line) const
    {
        int n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }

    // The sound system's complaints about the sample content: a wave or music file missing or
    // unreadable, a cue file it could not read.
    int soundFileFaults() const
    {
        int n = 0;
        for (const char* line : {"Could not load file", "WAV File Error", "Could not open file", "Invalid Ogg file",
                                 "Could not read Ogg", "Sound config load failed", "Header not found"})
            n += count(line);
        return n;
    }

    static constexpr int WAIT_SECONDS_OF_OUTPUT = 180;

    pid_t child = -1;
    int output = -1;
    int input = -1;
    int exitCode = -2;   // still running
    std::string text;
};

// How long a test waits for one thing the program is to say or show: the software renderer of a
// loaded machine may take seconds a frame, and far longer for the first frames of a level, but a
// program that hangs must not hang the test.
constexpr int WAIT_SECONDS = 180;

// Waits for the condition, checking every 50 ms, for at most WAIT_SECONDS (or that many) by the
// clock: a check that takes long itself (a picture of a busy display, a key held over frames)
// does not stretch the wait.
template <class F> inline bool waitFor(F condition, int seconds = WAIT_SECONDS)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

inline bool differs(uint32_t a, uint32_t b)
{
    auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    return std::abs(channel(a, 16) - channel(b, 16)) + std::abs(channel(a, 8) - channel(b, 8)) +
               std::abs(channel(a, 0) - channel(b, 0)) > 24;
}
