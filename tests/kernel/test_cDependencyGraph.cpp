/*
 * Exercises cDependencyGraph through gtest cases that build small graphs of cTestNode and read the
 * result from the nodes' records, the request count and the captured log. A request from queueLink
 * takes effect only in applyLinkRequests, whereas removeLink and decompress act at once, and
 * compress needs a following applyLinkRequests. The randomised cases run the same work on a second
 * graph or a plain list and compare links, validity and counts. The dump cases put a local kernel
 * into the global gKernel and compare the text of the document recorded by cRecordingXml.
 */
#include "engine/kernel/IXmlProcessor.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

#include "kernel/cTestNode.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tells whether blocker has a link to dependent by searching both records for each other. A node
// without a record has no links, so the answer is then false and nodes already taken out of the
// graph can be passed. A link present on one side only fails the running test, whichever answer
// the caller expects.
bool linked(IDependencyNode& blocker, IDependencyNode& dependent)
{
    tDependencyNodeData* b = blocker.getGraphData();
    tDependencyNodeData* d = dependent.getGraphData();
    if (!b || !d)
        return false;
    bool forward = false, backward = false;
    for (int i = 0; i < b->nDependent; ++i)
        forward |= b->dependents[i] == d;
    for (int i = 0; i < d->nBlocker; ++i)
        backward |= d->blockers[i] == b;
    EXPECT_EQ(forward, backward) << "the two link arrays disagree";
    return forward;
}

// Queues one link and applies the queue straight away. The apply covers the whole queue, so
// requests that a test queued earlier with queueLink take effect here too.
void link(cDependencyGraph& graph, IDependencyNode& blocker, IDependencyNode& dependent)
{
    graph.queueLink(&blocker, &dependent, 1, 0);
    graph.applyLinkRequests();
}

// A document that only records what is built in it, written as "name[property=value,...]{children}".
class cRecordingXml : public IXmlProcessor {
public:
    // One recorded element. Only the calls that build a document are recorded; lookups by name and
    // text queries give fixed empty answers, so code that reads properties back from it finds
    // nothing.
    class cNode : public IXmlNode {
    public:
        explicit cNode(const char* nodeName) : name(nodeName) {}
        const char* getName() override { return name.c_str(); }
        uint32_t getNumChildren() override { return static_cast<uint32_t>(children.size()); }
        IXmlNode* getChild(uint32_t idx) override { return idx < children.size() ? children[idx].get() : nullptr; }
        IXmlNode* findChild(const char*) override { return nullptr; }
        bool isProperty(const char*) override { return false; }
        bool getPropertyBool(const char*) override { return false; }
        float getPropertyFloat(const char*) override { return 0.0f; }
        int32_t getPropertyInt(const char*) override { return 0; }
        const char* getPropertyString(const char*) override { return nullptr; }
        const char* getText() override { return nullptr; }
        IXmlNode* addChild(const char* childName) override
        {
            // Children are held by pointer, so the address handed to the caller stays good when
            // the vector grows and moves its elements.
            children.push_back(std::make_unique<cNode>(childName));
            return children.back().get();
        }
        void addPropertyBool(const char* key, bool value) override { add(key, value ? "true" : "false"); }
        void addPropertyFloat(const char* key, float value) override { add(key, std::to_string(value)); }
        // The int: prefix keeps an integer property apart from a string with the same digits: 3 is
        // recorded as int:3 and the string "3" as plain 3.
        void addPropertyInt(const char* key, int32_t value) override { add(key, "int:" + std::to_string(value)); }
        void addPropertyString(const char* key, const char* value) override { add(key, value); }
        void setText(const char*) override {}
        uint16_t getNumProperties() override { return static_cast<uint16_t>(properties.size()); }
        const char* getPropertyName(uint32_t) override { return nullptr; }
        const char* getPropertyType(uint32_t) override { return nullptr; }

        // Writes the element and, depth first, its children in the order they were added. Braces
        // appear only when there are children, so a lone root reads "dependency graph[]".
        std::string text() const
        {
            std::string out = name + "[" + properties + "]";
            if (!children.empty()) {
                out += "{";
                for (const auto& child : children)
                    out += child->text();
                out += "}";
            }
            return out;
        }
        // Appends to one growing string, so properties keep the order of the calls and a repeated
        // key is written again. Adding N=int:0 and then ClassID=INPUT gives
        // "N=int:0,ClassID=INPUT".
        void add(const char* key, const std::string& value)
        {
            properties += (properties.empty() ? "" : ",") + std::string(key) + "=" + value;
        }

        std::string name;
        std::string properties;
        std::vector<std::unique_ptr<cNode>> children;
    };

    cRecordingXml() { classId = ClassID::XML_PROCESSOR; }
    void parse(const char*) override {}
    void parseFromFile(const char*) override {}
    char* write() override { return nullptr; }
    void setVersion(const char*) override {}
    const char* getVersion() override { return nullptr; }
    IXmlNode* setRootNode(const char* rootName) override
    {
        // A second root replaces the first and destroys its whole tree, so element pointers taken
        // from the earlier one must not be used afterwards. The document keeps ownership of what
        // it returns.
        root = std::make_unique<cNode>(rootName);
        return root.get();
    }
    IXmlNode* getRootNode() override { return root.get(); }

    // Null until setRootNode is called.
    std::unique_ptr<cNode> root;
};

} // namespace

TEST(DependencyGraph, LinkExistsOnlyAfterTheQueueIsApplied)
{
    cDependencyGraph graph;
    cTestNode a, b;
    graph.queueLink(&a, &b, 1, 0);
    // Queueing alone gives a node no record; the record appears when the link is made.
    EXPECT_EQ(a.getGraphData(), nullptr);
    graph.applyLinkRequests();
    EXPECT_TRUE(linked(a, b));
    EXPECT_EQ(graph.getNumLinkRequests(), 0u);
}

TEST(DependencyGraph, LinkRequestedTwiceExistsOnce)
{
    cDependencyGraph graph;
    cTestNode a, b;
    graph.queueLink(&a, &b, 1, 0);
    // The last two arguments differ from the first request, yet only one link results: a link is
    // identified by its blocker and dependent. The link call below then repeats the pair against a
    // link that already exists, not just one in the queue.
    graph.queueLink(&a, &b, 7, 3);
    graph.applyLinkRequests();
    link(graph, a, b);
    EXPECT_EQ(a.getGraphData()->nDependent, 1);
    EXPECT_EQ(b.getGraphData()->nBlocker, 1);
}

