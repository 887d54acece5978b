#include "platform/gfx/gfxGL.h"

#include "platform/window/platformWindow.h"

namespace platform::gl {

uint64_t callCount = 0;
bool contextAlive = false;

#define KV_GL_DEFINE(name, type) tEntryPoint<type> name;
KV_GL_ENTRY_POINTS(KV_GL_DEFINE)
#undef KV_GL_DEFINE

bool loadEntryPoints(const char*& missing)
{
    missing = nullptr;
#define KV_GL_LOAD(name, type)                                                  \
    name.pointer = reinterpret_cast<type>(getGLProcAddress(#name));             \
    if (!name.pointer && !missing)                                              \
        missing = #name;
    KV_GL_ENTRY_POINTS(KV_GL_LOAD)
#undef KV_GL_LOAD
    return missing == nullptr;
}

} // namespace platform::gl
