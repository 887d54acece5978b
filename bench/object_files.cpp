// Loading a generated object of about 100,000 vertices (a 316 x 316 grid with normals and one
// texture-coordinate set, about 200,000 triangles): from its kvo text, and from the kvb file the
// kvb loader writes of it. For the kvb, the time of just reading the file's bytes, and the ratio
// of the load to that.

#include "engine/base/cByteReader.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cKvbLoader.h"
#include "engine/base/cKvoLoader.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cKernel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Vertices per side: 316 * 316 = 99,856 vertices, and 315 * 315 cells of two triangles give
// 198,450 triangles.
constexpr int GRID = 316;

// Builds the whole kvo text in memory. The vertices go out row by row, so a vertex's id is z *
// GRID + x, and the polygon loops below find their corners by that same formula.
std::string generateKvo()
{
    std::string text = "<?xml version=\"1.0\"?>\n<object version=\"1.0\">\n<material id=\"0\" name=\"ground\" />\n"
                       "<mesh>\n<vertices>\n";
    char line[256];
    for (int z = 0; z < GRID; ++z)
        for (int x = 0; x < GRID; ++x) {
            // Heights run from 0 to 0.99 in a repeating pattern: x = 10, z = 5 gives (70 + 65) %
            // 100 = 35, so y = 0.35. The normals stay straight up whatever the height.
            std::snprintf(line, sizeof(line),
                          "<vertex id=\"%d\">\n<position x=\"%d\" y=\"%g\" z=\"%d\"/>\n"
                          "<normal x=\"0\" y=\"1\" z=\"0\"/>\n</vertex>\n",
                          z * GRID + x, x, 0.01 * ((x * 7 + z * 13) % 100), z);
            text += line;
        }
    text += "</vertices>\n<polygons>\n";
    // One fewer than GRID each way, since a cell also needs the next column and the next row.
    for (int z = 0; z + 1 < GRID; ++z)
        for (int x = 0; x + 1 < GRID; ++x) {
            const int corner = z * GRID + x;
            // The two triangles share the diagonal from corner + 1 to corner + GRID: cell 0 gives
            // {0, 316, 1} and {1, 316, 317}.
            const int triangles[2][3] = {{corner, corner + GRID, corner + 1}, {corner + 1, corner + GRID, corner + GRID + 1}};
            for (const auto& triangle : triangles) {
                text += "<triangle materialid=\"0\">\n";
                for (int v : triangle) {
                    // The uv is worked out from the index alone, so all triangles meeting at a
                    // vertex give it the same uv. Index 317 is column 1, row 1, so u = v = 1/316;
                    // the row is an integer division before the cast.
                    std::snprintf(line, sizeof(line), "<index id=\"%d\">\n<uv id=\"1\" u=\"%g\" v=\"%g\">\n</index>\n",
                                  v, double(v % GRID) / GRID, double(v / GRID) / GRID);
                    text += line;
                }
                text += "</triangle>\n";
            }
        }
    return text + "</polygons>\n</mesh>\n</object>\n";
}

