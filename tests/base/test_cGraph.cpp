/*
 * Exercises loading, saving and editing of directed graphs, and the installation of the base
 * module. The loader tests write a kvg text into a fresh folder, load it by its bare name and
 * compare node positions and links as indices, because node pointers differ between runs. Editing
 * tests build a graph in memory and read it back through the same index helpers. Failures are
 * observed through the captured log, so a log object is created first in each test body or loop
 * round. A graph returned by the loader belongs to the test, which deletes it.
 */
#include "engine/base/cAnimCurve.h"
#include "engine/base/cGraph.h"
#include "engine/base/cGraphLoader.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cKernel.h"
#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A class registry with a file manager rooted in a fresh folder and the graph factory.
class cGraphTestKernel : public cFileTestKernel {
public:
    // The loader obtains its graph object through this kernel entry; with the entry empty, loading
    // fails even for a well-formed file.
    cGraphTestKernel() { kernel.factory(ClassID::GRAPH) = newGraph; }
};

std::string readGraphFixture(const std::string& name)
{
    // Binary mode keeps the bytes as they are on disk, which matters to the tests that cut the
    // text at exact offsets. A fixture that cannot be opened gives an empty string, not an error.
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/fixtures/kvg/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the position by value so that it can be compared in one expression. It keeps all four
// components; graphs loaded from kvg are expected to have w = 0.
glm::vec4 positionOf(IGraphNode* node)
{
    glm::vec4 position;
    node->getPosition(position);
    return position;
}

// The indices of the nodes in the list, in list order.
std::vector<uint32_t> indicesOf(cGraph& graph, IGraphNode** list, uint32_t count)
{
    std::vector<uint32_t> indices;
    // The outer loop runs over the list, so the result keeps link order rather than node order. An
    // entry that is not a node of this graph adds nothing, which makes the result shorter than
    // count.
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = 0; j < graph.getNumNodes(); ++j)
            if (graph.getNodes()[j] == list[i])
                indices.push_back(j);
    return indices;
}
// Outgoing direction: the indices of the nodes that node i links to. The index is not checked, so
// it must be below getNumNodes().
std::vector<uint32_t> linksOf(cGraph& graph, uint32_t i)
{
    IGraphNode* node = graph.getNodes()[i];
    return indicesOf(graph, node->getLinks(), node->getNumLinks());
}
// Incoming direction: the indices of the nodes that link to node i. An edge 0 -> 2 therefore shows
// up as 2 in linksOf(0) and as 0 in linkedNodesOf(2).
std::vector<uint32_t> linkedNodesOf(cGraph& graph, uint32_t i)
{
    IGraphNode* node = graph.getNodes()[i];
    return indicesOf(graph, node->getLinkedNodes(), node->getNumLinkedNodes());
}

using tIndices = std::vector<uint32_t>;

} // namespace

TEST(GraphLoader, KvgLoadBuildsPointsAndDirectedEdges)
{
    cCaptureLog log;
    cGraphTestKernel env;
    env.tmp.write("path.kvg", readGraphFixture("path.kvg"));
    cGraphLoader loader;

    cGraph* graph = loader.load("path.kvg");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->classId, ClassID::GRAPH);
    // Stops the test on a wrong count, since the lines below index the node array directly.
    ASSERT_EQ(graph->getNumNodes(), 4u);
    EXPECT_EQ(positionOf(graph->getNodes()[0]), glm::vec4(0, 0, 0, 0));
    EXPECT_EQ(positionOf(graph->getNodes()[1]), glm::vec4(10.5f, 0, -2.25f, 0));
    EXPECT_EQ(positionOf(graph->getNodes()[2]), glm::vec4(10.5f, 3, 0, 0));
    // A point without "position" stands at the origin.
    EXPECT_EQ(positionOf(graph->getNodes()[3]), glm::vec4(0, 0, 0, 0));

    // The repeated edge 0 -> 1 is not doubled.
    EXPECT_EQ(linksOf(*graph, 0), (tIndices{1, 2}));
    EXPECT_EQ(linksOf(*graph, 1), (tIndices{2}));
    EXPECT_EQ(linksOf(*graph, 2), (tIndices{0}));
    EXPECT_EQ(linksOf(*graph, 3), (tIndices{}));
    EXPECT_EQ(linkedNodesOf(*graph, 0), (tIndices{2}));
    EXPECT_EQ(linkedNodesOf(*graph, 1), (tIndices{0}));
    // The order is that of the edges in the file: 1 -> 2 is read before 0 -> 2, so node 1 comes
    // first.
    EXPECT_EQ(linkedNodesOf(*graph, 2), (tIndices{1, 0}));
    EXPECT_TRUE(log.lines.empty()) << log.all();
    delete graph;
}

