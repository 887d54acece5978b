/*
 * Carries out one editing command on a level and keeps what is needed to take it back and repeat
 * it. The command method sets the type and fills the records; undo and redo then switch on that
 * type and work from the same records. Objects are recorded by instance id, since undo and redo
 * delete objects and make them again under the old id, so pointers would not last. A graph node is
 * shown by a box object, found through the node's user data, and node links are likewise kept as
 * box ids. Graph merges are recorded apart.
 */
#include "engine/base/cAction.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IScriptSystem.h"
#include "engine/base/cGraph.h"
#include "engine/base/cLevel.h"
#include "engine/base/cSelectionList.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

glm::vec4 centreOf(cSelectionList* selection)
{
    glm::vec4 centre(0.0f);
    if (selection)
        selection->getCenter(&centre.x);
    return centre;
}

// Row 3 holds the translation. w is forced to 1, so a step with w 0 can be added and the sum is
// still a point.
glm::vec4 positionOf(const glm::mat4& matrix)
{
    return glm::vec4(glm::vec3(matrix[3]), 1.0f);
}

// The name up to its first '(' (the whole name without one).
std::string nameBeforeParenthesis(const char* name)
{
    if (!name)
        return std::string();
    const char* parenthesis = std::strchr(name, '(');
    return parenthesis ? std::string(name, parenthesis) : std::string(name);
}

// The matrix turned by the rotation about the pivot, in world space.
glm::mat4 rotatedAbout(const glm::mat4& matrix, const glm::mat3& rotation, const glm::vec3& pivot)
{
    glm::mat4 turned = matrix;
    for (int row = 0; row < 3; ++row)
        turned[row] = glm::vec4(rotation * glm::vec3(matrix[row]), matrix[row].w);
    // The position turns around the pivot, not the origin: with a quarter turn from x to y and
    // pivot (1,0,0), the point (3,0,0) becomes (2,0,0) relative to the pivot, turns to (0,2,0) and
    // ends at (1,2,0).
    turned[3] = glm::vec4(rotation * (glm::vec3(matrix[3]) - pivot) + pivot, matrix[3].w);
    return turned;
}

// The object file inside the name's last parentheses, without them.
std::string fileOfName(const char* name)
{
    // The last '(' counts, so "flag.0007(flag)" gives "flag". A name without a parenthesis gives
    // an empty text.
    const char* open = name ? std::strrchr(name, '(') : nullptr;
    if (!open)
        return std::string();
    std::string file(open + 1);
    if (!file.empty() && file.back() == ')')
        file.pop_back();
    return file;
}

// An object file name as the level names its template: without ".kvo" or ".kvb".
std::string templateOfFile(const char* fileName)
{
    std::string name = fileName ? fileName : "";
    // Case does not matter: "flag.KVO" becomes "flag". The length must exceed 4, so a name that is
    // nothing but the extension stays as it is.
    if (name.size() > 4 && (strcasecmp(name.c_str() + name.size() - 4, ".kvo") == 0 ||
                            strcasecmp(name.c_str() + name.size() - 4, ".kvb") == 0))
        name.resize(name.size() - 4);
    return name;
}

// Looks at the links going out of a, so the direction counts: a link from b to a is not found.
// Callers that want either direction ask twice.
bool isLinked(IGraphNode* a, IGraphNode* b)
{
    IGraphNode** links = a->getLinks();
    for (uint32_t i = 0; i < a->getNumLinks(); ++i)
        if (links[i] == b)
            return true;
    return false;
}

} // namespace

cAction::cAction()
{
    classId = ClassID::ACTION;
}

cAction::~cAction() = default;

IBase* newAction()
{
    // Answers NULL instead of throwing when memory runs out.
    return new (std::nothrow) cAction();
}

// ---- helpers --------------------------------------------------------------------------------

void cAction::parseObjectName(const char* objectName, std::string& namePart, std::string& fileName)
{
    namePart.clear();
    fileName.clear();
    if (!objectName)
        return;
    // The name ends at the first '-' or '(', while the file starts after the last '('.
    // "rock-2(stone)" gives the name "rock" and the file "stone". With neither character the whole
    // text becomes the name, after an assertion message.
    const size_t length = std::strcspn(objectName, "-(");
    if (objectName[length] == '\0')
        LOG_ASSERT_TEXT(BASE, "i < objLen");
    namePart.assign(objectName, length);
    const char* fileNameBegin = std::strrchr(objectName, '(');
    if (!KV_ASSERT(BASE, fileNameBegin != NULL))
        return;
    const size_t fileLength = std::strlen(fileNameBegin + 1);
    // The last character is dropped as the closing parenthesis. An empty rest stays empty, which
    // keeps the length from going below zero.
    fileName.assign(fileNameBegin + 1, fileLength > 0 ? fileLength - 1 : 0);
}

bool cAction::graphNameOfBox(const char* objectName, std::string& name)
{
    static constexpr char PREFIX[] = "graphNode.";
    if (!objectName || std::strncmp(objectName, PREFIX, sizeof(PREFIX) - 1) != 0)
        return false;
    // The file part is cut off first, so that a dot in it is not taken for the one before the node
    // number. "graphNode.graph.path.0001.0003(box)" leaves "graph.path.0001.0003" and then the
    // graph name "graph.path.0001". On failure name is left untouched.
    const std::string part = nameBeforeParenthesis(objectName + sizeof(PREFIX) - 1);
    const size_t dot = part.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    name = part.substr(0, dot);
    return true;
}

IObject* cAction::boxOfNode(IGraphNode* node)
{
    // The user data is a separately allocated cell that holds the box pointer, as
    // addGraphNodeHelper sets it up. A node without a cell has no box, and the answer is NULL.
    void* cell = node ? node->getUserData() : nullptr;
    return cell ? *static_cast<IObject**>(cell) : nullptr;
}

glm::mat4 cAction::worldMatrixOf(IObject* object)
{
    alignas(16) float values[16];
    glm::mat4 matrix(1.0f);
    cTransform* transform = object ? object->getTransform() : nullptr;
    if (!transform)
        return matrix;
    // Registering writes the current value at once.
    transform->registerUpdatePointer(values, cTransform::UPDATE_WORLD_MATRIX);
    // The buffer is a local array: it must be taken off the transform before this method returns,
    // or later updates would write into a dead stack frame.
    transform->unRegisterUpdatePointer(values);
    std::memcpy(&matrix[0][0], values, sizeof(values));
    return matrix;
}

void cAction::placeObject(IObject* object, const glm::mat4& matrix)
{
    cTransform* transform = object ? object->getTransform() : nullptr;
    if (!transform)
        return;
    // The rotation rows carry the scale too, so an object recorded with worldMatrixOf comes back
    // in its size as well. Without an object or transform nothing happens, which lets callers pass
    // the result of a failed lookup.
    const glm::vec4 rows[3] = {matrix[0], matrix[1], matrix[2]};
    transform->setRotationMatrix(rows);
    transform->setPosition(matrix[3]);
}

IObject* cAction::objectById(int32_t instanceId)
{
    // Records use -1 for "no object", and it is answered with NULL without asking the level.
    return level && instanceId != -1 ? level->getObjectByInstanceId(instanceId) : nullptr;
}

void cAction::selectOnly(IObject* object)
{
    if (!selectionList)
        return;
    selectionList->clear();
    selectionList->addObject(object);
}

void cAction::initScript(IObject* object)
{
    // Does nothing when the object has no script, or while there is no kernel or script system, so
    // it can be called for plain objects too.
    auto* script = object ? dynamic_cast<IScriptComponent*>(object->getComponent(IObject::SCRIPT_COMPONENT_SLOT))
                          : nullptr;
    auto* system = gKernel ? gKernel->getInstance<IScriptSystem>(ClassID::SCRIPT_SYSTEM) : nullptr;
    if (script && system)
        system->initScriptComponent(script);
}