TEST(DependencyGraph, RemovingARequestedOnlyLinkDropsTheRequest)
{
    cDependencyGraph graph;
    cTestNode a, b, c;
    graph.queueLink(&a, &b, 1, 0);
    graph.queueLink(&a, &c, 1, 0);
    graph.queueLink(&a, &b, 1, 0);
    // Takes out both queued copies of a to b, so of three requests only a to c is left. The copies
    // stand first and last, with the other pair between them.
    graph.removeLink(&a, &b);
    EXPECT_EQ(graph.getNumLinkRequests(), 1u);
    graph.applyLinkRequests();
    EXPECT_EQ(b.getGraphData(), nullptr);
    EXPECT_TRUE(linked(a, c));
}

TEST(DependencyGraph, InvalidBlockerInvalidatesEverythingDownstreamOnce)
{
    cDependencyGraph graph;
    cTestNode first, second, b, c;
    link(graph, b, c);
    // The call is qualified with the base class, so any version that cTestNode declares is
    // bypassed.
    first.IDependencyNode::invalidate();
    second.IDependencyNode::invalidate();

    link(graph, first, b);
    EXPECT_FALSE(b.isValid());
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(b.getGraphData()->nInvalidBlocker, 1);
    EXPECT_EQ(c.getGraphData()->nInvalidBlocker, 1);
    EXPECT_EQ(c.invalidations, 1);

    // A second out-of-date blocker raises the count of b from 1 to 2, but b was already invalid,
    // so nothing is passed on: c still counts b once and neither node is invalidated again.
    link(graph, second, b);
    EXPECT_EQ(b.getGraphData()->nInvalidBlocker, 2);
    EXPECT_EQ(b.invalidations, 1);
    EXPECT_EQ(c.invalidations, 1);
    EXPECT_EQ(c.getGraphData()->nInvalidBlocker, 1);
}

TEST(DependencyGraph, ValidLinkLeavesTheDependentValid)
{
    cDependencyGraph graph;
    cTestNode a, b;
    link(graph, a, b);
    EXPECT_TRUE(b.isValid());
    EXPECT_EQ(b.invalidations, 0);
}

TEST(DependencyGraph, LastLinkRemovedFreesTheRecordForTheNextNode)
{
    cDependencyGraph graph;
    cTestNode a, b, c, d, e;
    link(graph, a, b);
    link(graph, a, c);
    // The record addresses must be noted now, because the node gives up its pointer when its last
    // link goes. They are used below only for comparing addresses.
    tDependencyNodeData* recordOfB = b.getGraphData();
    tDependencyNodeData* recordOfC = c.getGraphData();

    graph.removeLink(&a, &b);
    EXPECT_EQ(b.getGraphData(), nullptr);
    ASSERT_NE(a.getGraphData(), nullptr);
    // The node keeps its record while one link is left. Its dependents were b and c, and taking b
    // out moves c to index 0.
    EXPECT_EQ(a.getGraphData()->nDependent, 1);
    EXPECT_EQ(a.getGraphData()->dependents[0], recordOfC);

    // d takes the freed slot; e gets a fresh record after c's.
    link(graph, d, e);
    EXPECT_EQ(d.getGraphData(), recordOfB);
    EXPECT_EQ(e.getGraphData(), recordOfC + 1);

    // This was the last link of both ends, so both records go back, not only that of the
    // dependent.
    graph.removeLink(&a, &c);
    EXPECT_EQ(a.getGraphData(), nullptr);
    EXPECT_EQ(c.getGraphData(), nullptr);
}

namespace {

// A node that names itself nothing.
struct tUnnamedNode : IDependencyNode {
    bool resolve() override { return false; }
};

} // namespace

// A node starts with an empty name; each new name replaces the one before, NULL leaving none,
// and going takes nothing from the nodes still there.
TEST(DependencyNode, NameStartsEmptyAndEachNewOneReplacesIt)
{
    auto first = std::make_unique<tUnnamedNode>();
    tUnnamedNode node;
    EXPECT_STREQ(node.getName(), "");
    const char* const names[] = {"rock", nullptr, "", "tree"};
    for (const char* name : names) {
        node.setName(name);
        // NULL and the empty string are different names: after setName(nullptr) the getter gives
        // NULL, after setName("") an empty string.
        if (name)
            EXPECT_STREQ(node.getName(), name);
        else
            EXPECT_EQ(node.getName(), nullptr);
    }
    // This node was never given a name, so it goes while still holding the initial empty one. A
    // node made afterwards must still start with that name, and the name of the other living node
    // must be untouched.
    first.reset();
    tUnnamedNode last;
    EXPECT_STREQ(last.getName(), "");
    EXPECT_STREQ(node.getName(), "tree");
}

