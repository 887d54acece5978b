#pragma once

#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/IDependencyNode.h"

#include <vector>

// The installed solver. Every pass starts at the graph's root, which always counts as changed;
// a node runs its resolve only when one of its blockers changed in this pass, and only after
// all its reachable blockers are done; the rest is merely validated. Among nodes that become
// ready together, the one pushed last runs first.
class cQueueBasedDependencySolver : public IDependencySolver {
public:
    // A growable array of records. Pushing appends; taking removes the last element, so used
    // as the work stack it is last-in first-out. Its capacity is kept between passes.
    class cQueue {
    public:
        cQueue() { node.reserve(1); }
        void push(tDependencyNodeData* record) { node.push_back(record); }
        // NULL (reported) when empty.
        tDependencyNodeData* getFirstElem();
        bool isEmpty() const { return node.empty(); }
        uint32_t getCount() const { return static_cast<uint32_t>(node.size()); }

        std::vector<tDependencyNodeData*> node;
    };

    cQueueBasedDependencySolver();

    void setGraph(cDependencyGraph* graph) override { simpleGraph = graph; }
    // A pass without graph or root does nothing and reports it once.
    void resolve(uint32_t waitMilliseconds, int word) override;
    // A paused solver's pass returns at once: no node runs and link requests stay queued.
    void pause() override { paused = true; }
    void resume() override { paused = false; }
    bool isPaused() const { return paused; }

private:
    void resetWalk(tDependencyNodeData* rootNodeData);
    void countWalk(tDependencyNodeData* rootNodeData);
    void resolveWalk(tDependencyNodeData* rootNodeData);
    // Validates the record's node and counts it off its dependents, validating on down the
    // branch until a dependent still waits for another blocker.
    void validate(tDependencyNodeData* record);
    void addToLazyQueue(tDependencyNodeData* record);
    void removeFromLazyQueue(tDependencyNodeData* node);
    void dropReleasedWaits();
    void pushStrandedDependents();
    void abandonPass();

    cDependencyGraph* simpleGraph = nullptr;
    cQueue workStack;
    // Nodes that wait for more of their blockers.
    cQueue lazyQueue;
    bool paused = false;
    // Nothing reads it; its reloads draw from the engine-wide random generator.
    uint32_t countdown = 400;
    uint32_t passNumber = 0;
    bool reportedNoRoot = false;
};
