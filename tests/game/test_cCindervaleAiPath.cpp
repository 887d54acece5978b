// The AI path turned into a one-way ring in the race direction: the start line's first row
// points against the race, as the level markers have it.

#include "engine/base/cGraph.h"
#include "engine/game/cindervale/cCindervale.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace cCindervaleAiPathTests {

constexpr float PI = 3.14159265f;

// Points on a circle of radius 10, counter-clockwise seen from above (+y), point 0 at +x.
glm::vec3 onCircle(float angle)
{
    return glm::vec3(10.0f * std::cos(angle), 0.0f, -10.0f * std::sin(angle));
}

struct tStart {
    float position[3];
    float rotation[12];
};

// At angle 0 with the race running counter-clockwise: forward is -z, so the marker's first row is +z.
tStart startAtZero()
{
    return tStart{{10.0f, 0.0f, 0.0f}, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0}};
}

IGraphNode* node(cGraph& graph, uint32_t i)
{
    return graph.getNodes()[i];
}

std::vector<IGraphNode*> linksOf(IGraphNode* n)
{
    return std::vector<IGraphNode*>(n->getLinks(), n->getLinks() + n->getNumLinks());
}

// A ring of count points; stored links run clockwise (against the race) when reversed.
void makeRing(cGraph& graph, uint32_t count, bool reversed)
{
    for (uint32_t i = 0; i < count; ++i)
        graph.addNode(glm::vec4(onCircle(2.0f * PI * static_cast<float>(i) / static_cast<float>(count)), 0.0f));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t next = (i + 1) % count;
        if (reversed)
            graph.linkNodes(next, i);
        else
            graph.linkNodes(i, next);
    }
}

void expectOneWayRing(cGraph& graph, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(linksOf(node(graph, i)), std::vector<IGraphNode*>{node(graph, (i + 1) % count)}) << "node " << i;
}

class CindervaleAiPath : public ::testing::TestWithParam<bool> {};

TEST_P(CindervaleAiPath, ARingComesOutOneWayInTheRaceDirectionHoweverItWasDrawn)
{
    cGraph graph;
    makeRing(graph, 12, GetParam());
    const tStart start = startAtZero();
    cCindervale::correctAiPathDirection(&graph, start.position, start.rotation);
    expectOneWayRing(graph, 12);
}

INSTANTIATE_TEST_SUITE_P(Drawn, CindervaleAiPath, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AgainstTheRace" : "WithTheRace";
                         });

TEST(CindervaleAiPathFork, TheFirstLinkAheadIsTakenAndASideBranchStaysTwoWay)
{
    cGraph graph;
    makeRing(graph, 12, false);
    // A spur off point 3, pointing back more than 90 degrees from the way in; point 3 lists it
    // before the ring's next point.
    const uint32_t spur = graph.addNode(glm::vec4(onCircle(2.0f * PI * 3.0f / 12.0f) + glm::vec3(5.0f, 0.0f, 0.0f), 0.0f));
    // A shortcut from point 6 across the ring, listed first: it leaves within 90 degrees.
    const uint32_t shortcut = graph.addNode(glm::vec4(onCircle(2.0f * PI * 6.5f / 12.0f) * 0.8f, 0.0f));
    IGraphNode* three = node(graph, 3);
    graph.unlink(three, node(graph, 4));
    graph.link(three, node(graph, spur));
    graph.link(three, node(graph, 4));
    IGraphNode* six = node(graph, 6);
    graph.unlink(six, node(graph, 7));
    graph.link(six, node(graph, shortcut));
    graph.link(six, node(graph, 7));
    graph.link(node(graph, shortcut), node(graph, 7));

    const tStart start = startAtZero();
    cCindervale::correctAiPathDirection(&graph, start.position, start.rotation);
    EXPECT_EQ(linksOf(three), std::vector<IGraphNode*>{node(graph, 4)});
    EXPECT_EQ(linksOf(six), std::vector<IGraphNode*>{node(graph, shortcut)});
    EXPECT_EQ(linksOf(node(graph, shortcut)), std::vector<IGraphNode*>{node(graph, 7)});
    // The spur was never walked: it keeps its way back to point 3.
    EXPECT_EQ(linksOf(node(graph, spur)), std::vector<IGraphNode*>{three});
    EXPECT_EQ(linksOf(node(graph, 11)), std::vector<IGraphNode*>{node(graph, 0)});
}

TEST(CindervaleAiPathFork, AWalkThatNeverReturnsStopsAfterFourTimesTheNodes)
{
    // The node nearest the start leads into a ring it is not part of.
    cGraph graph;
    makeRing(graph, 8, false);
    const uint32_t entry = graph.addNode(glm::vec4(12.0f, 0.0f, 1.0f, 0.0f));
    graph.link(node(graph, entry), node(graph, 1));
    tStart start = startAtZero();
    start.position[0] = 12.5f;
    start.position[2] = 1.0f;
    cCindervale::correctAiPathDirection(&graph, start.position, start.rotation);
    EXPECT_EQ(linksOf(node(graph, entry)), std::vector<IGraphNode*>{node(graph, 1)});
    for (uint32_t i = 1; i < 8; ++i)
        EXPECT_EQ(node(graph, i)->getNumLinks(), 1u) << i;
}

TEST(CindervaleAiPathFork, ADeadEndIsReportedAndEndsTheWalk)
{
    cCaptureLog log;
    cGraph graph;
    for (float x : {10.0f, 10.0f, 10.0f})
        graph.addNode(glm::vec4(x, 0.0f, 0.0f, 0.0f));
    graph.getNodes()[1]->setPosition(10.0f, 0.0f, -5.0f);
    graph.getNodes()[2]->setPosition(10.0f, 0.0f, -10.0f);
    graph.linkNodes(0, 1);
    graph.linkNodes(1, 2);
    const tStart start = startAtZero();
    cCindervale::correctAiPathDirection(&graph, start.position, start.rotation);
    EXPECT_TRUE(log.contains("ASSERT i != nLinks")) << log.all();
    EXPECT_EQ(linksOf(node(graph, 0)), std::vector<IGraphNode*>{node(graph, 1)});

    cGraph empty;
    cCindervale::correctAiPathDirection(&empty, start.position, start.rotation);
    EXPECT_TRUE(log.contains("ASSERT closestNode != NULL"));
}

} // namespace cCindervaleAiPathTests