// A node's first dependent and first blocker stand in its own record; more move the links to
// the heap in the same order, and a removal takes the last one into the gap either way.
TEST(DependencyGraph, LinksGrowFromTheRecordToTheHeapInTheSameOrder)
{
    // One change to the hub's links and what must hold after it: other is an index into others,
    // expected lists those indices in the hub's array order, and inRecord tells whether the array
    // is the single slot inside the record.
    struct tStep {
        bool add;
        int other;
        std::vector<int> expected;
        bool inRecord;
    };
    // With 0, 1, 2, 3 linked, removing 0 moves 3 into its place and gives 3, 1, 2; removing 2, now
    // the last, moves nothing. Shrinking to one link does not bring the array back into the
    // record. Only when the last link goes is the record given up, and the next link starts in the
    // built-in slot again.
    const tStep steps[] = {
        {true, 0, {0}, true},        {true, 1, {0, 1}, false}, {true, 2, {0, 1, 2}, false},
        {true, 3, {0, 1, 2, 3}, false}, {false, 0, {3, 1, 2}, false}, {false, 2, {3, 1}, false},
        {false, 3, {1}, false},      {false, 1, {}, false},    {true, 2, {2}, true},
    };
    // The same steps run in both directions, because dependents and blockers are separate arrays
    // and each has its own built-in slot.
    for (const bool hubBlocks : {true, false}) {
        SCOPED_TRACE(hubBlocks ? "dependents" : "blockers");
        cDependencyGraph graph;
        cTestNode hub, others[4];
        for (size_t s = 0; s < std::size(steps); ++s) {
            SCOPED_TRACE("step " + std::to_string(s));
            const tStep& step = steps[s];
            IDependencyNode* blocker = hubBlocks ? static_cast<IDependencyNode*>(&hub) : &others[step.other];
            IDependencyNode* dependent = hubBlocks ? static_cast<IDependencyNode*>(&others[step.other]) : &hub;
            if (step.add)
                link(graph, *blocker, *dependent);
            else
                graph.removeLink(blocker, dependent);
            tDependencyNodeData* record = hub.getGraphData();
            // With no link left the hub has no record at all, so there is no array to inspect.
            if (step.expected.empty()) {
                EXPECT_EQ(record, nullptr);
                continue;
            }
            ASSERT_NE(record, nullptr);
            tDependencyNodeData** array = hubBlocks ? record->dependents : record->blockers;
            const uint16_t count = hubBlocks ? record->nDependent : record->nBlocker;
            // Turns the record pointers in the array back into indices of others, keeping their
            // order. A pointer that belongs to none of the four adds nothing, so the comparison
            // with the expected list fails.
            std::vector<int> found;
            for (uint16_t i = 0; i < count; ++i)
                for (int o = 0; o < 4; ++o)
                    if (array[i] == others[o].getGraphData())
                        found.push_back(o);
            EXPECT_EQ(found, step.expected);
            // The array is inside the record exactly when it points at the record's own first
            // slot; any other address means it was moved to the heap.
            EXPECT_EQ(array == (hubBlocks ? &record->firstDependent : &record->firstBlocker), step.inRecord);
        }
        // Only the last link is left.
        for (int o = 0; o < 4; ++o)
            EXPECT_EQ(others[o].getGraphData() != nullptr, o == 2) << o;
    }
}

// The block of records is taken as the system gives it: making a graph touches next to none of
// its pages (several megabytes), and a record is clean when it is taken all the same.
TEST(DependencyGraph, MakingTheGraphTouchesNoRecordBeforeItIsTaken)
{
    // The allocator's own cost of blocks of the same sizes (the sanitizer's poisons and fills
    // part of what it hands out) is not the graph's: it must touch no record beyond that.
    const auto faultsOf = [](const auto& make) {
        // Counts the minor page faults of the process while make runs. A page that is reserved but
        // never touched costs no fault, so the difference shows how much memory was really written
        // or read.
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        auto made = make();
        getrusage(RUSAGE_SELF, &after);
        // The result is handed back along with the count so that its memory stays allocated. Were
        // the first blocks freed, the graph could be given pages that had already been touched and
        // its own count would come out too low.
        return std::make_pair(long(after.ru_minflt - before.ru_minflt), std::move(made));
    };
    // A plain new[] is used because make_unique for arrays value-initializes the elements, and
    // that would touch the pages being measured.
    const auto [allocatorFaults, blocks] = faultsOf([] {
        return std::make_pair(std::unique_ptr<tDependencyNodeData[]>(new tDependencyNodeData[cDependencyGraph::preallocatedMemorySize]),
                              std::unique_ptr<uint8_t[]>(new uint8_t[cDependencyGraph::preallocatedMemorySize]));
    });
    auto [graphFaults, graph] = faultsOf([] { return std::make_unique<cDependencyGraph>(); });
    // The size of the record block in pages of 4096 bytes. The limit below is a tenth of it: for a
    // block of 1000 pages, the graph must stay under 100 faults more than the allocator alone.
    // This leaves room for small allocations but not for clearing the block.
    const long blockPages = cDependencyGraph::preallocatedMemorySize * sizeof(tDependencyNodeData) / 4096;
    EXPECT_LT(graphFaults, allocatorFaults + blockPages / 10) << "the allocator alone: " << allocatorFaults;

    cTestNode a, b;
    link(*graph, a, b);
    for (IDependencyNode* node : {static_cast<IDependencyNode*>(&a), static_cast<IDependencyNode*>(&b)}) {
        const tDependencyNodeData* record = node->getGraphData();
        ASSERT_NE(record, nullptr);
        // Each end of the single link has one entry, a as blocker and b as dependent, so the sum
        // is 1 for both. A leftover count in a record that was not cleared on being taken would
        // show here.
        EXPECT_EQ(record->nBlocker + record->nDependent, 1);
        EXPECT_EQ(record->nInvalidBlocker, 0);
        EXPECT_EQ(record->addedToLazyQueue, 0);
        EXPECT_EQ(record->node, node);
    }
    graph->removeLink(&a, &b);
}

TEST(DependencyGraph, RemovingALinkKeepsTheValidityCounts)
{
    cDependencyGraph graph;
    cTestNode a, b, c;
    link(graph, b, c);
    a.IDependencyNode::invalidate();
    link(graph, a, c);
    ASSERT_EQ(c.getGraphData()->nInvalidBlocker, 1);
    // The link from b keeps the record of c alive, so its count can still be read. Removal does
    // not recount: the value stays 1 although the remaining blocker b is valid.
    graph.removeLink(&a, &c);
    EXPECT_EQ(c.getGraphData()->nInvalidBlocker, 1);
}

TEST(DependencyGraph, ValidateWaitsForEveryInvalidBlocker)
{
    cDependencyGraph graph;
    cTestNode a, b, c, d;
    link(graph, a, c);
    link(graph, b, c);
    link(graph, c, d);
    // c becomes invalid with this call and passes it on to d. The next call only raises the count
    // of c to 2, since c is invalid already.
    graph.invalidate(&a);
    graph.invalidate(&b);
    EXPECT_FALSE(d.isValid());
    EXPECT_EQ(c.getGraphData()->nInvalidBlocker, 2);

    // The count of c drops from 2 to 1, which is not enough. The validation of b brings it to 0,
    // and only then does c become valid and in turn count itself off d.
    graph.validate(&a);
    EXPECT_FALSE(c.isValid());
    graph.validate(&b);
    EXPECT_TRUE(c.isValid());
    EXPECT_TRUE(d.isValid());
    EXPECT_EQ(c.getGraphData()->nInvalidBlocker, 0);
    EXPECT_EQ(d.getGraphData()->nInvalidBlocker, 0);
}

