// Frames of the racing game's sample race as a player sees it: the game started as the launcher
// starts it with the race taken straight from the options, three cars on the sample ring (the
// player's handed to the AI driver, as F2 does, and two AI opponents), every frame a whole pass
// of the main loop: scripts, AI, GPS, physics steps, effects, the race's render targets and the
// colour display, ended with glFinish. The frame clock runs at a fixed 60 frames a second of game
// time. Run on a display (DISPLAY); "fps" is frames per second of wall time.

#include "game/cindervaleTestSupport.h"

#include "benchFrames.h"

#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_SampleRaceFrame(benchmark::State& state)
{
    setenv("KV_SOURCE_DIR", KV_SOURCE_FOLDER, 0);
    cCindervaleEngine engine;
    if (!engine.ready()) {
        state.SkipWithError("no window and graphics device (DISPLAY)");
        return;
    }
    cCindervale* game = engine.start();
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(60.0f);
    for (int pass = 0; pass < 600 && !engine.log.contains("assembled"); pass += 10)
        engine.run(10);
    if (!game->playerCar || !game->playerCar->controlComponent) {
        state.SkipWithError("the sample race did not start");
        return;
    }
    game->playerCar->controlComponent->getCarData()->aiControl = 1;
    // Past the countdown, with every car under way and the rasterizer's shaders compiled.
    engine.run(300);
    benchFrames::finish();
    for (auto _ : state) {
        engine.run(1);
        benchFrames::finish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cars"] = static_cast<double>(game->nCars);
}
BENCHMARK(BM_SampleRaceFrame)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

} // namespace
