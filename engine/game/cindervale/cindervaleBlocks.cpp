/*
 * Gives the race code access to script data by name: struct members through their registered
 * descriptor, numbers through a script environment, and texts through the language kit. Lookups
 * that fail end in null, a fallback or a skipped write.
 */
#include "engine/game/cindervale/cindervaleBlocks.h"

#include "engine/game/cindervale/cindervaleRace.h"

#include "engine/base/cLocKit.h"
#include "engine/kernel/cKernel.h"

#include <cstring>

// The member's size is dropped, so the caller must ask for the right type.
void* cindervaleStructMember(const char* structName, void* block, const char* member)
{
    uint32_t size = 0;
    return cindervaleRace::structMember(block, structName, member, size);
}

const char* cindervaleLocText(const char* refname)
{
    auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
    const char* text = kit ? kit->getLocText(refname) : nullptr;
    return text ? text : refname;
}

// A null text empties the member.
void cindervaleSetText(char* member, uint32_t size, const char* text)
{
    if (member)
        cindervaleRace::copyBounded(member, size, text);
}

// Members are written by their size: a byte flag, a float or an int32; other sizes are left.
void cindervaleSetNumber(IScriptEnvironment* environment, const char* name, float value)
{
    void* member = environment ? environment->getParameter(name) : nullptr;
    if (!member)
        return;
    const uint32_t size = environment->getParameterSize(name);
    // The cast drops the fraction, so 2.7 is stored as 2.
    if (size == 1)
        *static_cast<uint8_t*>(member) = static_cast<uint8_t>(value);
    else if (size == 4 && environment->getParameterType(name) == 7)
        *static_cast<float*>(member) = value;
    else if (size == 4)
        *static_cast<int32_t*>(member) = static_cast<int32_t>(value);
}

// Mirrors cindervaleSetNumber's choice by size and type. An int32 beyond 16777216 may come back
// rounded, as a float cannot hold each one exactly.
float cindervaleGetNumber(IScriptEnvironment* environment, const char* name, float fallback)
{
    void* member = environment ? environment->getParameter(name) : nullptr;
    if (!member)
        return fallback;
    const uint32_t size = environment->getParameterSize(name);
    if (size == 1)
        return static_cast<float>(*static_cast<uint8_t*>(member));
    if (size == 4 && environment->getParameterType(name) == 7)
        return *static_cast<float*>(member);
    if (size == 4)
        return static_cast<float>(*static_cast<int32_t*>(member));
    return fallback;
}
