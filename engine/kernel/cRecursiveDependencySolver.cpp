#include "engine/kernel/cRecursiveDependencySolver.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"

cRecursiveDependencySolver::cRecursiveDependencySolver()
{
    classId = ClassID::DEPENDENCY_SOLVER;
}

void cRecursiveDependencySolver::resolve(uint32_t, int)
{
    if (!KV_ASSERT(KERNEL, simpleGraph != NULL))
        return;
    // Without this the links requested since the last pass would never appear.
    simpleGraph->applyLinkRequests();
    IDependencyNode* node = simpleGraph->getRootNode();
    if (!KV_ASSERT(KERNEL, node != NULL))
        return;
    simpleGraph->invalidate(node);
    tDependencyNodeData* nodeData = node->getGraphData();
    if (!nodeData) {
        simpleGraph->resolve(node);
        return;
    }
    KV_ASSERT(KERNEL, nodeData->nBlocker == 0);
    visit(nodeData, ++chainCount);
}

// The visited flag marks a record that a changed blocker reached in this pass: such a record
// is run, never merely validated, even when the walk reaches it again through an unchanged
// blocker.
//
// A chain is a run of steps from records to their blockers; each step towards dependents
// starts a new one. While a record's blockers are visited, its skip flag is set and its
// lazy-queue position (unused by this solver) holds the chain: meeting such a record again in
// the same chain means the blockers form a cycle.
void cRecursiveDependencySolver::visit(tDependencyNodeData* record, uint32_t chain)
{
    IDependencyNode* node = record->node;
    const uint8_t outerSkip = record->skip;
    const uint32_t outerChain = record->positionInLazyQueue;
    record->skip = 1;
    record->positionInLazyQueue = chain;
    for (uint16_t i = 0; i < record->nBlocker; ++i) {
        tDependencyNodeData* blocker = record->blockers[i];
        if (blocker->node->isValid())
            continue;
        if (blocker->skip && blocker->positionInLazyQueue == chain) {
            const char* name = blocker->node->getName();
            LOG_ERR(KERNEL, "Dependency cycle at <%s>!", name ? name : "");
        } else {
            visit(blocker, chain);
        }
    }
    record->skip = outerSkip;
    record->positionInLazyQueue = outerChain;
    if (node->isValid())
        return;
    const bool changed = simpleGraph->resolve(node);
    record->visited = 0;
    // Every dependent is marked before the first is visited: a later one may be reached
    // through an earlier one.
    if (changed)
        for (uint16_t i = 0; i < record->nDependent; ++i)
            record->dependents[i]->visited = 1;
    for (uint16_t i = 0; i < record->nDependent; ++i) {
        if (changed)
            visit(record->dependents[i], ++chainCount);
        else
            validate(record->dependents[i]);
    }
}

// The graph's validate, except that a record reached by a changed blocker is visited instead.
void cRecursiveDependencySolver::validate(tDependencyNodeData* record)
{
    if (record->nInvalidBlocker != 0)
        return;
    if (record->visited) {
        visit(record, ++chainCount);
        return;
    }
    record->node->validate();
    for (uint16_t i = 0; i < record->nDependent; ++i) {
        tDependencyNodeData* dependent = record->dependents[i];
        if (cDependencyGraph::countValidatedLink(record, dependent))
            validate(dependent);
    }
}