TEST(GraphLoader, EdgesAddressPointsByIndexNotById)
{
    cCaptureLog log;
    cGraphTestKernel env;
    // The ids 0, 2, 3 land at the indices 0, 1, 2. The edge end "2" could thus mean the point with
    // id 2 at index 1, or the point at index 2.
    env.tmp.write("gap.kvg", "<graph><points>"
                             "<point id=\"0\"><position x=\"1.0\" y=\"0.0\" z=\"0.0\" /></point>"
                             "<point id=\"2\"><position x=\"2.0\" y=\"0.0\" z=\"0.0\" /></point>"
                             "<point id=\"3\"><position x=\"3.0\" y=\"0.0\" z=\"0.0\" /></point>"
                             "</points><edges><edge start=\"0\" end=\"2\" /></edges></graph>");
    cGraphLoader loader;
    cGraph* graph = loader.load("gap.kvg");
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->getNumNodes(), 3u);
    // Points 2 and 3 both sit at the wrong index: one warning each.
    EXPECT_EQ(log.count("Order of the points in the graph is inconsistent. IDs should start from 0 increasing by 1."), 2);
    ASSERT_EQ(linksOf(*graph, 0), (tIndices{2}));
    // Index 2 holds the point with id 3 and x = 3; resolving the edge by id would have led to the
    // point with x = 2.
    EXPECT_EQ(positionOf(graph->getNodes()[2]).x, 3.0f);
    delete graph;
}

TEST(GraphLoader, DamagedKvgFilesAreRefused)
{
    // Two of the cases are cut out of this valid text, so the cut is the only thing wrong with
    // them.
    const std::string full = readGraphFixture("path.kvg");
    struct tCase {
        const char* what;
        std::string text;
        const char* message;  // besides the load warning, or NULL
    };
    // The NUL case passes its length of 35, because a string built from a plain literal would end
    // at the leading NUL and repeat the empty file case. Edge numbers in the messages count from
    // 0, and a start of -1 is reported as an unsigned 32-bit value, 4294967295.
    const tCase cases[] = {
        {"empty file", "", nullptr},
        {"not XML", "graph: 0 1 2\nedges", nullptr},
        {"NUL before the root", std::string("\0<graph><points /><edges /></graph>", 35), nullptr},
        {"no edges", "<graph><points><point id=\"0\" /></points></graph>", nullptr},
        {"no points", "<graph><edges /></graph>", nullptr},
        {"cut before the edges", full.substr(0, full.find("<edges>")), nullptr},
        {"end equal to the point count",
         "<graph><points><point id=\"0\" /><point id=\"1\" /></points>"
         "<edges><edge start=\"0\" end=\"1\" /><edge start=\"1\" end=\"2\" /></edges></graph>",
         "Invalid node ID: 2 in edge: 1"},
        {"negative start",
         "<graph><points><point id=\"0\" /></points><edges><edge start=\"-1\" end=\"0\" /></edges></graph>",
         "Invalid node ID: 4294967295 in edge: 0"},
        {"cut inside an edge", full.substr(0, full.find("end=\"2\"")), "Missing node ID in edge: 1"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        cCaptureLog log;
        // A new kernel and log per case keep files and messages of one case from satisfying the
        // checks of the next.
        cGraphTestKernel env;
        env.tmp.write("bad.kvg", c.text);
        cGraphLoader loader;
        EXPECT_EQ(loader.load("bad.kvg"), nullptr);
        // Exactly one load warning is expected, whatever the more specific cause logged beside it.
        EXPECT_EQ(log.count("Graph load failed from <bad.kvg>"), 1) << log.all();
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message)) << log.all();
        }
    }

    cCaptureLog log;
    cGraphTestKernel env;
    cGraphLoader loader;
    // Nothing was written to this kernel's folder, so the failure comes from opening the file and
    // not from its content.
    EXPECT_EQ(loader.load("missing.kvg"), nullptr);
    EXPECT_TRUE(log.contains("Failed to open file <missing.kvg>!"));
    EXPECT_TRUE(log.contains("Graph load failed from <missing.kvg>"));
}

