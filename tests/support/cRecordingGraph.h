/*
 * Collects link requests and removals in two lists, each in call order; how the two interleaved is
 * not kept.
 */
#pragma once

#include "engine/kernel/cDependencyGraph.h"

#include <vector>

// A dependency graph that only records the link requests and removals it receives.
class cRecordingGraph : public cDependencyGraph {
public:
    struct tLink {
        IDependencyNode* blocker;
        IDependencyNode* dependent;
        int word1;
        int word2;
        bool operator==(const tLink&) const = default;
    };

    void queueLink(IDependencyNode* blocker, IDependencyNode* dependent, int word1, int word2) override
    {
        requested.push_back({blocker, dependent, word1, word2});
    }
    void removeLink(IDependencyNode* blocker, IDependencyNode* dependent) override
    {
        // A removal carries no words, so zeros stand in: a link requested as {a, b, 1, 2} is
        // recorded here as {a, b, 0, 0}, which does not compare equal to it.
        removed.push_back({blocker, dependent, 0, 0});
    }

    std::vector<tLink> requested;
    std::vector<tLink> removed;
};
