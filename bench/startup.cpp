// Start-up: from spawning the program (the minimal game, started as tools/run.sh starts it, with
// a copy of data/ as its working folder) to its first presented frame, drawn to the end, beside a bare
// SDL2 + OpenGL program that opens the same window and presents one frame
// (bench/startup/bareWindow.cpp). A library preloaded into both (bench/startup/firstSwap.cpp)
// takes the time at the first swap, after glFinish, and ends the process there.
//
// Both run headless as the tests do (offscreen video, software GL, the null sound driver), with
// one Mesa shader cache of their own, warmed by a first run of each; the runs alternate. Counters:
// the medians in milliseconds and "time_vs_bare", the program's over the bare one's; beside them
// the CPU time of each process (all its threads, from the spawn to its end at the first swap) and
// "cpu_vs_bare": on cores that other work keeps busy the clock's ratio of a few starts is mostly
// chance, the CPU time much less so.

#include "bench/benchDataCopy.h"
#include "bench/benchFrames.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// This process's environment with the given variables set (NAME=value each).
std::vector<std::string> environmentWith(const std::vector<std::string>& settings)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const std::string& setting : settings)
            replaced |= text.compare(0, setting.find('=') + 1, setting, 0, setting.find('=') + 1) == 0;
        if (!replaced)
            result.push_back(text);
    }
    result.insert(result.end(), settings.begin(), settings.end());
    return result;
}

double seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

struct tStart {
    double seconds = -1.0;    // from the spawn to the first swap; negative when it never came
    double cpuSeconds = -1.0; // the process's user and system time, every thread
};

tStart timeToFirstSwap(const char* program, const char* folder, const std::string& cacheFolder)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    fcntl(channel[0], F_SETFD, FD_CLOEXEC);
    const std::vector<std::string> environment = environmentWith({
        "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null", "LIBGL_ALWAYS_SOFTWARE=1",
        "MESA_GL_VERSION_OVERRIDE=3.3", "MESA_GLSL_VERSION_OVERRIDE=330", "XDG_CACHE_HOME=" + cacheFolder,
        "LD_PRELOAD=" KV_FIRST_SWAP_LIBRARY, "KV_FIRST_SWAP_FD=" + std::to_string(channel[1]),
    });
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int64_t start = monotonicNanoseconds();
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);

    int64_t swapped = 0;
    rusage usage{};
    if (spawned == 0) {
        pollfd wait{channel[0], POLLIN, 0};
        if (poll(&wait, 1, 60000) <= 0 || read(channel[0], &swapped, sizeof(swapped)) != sizeof(swapped)) {
            swapped = 0;
            kill(child, SIGKILL);
        }
        wait4(child, nullptr, 0, &usage);
    }
    close(channel[0]);
    if (!swapped)
        return {};
    return {static_cast<double>(swapped - start) * 1e-9, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

void BM_StartupBesideBareWindow(benchmark::State& state)
{
    cTempFolder cache;
    const std::string cacheFolder = cache.path;
    cTempFolder data;
    if (!benchData::copyMinimalContent(KV_DATA_FOLDER, data)) {
        state.SkipWithError("the sample content could not be copied");
        return;
    }
    const char* folder = data.path.c_str();
    // Fills the shader cache and the file cache for both.
    if (timeToFirstSwap(KV_PROGRAM, folder, cacheFolder).seconds < 0.0 ||
        timeToFirstSwap(KV_BARE_WINDOW, folder, cacheFolder).seconds < 0.0) {
        state.SkipWithError("a program did not present a frame");
        return;
    }
    std::vector<double> program, bare, programCpu, bareCpu;
    for (auto _ : state) {
        const tStart ours = timeToFirstSwap(KV_PROGRAM, folder, cacheFolder);
        const tStart reference = timeToFirstSwap(KV_BARE_WINDOW, folder, cacheFolder);
        if (ours.seconds < 0.0 || reference.seconds < 0.0) {
            state.SkipWithError("a program did not present a frame");
            return;
        }
        program.push_back(ours.seconds);
        bare.push_back(reference.seconds);
        programCpu.push_back(ours.cpuSeconds);
        bareCpu.push_back(reference.cpuSeconds);
        state.SetIterationTime(ours.seconds);
    }
    const double programTime = benchFrames::median(program), bareTime = benchFrames::median(bare);
    const double programCpuTime = benchFrames::median(programCpu), bareCpuTime = benchFrames::median(bareCpu);
    state.counters["program_ms"] = programTime * 1e3;
    state.counters["bare_ms"] = bareTime * 1e3;
    state.counters["time_vs_bare"] = programTime / bareTime;
    state.counters["program_cpu_ms"] = programCpuTime * 1e3;
    state.counters["bare_cpu_ms"] = bareCpuTime * 1e3;
    state.counters["cpu_vs_bare"] = bareCpuTime > 0.0 ? programCpuTime / bareCpuTime : 0.0;
}
BENCHMARK(BM_StartupBesideBareWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

} // namespace