void cAction::recordPreviousSelection()
{
    previouslySelectedIds.clear();
    for (uint16_t i = 0; selectionList && i < selectionList->getNumSelectedObjects(); ++i)
        if (IObject* object = selectionList->getSelectedObject(i))
            previouslySelectedIds.push_back(object->getInstanceId());
    // Set for an empty selection as well: select tells its first call from the later ones by this
    // flag.
    previousSelectionRecorded = true;
}

void cAction::restorePreviousSelection()
{
    if (!selectionList)
        return;
    selectionList->clear();
    // The ids are looked up now, so an object deleted and made again under its id since the
    // recording is selected in its new form.
    for (int32_t id : previouslySelectedIds)
        selectionList->addObject(objectById(id));
}

void cAction::recordSelectedObjects()
{
    // Starts from an empty list, so the records match the selection of this moment. They hold the
    // state before the change and must be taken before the first object is moved.
    instances.clear();
    for (uint16_t i = 0; selectionList && i < selectionList->getNumSelectedObjects(); ++i) {
        IObject* object = selectionList->getSelectedObject(i);
        tInstanceData record;
        record.instanceId = object->getInstanceId();
        record.matrix = worldMatrixOf(object);
        recordPlacement(object, record);
        instances.push_back(record);
    }
}

void cAction::recordPlacement(IObject* object, tInstanceData& record)
{
    // placed has a meaning only when hasPlaced is true. The list index comes from cLevel; with
    // another kind of level it is -1, and restorePlacement then leaves the order alone.
    record.hasPlaced = level && object && level->getPlacedFrame(object, &record.placed[0][0]);
    record.group = level && object ? level->getInstanceGroup(object) : -1;
    auto* levelObject = dynamic_cast<cLevel*>(level);
    record.index = levelObject ? levelObject->getInstanceIndex(object) : -1;
}

void cAction::restorePlacement(IObject* object, const tInstanceData& record)
{
    if (!level || !object)
        return;
    if (record.hasPlaced)
        level->setPlacedFrame(object, &record.placed[0][0]);
    level->setInstanceGroup(object, record.group);
    // Puts the object back at its old position in the level's list. An object made again would
    // otherwise stay where its creation put it.
    if (auto* levelObject = dynamic_cast<cLevel*>(level); levelObject && record.index >= 0)
        levelObject->moveInstance(object, static_cast<uint32_t>(record.index));
}

cGraph* cAction::findNodeOfBox(IObject* box, uint32_t* index, std::string* name)
{
    if (!box || !level)
        return nullptr;
    // Goes through the nodes of the graphs one after another and compares box pointers. index and
    // name are written on a hit, and either may be NULL. The index holds until nodes are added,
    // removed or merged, so callers look it up again after such a step.
    for (uint32_t g = 0; g < level->getNumGraphs(); ++g) {
        const char* candidateName = level->getGraphName(g);
        cGraph* graph = candidateName ? level->getGraph(candidateName) : nullptr;
        for (uint32_t n = 0; graph && n < graph->getNumNodes(); ++n)
            if (boxOfNode(graph->getNodes()[n]) == box) {
                if (index)
                    *index = n;
                if (name)
                    *name = candidateName;
                return graph;
            }
    }
    return nullptr;
}

// ---- move and rotate ------------------------------------------------------------------------

void cAction::move(cSelectionList* selection, ILevel* targetLevel, const glm::vec4& target)
{
    selectionList = selection;
    level = targetLevel;
    // A drag calls this many times on the same action. The first call records the starting places,
    // later ones merely set a new target, so one undo leads back to where the drag began.
    if (type == NONE) {
        type = MOVE;
        recordSelectedObjects();
    }
    vector = target;
    applyMove();
}

void cAction::applyMove()
{
    // Worked out once, before an object moves, so that the whole selection takes the same step and
    // keeps its shape. With the centre at (2,0) and the target (5,1), the objects move by (3,1).
    // The centre comes from the current selection, so redo needs the recorded objects selected.
    const glm::vec4 offset = vector - centreOf(selectionList);
    for (const tInstanceData& record : instances) {
        IObject* object = objectById(record.instanceId);
        if (!object)
            continue;
        const glm::vec4 step(glm::vec3(offset), 0.0f);
        object->getTransform()->setPosition(positionOf(worldMatrixOf(object)) + step);
        // The placed frame moves as far: where a script stands the object at run time (its depth
        // among the others, say) stays the script's own.
        glm::mat4 placed;
        if (level->getPlacedFrame(object, &placed[0][0])) {
            placed[3] += step;
            level->setPlacedFrame(object, &placed[0][0]);
        }
    }
}

void cAction::rotate(cSelectionList* selection, ILevel* targetLevel, const glm::vec4* rows)
{
    selectionList = selection;
    level = targetLevel;
    // The first call records the start and fixes the pivot at the centre of the selection. Later
    // calls add to the rotation but keep that pivot: two calls of 10 degrees leave 20 degrees from
    // the recorded start. NULL rows add no turn.
    if (type == NONE) {
        type = ROTATE;
        recordSelectedObjects();
        rotation = glm::mat3(1.0f);
        vector = centreOf(selectionList);
    }
    if (rows) {
        // Rows of the row-vector convention are glm's columns: the product turns round.
        const glm::mat3 step{glm::vec3(rows[0]), glm::vec3(rows[1]), glm::vec3(rows[2])};
        // The new step stands on the left, so it acts after the turns gathered so far.
        rotation = step * rotation;
    }
    applyRotation();
}

void cAction::applyRotation()
{
    const glm::vec3 pivot(vector);
    for (const tInstanceData& record : instances) {
        IObject* object = objectById(record.instanceId);
        if (!object)
            continue;
        // From the recorded matrix each time: many small steps do not drift.
        placeObject(object, rotatedAbout(record.matrix, rotation, pivot));
        // The placed frame turns about the same pivot, from its own recorded value. Objects that
        // had none are not given one here.
        if (record.hasPlaced) {
            const glm::mat4 placed = rotatedAbout(record.placed, rotation, pivot);
            level->setPlacedFrame(object, &placed[0][0]);
        }
    }
}

// ---- selection ------------------------------------------------------------------------------

void cAction::select(cSelectionList* selection, ILevel* targetLevel)
{
    // Called before and after the selection changes. The first call keeps the old ids for undo; a
    // later call keeps the new ids for redo.
    selectionList = selection;
    level = targetLevel;
    // The first call is told by the type, not by the count: an empty selection before the
    // click records no ids either.
    if (!previousSelectionRecorded) {
        type = SELECT;
        recordPreviousSelection();
        return;
    }
    // A repeated call replaces the ids, so redo brings back the selection of the last call.
    instances.clear();
    for (uint16_t i = 0; selection && i < selection->getNumSelectedObjects(); ++i) {
        tInstanceData record;
        record.instanceId = selection->getSelectedObject(i)->getInstanceId();
        instances.push_back(record);
    }
}

// ---- insert, delete, duplicate ---------------------------------------------------------------

IObject* cAction::insertObjectHelper(int32_t instanceId, const char* fileName, const char* name,
                                     const glm::vec4& position)
{
    if (!level)
        return nullptr;
    // The file must name a template the level can supply; -1 means it has none, and object then
    // stays NULL for the assertion below. An instance id of -1 asks for a fresh id. Undo and redo
    // pass the recorded id instead, so that the records of this action find the new object.
    const int32_t templateKey = level->getObject(fileName);
    IObject* object = nullptr;
    if (templateKey != -1)
        object = instanceId == -1 ? level->createInstanceAutoId(templateKey, name, 0, nullptr)
                                  : level->createInstanceWithId(templateKey, name ? name : "",
                                                                static_cast<uint32_t>(instanceId), 0, nullptr);
    if (!KV_ASSERT(BASE, object != NULL))
        return nullptr;
    object->getTransform()->setPosition(position);
    // Placed by the editor: part of the level when it is saved (a node box is the editor's own).
    if (std::strcmp(fileName ? fileName : "", GRAPH_NODE_BOX_FILE) != 0) {
        const glm::mat4 placed = worldMatrixOf(object);
        level->setPlacedFrame(object, &placed[0][0]);
    }
    // Selecting writes the place into the script's start values.
    if (selectionList) {
        // The object is taken out again at once: whether it ends up selected is for the caller to
        // decide.
        selectionList->addObject(object);
        selectionList->removeObject(object);
    }
    return object;
}

