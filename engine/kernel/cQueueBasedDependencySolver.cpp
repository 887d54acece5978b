#include "engine/kernel/cQueueBasedDependencySolver.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>

tDependencyNodeData* cQueueBasedDependencySolver::cQueue::getFirstElem()
{
    const size_t nNode = node.size();
    if (!KV_ASSERT(KERNEL, nNode != 0))
        return nullptr;
    tDependencyNodeData* last = node.back();
    node.pop_back();
    return last;
}

cQueueBasedDependencySolver::cQueueBasedDependencySolver()
{
    classId = ClassID::DEPENDENCY_SOLVER;
}

void cQueueBasedDependencySolver::resolve(uint32_t, int)
{
    if (paused)
        return;
    if (countdown != 0)
        countdown--;
    else
        countdown = 100 + kvRand() % 400;

    // Without a graph or a root the pass does nothing; that is reported once, not every pass.
    if (!simpleGraph) {
        if (!reportedNoRoot)
            LOG_ASSERT_TEXT(KERNEL, "simpleGraph != NULL");
        reportedNoRoot = true;
        return;
    }
    simpleGraph->applyLinkRequests();
    simpleGraph->getStrandedDependents().clear();
    IDependencyNode* rootNode = simpleGraph->getRootNode();
    if (!rootNode) {
        if (!reportedNoRoot)
            LOG_ASSERT_TEXT(KERNEL, "simpleGraph->rootNode != NULL");
        reportedNoRoot = true;
        return;
    }
    reportedNoRoot = false;
    tDependencyNodeData* rootNodeData = rootNode->getGraphData();
    if (!rootNodeData) {
        // A root without links still does its work.
        rootNode->resolve();
        return;
    }

    resetWalk(rootNodeData);
    countWalk(rootNodeData);
    rootNodeData->skip = 0;
    KV_ASSERT(KERNEL, rootNodeData->nBlocker == 0);
    resolveWalk(rootNodeData);
}

// Zeroes the counts of everything reachable. Each record is pushed once per pass, so shared
// branches are not walked again and a cycle cannot keep the walk going.
void cQueueBasedDependencySolver::resetWalk(tDependencyNodeData* rootNodeData)
{
    if (++passNumber == 0)
        passNumber = 1;
    rootNodeData->resetPass = passNumber;
    workStack.push(rootNodeData);
    while (!workStack.isEmpty()) {
        tDependencyNodeData* record = workStack.getFirstElem();
        for (uint16_t i = 0; i < record->nDependent; ++i) {
            tDependencyNodeData* dependent = record->dependents[i];
            if (dependent->resetPass != passNumber) {
                dependent->resetPass = passNumber;
                workStack.push(dependent);
            }
        }
        record->nInvalidBlocker = 0;
        record->nInvalidatedDependent = 0;
        record->addedToLazyQueue = 0;
        record->visited = 0;
    }
}

// Marks everything reachable out of date and to be skipped, and counts the links that reach
// each record from reachable blockers. The lazy-queue flag serves as the "pushed" mark here.
void cQueueBasedDependencySolver::countWalk(tDependencyNodeData* rootNodeData)
{
    workStack.push(rootNodeData);
    while (!workStack.isEmpty()) {
        tDependencyNodeData* record = workStack.getFirstElem();
        for (uint16_t i = 0; i < record->nDependent; ++i) {
            tDependencyNodeData* dependent = record->dependents[i];
            dependent->nInvalidBlocker++;
            if (!dependent->addedToLazyQueue && !dependent->visited) {
                workStack.push(dependent);
                dependent->addedToLazyQueue = 1;
            }
        }
        record->addedToLazyQueue = 0;
        record->visited = 1;
        record->skip = 1;
        record->node->invalidate();
    }
}

