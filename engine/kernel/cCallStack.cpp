/*
 * Records program-counter addresses first and turns them into text only on request, so a capture
 * does no symbol look-up.
 */
#include "engine/kernel/cCallStack.h"

#include "platform/crash/platformStack.h"

#include <cinttypes>
#include <cstdio>

cCallStack::cCallStack()
    : thread(std::this_thread::get_id()), symbols(std::make_unique<platform::cSymbolResolver>())
{
    classId = ClassID::CALL_STACK;
    if (const int error = symbols->open())
        std::printf("SymInitialize returned error : %d\n", error);
}

// Defined here because the unique_ptr needs the complete cSymbolResolver, which the header only
// declares.
cCallStack::~cCallStack() = default;

void cCallStack::captureStack(uintptr_t* addresses, uint8_t count)
{
    if (!addresses)
        return;
    int stored = 0;
    if (std::this_thread::get_id() == thread)
        stored = platform::captureStack(addresses, count);
    // On another thread stored stays 0, so every entry is marked; with count 8 and 3 frames
    // stored, entries 3 to 7 are.
    for (int i = stored; i < count; ++i)
        addresses[i] = UNUSED_ADDRESS;
}

void cCallStack::addressToText(uintptr_t address, char* text, size_t size)
{
    if (!text || size == 0)
        return;
    const platform::tCodeLocation where = symbols->resolve(address);
    if (!where.file.empty())
        std::snprintf(text, size, "%s:%d", where.file.c_str(), where.line);
    else if (!where.symbol.empty())
        std::snprintf(text, size, "%s", where.symbol.c_str());
    else
        std::snprintf(text, size, "unresolved address: 0x%" PRIxPTR, address);
}
