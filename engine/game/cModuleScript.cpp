/*
 * Gives scripts and their components the shared plumbing for graph links, parameters and lifetime.
 * Link codes from a script are turned into graph nodes by scriptLinkNode, and linkScriptNodes and
 * unlinkScriptNodes walk the same lists to add and remove the links. takeScriptResource makes the
 * parameter block and endScriptComponent ends it; in both, the script that made a block is the one
 * that deletes it.
 */
#include "engine/game/cModuleScript.h"

#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IScriptSystem.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/ILog.h"
#include "engine/script/IScriptResource.h"

#include <cstring>

uint32_t cModuleScript::getBlocker(uint32_t index)
{
    if (index < blockers.size())
        return blockers[index];
    LOG_ASSERT_TEXT(GAME, "nBlocker >= index");
    return LINK_INVALID;
}

uint32_t cModuleScript::getDependent(uint32_t index)
{
    if (index < dependents.size())
        return dependents[index];
    LOG_ASSERT_TEXT(GAME, "nDependent >= index");
    return LINK_INVALID;
}

IDependencyNode* scriptLinkNode(uint32_t code, IObject* object)
{
    IDependencyNode* ntmp = nullptr;
    switch (code) {
    case IScript::LINK_TIMER:
        ntmp = gKernel ? dynamic_cast<IDependencyNode*>(gKernel->instance(ClassID::TIMER)) : nullptr;
        break;
    case IScript::LINK_OBJECT:
        ntmp = object;
        break;
    case IScript::LINK_INPUT_COMPONENT:
        ntmp = object ? object->getComponent(IObject::INPUT_COMPONENT_SLOT) : nullptr;
        break;
    case IScript::LINK_INVALID:
        LOG_ASSERT_TEXT(GAME, "FAILED");
        break;
    default:
        break;
    }
    // Also reports a known code whose node is missing, such as an input component link on an
    // object without one. The callers skip a NULL node and go on with the rest.
    KV_ASSERT(GAME, ntmp != NULL);
    return ntmp;
}

void linkScriptNodes(cDependencyGraph* graph, IScript* script, IDependencyNode* node, IObject* object, int word)
{
    if (!graph || !script)
        return;
    for (uint32_t i = 0; i < script->getNumBlockers(); ++i)
        if (IDependencyNode* blocker = scriptLinkNode(script->getBlocker(i), object)) {
            graph->queueLink(blocker, node, word, 0);
            // Blockers are inserted as well as linked; dependents below are only linked, so their
            // own insertion is left to others.
            blocker->insert(graph, word);
        }
    for (uint32_t i = 0; i < script->getNumDependents(); ++i)
        if (IDependencyNode* dependent = scriptLinkNode(script->getDependent(i), object))
            graph->queueLink(node, dependent, word, 0);
}

// Asks the script and the object again instead of remembering the links. The lists and the
// object's input component must therefore be the same as when linkScriptNodes ran, or the old
// links stay in the graph.
void unlinkScriptNodes(cDependencyGraph* graph, IScript* script, IDependencyNode* node, IObject* object)
{
    if (!graph || !script)
        return;
    for (uint32_t i = 0; i < script->getNumBlockers(); ++i)
        if (IDependencyNode* blocker = scriptLinkNode(script->getBlocker(i), object)) {
            graph->removeLink(blocker, node);
            blocker->remove(graph);
        }
    for (uint32_t i = 0; i < script->getNumDependents(); ++i)
        if (IDependencyNode* dependent = scriptLinkNode(script->getDependent(i), object))
            graph->removeLink(node, dependent);
}

namespace {

void* sizedParameter(IScriptEnvironment* environment, const char* name, uint32_t size)
{
    // The size is a lower bound: a larger parameter passes, and its type is not checked.
    if (!environment || environment->getParameterSize(name) < size)
        return nullptr;
    return environment->getParameter(name);
}

} // namespace

float* floatParameter(IScriptEnvironment* environment, const char* name)
{
    return static_cast<float*>(sizedParameter(environment, name, sizeof(float)));
}

int32_t* intParameter(IScriptEnvironment* environment, const char* name)
{
    return static_cast<int32_t*>(sizedParameter(environment, name, sizeof(int32_t)));
}

template <class T> T* pointerParameter(IScriptEnvironment* environment, const char* name)
{
    void* slot = sizedParameter(environment, name, sizeof(void*));
    if (!slot)
        return nullptr;
    T* value;
    // The parameter's bytes are themselves an address. Copying them out avoids assumptions about
    // the slot's alignment and type.
    std::memcpy(&value, slot, sizeof(value));
    return value;
}

// The template body is visible only in this file, so a further pointer type needs its own line
// here or its callers will not link.
template float* pointerParameter<float>(IScriptEnvironment*, const char*);
template int32_t* pointerParameter<int32_t>(IScriptEnvironment*, const char*);

IScriptEnvironment* takeScriptResource(IScriptResource* resource, IScript*& script, IScriptEnvironment*& environment)
{
    // Must come before the script is replaced, since the old block has to go back to the old
    // script.
    if (script && environment)
        script->deleteEnvironment(environment);
    environment = nullptr;
    script = nullptr;
    if (!KV_ASSERT(GAME, resource != NULL))
        return nullptr;
    if (resource->getResourceType() == IScriptResource::UNKNOWN)
        LOG_ASSERT_TEXT(GAME, "resource->getResourceType() != IScriptResource::UNKNOWN");
    script = resource->getScript();
    environment = script ? script->createEnvironment() : nullptr;
    return environment;
}

void endScriptComponent(IScriptComponent* component, IScript* script, IScriptEnvironment*& environment)
{
    component->setState(IScriptComponent::STATE_KILL);
    if (environment)
        environment->commit();
    if (auto* system = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM))
        system->execute(component);
    // Follows execute because the script's kill still works on the block. The reference is then
    // cleared, so the component is not left with a deleted block.
    if (script && environment)
        script->deleteEnvironment(environment);
    environment = nullptr;
}
