// Loading a generated level of 1,000, 10,000 and 100,000 object instances of four one-surface
// templates (kvo files of two triangles), each with a name, a group and a frame, through the
// base and script modules: the kvl file is parsed and the level reads it to the end (the
// templates load once, every instance is made by the instance pool with its LOD data and
// components and recorded in the proxies, which are committed into the dependency graph and the
// quad-tree scene), the same without the parse, and deleting a loaded level (what a race
// ending does to its track). Reports the time per instance, which should not grow with the
// count, and apart from it the time per instance of the process's first load (or unload).

#include "engine/base/cLevel.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cXmlProcessor.h"
#include "engine/render/cRenderComponent.h"
#include "platform/system/platformSystem.h"
#include "tests/support/cTempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr int TEMPLATES = 4;

const char* const KVO = "<?xml version=\"1.0\"?>\n<object version=\"1.0\">\n<material id=\"0\" name=\"stone\" />\n"
                        "<mesh>\n<vertices>\n"
                        "<vertex id=\"0\">\n<position x=\"-1\" y=\"0\" z=\"-1\"/>\n<normal x=\"0\" y=\"1\" z=\"0\"/>\n</vertex>\n"
                        "<vertex id=\"1\">\n<position x=\"1\" y=\"0\" z=\"-1\"/>\n<normal x=\"0\" y=\"1\" z=\"0\"/>\n</vertex>\n"
                        "<vertex id=\"2\">\n<position x=\"-1\" y=\"0\" z=\"1\"/>\n<normal x=\"0\" y=\"1\" z=\"0\"/>\n</vertex>\n"
                        "<vertex id=\"3\">\n<position x=\"1\" y=\"0\" z=\"1\"/>\n<normal x=\"0\" y=\"1\" z=\"0\"/>\n</vertex>\n"
                        "</vertices>\n<polygons>\n"
                        "<triangle materialid=\"0\">\n<index id=\"0\">\n<uv id=\"1\" u=\"0\" v=\"0\">\n</index>\n"
                        "<index id=\"2\">\n<uv id=\"1\" u=\"0\" v=\"1\">\n</index>\n<index id=\"1\">\n<uv id=\"1\" u=\"1\" v=\"0\">\n</index>\n</triangle>\n"
                        "<triangle materialid=\"0\">\n<index id=\"1\">\n<uv id=\"1\" u=\"1\" v=\"0\">\n</index>\n"
                        "<index id=\"2\">\n<uv id=\"1\" u=\"0\" v=\"1\">\n</index>\n<index id=\"3\">\n<uv id=\"1\" u=\"1\" v=\"1\">\n</index>\n</triangle>\n"
                        "</polygons>\n</mesh>\n</object>\n";

std::string generateKvl(int instances)
{
    std::string text = "<?xml version=\"1.0\"?>\n<level version=\"0.1\">\n<instances>\n";
    char element[512];
    for (int i = 0; i < instances; ++i) {
        std::snprintf(element, sizeof(element),
                      "<instance name=\"rock%05d\" group=\"%s\">\n<objectref set=\"/rocks\" filename=\"rock%d.kvo\" />\n"
                      "<frame time=\"0\">\n<position x=\"%d\" y=\"0\" z=\"%d\" />\n"
                      "<rotation _11=\"1\" _12=\"0\" _13=\"0\" _21=\"0\" _22=\"1\" _23=\"0\" _31=\"0\" _32=\"0\" _33=\"1\" />\n"
                      "</frame>\n</instance>\n",
                      i, i % 2 ? "odd" : "even", i % TEMPLATES, (i % 100) * 10, (i / 100) * 10);
        text += element;
    }
    return text + "</instances>\n</level>\n";
}

struct tLevelFiles {
    explicit tLevelFiles(int instances) : previous(gKernel), instances(instances)
    {
        for (int t = 0; t < TEMPLATES; ++t)
            folder.write("objects/rocks/rock" + std::to_string(t) + ".kvo", KVO);
        folder.write("level.kvl", generateKvl(instances));

        gKernel = &kernel;
        initKernelObjectLists();
        manager.setRootDirectory(folder.path.c_str());
        kernel.instance(ClassID::FILE_MANAGER) = &manager;
        installScriptModule();
        installBaseModule();
        kernel.instance(ClassID::DEPENDENCY_GRAPH) = &graph;
        kernel.factory(ClassID::RENDER_COMPONENT) = kernelFactory<cRenderComponent>;
    }
    ~tLevelFiles()
    {
        kernel.instance(ClassID::DEPENDENCY_GRAPH) = nullptr;
        uninstallBaseModule();
        uninstallScriptModule();
        kernel.instance(ClassID::FILE_MANAGER) = nullptr;
        freeKernelObjectLists();
        gKernel = previous;
    }

