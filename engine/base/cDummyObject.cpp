#include "engine/base/cDummyObject.h"

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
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
    if (!KV_ASSERT(BASE, index >= 0 && index < NUM_COMPONENT_SLOTS))
        return;
    components[index] = component;
    if (component)
        component->setObject(this);
}

IComponent* cDummyObject::removeComponent(int index)
{
    if (!KV_ASSERT(BASE, index >= 0 && index < NUM_COMPONENT_SLOTS))
        return nullptr;
    IComponent* component = components[index];
    components[index] = nullptr;
    return component;
}

IComponent* cDummyObject::getComponent(int index)
{
    if (!KV_ASSERT(BASE, index >= 0 && index < NUM_COMPONENT_SLOTS))
        return nullptr;
    return components[index];
}

void cDummyObject::setObjectName(const char* name)
{
    KV_ASSERT(BASE, name != NULL);
    std::free(objectName);
    objectName = duplicateString(name);
}

void cDummyObject::reset()
{
    auto* script = dynamic_cast<IScriptComponent*>(components[SCRIPT_COMPONENT_SLOT]);
    if (!script || !transform)
        return;
    IScriptEnvironment* environment = script->getEnvironment();
    if (!environment)
        return;
    if (const auto* position = static_cast<const float*>(environment->getParameter("initPosition"))) {
        KV_ASSERT(BASE, environment->getParameterSize("initPosition") == 3 * sizeof(float));
        transform->setPosition(glm::vec4(position[0], position[1], position[2], 0.0f));
    }
    if (const auto* rotation = static_cast<const float*>(environment->getParameter("initRotation"))) {
        KV_ASSERT(BASE, environment->getParameterSize("initRotation") == 9 * sizeof(float));
        const glm::vec4 rows[3] = {
            {rotation[0], rotation[1], rotation[2], 0.0f},
            {rotation[3], rotation[4], rotation[5], 0.0f},
            {rotation[6], rotation[7], rotation[8], 0.0f},
        };
        transform->setRotationMatrix(rows);
    }
}
