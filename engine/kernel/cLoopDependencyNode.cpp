#include "engine/kernel/cLoopDependencyNode.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"

cLoopDependencyNode::cLoopDependencyNode()
{
    classId = ClassID::LOOPDEPENDENCYNODE;
    setName("Simple Loop Dependeny Node");
}

void cLoopDependencyNode::insert(cDependencyGraph* i_dependencyGraph, int word)
{
    dependencyGraph = i_dependencyGraph;
    if (i_dependencyGraph)
        i_dependencyGraph->queueLink(followedNode, this, word, 0);
}

void cLoopDependencyNode::remove(cDependencyGraph* i_dependencyGraph)
{
    KV_ASSERT(KERNEL, dependencyGraph == i_dependencyGraph);
    if (i_dependencyGraph)
        i_dependencyGraph->removeLink(followedNode, this);
}
