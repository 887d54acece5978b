/*
 * Keeps a directed graph in which each node lists both its outgoing and its incoming links, edits
 * it, and writes it as XML. The graph owns its nodes, and a node's index is its place in the
 * array, so removeNode can change the index of another node while pointers to the remaining nodes
 * stay good. Edits made through cGraph end in cGraphNode::link and unlink, which change the two
 * lists of a pair together. merge passes the node objects themselves to another graph and goes
 * over their links with copyRelations.
 */
#include "engine/base/cGraph.h"

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/cXmlProcessor.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The position of the node in the array, or count when it is not there.
uint32_t indexOf(IGraphNode* const* nodes, uint32_t count, const IGraphNode* node)
{
    // A linear search, which saveToKvg runs once per link. Callers test the result against count
    // to tell a missing node.
    for (uint32_t i = 0; i < count; ++i)
        if (nodes[i] == node)
            return i;
    return count;
}

// Removes the entry; the last one takes its place.
void removeLinkSwapLast(std::vector<IGraphNode*>& list, std::vector<IGraphNode*>::iterator entry)
{
    *entry = list.back();
    // If the entry was itself the last, the assignment changed nothing and this simply drops it.
    // The order of the list is not kept.
    list.pop_back();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// cGraphNode

cGraphNode::~cGraphNode()
{
    std::free(userData);
}

void cGraphNode::setUserData(void* data)
{
    // Setting the same block again must not free it, or the node would keep a pointer to freed
    // memory.
    if (data != userData)
        std::free(userData);
    userData = data;
}

void cGraphNode::link(cGraphNode* node)
{
    if (!KV_ASSERT(BASE, node != NULL) || !KV_ASSERT(BASE, node != this))
        return;
    // Each side is checked by itself, so a repeated call adds no duplicate to either list.
    // a.link(b) puts b in a's links and a in b's linkedNodes; it makes no link from b to a.
    if (std::find(links.begin(), links.end(), node) == links.end())
        links.push_back(node);
    if (std::find(node->linkedNodes.begin(), node->linkedNodes.end(), this) == node->linkedNodes.end())
        node->linkedNodes.push_back(this);
}

void cGraphNode::unlink(cGraphNode* node)
{
    if (!KV_ASSERT(BASE, node != NULL) || !KV_ASSERT(BASE, node != this))
        return;
    // Both entries are found before either is removed, so a failed search leaves the two lists
    // unchanged.
    const auto link = std::find(links.begin(), links.end(), node);
    if (link == links.end()) {
        LOG_ASSERT_TEXT(BASE, "i != nLinks");
        return;
    }
    const auto back = std::find(node->linkedNodes.begin(), node->linkedNodes.end(), this);
    if (back == node->linkedNodes.end()) {
        LOG_ASSERT_TEXT(BASE, "i != ntmp->nLinkedNodes");
        return;
    }
    removeLinkSwapLast(links, link);
    removeLinkSwapLast(node->linkedNodes, back);
}

// ---------------------------------------------------------------------------------------------
// cGraph

cGraph::cGraph()
{
    classId = ClassID::GRAPH;
}

cGraph::~cGraph()
{
    // Nothing is unlinked first: a node's destructor frees its user data and does not follow its
    // links, so the nodes can go in any order.
    for (IGraphNode* node : nodes)
        delete node;
}

uint32_t cGraph::addNode(const glm::vec4& position)
{
    cGraphNode* node = new cGraphNode;
    node->setPosition(position.x, position.y, position.z);
    nodes.push_back(node);
    return static_cast<uint32_t>(nodes.size() - 1);
}

void cGraph::removeNode(uint32_t nodeId)
{
    const uint32_t nNodes = getNumNodes();
    if (!KV_ASSERT(BASE, nodeId < nNodes))
        return;
    auto* node = static_cast<cGraphNode*>(nodes[nodeId]);
    // unlink shortens the list on each pass, which ends the loop; this relies on both sides being
    // in step. After the two loops no partner points to the node, and it can be deleted.
    while (!node->links.empty())
        node->unlink(static_cast<cGraphNode*>(node->links.back()));
    while (!node->linkedNodes.empty())
        static_cast<cGraphNode*>(node->linkedNodes.back())->unlink(node);
    delete node;
    // With 4 nodes, removing node 1 puts the former node 3 at index 1. Removing node 3 just
    // overwrites the entry with itself before it is dropped.
    nodes[nodeId] = nodes.back();
    nodes.pop_back();
}

void cGraph::link(IGraphNode* from, IGraphNode* to)
{
    // Only the start is checked here, because it is the object called; cGraphNode::link checks the
    // other end.
    if (KV_ASSERT(BASE, from != NULL))
        static_cast<cGraphNode*>(from)->link(static_cast<cGraphNode*>(to));
}

void cGraph::linkNodes(uint32_t startID, uint32_t endID)
{
    const uint32_t nNodes = getNumNodes();
    if (!KV_ASSERT(BASE, startID < nNodes) || !KV_ASSERT(BASE, endID < nNodes))
        return;
    link(nodes[startID], nodes[endID]);
}

void cGraph::unlink(IGraphNode* from, IGraphNode* to)
{
    if (KV_ASSERT(BASE, from != NULL))
        static_cast<cGraphNode*>(from)->unlink(static_cast<cGraphNode*>(to));
}

bool cGraph::saveToKvg(const char* path)
{
    cXmlProcessor xml;
    xml.setVersion("1.0");
    IXmlProcessor::IXmlNode* root = xml.setRootNode("graph");
    root->addPropertyString("version", "0.1");

    const uint32_t nNodes = getNumNodes();
    IXmlProcessor::IXmlNode* points = root->addChild("points");
    // The ids are the array positions at the time of saving, and the edges below refer to them.
    for (uint32_t i = 0; i < nNodes; ++i) {
        IXmlProcessor::IXmlNode* point = points->addChild("point");
        point->addPropertyInt("id", static_cast<int32_t>(i));
        glm::vec4 position;
        nodes[i]->getPosition(position);
        IXmlProcessor::IXmlNode* positionNode = point->addChild("position");
        positionNode->addPropertyFloat("x", position.x);
        positionNode->addPropertyFloat("y", position.y);
        positionNode->addPropertyFloat("z", position.z);
    }

    IXmlProcessor::IXmlNode* edges = root->addChild("edges");
    // Only outgoing links are written, since linkedNodes mirrors them: each directed link gives
    // one edge, and a pair linked both ways gives two.
    for (uint32_t i = 0; i < nNodes; ++i) {
        IGraphNode** links = nodes[i]->getLinks();
        for (uint32_t j = 0; j < nodes[i]->getNumLinks(); ++j) {
            const uint32_t linkId = indexOf(nodes.data(), nNodes, links[j]);
            // A link out of the graph has no index to write; it would make the file unreadable.
            if (!KV_ASSERT(BASE, linkId < nNodes))
                continue;
            IXmlProcessor::IXmlNode* edge = edges->addChild("edge");
            edge->addPropertyInt("start", static_cast<int32_t>(i));
            edge->addPropertyInt("end", static_cast<int32_t>(linkId));
        }
    }

    char* text = xml.write();
    IFileManager* fileManager = getFileManager();
    // Cleared so that a failure which sets no errno, such as a null path, does not report the
    // cause of some earlier call.
    errno = 0;
    cBinaryFile* file = fileManager && path ? fileManager->openBinaryFile(path, IFile::WRITE) : nullptr;
    if (!file) {
        // The cause stays in errno for the caller, whose own line names it too.
        const int error = errno;
        LOG_ERR(BASE, "Failed to open file for writing: %s (%s)", path ? path : "", systemErrorText(error));
        std::free(text);
        errno = error;
        return false;
    }
    file->write(text, std::strlen(text));
    // The outcome is judged by this result, taken before the manager closes the file; 0 means
    // success.
    const int error = file->closeWritten();
    fileManager->closeFile(file);
    std::free(text);
    if (error)
        LOG_ERR(BASE, "Failed to write <%s> whole (%s).", path, systemErrorText(error));
    return error == 0;
}

void cGraph::copyRelations(cGraph* target, IGraphNode** sourceNodes, uint32_t numSourceNodes, uint32_t firstIndex)
{
    // The target nodes have to be in place already: with firstIndex 3 and 2 source nodes, the
    // target needs at least 5.
    if (!KV_ASSERT(BASE, target != NULL) ||
        !KV_ASSERT(BASE, firstIndex + numSourceNodes <= target->getNumNodes()))
        return;
    IGraphNode** targetNodes = target->getNodes();
    for (uint32_t i = 0; i < numSourceNodes; ++i) {
        auto* moved = static_cast<cGraphNode*>(targetNodes[firstIndex + i]);
        auto* source = static_cast<cGraphNode*>(sourceNodes[i]);
        // Copies: when the source and target nodes are the same objects, linking changes the
        // lists being walked.
        const std::vector<IGraphNode*> incoming = source->linkedNodes;
        const std::vector<IGraphNode*> outgoing = source->links;
        for (IGraphNode* partner : incoming) {
            // The position in sourceNodes gives the counterpart: with firstIndex 3, a partner at
            // position 1 is target node 4. A partner outside the set has no counterpart and is
            // reported and skipped.
            const uint32_t linkId = indexOf(sourceNodes, numSourceNodes, partner);
            if (linkId >= numSourceNodes) {
                LOG_ASSERT_TEXT(BASE, "linkId < numSourceNodes");
                continue;
            }
            static_cast<cGraphNode*>(targetNodes[firstIndex + linkId])->link(moved);
        }
        // A link within the set is met twice, from its start and from its end; link ignores the
        // second time.
        for (IGraphNode* partner : outgoing) {
            const uint32_t linkId = indexOf(sourceNodes, numSourceNodes, partner);
            if (linkId >= numSourceNodes) {
                LOG_ASSERT_TEXT(BASE, "linkId < numSourceNodes");
                continue;
            }
            moved->link(static_cast<cGraphNode*>(targetNodes[firstIndex + linkId]));
        }
    }
}

void cGraph::merge(cGraph* source, cGraph* target, IGraphNode* a, IGraphNode* b)
{
    // Merging a graph into itself would list every node twice and delete it twice.
    if (!KV_ASSERT(BASE, source != NULL) || !KV_ASSERT(BASE, target != NULL) ||
        !KV_ASSERT(BASE, source != target))
        return;
    // Taken before the insertion: a target of 3 nodes gets the first source node at index 3.
    const uint32_t firstIndex = target->getNumNodes();
    target->nodes.insert(target->nodes.end(), source->nodes.begin(), source->nodes.end());
    // Both graphs list the same node objects at this point, so links whose two sides are in step
    // are found in place and none is added.
    copyRelations(target, source->getNodes(), source->getNumNodes(), firstIndex);
    // A null a or b is reported and gives no link, but the nodes are still moved.
    target->link(a, b);
    // Hands over the ownership: without it both destructors would delete the same nodes.
    source->nodes.clear();
}

IBase* newGraph()
{
    return new (std::nothrow) cGraph();
}