TEST(GraphLoader, EveryTruncationOfAFileLoadsSafely)
{
    const std::string full = readGraphFixture("path.kvg");
    // Covers each proper prefix, from the empty text up to the file without its last byte. The
    // full text is left out because another test loads it.
    for (size_t length = 0; length < full.size(); ++length) {
        cCaptureLog log;
        cGraphTestKernel env;
        env.tmp.write("cut.kvg", full.substr(0, length));
        cGraphLoader loader;
        cGraph* graph = loader.load("cut.kvg");
        // Refusing a cut file is as acceptable as loading it, but a refusal has to be logged.
        if (!graph) {
            EXPECT_TRUE(log.contains("Graph load failed from <cut.kvg>")) << length;
            continue;
        }
        // What did load is a part of the whole: the points, and edges among them, none read
        // from a value the cut left unfinished.
        EXPECT_EQ(graph->getNumNodes(), 4u) << length;
        EXPECT_FALSE(log.contains("type is not")) << length << log.all();
        // The helper drops links to nodes outside the graph, so equal counts show that each link
        // ends at a node of this graph.
        for (uint32_t i = 0; i < graph->getNumNodes(); ++i)
            EXPECT_EQ(linksOf(*graph, i).size(), graph->getNodes()[i]->getNumLinks()) << length;
        delete graph;
    }
}

TEST(GraphLoader, WithoutTheGraphFactoryNothingLoads)
{
    cCaptureLog log;
    cGraphTestKernel env;
    // Undoes what the test kernel's constructor registered. The file itself is intact, so the
    // missing factory alone causes the failure.
    env.kernel.factory(ClassID::GRAPH) = nullptr;
    env.tmp.write("path.kvg", readGraphFixture("path.kvg"));
    cGraphLoader loader;
    EXPECT_EQ(loader.load("path.kvg"), nullptr);
    EXPECT_TRUE(log.contains("Graph load failed from <path.kvg>"));
}

