/*
 * Turns an XML graph description into a cGraph in two passes: points become nodes in document
 * order, then edges link those nodes by index. The points pass has to finish first, because an
 * edge is checked against the final node count. A misnumbered point draws a warning and loading
 * goes on, while a bad edge discards the whole graph. The caller owns the graph it gets.
 */
#include "engine/base/cGraphLoader.h"

#include "engine/base/cGraph.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cXmlProcessor.h"

#include <cstring>
#include <new>

namespace {

bool isElement(IXmlProcessor::IXmlNode* node, const char* name)
{
    return node && std::strcmp(node->getName(), name) == 0;
}

// Whether the element has the property with a value that reads as a number. A value cut off
// by the end of the file is left without one (a bare bool), like a property that is missing.
bool hasNumber(IXmlProcessor::IXmlNode* node, const char* name)
{
    // A match of another type does not end the search, so a later property of the same name can
    // still count.
    for (uint32_t i = 0; i < node->getNumProperties(); ++i) {
        if (std::strcmp(node->getPropertyName(i), name) != 0)
            continue;
        const char* type = node->getPropertyType(i);
        if (std::strcmp(type, "integer") == 0 || std::strcmp(type, "string") == 0)
            return true;
    }
    return false;
}

} // namespace

cGraphLoader::cGraphLoader()
{
    classId = ClassID::GRAPH_LOADER;
}

cGraph* cGraphLoader::load(const char* path)
{
    cXmlProcessor xml;
    xml.parseFromFile(path);
    cGraph* graph = readGraph(xml.getRootNode());
    if (!graph)
        LOG_WRN(BASE, "Graph load failed from <%s>", path ? path : "");
    return graph;
}

cGraph* cGraphLoader::readGraph(IXmlProcessor::IXmlNode* root)
{
    if (!root)
        return nullptr;
    IXmlProcessor::IXmlNode* points = root->findChild("points");
    IXmlProcessor::IXmlNode* edges = root->findChild("edges");
    if (!points || !edges)
        return nullptr;

    // Created after both sections are known to exist, so the returns above have nothing to free.
    cGraph* graph = gKernel ? gKernel->create<cGraph>(ClassID::GRAPH) : nullptr;
    if (!graph)
        return nullptr;

    for (uint32_t c = 0; c < points->getNumChildren(); ++c) {
        IXmlProcessor::IXmlNode* point = points->getChild(c);
        if (!isElement(point, "point"))
            continue;
        glm::vec4 position(0.0f);
        if (IXmlProcessor::IXmlNode* positionNode = point->findChild("position"))
            position = glm::vec4(positionNode->getPropertyFloat("x"), positionNode->getPropertyFloat("y"),
                                 positionNode->getPropertyFloat("z"), 0.0f);
        const uint32_t index = graph->addNode(position);
        // The id is compared but not stored: points with ids 5 and 6 become nodes 0 and 1, and an
        // edge to 5 then fails against a count of 2.
        if (static_cast<int64_t>(index) != point->getPropertyInt("id"))
            LOG_WRN(BASE, "Order of the points in the graph is inconsistent. IDs should start from 0 increasing by 1.");
    }

    const uint32_t nNodes = graph->getNumNodes();
    // Counts edge elements, not children, so the logged number is the position among the edges.
    int32_t edgeIndex = 0;
    for (uint32_t c = 0; c < edges->getNumChildren(); ++c) {
        IXmlProcessor::IXmlNode* edge = edges->getChild(c);
        if (!isElement(edge, "edge"))
            continue;
        // A file cut inside an edge would otherwise link to point 0 without a word.
        if (!hasNumber(edge, "start") || !hasNumber(edge, "end")) {
            LOG_ERR(BASE, "Missing node ID in edge: %d", edgeIndex);
            delete graph;
            return nullptr;
        }
        // The cast turns -1 into 4294967295, so the single upper bound check below also rejects
        // negative ids.
        const uint32_t ids[2] = {static_cast<uint32_t>(edge->getPropertyInt("start")),
                                 static_cast<uint32_t>(edge->getPropertyInt("end"))};
        for (const uint32_t id : ids) {
            if (id >= nNodes) {
                LOG_ERR(BASE, "Invalid node ID: %u in edge: %d", id, edgeIndex);
                delete graph;
                return nullptr;
            }
        }
        graph->linkNodes(ids[0], ids[1]);
        ++edgeIndex;
    }
    return graph;
}

IBase* newGraphLoader()
{
    return new (std::nothrow) cGraphLoader();
}
