#pragma once

// Runs a test step in a forked child, for behaviour that ends the process (a crash
// report, an abort): CTest fails a test that a signal kills, so only the child may die.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct tChildResult {
    std::string out; // standard output
    std::string err; // standard error
    int status = 0;  // as waitpid gives it

    bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
    bool killedBy(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
};

inline std::string readWholeFile(FILE* file)
{
    std::string text;
    std::rewind(file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    return text;
}

// Runs `body` in a child whose standard output and error go to files of their own; the child
// ends with exit code 0 if `body` returns.
inline tChildResult runInChild(const std::function<void()>& body)
{
    tChildResult result;
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    if (!out || !err)
        return result;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        // A child stuck in a report dies here instead of holding the test up.
        alarm(120);
        // An exception must not get back into the test framework's copy in the child.
        [&]() noexcept { body(); }();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(0);
    }
    if (child > 0)
        waitpid(child, &result.status, 0);
    result.out = readWholeFile(out);
    result.err = readWholeFile(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}