void cQueueBasedDependencySolver::resolveWalk(tDependencyNodeData* rootNodeData)
{
    workStack.push(rootNodeData);
    while (true) {
        if (workStack.isEmpty()) {
            dropReleasedWaits();
            pushStrandedDependents();
        }
        if (workStack.isEmpty() && lazyQueue.isEmpty())
            break;
        tDependencyNodeData* record = workStack.getFirstElem();
        if (!record) {
            // Only a cycle leaves nodes waiting with nothing left to run.
            abandonPass();
            return;
        }
        // A node that removed links inside its resolve may have freed a record queued here.
        if (!record->node)
            continue;
        record->addedToLazyQueue = 0;
        record->visited = 0;
        bool changed = false;
        if (record->skip) {
            record->node->validate();
        } else {
            simpleGraph->setResolvingRecord(record);
            changed = record->node->resolve();
            simpleGraph->setResolvingRecord(nullptr);
        }

        for (uint16_t i = 0; i < record->nDependent; ++i) {
            tDependencyNodeData* ntmp = record->dependents[i];
            if (!KV_ASSERT(KERNEL, ntmp->nInvalidBlocker != 0))
                continue;
            ntmp->nInvalidBlocker--;
            if (changed)
                ntmp->skip = 0;
            if (ntmp->nInvalidBlocker > 0) {
                if (!ntmp->addedToLazyQueue)
                    addToLazyQueue(ntmp);
            } else if (changed || ntmp->addedToLazyQueue) {
                if (ntmp->addedToLazyQueue)
                    removeFromLazyQueue(ntmp);
                workStack.push(ntmp);
            } else {
                validate(ntmp);
            }
        }
    }
}

void cQueueBasedDependencySolver::validate(tDependencyNodeData* record)
{
    if (!record->node)
        return;
    record->node->validate();
    record->addedToLazyQueue = 0;
    record->visited = 0;
    for (uint16_t i = 0; i < record->nDependent; ++i) {
        tDependencyNodeData* ntmp = record->dependents[i];
        if (!KV_ASSERT(KERNEL, ntmp->nInvalidBlocker != 0))
            continue;
        ntmp->nInvalidBlocker--;
        if (ntmp->nInvalidBlocker == 0) {
            if (!ntmp->addedToLazyQueue) {
                validate(ntmp);
            } else {
                removeFromLazyQueue(ntmp);
                workStack.push(ntmp);
            }
        } else if (!ntmp->addedToLazyQueue) {
            addToLazyQueue(ntmp);
        }
    }
}

void cQueueBasedDependencySolver::addToLazyQueue(tDependencyNodeData* record)
{
    lazyQueue.push(record);
    record->addedToLazyQueue = 1;
    record->positionInLazyQueue = lazyQueue.getCount() - 1;
}

void cQueueBasedDependencySolver::removeFromLazyQueue(tDependencyNodeData* node)
{
    if (!KV_ASSERT(KERNEL, node->addedToLazyQueue))
        return;
    std::vector<tDependencyNodeData*>& queued = lazyQueue.node;
    const uint32_t position = node->positionInLazyQueue;
    if (position >= queued.size() || queued[position] != node)
        return;
    for (uint32_t j = position; j + 1 < queued.size(); ++j) {
        queued[j] = queued[j + 1];
        // A record released since it was queued holds no position any more.
        if (!queued[j]->node)
            continue;
        if (queued[j]->positionInLazyQueue - 1 != j)
            LOG_ASSERT_TEXT(KERNEL, "(lazyQueue->node[j]->positionInLazyQueue - 1) == j");
        queued[j]->positionInLazyQueue--;
    }
    queued.pop_back();
    node->addedToLazyQueue = 0;
}

// A node that removed links inside its resolve may have released a record waiting here: it
// waits for nothing any more and is dropped, not taken for part of a cycle.
void cQueueBasedDependencySolver::dropReleasedWaits()
{
    std::vector<tDependencyNodeData*>& queued = lazyQueue.node;
    uint32_t kept = 0;
    for (tDependencyNodeData* record : queued) {
        if (!record->node)
            continue;
        record->positionInLazyQueue = kept;
        queued[kept++] = record;
    }
    queued.resize(kept);
}

// Dependents whose count the graph lowered for links removed during this pass: one that waits
// for nothing more is pushed now, out of the lazy queue if it stood there.
void cQueueBasedDependencySolver::pushStrandedDependents()
{
    std::vector<tDependencyNodeData*>& stranded = simpleGraph->getStrandedDependents();
    if (stranded.empty())
        return;
    std::sort(stranded.begin(), stranded.end());
    stranded.erase(std::unique(stranded.begin(), stranded.end()), stranded.end());
    for (tDependencyNodeData* record : stranded) {
        if (!record->node || record->resetPass != passNumber || !record->visited || record->nInvalidBlocker != 0)
            continue;
        if (record->addedToLazyQueue)
            removeFromLazyQueue(record);
        workStack.push(record);
    }
    stranded.clear();
}

void cQueueBasedDependencySolver::abandonPass()
{
    LOG_ERR(KERNEL, "Dependency cycle: %u nodes never got all their blockers", lazyQueue.getCount());
    for (tDependencyNodeData* record : lazyQueue.node)
        record->addedToLazyQueue = 0;
    lazyQueue.node.clear();
}