void cAction::insertObject(ILevel* targetLevel, const char* fileName, const char* name, const glm::vec4& position)
{
    level = targetLevel;
    type = INSERT_OBJECT;
    // This command gets no selection from its caller, so the kernel's list is used unless one was
    // set before. undo needs it to drop the object from the selection before deleting it.
    if (!selectionList && gKernel)
        selectionList = gKernel->getInstance<cSelectionList>(ClassID::SELECTION_LIST);
    // A new object stands with the level's other objects of its file: at their depth and in
    // their group (a flag the level's rules count among the flags).
    glm::vec4 at = position;
    int32_t group = defaultGroup;
    if (auto* levelObject = dynamic_cast<cLevel*>(level)) {
        const std::string file = templateOfFile(fileName);
        // The first placed object of the same file decides. For a position of (4,2,0) and such an
        // object placed at z -3, the new one goes to (4,2,-3) and into that object's group.
        // Without one, the given depth and the default group hold.
        for (uint32_t i = 0; i < levelObject->getNumInstances(); ++i) {
            IObject* other = levelObject->getInstance(i);
            glm::mat4 placed;
            if (strcasecmp(fileOfName(other->getObjectName()).c_str(), file.c_str()) != 0 ||
                !level->getPlacedFrame(other, &placed[0][0]))
                continue;
            at.z = placed[3].z;
            group = level->getInstanceGroup(other);
            break;
        }
    }
    IObject* object = insertObjectHelper(-1, fileName, name, at);
    if (!object)
        return;
    level->setInstanceGroup(object, group);
    // The parameter is written before the script is started, so that the script finds the value
    // there when it begins.
    applyStartParameter(object);
    initScript(object);
    tInstanceData record;
    record.instanceId = object->getInstanceId();
    record.fileName = fileName ? fileName : "";
    // When the level chose the name, it is read back from the object, so that redo can make the
    // object again under the same name.
    record.name = name ? std::string(name) : nameBeforeParenthesis(object->getObjectName());
    record.matrix = worldMatrixOf(object);
    // Taken after the group was set, because redo restores the group from this record.
    recordPlacement(object, record);
    instances.push_back(record);
}

void cAction::setStartParameter(const char* name, IObject* value)
{
    // Has to come before insertObject, which writes the value into the new object's script. The
    // value is kept as an id, so that redo looks the object up afresh; NULL is kept as -1.
    startParameterName = name ? name : "";
    startParameterId = value ? value->getInstanceId() : -1;
}

void cAction::applyStartParameter(IObject* object)
{
    auto* script = object && !startParameterName.empty()
                       ? dynamic_cast<IScriptComponent*>(object->getComponent(IObject::SCRIPT_COMPONENT_SLOT))
                       : nullptr;
    IScriptEnvironment* environment = script ? script->getEnvironment() : nullptr;
    void* parameter = environment ? environment->getParameter(startParameterName.c_str()) : nullptr;
    IObject* value = objectById(startParameterId);
    // The size test keeps the write inside the parameter: a smaller one is left alone. memcpy
    // makes no demand on the alignment of the address. An id that finds no object writes NULL.
    if (parameter && environment->getParameterSize(startParameterName.c_str()) >= sizeof(IObject*))
        std::memcpy(parameter, &value, sizeof(IObject*));
}

void cAction::deleteObjects(cSelectionList* selection, ILevel* targetLevel)
{
    selectionList = selection;
    level = targetLevel;
    type = DELETE_OBJECTS;
    // Taken first, because the loop below empties the selection.
    recordPreviousSelection();
    while (selection && selection->getNumSelectedObjects() > 0) {
        IObject* object = selection->getSelectedObject(0);
        // Taken out before it is deleted, so that the list keeps no pointer to a dead object. It
        // also makes index 0 the next object and ends the loop.
        selection->removeObject(object);
        tInstanceData record;
        record.instanceId = object->getInstanceId();
        parseObjectName(object->getObjectName(), record.name, record.fileName);
        record.matrix = worldMatrixOf(object);
        // The list index is that of this moment, with the earlier objects of the loop already
        // gone. undo therefore has to restore in reverse order.
        recordPlacement(object, record);
        std::string boxGraph;
        // The name alone is not enough: the object must also be the box of an existing node.
        // Otherwise it is deleted as a plain object.
        const bool isNode = record.name.find(".graph.") != std::string::npos &&
                            graphNameOfBox(object->getObjectName(), boxGraph) && findNodeOfBox(object, nullptr, nullptr);
        if (isNode) {
            // Each node keeps its own graph, so nodes of several graphs go back where they were.
            record.newName = boxGraph;
            graphName = boxGraph;
            // Must come before the removal, while the node still has its links. A link between two
            // deleted nodes is saved with the one that goes first: for A to B with A first, A
            // saves B, and B then has nothing left to save.
            saveGraphNodeRestoreData(object, boxGraph.c_str());
            instances.push_back(record);
            // false, because restoring the selection here would refill the list that the loop is
            // emptying.
            removeGraphNodeHelper(boxGraph.c_str(), record.instanceId, false);
        } else {
            instances.push_back(record);
            level->deleteInstance(object);
        }
    }
}

IObject* cAction::duplicateInstanceHelper(const char* name, const char* fileName, IObject* original,
                                          int32_t instanceId, const glm::vec4& position, const glm::vec4& centre,
                                          bool relative)
{
    if (!KV_ASSERT_AS(BASE, original != NULL, "originalObject != NULL"))
        return nullptr;
    if (!KV_ASSERT(BASE, fileName != NULL) || !level)
        return nullptr;
    // -1 lets the level give out the id; another value makes the copy under that id.
    IObject* object = instanceId == -1 ? level->duplicateInstanceAutoId(fileName, name)
                                       : level->duplicateInstanceWithId(fileName, name ? name : "",
                                                                        static_cast<uint32_t>(instanceId));
    if (!KV_ASSERT(BASE, object != NULL))
        return nullptr;
    // The copy starts from the original as placed (its turn and its depth), not from where the
    // original's script has moved it; the group's shape moves across the view, in x and y.
    glm::mat4 matrix(1.0f);
    if (!level->getPlacedFrame(original, &matrix[0][0]))
        matrix = worldMatrixOf(original);
    // Relative copies keep their distance from the centre: originals at x 1 and 3 have the centre
    // 2, so with the target 10 the copies stand at 9 and 11. z stays that of the original.
    // Otherwise the copy goes exactly to the given position.
    matrix[3] = relative ? positionOf(matrix) + glm::vec4(position.x - centre.x, position.y - centre.y, 0.0f, 0.0f)
                         : glm::vec4(glm::vec3(position), 1.0f);
    placeObject(object, matrix);
    level->setPlacedFrame(object, &matrix[0][0]);
    level->setInstanceGroup(object, level->getInstanceGroup(original));
    return object;
}

std::string cAction::copyName(IObject* original)
{
    const std::string name = nameBeforeParenthesis(original ? original->getObjectName() : nullptr);
    const size_t dot = name.rfind('.');
    auto* levelObject = dynamic_cast<cLevel*>(level);
    // Applies to names that end in a dot and digits: "flag.0007" asks for the next unique name of
    // "flag". "flag", "flag.red" and "flag." give an empty text, and duplicateInstances then
    // leaves the naming to the level.
    if (!levelObject || dot == std::string::npos || dot == 0 || dot + 1 == name.size() ||
        name.find_first_not_of("0123456789", dot + 1) != std::string::npos)
        return std::string();
    char unique[cLevel::UNIQUE_NAME_LENGTH];
    return levelObject->getNextUniqueInstanceName(name.substr(0, dot).c_str(), unique) ? std::string(unique)
                                                                                    : std::string();
}

