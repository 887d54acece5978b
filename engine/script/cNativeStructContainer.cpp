/*
 * Keeps native structs in a list searched by name, deletes them when it is destroyed, and checks
 * at registration that the member sizes add up to the record's size.
 */
#include "engine/script/cNativeStructContainer.h"

#include "engine/kernel/ILog.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

cNativeStructContainer::cNativeStructContainer()
{
    classId = ClassID::NATIVE_STRUCT_CONTAINER;
}

cNativeStructContainer::~cNativeStructContainer()
{
    for (tEntry& entry : structs)
        delete entry.nativeStruct;
}

void cNativeStructContainer::registerStruct(NativeStruct* nativeStruct, const char* name)
{
    if (!KV_ASSERT(SCRIPT, name != NULL) || !KV_ASSERT(SCRIPT, nativeStruct != NULL))
        return;
    if (findStruct(name)) {
        LOG_WRN(SCRIPT, "NativeStruct already registered with name <%s>!", name);
        return;
    }
    // Entered before the size check: a mismatch is only reported, and the struct can still be
    // found and is still owned here.
    structs.push_back({nativeStruct, name});

    uint32_t structsize = 0;
    const uint16_t count = nativeStruct->getMemberCount();
    // The member table must be complete by now. Members of 4 and 1 bytes with 3 of padding match a
    // record of 8.
    for (uint16_t i = 0; i < count; ++i)
        structsize += nativeStruct->getMemberSize(i);
    const uint32_t structSize = nativeStruct->getStructSize();
    if (structsize != structSize) {
        LOG_WRN(SCRIPT, "some padding bytes not added!");
        KV_ASSERT(SCRIPT, structsize == structSize);
    }
}

NativeStruct* cNativeStructContainer::findStruct(const char* name)
{
    if (!name)
        return nullptr;
    for (tEntry& entry : structs)
        if (entry.name == name)
            return entry.nativeStruct;
    return nullptr;
}
