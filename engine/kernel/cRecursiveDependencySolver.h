#pragma once

#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/IDependencyNode.h"

// A simpler solver over the same interface: invalidates everything below the root, then walks
// down from it, running each node after its out-of-date blockers. No module installs it.
class cRecursiveDependencySolver : public IDependencySolver {
public:
    cRecursiveDependencySolver();

    void setGraph(cDependencyGraph* graph) override { simpleGraph = graph; }
    void resolve(uint32_t waitMilliseconds, int word) override;
    void pause() override {}
    void resume() override {}

private:
    void visit(tDependencyNodeData* record, uint32_t chain);
    void validate(tDependencyNodeData* record);

    cDependencyGraph* simpleGraph = nullptr;
    uint32_t chainCount = 0;
};