void cAction::duplicateInstances(cSelectionList* selection, ILevel* targetLevel, const glm::vec4& target)
{
    selectionList = selection;
    level = targetLevel;
    type = DUPLICATE_INSTANCES;
    recordPreviousSelection();
    const glm::vec4 centre = centreOf(selection);
    // The pointers are collected before anything is copied, because adding node boxes puts objects
    // into the selection and takes them out again. Boxes of graph nodes go separately, since they
    // need a node in a graph behind them.
    std::vector<IObject*> originals;
    std::vector<IObject*> nodeBoxes;
    for (uint16_t i = 0; selection && i < selection->getNumSelectedObjects(); ++i) {
        IObject* original = selection->getSelectedObject(i);
        std::string boxGraph;
        if (graphNameOfBox(original->getObjectName(), boxGraph) && findNodeOfBox(original, nullptr, nullptr))
            nodeBoxes.push_back(original);
        else
            originals.push_back(original);
    }
    for (IObject* original : originals) {
        const char* name = original->getObjectName();
        const char* open = name ? std::strchr(name, '(') : nullptr;
        const size_t length = name ? std::strlen(name) : 0;
        // Takes the text between the first '(' and the last character: "flag.0007(flag)" gives
        // "flag".
        const std::string fileName = open && length > 0 ? std::string(open + 1, name + length - 1) : std::string();
        const std::string newName = copyName(original);
        IObject* copy = duplicateInstanceHelper(newName.empty() ? nullptr : newName.c_str(), fileName.c_str(),
                                                original, -1, target, centre, true);
        if (!copy)
            continue;
        tInstanceData record;
        record.fileName = fileName;
        record.instanceId = copy->getInstanceId();
        record.name = nameBeforeParenthesis(copy->getObjectName());
        record.matrix = worldMatrixOf(copy);
        recordPlacement(copy, record);
        instances.push_back(record);
    }
    // z and w of the offset are 0, so copied nodes keep their depth and stay points.
    duplicateGraphNodes(nodeBoxes, glm::vec4(target.x - centre.x, target.y - centre.y, 0.0f, 0.0f));
    reselectAndRestartScripts();
}

void cAction::duplicateGraphNodes(const std::vector<IObject*>& boxes, const glm::vec4& offset)
{
    // A copied node joins its original's graph (a copied path corner is another corner of the
    // same path); links between copied nodes are copied with them.
    std::vector<std::pair<IObject*, int32_t>> copies;
    for (IObject* original : boxes) {
        uint32_t index = 0;
        std::string nodeGraph;
        cGraph* graph = findNodeOfBox(original, &index, &nodeGraph);
        if (!graph)
            continue;
        glm::vec4 position;
        graph->getNodes()[index]->getPosition(position);
        position = glm::vec4(glm::vec3(position + offset), 1.0f);
        // addGraphNodeHelper adds a record only when the box could be made. An unchanged count
        // means there is no copy to link, and the last record belongs to something else.
        const size_t before = instances.size();
        addGraphNodeHelper(graph, nodeGraph.c_str(), nullptr, -1, position, false);
        if (instances.size() == before)
            continue;
        instances.back().newName = nodeGraph;
        // Pairs the original box with the id of its copy, so that the links can be carried over
        // once the copies are there.
        copies.emplace_back(original, instances.back().instanceId);
        graphName = nodeGraph;
    }
    copiedLinks.clear();
    // Tries the pairs in both orders, since links have a direction. For A to B, both copied, the
    // copies are linked the same way. A link from A to a node that was not copied is left out. The
    // pairs are kept as ids, because redo makes new boxes under them.
    for (const auto& from : copies)
        for (const auto& to : copies) {
            uint32_t fromIndex = 0, toIndex = 0;
            cGraph* fromGraph = findNodeOfBox(from.first, &fromIndex, nullptr);
            cGraph* toGraph = findNodeOfBox(to.first, &toIndex, nullptr);
            if (fromGraph && fromGraph == toGraph && isLinked(fromGraph->getNodes()[fromIndex], toGraph->getNodes()[toIndex]))
                copiedLinks.emplace_back(from.second, to.second);
        }
    linkCopiedNodes();
}

void cAction::linkCopiedNodes()
{
    // Run once the copied nodes exist, by the first run and by redo alike. A pair with a missing
    // box is passed over by linkBoxes.
    for (const auto& [from, to] : copiedLinks)
        linkBoxes(objectById(from), objectById(to), false);
}

void cAction::reselectAndRestartScripts()
{
    if (!selectionList)
        return;
    selectionList->clear();
    for (const tInstanceData& record : instances) {
        IObject* object = objectById(record.instanceId);
        if (!object)
            continue;
        // The order matters: selecting writes the object's place into the script's start values,
        // and only then is the script started from them. The last call leaves the copy selected.
        selectionList->addObject(object);
        selectionList->removeObject(object);
        initScript(object);
        selectionList->addObject(object);
    }
}

// ---- graphs ---------------------------------------------------------------------------------

uint32_t cAction::addGraphNodeHelper(cGraph* graph, const char* nodeGraphName, const char* boxName,
                                     int32_t instanceId, const glm::vec4& position, bool selectBox)
{
    if (!graph)
        return 0;
    // The index is the node's place in the graph and becomes the number in the box's name: node 3
    // of "graph.path.0001" is named "graphNode.graph.path.0001.0003". graphNameOfBox reads the
    // graph name back out of that form.
    const uint32_t index = graph->addNode(position);
    char name[260];
    if (boxName)
        std::snprintf(name, sizeof(name), "%s", boxName);
    else
        std::snprintf(name, sizeof(name), "graphNode.%s.%04u", nodeGraphName ? nodeGraphName : "", index);
    IObject* box = insertObjectHelper(instanceId, GRAPH_NODE_BOX_FILE, name, position);
    if (box) {
        // The cell is what boxOfNode and findNodeOfBox go by: without it the node cannot be found
        // from its box.
        auto* cell = static_cast<IObject**>(std::malloc(sizeof(IObject*)));
        if (cell) {
            *cell = box;
            graph->getNodes()[index]->setUserData(cell);
        }
        const glm::vec4 rows[3] = {{GRAPH_NODE_BOX_SCALE, 0, 0, 0}, {0, GRAPH_NODE_BOX_SCALE, 0, 0},
                                   {0, 0, GRAPH_NODE_BOX_SCALE, 0}};
        // The matrix has no turn in it; its diagonal sets the size of the box.
        box->getTransform()->setRotationMatrix(rows);
        // A record is added for a new node. One that comes back under its old id has its record
        // already, and adding to the list here would upset undo and redo, which are walking
        // through it.
        if (instanceId == -1) {
            tInstanceData record;
            record.instanceId = box->getInstanceId();
            record.name = name;
            record.fileName = GRAPH_NODE_BOX_FILE;
            record.newName = nodeGraphName ? nodeGraphName : "";
            record.matrix = worldMatrixOf(box);
            instances.push_back(record);
        }
        if (selectBox)
            selectOnly(box);
    }
    return index;
}

uint32_t cAction::addGraphNodeHelper(const tInstanceData* record)
{
    if (!KV_ASSERT_AS(BASE, record != NULL, "instanceData != NULL"))
        return 0;
    // The record's newName holds the graph of the node; when it is empty, the action's graph is
    // meant.
    const std::string& nodeGraph = record->newName.empty() ? graphName : record->newName;
    cGraph* graph = level ? level->getGraph(nodeGraph.c_str()) : nullptr;
    // The graph may be gone, since it is removed along with its last node. It is then made again
    // under the same name.
    if (!graph && level)
        graph = level->createGraph(nodeGraph.c_str());
    return addGraphNodeHelper(graph, nodeGraph.c_str(), record->name.c_str(), record->instanceId,
                              positionOf(record->matrix), true);
}

