/*
 * Ties a script to an object and to the frame's dependency graph. setResource obtains the script
 * and its environment, setObject hooks the component's matrix to the object's transform, and
 * insert and remove turn the script's link codes into graph links. resolve then passes values from
 * transform to environment, runs the script and passes its changes back. The resource should be
 * set before the object, because setObject fills the "object" parameter of the environment that
 * exists at that moment.
 */
#include "engine/script/cScriptComponent.h"

#include "engine/base/IObject.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/ITimer.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptSystem.h"

#include <cstring>

namespace {

// The transform is given the matrix's address, not a copy, so every attach needs a matching detach
// while the matrix still exists. A null object or one without a transform is skipped.
void attachWorldMatrix(IObject* object, float* matrix)
{
    if (cTransform* transform = object ? object->getTransform() : nullptr)
        transform->registerUpdatePointer(matrix, cTransform::UPDATE_WORLD_MATRIX);
}

void detachWorldMatrix(IObject* object, float* matrix)
{
    if (cTransform* transform = object ? object->getTransform() : nullptr)
        transform->unRegisterUpdatePointer(matrix);
}

// Unlike the attach helpers, this one needs a non-null object; resolve checks that before calling.
void moveObject(IObject* object, const float* xyz)
{
    if (cTransform* transform = object->getTransform())
        transform->setPosition(glm::vec4(xyz[0], xyz[1], xyz[2], 0.0f));
}

// Three rows of three floats, each widened by a 0.
void rotateObject(IObject* object, const float* rows)
{
    if (cTransform* transform = object->getTransform()) {
        const glm::vec4 rotation[3] = {glm::vec4(rows[0], rows[1], rows[2], 0.0f),
                                       glm::vec4(rows[3], rows[4], rows[5], 0.0f),
                                       glm::vec4(rows[6], rows[7], rows[8], 0.0f)};
        transform->setRotationMatrix(rotation);
    }
}

} // namespace


cScriptComponent::cScriptComponent()
{
    classId = ClassID::SCRIPT_COMPONENT;
    // Until a transform writes to the matrix, its position reads as 0, 0, 0.
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(worldMatrix, identity, sizeof(worldMatrix));
}

cScriptComponent::~cScriptComponent()
{
    // execute chooses the script call by state, so the state is set first. The commit makes
    // changes seen during kill count from this point.
    state = STATE_KILL;
    if (environment)
        environment->commit();
    if (cScriptSystem* system = getScriptSystem()) {
        // Runs while script and environment still exist, since kill receives the environment. A
        // suspended script is skipped by execute and gets no kill call.
        system->execute(this);
        system->removeScriptComponent(this);
    }
    // The transform must never write into a destroyed component.
    detachWorldMatrix(object, worldMatrix);
    if (script && environment)
        script->deleteEnvironment(environment);
}

cScriptSystem* cScriptComponent::getScriptSystem()
{
    return gKernel ? gKernel->getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM) : nullptr;
}

IScriptEnvironment* cScriptComponent::setResource(IScriptResource* newResource)
{
    // A second resource replaces the first: its script takes back the environment it made.
    if (script && environment)
        script->deleteEnvironment(environment);
    // All three members are overwritten before the null check, so a null resource leaves the
    // component empty instead of holding the environment just deleted.
    resource = newResource;
    script = nullptr;
    environment = nullptr;
    if (!KV_ASSERT(SCRIPT, newResource != NULL))
        return nullptr;
    if (resource->getResourceType() == IScriptResource::UNKNOWN)
        LOG_ASSERT_TEXT(SCRIPT, "resource->getResourceType() != IScriptResource::UNKNOWN");
    script = resource->getScript();
    environment = script ? script->createEnvironment() : nullptr;
    return environment;
}

void cScriptComponent::setObject(IObject* newObject)
{
    // The old transform has to let go of the matrix before the new one takes it, or two objects
    // would write to the same floats.
    if (object)
        detachWorldMatrix(object, worldMatrix);
    object = newObject;
    attachWorldMatrix(object, worldMatrix);
    // Written only where the parameter can hold a pointer.
    if (environment && environment->getParameterSize("object") >= sizeof(IObject*))
        std::memcpy(environment->getParameter("object"), &newObject, sizeof(IObject*));
    // Comes after the "object" parameter is written, so the resource is handed an environment that
    // already names the new object.
    if (resource && newObject)
        resource->attachObject(newObject, environment);
}

