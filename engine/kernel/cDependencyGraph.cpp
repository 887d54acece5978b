#include "engine/kernel/cDependencyGraph.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/IXmlProcessor.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/prefetch.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// A node of one of these classes always does work of its own: compression keeps it.
const ClassID kKeptClasses[] = {
    ClassID::PERSPECTIVE, ClassID::RENDER_TARGET, ClassID::OBJECT_TREE_COMPONENT, ClassID::HISTORY_COMPONENT,
    ClassID::SCRIPT_COMPONENT, ClassID::SOUND_INSTANCE, ClassID::LOOPDEPENDENCYNODE, ClassID::SOUND,
    ClassID::HISTORY_MANAGER,
};

// A node below a blocker of one of these classes takes data from it each pass: compression keeps it.
const ClassID kKeptBlockerClasses[] = {
    ClassID::RENDER_TARGET, ClassID::ANIMATED_CAMERA, ClassID::CAMERA_FIXED, ClassID::CAMERA_FREE,
    ClassID::CAMERA_3RD, ClassID::CAMERA_FOLLOW, ClassID::CAMERA_CUBEMAP, ClassID::CAMERA_SUN,
    ClassID::CAMERA_WHEEL, ClassID::PHYSICS_COMPONENT, ClassID::PHYSICS_CAR_COMPONENT,
    ClassID::PHYSICS_CHARACTER_COMPONENT, ClassID::DUMMY_OBJECT, ClassID::INPUT, ClassID::PHYSICS,
    ClassID::KERNEL_TIMER, ClassID::TIMER, ClassID::SPACE_PARTITION_MANAGER, ClassID::LOOPDEPENDENCYNODE,
    ClassID::SOUND, ClassID::GAME_SERVER, ClassID::TRANSMITTER, ClassID::INPUT_COMPONENT,
};

template <size_t N> bool isOneOf(ClassID id, const ClassID (&list)[N])
{
    for (ClassID entry : list)
        if (entry == id)
            return true;
    return false;
}

bool contains(tDependencyNodeData* const* array, uint16_t count, const tDependencyNodeData* record)
{
    for (uint16_t i = 0; i < count; ++i)
        if (array[i] == record)
            return true;
    return false;
}

// Link arrays start in the record's own entry and grow by doubling on the heap up to the largest
// count; a heap array is freed when it empties.
bool appendEntry(tDependencyNodeData**& array, uint16_t& count, uint16_t& capacity, tDependencyNodeData*& inlineEntry,
                 tDependencyNodeData* record)
{
    if (count == capacity) {
        if (capacity == 0) {
            array = &inlineEntry;
            capacity = 1;
        } else {
            const uint32_t grown = 2u * capacity;
            const uint16_t newCapacity =
                static_cast<uint16_t>(grown < cDependencyGraph::MAX_LINKS ? grown : cDependencyGraph::MAX_LINKS);
            if (newCapacity <= capacity)
                return false;
            const bool inHeap = array != &inlineEntry;
            auto* larger = static_cast<tDependencyNodeData**>(inHeap ? std::realloc(array, newCapacity * sizeof(*array))
                                                                     : std::malloc(newCapacity * sizeof(*array)));
            if (!larger)
                return false;
            if (!inHeap)
                std::memcpy(larger, array, count * sizeof(*array));
            array = larger;
            capacity = newCapacity;
        }
    }
    array[count++] = record;
    return true;
}

void freeEntries(tDependencyNodeData** array, tDependencyNodeData* const& inlineEntry)
{
    if (array != &inlineEntry)
        std::free(array);
}

// The last entry moves into the gap.
void removeEntry(tDependencyNodeData**& array, uint16_t& count, uint16_t& capacity, tDependencyNodeData*& inlineEntry,
                 const tDependencyNodeData* record)
{
    for (uint16_t i = 0; i < count; ++i) {
        if (array[i] != record)
            continue;
        array[i] = array[--count];
        if (count == 0) {
            freeEntries(array, inlineEntry);
            array = nullptr;
            capacity = 0;
        }
        return;
    }
}

} // namespace

// The records and their marks are left as the system gives them: a record is cleared when it is
// first taken (slots below the current position are all written), so the pages of the block
// that no record reaches are never touched.
cDependencyGraph::cDependencyGraph()
    : preallocatedMemory(new tDependencyNodeData[preallocatedMemorySize]),
      slotInUse(new uint8_t[preallocatedMemorySize])
{
    classId = ClassID::DEPENDENCY_GRAPH;
}