void cAction::removeGraphNodeHelper(const char* nodeGraphName, int32_t boxId, bool restoreSelection)
{
    IObject* box = objectById(boxId);
    uint32_t index = 0;
    std::string foundGraph;
    // The node is looked up before the box is deleted, because the box pointer is the key of the
    // search. The index found here is still good below, as nothing changes the graph's nodes in
    // between.
    cGraph* graph = findNodeOfBox(box, &index, &foundGraph);
    if (box) {
        if (selectionList)
            selectionList->removeObject(box);
        level->deleteInstance(box);
    }
    if (graph)
        graph->removeNode(index);
    if (restoreSelection)
        restorePreviousSelection();
    // The name found through the box goes before the one passed in: after a merge the node can be
    // in a graph of another name.
    const std::string name = graph ? foundGraph : std::string(nodeGraphName ? nodeGraphName : "");
    // A graph is not kept without nodes. addGraphNodeHelper makes it again when a node comes back.
    if (graph && graph->getNumNodes() == 0)
        level->removeGraph(name.c_str());
}

void cAction::saveGraphNodeRestoreData(IObject* box, const char*)
{
    // Partners are kept as box ids, since nodes and their indices do not outlast a deletion. The
    // directions are kept apart, so that the links come back the right way round.
    tGraphNodeRestore restore;
    uint32_t index = 0;
    if (cGraph* graph = findNodeOfBox(box, &index, nullptr)) {
        IGraphNode* node = graph->getNodes()[index];
        for (uint32_t i = 0; i < node->getNumLinks(); ++i)
            if (IObject* partner = boxOfNode(node->getLinks()[i]))
                restore.outgoing.push_back(partner->getInstanceId());
        for (uint32_t i = 0; i < node->getNumLinkedNodes(); ++i)
            if (IObject* partner = boxOfNode(node->getLinkedNodes()[i]))
                restore.incoming.push_back(partner->getInstanceId());
    }
    // Added even when there are no links: undo counts one entry for each deleted node and would
    // otherwise give a node the links of another.
    graphNodesToRestore.push_back(restore);
}

void cAction::addGraph(cSelectionList* selection, ILevel* targetLevel, const char* name, const glm::vec4& position)
{
    selectionList = selection;
    level = targetLevel;
    type = ADD_GRAPH;
    graphName = name ? name : "";
    // A merge can change graphName. The first name is kept, so that undo and redo can start from
    // it again.
    originalGraphName = graphName;
    recordPreviousSelection();
    cGraph* graph = level ? level->createGraph(graphName.c_str()) : nullptr;
    addGraphNodeHelper(graph, graphName.c_str(), nullptr, -1, position, true);
}

void cAction::addGraphNode(cSelectionList* selection, ILevel* targetLevel, const char* name,
                           const glm::vec4& position)
{
    selectionList = selection;
    level = targetLevel;
    type = ADD_GRAPH_NODE;
    graphName = name ? name : "";
    originalGraphName = graphName;
    // The nodes selected now are the ones the new node is linked to.
    recordPreviousSelection();
    cGraph* graph = level ? level->getGraph(graphName.c_str()) : nullptr;
    if (!graph)
        return;
    // false keeps the old selection in place, because addGraphLinkHelper takes the sources of the
    // links from it. The new box is selected at the end.
    const uint32_t index = addGraphNodeHelper(graph, graphName.c_str(), nullptr, -1, position, false);
    // Held as a pointer, since linking can merge graphs and so make the index out of date.
    IObject* newBox = instances.empty() ? nullptr : objectById(instances.back().instanceId);
    // One entry, for the new node: addGraphLinkHelper writes the incoming links into entry 0.
    graphNodesToRestore.assign(1, tGraphNodeRestore());
    const bool linkCreated = addGraphLinkHelper(index, true);
    KV_ASSERT(BASE, linkCreated == true);
    selectOnly(newBox);
}

bool cAction::link(cSelectionList* selection, ILevel* targetLevel, const char* name, uint32_t nodeIndex)
{
    selectionList = selection;
    level = targetLevel;
    type = LINK;
    graphName = name ? name : "";
    originalGraphName = graphName;
    const uint16_t count = selection ? selection->getNumSelectedObjects() : 0;
    // Record i and restore entry i belong to selected object i, and addGraphLinkHelper fills them
    // by that index. The counts must therefore follow the selection, including objects that turn
    // out to be no nodes.
    instances.assign(count, tInstanceData());
    for (tInstanceData& record : instances)
        record.instanceId = 0;
    graphNodesToRestore.assign(count, tGraphNodeRestore());
    return addGraphLinkHelper(nodeIndex, false);
}

bool cAction::addGraphLinkHelper(uint32_t linkToIndex, bool forNewNode)
{
    cGraph* graph = level ? level->getGraph(graphName.c_str()) : nullptr;
    if (!graph || !KV_ASSERT_AS(BASE, linkToIndex < graph->getNumNodes(), "linkToId < (*graph)->getNumNodes()"))
        return false;
    // The box stands for the target from here on. A merge can move its node to another graph and
    // index, so both are looked up again for each selected object.
    IObject* linkToBox = boxOfNode(graph->getNodes()[linkToIndex]);
    bool linked = false;
    const uint16_t count = selectionList ? selectionList->getNumSelectedObjects() : 0;
    for (uint16_t i = 0; i < count; ++i) {
        IObject* box = selectionList->getSelectedObject(i);
        std::string boxGraph;
        uint32_t boxIndex = 0;
        std::string foundGraph;
        cGraph* selectedGraph = findNodeOfBox(box, &boxIndex, &foundGraph);
        if (!graphNameOfBox(box->getObjectName(), boxGraph) || !selectedGraph)
            continue;
        cGraph* linkToGraph = findNodeOfBox(linkToBox, &linkToIndex, nullptr);
        IGraphNode* from = selectedGraph->getNodes()[boxIndex];
        IGraphNode* to = linkToGraph ? linkToGraph->getNodes()[linkToIndex] : nullptr;
        if (!to)
            continue;
        if (selectedGraph != linkToGraph) {
            // The merge gets both nodes and sees to the link between them, so there is no separate
            // call to link here.
            mergeGraph(foundGraph, graphName, from, to, true);
        } else if (from == to || isLinked(from, to) || isLinked(to, from)) {
            // A node is not linked to itself, nor twice in either direction. -1 marks the record,
            // so that undo and redo pass over it and leave a link alone that was there before.
            if (!forNewNode)
                instances[i].instanceId = -1;
            continue;
        } else {
            linkToGraph->link(from, to);
        }
        linked = true;
        // A new node keeps who points to it, in its single entry. With link, the entry of the
        // selected node keeps the target it points to.
        if (forNewNode) {
            graphNodesToRestore[0].incoming.push_back(box->getInstanceId());
        } else {
            instances[i].instanceId = box->getInstanceId();
            graphNodesToRestore[i].outgoing.push_back(linkToBox ? linkToBox->getInstanceId() : -1);
        }
    }
    if (!linked)
        graphNodesToRestore.clear();
    return linked;
}