TEST(Graph, SaveWritesTheKvgFormat)
{
    cCaptureLog log;
    cGraphTestKernel env;
    cGraph graph;
    // The w of 1 must leave no trace in the output: the format stores x, y and z only.
    graph.addNode(glm::vec4(1, 2.5f, -3, 1));
    graph.addNode(glm::vec4(0, 0, 0, 0));
    graph.addNode(glm::vec4(4, 5, 6, 0));
    graph.linkNodes(0, 1);
    graph.linkNodes(2, 0);
    // The links are made in the order 0 -> 1, 2 -> 0, 0 -> 2, but saved grouped by start node, so
    // 0 -> 2 is expected before 2 -> 0.
    graph.linkNodes(0, 2);
    graph.saveToKvg("out.kvg");

    const std::string expected =
        "<?xml version=\"1.0\"?>\n"
        "<graph version=\"0.1\">\n"
        "\t<points>\n"
        "\t\t<point id=\"0\">\n"
        "\t\t\t<position x=\"1.000000\" y=\"2.500000\" z=\"-3.000000\" />\n"
        "\t\t</point>\n"
        "\t\t<point id=\"1\">\n"
        "\t\t\t<position x=\"0.000000\" y=\"0.000000\" z=\"0.000000\" />\n"
        "\t\t</point>\n"
        "\t\t<point id=\"2\">\n"
        "\t\t\t<position x=\"4.000000\" y=\"5.000000\" z=\"6.000000\" />\n"
        "\t\t</point>\n"
        "\t</points>\n"
        "\t<edges>\n"
        "\t\t<edge start=\"0\" end=\"1\" />\n"
        "\t\t<edge start=\"0\" end=\"2\" />\n"
        "\t\t<edge start=\"2\" end=\"0\" />\n"
        "\t</edges>\n"
        "</graph>\n";
    // A byte-for-byte comparison: tabs, the space before "/>", six decimals and the final newline
    // are all part of the expectation.
    EXPECT_EQ(env.tmp.read("out.kvg"), expected);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(Graph, KvgRoundTripKeepsPositionsAndDirectedEdges)
{
    cCaptureLog log;
    cGraphTestKernel env;
    env.tmp.write("path.kvg", readGraphFixture("path.kvg"));
    cGraphLoader loader;
    cGraph* first = loader.load("path.kvg");
    ASSERT_NE(first, nullptr);
    first->saveToKvg("again.kvg");
    cGraph* second = loader.load("again.kvg");
    ASSERT_NE(second, nullptr);

    ASSERT_EQ(second->getNumNodes(), first->getNumNodes());
    for (uint32_t i = 0; i < first->getNumNodes(); ++i) {
        // Exact equality works because fixture values such as 10.5 and -2.25 survive being written
        // with six decimals.
        EXPECT_EQ(positionOf(second->getNodes()[i]), positionOf(first->getNodes()[i])) << i;
        EXPECT_EQ(linksOf(*second, i), linksOf(*first, i)) << i;
        // Edges are written by start node, so the nodes linking in may come back reordered.
        tIndices linkedFirst = linkedNodesOf(*first, i);
        tIndices linkedSecond = linkedNodesOf(*second, i);
        // Node 2 shows the difference: its incoming list is {1, 0} after the first load. The saved
        // edges run 0 -> 1, 0 -> 2, 1 -> 2, 2 -> 0, so the second load gives {0, 1}.
        std::sort(linkedFirst.begin(), linkedFirst.end());
        std::sort(linkedSecond.begin(), linkedSecond.end());
        EXPECT_EQ(linkedSecond, linkedFirst) << i;
    }
    // Each link is one edge, and a second save writes the same bytes.
    const std::string saved = env.tmp.read("again.kvg");
    size_t edges = 0;
    // The trailing space in the search text keeps the enclosing "<edges>" tag from being counted.
    // Starting again at at + 1 moves past the match just found.
    for (size_t at = saved.find("<edge "); at != std::string::npos; at = saved.find("<edge ", at + 1))
        ++edges;
    EXPECT_EQ(edges, 4u);
    second->saveToKvg("third.kvg");
    EXPECT_EQ(env.tmp.read("third.kvg"), saved);
    EXPECT_TRUE(log.lines.empty()) << log.all();
    delete first;
    delete second;
}

TEST(Graph, SaveToAFileThatDoesNotOpenIsReported)
{
    // The function field has to be captured as well, because the test looks for the name of the
    // reporting method and not just for the message.
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    cGraphTestKernel env;
    cGraph graph;
    graph.addNode(glm::vec4(0.0f));
    graph.saveToKvg("no/such/folder/g.kvg");
    EXPECT_TRUE(log.contains("cGraph::saveToKvg")) << log.all();
    EXPECT_TRUE(log.contains("Failed to open file for writing: no/such/folder/g.kvg")) << log.all();
    // Saving must not create the missing folders on its way to the failure.
    EXPECT_FALSE(env.tmp.exists("no"));
}

TEST(Graph, RemovingNodeZeroOfThreeMovesTheLastNodeIntoItsPlace)
{
    cCaptureLog log;
    cGraph graph;
    graph.addNode(glm::vec4(0, 0, 0, 0));
    graph.addNode(glm::vec4(1, 0, 0, 0));
    graph.addNode(glm::vec4(2, 0, 0, 0));
    graph.linkNodes(0, 1);
    graph.linkNodes(2, 0);
    graph.linkNodes(1, 2);
    // Together with 1 -> 2 this links nodes 1 and 2 both ways. That pair must survive the removal,
    // while 0 -> 1 and 2 -> 0 disappear with node 0.
    graph.linkNodes(2, 1);
    // The node's data goes with it (the leak check sees it otherwise).
    graph.getNodes()[0]->setUserData(std::malloc(16));
    // Kept to prove that the same node object changes its index, from 2 to 0, rather than being
    // replaced by a copy.
    IGraphNode* last = graph.getNodes()[2];

    graph.removeNode(0);
    ASSERT_EQ(graph.getNumNodes(), 2u);
    EXPECT_EQ(graph.getNodes()[0], last);
    EXPECT_EQ(positionOf(graph.getNodes()[0]).x, 2.0f);
    EXPECT_EQ(linksOf(graph, 0), (tIndices{1}));
    EXPECT_EQ(linkedNodesOf(graph, 0), (tIndices{1}));
    EXPECT_EQ(linksOf(graph, 1), (tIndices{0}));
    EXPECT_EQ(linkedNodesOf(graph, 1), (tIndices{0}));
    EXPECT_TRUE(log.lines.empty()) << log.all();

    // With two nodes left, 2 is the smallest index out of range. The call is logged and leaves the
    // graph as it was.
    graph.removeNode(2);
    EXPECT_TRUE(log.contains("ASSERT nodeId < nNodes"));
    EXPECT_EQ(graph.getNumNodes(), 2u);
}

TEST(Graph, WrongLinksAreReportedAndChangeNothing)
{
    cCaptureLog log;
    cGraph graph;
    graph.addNode(glm::vec4(0.0f));
    graph.addNode(glm::vec4(0.0f));
    IGraphNode* a = graph.getNodes()[0];
    IGraphNode* b = graph.getNodes()[1];

    graph.link(a, a);
    EXPECT_TRUE(log.contains("ASSERT node != this"));
    EXPECT_EQ(a->getNumLinks(), 0u);
    EXPECT_EQ(a->getNumLinkedNodes(), 0u);

    // No link exists yet, so the search through the links of a runs to its end, which is what the
    // logged condition reports.
    graph.unlink(a, b);
    EXPECT_TRUE(log.contains("ASSERT i != nLinks"));

    graph.linkNodes(2, 0);
    EXPECT_TRUE(log.contains("ASSERT startID < nNodes"));
    graph.linkNodes(0, 7);
    EXPECT_TRUE(log.contains("ASSERT endID < nNodes"));
    EXPECT_EQ(a->getNumLinks(), 0u);

    graph.link(a, b);
    // Linking the same pair again is silently ignored and leaves one link on each side, so a
    // single unlink is enough to clear both.
    graph.link(a, b);
    EXPECT_EQ(a->getNumLinks(), 1u);
    EXPECT_EQ(b->getNumLinkedNodes(), 1u);
    graph.unlink(a, b);
    EXPECT_EQ(a->getNumLinks(), 0u);
    EXPECT_EQ(b->getNumLinkedNodes(), 0u);
}

TEST(Graph, MergeMovesTheNodesWithTheirLinksAndJoinsThem)
{
    cCaptureLog log;
    // On the heap so that it can be deleted while the target is still in use.
    cGraph* source = new cGraph;
    cGraph target;
    target.addNode(glm::vec4(0.0f));
    source->addNode(glm::vec4(1, 0, 0, 0));
    source->addNode(glm::vec4(2, 0, 0, 0));
    source->addNode(glm::vec4(3, 0, 0, 0));
    source->linkNodes(0, 1);
    source->linkNodes(2, 1);
    IGraphNode* joined = source->getNodes()[0];

    // Moved nodes are appended in order, so source indices 0, 1, 2 become 1, 2, 3. The old links
    // turn into 1 -> 2 and 3 -> 2, and the joining link 0 -> 1 is added.
    cGraph::merge(source, &target, target.getNodes()[0], joined);
    EXPECT_EQ(source->getNumNodes(), 0u);
    ASSERT_EQ(target.getNumNodes(), 4u);
    EXPECT_EQ(target.getNodes()[1], joined);
    EXPECT_EQ(linksOf(target, 0), (tIndices{1}));
    EXPECT_EQ(linksOf(target, 1), (tIndices{2}));
    EXPECT_EQ(linksOf(target, 3), (tIndices{2}));
    EXPECT_EQ(linkedNodesOf(target, 2), (tIndices{1, 3}));
    EXPECT_EQ(linkedNodesOf(target, 1), (tIndices{0}));
    EXPECT_TRUE(log.lines.empty()) << log.all();
    // The moved nodes belong to the target alone.
    delete source;

    // Merging a graph into itself is refused before any node moves; the count stays at 4.
    cGraph::merge(&target, &target, target.getNodes()[0], target.getNodes()[1]);
    EXPECT_TRUE(log.contains("ASSERT source != target"));
    EXPECT_EQ(target.getNumNodes(), 4u);
}

TEST(Graph, CopyRelationsReportsPartnersOutsideTheSource)
{
    cCaptureLog log;
    cGraph graph;
    graph.addNode(glm::vec4(0.0f));
    graph.addNode(glm::vec4(0.0f));
    graph.linkNodes(0, 1);
    // Only node 1 is handed over; its partner node 0 is not among the source nodes.
    IGraphNode* sourceNodes[] = {graph.getNodes()[1]};
    cGraph::copyRelations(&graph, sourceNodes, 1, 1);
    // The partner is looked up among the handed-over nodes; node 0 is not there, so the one
    // incoming link of node 1 gives one report. The existing link 0 -> 1 stays.
    EXPECT_EQ(log.count("ASSERT linkId < numSourceNodes"), 1);
    EXPECT_EQ(linksOf(graph, 0), (tIndices{1}));
}

TEST(BaseModule, InstallsTheGraphLoaderAndTheGraphAndCurveFactories)
{
    cCaptureLog log;
    // The module installs into the kernel that the global points to, so the global is redirected
    // to a local kernel and put back at the end.
    cKernel* previous = gKernel;
    cKernel kernel;
    gKernel = &kernel;
    installBaseModule();

    IBase* loader = kernel.get(ClassID::GRAPH_LOADER);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->classId, ClassID::GRAPH_LOADER);
    EXPECT_NE(dynamic_cast<cGraphLoader*>(loader), nullptr);
    IBase* graph = kernel.get(ClassID::GRAPH);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->classId, ClassID::GRAPH);
    // Graph and curve come from factories, so the test owns and deletes them. The loader is an
    // instance registered in the kernel and is left to the uninstall call.
    delete graph;
    IBase* curve = kernel.get(ClassID::ANIM_CURVE);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->classId, ClassID::ANIM_CURVE);
    EXPECT_NE(dynamic_cast<cAnimCurve*>(curve), nullptr);
    delete curve;

    // Has to run while the global still points to the local kernel, since that is the one whose
    // loader entry must be emptied.
    uninstallBaseModule();
    EXPECT_EQ(kernel.instance(ClassID::GRAPH_LOADER), nullptr);
    gKernel = previous;
}
