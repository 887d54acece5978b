/*
 * Turns level graphs into closed polygons and keeps them in growing malloc'ed lists. The reader
 * sorts a graph by its name, walks its links into a vector and answers whether the loop is
 * complete; the caller then appends that vector, which is copied. Points, counts and n belong
 * together: both arrays hold n valid entries, and freeing sets all three back to empty, ready for
 * new polygons.
 */
#include "engine/game/common/castleTerrain.h"

#include "engine/base/cGraph.h"
#include "engine/base/cLevel.h"
#include "engine/kernel/ILog.h"

#include <cstdlib>
#include <cstring>

void freePolygons(glm::vec4**& points, uint32_t*& counts, uint32_t& n)
{
    // The inner arrays must go before the outer one that holds their addresses. An empty list with
    // null pointers passes through unchanged.
    for (uint32_t i = 0; points && i < n; ++i)
        std::free(points[i]);
    std::free(points);
    std::free(counts);
    points = nullptr;
    counts = nullptr;
    n = 0;
}

void appendPolygon(glm::vec4**& points, uint32_t*& counts, uint32_t& n, const std::vector<glm::vec4>& polygon)
{
    auto* copy = static_cast<glm::vec4*>(std::malloc(polygon.size() * sizeof(glm::vec4)));
    auto* grownPoints = static_cast<glm::vec4**>(std::realloc(points, (n + 1) * sizeof(glm::vec4*)));
    // A successful realloc may have moved the array, so the new address is stored at once, even if
    // a later step fails.
    if (grownPoints)
        points = grownPoints;
    auto* grownCounts = static_cast<uint32_t*>(std::realloc(counts, (n + 1) * sizeof(uint32_t)));
    if (grownCounts)
        counts = grownCounts;
    // On a failed allocation the polygon is dropped and n stays, so the list keeps its earlier
    // entries; an array that did grow just has a spare slot.
    if (!copy || !grownPoints || !grownCounts) {
        std::free(copy);
        return;
    }
    std::memcpy(copy, polygon.data(), polygon.size() * sizeof(glm::vec4));
    points[n] = copy;
    counts[n] = static_cast<uint32_t>(polygon.size());
    ++n;
}

bool readTerrainGraph(cLevel* level, uint32_t g, eBadGraphLog log, eTerrainGraph& kind, std::vector<glm::vec4>& polygon)
{
    polygon.clear();
    const char* name = level->getGraphName(g);
    // The lengths include the closing dot, so "graph.wall.3" is a wall while "graph.walls" is not
    // terrain.
    if (std::strncmp(name, "graph.water.", 12) == 0)
        kind = eTerrainGraph::WATER;
    else if (std::strncmp(name, "graph.swamp.", 12) == 0)
        kind = eTerrainGraph::SWAMP;
    else if (std::strncmp(name, "graph.wall.", 11) == 0)
        kind = eTerrainGraph::WALL;
    else {
        kind = eTerrainGraph::NONE;
        return false;
    }
    cGraph* graph = level->getGraphAt(g);
    const uint32_t nNodes = graph ? graph->getNumNodes() : 0;
    // Guards the read of the first node below. The kind is already set here, so a false answer can
    // come with a terrain kind.
    if (!KV_ASSERT(GAME, nNodes > 0))
        return false;
    // Around the loop from the first node: every node must have one way on, and the walk must
    // come back to the start having seen every node. It ends after nNodes steps at the latest,
    // whatever the links.
    IGraphNode* start = graph->getNodes()[0];
    IGraphNode* node = start;
    bool closed = false;
    for (uint32_t step = 0; step < nNodes && node; ++step) {
        glm::vec4 position;
        node->getPosition(position);
        polygon.push_back(position);
        if (node->getNumLinks() != 1)
            break;
        node = node->getLinks()[0];
        if (node == start) {
            closed = true;
            break;
        }
    }
    // The count catches loops that miss nodes: if three of five nodes form the loop, the walk
    // closes with 3 points and the graph is refused. The vector keeps those points, so only the
    // return value tells whether they may be used.
    if (closed && polygon.size() == nNodes)
        return true;
    if (log == eBadGraphLog::QUIET)
        return false;
    if (log == eBadGraphLog::NAME_EVERY_GRAPH || kind == eTerrainGraph::SWAMP)
        LOG_WRN(GAME, "Graph <%s> is not valid. Graph has been ignored.", name);
    else
        LOG_WRN(GAME, "Graph is not valid. Graph has been ignored.");
    return false;
}