void cAction::mergeGraph(const std::string& fromGraphName, const std::string& toGraphName, IGraphNode* from,
                         IGraphNode* to, bool recordMerge)
{
    cGraph* fromGraph = level->getGraph(fromGraphName.c_str());
    cGraph* toGraph = level->getGraph(toGraphName.c_str());
    if (!fromGraph || !toGraph || fromGraph->getNumNodes() == 0 || toGraph->getNumNodes() == 0)
        return;
    // The graph with more nodes stays; on a tie the selected node's.
    const bool keepFrom = fromGraph->getNumNodes() >= toGraph->getNumNodes();
    // With 5 and 3 nodes the graph of 5 stays and the 3 move over, whichever side the selected
    // node is on.
    cGraph* kept = keepFrom ? fromGraph : toGraph;
    cGraph* absorbed = keepFrom ? toGraph : fromGraph;
    // Copies of the names, because the caller may pass graphName itself, which is overwritten
    // further down.
    const std::string keptName = keepFrom ? fromGraphName : toGraphName;
    const std::string absorbedName = keepFrom ? toGraphName : fromGraphName;

    // "<type>.<counter>" of the kept graph, from its first box's name.
    std::string kindAndCounter;
    // A first box named "graphNode.graph.path.0001.0004(box)" gives "path.0001": the text after
    // the prefix up to the second dot.
    if (IObject* firstBox = boxOfNode(kept->getNodes()[0])) {
        static constexpr char PREFIX[] = "graphNode.graph.";
        const char* name = firstBox->getObjectName();
        const char* text = name && std::strncmp(name, PREFIX, sizeof(PREFIX) - 1) == 0 ? name + sizeof(PREFIX) - 1
                                                                                        : nullptr;
        const char* firstDot = text ? std::strchr(text, '.') : nullptr;
        const char* secondDot = firstDot ? std::strchr(firstDot + 1, '.') : nullptr;
        KV_ASSERT_AS(BASE, firstDot != NULL && secondDot != NULL, "counter != NULL");
        if (firstDot && secondDot)
            kindAndCounter.assign(text, secondDot);
    }
    tGraphMerge record;
    record.keptGraph = keptName;
    record.absorbedGraph = absorbedName;
    // Taken before the merge, so the moved boxes go on counting from there: with 5 kept nodes the
    // first moved one gets 0005, the next 0006.
    const uint32_t keptCount = kept->getNumNodes();
    for (uint32_t i = 0; i < absorbed->getNumNodes(); ++i) {
        IObject* box = boxOfNode(absorbed->getNodes()[i]);
        if (!box)
            continue;
        // The id and the old name are noted before the renaming. splitMerges needs both to tell
        // which nodes came over and to give them their names back.
        record.movedBoxIds.push_back(box->getInstanceId());
        record.movedBoxNames.push_back(box->getObjectName() ? box->getObjectName() : "");
        char name[260];
        std::snprintf(name, sizeof(name), "graphNode.graph.%s.%04u(%s)", kindAndCounter.c_str(), keptCount + i,
                      GRAPH_NODE_BOX_FILE);
        box->setObjectName(name);
    }
    cGraph::merge(absorbed, kept, from, to);
    // Removed after its nodes have gone over to the kept graph, which from now on is the one to
    // look them up in.
    level->removeGraph(absorbedName.c_str());
    // The action's graph went into the selected node's: it goes on under that name.
    if (keepFrom)
        graphName = keptName;
    // Left out when undo or redo links again: the record of the first run is still there, and a
    // second one would split the same merge twice.
    if (recordMerge)
        merges.push_back(record);
}

// Links in the one direction from the first box to the second, merging their graphs when they
// differ. It answers true also when the link exists or both are the same node, and false when a
// box has no node.
bool cAction::linkBoxes(IObject* fromBox, IObject* toBox, bool recordMerge)
{
    uint32_t fromIndex = 0, toIndex = 0;
    std::string fromGraphName, toGraphName;
    cGraph* fromGraph = findNodeOfBox(fromBox, &fromIndex, &fromGraphName);
    cGraph* toGraph = findNodeOfBox(toBox, &toIndex, &toGraphName);
    if (!fromGraph || !toGraph)
        return false;
    IGraphNode* from = fromGraph->getNodes()[fromIndex];
    IGraphNode* to = toGraph->getNodes()[toIndex];
    if (fromGraph != toGraph)
        mergeGraph(fromGraphName, toGraphName, from, to, recordMerge);
    else if (from != to && !isLinked(from, to))
        toGraph->link(from, to);
    return true;
}

void cAction::splitMerges()
{
    // The last merge is split first, since it may have been built on the result of an earlier one.
    // The records stay in the list, so undo works again after a redo.
    for (auto merge = merges.rbegin(); merge != merges.rend(); ++merge) {
        cGraph* kept = level->getGraph(merge->keptGraph.c_str());
        if (!kept)
            continue;
        std::vector<IGraphNode*> moved;
        for (size_t i = 0; i < merge->movedBoxIds.size(); ++i) {
            IObject* box = objectById(merge->movedBoxIds[i]);
            uint32_t index = 0;
            // Boxes that are gone or no longer in this graph are passed over, for example when
            // undo removed a node just before.
            if (!box || findNodeOfBox(box, &index, nullptr) != kept)
                continue;
            moved.push_back(kept->getNodes()[index]);
            box->setObjectName(merge->movedBoxNames[i].c_str());
        }
        if (moved.empty())
            continue;
        // What still joins the two parts is cut: the graphs were apart before the merge.
        for (IGraphNode* node : moved) {
            // A copy of the list, because unlink changes the node's own list while the loop runs.
            // The same goes for the incoming links below.
            const std::vector<IGraphNode*> links(node->getLinks(), node->getLinks() + node->getNumLinks());
            for (IGraphNode* partner : links)
                if (std::find(moved.begin(), moved.end(), partner) == moved.end())
                    kept->unlink(node, partner);
            const std::vector<IGraphNode*> linkedBy(node->getLinkedNodes(),
                                                    node->getLinkedNodes() + node->getNumLinkedNodes());
            for (IGraphNode* partner : linkedBy)
                if (std::find(moved.begin(), moved.end(), partner) == moved.end())
                    kept->unlink(partner, node);
        }
        cGraph* restored = level->createGraph(merge->absorbedGraph.c_str());
        for (IGraphNode* node : moved) {
            // The node itself moves to the other graph, not a copy, so its box, its position and
            // the links among the moved nodes are kept. Without a graph to take it, it is deleted,
            // as the kept graph no longer holds it.
            kept->nodes.erase(std::find(kept->nodes.begin(), kept->nodes.end(), node));
            if (restored)
                restored->nodes.push_back(node);
            else
                delete node;
        }
    }
}

// ---- freeze and rename ------------------------------------------------------------------------

namespace {

void appendFrozen(uint32_t** list, uint16_t* count, uint32_t id)
{
    // Grows the caller's array by one place. When there is no memory, the old array and its count
    // stay as they were.
    auto* grown = static_cast<uint32_t*>(std::realloc(*list, (*count + 1u) * sizeof(uint32_t)));
    if (!grown)
        return;
    grown[*count] = id;
    *list = grown;
    ++*count;
}

void removeFrozen(uint32_t* list, uint16_t* count, uint32_t id)
{
    for (uint16_t i = 0; i < *count; ++i)
        if (list[i] == id) {
            // The last id fills the gap, so the order is not kept: removing 4 from 4, 7, 9 leaves
            // 9, 7. The memory is not made smaller.
            list[i] = list[*count - 1];
            --*count;
            return;
        }
}

} // namespace

bool cAction::freeze(cSelectionList* selection, ILevel* targetLevel, uint32_t** frozenIds, uint16_t* nFrozenIds)
{
    selectionList = selection;
    level = targetLevel;
    // These are the caller's own pointer and counter. undo and redo write through them, so they
    // must live as long as the action.
    frozenList = frozenIds;
    frozenCount = nFrozenIds;
    type = FREEZE;
    recordPreviousSelection();
    if (!frozenIds || !nFrozenIds)
        return false;
    const uint16_t before = *nFrozenIds;
    for (uint16_t i = 0; selection && i < selection->getNumSelectedObjects(); ++i) {
        const auto id = static_cast<uint32_t>(selection->getSelectedObject(i)->getInstanceId());
        // An id that is frozen already is not recorded, so undo leaves it frozen.
        if (std::find(*frozenIds, *frozenIds + *nFrozenIds, id) != *frozenIds + *nFrozenIds)
            continue;
        // The count has 16 bits: one more id after 65535 would turn it to 0.
        if (*nFrozenIds == UINT16_MAX)
            break;
        appendFrozen(frozenIds, nFrozenIds, id);
        tInstanceData record;
        record.instanceId = static_cast<int32_t>(id);
        instances.push_back(record);
    }
    if (selection)
        selection->clear();
    return *nFrozenIds > before;
}

