/*
 * Runs scripts on behalf of their components and keeps script resources by name. A component
 * passes itself to execute, which picks init, step or kill from the component's state. Resources
 * belong to the system once registered and are deleted with it, while components are only listed
 * and must remove themselves before they die. The constructor also installs a global hook through
 * which functions of a script can be called without access to the system.
 */
#include "engine/script/cScriptSystem.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cScheduler.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptComponent.h"

#include <algorithm>

namespace {

// The script system the scheduler's hook reaches.
cScriptSystem* gHookedScriptSystem = nullptr;

// The hook is a plain function pointer and cannot carry an object, so this function finds the
// system through the global. It answers 0 when there is none.
int callThroughScriptSystem(cScriptComponent* component, const char* functionName, const char* parameters)
{
    return gHookedScriptSystem ? gHookedScriptSystem->callFunction(component, functionName, parameters) : 0;
}

} // namespace

cScriptSystem::cScriptSystem()
{
    classId = ClassID::SCRIPT_SYSTEM;
    // The system constructed last takes over the hook.
    gHookedScriptSystem = this;
    gScriptCallFunction = callThroughScriptSystem;
}

cScriptSystem::~cScriptSystem()
{
    // Cleared only by the system that holds it, so destroying an older system does not cut off a
    // newer one.
    if (gHookedScriptSystem == this) {
        gHookedScriptSystem = nullptr;
        gScriptCallFunction = nullptr;
    }
    // A resource registered under several names is deleted once.
    for (size_t i = 0; i < resources.size(); ++i) {
        IScriptResource* resource = resources[i].resource;
        // For entries A, B, A the third is skipped because the first has the same address. Earlier
        // entries are compared by pointer only, as their resources may already be deleted.
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j)
            seen = resources[j].resource == resource;
        if (!seen)
            delete resource;
    }
}

void cScriptSystem::addScriptComponent(IScriptComponent* component)
{
    components.push_back(component);
}

void cScriptSystem::removeScriptComponent(IScriptComponent* component)
{
    // Erases every entry for the component, and does nothing if it was not listed.
    components.erase(std::remove(components.begin(), components.end(), component), components.end());
}

IScriptComponent* cScriptSystem::getScriptComponent(uint32_t index)
{
    const uint32_t nComponent = getNumScriptComponents();
    if (!KV_ASSERT(SCRIPT, index < nComponent))
        return nullptr;
    return components[index];
}

void cScriptSystem::registerScriptResource(IScriptResource* resource, const char* scriptName)
{
    // Both checks run before the return, so a call with two null arguments reports both.
    const bool haveResource = KV_ASSERT(SCRIPT, resource != NULL);
    const bool haveName = KV_ASSERT(SCRIPT, scriptName != NULL);
    if (!haveResource || !haveName)
        return;
    // Registering the same pair again is silently accepted. A different resource under a taken
    // name is refused and stays with the caller, because only listed resources are deleted here.
    if (IScriptResource* registered = findScriptResource(scriptName)) {
        if (registered != resource)
            LOG_WRN(SCRIPT, "A different resource already registered with name <%s>", scriptName);
        return;
    }
    resources.push_back({resource, scriptName});
}

IScriptResource* cScriptSystem::findScriptResource(const char* name)
{
    if (!name)
        return nullptr;
    for (const tResource& entry : resources)
        if (entry.name == name)
            return entry.resource;
    return nullptr;
}

int cScriptSystem::initScriptComponent(IScriptComponent* component)
{
    IScript* script = component ? component->getScript() : nullptr;
    if (!script)
        return 0;
    // A non-zero result means the script was suspended and init did not run. 0 covers both a
    // finished init and a component without a script.
    if (const int suspended = script->isSuspended())
        return suspended;
    script->init(component->getEnvironment());
    // Without this the next execute would call init a second time.
    component->setState(IScriptComponent::STATE_RUNNING);
    return 0;
}

int cScriptSystem::killScriptComponent(IScriptComponent* component)
{
    IScript* script = component ? component->getScript() : nullptr;
    if (!script)
        return 0;
    if (const int suspended = script->isSuspended())
        return suspended;
    // Unlike init, this leaves the component's state as it was.
    script->kill(component->getEnvironment());
    return 0;
}

void cScriptSystem::execute(IScriptComponent* component)
{
    IScript* script = component ? component->getScript() : nullptr;
    // A suspended script keeps its state, so a pending init runs at the first execute after the
    // suspension ends.
    if (!script || script->isSuspended())
        return;
    IScriptEnvironment* environment = component->getEnvironment();
    // Each call does one stage: a new component gets init on its first execute and its first step
    // on the second. The kill case leaves the state alone, so executing again would call kill
    // again.
    switch (component->getState()) {
    case IScriptComponent::STATE_INIT:
        script->init(environment);
        component->setState(IScriptComponent::STATE_RUNNING);
        break;
    case IScriptComponent::STATE_RUNNING:
        script->step(environment);
        break;
    case IScriptComponent::STATE_KILL:
        script->kill(environment);
        break;
    case IScriptComponent::STATE_RESERVED:
        LOG_WRN(SCRIPT, "TODO implement it");
        break;
    default:
        break;
    }
}

int cScriptSystem::callFunction(IScriptComponent* component, const char* functionName, const char* parameters)
{
    IScript* script = component ? component->getScript() : nullptr;
    // A caller cannot tell this 0 from a 0 returned by the script's function.
    if (!script || script->isSuspended())
        return 0;
    return script->callFunction(component->getEnvironment(), functionName, parameters);
}
