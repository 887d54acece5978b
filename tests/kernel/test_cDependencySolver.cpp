/*
 * Checks the order in which the two solvers resolve a dependency graph, and how they behave with
 * unchanged nodes, pauses, cycles and links that change during a pass. Graphs are spelled as short
 * strings, and the nodes write their letters into a shared journal, so the order of a pass can be
 * compared as text. Links are queued on the graph and join it when a running solver starts a pass.
 * Nodes made outside the small graph still write into its journal, so they are declared after it
 * and go away first.
 */
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cLoopDependencyNode.h"
#include "engine/kernel/cQueueBasedDependencySolver.h"
#include "engine/kernel/cRecursiveDependencySolver.h"
#include "engine/kernel/kvRandom.h"

#include "kernel/cTestNode.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A small graph described by its links ("RA AB": R -> A, A -> B), one letter per node; R is the
// root. Every node writes its letter into the journal when it resolves.
struct tSmallGraph {
    tSmallGraph(const std::string& links, const std::string& unchanged)
    {
        // Done before the links, so R exists even when the link string is empty.
        graph.setRootNode(&node('R'));
        // Each link takes two letters and a space, hence the step of three: "RA AB" has five
        // characters and gives links at 0 and 3. An empty string gives none.
        for (size_t i = 0; i + 1 < links.size(); i += 3)
            graph.queueLink(&node(links[i]), &node(links[i + 1]), 1, 0);
        // Such a node still resolves and writes its letter, but what depends on it gets no change
        // from it.
        for (char c : unchanged)
            node(c).changes = false;
    }
    // Makes the node on first use, so asking for a letter that no link names adds a node the graph
    // knows nothing of. The graph keeps plain pointers, which hold because the map owns the nodes
    // through unique_ptr and their addresses stay put.
    cTestNode& node(char label)
    {
        auto& slot = nodes[label];
        if (!slot)
            slot = std::make_unique<cTestNode>(std::string(1, label), label == 'R' ? ClassID::TIMER : ClassID::OBJECT,
                                               &journal);
        return *slot;
    }
    // Runs one pass and answers the letters of that pass alone, since the journal is emptied
    // first.
    std::string pass(IDependencySolver& solver)
    {
        journal.clear();
        solver.resolve(1000, 0);
        return journal;
    }

    // Declared before the nodes so that it is destroyed after them.
    cDependencyGraph graph;
    std::map<char, std::unique_ptr<cTestNode>> nodes;
    std::string journal;
};

struct tOrderCase {
    const char* what;
    const char* links;
    const char* unchanged;
    const char* queueOrder;
    const char* recursiveOrder;
};

// In the diamond, R releases A and B; the queue solver takes B first as the last pushed, then A,
// and C runs once both are done: RBAC. The recursive solver goes in link order: RABC. One changed
// blocker is enough to resolve C, so C drops out only when A and B are both unchanged.
const tOrderCase kOrderCases[] = {
    {"chain", "RA AB", "", "RAB", "RAB"},
    {"chain, middle unchanged", "RA AB", "A", "RA", "RA"},
    {"fan-out: the last pushed runs first", "RA RB RC", "", "RCBA", "RABC"},
    {"diamond", "RA RB AC BC", "", "RBAC", "RABC"},
    {"diamond, first blocker unchanged", "RA RB AC BC", "A", "RBAC", "RABC"},
    {"diamond, second blocker unchanged", "RA RB AC BC", "B", "RBAC", "RABC"},
    {"diamond, both blockers unchanged", "RA RB AC BC", "AB", "RBA", "RAB"},
    {"link past an unchanged node", "RA AB RB", "A", "RAB", "RAB"},
    {"join behind an unchanged branch", "RA RB AE BX XE", "B", "RBAE", "RABE"},
    {"unchanged branch validated to its end", "RA AB BC RD", "A", "RDA", "RAD"},
    {"node two levels below a change", "RA AB BC", "B", "RAB", "RAB"},
};

