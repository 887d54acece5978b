#pragma once

#include "engine/kernel/IBase.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

// A point of a graph. It knows the nodes it links to and the nodes that link to it, so that
// removing or merging nodes keeps both sides in step.
class IGraphNode {
public:
    virtual ~IGraphNode() = default;
    // The nodes this node links to.
    virtual uint32_t getNumLinks() = 0;
    virtual IGraphNode** getLinks() = 0;
    // The nodes that link to this node.
    virtual uint32_t getNumLinkedNodes() = 0;
    virtual IGraphNode** getLinkedNodes() = 0;
    // (x, y, z, 0).
    virtual void getPosition(glm::vec4& position) = 0;
    virtual void setPosition(float x, float y, float z) = 0;
    // The node owns the data: a block from std::malloc, freed with std::free when the node goes.
    virtual void setUserData(void* data) = 0;
    virtual void* getUserData() = 0;
};

class cGraphNode : public IGraphNode {
public:
    cGraphNode() = default;
    ~cGraphNode() override;
    cGraphNode(const cGraphNode&) = delete;
    cGraphNode& operator=(const cGraphNode&) = delete;

    uint32_t getNumLinks() override { return static_cast<uint32_t>(links.size()); }
    IGraphNode** getLinks() override { return links.data(); }
    uint32_t getNumLinkedNodes() override { return static_cast<uint32_t>(linkedNodes.size()); }
    IGraphNode** getLinkedNodes() override { return linkedNodes.data(); }
    void getPosition(glm::vec4& out) override { out = glm::vec4(position, 0.0f); }
    void setPosition(float x, float y, float z) override { position = glm::vec3(x, y, z); }
    void setUserData(void* data) override;
    void* getUserData() override { return userData; }

    // A directed link from this node to the other; nothing when it is already there.
    void link(cGraphNode* node);
    // Removes the link from this node to the other, which must exist. The last entry of each
    // list moves into the gap.
    void unlink(cGraphNode* node);

    std::vector<IGraphNode*> links;
    std::vector<IGraphNode*> linkedNodes;
    void* userData = nullptr;
    glm::vec3 position{0.0f};
};

// A set of points joined by directed edges: a path or navigation network for game logic,
// edited in the editor and stored as a kvg file. Made through the class registry (GRAPH).
class cGraph : public IBase {
public:
    cGraph();
    // Deletes the nodes.
    ~cGraph() override;
    cGraph(const cGraph&) = delete;
    cGraph& operator=(const cGraph&) = delete;

    // Would draw the debug lines; they need an intermediate render manager, which no module
    // installs, so there is nothing to draw into.
    void print() override {}
    void echo() override {}

    // Writes the graph as a kvg file through the file manager; false (reported) when the file
    // did not open or was not written whole.
    virtual bool saveToKvg(const char* path);
    // A new node at the position; answers its index.
    virtual uint32_t addNode(const glm::vec4& position);
    // Cuts every link to and from the node and deletes it; the last node moves into its index.
    virtual void removeNode(uint32_t nodeId);
    virtual void link(IGraphNode* from, IGraphNode* to);
    virtual void linkNodes(uint32_t startID, uint32_t endID);
    virtual void unlink(IGraphNode* from, IGraphNode* to);
    virtual uint32_t getNumNodes() { return static_cast<uint32_t>(nodes.size()); }
    // Node 0 first; NULL for an empty graph.
    virtual IGraphNode** getNodes() { return nodes.data(); }

    // Makes again, among the target's nodes from firstIndex on, the links that sourceNodes had
    // among themselves (sourceNodes[i] corresponds to target node firstIndex + i).
    static void copyRelations(cGraph* target, IGraphNode** sourceNodes, uint32_t numSourceNodes,
                              uint32_t firstIndex);
    // Moves every node of the source into the target, keeping their links, then links a to b.
    // The source is left empty.
    static void merge(cGraph* source, cGraph* target, IGraphNode* a, IGraphNode* b);

    std::vector<IGraphNode*> nodes;
};

// Factory of class id GRAPH.
IBase* newGraph();