bool cAction::unfreeze(uint32_t** frozenIds, uint16_t* nFrozenIds, uint16_t nDefaultFrozenIds)
{
    // The first nDefaultFrozenIds entries stay frozen. With 2 defaults and 5 ids, entries 2 to 4
    // are recorded and the count drops to 2; with no more ids than defaults there is nothing to do
    // and the answer is false.
    if (!frozenIds || !nFrozenIds || *nFrozenIds <= nDefaultFrozenIds)
        return false;
    frozenList = frozenIds;
    frozenCount = nFrozenIds;
    type = UNFREEZE;
    for (uint16_t i = nDefaultFrozenIds; i < *nFrozenIds; ++i) {
        tInstanceData record;
        record.instanceId = static_cast<int32_t>((*frozenIds)[i]);
        instances.push_back(record);
    }
    *nFrozenIds = nDefaultFrozenIds;
    return true;
}

void cAction::rename(cSelectionList* selection, ILevel* targetLevel, const char* newName)
{
    selectionList = selection;
    level = targetLevel;
    type = RENAME;
    const uint16_t count = selection ? selection->getNumSelectedObjects() : 0;
    // The command works on exactly one object; with another count nothing is recorded and no name
    // changes.
    if (!KV_ASSERT_AS(BASE, count == 1, "nInstanceData == 1") || !newName)
        return;
    IObject* named = level ? level->getObjectByName(newName) : nullptr;
    // The object itself bears no other object's name.
    if (named && named != selection->getSelectedObject(0))
        LOG_WRN(BASE,
                "An object with name \"%s\" already exists. You will find more objects with this name in the future.",
                newName);
    IObject* object = selection->getSelectedObject(0);
    tInstanceData record;
    record.instanceId = object->getInstanceId();
    // Both names are kept: undo sets the old one, redo the new one.
    record.name = object->getObjectName() ? object->getObjectName() : "";
    record.newName = newName;
    instances.push_back(record);
    object->setObjectName(newName);
}

// ---- a new level picture --------------------------------------------------------------------

bool cAction::changesTheLevel(int32_t actionType)
{
    // The types left out touch the selection or the frozen list, or nothing at all, so the level
    // stays as it was.
    return actionType != SELECT && actionType != FREEZE && actionType != UNFREEZE && actionType != NONE;
}

void cAction::setPictureMaterial(bool present, const std::string& material)
{
    if (!level)
        return;
    // A property that was not there before is removed rather than set to an empty text, so the
    // level ends up with the same properties as before.
    if (present)
        level->setLevelProperty("backgroundMaterial", material.c_str());
    else if (auto* levelObject = dynamic_cast<cLevel*>(level))
        levelObject->removeLevelProperty("backgroundMaterial");
}

void cAction::swapGround(const tInstanceData& from, const tInstanceData& to)
{
    if (!level)
        return;
    // The old ground goes first, because the new one is made under the same id. That way records
    // with this id find whichever ground is there now.
    if (IObject* old = objectById(from.instanceId)) {
        if (selectionList)
            selectionList->removeObject(old);
        level->deleteInstance(old);
    }
    const glm::mat4& matrix = to.hasPlaced ? to.placed : to.matrix;
    IObject* ground = insertObjectHelper(to.instanceId, to.fileName.c_str(), to.name.c_str(), positionOf(matrix));
    // insertObjectHelper sets just the position. This adds the turn and size, and the next call
    // the placed frame, the group and the place in the list.
    placeObject(ground, matrix);
    restorePlacement(ground, to);
}

void cAction::changeLevelPicture(cSelectionList* selection, ILevel* targetLevel, const char* material,
                                 const char* groundFile)
{
    selectionList = selection;
    level = targetLevel;
    type = LEVEL_PICTURE;
    if (!level || !material)
        return;
    // Looks for the property before it is overwritten. The flag tells an absent property from one
    // with an empty value.
    hadPictureMaterial = false;
    if (auto* levelObject = dynamic_cast<cLevel*>(level))
        for (uint32_t i = 0; i < levelObject->getNumProperties(); ++i)
            if (std::strcmp(levelObject->getPropertyKey(i), "backgroundMaterial") == 0) {
                hadPictureMaterial = true;
                oldPictureMaterial = levelObject->getPropertyValue(i);
            }
    newPictureMaterial = material;
    setPictureMaterial(true, newPictureMaterial);
    // The ground is exchanged when a file is given and the level has an object named "background".
    // Otherwise there are no records, and undo and redo change the material alone.
    IObject* ground = groundFile ? level->getObjectByName("background") : nullptr;
    if (!ground)
        return;
    tInstanceData old;
    old.instanceId = ground->getInstanceId();
    old.name = "background";
    old.fileName = fileOfName(ground->getObjectName());
    old.matrix = worldMatrixOf(ground);
    recordPlacement(ground, old);
    // The new ground differs from the old in its file alone: id, name, placement and group are
    // taken over.
    tInstanceData made = old;
    made.fileName = groundFile;
    instances = {old, made};
    swapGround(old, made);
}

// ---- undo and redo ----------------------------------------------------------------------------

