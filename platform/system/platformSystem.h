#pragma once

namespace platform {

// Whether a debugger (a tracer) is attached to this process.
bool isDebuggerAttached();

} // namespace platform