cDependencyGraph::cDependencyGraph(tNoRecords) : preallocatedMemory(nullptr), slotInUse(nullptr)
{
    classId = ClassID::DEPENDENCY_GRAPH;
}

cDependencyGraph::~cDependencyGraph()
{
    for (uint32_t slot = 0; slot < currentPositionInPreallocatedMemory; ++slot) {
        freeEntries(preallocatedMemory[slot].dependents, preallocatedMemory[slot].firstDependent);
        freeEntries(preallocatedMemory[slot].blockers, preallocatedMemory[slot].firstBlocker);
    }
    delete[] preallocatedMemory;
    delete[] slotInUse;
}

tDependencyNodeData* cDependencyGraph::allocateRecord(IDependencyNode* node)
{
    uint32_t slot = firstFreeSlot;
    while (slot < currentPositionInPreallocatedMemory && slotInUse[slot])
        ++slot;
    if (slot == currentPositionInPreallocatedMemory) {
        // Never cut a record past the block.
        if (currentPositionInPreallocatedMemory >= preallocatedMemorySize) {
            LOG_ASSERT_TEXT(KERNEL, "currentPositionInPreallocatedMemory < preallocatedMemorySize");
            return nullptr;
        }
        ++currentPositionInPreallocatedMemory;
        KV_ASSERT(KERNEL, currentPositionInPreallocatedMemory < preallocatedMemorySize);
    }
    firstFreeSlot = slot + 1;
    tDependencyNodeData* record = &preallocatedMemory[slot];
    std::memset(record, 0, sizeof(*record));
    record->node = node;
    slotInUse[slot] = 1;
    node->setGraphData(record);
    return record;
}

void cDependencyGraph::releaseRecord(tDependencyNodeData* record)
{
    if (record == countedRecord)
        countedRecord = nullptr;
    const uint32_t slot = static_cast<uint32_t>(record - preallocatedMemory);
    IDependencyNode* node = record->node;
    freeEntries(record->dependents, record->firstDependent);
    freeEntries(record->blockers, record->firstBlocker);
    std::memset(record, 0, sizeof(*record));
    slotInUse[slot] = 0;
    if (slot < firstFreeSlot)
        firstFreeSlot = slot;
    if (node)
        node->setGraphData(nullptr);
}

void cDependencyGraph::releaseIfUnlinked(tDependencyNodeData* record)
{
    if (record && record->nBlocker == 0 && record->nDependent == 0)
        releaseRecord(record);
}

void cDependencyGraph::queueLink(IDependencyNode* blocker, IDependencyNode* dependent, int word1, int word2)
{
    if (!KV_ASSERT(KERNEL, blocker != NULL && dependent != NULL))
        return;
    // An indexed queue takes the request into its table only when a removal needs it: a level
    // loaded after one was deleted queues hundreds of thousands, and one pass over them then
    // costs less than a lookup in a table of megabytes for each, far apart among the loading.
    linkRequests.push_back({blocker, dependent, word1, word2});
}

size_t cDependencyGraph::slotOf(IDependencyNode* blocker, IDependencyNode* dependent) const
{
    return slotOfTag(pairTag(blocker, dependent), blocker, dependent);
}

uint32_t cDependencyGraph::pairTag(IDependencyNode* blocker, IDependencyNode* dependent)
{
    // The slot follows the two nodes' addresses: a level's requests, made and dropped in about
    // the order of its nodes in memory, then go through the table in order rather than at
    // random (a large level's table is megabytes; at random, each drop waited for memory). The
    // sum keeps apart the pairs of a node that blocks many nodes or depends on many: a node
    // takes 40 bytes at least, so its neighbours' pairs lie five slots or more apart.
    const auto tag = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(blocker) >> 3) +
                                           (reinterpret_cast<uintptr_t>(dependent) >> 3));
    return tag ? tag : 1;
}

