#pragma once

// A file-size limit on this process while it lives, as "ulimit -f" sets one, with the limit's
// signal ignored as the program ignores it: a write past the limit then fails (EFBIG). The
// limit is the process's: keep its life to the writes the test means.

#include <csignal>

#include <sys/resource.h>

class cFileSizeLimit {
public:
    explicit cFileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~cFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    cFileSizeLimit(const cFileSizeLimit&) = delete;
    cFileSizeLimit& operator=(const cFileSizeLimit&) = delete;

    bool set = false;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};
