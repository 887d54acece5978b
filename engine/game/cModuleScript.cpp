#include "engine/game/cModuleScript.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/kernel/ILog.h"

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

namespace {

void* sizedParameter(IScriptEnvironment* environment, const char* name, uint32_t size)
{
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
    std::memcpy(&value, slot, sizeof(value));
    return value;
}

template float* pointerParameter<float>(IScriptEnvironment*, const char*);
template int32_t* pointerParameter<int32_t>(IScriptEnvironment*, const char*);
