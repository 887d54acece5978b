#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Program-counter addresses of the calling thread's frames, innermost first, starting with the
// function that calls this one. Each address lies inside its call instruction, so that it
// symbolises to the calling line. Stores at most `count`; answers how many it stored.
int captureStack(uintptr_t* addresses, int count);

// Where a code address lies, as far as the symbol tables and the debug information tell.
struct tCodeLocation {
    std::string file;   // source file; empty without line information
    int line = 0;
    std::string symbol; // demangled function name; empty without a symbol
    std::string module; // path of the program or library that holds it; empty when none does
    uintptr_t moduleOffset = 0; // the address relative to where that module is loaded
};

// Looks code addresses of this process up. It knows the modules that are loaded when it first
// looks one up: make a new one to see modules loaded later.
class cSymbolResolver {
public:
    cSymbolResolver();
    ~cSymbolResolver();
    cSymbolResolver(const cSymbolResolver&) = delete;
    cSymbolResolver& operator=(const cSymbolResolver&) = delete;

    // Checks that this process's own code lies in a known module; the modules and their symbols
    // are read at the first look-up. Answers 0, or an error number.
    int open();
    tCodeLocation resolve(uintptr_t address);

private:
    struct tImpl;
    std::unique_ptr<tImpl> impl;
};

} // namespace platform
