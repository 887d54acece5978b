/*
 * Implements the standard scene object and the slot helpers that other object-like classes share.
 * A component stored in a slot has its matrix registered with the transform if it is a render or
 * light component. Inserting the object then links its contents into the dependency graph, and on
 * resolve the transform update feeds those matrices. Insertion and removal both work out their
 * links from the slots as they stand at the time, so the slots should hold the same components at
 * both calls. The shared helpers take the calling method's name, so a failed check is reported
 * under it.
 */
#include "engine/base/cObject.h"

#include "engine/base/ILightComponent.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The helpers below check on behalf of an object's method: a failure is reported under the
// method's name, as the method's own KV_ASSERT would be.
#define KV_ASSERT_FOR(function, condition) \
    ((condition) ? true : logAssertFailed(ILog::BASE, function, __FILE__, __LINE__, #condition))

namespace {

constexpr int NUM_COMPONENT_SLOTS = IObject::NUM_COMPONENT_SLOTS;

// Every object ever made counts here; the debug names never repeat.
int gObjectCounter = 0;

// The links an object requests for its contents carry these two words.
constexpr int LINK_WORD1 = 1;
constexpr int LINK_WORD2 = 0;

// Gives the address inside the component that the transform writes to, or NULL for other slots and
// for a component of an unexpected type. Attaching and detaching both ask here, so they agree on
// which components have a matrix.
float* componentMatrix(int index, IComponent* component)
{
    if (index == IObject::RENDER_COMPONENT_SLOT)
        if (auto* render = dynamic_cast<IRenderComponent*>(component))
            return render->getMatrixPointer();
    if (index == IObject::LIGHT_COMPONENT_SLOT)
        if (auto* light = dynamic_cast<ILightComponent*>(component))
            return light->getMatrixPointer();
    return nullptr;
}

} // namespace

// ---- shared by the object-like classes ----------------------------------------------------

bool validComponentSlot(int index, const char* function)
{
    return KV_ASSERT_FOR(function, index >= 0 && index < NUM_COMPONENT_SLOTS);
}

// The slot is checked before the array is read: slot 8 is the last one answered, while 9 or -1 is
// reported and gives NULL.
IComponent* componentInSlot(IComponent* const* components, int index, const char* function)
{
    return validComponentSlot(index, function) ? components[index] : nullptr;
}

// Nothing is deleted or unlinked here; the pointer passes to the caller, who decides what becomes
// of the component.
IComponent* takeComponent(IComponent** components, int index, const char* function)
{
    if (!validComponentSlot(index, function))
        return nullptr;
    IComponent* component = components[index];
    components[index] = nullptr;
    return component;
}

void replaceObjectName(char*& objectName, const char* name, const char* function)
{
    KV_ASSERT_FOR(function, name != NULL);
    std::free(objectName);
    objectName = duplicateString(name);
}

// The two parameters are independent: a script environment with just "initPosition" moves the
// object back and leaves its rotation as it is.
void resetFromScriptEnvironment(IComponent* const* components, cTransform* transform, const char* function)
{
    auto* script = dynamic_cast<IScriptComponent*>(components[IObject::SCRIPT_COMPONENT_SLOT]);
    if (!script || !transform)
        return;
    IScriptEnvironment* environment = script->getEnvironment();
    if (!environment)
        return;
    if (const auto* position = static_cast<const float*>(environment->getParameter("initPosition"))) {
        KV_ASSERT_FOR(function, environment->getParameterSize("initPosition") == 3 * sizeof(float));
        transform->setPosition(glm::vec4(position[0], position[1], position[2], 0.0f));
    }
    if (const auto* rotation = static_cast<const float*>(environment->getParameter("initRotation"))) {
        KV_ASSERT_FOR(function, environment->getParameterSize("initRotation") == 9 * sizeof(float));
        // The nine floats lie row after row, so elements 3, 4 and 5 become the second row; the
        // fourth column is filled with zero.
        const glm::vec4 rows[3] = {
            {rotation[0], rotation[1], rotation[2], 0.0f},
            {rotation[3], rotation[4], rotation[5], 0.0f},
            {rotation[6], rotation[7], rotation[8], 0.0f},
        };
        transform->setRotationMatrix(rows);
    }
}

// The transform keeps a pointer into the component, so the component must be detached before it is
// deleted while the transform lives on.
void attachComponent(cTransform* transform, int index, IComponent* component)
{
    if (!component || !transform)
        return;
    if (float* matrix = componentMatrix(index, component))
        transform->registerUpdatePointer(matrix, cTransform::UPDATE_WORLD_MATRIX);
}

// The component is asked for its matrix again, so it must still be alive and return the same
// address as when it was attached, or the registration is not found.
void detachComponent(cTransform* transform, int index, IComponent* component)
{
    if (!component || !transform)
        return;
    if (float* matrix = componentMatrix(index, component))
        transform->unRegisterUpdatePointer(matrix);
}

// Works in three passes: the components by slot, then the links between components, then the
// children. A child's own insert does the same for its contents, so one call on a root enters the
// whole tree below it.
void insertObjectContents(IObject* object, IComponent* const* components, cDependencyGraph* graph, int word,
                          bool linkRender)
{
    for (int i = 0; i < IObject::NUM_COMPONENT_SLOTS; ++i) {
        IComponent* component = components[i];
        if (!component)
            continue;
        switch (i) {
        // These two get no link from the object here. The tree component is instead linked behind
        // the space partition component further down, when both are present.
        case IObject::PHYSICS_COMPONENT_SLOT:
        case IObject::OBJECT_TREE_COMPONENT_SLOT:
            component->insert(graph, word);
            break;
        case IObject::SCRIPT_COMPONENT_SLOT:
        case IObject::INPUT_COMPONENT_SLOT:
            // The script and input systems link these.
            break;
        default:
            graph->queueLink(object, component, LINK_WORD1, LINK_WORD2);
            component->insert(graph, word);
            break;
        }
    }
    IComponent* render = components[IObject::RENDER_COMPONENT_SLOT];
    IComponent* spacePartition = components[IObject::SPACE_PARTITION_COMPONENT_SLOT];
    IComponent* tree = components[IObject::OBJECT_TREE_COMPONENT_SLOT];
    // These links add to the ones from the object: with both components present, render waits for
    // the object and for the space partition component.
    if (linkRender && render && spacePartition)
        graph->queueLink(spacePartition, render, LINK_WORD1, LINK_WORD2);
    if (tree && spacePartition)
        graph->queueLink(spacePartition, tree, LINK_WORD1, LINK_WORD2);
    // The cast also gives NULL for an empty slot, so an object without a tree component skips the
    // children.
    if (auto* children = dynamic_cast<cObjectTreeComponent*>(tree)) {
        // The count is read again after every child: inserting one may add others.
        for (uint16_t i = 0; i < children->getNChild(); ++i) {
            IObject* child = children->getChild(i);
            graph->queueLink(object, child, LINK_WORD1, LINK_WORD2);
            child->insert(graph, word);
        }
    }
}

// Undoes insertObjectContents link by link. linkRender must have the value used on insertion,
// otherwise a link stays behind or one is withdrawn that was never requested.
void removeObjectContents(IObject* object, IComponent* const* components, cDependencyGraph* graph,
                          bool physicsLinked, bool linkRender)
{
    for (int i = 0; i < IObject::NUM_COMPONENT_SLOTS; ++i) {
        IComponent* component = components[i];
        if (!component)
            continue;
        // With physicsLinked set, slot 0 falls through to the last branch, where its link from the
        // object is withdrawn as well.
        if ((i == IObject::PHYSICS_COMPONENT_SLOT && !physicsLinked) || i == IObject::OBJECT_TREE_COMPONENT_SLOT) {
            component->remove(graph);
        } else if (i == IObject::SCRIPT_COMPONENT_SLOT || i == IObject::INPUT_COMPONENT_SLOT) {
            continue;
        } else {
            graph->removeLink(object, component);
            component->remove(graph);
        }
    }
    IComponent* render = components[IObject::RENDER_COMPONENT_SLOT];
    IComponent* spacePartition = components[IObject::SPACE_PARTITION_COMPONENT_SLOT];
    IComponent* tree = components[IObject::OBJECT_TREE_COMPONENT_SLOT];
    if (linkRender && render && spacePartition)
        graph->removeLink(spacePartition, render);
    if (tree && spacePartition)
        graph->removeLink(spacePartition, tree);
    if (auto* children = dynamic_cast<cObjectTreeComponent*>(tree)) {
        for (uint16_t i = 0; i < children->getNChild(); ++i) {
            IObject* child = children->getChild(i);
            graph->removeLink(object, child);
            child->remove(graph);
        }
    }
}

// The children go first because the list naming them lives in the tree component, which the second
// loop releases. Script and input components are left alone, so their owners must free them.
void releaseObjectContents(IComponent* const* components)
{
    if (auto* children = dynamic_cast<cObjectTreeComponent*>(components[IObject::OBJECT_TREE_COMPONENT_SLOT]))
        for (uint16_t i = 0; i < children->getNChild(); ++i)
            releaseObject(children->getChild(i));
    for (int i = 0; i < IObject::NUM_COMPONENT_SLOTS; ++i)
        if (i != IObject::SCRIPT_COMPONENT_SLOT && i != IObject::INPUT_COMPONENT_SLOT)
            releaseObject(components[i]);
}

// ---- cObject ------------------------------------------------------------------------------

cObject::cObject()
    : transform(gKernel ? gKernel->create<cTransform>(ClassID::TRANSFORM) : nullptr)
{
    classId = ClassID::OBJECT;
    char debugName[100];
    // The counter rises before it is printed, so the first object is called "1# Obj". This is
    // separate from the text setObjectName stores, which stays NULL until that is called.
    std::snprintf(debugName, sizeof(debugName), "%d# Obj", ++gObjectCounter);
    setName(debugName);
}

// The transform is released after the contents, so it still exists while components and children
// are being destroyed.
cObject::~cObject()
{
    releaseObjectContents(components);
    releaseObject(transform);
    std::free(objectName);
}

// The flag makes a second insert harmless: no link is requested twice. It is set before the
// contents are entered, so a call coming back to this object on the way returns at once. A
// component stored after insertion is not linked until the object has been removed and inserted
// again.
void cObject::insert(cDependencyGraph* graph, int word)
{
    if (inserted)
        return;
    inserted = 1;
    insertObjectContents(this, components, graph, word);
}

// Passes false for physicsLinked because insertion made no link from the object to its physics
// component.
void cObject::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    inserted = 0;
    removeObjectContents(this, components, graph, false);
}

// An object made while there was no kernel has no transform; it still counts as resolved.
bool cObject::resolve()
{
    valid = 1;
    if (transform)
        transform->update();
    return true;
}

// A component already in the slot is overwritten without being detached, deleted or returned, so
// take it out with removeComponent first. A NULL component just empties the slot.
void cObject::setComponent(int index, IComponent* component)
{
    if (!validComponentSlot(index, KV_FUNCTION))
        return;
    components[index] = component;
    attachComponent(transform, index, component);
    // The render component learns of the history component only at this moment, so it has to be in
    // its slot before the history component is stored.
    if (index == HISTORY_COMPONENT_SLOT && component)
        if (auto* render = dynamic_cast<IRenderComponent*>(components[RENDER_COMPONENT_SLOT]))
            render->setHistoryComponent(component);
    if (component)
        component->setObject(this);
}

// Ownership goes back to the caller. Only the matrix registration is withdrawn, not the graph
// links, so remove an inserted object from the graph before changing its slots. A bad index gives
// NULL, which the detaching step ignores.
IComponent* cObject::removeComponent(int index)
{
    IComponent* component = takeComponent(components, index, KV_FUNCTION);
    detachComponent(transform, index, component);
    return component;
}

IComponent* cObject::getComponent(int index)
{
    return componentInSlot(components, index, KV_FUNCTION);
}

void cObject::setObjectName(const char* name)
{
    replaceObjectName(objectName, name, KV_FUNCTION);
}

void cObject::reset()
{
    resetFromScriptEnvironment(components, transform, KV_FUNCTION);
}