TEST(DependencyGraph, ResolveCountsTheNodeOffItsDependents)
{
    cCaptureLog log;
    cDependencyGraph graph;
    cTestNode a, b;
    link(graph, a, b);
    graph.invalidate(&a);
    ASSERT_EQ(b.getGraphData()->nInvalidBlocker, 1);
    // With this set, resolve returns false, yet the dependent's count must still drop from 1 to 0.
    // Otherwise b would go on waiting for a blocker that is already up to date.
    a.changes = false;
    EXPECT_FALSE(graph.resolve(&a));
    EXPECT_EQ(b.getGraphData()->nInvalidBlocker, 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST(DependencyGraph, NodeLeftInvalidByItsResolveIsReported)
{
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    cDependencyGraph graph;
    cTestNode a;
    // The node has no links and therefore no record, so resolve has to work on it without one. It
    // still returns true, and the only sign of the trouble is the single log line.
    a.staysInvalid = true;
    a.IDependencyNode::invalidate();
    EXPECT_TRUE(graph.resolve(&a));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "cDependencyGraph::resolve ASSERT node->isValid()\n");
}

// TIMER -> A -> B: A's blocker is the timer, so A stays whatever its class.
TEST(DependencyGraphCompression, NodeBelowTheTimerIsKept)
{
    cDependencyGraph graph;
    cTestNode timer("", ClassID::TIMER), a("", ClassID::OBJECT), b("", ClassID::SCRIPT_COMPONENT);
    graph.setRootNode(&timer);
    link(graph, timer, a);
    link(graph, a, b);
    graph.compress();
    graph.applyLinkRequests();
    EXPECT_TRUE(linked(timer, a));
    EXPECT_TRUE(linked(a, b));
    EXPECT_EQ(graph.getNumHistoryGroups(), 0u);
}

TEST(DependencyGraphCompression, ObjectBetweenObjectsIsTakenOutAndComesBack)
{
    cDependencyGraph graph;
    cTestNode timer("", ClassID::TIMER), a, m, b;
    graph.setRootNode(&timer);
    link(graph, timer, a);
    link(graph, a, m);
    link(graph, m, b);

    // The first pass takes m out and queues a to b, which is why one request is left over; the
    // second pass turns that request into a link. The node a stays because its blocker is the
    // timer.
    graph.compress();
    graph.applyLinkRequests();
    EXPECT_EQ(m.getGraphData(), nullptr);
    EXPECT_EQ(graph.getNumLinkRequests(), 1u); // a -> b waits for the next pass
    graph.applyLinkRequests();
    EXPECT_TRUE(linked(a, b));
    EXPECT_EQ(graph.getNumHistoryGroups(), 1u);

    // Restores the links at once, with no pass of the queue after it. The bridging link goes, the
    // history group is used up, and the timer link, which compression did not touch, is still
    // there.
    graph.decompress();
    EXPECT_TRUE(linked(a, m));
    EXPECT_TRUE(linked(m, b));
    EXPECT_FALSE(linked(a, b));
    EXPECT_TRUE(linked(timer, a));
    EXPECT_EQ(graph.getNumHistoryGroups(), 0u);
}

TEST(DependencyGraphCompression, NodeIsKeptByItsClassOrItsBlockersClass)
{
    // Each case builds timer, blocker, middle and after as one chain. In the first three the class
    // of the middle node keeps it, in the next three the class of its blocker does, and in the
    // last two nothing does.
    const struct { ClassID blocker; ClassID middle; bool kept; } cases[] = {
        {ClassID::OBJECT, ClassID::RENDER_TARGET, true},
        {ClassID::OBJECT, ClassID::HISTORY_MANAGER, true},
        {ClassID::OBJECT, ClassID::LOOPDEPENDENCYNODE, true},
        {ClassID::CAMERA_FOLLOW, ClassID::OBJECT, true},
        {ClassID::INPUT_COMPONENT, ClassID::OBJECT, true},
        {ClassID::KERNEL_TIMER, ClassID::OBJECT, true},
        {ClassID::OBJECT, ClassID::OBJECT, false},
        {ClassID::SCRIPT_COMPONENT, ClassID::TRANSFORM, false},
    };
    for (const auto& c : cases) {
        cDependencyGraph graph;
        cTestNode timer("", ClassID::TIMER), blocker("", c.blocker), middle("", c.middle),
            after("", ClassID::SCRIPT_COMPONENT);
        graph.setRootNode(&timer);
        link(graph, timer, blocker);
        link(graph, blocker, middle);
        link(graph, middle, after);
        graph.compress();
        graph.applyLinkRequests();
        // The second pass makes the link from blocker to after that taking out the middle node
        // queued in the first.
        graph.applyLinkRequests();
        // The three checks turn together: a kept middle node has both its links and no bridge, one
        // that was taken out has no links and the bridge instead.
        const char* name = getClassIdName(c.middle);
        EXPECT_EQ(linked(blocker, middle), c.kept) << name << " after " << getClassIdName(c.blocker);
        EXPECT_EQ(linked(middle, after), c.kept) << name;
        EXPECT_EQ(linked(blocker, after), !c.kept) << name;
    }
}

TEST(DependencyGraphCompression, FanOutAndChainsComeBackExactly)
{
    cDependencyGraph graph;
    // Two paths lead from a to x, through m1 and m3 and through m2, while y hangs on m2 alone.
    // Compressed, this comes down to a to x and a to y.
    cTestNode timer("", ClassID::TIMER), a, m1, m2, m3, x("", ClassID::SCRIPT_COMPONENT), y("", ClassID::SCRIPT_COMPONENT);
    graph.setRootNode(&timer);
    link(graph, timer, a);
    link(graph, a, m1);
    link(graph, a, m2);
    link(graph, m1, m3);
    link(graph, m3, x);
    link(graph, m2, x);
    link(graph, m2, y);
    // Objects below objects go; the scripts at the ends stay. A node met only through a link
    // that compression queued waits for a later pass.
    for (int pass = 0; pass < 3; ++pass) {
        // Each pass needs its own compress call, since applying the queue uses the request up.
        graph.compress();
        graph.applyLinkRequests();
    }
    // One more pass without compression makes the links that the last round may have left in the
    // queue.
    graph.applyLinkRequests();
    EXPECT_TRUE(linked(a, x));
    EXPECT_TRUE(linked(a, y));
    EXPECT_EQ(m1.getGraphData(), nullptr);
    EXPECT_EQ(m2.getGraphData(), nullptr);
    EXPECT_EQ(m3.getGraphData(), nullptr);

    graph.decompress();
    EXPECT_TRUE(linked(a, m1));
    EXPECT_TRUE(linked(a, m2));
    EXPECT_TRUE(linked(m1, m3));
    EXPECT_TRUE(linked(m3, x));
    EXPECT_TRUE(linked(m2, x));
    EXPECT_TRUE(linked(m2, y));
    // The bridges must go as well as the old links come back, or the graph would hold links it did
    // not have before compression.
    EXPECT_FALSE(linked(a, x));
    EXPECT_FALSE(linked(a, y));
}

// A direct link that existed before compression must survive decompress.
TEST(DependencyGraphCompression, DecompressKeepsALinkThatWasThereBefore)
{
    cDependencyGraph graph;
    cTestNode timer("", ClassID::TIMER), a, m, b("", ClassID::SCRIPT_COMPONENT);
    graph.setRootNode(&timer);
    link(graph, timer, a);
    link(graph, a, m);
    link(graph, m, b);
    // The same pair that bridges the gap once m is taken out. Decompress must therefore tell a
    // link of its own making from one that was there already.
    link(graph, a, b);
    graph.compress();
    graph.applyLinkRequests();
    EXPECT_EQ(m.getGraphData(), nullptr);
    graph.decompress();
    EXPECT_TRUE(linked(a, m));
    EXPECT_TRUE(linked(m, b));
    EXPECT_TRUE(linked(a, b));
}

TEST(DependencyGraphCompression, WithoutRootIsReported)
{
    cCaptureLog log;
    cDependencyGraph graph;
    // The request lasts for one pass only, even when that pass finds no root to start from, so the
    // report is not repeated by later passes.
    graph.compress();
    graph.applyLinkRequests();
    EXPECT_TRUE(log.contains("ASSERT rootNode != NULL"));
    log.lines.clear();
    graph.applyLinkRequests(); // the request was used up
    EXPECT_TRUE(log.lines.empty());
}

TEST(DependencyGraphLimits, FullDependentCountRefusesTheLink)
{
    cCaptureLog log;
    cDependencyGraph graph;
    cTestNode blocker;
    // One node more than the limit, so that the link to the last one is the one refused.
    std::deque<cTestNode> dependents(cDependencyGraph::MAX_LINKS + 1);
    for (int i = 0; i < cDependencyGraph::MAX_LINKS; ++i)
        graph.queueLink(&blocker, &dependents[i], 1, 0);
    graph.applyLinkRequests();
    // The limit is the largest 16-bit count. The logged condition asks for a count below
    // 256*256-1, which is 65535, so the link that brings it from 65534 to 65535 passes and the
    // next one does not.
    ASSERT_EQ(blocker.getGraphData()->nDependent, 65535);
    EXPECT_TRUE(log.lines.empty());

    link(graph, blocker, dependents.back());
    EXPECT_EQ(log.count("ASSERT node1data->nDependent < 256*256-1"), 1);
    EXPECT_EQ(blocker.getGraphData()->nDependent, 65535);
    // A refused link leaves nothing behind: the node at the other end has no record either.
    EXPECT_EQ(dependents.back().getGraphData(), nullptr);

    // An existing link asks for no room.
    log.lines.clear();
    link(graph, blocker, dependents.front());
    EXPECT_TRUE(log.lines.empty());
}

TEST(DependencyGraphLimits, FullBlockerCountRefusesTheLink)
{
    cCaptureLog log;
    cDependencyGraph graph;
    cTestNode dependent;
    std::deque<cTestNode> blockers(cDependencyGraph::MAX_LINKS + 1);
    for (int i = 0; i < cDependencyGraph::MAX_LINKS; ++i)
        graph.queueLink(&blockers[i], &dependent, 1, 0);
    graph.applyLinkRequests();
    ASSERT_EQ(dependent.getGraphData()->nBlocker, 65535);

    link(graph, blockers.back(), dependent);
    EXPECT_EQ(log.count("ASSERT node2data->nBlocker < 256*256-1"), 1);
    // The blocker's side has plenty of room, so the refusal is reported once, for the full side
    // only.
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(dependent.getGraphData()->nBlocker, 65535);
    EXPECT_EQ(blockers.back().getGraphData(), nullptr);
}

TEST(DependencyGraphLimits, NoRecordIsCutPastTheBlock)
{
    cCaptureLog log;
    auto graph = std::make_unique<cDependencyGraph>();
    // Each link between two fresh nodes takes two records, so half as many pairs as there are
    // records use up the block. The two extra nodes are for the link that no longer fits.
    const size_t pairs = cDependencyGraph::preallocatedMemorySize / 2;
    std::deque<cTestNode> nodes(2 * pairs + 2);
    // The pairs are 0 and 1, 2 and 3 and so on. No node is shared between them, since a shared one
    // would need no second record and the block would not fill.
    for (size_t i = 0; i + 1 < 2 * pairs; i += 2)
        graph->queueLink(&nodes[i], &nodes[i + 1], 1, 0);
    graph->applyLinkRequests();
    // Handing out the last record of the block is reported.
    EXPECT_EQ(log.count("ASSERT currentPositionInPreallocatedMemory < preallocatedMemorySize"), 1);
    // The report above does not mean a refusal: the last node of the block still got its record.
    EXPECT_NE(nodes[2 * pairs - 1].getGraphData(), nullptr);

    link(*graph, nodes[2 * pairs], nodes[2 * pairs + 1]);
    // Both nodes of this link lack a record, but the attempt adds just one line and leaves both
    // without one.
    EXPECT_EQ(log.count("ASSERT currentPositionInPreallocatedMemory < preallocatedMemorySize"), 2);
    EXPECT_EQ(nodes[2 * pairs].getGraphData(), nullptr);
    EXPECT_EQ(nodes[2 * pairs + 1].getGraphData(), nullptr);

    // A freed slot serves again.
    graph->removeLink(&nodes[0], &nodes[1]);
    // Removing the only link of nodes 0 and 1 gave back two records, just what the refused pair
    // needs.
    link(*graph, nodes[2 * pairs], nodes[2 * pairs + 1]);
    EXPECT_TRUE(linked(nodes[2 * pairs], nodes[2 * pairs + 1]));
}

TEST(DependencyGraphLimits, NullNodeIsRefused)
{
    cCaptureLog log;
    cDependencyGraph graph;
    cTestNode a;
    // A null end is turned away when the link is queued, so applying the queue never meets it.
    graph.queueLink(&a, nullptr, 1, 0);
    EXPECT_EQ(graph.getNumLinkRequests(), 0u);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(DependencyGraphDump, RootAndItsDirectDependentsInOrder)
{
    cKernel kernel;
    cKernel* previous = gKernel;
    // The graph gets its XML processor through the global kernel. The earlier kernel has to be put
    // back before the local one is destroyed, or the global would point at a dead object.
    gKernel = &kernel;
    kernel.install(ClassID::XML_PROCESSOR, kernelFactory<cRecordingXml>, false);

    cDependencyGraph graph;
    cTestNode timer("", ClassID::TIMER), input("", ClassID::INPUT), perspective("", ClassID::PERSPECTIVE), below;
    graph.setRootNode(&timer);
    link(graph, timer, input);
    link(graph, timer, perspective);
    // A second level below the root. It must be missing from the expected text, because the dump
    // lists only the root's direct dependents.
    link(graph, input, below);

    // The caller owns the document that dump returns, hence the unique_ptr.
    std::unique_ptr<IXmlProcessor> document(graph.dump());
    ASSERT_NE(document, nullptr);
    const auto pointer = [](IDependencyNode& node) {
        // The dump writes an address as a 32-bit integer, so the expected text is cut the same
        // way: only the low 32 bits count, and an address ending in 12345678 hexadecimal is
        // written as 305419896.
        return std::to_string(static_cast<int32_t>(reinterpret_cast<uintptr_t>(&node)));
    };
    // The cast holds because the factory installed above makes cRecordingXml objects. Dependents
    // are numbered from 0 in the order they were linked.
    EXPECT_EQ(static_cast<cRecordingXml*>(document.get())->root->text(),
              "dependency graph[]{rootNode[ClassID=TIMER]{"
              "dependent[N=int:0,ClassID=INPUT,pointer=int:" + pointer(input) + "]"
              "dependent[N=int:1,ClassID=PERSPECTIVE,pointer=int:" + pointer(perspective) + "]}}");

    // Without an XML processor there is no document.
    kernel.uninstall(ClassID::XML_PROCESSOR);
    EXPECT_EQ(graph.dump(), nullptr);
    gKernel = previous;
}

TEST(DependencyGraphDump, WithoutRootIsReported)
{
    cCaptureLog log;
    cKernel kernel;
    cKernel* previous = gKernel;
    gKernel = &kernel;
    kernel.install(ClassID::XML_PROCESSOR, kernelFactory<cRecordingXml>, false);
    cDependencyGraph graph;
    std::unique_ptr<IXmlProcessor> document(graph.dump());
    ASSERT_NE(document, nullptr);
    // The document is still made and returned, with its outer element but no rootNode in it.
    EXPECT_EQ(static_cast<cRecordingXml*>(document.get())->root->text(), "dependency graph[]");
    EXPECT_TRUE(log.contains("ASSERT rootNode != NULL"));
    gKernel = previous;
}

namespace {

// The queue as a plain list: removing a pair scans it from the front, each match taking the
// last request in its place (and that one looked at again). The graph must end up as if its
// requests had been dropped this way, however long the queue.
struct tPlainQueue {
    std::vector<std::pair<IDependencyNode*, IDependencyNode*>> requests;

    void remove(IDependencyNode* blocker, IDependencyNode* dependent)
    {
        // For the queue ab, cd, ab and the pair ab, the first match takes the last request and
        // leaves ab, cd. The index has not moved, so the new front is tested too, matches, and is
        // replaced by cd, leaving one request.
        for (size_t i = 0; i < requests.size();) {
            if (requests[i] == std::make_pair(blocker, dependent)) {
                requests[i] = requests.back();
                requests.pop_back();
            } else {
                ++i;
            }
        }
    }
};

// Every node's dependents and blockers, in their array order, by node position.
std::vector<std::vector<int>> shape(std::deque<cTestNode>& nodes)
{
    std::vector<std::vector<int>> out;
    // Goes by the node a record belongs to and not by the record's address, so that two graphs
    // holding different records can be compared. A node outside the list gives -1.
    auto indexOf = [&](const tDependencyNodeData* record) {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (&nodes[i] == record->node)
                return static_cast<int>(i);
        return -1;
    };
    for (cTestNode& node : nodes) {
        std::vector<int>& entry = out.emplace_back();
        if (const tDependencyNodeData* record = node.getGraphData()) {
            for (int i = 0; i < record->nDependent; ++i)
                entry.push_back(indexOf(record->dependents[i]));
            // Separates dependents from blockers with a value that is no node position. Without
            // it, a node that blocks node 1 and a node blocked by node 1 would look alike. A node
            // without a record keeps an empty entry.
            entry.push_back(-2);
            for (int i = 0; i < record->nBlocker; ++i)
                entry.push_back(indexOf(record->blockers[i]));
        }
    }
    return out;
}

// How many operations run on how many nodes. With many nodes most pairs are distinct, the
// pair table grows several times and its probe runs are long; removals then take a queued pair
// (picked at random) so that they find one.
struct tRemovalCase {
    int operations;
    int nodes;
    bool removeQueued;
};

class DependencyGraphPendingRemoval : public ::testing::TestWithParam<tRemovalCase> {};

} // namespace

TEST_P(DependencyGraphPendingRemoval, GivesTheSameGraphAsDroppingFromAPlainQueue)
{
    const int operations = GetParam().operations;
    const int NODES = GetParam().nodes;
    // The first graph gets the requests and removals as they come, and the plain list follows
    // them. The second graph has the same starting links but is given only the requests that
    // survive in the list, in the list's order. Both must end with the same arrays.
    std::deque<cTestNode> nodes(NODES), replayNodes(NODES);
    cDependencyGraph graph, replay;
    tPlainQueue plain;

    // Some links exist before the queue fills; removals take them away too.
    for (int i = 1; i < NODES; i += 3) {
        graph.queueLink(&nodes[i - 1], &nodes[i], 1, 0);
        replay.queueLink(&replayNodes[i - 1], &replayNodes[i], 1, 0);
    }
    graph.applyLinkRequests();
    replay.applyLinkRequests();

    // A small generator with a fixed seed, so each run makes the same operations. The unsigned
    // arithmetic wraps on overflow by definition.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after short periods, so they are dropped
        // before the remainder is taken. The result runs from 0 to range - 1, and range must not
        // be 0.
        return (seed >> 8) % range;
    };
    std::vector<std::pair<int, int>> removedExisting;
    for (int op = 0; op < operations; ++op) {
        // Few distinct pairs, so that most pairs are requested several times.
        const int blocker = static_cast<int>(next(NODES / 2));
        // Blockers come from the lower half of the nodes and dependents from the upper half, so
        // random links cannot form a loop.
        const int dependent = NODES / 2 + static_cast<int>(next(NODES / 2));
        // Values 0 to 6 queue a link and 7 to 9 remove one, so about seven operations in ten add
        // and the queue tends to grow.
        if (next(10) < 7) {
            graph.queueLink(&nodes[blocker], &nodes[dependent], 1, 0);
            plain.requests.emplace_back(&nodes[blocker], &nodes[dependent]);
        } else if (GetParam().removeQueued && !plain.requests.empty()) {
            const auto pair = plain.requests[next(static_cast<uint32_t>(plain.requests.size()))];
            graph.removeLink(pair.first, pair.second);
            plain.remove(pair.first, pair.second);
        } else {
            graph.removeLink(&nodes[blocker], &nodes[dependent]);
            plain.remove(&nodes[blocker], &nodes[dependent]);
        }
        if (op == operations / 2) {
            // Both ends lie in the lower half, so the random draws cannot request this pair. The
            // call therefore removes a link already made while many requests wait, and it is noted
            // so that the second graph can lose the same link.
            graph.removeLink(&nodes[0], &nodes[1]);
            removedExisting.emplace_back(0, 1);
        }
        // Checked after each operation, so a difference in the count is caught where it starts and
        // not only in the final graph.
        ASSERT_EQ(graph.getNumLinkRequests(), plain.requests.size()) << "after operation " << op;
    }

    for (auto [blocker, dependent] : removedExisting)
        replay.removeLink(&replayNodes[blocker], &replayNodes[dependent]);
    // Finds the node at the same position in the second set.
    auto at = [&](IDependencyNode* node) {
        for (int i = 0; i < NODES; ++i)
            if (&nodes[i] == node)
                return &replayNodes[i];
        return static_cast<cTestNode*>(nullptr);
    };
    // The order matters: links enter the arrays as their requests are applied, and shape compares
    // the arrays in order.
    for (auto [blocker, dependent] : plain.requests)
        replay.queueLink(at(blocker), at(dependent), 1, 0);
    graph.applyLinkRequests();
    replay.applyLinkRequests();
    EXPECT_EQ(shape(nodes), shape(replayNodes));
    EXPECT_EQ(graph.getNumLinkRequests(), 0u);

    // The graph works on as before once the queue is applied.
    graph.queueLink(&nodes[0], &nodes[NODES - 1], 1, 0);
    // A pair queued after the apply must be found again by removal, so whatever indexed the
    // earlier queue may not mislead the lookup.
    graph.removeLink(&nodes[0], &nodes[NODES - 1]);
    EXPECT_EQ(graph.getNumLinkRequests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(QueueLengths, DependencyGraphPendingRemoval,
                         ::testing::Values(tRemovalCase{40, 24, false}, tRemovalCase{400, 24, false},
                                           tRemovalCase{6000, 24, false}, tRemovalCase{30000, 2000, true}),
                         [](const ::testing::TestParamInfo<tRemovalCase>& info) {
                             // Gives names such as 400Operations and 30000OperationsOn2000Nodes.
                             // The names within a suite must differ and hold only letters, digits
                             // and the like, so there are no spaces.
                             return std::to_string(info.param.operations) + "Operations" +
                                    (info.param.nodes != 24 ? "On" + std::to_string(info.param.nodes) + "Nodes" : "");
                         });

// Levels loaded one after another without a pass of the queue between them: each queues its
// links at once, the table indexed for the level before sees them only when the next removal
// comes, and the queue empties and fills again larger (the table then grows in one step).
TEST(DependencyGraphPendingRemoval, QueueFilledAgainAfterItEmptiedKeepsDroppingLikeAPlainQueue)
{
    constexpr int NODES = 3000;
    std::deque<cTestNode> nodes(NODES), replayNodes(NODES);
    cDependencyGraph graph, replay;
    tPlainQueue plain;
    uint32_t seed = 4242;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % range);
    };
    // The first two rounds are emptied completely, so each later round starts from an empty queue
    // and fills it with about ten times as many requests.
    for (int requests : {100, 1000, 9000}) {
        for (int r = 0; r < requests; ++r) {
            // Every fifth request repeats one already queued.
            std::pair<IDependencyNode*, IDependencyNode*> pair(&nodes[next(NODES / 2)],
                                                               &nodes[NODES / 2 + next(NODES / 2)]);
            // The first repeat comes at r = 4, when at least four requests are queued, so there is
            // always one to choose from.
            if (r % 5 == 4)
                pair = plain.requests[static_cast<size_t>(next(static_cast<uint32_t>(plain.requests.size())))];
            graph.queueLink(pair.first, pair.second, 1, 0);
            plain.requests.push_back(pair);
        }
        // The last level stays with half of its requests.
        const size_t keep = requests == 9000 ? plain.requests.size() / 2 : 0;
        // The pair is picked from the queue itself, so each turn drops at least one request and
        // the loop ends. A repeated pair drops several at once, so the final size can fall below
        // keep.
        while (plain.requests.size() > keep) {
            const auto pair = plain.requests[static_cast<size_t>(next(static_cast<uint32_t>(plain.requests.size())))];
            graph.removeLink(pair.first, pair.second);
            plain.remove(pair.first, pair.second);
            ASSERT_EQ(graph.getNumLinkRequests(), plain.requests.size());
        }
    }
    // Matches the two sets of nodes by position once, which saves a search through all of them for
    // each remaining request.
    std::map<IDependencyNode*, IDependencyNode*> replayOf;
    for (int i = 0; i < NODES; ++i)
        replayOf[&nodes[i]] = &replayNodes[i];
    for (auto [blocker, dependent] : plain.requests)
        replay.queueLink(replayOf[blocker], replayOf[dependent], 1, 0);
    graph.applyLinkRequests();
    replay.applyLinkRequests();
    EXPECT_EQ(shape(nodes), shape(replayNodes));
}

namespace {

// One batch of links: how many blockers the busy node takes, and every how many requests one
// goes elsewhere, closes a loop back into a blocker or repeats an earlier one.
struct tBatchCase {
    const char* name;
    int requests;
    // A value of 0 in this field or the two below turns that kind of request off. When a request
    // number fits more than one, a repeat wins over a loop and a loop over one going elsewhere.
    int elsewhereEvery;
    int loopEvery;
    int repeatEvery;
};

// GoogleTest looks this function up by its name and argument type, and prints the case name in
// place of the raw bytes of the struct.
void PrintTo(const tBatchCase& batch, std::ostream* out)
{
    *out << batch.name;
}

class DependencyGraphBatch : public ::testing::TestWithParam<tBatchCase> {};

// Each node's validity, how often it was invalidated, its count of invalid blockers.
std::vector<std::vector<int>> validity(std::deque<cTestNode>& nodes)
{
    std::vector<std::vector<int>> out;
    for (cTestNode& node : nodes) {
        const tDependencyNodeData* record = node.getGraphData();
        // A node without a record gets -1, which keeps it apart from one whose record counts 0
        // invalid blockers.
        out.push_back({node.isValid() ? 1 : 0, node.invalidations, record ? record->nInvalidBlocker : -1});
    }
    return out;
}

} // namespace

// A batch applied at once leaves the links, validity and counts that applying its requests one
// at a time does; every node it links into counts its out-of-date blockers afresh, past a count
// that a removal left behind too.
TEST_P(DependencyGraphBatch, EndsAsTheLinksMadeOneByOne)
{
    const tBatchCase& c = GetParam();
    constexpr int NODES = 300;
    // Two equal sets of nodes: the first takes its requests as one batch, the second one link at a
    // time. They need separate nodes because a node's record and validity belong to the graph it
    // is linked in.
    std::deque<cTestNode> nodes(NODES), single(NODES);
    cDependencyGraph graph, oneByOne;
    // Node 0 is the busy one; 1..9 are its dependents downstream; every seventh other node is
    // out of date.
    for (std::deque<cTestNode>* set : {&nodes, &single})
        for (int i = 10; i < NODES; i += 7)
            (*set)[i].IDependencyNode::invalidate();
    auto both = [&](auto&& action) {
        action(graph, nodes);
        action(oneByOne, single);
    };
    both([](cDependencyGraph& g, std::deque<cTestNode>& n) {
        for (int i = 1; i < 10; ++i)
            g.queueLink(&n[i - 1], &n[i], 1, 0);
        // An out-of-date blocker taken away leaves the busy node's count behind.
        g.queueLink(&n[17], &n[0], 1, 0);
        g.queueLink(&n[11], &n[0], 1, 0);
        g.applyLinkRequests();
        g.removeLink(&n[17], &n[0]);
    });
    // Makes sure the starting state is the intended one: the only blocker left is node 11, which
    // is up to date, but the count still says 1. The batch has to replace this value and not add
    // to it.
    ASSERT_EQ(nodes[0].getGraphData()->nInvalidBlocker, 1);

    uint32_t seed = 777;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % range);
    };
    std::vector<std::pair<int, int>> requests;
    // Counting starts at 1 so that the first request is no multiple of anything. With
    // elsewhereEvery 3 and repeatEvery 11, request 3 goes to one of nodes 1 to 9, request 11
    // repeats an earlier one, and request 33, which fits both, is a repeat.
    for (int r = 1; r <= c.requests; ++r) {
        if (c.repeatEvery && r % c.repeatEvery == 0 && !requests.empty())
            requests.push_back(requests[static_cast<size_t>(next(static_cast<uint32_t>(requests.size())))]);
        else if (c.loopEvery && r % c.loopEvery == 0)
            requests.emplace_back(next(10), 10 + next(NODES - 10));
        else if (c.elsewhereEvery && r % c.elsewhereEvery == 0)
            requests.emplace_back(10 + next(NODES - 10), 1 + next(9));
        else
            requests.emplace_back(10 + next(NODES - 10), 0);
    }
    // The first graph only collects the requests here and applies them all after the loop, while
    // the second applies each one before the next is queued.
    for (auto [blocker, dependent] : requests) {
        graph.queueLink(&nodes[blocker], &nodes[dependent], 1, 0);
        link(oneByOne, single[blocker], single[dependent]);
    }
    graph.applyLinkRequests();
    EXPECT_EQ(shape(nodes), shape(single));
    EXPECT_EQ(validity(nodes), validity(single));
    // Node 9 ends the chain that starts at the busy node, so this shows that being out of date
    // reached the far end.
    EXPECT_FALSE(nodes[9].isValid());
    // A node that took a link counts exactly its out-of-date blockers, whatever it counted before.
    for (auto [blocker, dependent] : requests) {
        // No null check is needed: each dependent in the list has just been linked, so it has a
        // record.
        const tDependencyNodeData* record = nodes[dependent].getGraphData();
        int invalid = 0;
        for (int i = 0; i < record->nBlocker; ++i)
            invalid += !record->blockers[i]->node->isValid();
        ASSERT_EQ(record->nInvalidBlocker, invalid) << "node " << dependent;
    }
}

// Even the case without repeats asks for many links twice, since 2000 requests draw on only 290
// possible blockers, nodes 10 to 299.
INSTANTIATE_TEST_SUITE_P(Batches, DependencyGraphBatch,
                         ::testing::Values(tBatchCase{"IntoOneNode", 2000, 0, 0, 0},
                                           tBatchCase{"WithRepeats", 2000, 0, 0, 5},
                                           tBatchCase{"Interleaved", 2000, 3, 0, 11},
                                           tBatchCase{"ThroughLoops", 2000, 4, 9, 13}),
                         [](const ::testing::TestParamInfo<tBatchCase>& info) { return info.param.name; });
