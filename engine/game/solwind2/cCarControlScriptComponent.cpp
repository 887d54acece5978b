/*
 * Keeps a car's control script with its parameter block and writes the addresses of the wheel
 * emitters' switches into that block, so the script can turn emitters on and off without knowing
 * them. setResource has to come before the two wheel setters, because they write into the
 * environment it brings.
 */
#include "engine/game/solwind2/cCarControlScriptComponent.h"

#include "engine/base/IObject.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cModuleScript.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/IScript.h"

#include <cstdio>
#include <cstring>

cCarControlScriptComponent::cCarControlScriptComponent()
{
    classId = ClassID::CAR_SCRIPT_COMPONENT;
}

cCarControlScriptComponent::~cCarControlScriptComponent()
{
    endScriptComponent(this, script, environment);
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
    resource = newResource;
    return takeScriptResource(newResource, script, environment);
}

void cCarControlScriptComponent::pointAtGenerate(IScriptEnvironment* env, uint8_t wheelID, const char* suffix)
{
    // Checked first and kept, so that a bad environment and a bad wheel are both reported in one
    // call.
    const bool haveEnvironment = KV_ASSERT(GAME, env != NULL);
    if (!KV_ASSERT(GAME, wheelID < 4) || !haveEnvironment || !environment)
        return;
    // The longest name, "wheel3GenerateParticle", takes 22 characters and the end mark.
    char name[32];
    std::snprintf(name, sizeof(name), "wheel%u%s", wheelID, suffix);
    void* slot = environment->getParameterSize(name) >= sizeof(void*) ? environment->getParameter(name) : nullptr;
    void* generate = env->getParameterSize("generate") >= sizeof(int32_t) ? env->getParameter("generate") : nullptr;
    if (!slot || !generate) {
        LOG_WRN(GAME, "No %s or emitter switch \"generate\": the emitter of wheel %u is not switched.", name, wheelID);
        return;
    }
    // The slot stores the address, not the value, so the emitter's environment must outlive every
    // use of it by the car's script.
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
