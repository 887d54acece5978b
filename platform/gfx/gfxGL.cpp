/*
 * Defines the entry point objects, fills them by name from the current context and looks up
 * extensions. loadEntryPoints has to run first, since hasExtension calls GL through those objects.
 */
#include "platform/gfx/gfxGL.h"

#include "platform/window/platformWindow.h"

#include <cstring>

namespace platform::gl {

uint64_t callCount = 0;
bool contextAlive = false;

#define KV_GL_DEFINE(name, type) tEntryPoint<type> name;
KV_GL_ENTRY_POINTS(KV_GL_DEFINE)
KV_GL_OPTIONAL_ENTRY_POINTS(KV_GL_DEFINE)
#undef KV_GL_DEFINE

bool loadEntryPoints(const char*& missing)
{
    missing = nullptr;
// Keeps going after a miss, so missing names the first absent entry point in list order while the
// rest still load.
#define KV_GL_LOAD(name, type)                                                  \
    name.pointer = reinterpret_cast<type>(getGLProcAddress(#name));             \
    if (!name.pointer && !missing)                                              \
        missing = #name;
    KV_GL_ENTRY_POINTS(KV_GL_LOAD)
#undef KV_GL_LOAD
#define KV_GL_LOAD_OPTIONAL(name, type) name.pointer = reinterpret_cast<type>(getGLProcAddress(#name));
    KV_GL_OPTIONAL_ENTRY_POINTS(KV_GL_LOAD_OPTIONAL)
#undef KV_GL_LOAD_OPTIONAL
    return missing == nullptr;
}

bool hasExtension(const char* name)
{
    GLint count = 0;
    // Core profiles list extensions one by one, not as a single string.
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

} // namespace platform::gl
