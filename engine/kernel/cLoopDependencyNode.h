#pragma once

#include "engine/kernel/IDependencyNode.h"

// A node that games hang after a chosen node: it runs after that node and always reports a
// change, so that everything below it runs every pass.
class cLoopDependencyNode : public IDependencyNode {
public:
    cLoopDependencyNode();

    // Requests the link followed node -> this node, with the word and 0.
    void insert(cDependencyGraph* i_dependencyGraph, int word) override;
    void remove(cDependencyGraph* i_dependencyGraph) override;
    bool resolve() override
    {
        valid = 1;
        return true;
    }
    virtual void setFollowedNode(IDependencyNode* node) { followedNode = node; }

private:
    cDependencyGraph* dependencyGraph = nullptr;
    IDependencyNode* followedNode = nullptr;
};
