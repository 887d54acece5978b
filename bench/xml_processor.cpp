// The XML processor on generated level files of about 20 MB, beside pugixml reading the same
// text in the same run, one parse of each per iteration, engine and pugixml in turn. Three
// shapes of file:
// - "instances": instances with an object reference, a frame, a position and a rotation,
//   values quoted as the processor writes them; a comment and a script text now and then;
// - "attributes": a comment at the top, then objects of six properties each (a name, a file
//   path, three floats, an integer) with one child of three properties of its own;
// - "handwritten": what a designer types: blanks around "=", several blanks between
//   properties and before ">", and an end tag of its own for every element, empty ones too.
// Each shape is read from a file (parseFromFile beside load_file, each through its own file
// calls) and from memory (parse beside load_buffer, the text given as it stands). Both sides
// build their whole tree; freeing it is not timed. The heap keeps the pages it was given (no
// trimming, no separate mappings for large blocks) and one parse of each goes first, so neither
// side pays for fresh pages the kernel must zero: under load those page faults cost more than
// the parse and vary from run to run.
//
// Counters: each side's median parse time and throughput (MB/s), "speed_vs_pugixml" (the
// processor's throughput over pugixml's; "cpu_speed_vs_pugixml" the same from each side's CPU
// time) and the peak of heap bytes each parse holds (the text it reads or copies included, not a
// text handed to it), with "memory_vs_pugixml". Heap bytes are counted on every allocation of the
// process (operator new and pugixml's allocator), as the C library's usable size plus its
// header, so both sides are charged alike for many small blocks or a few large ones.

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cXmlProcessor.h"
#include "tests/support/cTempFolder.h"
#include "bench/benchFrames.h"

#include <benchmark/benchmark.h>
#ifdef KV_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// ---- heap accounting ------------------------------------------------------------------------

std::atomic<int64_t> heapBytes{0};
std::atomic<int64_t> heapPeak{0};

int64_t chargeOf(void* block)
{
    return static_cast<int64_t>(malloc_usable_size(block) + sizeof(size_t));
}

void* countedAllocate(size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (block) {
        const int64_t now = heapBytes += chargeOf(block);
        int64_t peak = heapPeak.load();
        while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
        }
    }
    return block;
}

void countedFree(void* block)
{
    if (block) {
        heapBytes -= chargeOf(block);
        std::free(block);
    }
}

// The peak of heap bytes held over the call, above what was held before it.
template <class tWork> int64_t peakOver(tWork&& work)
{
    const int64_t before = heapBytes.load();
    heapPeak = before;
    work();
    return heapPeak.load() - before;
}

} // namespace

