#pragma once

#include "engine/kernel/IBase.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

namespace platform {
class cSymbolResolver;
}

// The running engine's stack walk and symbol look-up (kernel singleton CALL_STACK); the memory
// pool records with it where its allocations come from.
class cCallStack : public IBase {
public:
    // Marks the entries of an address array that no frame filled.
    static constexpr uintptr_t UNUSED_ADDRESS = ~static_cast<uintptr_t>(0);

    cCallStack();
    ~cCallStack() override;
    void print() override {}
    void echo() override {}

    // Fills all `count` entries with UNUSED_ADDRESS; then, on the thread that made this object
    // only, stores the program-counter addresses of that thread's frames, starting here.
    virtual void captureStack(uintptr_t* addresses, uint8_t count);
    // "file:line" when line information exists, else the symbol's name, else
    // "unresolved address: 0x...". Cut to fit `size` bytes with the NUL.
    virtual void addressToText(uintptr_t address, char* text, size_t size);

private:
    std::thread::id thread;
    std::unique_ptr<platform::cSymbolResolver> symbols;
};