// B of a small graph, linked R -> B: removes links inside its resolve, as an object deleted
// during a pass does. The links are given as in tSmallGraph ("XC RC"), B standing for itself.
struct cUnlinkingNode : cTestNode {
    // The small graph must not name B in its own links, because that would make a second,
    // unrelated B there. The link from R is queued after the graph's own, so the queue solver
    // pushes B last and runs it right after the root.
    cUnlinkingNode(tSmallGraph& g, const std::string& links) : cTestNode("B", ClassID::OBJECT, &g.journal), graph(&g.graph)
    {
        for (size_t i = 0; i + 1 < links.size(); i += 3)
            removed.emplace_back(nodeOf(g, links[i]), nodeOf(g, links[i + 1]));
        g.graph.queueLink(&g.node('R'), this, 1, 0);
    }
    bool resolve() override
    {
        // The links go before the base class writes the letter, while the solver is still in the
        // middle of its pass.
        for (const auto& [blocker, dependent] : removed)
            graph->removeLink(blocker, dependent);
        return cTestNode::resolve();
    }
    IDependencyNode* nodeOf(tSmallGraph& g, char label) { return label == 'B' ? this : &g.node(label); }

    cDependencyGraph* graph;
    std::vector<std::pair<IDependencyNode*, IDependencyNode*>> removed;
};

} // namespace

