// The editor script's graph editing: one line object per level graph, coloured by the graph's
// kind, and one box instance of "/editor/box" per node, kept in step with the level's graphs.
#include "engine/application/editor/cEditorScript.h"

#include "engine/base/IAction.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cAction.h"
#include "engine/base/cActionQueue.h"
#include "engine/base/cGraph.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cSelectionList.h"
#include "engine/base/cTransform.h"
#include "engine/game/common/castleObjects.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/render/cRenderComponent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Uniform scale of a node box. It is used only when the box is first placed, so later passes leave
// the box's matrix alone.
constexpr float BOX_SCALE = 7.0f;
constexpr float CLICK_Z = 1.0f;

struct tGraphColour {
    const char* type;
    float r, g, b, a;
};
// The type is the text between the first and second '.' of a graph's name. A graph of a type not
// listed here keeps the colour its line object was created with.
const tGraphColour kGraphColours[] = {
    {"path", 1, 1, 0, 1}, {"water", 0, 0, 1, 1}, {"swamp", 0, 1, 0, 1}, {"wall", 1, 0, 0, 1}};

// The level's graph of exactly that name: the level's own look-up matches beginnings.
cGraph* graphNamed(ILevel* level, const char* name)
{
    // A null level or name ends the loop before its first pass, so callers may pass stmp->level
    // unchecked and get null back.
    for (uint32_t g = 0; level && name && g < level->getNumGraphs(); ++g)
        if (std::strcmp(level->getGraphName(g), name) == 0)
            return level->getGraph(name);
    return nullptr;
}

// Room for one more element in a malloc'd array. When realloc fails the old block is still valid
// and array still points to it, so nothing is lost. The elements are moved as raw bytes, so T must
// be a plain type such as a pointer.
template <class T> bool growByOne(T*& array, uint32_t count)
{
    auto* grown = static_cast<T*>(std::realloc(array, (count + 1u) * sizeof(T)));
    if (!grown)
        return false;
    array = grown;
    return true;
}

} // namespace

// Appends one entry to the three parallel arrays, where the same index means the same graph. The
// count is raised only once all three have grown and the line object exists, so an early return
// leaves the entries as they were.
void cEditorScript::addGraphGeometry(tEditorScriptData* stmp, const char* graphName)
{
    if (!graphName || !growByOne(stmp->graphNames, stmp->nGraphs) ||
        !growByOne(stmp->graphLineGeometries, stmp->nGraphs) || !growByOne(stmp->graphLineObjects, stmp->nGraphs))
        return;
    ILineGeometry* lines = nullptr;
    IObject* object = createLineObject("editorLine", 0.0f, stmp->graphLineGeometryWidth, stmp->renderTarget, &lines);
    if (!object)
        return;
    const uint32_t index = stmp->nGraphs++;
    // The entry owns its copy of the name, which removeGraphGeometry gives back with free.
    stmp->graphNames[index] = duplicateString(graphName);
    stmp->graphLineGeometries[index] = lines;
    stmp->graphLineObjects[index] = object;

    char type[64] = {};
    // The width 63 leaves room for the terminator in type. "graph.path.0003" is read as
    // "path.0003", then cut at the '.' to "path", which picks yellow.
    const int result = std::sscanf(graphName, "graph.%63s", type);
    KV_ASSERT(APPLICATION, result == 1);
    char* separator = std::strchr(type, '.');
    if (!KV_ASSERT(APPLICATION, separator != NULL))
        return;
    *separator = '\0';
    if (cRenderComponent* render = renderComponentOf(object))
        for (const tGraphColour& colour : kGraphColours)
            if (std::strcmp(type, colour.type) == 0)
                render->setColor(colour.r, colour.g, colour.b, colour.a);
}

// Removes by moving the last entry into the gap, so the order of entries changes and an index kept
// from before may name another graph. Removing the last entry just copies it onto itself.
void cEditorScript::removeGraphGeometry(tEditorScriptData* stmp, uint32_t graphId)
{
    if (graphId >= stmp->nGraphs)
        return;
    std::free(stmp->graphNames[graphId]);
    destroyOwnObject(stmp->graphLineObjects[graphId], stmp->renderTarget);
    const uint32_t last = --stmp->nGraphs;
    stmp->graphNames[graphId] = stmp->graphNames[last];
    stmp->graphLineGeometries[graphId] = stmp->graphLineGeometries[last];
    stmp->graphLineObjects[graphId] = stmp->graphLineObjects[last];
    // With no entries left the arrays are freed and set to null, from which growByOne can start
    // again, as realloc of null allocates.
    if (stmp->nGraphs == 0) {
        std::free(stmp->graphNames);
        std::free(stmp->graphLineGeometries);
        std::free(stmp->graphLineObjects);
        stmp->graphNames = nullptr;
        stmp->graphLineGeometries = nullptr;
        stmp->graphLineObjects = nullptr;
    }
}

