/*
 * Holds script parameters as byte ranges in one growing block, with a second block of equal size
 * as the snapshot from the last commit. addParameter appends an aligned range, and for a native
 * struct also one entry per member, so a member can be reached by name like any other parameter.
 * Scripts write straight into the current block, and isChanged compares it with the snapshot.
 * Adding a parameter can move the block, so value pointers must be fetched again afterwards.
 */
#include "engine/script/cScriptEnvironment.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/IScript.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Where a parameter of the type may start: a record or a pointer read in place must be aligned.
uint32_t typeAlignment(uint32_t type)
{
    // A record may contain any ordinary member type, so it gets the strictest ordinary alignment.
    if (type == IScript::SCRIPT_PARAMETER_STRUCT)
        return alignof(std::max_align_t);
    if (type == IScript::SCRIPT_PARAMETER_ARRAY)
        return alignof(IScript::tArray);
    if (cScriptEnvironment::isPointerType(type))
        return alignof(void*);
    // A type without a size needs no alignment, so its entry adds no gap to the block.
    return cScriptEnvironment::getTypeSize(type) > 0 ? alignof(float) : 1;
}

uint32_t alignUp(uint32_t value, uint32_t alignment)
{
    // Rounds up to a multiple: 13 with alignment 8 gives 20 / 8 = 2, times 8 = 16, while 16 stays
    // 16. The alignment must not be 0.
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

cScriptEnvironment::cScriptEnvironment()
{
    classId = ClassID::SCRIPT_ENVIRONMENT;
}

uint32_t cScriptEnvironment::getTypeSize(uint32_t type)
{
    switch (type) {
    case IScript::SCRIPT_PARAMETER_ROTATION:
    case IScript::SCRIPT_PARAMETER_MATRIX:
        return 9 * sizeof(float);
    case IScript::SCRIPT_PARAMETER_POSITION:
    case IScript::SCRIPT_PARAMETER_VECTOR:
        return 3 * sizeof(float);
    case IScript::SCRIPT_PARAMETER_INT32:
        return sizeof(int32_t);
    case IScript::SCRIPT_PARAMETER_FLOAT:
        return sizeof(float);
    case IScript::SCRIPT_PARAMETER_TEXT:
        return IScript::TEXT_PARAMETER_SIZE;
    case IScript::SCRIPT_PARAMETER_ARRAY:
        return sizeof(IScript::tArray);
    default:
        // An unknown code gets size 0: the parameter is still listed and found by name, but has no
        // bytes to read or write.
        return isPointerType(type) ? sizeof(void*) : 0;
    }
}

// Size and alignment both rely on this test, so a code added here gets pointer size and pointer
// alignment together.
bool cScriptEnvironment::isPointerType(uint32_t type)
{
    return (type >= 2 && type <= 5) || type == 8 || type == IScript::SCRIPT_PARAMETER_POINTER;
}

// Texts must match exactly, apart from "char[", which is tested as a prefix. The number in the
// brackets is not parsed; the member's size comes from the descriptor.
uint32_t cScriptEnvironment::getMemberTypeCode(const char* typeText)
{
    if (!typeText)
        return IScript::SCRIPT_PARAMETER_UNKNOWN;
    if (std::strcmp(typeText, "IScript::tArray") == 0)
        return IScript::SCRIPT_PARAMETER_ARRAY;
    // An unsigned 32-bit member reads as an int32 (menu labels print it with "%d").
    if (std::strcmp(typeText, "int32") == 0 || std::strcmp(typeText, "uint32") == 0)
        return IScript::SCRIPT_PARAMETER_INT32;
    if (std::strcmp(typeText, "float") == 0)
        return IScript::SCRIPT_PARAMETER_FLOAT;
    // A character array is a text of its own size: writers and readers bound it by the
    // parameter's size, not by TEXT_PARAMETER_SIZE.
    if (std::strncmp(typeText, "char[", 5) == 0)
        return IScript::SCRIPT_PARAMETER_TEXT;
    return IScript::SCRIPT_PARAMETER_UNKNOWN;
}

int32_t cScriptEnvironment::findParameter(const char* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

uint32_t cScriptEnvironment::getParameterType(const char* name)
{
    const int32_t i = findParameter(name);
    return i < 0 ? static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_UNKNOWN) : parameters[i].type;
}

uint32_t cScriptEnvironment::getParameterTypeAt(uint32_t index)
{
    return index < parameters.size() ? parameters[index].type
                                     : static_cast<uint32_t>(IScript::SCRIPT_PARAMETER_UNKNOWN);
}

void* cScriptEnvironment::getParameterAt(uint32_t index)
{
    // The pointer leads into the current block. It survives a commit, which only reads that block,
    // but not an addParameter that makes the block grow into new memory.
    return index < parameters.size() ? valueAt(parameters[index]) : nullptr;
}

void* cScriptEnvironment::getParameter(const char* name)
{
    const int32_t i = findParameter(name);
    return i < 0 ? nullptr : valueAt(parameters[i]);
}

uint32_t cScriptEnvironment::getParameterSize(const char* name)
{
    const int32_t i = findParameter(name);
    return i < 0 ? 0 : parameters[i].size;
}

uint32_t cScriptEnvironment::getParameterOffsetAt(uint32_t index) const
{
    return index < parameters.size() ? parameters[index].offset : 0;
}

uint32_t cScriptEnvironment::getParameterSizeAt(uint32_t index) const
{
    return index < parameters.size() ? parameters[index].size : 0;
}

void cScriptEnvironment::addParameter(uint32_t type, const char* name)
{
    if (!KV_ASSERT(SCRIPT, name != NULL))
        return;
    if (findParameter(name) >= 0) {
        // Kept: look-ups then find the first parameter of the name.
        const std::string function = std::string(getClassName()) + "::addParameter";
        logAssertFailed(ILog::SCRIPT, function.c_str(), __FILE__, __LINE__, "strcmp(paramNames[i], name) != 0");
    }
    // The struct's own entry goes in before its members because it is the one that aligns the
    // block for them.
    appendParameter(type, name, getTypeSize(type), typeAlignment(type));
    if (type == IScript::SCRIPT_PARAMETER_STRUCT)
        addNativeStructMembers(name);
}

void cScriptEnvironment::appendParameter(uint32_t type, const char* name, uint32_t size, uint32_t alignment)
{
    // A float added to a block of 13 bytes starts at 16 and grows the block to 20. Both blocks
    // must grow alike: isChanged uses one offset for both, and the equal zero bytes make a new
    // parameter read as unchanged.
    const uint32_t offset = alignUp(static_cast<uint32_t>(currentBlock.size()), alignment);
    parameters.push_back({type, offset, size, name});
    currentBlock.resize(offset + size, 0);
    previousBlock.resize(offset + size, 0);
}

void cScriptEnvironment::addNativeStructMembers(const char* name)
{
    auto* container = gKernel ? gKernel->getInstance<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER) : nullptr;
    NativeStruct* stmp = container ? container->findStruct(name) : nullptr;
    if (!KV_ASSERT(SCRIPT, stmp != NULL))
        return;
    // Members are counted from here, right after the struct's entry has aligned the block.
    const uint32_t start = static_cast<uint32_t>(currentBlock.size());
    const uint16_t count = stmp->getMemberCount();
    for (uint16_t i = 0; i < count; ++i) {
        // Alignment gaps stay opaque whatever their type text says.
        const char* name = stmp->getMemberName(i);
        const bool padding = name && std::strcmp(name, "padding") == 0;
        const uint32_t type = padding ? IScript::SCRIPT_PARAMETER_UNKNOWN : getMemberTypeCode(stmp->getMemberType(i));
        // Alignment 1 packs the members without gaps, since the record's own gaps are already
        // listed as padding. A larger value would shift members away from their offsets in the
        // record.
        appendParameter(type, name, stmp->getMemberSize(i), 1);
    }
    // The script uses its whole record in place: reserve all of it even when the member table
    // falls short of the struct size (the container has warned about that).
    const uint32_t end = start + stmp->getStructSize();
    // With members adding up to 20 bytes and a struct size of 24, the last 4 bytes are reserved
    // but belong to no parameter.
    if (currentBlock.size() < end) {
        currentBlock.resize(end, 0);
        previousBlock.resize(end, 0);
    }
}

bool cScriptEnvironment::isChanged(const char* name)
{
    const int32_t i = findParameter(name);
    return i >= 0 && isChanged(static_cast<uint32_t>(i));
}

bool cScriptEnvironment::isChanged(uint32_t index)
{
    const uint32_t nParameter = getParameterCount();
    if (!KV_ASSERT(SCRIPT, index < nParameter))
        return false;
    // The comparison is bytewise. Writing the same value again is no change, but going from 0.0 to
    // -0.0 is. For pointers and arrays only the stored pointer or array header is compared, so
    // edits to the data behind them go unnoticed.
    const tParameter& parameter = parameters[index];
    if (parameter.size == 0)
        return false;
    return std::memcmp(currentBlock.data() + parameter.offset, previousBlock.data() + parameter.offset,
                       parameter.size) != 0;
}

void cScriptEnvironment::commit()
{
    // Overridden values enter the current block before the copy, so they are in both blocks and do
    // not count as changes. After the copy no parameter is changed until the next write.
    applyOverrides();
    previousBlock = currentBlock;
}