void* operator new(size_t size)
{
    if (void* block = countedAllocate(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return countedAllocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return countedAllocate(size);
}
void operator delete(void* block) noexcept
{
    countedFree(block);
}
void operator delete[](void* block) noexcept
{
    countedFree(block);
}
void operator delete(void* block, size_t) noexcept
{
    countedFree(block);
}
void operator delete[](void* block, size_t) noexcept
{
    countedFree(block);
}

namespace {

constexpr size_t TARGET_BYTES = 20u << 20;

// Appends the text's elements, what `element` writes for 0, 1, 2 ..., until the text is full,
// with a comment before every `commentEvery`-th one (none when 0).
template <class tElement> void fill(std::string& text, int commentEvery, const char* comment, tElement&& element)
{
    char written[1024];
    for (int i = 0; text.size() < TARGET_BYTES; ++i) {
        if (commentEvery && i % commentEvery == 0)
            text += comment + std::to_string(i / commentEvery) + " -->\n";
        element(written, sizeof(written), i);
        text += written;
    }
}

// A level file as the processor writes one: tabs, quoted values.
std::string generateInstances()
{
    std::string text = "<?xml version=\"1.0\"?>\n<level version=\"0.1\" name=\"generated\">\n"
                       "\t<properties>\n\t\t<property key=\"gravity\" value=\"9.810000\" />\n\t</properties>\n"
                       "\t<instances>\n";
    fill(text, 500, "\t\t<!-- block ", [](char* element, size_t size, int i) {
        int n = std::snprintf(element, size,
                              "\t\t<instance name=\"rock%06d\" group=\"%s\" dynamic=\"%s\">\n"
                              "\t\t\t<objectref set=\"/rocks\" filename=\"objects\\rocks\\rock%d.kvo\" />\n"
                              "\t\t\t<frame time=\"%d.000000\">\n"
                              "\t\t\t\t<position x=\"%d.250000\" y=\"0.000000\" z=\"%d.750000\" />\n"
                              "\t\t\t\t<rotation _11=\"1.000000\" _12=\"0.000000\" _13=\"0.000000\" _21=\"0.000000\" "
                              "_22=\"1.000000\" _23=\"0.000000\" _31=\"0.000000\" _32=\"0.000000\" _33=\"1.000000\" />\n"
                              "\t\t\t</frame>\n",
                              i, i % 2 ? "odd" : "even", i % 3 ? "false" : "true", i % 4, i % 30, (i % 100) * 10,
                              (i / 100) * 10);
        if (i % 50 == 0)
            n += std::snprintf(element + n, size - static_cast<size_t>(n),
                               "\t\t\t<script>setProperty(\"lit\", %d)</script>\n", i % 7);
        std::snprintf(element + n, size - static_cast<size_t>(n), "\t\t</instance>\n");
    });
    return text + "\t</instances>\n</level>\n";
}

// A level of objects written by hand or by another tool: every element's values in properties,
// names with blanks, paths with back slashes, signed floats of a few digits.
std::string generateAttributes()
{
    std::string text = "<?xml version=\"1.0\"?>\n<!-- Harbour district: props placed for the night scene -->\n"
                       "<level name=\"harbour\">\n";
    const char* const kinds[] = {"Crate", "Barrel", "Lamp Post", "Bollard", "Net", "Rope Coil", "Anchor"};
    char element[1024];
    for (int i = 0; text.size() < TARGET_BYTES; ++i) {
        const char* kind = kinds[i % 7];
        std::snprintf(element, sizeof(element),
                      "  <object name=\"%s %d\" file=\"objects\\harbour\\%s%d.kvo\" x=\"%.3f\" y=\"%.3f\" "
                      "z=\"%.3f\" layer=\"%d\">\n"
                      "    <light colour=\"%.2f %.2f %.2f\" radius=\"%.1f\" shadows=\"%s\"/>\n"
                      "  </object>\n",
                      kind, i, kind, i % 5, (i % 997) * 1.25 - 600.0, (i % 13) * 0.125, (i / 997) * -2.5,
                      i % 8, (i % 10) * 0.1, (i % 7) * 0.125, (i % 3) * 0.5, 4.0 + i % 20,
                      i % 4 ? "false" : "true");
        text += element;
    }
    return text + "</level>\n";
}

// A level typed by hand: blanks around "=", several between properties and before ">", tabs
// here and spaces there, an end tag for every element (empty ones too), a comment now and then.
std::string generateHandwritten()
{
    std::string text = "<?xml version = \"1.0\" ?>\n<!-- Workshop: written by hand, see the notes at the end -->\n"
                       "<level  name = \"workshop\"   author = \"level design\" >\n    <materials>\n";
    const char* const materials[] = {"stone", "oak planks", "iron", "glass", "rope", "canvas"};
    char element[1024];
    for (int m = 0; m < 6; ++m) {
        std::snprintf(element, sizeof(element),
                      "        <material id = \"%d\"   name = \"%s\"   shader = \"lit\" ></material>\n", m,
                      materials[m]);
        text += element;
    }
    text += "    </materials>\n    <objects>\n";
    const char* const kinds[] = {"Crate", "Workbench", "Lamp", "Shelf", "Barrel", "Saw Horse", "Stool"};
    for (int i = 0; text.size() < TARGET_BYTES; ++i) {
        const char* kind = kinds[i % 7];
        if (i % 400 == 0)
            text += "        <!-- row " + std::to_string(i / 400) + " -->\n";
        std::snprintf(element, sizeof(element),
                      "        <object  name = \"%s %d\"   file = \"objects\\workshop\\%s.kvo\"\tmaterial = \"%d\" >\n"
                      "            <position x = \"%.2f\"  y = \"%.2f\"  z = \"%.2f\" ></position>\n"
                      "            <rotation  yaw = \"%d\" ></rotation>\n"
                      "            <light colour = \"%.1f %.1f %.1f\"   radius = \"%.1f\"   shadows = \"%s\" ></light>\n"
                      "        </object>\n",
                      kind, i, kind, i % 6, (i % 997) * 0.5 - 250.0, (i % 5) * 0.25, (i / 997) * -1.5, (i * 15) % 360,
                      (i % 10) * 0.1, (i % 7) * 0.1, (i % 3) * 0.5, 2.0 + i % 12, i % 4 ? "false" : "true");
        text += element;
    }
    return text + "    </objects>\n</level>\n";
}

struct tXmlFile {
    explicit tXmlFile(std::string (*generate)()) : previous(gKernel)
    {
        text = generate();
        folder.write("level.xml", text);
        path = folder.path + "/level.xml";
        manager.setRootDirectory(folder.path.c_str());
        kernel.instance(ClassID::FILE_MANAGER) = &manager;
        gKernel = &kernel;
    }
    ~tXmlFile()
    {
        kernel.instance(ClassID::FILE_MANAGER) = nullptr;
        gKernel = previous;
    }

    cKernel* previous;
    cTempFolder folder;
    cKernel kernel;
    cWin32FileManager manager;
    std::string text;
    std::string path;
};

// Elements of the tree, so both sides are seen to have read the whole file.
uint64_t countElements(IXmlProcessor::IXmlNode* node)
{
    uint64_t count = 1;
    for (uint32_t i = 0; i < node->getNumChildren(); ++i)
        count += countElements(node->getChild(i));
    return count;
}

// Where both sides read the text from.
enum tSource { FROM_FILE, FROM_MEMORY };

void BM_XmlBesidePugixml(benchmark::State& state, std::string (*generate)(), tSource source)
{
#ifndef KV_HAVE_PUGIXML
    (void)generate;
    (void)source;
    state.SkipWithError("pugixml is not installed");
    return;
#else
    pugi::set_memory_management_functions(countedAllocate, countedFree);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    tXmlFile file(generate);
    const auto engineParse = [&](cXmlProcessor& document) {
        if (source == FROM_FILE)
            document.parseFromFile("level.xml");
        else
            document.parse(file.text.c_str());
    };
    const auto pugixmlParse = [&](pugi::xml_document& document) {
        if (source == FROM_FILE)
            document.load_file(file.path.c_str());
        else
            document.load_buffer(file.text.data(), file.text.size());
    };
    {
        cXmlProcessor warm;
        engineParse(warm);
        pugi::xml_document pugiWarm;
        pugixmlParse(pugiWarm);
    }
    const double megabytes = static_cast<double>(file.text.size()) / (1 << 20);
    std::vector<double> engineTimes, pugiTimes, engineCpu, pugiCpu;
    int64_t enginePeak = 0, pugiPeak = 0;
    uint64_t engineElements = 0, pugiElements = 0;
    for (auto _ : state) {
        auto* document = new cXmlProcessor;
        double start = benchFrames::wallSeconds();
        double cpuStart = benchFrames::cpuSeconds();
        enginePeak = std::max(enginePeak, peakOver([&] { engineParse(*document); }));
        engineTimes.push_back(benchFrames::wallSeconds() - start);
        engineCpu.push_back(benchFrames::cpuSeconds() - cpuStart);
        engineElements = document->getRootNode() ? countElements(document->getRootNode()) : 0;
        delete document;

        pugi::xml_document pugiDocument;
        start = benchFrames::wallSeconds();
        cpuStart = benchFrames::cpuSeconds();
        pugiPeak = std::max(pugiPeak, peakOver([&] { pugixmlParse(pugiDocument); }));
        pugiTimes.push_back(benchFrames::wallSeconds() - start);
        pugiCpu.push_back(benchFrames::cpuSeconds() - cpuStart);
        pugiElements = static_cast<uint64_t>(pugiDocument.select_nodes("//*").size());

        state.SetIterationTime(engineTimes.back());
    }
    if (engineElements != pugiElements)
        state.SkipWithError("the two trees differ in their number of elements");
    const double engineTime = benchFrames::median(engineTimes), pugiTime = benchFrames::median(pugiTimes);
    state.counters["megabytes"] = megabytes;
    state.counters["engine_ms"] = engineTime * 1e3;
    state.counters["pugixml_ms"] = pugiTime * 1e3;
    state.counters["engine_MB_per_s"] = megabytes / engineTime;
    state.counters["pugixml_MB_per_s"] = megabytes / pugiTime;
    state.counters["speed_vs_pugixml"] = pugiTime / engineTime;
    // On a busy machine the thread waits for a core now and then; its CPU time does not count that.
    state.counters["cpu_speed_vs_pugixml"] = benchFrames::median(pugiCpu) / benchFrames::median(engineCpu);
    state.counters["engine_peak_MB"] = static_cast<double>(enginePeak) / (1 << 20);
    state.counters["pugixml_peak_MB"] = static_cast<double>(pugiPeak) / (1 << 20);
    state.counters["memory_vs_pugixml"] = static_cast<double>(enginePeak) / static_cast<double>(pugiPeak);
    state.counters["elements"] = static_cast<double>(engineElements);
    pugi::set_memory_management_functions(std::malloc, std::free);
#endif
}

#define KV_XML_SHAPE(name, generate)                                                                                   \
    BENCHMARK_CAPTURE(BM_XmlBesidePugixml, name##_file, generate, FROM_FILE)                                           \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseManualTime()                                                                                              \
        ->Iterations(15);                                                                                              \
    BENCHMARK_CAPTURE(BM_XmlBesidePugixml, name##_memory, generate, FROM_MEMORY)                                       \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseManualTime()                                                                                              \
        ->Iterations(15)
KV_XML_SHAPE(instances, generateInstances);
KV_XML_SHAPE(attributes, generateAttributes);
KV_XML_SHAPE(handwritten, generateHandwritten);

} // namespace
