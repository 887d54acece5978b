/*
 * Sorts links while a level loads: queueLink keeps those that touch a held-back node and sends the
 * rest straight to the kernel's graph, and commitChanges sends the kept ones after them. Links can
 * therefore arrive in another order than they were queued: a timer link queued before a plain one
 * reaches the real graph later. The other overridden operations in this code only report a
 * failure.
 */
#include "engine/base/cLevelLoaderDependencyGraph.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

namespace {

// The nodes whose links wait for the end of the load.
bool isHeldBack(IDependencyNode* node)
{
    // A null node counts as not held back, so a link with one null end is judged by its other end
    // alone.
    return node && (node->classId == ClassID::INPUT || node->classId == ClassID::PHYSICS ||
                    node->classId == ClassID::TIMER);
}

cDependencyGraph* kernelDependencyGraph()
{
    return gKernel ? gKernel->getInstance<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH) : nullptr;
}

} // namespace

cLevelLoaderDependencyGraph::cLevelLoaderDependencyGraph() : cDependencyGraph(tNoRecords{})
{
    classId = ClassID::DEPENDENCY_GRAPH;
}

void cLevelLoaderDependencyGraph::queueLink(IDependencyNode* blocker, IDependencyNode* dependent, int word1,
                                            int word2)
{
    if (isHeldBack(blocker) || isHeldBack(dependent)) {
        // The record stores word1 in one byte, so a held-back link needs a value from 0 to 255;
        // 256 would be replayed as 0.
        records.push_back({blocker, dependent, word2, static_cast<uint8_t>(word1)});
        return;
    }
    if (cDependencyGraph* graph = kernelDependencyGraph())
        graph->queueLink(blocker, dependent, word1, word2);
}

void cLevelLoaderDependencyGraph::removeLink(IDependencyNode*, IDependencyNode*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cLevelLoaderDependencyGraph::invalidate(IDependencyNode*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cLevelLoaderDependencyGraph::validate(IDependencyNode*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

bool cLevelLoaderDependencyGraph::resolve(IDependencyNode*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
    return false;
}

void cLevelLoaderDependencyGraph::setRootNode(IDependencyNode*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cLevelLoaderDependencyGraph::compress()
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cLevelLoaderDependencyGraph::decompress()
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cLevelLoaderDependencyGraph::commitChanges()
{
    cDependencyGraph* graph = kernelDependencyGraph();
    if (graph)
        for (const tLinkRecord& record : records)
            graph->queueLink(record.blocker, record.dependent, record.word1, record.word2);
    // Emptying the list keeps a second commit from queueing the same links twice.
    records.clear();
}