size_t cDependencyGraph::slotOfTag(uint32_t tag, IDependencyNode* blocker, IDependencyNode* dependent) const
{
    const size_t mask = pairSlots.size() - 1;
    for (size_t slot = tag & mask;; slot = (slot + 1) & mask) {
        const tPairSlot& entry = pairSlots[slot];
        if (!entry.tag)
            return slot;
        // A pair whose last request was just dropped has no position left; it is never the
        // pair looked for at that moment.
        if (entry.tag == tag && entry.first != NO_POSITION) {
            const tLinkRequest& request = linkRequests[entry.first];
            if (request.blocker == blocker && request.dependent == dependent)
                return slot;
        }
    }
}

void cDependencyGraph::growPairSlots(size_t size)
{
    // The pairs are distinct: each goes to the first empty slot from its home, no pair is read.
    std::vector<tPairSlot, tLargePageAllocator<tPairSlot>> old(size);
    old.swap(pairSlots);
    const size_t mask = size - 1;
    for (const tPairSlot& entry : old) {
        if (!entry.tag)
            continue;
        size_t slot = entry.tag & mask;
        while (pairSlots[slot].tag)
            slot = (slot + 1) & mask;
        pairSlots[slot] = entry;
    }
}

void cDependencyGraph::indexRequest(uint32_t position)
{
    const tLinkRequest& request = linkRequests[position];
    const uint32_t tag = pairTag(request.blocker, request.dependent);
    tPairSlot& entry = pairSlots[slotOfTag(tag, request.blocker, request.dependent)];
    if (entry.tag) {
        nextOfPair[position] = entry.first;
    } else {
        entry.tag = tag;
        nextOfPair[position] = NO_POSITION;
        ++pairCount;
    }
    entry.first = position;
}

void cDependencyGraph::erasePairSlot(size_t slot)
{
    // Linear probing without markers: each later entry of the run that may not stand past the
    // hole (its home is not between the hole and it) moves into it.
    const size_t mask = pairSlots.size() - 1;
    size_t hole = slot;
    for (size_t next = (hole + 1) & mask; pairSlots[next].tag; next = (next + 1) & mask) {
        const size_t home = pairSlots[next].tag & mask;
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            pairSlots[hole] = pairSlots[next];
            hole = next;
        }
    }
    pairSlots[hole] = tPairSlot{};
    --pairCount;
}

void cDependencyGraph::indexRequests()
{
    if (!requestsIndexed) {
        pairSlots.clear();
        pairCount = 0;
        nextOfPair.clear();
        requestsIndexed = true;
    }
    // The requests queued since the table was last used join it. Room for each as a pair of
    // its own first (repeated pairs leave the table emptier), so that the table keeps its size
    // and the slots a few requests ahead can be asked for while one is placed.
    const size_t first = nextOfPair.size();
    size_t size = std::max<size_t>(64, pairSlots.size());
    while (4 * (pairCount + (linkRequests.size() - first) + 1) > 3 * size)
        size *= 2;
    if (size != pairSlots.size())
        growPairSlots(size);
    nextOfPair.resize(linkRequests.size(), NO_POSITION);
    constexpr size_t AHEAD = 32;
    for (size_t i = first; i < linkRequests.size(); ++i) {
        if (i + AHEAD < linkRequests.size())
            prefetchPairSlot(linkRequests[i + AHEAD]);
        indexRequest(static_cast<uint32_t>(i));
    }
}

