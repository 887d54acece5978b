#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

class IDependencyNode;
class cDependencyGraph;

// The dependency graph's record of one linked node. Records come from the graph's
// preallocated block; a node holds a pointer to its record while it has links.
struct tDependencyNodeData {
    uint16_t nBlocker;
    uint16_t nDependent;
    // Blockers currently out of date; during a solver pass, the blockers that have still to run.
    uint16_t nInvalidBlocker;
    uint16_t nInvalidatedDependent;
    uint8_t addedToLazyQueue;
    uint8_t visited;
    uint8_t skip;
    uint32_t positionInLazyQueue;
    // The solver's mark of the pass in which its reset walk last reached this record.
    uint32_t resetPass;
    // Room in the two link arrays: they grow by doubling, so that a node with thousands of
    // dependents (the timer root) is not copied on every new link.
    uint16_t dependentCapacity;
    uint16_t blockerCapacity;
    tDependencyNodeData** dependents;
    tDependencyNodeData** blockers;
    IDependencyNode* node;
    // A node's first dependent and first blocker stand here, the arrays pointing at them, so
    // that the many nodes with one of each take no heap block for their links.
    tDependencyNodeData* firstDependent;
    tDependencyNodeData* firstBlocker;
};

// Everything that works once per frame is a dependency node: it names the nodes that block it
// and those that depend on it, and the solver calls its resolve once per pass in that order.
class IDependencyNode : public IBase {
public:
    IDependencyNode();
    ~IDependencyNode() override;

    // Requests the node's own links from the graph (each class decides which).
    virtual void insert(cDependencyGraph* graph, int word) { (void)graph; (void)word; }
    // Removes the links the node requested.
    virtual void remove(cDependencyGraph* graph) { (void)graph; }
    // The node's per-pass work; true means changed: its dependents must run too.
    virtual bool resolve() = 0;
    virtual tDependencyNodeData* getGraphData() { return graphData; }
    virtual void setGraphData(tDependencyNodeData* data) { graphData = data; }
    virtual bool isValid() { return valid != 0; }
    virtual void invalidate() { valid = 0; }
    virtual void validate() { valid = 1; }

    // Replaces the debug name with a heap copy of the text; NULL leaves the node without one.
    void setName(const char* text);
    const char* getName() const { return name; }

    char* name;

protected:
    tDependencyNodeData* graphData = nullptr;
    uint8_t valid = 1;
};
