/*
 * Builds the member table of a record in layout order and answers bounds-checked queries on it.
 * The adders keep a running total of the bytes listed so far, which shows how large a gap lies
 * before the next member. Members must therefore be added by ascending offset, with the tail
 * padding last.
 */
#include "engine/script/NativeStruct.h"

#include "engine/kernel/ILog.h"

#include <string>

// A null class name gets a default, since a std::string cannot be built from a null pointer.
NativeStruct::NativeStruct(const char* className, uint32_t structSize)
    : className(className ? className : "NativeStruct"), structSize(structSize)
{
    classId = ClassID::NATIVE_STRUCT;
}

bool NativeStruct::checkIndex(uint16_t index, const char* operation)
{
    if (index < members.size())
        return true;
    // Reported under the descriptor's own class name, as each class would.
    const std::string function = className + "::" + operation;
    logAssertFailed(ILog::SCRIPT, function.c_str(), __FILE__, __LINE__, "idx < nMember");
    return false;
}

const char* NativeStruct::getMemberName(uint16_t index)
{
    return checkIndex(index, "getMemberName") ? members[index].name.c_str() : nullptr;
}

const char* NativeStruct::getMemberType(uint16_t index)
{
    return checkIndex(index, "getMemberType") ? members[index].type.c_str() : nullptr;
}

uint32_t NativeStruct::getMemberSize(uint16_t index)
{
    return checkIndex(index, "getMemberSize") ? members[index].size : 0;
}

void NativeStruct::addMember(const char* name, const char* type, uint32_t size)
{
    // The member count is 16 bits wide.
    if (!KV_ASSERT(SCRIPT, members.size() < MAX_MEMBERS))
        return;
    members.push_back({name ? name : "", type ? type : "", size});
    memberBytes += size;
}

void NativeStruct::addMember(const char* name, const char* type, size_t offset, size_t size)
{
    // With 5 bytes listed and the next member at offset 8, a "char[3]" padding member of 3 bytes
    // goes in first. An offset equal to the total adds none.
    if (offset > memberBytes)
        addPadding(static_cast<uint32_t>(offset - memberBytes));
    addMember(name, type, static_cast<uint32_t>(size));
}

void NativeStruct::addTailPadding()
{
    if (structSize > memberBytes)
        addPadding(structSize - memberBytes);
}

void NativeStruct::addPadding(uint32_t size)
{
    const std::string type = "char[" + std::to_string(size) + "]";
    addMember("padding", type.c_str(), size);
}
