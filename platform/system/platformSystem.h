#pragma once

#include <string>

namespace platform {

// Whether a debugger (a tracer) is attached to this process.
bool isDebuggerAttached();

// The full path of this program's own file; empty when the system does not tell.
std::string getExecutablePath();

// Keeps the heap the C library has grown: blocks under 32 MB come from the heap and nothing
// freed goes back to the system before 256 MB are free. A software GL driver frees and takes
// again megabytes of scratch memory every frame; given back, every page of it faults and is
// zeroed again by the system.
void keepHeapMemory();

} // namespace platform