    cKernel* previous;
    int instances;
    cTempFolder folder;
    cKernel kernel;
    cWin32FileManager manager;
    cDependencyGraph graph;
};

const char* const GROUPS[] = {"even", "odd", nullptr};

// A new level for the scene, and the level file parsed for it.
cLevel* newLevel(ISpacePartitionManager* scene, cXmlProcessor*& document)
{
    auto* level = new cLevel;
    level->setActiveGroups(GROUPS);
    level->setSpacePartitionManager(scene);
    document = new cXmlProcessor;
    document->parseFromFile("level.kvl");
    return level;
}

void countPerInstance(benchmark::State& state, int instances)
{
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(instances), benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}

void levelSizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// What one iteration times of parsing the file, reading it into a new level and deleting the
// level; the rest runs with the timer paused.
// UNLOAD_AFTER_A_FRAME deletes the level once the graph has applied its queued links, as the
// first frame after a load does; UNLOAD deletes it with every link still queued.
enum tTimed { PARSE_AND_LOAD, LOAD, UNLOAD, UNLOAD_AFTER_A_FRAME };

// The CPU time of the calling thread.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void measureLevel(benchmark::State& state, tTimed timed)
{
    // The heap as the program's is from its start.
    platform::setUpProgramHeap();
    const int instances = static_cast<int>(state.range(0));
    tLevelFiles files(instances);
    auto* scene = files.kernel.getInstance<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
    // The first level of a process also pays for the memory it is the first to touch (the
    // page faults of a few KB per instance): that load runs before the timed ones and is
    // reported apart, so that the timed figure compares like with like at every count.
    {
        cXmlProcessor* document = nullptr;
        cLevel* level = newLevel(scene, document);
        const double start = threadSeconds();
        level->load(document);
        level->finishLoading();
        if (timed == UNLOAD_AFTER_A_FRAME)
            files.graph.applyLinkRequests();
        const double loaded = threadSeconds();
        delete level;
        const double first = timed >= UNLOAD ? threadSeconds() - loaded : loaded - start;
        state.counters["first_per_instance_us"] = 1e6 * first / static_cast<double>(instances);
    }
    for (auto _ : state) {
        if (timed != PARSE_AND_LOAD)
            state.PauseTiming();
        cXmlProcessor* document = nullptr;
        cLevel* level = newLevel(scene, document);
        if (timed == LOAD)
            state.ResumeTiming();
        level->load(document);
        level->finishLoading();
        if (level->getNumInstances() != static_cast<uint32_t>(instances))
            state.SkipWithError("the level did not load every instance");
        if (timed == UNLOAD_AFTER_A_FRAME)
            files.graph.applyLinkRequests();
        if (timed >= UNLOAD)
            state.ResumeTiming();
        else
            state.PauseTiming();
        delete level;
        if (timed < UNLOAD)
            state.ResumeTiming();
    }
    countPerInstance(state, instances);
}

void BM_LoadLevel(benchmark::State& state)
{
    measureLevel(state, PARSE_AND_LOAD);
}
BENCHMARK(BM_LoadLevel)->Apply(levelSizes);

// The same without the XML parse: the level reads an already parsed document.
void BM_ReadParsedLevel(benchmark::State& state)
{
    measureLevel(state, LOAD);
}
BENCHMARK(BM_ReadParsedLevel)->Apply(levelSizes);

// Deleting a loaded level: its instances, templates, proxies and their links leave the pool,
// the graph and the scene.
void BM_UnloadLevel(benchmark::State& state)
{
    measureLevel(state, UNLOAD);
}
BENCHMARK(BM_UnloadLevel)->Apply(levelSizes);

// The same once a frame has applied the links: what a race ending does to its track.
void BM_UnloadLevelAfterAFrame(benchmark::State& state)
{
    measureLevel(state, UNLOAD_AFTER_A_FRAME);
}
BENCHMARK(BM_UnloadLevelAfterAFrame)->Apply(levelSizes);

} // namespace
