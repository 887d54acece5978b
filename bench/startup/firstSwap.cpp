// Preloaded into a program by the start-up benchmark: the program's first SDL_GL_SwapWindow
// presents the frame, waits until GL has drawn it (glFinish), writes the monotonic clock in
// nanoseconds (8 bytes) to the descriptor named by KV_FIRST_SWAP_FD and ends the process at
// once, without its shut-down.

#include <SDL.h>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" void SDL_GL_SwapWindow(SDL_Window* window)
{
    using tSwap = void (*)(SDL_Window*);
    using tFinish = void (*)();
    static const auto swap = reinterpret_cast<tSwap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    swap(window);
    if (const auto finish = reinterpret_cast<tFinish>(SDL_GL_GetProcAddress("glFinish")))
        finish();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t nanoseconds = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    const char* descriptor = std::getenv("KV_FIRST_SWAP_FD");
    if (descriptor && write(std::atoi(descriptor), &nanoseconds, sizeof(nanoseconds)) != sizeof(nanoseconds))
        _exit(3);
    _exit(0);
}
