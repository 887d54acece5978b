#pragma once

#include <string>

namespace platform {

// Whether a debugger (a tracer) is attached to this process.
bool isDebuggerAttached();

// The full path of this program's own file; empty when the system does not tell.
std::string getExecutablePath();

} // namespace platform
