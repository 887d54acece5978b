#include "engine/game/solwind2/cCarControlScriptComponent.h"

#include "engine/base/IObject.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IScriptSystem.h"
#include "engine/game/cModuleScript.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstdio>
#include <cstring>

cCarControlScriptComponent::cCarControlScriptComponent()
{
    classId = ClassID::CAR_SCRIPT_COMPONENT;
}

cCarControlScriptComponent::~cCarControlScriptComponent()
{
    state = STATE_KILL;
    if (environment)
        environment->commit();
    if (auto* system = kernelSingleton<IScriptSystem>(ClassID::SCRIPT_SYSTEM))
        system->execute(this);
    if (script && environment)
        script->deleteEnvironment(environment);
    environment = nullptr;
}

void cCarControlScriptComponent::insert(cDependencyGraph* graph, int word)
{
    linkScriptNodes(graph, script, this, object, word);
}

void cCarControlScriptComponent::remove(cDependencyGraph* graph)
{
    unlinkScriptNodes(graph, script, this, object);
}

bool cCarControlScriptComponent::resolve()
{
    valid = 1;
    return true;
}

IScriptEnvironment* cCarControlScriptComponent::setResource(IScriptResource* newResource)
{
    if (script && environment)
        script->deleteEnvironment(environment);
    environment = nullptr;
    resource = newResource;
    script = nullptr;
    if (!KV_ASSERT(GAME, newResource != NULL))
        return nullptr;
    if (resource->getResourceType() == IScriptResource::UNKNOWN)
        LOG_ASSERT_TEXT(GAME, "resource->getResourceType() != IScriptResource::UNKNOWN");
    script = resource->getScript();
    environment = script ? script->createEnvironment() : nullptr;
    return environment;
}

void cCarControlScriptComponent::pointAtGenerate(IScriptEnvironment* env, uint8_t wheelID, const char* suffix)
{
    const bool haveEnvironment = KV_ASSERT(GAME, env != NULL);
    if (!KV_ASSERT(GAME, wheelID < 4) || !haveEnvironment || !environment)
        return;
    char name[32];
    std::snprintf(name, sizeof(name), "wheel%u%s", wheelID, suffix);
    void* slot = environment->getParameterSize(name) >= sizeof(void*) ? environment->getParameter(name) : nullptr;
    void* generate = env->getParameterSize("generate") >= sizeof(int32_t) ? env->getParameter("generate") : nullptr;
    if (!slot || !generate) {
        LOG_WRN(GAME, "No %s or emitter switch \"generate\": the emitter of wheel %u is not switched.", name, wheelID);
        return;
    }
    std::memcpy(slot, &generate, sizeof(generate));
}

void cCarControlScriptComponent::setWheelParticleEmitterEnvironment(IScriptEnvironment* env, uint8_t wheelID)
{
    pointAtGenerate(env, wheelID, "GenerateParticle");
}

void cCarControlScriptComponent::setWheelPolygonEmitterEnvironment(IScriptEnvironment* env, uint8_t wheelID)
{
    pointAtGenerate(env, wheelID, "GeneratePolygon");
}