// Needs a script, which insert and remove check first. A code without a case here, or a timer,
// input component or user node that is absent, ends as null; it is reported and the caller skips
// that link.
IDependencyNode* cScriptComponent::getBlockerNode(uint32_t index)
{
    IDependencyNode* ntmp = nullptr;
    switch (script->getBlocker(index)) {
    case IScript::LINK_TIMER:
        ntmp = gKernel ? gKernel->getInstance<ITimer>(ClassID::TIMER) : nullptr;
        break;
    case IScript::LINK_INPUT_COMPONENT:
        ntmp = object ? object->getComponent(IObject::INPUT_COMPONENT_SLOT) : nullptr;
        break;
    case IScript::LINK_USER_DEFINED:
        ntmp = script->getUserDefinedBlocker(index);
        break;
    case IScript::LINK_INVALID:
        LOG_ASSERT_TEXT(SCRIPT, "FAILED");
        break;
    default:
        break;
    }
    KV_ASSERT(SCRIPT, ntmp != NULL);
    return ntmp;
}

// Same contract as getBlockerNode, for the nodes that must wait for this one. The object itself is
// the usual target, as resolve moves its transform.
IDependencyNode* cScriptComponent::getDependentNode(uint32_t index)
{
    IDependencyNode* ntmp = nullptr;
    switch (script->getDependent(index)) {
    case IScript::LINK_OBJECT:
        ntmp = object;
        break;
    case IScript::LINK_USER_DEFINED:
        ntmp = script->getUserDefinedDependent(index);
        break;
    case IScript::LINK_INVALID:
        LOG_ASSERT_TEXT(SCRIPT, "FAILED");
        break;
    default:
        break;
    }
    KV_ASSERT(SCRIPT, ntmp != NULL);
    return ntmp;
}

void cScriptComponent::insert(cDependencyGraph* graph, int word)
{
    if (!graph || !script)
        return;
    // The counts are asked again after every link: a script may add links as it is linked.
    for (uint32_t i = 0; i < script->getNumBlockers(); ++i) {
        if (IDependencyNode* blocker = getBlockerNode(i)) {
            // The link runs from blocker to component. The blocker is then asked to insert its own
            // links, so whatever it depends on joins the graph too; dependents are linked but not
            // inserted from here.
            graph->queueLink(blocker, this, word, 0);
            blocker->insert(graph, word);
        }
    }
    for (uint32_t i = 0; i < script->getNumDependents(); ++i) {
        if (IDependencyNode* dependent = getDependentNode(i))
            graph->queueLink(this, dependent, word, 0);
    }
}

// Finds the links by asking the script again, so it must run while the codes still lead to the
// nodes that insert linked. A LINK_OBJECT dependent, for example, follows the current object, so
// remove belongs before a setObject call.
void cScriptComponent::remove(cDependencyGraph* graph)
{
    if (!graph || !script)
        return;
    for (uint32_t i = 0; i < script->getNumBlockers(); ++i) {
        if (IDependencyNode* blocker = getBlockerNode(i)) {
            graph->removeLink(blocker, this);
            blocker->remove(graph);
        }
    }
    for (uint32_t i = 0; i < script->getNumDependents(); ++i) {
        if (IDependencyNode* dependent = getDependentNode(i))
            graph->removeLink(this, dependent);
    }
}

bool cScriptComponent::resolve()
{
    // Without an object there is no transform to follow: position parameters keep what the
    // script wrote.
    if (environment && object) {
        const uint32_t count = environment->getParameterCount();
        // Elements 12 to 14 are the start of the matrix's fourth row, where the world position is
        // read from.
        for (uint32_t i = 0; i < count; ++i)
            if (environment->getParameterTypeAt(i) == IScript::SCRIPT_PARAMETER_POSITION)
                std::memcpy(environment->getParameterAt(i), &worldMatrix[12], 3 * sizeof(float));
    }
    // Committing after the position is fed in and before the script runs makes isChanged report
    // the script's own writes only. If the transform gives 1, 2, 3 and the script writes 1, 2, 4,
    // the object is moved; if the script leaves the value alone, the transform is not touched.
    if (environment)
        environment->commit();
    if (cScriptSystem* system = getScriptSystem())
        system->execute(this);
    if (environment && object) {
        // Rotations first, then positions.
        const uint32_t count = environment->getParameterCount();
        float values[9];
        for (uint32_t i = 0; i < count; ++i) {
            if (environment->getParameterTypeAt(i) == IScript::SCRIPT_PARAMETER_ROTATION && environment->isChanged(i)) {
                std::memcpy(values, environment->getParameterAt(i), 9 * sizeof(float));
                rotateObject(object, values);
            }
        }
        // Changed positions are applied in parameter order, so with several of them the last one
        // added is set last.
        for (uint32_t i = 0; i < count; ++i) {
            if (environment->getParameterTypeAt(i) == IScript::SCRIPT_PARAMETER_POSITION && environment->isChanged(i)) {
                std::memcpy(values, environment->getParameterAt(i), 3 * sizeof(float));
                moveObject(object, values);
            }
        }
    }
    valid = 1;
    return true;
}
