/*
 * Wraps the script system, the native-struct container and the kernel timer for the castle games.
 * It makes components and environments, calls script functions by name and fills the two
 * registries from tables. A singleton that does not exist leads to null, zero, false or nothing
 * done. The table functions pass each new object to the single registration, which deletes an
 * object the registry does not find under its name afterwards.
 */
#include "engine/game/common/castleScripts.h"

#include "engine/base/IScriptComponent.h"
#include "engine/game/common/cCastlePendingScript.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/cScriptSystem.h"

IScriptEnvironment* environmentOf(IScriptComponent* component)
{
    return component ? component->getEnvironment() : nullptr;
}

IScriptEnvironment* createCastleEnvironment(std::initializer_list<tCastleParameter> parameters)
{
    auto* environment = kernelNew<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
    // The parameters are added in list order. Without an environment the list is walked with no
    // effect and null is returned.
    for (const tCastleParameter& parameter : parameters)
        if (environment)
            environment->addParameter(parameter.type, parameter.name);
    return environment;
}

int callScript(IScriptComponent* component, const char* name, const char* parameters)
{
    auto* system = kernelSingleton<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
    return system && component ? system->callFunction(component, name, parameters) : 0;
}

IScriptComponent* createScriptComponent(const char* scriptName)
{
    auto* system = kernelSingleton<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
    // A missing script system takes the same path as an unknown name, so the error below can mean
    // either.
    IScriptResource* resource = system ? system->findScriptResource(scriptName) : nullptr;
    if (!resource) {
        LOG_ERR(GAME, "Script not found with name <%s>", scriptName);
        return nullptr;
    }
    auto* component = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    if (component)
        component->setResource(resource);
    return component;
}

void destroyScriptComponent(IScriptComponent*& component, cDependencyGraph* graph)
{
    if (!component)
        return;
    // The component leaves the graph while it still exists, otherwise the graph would keep a node
    // that may be deleted. The caller's pointer is nulled at the end, so a second call returns at
    // once.
    if (graph)
        component->remove(graph);
    releaseObject(component);
    component = nullptr;
}

bool registerCastleScript(IScriptResource* resource, const char* name)
{
    auto* system = kernelSingleton<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
    if (system)
        system->registerScriptResource(resource, name);
    // The lookup decides about ownership. If the name finds another resource, or there is no
    // system, this one is deleted below and the caller must not touch its pointer after a false.
    if (system && system->findScriptResource(name) == resource)
        return true;
    delete resource;
    return false;
}

bool registerCastleStruct(NativeStruct* nativeStruct, const char* name)
{
    auto* container = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    if (container)
        container->registerStruct(nativeStruct, name);
    if (container && container->findStruct(name) == nativeStruct)
        return true;
    // As with scripts, a struct the container does not find under the name ends here, and the
    // caller's pointer is dead.
    delete nativeStruct;
    return false;
}

float frameSeconds()
{
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    return timer ? timer->getDeltaSeconds() : 0.0f;
}

void registerCastleScripts(const tCastleScriptRow* rows, size_t count)
{
    auto* system = kernelSingleton<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
    for (size_t i = 0; system && rows && i < count; ++i) {
        const tCastleScriptRow& row = rows[i];
        // Tested before the maker runs, so a taken name allocates nothing and keeps its earlier
        // resource.
        if (system->findScriptResource(row.name))
            continue;
        registerCastleScript(row.make ? row.make() : new cCastlePendingScriptResource(row.name, row.structName), row.name);
    }
}

void registerCastleStructs(const tCastleStructRow* rows, size_t count)
{
    auto* container = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    // The maker is tested first because a struct row has no pending form to fall back on, unlike a
    // script row.
    for (size_t i = 0; container && rows && i < count; ++i)
        if (rows[i].make && !container->findStruct(rows[i].name))
            registerCastleStruct(rows[i].make(), rows[i].name);
}