// The position flows in two directions: a node that has a box takes the box's position, while a
// node without one gets a new box placed at the node.
void cEditorScript::synchronizeBoxesWithNodes(tEditorScriptData* stmp, const char* graphName, cGraph* graph)
{
    for (uint32_t i = 0; graph && i < graph->getNumNodes(); ++i) {
        IGraphNode* node = graph->getNodes()[i];
        if (IObject* box = cAction::boxOfNode(node)) {
            // Moving a box moves its node.
            const glm::vec4 position = cAction::worldMatrixOf(box)[3];
            node->setPosition(position.x, position.y, position.z);
            continue;
        }
        char name[260];
        // Node 3 of "graph.path.0002" gets "graphNode.graph.path.0002.0003". Other editor code
        // depends on this form: madeByTheGame looks for ".graph." to recognise a node box, and
        // linkObjects finds "graph.path" and the graph's number in it.
        std::snprintf(name, sizeof(name), "graphNode.%s.%04u", graphName, i);
        IObject* box = stmp->level ? stmp->level->duplicateInstanceAutoId(GRAPH_NODE_BOX, name) : nullptr;
        if (!KV_ASSERT(APPLICATION, box != NULL))
            continue;
        // The node's user data is a heap cell holding the box pointer, not the box pointer itself.
        auto* cell = static_cast<IObject**>(std::malloc(sizeof(IObject*)));
        if (cell) {
            *cell = box;
            node->setUserData(cell);
        }
        glm::vec4 position;
        node->getPosition(position);
        // This puts the scale on the whole diagonal, the last element included. Replacing the
        // fourth column sets the position and brings w back to 1.
        glm::mat4 matrix(BOX_SCALE);
        matrix[3] = glm::vec4(glm::vec3(position), 1.0f);
        cAction::placeObject(box, matrix);
    }
}

// Brings the line objects and boxes in step with the level: adds entries for new graphs, drops
// those whose graph is gone, then redraws the lines of the rest from scratch.
void cEditorScript::updateGraphs(tEditorScriptData* stmp)
{
    ILevel* level = stmp->level;
    if (!level)
        return;
    // Names are compared only when the counts differ. An entry added in this loop counts as known
    // for the graphs after it, so a repeated name gets one line object.
    if (level->getNumGraphs() != stmp->nGraphs)
        for (uint32_t g = 0; g < level->getNumGraphs(); ++g) {
            const char* name = level->getGraphName(g);
            bool known = false;
            for (uint32_t i = 0; i < stmp->nGraphs && !known; ++i)
                known = std::strcmp(stmp->graphNames[i], name) == 0;
            if (!known)
                addGraphGeometry(stmp, name);
        }
    for (uint32_t i = 0; i < stmp->nGraphs;) {
        cGraph* graph = graphNamed(level, stmp->graphNames[i]);
        if (!graph) {
            // The last entry moves into this place and is handled next.
            removeGraphGeometry(stmp, i);
            continue;
        }
        ILineGeometry* lines = stmp->graphLineGeometries[i];
        lines->clearLines();
        // Must come before the lines are drawn: it moves the nodes to their boxes, and the lines
        // are built from the node positions.
        synchronizeBoxesWithNodes(stmp, stmp->graphNames[i], graph);
        for (uint32_t n = 0; n < graph->getNumNodes(); ++n) {
            IGraphNode* node = graph->getNodes()[n];
            glm::vec4 p;
            node->getPosition(p);
            p.w = 1.0f;
            for (uint32_t l = 0; l < node->getNumLinks(); ++l) {
                glm::vec4 g;
                node->getLinks()[l]->getPosition(g);
                g.w = 1.0f;
                lines->addLine(p, g);
                const glm::vec3 along = glm::vec3(g) - glm::vec3(p);
                // A link between two nodes at the same place has no direction, and normalizing a
                // zero vector would give invalid coordinates for the arrow.
                if (!stmp->isGraphLineArrowsEnabled || glm::length(along) <= 0.0f)
                    continue;
                const glm::vec3 d = glm::normalize(along);
                // The link's direction turned a quarter in the xy plane, to spread the arrow head.
                // For a link along x ending at (100, 0, 0), d is (1, 0, 0) and m is (0, 1, 0), so
                // the strokes run from the tip to (90, -2.5, 0) and (90, 2.5, 0).
                const glm::vec3 m(-d.y, d.x, 0.0f);
                lines->addLine(g, glm::vec4(glm::vec3(g) - 10.0f * d - 2.5f * m, 1.0f));
                lines->addLine(g, glm::vec4(glm::vec3(g) - 10.0f * d + 2.5f * m, 1.0f));
            }
        }
        ++i;
    }
}