void cAction::undo()
{
    switch (type) {
    case SELECT:
        restorePreviousSelection();
        break;
    case MOVE:
        for (const tInstanceData& record : instances)
            if (IObject* object = objectById(record.instanceId)) {
                // Moving does not turn the object, so the position is enough. The placed frame was
                // moved too and comes back with restorePlacement.
                object->getTransform()->setPosition(positionOf(record.matrix));
                restorePlacement(object, record);
            }
        break;
    case ROTATE:
        for (const tInstanceData& record : instances) {
            placeObject(objectById(record.instanceId), record.matrix);
            restorePlacement(objectById(record.instanceId), record);
        }
        break;
    case INSERT_OBJECT:
        if (KV_ASSERT_AS(BASE, instances.size() == 1, "nInstanceData == 1"))
            if (IObject* object = objectById(instances[0].instanceId)) {
                // Out of the selection first, so that the list holds no pointer to a deleted
                // object.
                if (selectionList)
                    selectionList->removeObject(object);
                level->deleteInstance(object);
            }
        break;
    case DELETE_OBJECTS: {
        size_t graphRecord = graphNodesToRestore.size();
        // Backwards, so each object returns to the list as it was right after its own deletion and
        // its recorded index fits. Nodes come back before the ones deleted ahead of them, so their
        // partners are there for linking.
        for (auto record = instances.rbegin(); record != instances.rend(); ++record) {
            // newName holds the graph of a node record; in a plain object's record it is empty.
            if (record->newName.empty()) {
                // Back as it was placed; its script places it again when it starts.
                const glm::mat4& matrix = record->hasPlaced ? record->placed : record->matrix;
                IObject* object = insertObjectHelper(record->instanceId, record->fileName.c_str(),
                                                     record->name.c_str(), positionOf(matrix));
                placeObject(object, matrix);
                restorePlacement(object, *record);
                if (selectionList)
                    selectionList->addObject(object);
                continue;
            }
            addGraphNodeHelper(&*record);
            IObject* box = objectById(record->instanceId);
            // The restore entries belong to nodes alone, so they are counted separately from the
            // records: of three deletions with one node, there is one entry.
            if (graphRecord == 0)
                continue;
            const tGraphNodeRestore& restore = graphNodesToRestore[--graphRecord];
            // Partners that do not exist at this point are skipped.
            for (int32_t id : restore.outgoing)
                if (IObject* partner = objectById(id))
                    linkBoxes(box, partner, false);
            for (int32_t id : restore.incoming)
                if (IObject* partner = objectById(id))
                    linkBoxes(partner, box, false);
        }
        break;
    }
    case DUPLICATE_INSTANCES:
        KV_ASSERT_AS(BASE, instances.size() == previouslySelectedIds.size(),
                     "nInstanceData == nPreviouslySelectedInstanceIds");
        // Emptied before the copies are deleted, since they are what is selected after the
        // command.
        if (selectionList)
            selectionList->clear();
        for (const tInstanceData& record : instances) {
            if (!record.newName.empty())
                removeGraphNodeHelper(record.newName.c_str(), record.instanceId, false);
            else if (IObject* object = objectById(record.instanceId))
                level->deleteInstance(object);
        }
        restorePreviousSelection();
        break;
    case ADD_GRAPH:
    case ADD_GRAPH_NODE:
        // The new node goes first, and its links with it. What is left of a merge is then split,
        // and the action returns to its first graph name.
        if (!instances.empty())
            removeGraphNodeHelper(graphName.c_str(), instances[0].instanceId, true);
        splitMerges();
        graphName = originalGraphName;
        break;
    case LINK: {
        const uint16_t count = selectionList ? selectionList->getNumSelectedObjects() : 0;
        KV_ASSERT_AS(BASE, instances.size() == count, "nInstanceData == nSelectedObjects");
        KV_ASSERT_AS(BASE, graphNodesToRestore.size() == count, "nGraphNodesToRestore == nSelectedObjects");
        // The restore entries that hold a target hold the same one, so the first that has any will
        // do.
        IObject* linkToBox = nullptr;
        for (const tGraphNodeRestore& restore : graphNodesToRestore)
            if (!restore.outgoing.empty()) {
                linkToBox = objectById(restore.outgoing[0]);
                break;
            }
        uint32_t toIndex = 0;
        cGraph* toGraph = findNodeOfBox(linkToBox, &toIndex, nullptr);
        for (const tInstanceData& record : instances) {
            uint32_t fromIndex = 0;
            cGraph* fromGraph = findNodeOfBox(objectById(record.instanceId), &fromIndex, nullptr);
            // This also passes over records marked -1, whose links were there before the command.
            // The links are cut while merged graphs are still one; splitting comes after that.
            if (!fromGraph || fromGraph != toGraph)
                continue;
            IGraphNode* from = fromGraph->getNodes()[fromIndex];
            IGraphNode* to = toGraph->getNodes()[toIndex];
            if (isLinked(from, to))
                toGraph->unlink(from, to);
        }
        // A link that merged two graphs splits them again.
        splitMerges();
        graphName = originalGraphName;
        break;
    }
    case FREEZE:
        restorePreviousSelection();
        if (frozenList && frozenCount)
            for (const tInstanceData& record : instances)
                removeFrozen(*frozenList, frozenCount, static_cast<uint32_t>(record.instanceId));
        break;
    case UNFREEZE:
        // unfreeze cut the ids off the end, so adding them in the recorded order brings back the
        // old list.
        if (frozenList && frozenCount)
            for (const tInstanceData& record : instances)
                appendFrozen(frozenList, frozenCount, static_cast<uint32_t>(record.instanceId));
        break;
    case RENAME:
        if (KV_ASSERT_AS(BASE, instances.size() == 1, "nInstanceData == 1"))
            if (IObject* object = objectById(instances[0].instanceId))
                object->setObjectName(instances[0].name.c_str());
        break;
    case LEVEL_PICTURE:
        // The roles are swapped: the new ground is taken out and the old one made again.
        if (instances.size() == 2)
            swapGround(instances[1], instances[0]);
        setPictureMaterial(hadPictureMaterial, oldPictureMaterial);
        break;
    default:
        LOG_ASSERT_TEXT(BASE, "FAILED");
        break;
    }
}

void cAction::redo()
{
    switch (type) {
    case SELECT:
        if (selectionList) {
            // Emptied first, so the result is exactly the recorded selection and not added to the
            // current one.
            selectionList->clear();
            for (const tInstanceData& record : instances)
                selectionList->addObject(objectById(record.instanceId));
        }
        break;
    case MOVE:
        applyMove();
        break;
    case ROTATE:
        // Starts from the recorded matrices, so the result is the same whatever the number of
        // undos and redos before.
        applyRotation();
        break;
    case INSERT_OBJECT:
        if (!instances.empty()) {
            const tInstanceData& record = instances[0];
            // The old id is used again, so that a later undo finds the object through the same
            // record.
            IObject* object = insertObjectHelper(record.instanceId, record.fileName.c_str(), record.name.c_str(),
                                                 positionOf(record.hasPlaced ? record.placed : record.matrix));
            restorePlacement(object, record);
            applyStartParameter(object);
        }
        break;
    case DELETE_OBJECTS:
        // Emptied before the objects are deleted, as in undo, so that it keeps no dead pointers.
        if (selectionList)
            selectionList->clear();
        for (const tInstanceData& record : instances) {
            if (!record.newName.empty())
                removeGraphNodeHelper(record.newName.c_str(), record.instanceId, false);
            else if (IObject* object = objectById(record.instanceId))
                level->deleteInstance(object);
        }
        break;
    case DUPLICATE_INSTANCES:
        KV_ASSERT_AS(BASE, !selectionList || instances.size() == selectionList->getNumSelectedObjects(),
                     "nInstanceData == selectionList->getNumSelectedObjects()");
        for (const tInstanceData& record : instances) {
            if (!record.newName.empty()) {
                addGraphNodeHelper(&record);
                continue;
            }
            // Made from the record alone, under the old id and name; the original is not needed
            // for it.
            IObject* copy = level->duplicateInstanceWithId(record.fileName.c_str(), record.name.c_str(),
                                                           static_cast<uint32_t>(record.instanceId));
            placeObject(copy, record.matrix);
            restorePlacement(copy, record);
        }
        // After the loop, because a link needs both of its nodes to be back.
        linkCopiedNodes();
        reselectAndRestartScripts();
        break;
    case ADD_GRAPH:
    case ADD_GRAPH_NODE: {
        if (!KV_ASSERT_AS(BASE, instances.size() == 1, "nInstanceData == 1"))
            break;
        // Back to the first name, since a merge of the first run may have changed it; the node is
        // added to the graph of its record.
        graphName = originalGraphName;
        addGraphNodeHelper(&instances[0]);
        IObject* box = objectById(instances[0].instanceId);
        // With ADD_GRAPH there are no entries and nothing is linked. With ADD_GRAPH_NODE the nodes
        // that were selected are linked to the new one again, which merges graphs where they
        // differ.
        for (const tGraphNodeRestore& restore : graphNodesToRestore)
            for (int32_t id : restore.incoming)
                linkBoxes(objectById(id), box, false);
        selectOnly(box);
        break;
    }
    case LINK: {
        KV_ASSERT_AS(BASE, !selectionList || instances.size() == selectionList->getNumSelectedObjects(),
                     "nInstanceData == selectionList->getNumSelectedObjects()");
        for (size_t i = 0; i < instances.size() && i < graphNodesToRestore.size(); ++i) {
            // Skips the selected objects that got no link in the first run.
            if (instances[i].instanceId == -1 || graphNodesToRestore[i].outgoing.empty())
                continue;
            linkBoxes(objectById(instances[i].instanceId), objectById(graphNodesToRestore[i].outgoing[0]), false);
        }
        break;
    }
    case FREEZE:
        if (frozenList && frozenCount)
            for (const tInstanceData& record : instances)
                appendFrozen(frozenList, frozenCount, static_cast<uint32_t>(record.instanceId));
        if (selectionList)
            selectionList->clear();
        break;
    case UNFREEZE:
        // undo put the ids at the end, so lowering the count drops them again: 5 less 3 gives 2.
        // The smaller of the two numbers is taken off, so the count cannot fall below 0.
        if (frozenCount)
            *frozenCount = static_cast<uint16_t>(*frozenCount - std::min<size_t>(*frozenCount, instances.size()));
        break;
    case RENAME:
        if (KV_ASSERT_AS(BASE, instances.size() == 1, "nInstanceData == 1"))
            if (IObject* object = objectById(instances[0].instanceId))
                object->setObjectName(instances[0].newName.c_str());
        break;
    case LEVEL_PICTURE:
        // The property is set directly from the recorded value; hadPictureMaterial and the old
        // value stay as they are for the next undo.
        setPictureMaterial(true, newPictureMaterial);
        if (instances.size() == 2)
            swapGround(instances[0], instances[1]);
        break;
    default:
        LOG_ASSERT_TEXT(BASE, "FAILED");
        break;
    }
}
