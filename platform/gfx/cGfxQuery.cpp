/*
 * Wraps one GL occlusion query name in Direct3D's issue and getData calls. A count is begun, ended
 * and then polled; running and ended record how far it has come, and getData refuses until an end
 * was issued and no new count is running.
 */
#include "platform/gfx/cGfxQuery.h"

#include "platform/gfx/gfxGL.h"

#include <cstring>

namespace platform {

using namespace gl;

cGfxQuery* cGfxQuery::create(cGfxDevice* device)
{
    if (!device)
        return nullptr;
    auto* query = new cGfxQuery(device);
    glGenQueries(1, &query->name);
    return query;
}

cGfxQuery::~cGfxQuery()
{
    releaseGL();
}

void cGfxQuery::releaseGL()
{
    if (name && contextAlive) {
        if (running)
            glEndQuery(GL_SAMPLES_PASSED);
        glDeleteQueries(1, &name);
    }
    // Cleared even when the context has gone, so a second call finds nothing to free.
    name = 0;
    running = false;
}

HRESULT cGfxQuery::issue(uint32_t flags)
{
    if (!name || !getDevice())
        return D3DERR_INVALIDCALL;
    // Tested before the end flag, so flags holding both only begin.
    if (flags & D3DISSUE_BEGIN) {
        // Beginning again restarts the count, as on Direct3D.
        if (running)
            glEndQuery(GL_SAMPLES_PASSED);
        glBeginQuery(GL_SAMPLES_PASSED, name);
        running = true;
        return D3D_OK;
    }
    if (flags & D3DISSUE_END) {
        if (!running)
            return D3DERR_INVALIDCALL;
        glEndQuery(GL_SAMPLES_PASSED);
        running = false;
        ended = true;
        return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT cGfxQuery::getData(void* data, uint32_t size, uint32_t flags)
{
    if (!ended || running || !name || !getDevice())
        return D3DERR_INVALIDCALL;
    GLuint available = 0;
    glGetQueryObjectuiv(name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) {
        if (flags & D3DGETDATA_FLUSH)
            glFlush();
        return S_FALSE;
    }
    GLuint samples = 0;
    glGetQueryObjectuiv(name, GL_QUERY_RESULT, &samples);
    // With no buffer, or one under 4 bytes, nothing is copied and the answer is still D3D_OK.
    if (data && size >= 4)
        std::memcpy(data, &samples, 4);
    return D3D_OK;
}

} // namespace platform
