// A level's render components listed in a target and taken out again, as a level's load and
// unload do: 1,000, 10,000 or 30,000 boxes over 24 materials (a sixth of them in the blended
// region), added in object order, removed in the same order. The time is the removal of them
// all (then a frame's look at the entries, which applies what is still queued); the counter
// "unload_ns_per_component" is that per component;
// the counter "load_ns_per_component" is the adding of the same components (and the same look)
// in the same iterations, the natural reference: the two should cost alike at every count.
// "reach_ns_per_component" is a pass that only reads each component's target bits in the same
// order: what any removal pays to reach components that no longer fit the cache (a component
// takes 256 bytes, so 10,000 of them fill a core's second-level cache).

#include "engine/base/cMaterial.h"
#include "engine/base/tRenderState.h"
#include "engine/render/cRenderComponent.h"
#include "bench/benchScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int MATERIALS = 24;

void BM_RenderTargetUnload(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    cBenchRegistry registry;
    registry.open(1, 1, false);
    {
        cGeometry box;
        buildBox(box);
        std::vector<std::unique_ptr<cBenchShader>> shaders;
        std::vector<std::unique_ptr<cMaterial>> materials;
        std::vector<std::unique_ptr<cBenchLodData>> lods;
        for (int i = 0; i < MATERIALS; ++i) {
            shaders.push_back(std::make_unique<cBenchShader>(i % 6 == 5 ? ALPHA_BLEND : FLAT));
            materials.push_back(std::make_unique<cMaterial>());
            materials[i]->setShader(shaders[i].get());
            materials[i]->setRenderState(NUM_RENDERSTATES);
            materials[i]->setMaterialId(static_cast<uint8_t>(i));
            lods.push_back(std::make_unique<cBenchLodData>(&box, materials[i].get()));
        }
        std::vector<std::unique_ptr<cRenderComponent>> components;
        for (int i = 0; i < count; ++i) {
            components.push_back(std::make_unique<cRenderComponent>());
            components.back()->setLodData(lods[(i / 7) % MATERIALS].get());
        }
        auto target = std::make_unique<cRenderTarget>();
        double loadSeconds = 0.0, unloadSeconds = 0.0, reachSeconds = 0.0;
        uint64_t reached = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            for (auto& component : components)
                target->addRenderComponent(component.get());
            benchmark::DoNotOptimize(target->getNumRenderComponentEntries());
            const auto loaded = std::chrono::steady_clock::now();
            for (auto& component : components)
                target->removeRenderComponent(component.get());
            benchmark::DoNotOptimize(target->getNumRenderComponentEntries());
            const auto unloaded = std::chrono::steady_clock::now();
            for (auto& component : components)
                reached += component->membershipMask | component->listingMask;
            benchmark::DoNotOptimize(reached);
            const auto read = std::chrono::steady_clock::now();
            loadSeconds += std::chrono::duration<double>(loaded - start).count();
            unloadSeconds += std::chrono::duration<double>(unloaded - loaded).count();
            reachSeconds += std::chrono::duration<double>(read - unloaded).count();
            state.SetIterationTime(std::chrono::duration<double>(unloaded - loaded).count());
        }
        const double listed = double(state.iterations()) * count;
        state.counters["unload_ns_per_component"] = unloadSeconds * 1e9 / listed;
        state.counters["load_ns_per_component"] = loadSeconds * 1e9 / listed;
        state.counters["reach_ns_per_component"] = reachSeconds * 1e9 / listed;
        target.reset();
    }
    registry.close();
}
BENCHMARK(BM_RenderTargetUnload)
    ->ArgName("components")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

} // namespace
