/*
 * Groups child components under one transform and passes graph insertion and removal on to them
 * through shared helpers. The constructor gets the transform and the tree component from the
 * kernel, and either stays null without one. Resolving only updates the transform.
 */
#include "engine/base/cDummyObject.h"

#include "engine/base/cObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdlib>

cDummyObject::cDummyObject() : transform(gKernel ? gKernel->create<cTransform>(ClassID::TRANSFORM) : nullptr)
{
    classId = ClassID::DUMMY_OBJECT;
    setName("Dummy Object");
    auto* tree = gKernel ? dynamic_cast<IComponent*>(gKernel->get(ClassID::OBJECT_TREE_COMPONENT)) : nullptr;
    components[OBJECT_TREE_COMPONENT_SLOT] = tree;
    if (tree)
        tree->setObject(this);
}

cDummyObject::~cDummyObject()
{
    releaseObjectContents(components);
    releaseObject(transform);
    std::free(objectName);
}

void cDummyObject::insert(cDependencyGraph* graph, int word)
{
    if (inserted)
        return;
    // Set before the contents are walked, so a call that comes back to this object returns at once
    // instead of recursing.
    inserted = 1;
    insertObjectContents(this, components, graph, word, false);
}

void cDummyObject::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    inserted = 0;
    removeObjectContents(this, components, graph, false, false);
}

bool cDummyObject::resolve()
{
    valid = 1;
    if (transform)
        transform->update();
    return true;
}

void cDummyObject::setComponent(int index, IComponent* component)
{
    // An index that fails the check leaves the slots untouched.
    if (!validComponentSlot(index, KV_FUNCTION))
        return;
    // Null is accepted and empties the slot; there is then no component to tell about its object.
    components[index] = component;
    if (component)
        component->setObject(this);
}

IComponent* cDummyObject::removeComponent(int index)
{
    return takeComponent(components, index, KV_FUNCTION);
}

IComponent* cDummyObject::getComponent(int index)
{
    return componentInSlot(components, index, KV_FUNCTION);
}

void cDummyObject::setObjectName(const char* name)
{
    replaceObjectName(objectName, name, KV_FUNCTION);
}

void cDummyObject::reset()
{
    resetFromScriptEnvironment(components, transform, KV_FUNCTION);
}