void cDependencyGraph::dropRequests(IDependencyNode* blocker, IDependencyNode* dependent)
{
    // A short queue is scanned. Each matching request takes the last one in its place, and
    // that one is looked at again.
    constexpr size_t INDEX_FROM = 64;
    if (!requestsIndexed && linkRequests.size() < INDEX_FROM) {
        for (size_t i = 0; i < linkRequests.size();) {
            if (linkRequests[i].blocker == blocker && linkRequests[i].dependent == dependent) {
                linkRequests[i] = linkRequests.back();
                linkRequests.pop_back();
            } else {
                ++i;
            }
        }
        return;
    }
    indexRequests();
    const size_t slot = slotOf(blocker, dependent);
    if (!pairSlots[slot].tag)
        return;
    // The same moves as the scan: the matches go from the first in the queue on, each
    // replaced by whatever is last at that moment. The table does not change shape meanwhile.
    uint32_t dropped = 0;
    while (pairSlots[slot].first != NO_POSITION) {
        uint32_t* earliest = &pairSlots[slot].first;
        for (uint32_t* link = &nextOfPair[*earliest]; *link != NO_POSITION; link = &nextOfPair[*link])
            if (*link < *earliest)
                earliest = link;
        const uint32_t at = *earliest;
        *earliest = nextOfPair[at];
        const auto last = static_cast<uint32_t>(linkRequests.size() - 1);
        if (at != last) {
            const tLinkRequest moved = linkRequests[last];
            uint32_t* link = &pairSlots[slotOf(moved.blocker, moved.dependent)].first;
            while (*link != last)
                link = &nextOfPair[*link];
            *link = at;
            nextOfPair[at] = nextOfPair[last];
            linkRequests[at] = moved;
        }
        linkRequests.pop_back();
        nextOfPair.pop_back();
        dropped = at;
    }
    erasePairSlot(slot);
    // A level going away drops its requests in about the order they were queued, and each
    // drop moves the last request into its gap: the slots of the pairs a few drops on, both
    // dropped and moved, are asked for now, so their misses overlap with this work.
    constexpr size_t AHEAD = 4;
    const size_t count = linkRequests.size();
    if (dropped + AHEAD < count)
        prefetchPairSlot(linkRequests[dropped + AHEAD]);
    if (count > AHEAD)
        prefetchPairSlot(linkRequests[count - 1 - AHEAD]);
}

void cDependencyGraph::prefetchPairSlot(const tLinkRequest& request) const
{
    prefetchLine(pairSlots.data() + (pairTag(request.blocker, request.dependent) & (pairSlots.size() - 1)));
}

void cDependencyGraph::addLinkInternal(IDependencyNode* blocker, IDependencyNode* dependent)
{
    tDependencyNodeData* node1data = blocker->getGraphData();
    if (!node1data)
        node1data = allocateRecord(blocker);
    tDependencyNodeData* node2data = dependent->getGraphData();
    if (!node2data && node1data)
        node2data = allocateRecord(dependent);
    if (!node1data || !node2data) {
        releaseIfUnlinked(node1data);
        releaseIfUnlinked(node2data);
        return;
    }

    // Both arrays always hold the link together, so the shorter one answers for both.
    const bool linked = node1data->nDependent <= node2data->nBlocker
                            ? contains(node1data->dependents, node1data->nDependent, node2data)
                            : contains(node2data->blockers, node2data->nBlocker, node1data);
    if (!linked) {
        // A full count refuses the whole link rather than wrap or leave half of it.
        bool fits = KV_ASSERT(KERNEL, node1data->nDependent < 256*256-1);
        fits = KV_ASSERT(KERNEL, node2data->nBlocker < 256*256-1) && fits;
        if (!fits || !appendEntry(node1data->dependents, node1data->nDependent, node1data->dependentCapacity,
                                    node1data->firstDependent, node2data)) {
            releaseIfUnlinked(node1data);
            releaseIfUnlinked(node2data);
            return;
        }
        if (!appendEntry(node2data->blockers, node2data->nBlocker, node2data->blockerCapacity, node2data->firstBlocker,
                         node1data)) {
            removeEntry(node1data->dependents, node1data->nDependent, node1data->dependentCapacity, node1data->firstDependent,
                        node2data);
            releaseIfUnlinked(node1data);
            releaseIfUnlinked(node2data);
            return;
        }
    }
    // While no node's validity changed since the dependent's blockers were last counted, the
    // new blocker is all that can change its count: a batch of links into one node costs each
    // link the same, not a walk over the blockers it already has.
    if (node2data == countedRecord) {
        const uint16_t before = node2data->nInvalidBlocker;
        const uint16_t invalid = before + (!linked && !blocker->isValid());
        node2data->nInvalidBlocker = invalid;
        if (before == 0 && invalid != 0)
            invalidateDependents(node2data);
        return;
    }
    // Known from this count on, unless it changes some node's validity.
    if (countsKept)
        countedRecord = node2data;
    updateValidity(node2data);
}

void cDependencyGraph::updateValidity(tDependencyNodeData* record)
{
    const uint16_t before = record->nInvalidBlocker;
    uint16_t invalid = 0;
    for (uint16_t i = 0; i < record->nBlocker; ++i)
        invalid += !record->blockers[i]->node->isValid();
    record->nInvalidBlocker = invalid;
    if (before != 0 || invalid == 0)
        return;
    invalidateDependents(record);
}