// Boxes are reached through the level's nodes, as the entries hold only the line objects. A node
// that has no box yet is passed over.
void cEditorScript::showGraphs(tEditorScriptData* stmp)
{
    ILevel* level = stmp->level;
    for (uint32_t i = 0; level && i < stmp->nGraphs; ++i) {
        level->showObject(stmp->graphLineObjects[i]);
        cGraph* graph = graphNamed(level, stmp->graphNames[i]);
        for (uint32_t n = 0; graph && n < graph->getNumNodes(); ++n)
            if (IObject* box = cAction::boxOfNode(graph->getNodes()[n]))
                level->showObject(box);
    }
}

// Only visibility changes: entries, line objects and boxes stay, so showGraphs can bring them back
// without rebuilding.
void cEditorScript::hideGraphs(tEditorScriptData* stmp)
{
    ILevel* level = stmp->level;
    for (uint32_t i = 0; level && i < stmp->nGraphs; ++i) {
        level->hideObject(stmp->graphLineObjects[i]);
        cGraph* graph = graphNamed(level, stmp->graphNames[i]);
        for (uint32_t n = 0; graph && n < graph->getNumNodes(); ++n)
            if (IObject* box = cAction::boxOfNode(graph->getNodes()[n]))
                level->hideObject(box);
    }
}

void cEditorScript::stepGraphInput(tEditorScriptData* stmp)
{
    // The order of the keys must be that of graphTypeNames, as the index becomes graphType.
    const float* keys[cEditorScriptNativeStruct::NUM_GRAPH_TYPES] = {&stmp->key1, &stmp->key2, &stmp->key3,
                                                                      &stmp->key4};
    bool chosen = false;
    // With several keys down the last one wins: key1 and key3 together give type 2.
    for (int8_t type = 0; type < cEditorScriptNativeStruct::NUM_GRAPH_TYPES; ++type)
        if (*keys[type] != 0.0f) {
            stmp->graphType = type;
            chosen = true;
            LOG_DBG(APPLICATION, 0, "Graph type: %s", cEditorScriptNativeStruct::graphTypeNames[type]);
        }
    // The type is that of new graphs; a click with a node selected adds to the node's graph.
    cSelectionList* selection = kernelSingleton<cSelectionList>(ClassID::SELECTION_LIST);
    std::string graph;
    // Goes on only if a type was chosen in this step and the first selected object is a node box;
    // the rest merely explains why the new type will not apply to the next click.
    if (!chosen || !selection || !cAction::graphNameOfBox(selection->getSelectedObject(0) ?
                                                            selection->getSelectedObject(0)->getObjectName() : nullptr,
                                                        graph))
        return;
    // The closing '.' makes the comparison cover the whole type, not just its beginning.
    const std::string type = std::string("graph.") + cEditorScriptNativeStruct::graphTypeNames[stmp->graphType] + ".";
    if (graph.compare(0, type.size(), type) != 0)
        LOG_MSG(APPLICATION,
                "A node of <%s> is selected: a click on empty ground adds a node to that graph. To start a %s graph, "
                "leave the node first (Ctrl+click it), then click on empty ground.",
                graph.c_str(), cEditorScriptNativeStruct::graphTypeNames[stmp->graphType]);
}

