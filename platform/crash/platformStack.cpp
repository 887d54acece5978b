#include "platform/crash/platformStack.h"

#include "platform/crash/platformCrash.h"

#include <backward.hpp>

#include <dlfcn.h>

namespace platform {

__attribute__((noinline)) int captureStack(uintptr_t* addresses, int count)
{
    if (!addresses || count <= 0)
        return 0;
    // The walk also holds this function and the walker's own frames, whose number depends on
    // inlining: find the caller's frame by the address we return to instead of counting.
    constexpr int OWN_FRAMES = 8;
    backward::StackTrace trace;
    trace.load_here(static_cast<size_t>(count) + OWN_FRAMES);
    const auto caller = reinterpret_cast<uintptr_t>(__builtin_return_address(0)) - 1;
    size_t first = 0;
    for (size_t i = 0; i < trace.size() && i < OWN_FRAMES; ++i) {
        if (reinterpret_cast<uintptr_t>(trace[i].addr) == caller) {
            first = i;
            break;
        }
    }
    int stored = 0;
    for (size_t i = first; i < trace.size() && stored < count; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(trace[i].addr);
        // The walker marks the frame past the outermost one with a return address of 0 - 1.
        if (address == UINTPTR_MAX)
            break;
        addresses[stored++] = address;
    }
    return stored;
}

struct cSymbolResolver::tImpl {
    backward::TraceResolver resolver;
};

cSymbolResolver::cSymbolResolver() : impl(std::make_unique<tImpl>()) {}

cSymbolResolver::~cSymbolResolver() = default;

int cSymbolResolver::open()
{
    // Symbols load when first looked up: reading the modules and their debugging information
    // takes tens of milliseconds, which start-up need not wait for. Here only our own code must
    // lie in a module the loader knows.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&captureStack), &info) && info.dli_fname && info.dli_fname[0])
        return 0;
    return -1;
}

tCodeLocation cSymbolResolver::resolve(uintptr_t address)
{
    const cMaskedFloatScope masked;
    backward::ResolvedTrace trace(backward::Trace(reinterpret_cast<void*>(address), 0));
    trace = impl->resolver.resolve(trace);
    tCodeLocation where;
    if (!trace.source.filename.empty()) {
        where.file = trace.source.filename;
        where.line = static_cast<int>(trace.source.line);
    }
    where.symbol = trace.object_function;
    where.module = trace.object_filename;
    // The loader knows where each module starts, also for libraries without any symbols.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(address), &info) && info.dli_fbase) {
        if (where.module.empty() && info.dli_fname)
            where.module = info.dli_fname;
        where.moduleOffset = address - reinterpret_cast<uintptr_t>(info.dli_fbase);
    }
    return where;
}

} // namespace platform
