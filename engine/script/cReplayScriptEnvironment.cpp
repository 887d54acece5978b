/*
 * Lets outside data stand in for script parameters. Setting an override stores the parameter's
 * index and the source pointers and copies the value into the current block at once; the base
 * class's commit then has applyOverrides copy all of them again before it takes its snapshot. An
 * old override is removed before a new one is added, so a parameter has at most one.
 */
#include "engine/script/cReplayScriptEnvironment.h"

#include "engine/kernel/ILog.h"
#include "engine/script/IScript.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

cReplayScriptEnvironment::cReplayScriptEnvironment()
{
    classId = ClassID::SCRIPT_ENVIRONMENT;
}

bool cReplayScriptEnvironment::isOverridden(const char* identifier) const
{
    // An unknown name gives -1, which matches no entry because only indices from 0 up are stored.
    const int32_t i = findParameter(identifier);
    return std::any_of(overrides.begin(), overrides.end(),
                       [i](const tOverride& override) { return static_cast<int32_t>(override.parameter) == i; });
}

void cReplayScriptEnvironment::removeOverride(uint32_t parameter)
{
    overrides.erase(std::remove_if(overrides.begin(), overrides.end(),
                                   [parameter](const tOverride& override) { return override.parameter == parameter; }),
                    overrides.end());
}

void cReplayScriptEnvironment::setParameterOverride(const char* identifier, void* data)
{
    const int32_t i = findParameter(identifier);
    if (!KV_ASSERT(SCRIPT, i >= 0))
        return;
    const tParameter& parameter = parameters[i];
    if (!KV_ASSERT(SCRIPT, parameter.type != IScript::SCRIPT_PARAMETER_ARRAY))
        return;
    // Removal comes before the null test, so null data ends an override. The block keeps the value
    // copied last until something else writes it.
    removeOverride(static_cast<uint32_t>(i));
    if (!data)
        return;
    // Only the pointer is kept. The source must stay readable, for the parameter's full size,
    // until the override is replaced or removed, since every commit reads it again.
    overrides.push_back({static_cast<uint32_t>(i), static_cast<const uint8_t*>(data), nullptr});
    applyOverride(overrides.back());
}

void cReplayScriptEnvironment::setArrayParameterOverride(const char* identifier, void* data, uint32_t* nElemPtr)
{
    const int32_t i = findParameter(identifier);
    if (!KV_ASSERT(SCRIPT, i >= 0))
        return;
    const tParameter& parameter = parameters[i];
    if (!KV_ASSERT(SCRIPT, parameter.type == IScript::SCRIPT_PARAMETER_ARRAY))
        return;
    removeOverride(static_cast<uint32_t>(i));
    if (!data)
        return;
    if (!KV_ASSERT(SCRIPT, nElemPtr != NULL))
        return;
    overrides.push_back({static_cast<uint32_t>(i), static_cast<const uint8_t*>(data),
                         reinterpret_cast<const uint8_t*>(nElemPtr)});
    applyOverride(overrides.back());
}

void cReplayScriptEnvironment::applyOverride(const tOverride& override)
{
    const tParameter& parameter = parameters[override.parameter];
    uint8_t* value = valueAt(parameter);
    if (!override.nElemPtr) {
        std::memcpy(value, override.data, parameter.size);
        return;
    }
    // Works on a copy of the array header and writes back only nElem, so the script's data pointer
    // and capacity stay its own. A recorded count of 10 against 8 allocated elements stores 8 and
    // copies 8.
    IScript::tArray array;
    std::memcpy(&array, value, sizeof(array));
    uint32_t count;
    std::memcpy(&count, override.nElemPtr, sizeof(count));
    // The elements go into the script's own buffer, which holds no more than it was given.
    array.nElem = std::min(count, array.nAllocatedElem);
    std::memcpy(value + offsetof(IScript::tArray, nElem), &array.nElem, sizeof(array.nElem));
    if (array.data && array.nElem > 0)
        std::memcpy(array.data, override.data, static_cast<size_t>(array.nElem) * array.elemSize);
}

void cReplayScriptEnvironment::applyOverrides()
{
    for (const tOverride& override : overrides)
        applyOverride(override);
}

IBase* newReplayScriptEnvironment()
{
    // Gives null instead of throwing when there is no memory for the object.
    return new (std::nothrow) cReplayScriptEnvironment();
}
