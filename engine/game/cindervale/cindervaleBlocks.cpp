#include "engine/game/cindervale/cindervaleBlocks.h"

#include "engine/game/cindervale/cindervaleRace.h"

#include "engine/base/cLocKit.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cKernel.h"

#include <cstring>

void* cindervaleStructMember(const char* structName, void* block, const char* member)
{
    uint32_t size = 0;
    return cindervaleRace::structMember(block, structName, member, size);
}

float cindervaleFrameSeconds()
{
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    return timer ? timer->getDeltaSeconds() : 0.0f;
}

const char* cindervaleLocText(const char* refname)
{
    auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
    const char* text = kit ? kit->getLocText(refname) : nullptr;
    return text ? text : refname;
}

void cindervaleSetText(char* member, uint32_t size, const char* text)
{
    if (member)
        cindervaleRace::copyBounded(member, size, text);
}

void cindervaleSetNumber(IScriptEnvironment* environment, const char* name, float value)
{
    void* member = environment ? environment->getParameter(name) : nullptr;
    if (!member)
        return;
    if (environment->getParameterType(name) == 7)
        *static_cast<float*>(member) = value;
    else
        *static_cast<int32_t*>(member) = static_cast<int32_t>(value);
}

float cindervaleGetNumber(IScriptEnvironment* environment, const char* name, float fallback)
{
    void* member = environment ? environment->getParameter(name) : nullptr;
    if (!member)
        return fallback;
    if (environment->getParameterType(name) == 7)
        return *static_cast<float*>(member);
    return static_cast<float>(*static_cast<int32_t*>(member));
}
