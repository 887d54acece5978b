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
