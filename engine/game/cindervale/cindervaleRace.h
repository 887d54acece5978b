#pragma once

// What the race's set-up, end, keys and cameras share: the running race's loop block and
// environment, a block of a script component by its name, and names bounded into fixed members.

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"

#include <cstddef>
#include <cstring>

namespace cindervaleRace {

// The running race's loop environment, NULL without a race.
inline IScriptEnvironment* loopEnvironment()
{
    return cindervaleLoopScriptComponent ? cindervaleLoopScriptComponent->getEnvironment() : nullptr;
}

inline cCindervaleLoopScriptNativeStruct::tStruct* loopData()
{
    return static_cast<cCindervaleLoopScriptNativeStruct::tStruct*>(cindervaleLoopScriptStruct);
}

// The named member of the component's environment, NULL when either is missing.
inline void* memberOf(IScriptComponent* component, const char* name)
{
    IScriptEnvironment* environment = component ? component->getEnvironment() : nullptr;
    return environment && environment->hasParameter(name) ? environment->getParameter(name) : nullptr;
}

inline void* memberOf(IScriptEnvironment* environment, const char* name)
{
    return environment && environment->hasParameter(name) ? environment->getParameter(name) : nullptr;
}

template <class T> T* blockOf(IScriptComponent* component, const char* name)
{
    return static_cast<T*>(memberOf(component, name));
}

// A member of a block of the registered struct kind, found through the kind's descriptor (the
// scripts' blocks are reached by member name; several blocks share names). size receives the
// member's bytes; NULL when the block, the kind or the member is missing.
inline void* structMember(void* block, const char* structName, const char* member, uint32_t& size)
{
    size = 0;
    auto* container = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    NativeStruct* descriptor = container && structName ? container->findStruct(structName) : nullptr;
    if (!block || !descriptor || !member)
        return nullptr;
    uint32_t offset = 0;
    for (uint16_t i = 0; i < descriptor->getMemberCount(); ++i) {
        const char* name = descriptor->getMemberName(i);
        if (name && std::strcmp(name, member) == 0) {
            size = descriptor->getMemberSize(i);
            return static_cast<uint8_t*>(block) + offset;
        }
        offset += descriptor->getMemberSize(i);
    }
    return nullptr;
}

// An int32 member of such a block, or the fallback.
inline int32_t structInt(void* block, const char* structName, const char* member, int32_t fallback)
{
    uint32_t size = 0;
    auto* at = static_cast<int32_t*>(structMember(block, structName, member, size));
    return at && size >= sizeof(int32_t) ? *at : fallback;
}

inline bool setStructInt(void* block, const char* structName, const char* member, int32_t value)
{
    uint32_t size = 0;
    auto* at = static_cast<int32_t*>(structMember(block, structName, member, size));
    if (!at || size < sizeof(int32_t))
        return false;
    *at = value;
    return true;
}

// Copies at most size - 1 characters and always ends the text.
inline void copyBounded(char* to, size_t size, const char* from)
{
    if (!size)
        return;
    std::strncpy(to, from ? from : "", size - 1);
    to[size - 1] = '\0';
}

} // namespace cindervaleRace
