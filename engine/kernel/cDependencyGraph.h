#pragma once

#include "engine/kernel/IDependencyNode.h"
#include "engine/kernel/tLargePageAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class IXmlProcessor;

// The links between the dependency nodes. Link requests are queued and applied in one batch
// before each solver pass, so nodes may ask for links at any time, from inside resolve too.
// Node records come from one block made at start-up; freed slots are used again first.
class cDependencyGraph : public IBase {
public:
    static constexpr uint32_t preallocatedMemorySize = 80000;
    // The link counts are 16 bits wide: a node holds at most this many blockers and dependents.
    static constexpr uint16_t MAX_LINKS = 256 * 256 - 1;

    struct tLinkRequest {
        IDependencyNode* blocker;
        IDependencyNode* dependent;
        int word1;
        int word2;
    };

    enum tHistoryKind : int32_t { HISTORY_LINK_ADDED = 0, HISTORY_LINK_REMOVED = 1 };
    // What one compression step did, so that decompress can undo it.
    struct tHistoryEntry {
        tHistoryKind kind;
        IDependencyNode* blocker;
        IDependencyNode* dependent;
        int word1;
        int word2;
    };

    cDependencyGraph();
    ~cDependencyGraph() override;

    // The link exists only once the queue has been applied; the two words travel with the
    // request and do not change the link.
    virtual void queueLink(IDependencyNode* blocker, IDependencyNode* dependent, int word1, int word2);
    // At once: drops matching requests and the link. The validity counts are left as they are.
    virtual void removeLink(IDependencyNode* blocker, IDependencyNode* dependent);
    // Marks the node and everything downstream of it out of date.
    virtual void invalidate(IDependencyNode* node);
    // Marks the node up to date unless a blocker still is not, then what follows it.
    virtual void validate(IDependencyNode* node);
    // Runs the node's work and counts it off its dependents; answers whether it changed.
    virtual bool resolve(IDependencyNode* node);
    virtual void setRootNode(IDependencyNode* node) { rootNode = node; }
    // Compression runs with the next application of the queue.
    virtual void compress() { compressionRequested = true; }
    // Undoes every compression step, newest first, and applies the resulting requests.
    virtual void decompress();
    // The root and its direct dependents as a new XML document that the caller owns; NULL
    // when no XML processor is installed.
    virtual IXmlProcessor* dump();

    void applyLinkRequests();
    // Takes nodes that need no work of their own out of chains below the root, linking their
    // blockers straight to their dependents.
    void compressInternal();

    // Counts one validated link off the record (its invalidated dependents) and off the dependent
    // (its invalid blockers, when it is still out of date); neither count goes below 0. True
    // when the dependent is still out of date, so that validation goes on to it.
    static bool countValidatedLink(tDependencyNodeData* record, tDependencyNodeData* dependent);

    // The queue-based solver's view of links removed during its pass. It names the record whose
    // node is resolving; a link taken away from a blocker that has not yet counted its dependent
    // off (one still waiting to run, or the one resolving) would leave the dependent waiting for
    // it to the end of the pass: its count is lowered here and the record kept for the solver,
    // which takes the list when its work stack runs empty.
    void setResolvingRecord(tDependencyNodeData* record) { resolvingRecord = record; }
    std::vector<tDependencyNodeData*>& getStrandedDependents() { return strandedDependents; }

    IDependencyNode* getRootNode() const { return rootNode; }
    size_t getNumLinkRequests() const { return linkRequests.size(); }
    size_t getNumHistoryGroups() const { return history.size(); }

protected:
    // For stand-ins that override every operation and keep no links of their own: no record
    // block is made.
    struct tNoRecords {};
    explicit cDependencyGraph(tNoRecords);

private:
    tDependencyNodeData* allocateRecord(IDependencyNode* node);
    void releaseRecord(tDependencyNodeData* record);
    void releaseIfUnlinked(tDependencyNodeData* record);
    void addLinkInternal(IDependencyNode* blocker, IDependencyNode* dependent);
    void updateValidity(tDependencyNodeData* record);
    void invalidateDependents(tDependencyNodeData* record);
    void compressRecord(tDependencyNodeData* record);
    bool isLinkedOrRequested(IDependencyNode* blocker, IDependencyNode* dependent) const;
    void dropRequests(IDependencyNode* blocker, IDependencyNode* dependent);
    // Indexes the requests queued since the table was last used (all of them the first time).
    void indexRequests();
    // The table has room for the position's pair.
    void indexRequest(uint32_t position);
    // The slot of the pair in the table: its own, or the empty one where it would go.
    size_t slotOf(IDependencyNode* blocker, IDependencyNode* dependent) const;
    static uint32_t pairTag(IDependencyNode* blocker, IDependencyNode* dependent);
    size_t slotOfTag(uint32_t tag, IDependencyNode* blocker, IDependencyNode* dependent) const;
    void growPairSlots(size_t size);
    void erasePairSlot(size_t slot);
    void prefetchPairSlot(const tLinkRequest& request) const;

    IDependencyNode* rootNode = nullptr;
    std::vector<std::vector<tHistoryEntry>> history;
    std::vector<tLinkRequest> linkRequests;
    // Where each pair's requests stand in the queue, kept only while the queue is long (a level
    // coming or going), so that dropping a pair's requests does not scan the whole queue: an
    // open table (linear probing, at most three quarters full) of the pairs with one position
    // of each, and for every position indexed so far the next one of the same pair (requests
    // queued after them join when a removal next needs the table). A slot holds only a tag
    // (its place, from the two nodes' addresses: see pairTag) and a position, the pair itself
    // being read from the queue, so that the table of a large level stays a few MB.
    struct tPairSlot {
        // 0 when the slot is empty; the slot's home is taken from it.
        uint32_t tag = 0;
        uint32_t first = 0;
    };
    static constexpr uint32_t NO_POSITION = UINT32_MAX;
    std::vector<tPairSlot, tLargePageAllocator<tPairSlot>> pairSlots;
    size_t pairCount = 0;
    std::vector<uint32_t> nextOfPair;
    bool requestsIndexed = false;
    tDependencyNodeData* preallocatedMemory;
    uint32_t currentPositionInPreallocatedMemory = 0;
    // One in-use byte per slot; slot i holds record i of the block.
    uint8_t* slotInUse;
    // No slot below this one is free.
    uint32_t firstFreeSlot = 0;
    bool compressionRequested = false;
    // While a batch is applied: the record whose invalid-blocker count is exact, no node's
    // validity having changed since it was counted.
    tDependencyNodeData* countedRecord = nullptr;
    bool countsKept = false;
    tDependencyNodeData* resolvingRecord = nullptr;
    std::vector<tDependencyNodeData*> strandedDependents;
};
