// Frame time of a race's cars: five cars with their control scripts, engines and gearboxes
// driving on a 10,082-triangle track under the GPS. One iteration is one 0.02 s physics step with
// the cars' components resolved before it and the GPS updated after it.

#include "game/cindervaleTrackWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace cindervaletest;

void BM_FiveCarsWithScriptsAndGps(benchmark::State& state)
{
    cCindervaleTrackWorld track(71);
    for (int i = 0; i < cCindervaleGPS::MAX_CARS; i++)
        track.addCar(0.12f * static_cast<float>(i), i % 2 ? 2.5f : -2.5f);
    track.run(0.5f);
    for (auto& car : track.cars)
        car->data->keyAccelerate = 1.0f;
    track.run(1.0f);
    for (auto _ : state) {
        for (auto& car : track.cars)
            cCindervaleTrackWorld::steerAlongRing(*car->data);
        track.frame();
    }
    state.counters["cars"] = static_cast<double>(track.cars.size());
}
BENCHMARK(BM_FiveCarsWithScriptsAndGps)->Unit(benchmark::kMicrosecond);

} // namespace