TEST(DependencySolver, ResolveOrderOfSmallGraphs)
{
    cCaptureLog log;
    for (const tOrderCase& c : kOrderCases) {
        // Each solver gets its own graph, so neither can see node state left by the other.
        tSmallGraph queued(c.links, c.unchanged);
        cQueueBasedDependencySolver queueSolver;
        queueSolver.setGraph(&queued.graph);
        // The same order in every pass: a pass leaves nothing behind for the next.
        EXPECT_EQ(queued.pass(queueSolver), c.queueOrder) << c.what;
        EXPECT_EQ(queued.pass(queueSolver), c.queueOrder) << c.what << ", second pass";

        tSmallGraph recursive(c.links, c.unchanged);
        cRecursiveDependencySolver recursiveSolver;
        recursiveSolver.setGraph(&recursive.graph);
        EXPECT_EQ(recursive.pass(recursiveSolver), c.recursiveOrder) << c.what;
        EXPECT_EQ(recursive.pass(recursiveSolver), c.recursiveOrder) << c.what << ", second pass";
    }
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(DependencySolver, NodeBelowAnUnchangedNodeIsValidatedNotResolved)
{
    tSmallGraph g("RA AB", "A");
    cQueueBasedDependencySolver solver;
    solver.setGraph(&g.graph);
    g.pass(solver);
    // A resolved without a change, so B was invalidated and then validated again without its
    // resolve being called.
    cTestNode& b = g.node('B');
    EXPECT_EQ(b.resolves, 0);
    EXPECT_EQ(b.invalidations, 1);
    EXPECT_EQ(b.validations, 1);
    EXPECT_TRUE(b.isValid());

    // The same graph resolves B as soon as A reports a change; the earlier skip leaves no mark.
    g.node('A').changes = true;
    EXPECT_EQ(g.pass(solver), "RAB");
    EXPECT_TRUE(b.isValid());
}

TEST(DependencySolver, PausedSolverTouchesNothing)
{
    tSmallGraph g("RA", "");
    cQueueBasedDependencySolver solver;
    solver.setGraph(&g.graph);
    cTestNode late("L", ClassID::OBJECT, &g.journal);
    solver.pause();
    g.graph.queueLink(&g.node('A'), &late, 1, 0);

    EXPECT_EQ(g.pass(solver), "");
    // The link R to A from the constructor and the one just queued: a paused solver does not even
    // take in requests, so A has no graph data yet.
    EXPECT_EQ(g.graph.getNumLinkRequests(), 2u);
    EXPECT_EQ(g.node('A').getGraphData(), nullptr);
    EXPECT_EQ(g.node('A').invalidations, 0);

    solver.resume();
    EXPECT_EQ(g.pass(solver), "RAL");
    EXPECT_EQ(g.graph.getNumLinkRequests(), 0u);
}

TEST(DependencySolver, LinkRequestedInsideResolveJoinsTheNextPass)
{
    // Queues its link in each resolve once both pointers are set. The second pass therefore asks
    // again for a link that is already in the graph.
    struct cLinkingNode : cTestNode {
        using cTestNode::cTestNode;
        bool resolve() override
        {
            if (graph && target)
                graph->queueLink(this, target, 1, 0);
            return cTestNode::resolve();
        }
        cDependencyGraph* graph = nullptr;
        IDependencyNode* target = nullptr;
    };
    tSmallGraph g("", "");
    cLinkingNode a("A", ClassID::OBJECT, &g.journal);
    cTestNode b("B", ClassID::OBJECT, &g.journal);
    a.graph = &g.graph;
    a.target = &b;
    g.graph.queueLink(&g.node('R'), &a, 1, 0);
    cQueueBasedDependencySolver solver;
    solver.setGraph(&g.graph);
    // B is missing because its link was requested after this pass had taken in its requests.
    EXPECT_EQ(g.pass(solver), "RA");
    EXPECT_EQ(g.pass(solver), "RAB");
}

TEST(DependencySolver, LinkRemovedInsideResolveLeavesThePassWhole)
{
    cCaptureLog log;
    tSmallGraph g("RA", "");
    cUnlinkingNode b(g, "RA");
    cQueueBasedDependencySolver solver;
    solver.setGraph(&g.graph);
    // B runs first and takes A out while A waits on the work stack.
    EXPECT_EQ(g.pass(solver), "RB");
    EXPECT_EQ(g.node('A').getGraphData(), nullptr);
    // B asks again to remove a link that is already gone, which must neither change the order nor
    // log anything.
    EXPECT_EQ(g.pass(solver), "RB");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(DependencySolver, LinkRemovedBeforeItsBlockerCountedItOffLeavesNoNodeWaiting)
{
    // B, resolving right after the root, removes the case's links; where the case says, B also
    // blocks C.
    struct tCase {
        const char* what;
        const char* links;
        bool bBlocksC;
        const char* removes;
        const char* order;
        bool cycle;
    };
    // In the first case C waits for X and B; removing the link from X leaves B as its one blocker,
    // so C runs before X. In the second C loses B instead and waits for X. In the third C has no
    // blocker left, and C and D are validated without resolving. In the last C and D still block
    // each other.
    const tCase cases[] = {
        {"blocker still to run", "RX XC", true, "XC", "RBCX", false},
        {"the resolving node's own link", "RX XC", true, "BC", "RBXC", false},
        {"no other blocker: validated with what follows it", "RX XC CD", false, "XC", "RBX", false},
        {"a waiting node released", "RX XC RC", false, "XC RC", "RBX", false},
        {"a real cycle behind the link is still one", "RX XC RC CD DC", false, "XC", "RBX", true},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        cCaptureLog log;
        tSmallGraph g(c.links, "");
        cUnlinkingNode b(g, c.removes);
        if (c.bBlocksC)
            g.graph.queueLink(&b, &g.node('C'), 1, 0);
        cQueueBasedDependencySolver solver;
        solver.setGraph(&g.graph);
        EXPECT_EQ(g.pass(solver), c.order);
        EXPECT_EQ(log.contains("Dependency cycle"), c.cycle) << log.all();
        // The cycle report is expected here, so the check for an empty log below would fail.
        if (c.cycle)
            continue;
        EXPECT_TRUE(log.lines.empty()) << log.all();
        // Asking for D makes an unlinked one in cases that do not name it, and its missing graph
        // data skips the checks. They run just for the third case, the one with a chain left
        // behind C.
        if (!c.bBlocksC && g.node('D').getGraphData()) {
            EXPECT_EQ(g.node('C').validations, 1);
            EXPECT_EQ(g.node('D').validations, 1);
        }
    }
}

TEST(DependencySolver, CountdownReloadDrawsFromTheSharedGenerator)
{
    tSmallGraph g("RA", "");
    cQueueBasedDependencySolver solver;
    solver.setGraph(&g.graph);
    kvSrand(99);
    const int first = kvRand();
    const int second = kvRand();
    // Seeding again rewinds the sequence, so the number drawn after the passes tells how many
    // draws they made.
    kvSrand(99);
    for (int pass = 0; pass < 400; ++pass)
        solver.resolve(1000, 0);
    EXPECT_EQ(kvRand(), first); // 400 passes count down without drawing
    kvSrand(99);
    // The solver carries on from its 400 passes, so these are passes 401 to 801. Getting the
    // second number afterwards means exactly one draw took place among them.
    for (int pass = 0; pass < 401; ++pass)
        solver.resolve(1000, 0);
    EXPECT_EQ(kvRand(), second);
}

TEST(DependencySolver, PassWithoutRootIsReported)
{
    cCaptureLog log;
    cDependencyGraph graph;
    cQueueBasedDependencySolver solver;
    solver.resolve(1000, 0);
    EXPECT_TRUE(log.contains("ASSERT simpleGraph != NULL"));
    solver.setGraph(&graph);
    solver.resolve(1000, 0);
    // The first pass had no graph and the second a graph without a root; both count as the same
    // loss, so one line covers them.
    EXPECT_EQ(log.lines.size(), 1u); // once, not in every pass

    // Once a root has been seen, losing it is reported again.
    cTestNode root("R", ClassID::TIMER);
    graph.setRootNode(&root);
    solver.resolve(1000, 0);
    EXPECT_EQ(root.resolves, 1);
    graph.setRootNode(nullptr);
    solver.resolve(1000, 0);
    solver.resolve(1000, 0);
    // Two passes without a root add one line, which makes two with the line from the start.
    EXPECT_EQ(log.count("ASSERT simpleGraph->rootNode != NULL"), 1);
    EXPECT_EQ(log.lines.size(), 2u);

    cRecursiveDependencySolver recursive;
    recursive.setGraph(&graph);
    recursive.resolve(1000, 0);
    EXPECT_TRUE(log.contains("ASSERT node != NULL"));
}

TEST(DependencySolver, RootWithoutLinksStillResolves)
{
    cCaptureLog log;
    tSmallGraph g("", "");
    cQueueBasedDependencySolver solver;
    solver.setGraph(&g.graph);
    EXPECT_EQ(g.pass(solver), "R");
    cRecursiveDependencySolver recursive;
    recursive.setGraph(&g.graph);
    // The second solver runs on the graph the first has just used, and the root resolves again.
    EXPECT_EQ(g.pass(recursive), "R");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(DependencySolver, RootWithBlockersIsReported)
{
    cCaptureLog log;
    tSmallGraph g("XR RA", "");
    cQueueBasedDependencySolver solver;
    solver.setGraph(&g.graph);
    g.pass(solver);
    EXPECT_TRUE(log.contains("ASSERT rootNodeData->nBlocker == 0"));
}

TEST(DependencySolver, CycleEndsThePassWithAReport)
{
    cCaptureLog log;
    tSmallGraph g("RA AB BA BC", "");
    cQueueBasedDependencySolver solver;
    solver.setGraph(&g.graph);
    // A waits for R and B, and B waits for A. Once R is done no node is free, so the pass stops
    // with A, B and C unresolved.
    EXPECT_EQ(g.pass(solver), "R");
    EXPECT_TRUE(log.contains("ASSERT nNode != 0"));
    EXPECT_TRUE(log.contains("Dependency cycle"));
    // The next pass starts clean and meets the cycle the same way.
    log.lines.clear();
    EXPECT_EQ(g.pass(solver), "R");
    EXPECT_EQ(log.count("ASSERT nNode != 0"), 1);

    cCaptureLog recursiveLog;
    tSmallGraph r("RA AB BA BC", "");
    cRecursiveDependencySolver recursive;
    recursive.setGraph(&r.graph);
    // The recursive solver reports the cycle but goes on: B resolves ahead of A, and C follows.
    EXPECT_EQ(r.pass(recursive), "RBAC");
    EXPECT_TRUE(recursiveLog.contains("Dependency cycle at <A>!"));
}

TEST(LoopDependencyNode, RunsAfterTheFollowedNodeAndPassesTheChangeOn)
{
    tSmallGraph g("RA", "");
    cLoopDependencyNode loop;
    EXPECT_STREQ(loop.getName(), "Simple Loop Dependeny Node");
    EXPECT_EQ(loop.classId, ClassID::LOOPDEPENDENCYNODE);
    cTestNode after("L", ClassID::OBJECT, &g.journal);
    loop.setFollowedNode(&g.node('A'));
    // Queues the link from the followed node to the loop node, so the followed node has to be set
    // first.
    loop.insert(&g.graph, 1);
    g.graph.queueLink(&loop, &after, 1, 0);

    cQueueBasedDependencySolver solver;
    solver.setGraph(&g.graph);
    after.changes = false;
    // The loop node writes no letter of its own; L running after A shows that the change went
    // through it.
    EXPECT_EQ(g.pass(solver), "RAL");
    EXPECT_EQ(after.resolves, 1);
    EXPECT_TRUE(loop.isValid());

    loop.remove(&g.graph);
    g.graph.removeLink(&loop, &after);
    // Both of its links are gone, so the loop node has left the graph at once, without waiting for
    // a pass.
    EXPECT_EQ(loop.getGraphData(), nullptr);
    EXPECT_EQ(g.pass(solver), "RA");
}

TEST(LoopDependencyNode, RemovalFromAnotherGraphIsReported)
{
    cCaptureLog log;
    cDependencyGraph first, second;
    cTestNode followed;
    cLoopDependencyNode loop;
    loop.setFollowedNode(&followed);
    loop.insert(&first, 0);
    loop.remove(&second);
    EXPECT_TRUE(log.contains("ASSERT dependencyGraph == i_dependencyGraph"));
    // The refused removal leaves the request in the first graph as it was.
    EXPECT_EQ(first.getNumLinkRequests(), 1u);
}