void cDependencyGraph::invalidateDependents(tDependencyNodeData* record)
{
    // Validity changes: no count stays known.
    countedRecord = nullptr;
    record->node->invalidate();
    for (uint16_t i = 0; i < record->nDependent; ++i)
        updateValidity(record->dependents[i]);
}

void cDependencyGraph::removeLink(IDependencyNode* blocker, IDependencyNode* dependent)
{
    countedRecord = nullptr;
    dropRequests(blocker, dependent);
    if (!blocker || !dependent)
        return;
    tDependencyNodeData* node1data = blocker->getGraphData();
    tDependencyNodeData* node2data = dependent->getGraphData();
    if (node1data && node2data && node2data->nInvalidBlocker != 0 &&
        ((node1data->visited && node1data->resetPass == node2data->resetPass) || node1data == resolvingRecord) &&
        contains(node2data->blockers, node2data->nBlocker, node1data)) {
        --node2data->nInvalidBlocker;
        strandedDependents.push_back(node2data);
    }
    if (node1data) {
        if (node2data)
            removeEntry(node1data->dependents, node1data->nDependent, node1data->dependentCapacity, node1data->firstDependent,
                        node2data);
        releaseIfUnlinked(node1data);
    }
    // node1data may be released by now: it is only compared as an address below.
    if (node2data) {
        if (node1data)
            removeEntry(node2data->blockers, node2data->nBlocker, node2data->blockerCapacity, node2data->firstBlocker,
                        node1data);
        releaseIfUnlinked(node2data);
    }
}

void cDependencyGraph::invalidate(IDependencyNode* node)
{
    if (!node || !node->isValid())
        return;
    node->invalidate();
    tDependencyNodeData* record = node->getGraphData();
    if (!record)
        return;
    for (uint16_t i = 0; i < record->nDependent; ++i) {
        tDependencyNodeData* dependent = record->dependents[i];
        if (record->nInvalidatedDependent < MAX_LINKS)
            record->nInvalidatedDependent++;
        invalidate(dependent->node);
        if (dependent->nInvalidBlocker < MAX_LINKS)
            dependent->nInvalidBlocker++;
    }
}

void cDependencyGraph::validate(IDependencyNode* node)
{
    if (!node)
        return;
    tDependencyNodeData* record = node->getGraphData();
    if (record && record->nInvalidBlocker != 0)
        return;
    node->validate();
    if (!record)
        return;
    for (uint16_t i = 0; i < record->nDependent; ++i) {
        tDependencyNodeData* dependent = record->dependents[i];
        if (countValidatedLink(record, dependent))
            validate(dependent->node);
    }
}

bool cDependencyGraph::countValidatedLink(tDependencyNodeData* record, tDependencyNodeData* dependent)
{
    // The counts stop at 0: a validation that nothing invalidated must not wrap them.
    if (record->nInvalidatedDependent != 0)
        record->nInvalidatedDependent--;
    if (dependent->node->isValid())
        return false;
    if (dependent->nInvalidBlocker != 0)
        dependent->nInvalidBlocker--;
    return true;
}

bool cDependencyGraph::resolve(IDependencyNode* node)
{
    if (!node)
        return false;
    const bool changed = node->resolve();
    KV_ASSERT(KERNEL, node->isValid());
    if (tDependencyNodeData* record = node->getGraphData())
        for (uint16_t i = 0; i < record->nDependent; ++i)
            if (record->dependents[i]->nInvalidBlocker != 0)
                record->dependents[i]->nInvalidBlocker--;
    return changed;
}

void cDependencyGraph::applyLinkRequests()
{
    // Requests queued while the batch is applied join it. Only inside the batch does a count
    // stay known: outside it any node may change its validity.
    countsKept = true;
    countedRecord = nullptr;
    for (size_t i = 0; i < linkRequests.size(); ++i) {
        const tLinkRequest request = linkRequests[i];
        addLinkInternal(request.blocker, request.dependent);
    }
    countsKept = false;
    countedRecord = nullptr;
    linkRequests.clear();
    if (requestsIndexed) {
        pairSlots = {};
        pairCount = 0;
        nextOfPair = {};
        requestsIndexed = false;
    }
    if (compressionRequested)
        compressInternal();
}