// Writes the two files into a temporary folder and sets up the kernel and file manager used to
// load them; the folder goes when this object does.
struct tFiles {
    tFiles()
    {
        // mkdtemp writes the real name over the X's, so it needs a modifiable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "kovrane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            folder = pattern;
        manager.setRootDirectory(folder.c_str());
        kernel.instance(ClassID::FILE_MANAGER) = &manager;
        kernel.factory(ClassID::GEOMETRY) = newGeometry;
        gKernel = &kernel;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // file before the loader opens it.
        std::ofstream(folder + "/grid.kvo", std::ios::binary) << generateKvo();
        // The kvb is saved from the loaded kvo, so both formats hold the same object.
        kvbLoader.save(kvoLoader.load("grid.kvo"), "grid.kvb");
    }
    ~tFiles()
    {
        // With an error code a failed removal does not throw, which in a destructor would end the
        // process.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    cKernel kernel;
    cWin32FileManager manager;
    cKvoLoader kvoLoader;
    cKvbLoader kvbLoader;
};

// Built on the first call and shared by all the benchmarks here. Each one calls it before its
// loop, so generating the files is never timed.
tFiles& files()
{
    static tFiles instance;
    return instance;
}

// Goes through the global file manager, so files() must have run first.
size_t readBytes(const char* name)
{
    cBinaryFile* file = getFileManager()->openBinaryFile(name, IFile::READ);
    const size_t size = cByteReader::readWholeFile(file).size();
    getFileManager()->closeFile(file);
    return size;
}

void BM_LoadKvo(benchmark::State& state)
{
    tFiles& f = files();
    for (auto _ : state) {
        tKvoObjectData* data = f.kvoLoader.load("grid.kvo");
        benchmark::DoNotOptimize(data);
        // Freeing the object is left out of the time but done in every iteration, so loaded
        // objects do not pile up.
        state.PauseTiming();
        destroyKvoObjectData(data);
        state.ResumeTiming();
    }
    state.counters["MB"] = double(std::filesystem::file_size(f.folder + "/grid.kvo")) / 1e6;
}
BENCHMARK(BM_LoadKvo)->Unit(benchmark::kMillisecond);

void BM_LoadKvb(benchmark::State& state)
{
    tFiles& f = files();
    for (auto _ : state) {
        tKvoObjectData* data = f.kvbLoader.load("grid.kvb");
        benchmark::DoNotOptimize(data);
        state.PauseTiming();
        destroyKvoObjectData(data);
        state.ResumeTiming();
    }
    state.counters["MB"] = double(std::filesystem::file_size(f.folder + "/grid.kvb")) / 1e6;
}
BENCHMARK(BM_LoadKvb)->Unit(benchmark::kMillisecond);

void BM_ReadKvbBytes(benchmark::State& state)
{
    // Called only so that the files and the file manager exist before the first timed read.
    files();
    for (auto _ : state)
        benchmark::DoNotOptimize(readBytes("grid.kvb"));
}
BENCHMARK(BM_ReadKvbBytes)->Unit(benchmark::kMillisecond);

// The file's bytes with a plain fread into a buffer of its size.
size_t freadBytes(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    // Without going back to the start, fread would find nothing after the seek to the end.
    std::fseek(file, 0, SEEK_SET);
    // ftell returns -1 on failure, which becomes an empty buffer and a result of 0.
    std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    benchmark::DoNotOptimize(bytes.data());
    return read;
}

// The kvb load against reading the same bytes (through the engine's file layer, and with a plain
// fread), timed side by side in each iteration.
void BM_KvbLoadOverRead(benchmark::State& state)
{
    tFiles& f = files();
    const std::string path = f.folder + "/grid.kvb";
    using tClock = std::chrono::steady_clock;
    tClock::duration loading{};
    tClock::duration reading{};
    tClock::duration freading{};
    for (auto _ : state) {
        // Each time stamp ends one stage and starts the next. The benchmark's own time covers the
        // whole iteration, freeing included, so the counters are what compare the stages.
        const auto start = tClock::now();
        benchmark::DoNotOptimize(readBytes("grid.kvb"));
        const auto read = tClock::now();
        tKvoObjectData* data = f.kvbLoader.load("grid.kvb");
        const auto loaded = tClock::now();
        benchmark::DoNotOptimize(freadBytes(path));
        const auto freadDone = tClock::now();
        destroyKvoObjectData(data);
        reading += read - start;
        loading += loaded - read;
        freading += freadDone - loaded;
    }
    // Ratios of the sums over all iterations: 30 ms of loading against 10 ms of reading gives 3,
    // and against 6 ms of fread a speed of 0.2.
    state.counters["ratio"] = double(loading.count()) / double(reading.count());
    // How fast the load reads the file, as a share of fread's speed.
    state.counters["speed_vs_fread"] = double(freading.count()) / double(loading.count());
}
BENCHMARK(BM_KvbLoadOverRead)->Unit(benchmark::kMillisecond);

} // namespace