// Finds which graph and node two boxes stand for. The graph numbers index the script's own arrays,
// not the level's graphs, and -1 means the object is no node's box. Either object may be null.
void cEditorScript::findGraphNodes(tEditorScriptData* stmp, IObject* first, IObject* second, int32_t* firstGraph,
                                   int32_t* firstNode, int32_t* secondGraph, int32_t* secondNode)
{
    *firstGraph = *firstNode = *secondGraph = *secondNode = -1;
    for (uint32_t i = 0; i < stmp->nGraphs; ++i) {
        cGraph* graph = graphNamed(stmp->level, stmp->graphNames[i]);
        for (uint32_t n = 0; graph && n < graph->getNumNodes(); ++n) {
            IObject* box = cAction::boxOfNode(graph->getNodes()[n]);
            if (!box)
                continue;
            if (box == first) {
                *firstGraph = static_cast<int32_t>(i);
                *firstNode = static_cast<int32_t>(n);
            }
            if (box == second) {
                *secondGraph = static_cast<int32_t>(i);
                *secondNode = static_cast<int32_t>(n);
            }
            // A null object counts as found, so the search stops as soon as the boxes really asked
            // for are known.
            if ((!first || *firstNode != -1) && (!second || *secondNode != -1))
                return;
        }
    }
}

// A click on a node's box selects it. Any other click adds a node: to the graph of the first
// selected object if that is a node, else as the start of a new graph of the current type.
void cEditorScript::graphLeftClick(tEditorScriptData* stmp, IObject* clicked)
{
    cSelectionList* selection = kernelSingleton<cSelectionList>(ClassID::SELECTION_LIST);
    cActionQueue* queue = kernelSingleton<cActionQueue>(ClassID::ACTION_QUEUE);
    if (!selection || !queue || !stmp->level)
        return;
    glm::vec4 point = worldPointUnderMouse(stmp);
    // Nodes made by clicks all start at the same height, whatever the mouse point's own z.
    point.z = CLICK_Z;
    int32_t selectedGraph, selectedNode, clickedGraph, clickedNode;
    findGraphNodes(stmp, selection->getSelectedObject(0), clicked, &selectedGraph, &selectedNode, &clickedGraph,
                   &clickedNode);
    if (clicked && clickedNode != -1) {
        selectObject(stmp, clicked);
    } else if (selectedNode == -1) {
        if (!KV_ASSERT_AS(APPLICATION, stmp->graphType >= 0 && stmp->graphType < cEditorScriptNativeStruct::NUM_GRAPH_TYPES,
                          "stmp->graphType < cEditorScriptNativeStruct::NUM_GRAPH_TYPES"))
            stmp->graphType = 0;
        char name[64];
        // Takes the lowest free number of the type: with "graph.path.0000" and "graph.path.0001"
        // in the level, the new graph is "graph.path.0002".
        for (uint32_t counter = 0; counter < 10000; ++counter) {
            std::snprintf(name, sizeof(name), "graph.%s.%04u",
                          cEditorScriptNativeStruct::graphTypeNames[stmp->graphType], counter);
            if (!graphNamed(stmp->level, name))
                break;
        }
        if (auto* action = kernelNew<IAction>(ClassID::ACTION)) {
            action->addGraph(selection, stmp->level, name, point);
            queue->push(action);
        }
    } else if (auto* action = kernelNew<IAction>(ClassID::ACTION)) {
        action->addGraphNode(selection, stmp->level, stmp->graphNames[selectedGraph], point);
        queue->push(action);
    }
    // Gives a new graph its line object and a new node its box at once.
    updateGraphs(stmp);
}

// Links the selection with the clicked node, through an action that is queued only if the link was
// made.
void cEditorScript::graphRightClick(tEditorScriptData* stmp, IObject* clicked)
{
    if (!clicked)
        return;
    int32_t unusedGraph, unusedNode, clickedGraph, clickedNode;
    findGraphNodes(stmp, nullptr, clicked, &unusedGraph, &unusedNode, &clickedGraph, &clickedNode);
    // An object that is no node's box leaves clickedGraph at -1, which must not reach the index
    // into graphNames below.
    if (!KV_ASSERT_AS(APPLICATION, clickedGraph >= 0 && static_cast<uint32_t>(clickedGraph) < stmp->nGraphs,
                      "clickedGraphId < stmp->nGraphs"))
        return;
    cSelectionList* selection = kernelSingleton<cSelectionList>(ClassID::SELECTION_LIST);
    cActionQueue* queue = kernelSingleton<cActionQueue>(ClassID::ACTION_QUEUE);
    auto* action = kernelNew<IAction>(ClassID::ACTION);
    if (!action || !selection || !queue)
        return;
    if (action->link(selection, stmp->level, stmp->graphNames[clickedGraph], static_cast<uint32_t>(clickedNode))) {
        queue->push(action);
        updateGraphs(stmp);
    } else {
        // An action that was not pushed still belongs to this method, so it is released here; a
        // pushed one is left to the queue.
        releaseObject(action);
    }
}
