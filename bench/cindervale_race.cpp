// Frames of the racing game's sample race as a player sees it: the game started as the launcher
// starts it with the race taken straight from the options, five cars on the sample ring (the
// player's handed to the AI driver, as F2 does, and four AI opponents), the profile's resolution
// 1280 x 720. The frame clock runs at a fixed 60 frames a second of game time; every frame ends
// with glFinish. Run on a display (DISPLAY).
//
// BM_SampleRaceFrame: a whole pass of the main loop (scripts, AI, GPS, physics steps, effects,
// the race's render targets and the colour display); "fps" is frames per second of wall time.
// BM_SampleRaceFrameBesideDrawing: each iteration one whole frame and one frame that only draws
// (the race's render targets and the window resolved in turn, nothing else stepped), interleaved so that the machine's load hits both alike; medians of both and
// the whole frame's time over the drawing's ("frame_vs_drawing").

#include "game/cindervaleHudPicture.h"
#include "game/cindervaleTestSupport.h"

#include "benchFrames.h"

#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The sample race with four AI opponents.
constexpr char FIVE_CAR_RACE[] = "level = oval_01\n"
                                 "raceMode = race\n"
                                 "environment = environment_08_midday\n"
                                 "laps = 20\n"
                                 "playerCarName = car_DETROIT_Raptor\n"
                                 "playerWheelName = sport\n"
                                 "playerCarMaterial = 01\n"
                                 "nAiOpponent = 4\n";

std::string aiOpponent(int index, const char* name, const char* car, int material)
{
    const std::string key = "aiPlayer" + std::to_string(index);
    return key + "Name = " + name + "\n" + key + "CarName = " + car + "\n" + key + "WheelName = sport\n" + key +
           "CarMaterial = 0" + std::to_string(material) + "\n" + key + "DistanceFromPlayer = 0\n" + key +
           "MaxDistanceFromPlayer = 60\n" + key + "DrivingStyle = " + std::to_string(index % 2) + "\n";
}

// The five-car race started, past its countdown with every car under way; NULL (the state
// skipped) when it cannot run here.
// The tests draw small; a player's window is the size the profile gives.
constexpr const char* RACE_OPTIONS = "raceName = bench_five_cars\n";

cCindervale* startRace(benchmark::State& state, cCindervaleEngine& engine)
{
    if (!engine.ready()) {
        state.SkipWithError("no window and graphics device (DISPLAY)");
        return nullptr;
    }
    engine.folder.write("ini/race/bench_five_cars.ini",
                        std::string(FIVE_CAR_RACE) + aiOpponent(0, "Vance", "car_OKINAWA_Taro", 2) +
                            aiOpponent(1, "Petra", "car_MODENA_Primo", 3) +
                            aiOpponent(2, "Ilse", "car_OKINAWA_Taro", 4) +
                            aiOpponent(3, "Marek", "car_MODENA_Primo", 5));
    {
        cCindervaleProfile profile;
        profile.load();
        profile.setVideoResolution(2);
        profile.save();
    }
    cCindervale* game = engine.start();
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(60.0f);
    for (int pass = 0; pass < 600 && !engine.log.contains("assembled"); pass += 10)
        engine.run(10);
    if (!game->playerCar || !game->playerCar->controlComponent) {
        state.SkipWithError("the race did not start");
        return nullptr;
    }
    game->playerCar->controlComponent->getCarData()->aiControl = 1;
    // Past the countdown, with every car under way and the rasterizer's shaders compiled.
    engine.run(300);
    benchFrames::finish();
    return game;
}

// The share of the player's view that is not black: the figures of a race that drew nothing (a
// frame of a few milliseconds) would say nothing about the race.
double drawnShare(cCindervale* game)
{
    tHudPicture picture;
    if (!picture.read(game->view3dRenderTarget))
        return 0.0;
    const int drawn = picture.count(0, 0, picture.width - 1, picture.height - 1, 16);
    return static_cast<double>(drawn) / (static_cast<double>(picture.width) * picture.height);
}

void countCars(benchmark::State& state, cCindervale* game)
{
    const double drawn = drawnShare(game);
    state.counters["drawn_share"] = drawn;
    if (drawn < 0.5)
        state.SkipWithError("the race's view is mostly black: nothing was drawn");
    state.counters["cars"] = static_cast<double>(game->nCars);
    state.counters["width"] = game->width;
    state.counters["height"] = game->height;
}

void BM_SampleRaceFrame(benchmark::State& state)
{
    setenv("KV_SOURCE_DIR", KV_SOURCE_FOLDER, 0);
    cCindervaleEngine engine(RACE_OPTIONS, cCindervaleEngine::PROFILE_SIZE);
    cCindervale* game = startRace(state, engine);
    if (!game)
        return;
    for (auto _ : state) {
        engine.run(1);
        benchFrames::finish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    countCars(state, game);
}
BENCHMARK(BM_SampleRaceFrame)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

void BM_SampleRaceFrameBesideDrawing(benchmark::State& state)
{
    setenv("KV_SOURCE_DIR", KV_SOURCE_FOLDER, 0);
    cCindervaleEngine engine(RACE_OPTIONS, cCindervaleEngine::PROFILE_SIZE);
    cCindervale* game = startRace(state, engine);
    if (!game)
        return;
    // Each target after the ones it reads: the shadow splits, the reflection and depth, the
    // minimap, then the 3-D view, its glow and blur passes and the composed view.
    std::vector<IRenderTarget*> targets(std::begin(game->shadowSplitRenderTargets),
                                        std::end(game->shadowSplitRenderTargets));
    targets.insert(targets.end(), {game->cubeRenderTarget, game->depthRenderTarget, game->minimapRenderTarget,
                                   game->renderTarget3D, game->glowRenderTarget, game->horizontalRenderTarget,
                                   game->verticalRenderTarget, game->mainRenderTarget, game->view3dRenderTarget});
    std::erase(targets, nullptr);
    auto whole = [&] {
        engine.run(1);
        benchFrames::finish();
    };
    auto drawing = [&] {
        for (IRenderTarget* target : targets)
            target->resolve();
        engine.perspective->resolve();
        benchFrames::finish();
    };
    benchFrames::tTimes frames, draws;
    for (auto _ : state) {
        frames.measure(whole);
        draws.measure(drawing);
    }
    const double frame = benchFrames::median(frames.wall), draw = benchFrames::median(draws.wall);
    state.counters["frame_ms"] = frame * 1e3;
    state.counters["drawing_ms"] = draw * 1e3;
    state.counters["frame_fps"] = frame > 0.0 ? 1.0 / frame : 0.0;
    state.counters["drawing_fps"] = draw > 0.0 ? 1.0 / draw : 0.0;
    state.counters["frame_vs_drawing"] = draw > 0.0 ? frame / draw : 0.0;
    countCars(state, game);
}
BENCHMARK(BM_SampleRaceFrameBesideDrawing)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

} // namespace
