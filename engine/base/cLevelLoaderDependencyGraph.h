#pragma once

#include "engine/kernel/cDependencyGraph.h"

#include <cstdint>
#include <vector>

// The dependency graph a level hands to what it builds while it loads. Links that involve the
// frame timer, the input system or physics are held back until the level commits, so that a
// half-built level is neither clocked nor driven; every other link goes to the real graph at
// once. Made and owned by its level; it keeps no links of its own.
class cLevelLoaderDependencyGraph : public cDependencyGraph {
public:
    struct tLinkRecord {
        IDependencyNode* blocker;
        IDependencyNode* dependent;
        int32_t word2;
        uint8_t word1;
    };

    cLevelLoaderDependencyGraph();

    void queueLink(IDependencyNode* blocker, IDependencyNode* dependent, int word1, int word2) override;
    // The level never asks these of its loading graph.
    void removeLink(IDependencyNode* blocker, IDependencyNode* dependent) override;
    void invalidate(IDependencyNode* node) override;
    void validate(IDependencyNode* node) override;
    bool resolve(IDependencyNode* node) override;
    void setRootNode(IDependencyNode* node) override;
    void compress() override;
    void decompress() override;
    IXmlProcessor* dump() override { return nullptr; }

    // Replays the held-back links into the real graph, in recording order, and forgets them.
    void commitChanges();

    uint32_t getNumRecords() const { return static_cast<uint32_t>(records.size()); }

private:
    std::vector<tLinkRecord> records;
};
