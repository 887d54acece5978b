#pragma once

// What the drawing benchmarks share, so that every frame is measured the same way:
// - a frame ends with glFinish on its own context, for the engine and for the raw-GL reference
//   alike: a software rasterizer otherwise works on behind the caller's back, and one side
//   could be charged for the other's queued work;
// - before measuring, frames run until their time is steady: the software rasterizer compiles
//   its shaders and sizes its memory over the first frames, which may cost ten times a steady
//   frame;
// - where there is a reference, its frames interleave with the engine's (one of each per
//   iteration), so a change of load on the machine hits both alike; medians over the
//   iterations, with wall and process CPU time.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace benchFrames {

// Ends the frame of the context current now. Looked up each time: the GL library may be
// another one after the video subsystem was closed and opened again.
inline void finish()
{
    using tFinish = void (*)();
    if (const auto glFinish = reinterpret_cast<tFinish>(SDL_GL_GetProcAddress("glFinish")))
        glFinish();
}

inline double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double clockSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Every thread of the process: the rasterizer's included.
inline double cpuSeconds()
{
    return clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The calling thread alone: the one that hands the draws to the driver.
inline double threadSeconds()
{
    return clockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

struct tTimes {
    std::vector<double> wall, cpu, submit;

    template <class tFrame> void measure(tFrame&& frame)
    {
        const double wall0 = wallSeconds(), cpu0 = cpuSeconds(), submit0 = threadSeconds();
        frame();
        submit.push_back(threadSeconds() - submit0);
        cpu.push_back(cpuSeconds() - cpu0);
        wall.push_back(wallSeconds() - wall0);
    }
};

// Runs frames (each ending with finish()) until the median of the last five frame times is
// within 10 % of the median of the five before; at least ten frames, at most 400 or 30 s.
// Answers the number of frames it took.
template <class tFrame> int warmUp(tFrame&& frame)
{
    constexpr int WINDOW = 5;
    std::vector<double> times;
    const double start = wallSeconds();
    while (true) {
        const double before = wallSeconds();
        frame();
        times.push_back(wallSeconds() - before);
        const auto count = static_cast<int>(times.size());
        if (count >= 2 * WINDOW) {
            const double last = median({times.end() - WINDOW, times.end()});
            const double previous = median({times.end() - 2 * WINDOW, times.end() - WINDOW});
            if (std::abs(last - previous) <= 0.1 * previous)
                return count;
        }
        if (count >= 400 || wallSeconds() - start > 30.0)
            return count;
    }
}

// One engine frame and one reference frame per iteration, the engine's first. The benchmark's
// own time is the engine's (manual time); the counters give both sides' medians in
// milliseconds and the engine's time over the reference's, from the wall clock ("time_vs_raw"),
// from the process's CPU time ("cpu_vs_raw") and from the CPU time of the thread that hands
// the draws to the driver ("submit_vs_raw": the driver's rasterizer threads and how the
// system shares the cores between them and it left out, the steadiest of the three).
template <class tEngine, class tRaw>
void interleave(benchmark::State& state, tEngine&& engineFrame, tRaw&& rawFrame)
{
    tTimes engine, raw;
    for (auto _ : state) {
        engine.measure(engineFrame);
        raw.measure(rawFrame);
        state.SetIterationTime(engine.wall.back());
    }
    const double engineWall = median(engine.wall), rawWall = median(raw.wall);
    const double engineCpu = median(engine.cpu), rawCpu = median(raw.cpu);
    const double engineSubmit = median(engine.submit), rawSubmit = median(raw.submit);
    state.counters["engine_ms"] = engineWall * 1e3;
    state.counters["raw_ms"] = rawWall * 1e3;
    state.counters["engine_cpu_ms"] = engineCpu * 1e3;
    state.counters["raw_cpu_ms"] = rawCpu * 1e3;
    state.counters["time_vs_raw"] = rawWall > 0.0 ? engineWall / rawWall : 0.0;
    state.counters["cpu_vs_raw"] = rawCpu > 0.0 ? engineCpu / rawCpu : 0.0;
    state.counters["engine_submit_ms"] = engineSubmit * 1e3;
    state.counters["raw_submit_ms"] = rawSubmit * 1e3;
    state.counters["submit_vs_raw"] = rawSubmit > 0.0 ? engineSubmit / rawSubmit : 0.0;
}

} // namespace benchFrames
