#pragma once

#include "engine/base/cLevel.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

// The walls, waters and swamps of a castle level: closed polygons drawn as graphs in the level
// file ("graph.wall.", "graph.water.", "graph.swamp."), kept by the level rules as malloc'ed
// point arrays with their counts, as the scripts read them.

enum class eTerrainGraph { NONE, WALL, WATER, SWAMP };

// How a graph that is no closed loop is reported.
enum class eBadGraphLog {
    NAME_SWAMPS_ONLY, // by name for swamps, without it for walls and waters
    NAME_EVERY_GRAPH,
    QUIET, // not at all: the caller says what it means
};

void appendPolygon(glm::vec4**& points, uint32_t*& counts, uint32_t& n, const std::vector<glm::vec4>& polygon);
void freePolygons(glm::vec4**& points, uint32_t*& counts, uint32_t& n);

// Graph g of the level as a terrain polygon: the kind (NONE for other graphs) and, when the graph
// is a closed loop through all its nodes, its points. A terrain graph that is not is reported and
// answers false.
bool readTerrainGraph(cLevel* level, uint32_t g, eBadGraphLog log, eTerrainGraph& kind, std::vector<glm::vec4>& polygon);

// Every terrain graph of the level into the block's wall, water and swamp lists.
template <class tData> void readTerrainGraphs(cLevel* level, tData* stmp, eBadGraphLog log)
{
    if (!level)
        return;
    std::vector<glm::vec4> polygon;
    for (uint32_t g = 0; g < level->getNumGraphs(); ++g) {
        eTerrainGraph kind = eTerrainGraph::NONE;
        if (!readTerrainGraph(level, g, log, kind, polygon))
            continue;
        if (kind == eTerrainGraph::WATER)
            appendPolygon(stmp->waterPoints, stmp->nWaterPoints, stmp->nWaters, polygon);
        else if (kind == eTerrainGraph::SWAMP)
            appendPolygon(stmp->swampPoints, stmp->nSwampPoints, stmp->nSwamps, polygon);
        else
            appendPolygon(stmp->wallPoints, stmp->nWallPoints, stmp->nWalls, polygon);
    }
}