void cDependencyGraph::compressInternal()
{
    if (KV_ASSERT(KERNEL, rootNode != NULL))
        if (tDependencyNodeData* record = rootNode->getGraphData())
            compressRecord(record);
    compressionRequested = false;
}

bool cDependencyGraph::isLinkedOrRequested(IDependencyNode* blocker, IDependencyNode* dependent) const
{
    const tDependencyNodeData* node1data = blocker->getGraphData();
    const tDependencyNodeData* node2data = dependent->getGraphData();
    if (node1data && node2data && contains(node1data->dependents, node1data->nDependent, node2data))
        return true;
    for (const tLinkRequest& request : linkRequests)
        if (request.blocker == blocker && request.dependent == dependent)
            return true;
    return false;
}

void cDependencyGraph::compressRecord(tDependencyNodeData* record)
{
    IDependencyNode* node = record->node;
    bool kept = record->nBlocker == 0 || isOneOf(node->classId, kKeptClasses);
    for (uint16_t i = 0; !kept && i < record->nBlocker; ++i)
        kept = isOneOf(record->blockers[i]->node->classId, kKeptBlockerClasses);

    if (!kept) {
        std::vector<tHistoryEntry>& group = history.emplace_back();
        // Each removeLink below may move entries or release the record: read it afresh.
        while ((record = node->getGraphData()) && record->nBlocker > 0) {
            IDependencyNode* blocker = record->blockers[0]->node;
            for (uint16_t j = 0; j < record->nDependent; ++j) {
                IDependencyNode* dependent = record->dependents[j]->node;
                // A link that is there anyway is not ours to take back on decompress.
                if (!isLinkedOrRequested(blocker, dependent))
                    group.push_back({HISTORY_LINK_ADDED, blocker, dependent, 1, 0});
                queueLink(blocker, dependent, 1, 0);
            }
            group.push_back({HISTORY_LINK_REMOVED, blocker, node, 1, 0});
            removeLink(blocker, node);
        }
        while ((record = node->getGraphData()) && record->nDependent > 0) {
            IDependencyNode* dependent = record->dependents[0]->node;
            group.push_back({HISTORY_LINK_REMOVED, node, dependent, 1, 0});
            removeLink(node, dependent);
        }
    }

    // Compressing a dependent away moves the last dependent into its place.
    for (uint16_t i = 0;;) {
        record = node->getGraphData();
        if (!record || i >= record->nDependent)
            break;
        tDependencyNodeData* dependent = record->dependents[i];
        compressRecord(dependent);
        record = node->getGraphData();
        if (record && i < record->nDependent && record->dependents[i] == dependent)
            ++i;
    }
}

void cDependencyGraph::decompress()
{
    for (auto group = history.rbegin(); group != history.rend(); ++group) {
        for (auto entry = group->rbegin(); entry != group->rend(); ++entry) {
            if (entry->kind == HISTORY_LINK_ADDED)
                removeLink(entry->blocker, entry->dependent);
            else
                queueLink(entry->blocker, entry->dependent, entry->word1, entry->word2);
        }
    }
    history.clear();
    applyLinkRequests();
}

IXmlProcessor* cDependencyGraph::dump()
{
    IXmlProcessor* document = gKernel ? static_cast<IXmlProcessor*>(gKernel->get(ClassID::XML_PROCESSOR)) : nullptr;
    if (!document)
        return nullptr;
    IXmlProcessor::IXmlNode* graphElement = document->setRootNode("dependency graph");
    if (!graphElement || !KV_ASSERT(KERNEL, rootNode != NULL))
        return document;
    IXmlProcessor::IXmlNode* rootElement = graphElement->addChild("rootNode");
    if (!rootElement)
        return document;
    rootElement->addPropertyString("ClassID", getClassIdName(rootNode->classId));
    if (const tDependencyNodeData* record = rootNode->getGraphData()) {
        for (uint16_t i = 0; i < record->nDependent; ++i) {
            const IDependencyNode* node = record->dependents[i]->node;
            IXmlProcessor::IXmlNode* element = rootElement->addChild("dependent");
            if (!element)
                break;
            element->addPropertyInt("N", i);
            element->addPropertyString("ClassID", getClassIdName(node->classId));
            // The property is 32 bits wide: it shows the low half of the address.
            element->addPropertyInt("pointer", static_cast<int32_t>(reinterpret_cast<uintptr_t>(node)));
        }
    }
    return document;
}
