#include "engine/game/cindervale/cindervaleBlocks.h"

#include "engine/base/cLocKit.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"

#include <cstring>

void* cindervaleStructMember(const char* structName, void* block, const char* member)
{
    auto* container = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    NativeStruct* descriptor = container && block && member ? container->findStruct(structName) : nullptr;
    if (!descriptor)
        return nullptr;
    uint32_t offset = 0;
    for (uint16_t i = 0; i < descriptor->getMemberCount(); ++i) {
        const char* name = descriptor->getMemberName(i);
        if (name && std::strcmp(name, member) == 0)
            return static_cast<char*>(block) + offset;
        offset += descriptor->getMemberSize(i);
    }
    return nullptr;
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
    if (!member || size == 0)
        return;
    std::strncpy(member, text ? text : "", size - 1);
    member[size - 1] = '\0';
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
