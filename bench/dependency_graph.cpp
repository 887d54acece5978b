// One solver pass over a graph of 10,000 nodes below the timer root: 100 branches, each a
// chain of 50 nodes whose last node fans out to 50 leaves.

#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cQueueBasedDependencySolver.h"
#include "engine/kernel/cTimer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int BRANCHES = 100;
constexpr int CHAIN = 50;
constexpr int LEAVES = 50;
constexpr int NODES = BRANCHES * (CHAIN + LEAVES);

class cBenchNode : public IDependencyNode {
public:
    bool resolve() override
    {
        valid = 1;
        return changes;
    }
    bool changes = true;
};

struct tBenchGraph {
    // Every unchangedEvery-th branch head reports no change, so its branch is only validated.
    explicit tBenchGraph(int unchangedEvery) : graph(std::make_unique<cDependencyGraph>()), nodes(NODES)
    {
        graph->setRootNode(&root);
        solver.setGraph(graph.get());
        int next = 0;
        for (int branch = 0; branch < BRANCHES; ++branch) {
            IDependencyNode* previous = &root;
            for (int i = 0; i < CHAIN; ++i) {
                cBenchNode* node = &nodes[next++];
                if (i == 0 && unchangedEvery && branch % unchangedEvery == 0)
                    node->changes = false;
                graph->queueLink(previous, node, 1, 0);
                previous = node;
            }
            for (int i = 0; i < LEAVES; ++i)
                graph->queueLink(previous, &nodes[next++], 1, 0);
        }
        solver.resolve(1000, 0);
    }

    cTimer root;
    std::unique_ptr<cDependencyGraph> graph;
    std::vector<cBenchNode> nodes;
    cQueueBasedDependencySolver solver;
};

void runPasses(benchmark::State& state, int unchangedEvery)
{
    tBenchGraph bench(unchangedEvery);
    for (auto _ : state)
        bench.solver.resolve(1000, 0);
    state.counters["per_node"] =
        benchmark::Counter(NODES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SolverPassAllChanged(benchmark::State& state) { runPasses(state, 0); }
void BM_SolverPassHalfValidated(benchmark::State& state) { runPasses(state, 2); }

} // namespace

BENCHMARK(BM_SolverPassAllChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolverPassHalfValidated)->Unit(benchmark::kMicrosecond);

namespace {

// A level's links still queued when it goes: every instance an object and three components,
// each component linked below its object, one below a shared scene node and the object above a
// shared listener, the requests dropped instance by instance in the order they were queued.
// Reports the time per instance, which should not grow with the count.
void BM_DropQueuedLinks(benchmark::State& state)
{
    const int instances = static_cast<int>(state.range(0));
    cDependencyGraph graph;
    cBenchNode scene, listener;
    std::vector<std::unique_ptr<cBenchNode>> nodes;
    for (auto _ : state) {
        state.PauseTiming();
        nodes.clear();
        for (int i = 0; i < 4 * instances; ++i)
            nodes.push_back(std::make_unique<cBenchNode>());
        for (int i = 0; i < instances; ++i) {
            cBenchNode* object = nodes[4 * i].get();
            for (int c = 1; c < 4; ++c)
                graph.queueLink(object, nodes[4 * i + c].get(), 1, 0);
            graph.queueLink(&scene, nodes[4 * i + 1].get(), 1, 0);
            graph.queueLink(object, &listener, 1, 0);
        }
        state.ResumeTiming();
        for (int i = 0; i < instances; ++i) {
            cBenchNode* object = nodes[4 * i].get();
            graph.removeLink(&scene, nodes[4 * i + 1].get());
            graph.removeLink(object, &listener);
            for (int c = 1; c < 4; ++c)
                graph.removeLink(object, nodes[4 * i + c].get());
        }
    }
    state.counters["per_instance"] = benchmark::Counter(static_cast<double>(instances),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_DropQueuedLinks)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
