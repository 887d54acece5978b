/*
 * Prepares the route that the race's computer drivers and position tracking work with, and looks
 * up the places of the start grid. initAiGraph replaces the GPS object, has correctAiPathDirection
 * turn the level's "ai_path" graph into a one-way route leading off from the start line, and then
 * hands over the map, the checkpoints and the lap count. The direction has to be corrected before
 * the GPS receives the graph. getStartPoint stands apart and reads only the level's markers and
 * the race type.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/ILevel.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cGraph.h"
#include "engine/game/cindervale/cCindervaleGPS.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/kernel/ILog.h"

#include <glm/glm.hpp>

#include <cfloat>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t MAX_CHECKPOINTS = 64;
// Race type whose grid has start points of its own.
constexpr int32_t CINDERVALE_AI_PATH_RACE_TYPE_RUN_OUT = 2;

glm::vec3 positionOf(IGraphNode* node)
{
    glm::vec4 position(0.0f);
    node->getPosition(position);
    return glm::vec3(position);
}

bool holds(IGraphNode* node, IGraphNode* target)
{
    for (uint32_t i = 0; i < node->getNumLinks(); ++i)
        if (node->getLinks()[i] == target)
            return true;
    return false;
}

} // namespace

void cCindervale::initAiGraph()
{
    IScriptEnvironment* loopEnvironment =
        cindervaleLoopScriptComponent ? cindervaleLoopScriptComponent->getEnvironment() : nullptr;
    auto* loop = static_cast<cCindervaleLoopScriptNativeStruct::tStruct*>(cindervaleLoopScriptStruct);

    // A pointer to the GPS kept from an earlier call is dead from here on; the loop block's copy
    // is renewed just below.
    delete gps;
    gps = new cCindervaleGPS();
    if (loop)
        loop->gps = gps;
    gps->setLoopScriptEnvironment(loopEnvironment);

    ILevel* level = cindervaleRaceLevel;
    if (cGraph* graph = level ? level->getGraph("ai_path") : nullptr) {
        // A missing marker stands at the origin, unrotated.
        float start[4], startRotation[12], midpoint[4], midpointRotation[12];
        level->getCameraFrameWithoutGroup("startline", start, startRotation);
        level->getCameraFrameWithoutGroup("race_midpoint_", midpoint, midpointRotation);
        correctAiPathDirection(graph, start, startRotation);
        gps->setMap(graph, glm::vec3(start[0], start[1], start[2]), glm::vec3(midpoint[0], midpoint[1], midpoint[2]));

        glm::vec3 checkpoints[MAX_CHECKPOINTS];
        uint8_t nCheckpoint = 0;
        char name[32];
        float position[4], rotation[12];
        // Markers count from 1 with two digits, and the first gap ends the list: with
        // checkpoint.01, .02 and .04 in the level, two are stored.
        for (int i = 1;; ++i) {
            if (nCheckpoint == MAX_CHECKPOINTS) {
                KV_ASSERT(GAME, nCheckpoint < 64);
                break;
            }
            std::snprintf(name, sizeof(name), "checkpoint.%02d", i);
            if (!level->getCameraFrameWithoutGroup(name, position, rotation))
                break;
            checkpoints[nCheckpoint++] = glm::vec3(position[0], position[1], position[2]);
        }
        gps->setCheckpoints(checkpoints, nCheckpoint);
    }
    // The parameter is read as bytes and its first byte is the lap count.
    if (loopEnvironment && loopEnvironment->hasParameter("laps"))
        if (const auto* laps = static_cast<const uint8_t*>(loopEnvironment->getParameter("laps")))
            gps->setNRaceLap(laps[0]);
}

// Works in three passes: find the node nearest the start, make the links two-way, then walk from
// that node and leave each visited node with a single link to its successor. Nodes the walk does
// not reach keep their two-way links.
void cCindervale::correctAiPathDirection(cGraph* graph, const float* startPosition, const float* startRotation)
{
    if (!graph || !startPosition || !startRotation)
        return;
    const uint32_t nNodes = graph->getNumNodes();
    IGraphNode** nodes = graph->getNodes();
    const glm::vec3 start(startPosition[0], startPosition[1], startPosition[2]);

    IGraphNode* closestNode = nullptr;
    float closest = FLT_MAX;
    for (uint32_t i = 0; i < nNodes; ++i) {
        const float distance = glm::length(positionOf(nodes[i]) - start);
        if (distance < closest) {
            closest = distance;
            closestNode = nodes[i];
        }
    }
    if (!KV_ASSERT(GAME, closestNode != NULL))
        return;

    // Two-way first, so that the walk may leave a node in either stored direction.
    for (uint32_t i = 0; i < nNodes; ++i) {
        IGraphNode* node = nodes[i];
        if (node->getNumLinks() > 0) {
            // Linking back grows the target's list, never this node's.
            const std::vector<IGraphNode*> targets(node->getLinks(), node->getLinks() + node->getNumLinks());
            for (IGraphNode* target : targets)
                if (target != node) {
                    graph->link(node, target);
                    graph->link(target, node);
                }
        } else {
            // A node without links of its own would be a dead end for the walk, so the nodes
            // pointing at it are searched for and linked back.
            for (uint32_t j = 0; j < nNodes; ++j)
                if (holds(nodes[j], node)) {
                    graph->link(nodes[j], node);
                    graph->link(node, nodes[j]);
                }
        }
    }

    IGraphNode* current = closestNode;
    // The walk sets out against the first row of the marker's rotation; an unrotated marker gives
    // (-1, 0, 0).
    glm::vec3 direction(-startRotation[0], -startRotation[1], -startRotation[2]);
    for (uint32_t steps = 1;; ++steps) {
        const uint32_t nLinks = current->getNumLinks();
        // A dead end or no way forward ends the walk where it stands.
        if (!KV_ASSERT_AS(GAME, nLinks != 0, "links != NULL"))
            return;
        IGraphNode* chosen = nullptr;
        uint32_t i = 0;
        for (; i < nLinks; ++i) {
            IGraphNode* candidate = current->getLinks()[i];
            glm::vec3 way = positionOf(candidate) - positionOf(current);
            const float length = glm::length(way);
            if (length > 0.0f)
                way /= length;
            // The first link in stored order that does not turn back wins, not the straightest
            // one. The margin of -0.01 still lets a right-angled bend through, while the link just
            // travelled gives about -1 and is refused.
            if (glm::dot(way, direction) > -0.01f) {
                chosen = candidate;
                direction = way;
                break;
            }
        }
        if (!KV_ASSERT(GAME, i != nLinks))
            return;
        // Taking the front link nLinks times empties the list, because the next one moves to the
        // front after each removal.
        for (uint32_t k = 0; k < nLinks; ++k)
            graph->unlink(current, current->getLinks()[0]);
        graph->link(current, chosen);
        // A closed circuit ends on returning to the first node. The step limit ends a walk caught
        // in a ring that misses it: 100 nodes allow 400 steps.
        if (chosen == closestNode || steps >= 4 * nNodes)
            return;
        current = chosen;
    }
}

void cCindervale::getStartPoint(uint8_t n, float* position, float* rotation)
{
    ILevel* level = cindervaleRaceLevel;
    char name[128];
    if (cindervale && cindervale->raceType == CINDERVALE_AI_PATH_RACE_TYPE_RUN_OUT && level) {
        std::snprintf(name, sizeof(name), "startpoint.ro.%d", n);
        level->getCameraFrameWithoutGroup(name, position, rotation);
        // A missing marker reads as the origin, so an all-zero position falls through to the
        // ordinary start point.
        if (position[0] != 0.0f || position[1] != 0.0f || position[2] != 0.0f)
            return;
    }
    std::snprintf(name, sizeof(name), "startpoint.%d", n);
    if (level) {
        level->getCameraFrameWithoutGroup(name, position, rotation);
        return;
    }
    // Without a level the caller still gets defined values: k = 0, 5 and 10 are the diagonal of
    // three rows of four, an unrotated frame.
    std::memset(position, 0, 4 * sizeof(float));
    for (int k = 0; k < 12; ++k)
        rotation[k] = k % 5 == 0 ? 1.0f : 0.0f;
}
