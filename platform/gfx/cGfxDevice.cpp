/*
 * Carries Direct3D 9 device calls out on OpenGL. Setters mostly record state, and prepareDraw
 * brings GL up to date before a draw: program, viewport, constants, pending clears, states, vertex
 * layout and textures. It then remembers the set-up in drawSetupKnown; setters drop that flag, so
 * repeated draws with new constants alone skip most of the work. Surfaces carry a pending clear
 * and a record of written areas, which clears, copies, presents and draws must keep up to date. GL
 * bindings are mirrored in members such as currentProgram and appliedViewport, so code that
 * changes a binding has to update its mirror or put the binding back.
 */
#include "platform/gfx/cGfxDevice.h"

#include "platform/gfx/cGfxBuffer.h"
#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxQuery.h"
#include "platform/gfx/cGfxShader.h"
#include "platform/gfx/cGfxShaderCompiler.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/gfx/cGfxSwapChain.h"
#include "platform/gfx/cGfxSystem.h"
#include "platform/gfx/cGfxTexture.h"
#include "platform/gfx/cGfxVertexDeclaration.h"
#include "platform/gfx/gfxFormat.h"
#include "platform/gfx/gfxGL.h"
#include "platform/window/platformWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace platform {

using namespace gl;

namespace {

// The location of each vector of a stage's plain globals in a program; empty when the stage
// has a block. Asked one by one: GL does not promise an array's elements follow each other.
std::vector<int32_t> globalsLocations(GLuint program, const tShaderStage& stage, const char* name)
{
    std::vector<int32_t> rows;
    if (!stage.plainGlobals)
        return rows;
    // blockSize counts bytes and a vector takes 16 of them, so a block of 80 bytes asks for
    // elements 0 to 4. A vector the linker dropped comes back as -1 but keeps its place, because
    // setGlobals uses the index in this list as the row number in the table's values.
    for (uint32_t row = 0; row < stage.blockSize / 16; ++row)
        rows.push_back(glGetUniformLocation(program, (std::string(name) + "[" + std::to_string(row) + "]").c_str()));
    return rows;
}

// The texture unit uploads and read-backs bind on, apart from the samplers' units.
constexpr uint32_t UPLOAD_UNIT = cGfxStateCache::SAMPLER_UNITS;

// The value transforms have after creation and after a reset.
constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The fixed-function stages the renderer relies on: transformed positions, the vertex colour
// (white where a declaration has none: the device keeps the generic colour at white) times
// the texture of sampler 0 when one is set.
const char* const FIXED_FUNCTION_SOURCE = R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 ffTexture;
sampler2D tex0;

#ifdef VERTEX_SHADER
struct tOutput
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

tOutput main(float4 position : POSITION, float4 color : COLOR0, float2 uv : TEXCOORD0)
{
    tOutput output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.color = color;
    output.uv = uv;
    return output;
}
#endif

#ifdef PIXEL_SHADER
float4 main(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
    return ffTexture.x != 0.0 ? tex2D(tex0, uv) * color : color;
}
#endif
)";

// Turns a count of primitives into GL's count of vertices: 10 triangles take 30 vertices as a list
// but 12 as a strip or a fan. Strips and fans give a count above zero even for zero primitives, so
// the draw calls test primitiveCount themselves. On false, mode and vertices are left unset.
bool primitiveShape(D3DPRIMITIVETYPE type, uint32_t primitives, GLenum& mode, GLsizei& vertices)
{
    switch (type) {
    case D3DPT_POINTLIST: mode = GL_POINTS; vertices = static_cast<GLsizei>(primitives); return true;
    case D3DPT_LINELIST: mode = GL_LINES; vertices = static_cast<GLsizei>(primitives * 2); return true;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; vertices = static_cast<GLsizei>(primitives + 1); return true;
    case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; vertices = static_cast<GLsizei>(primitives * 3); return true;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; vertices = static_cast<GLsizei>(primitives + 2); return true;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; vertices = static_cast<GLsizei>(primitives + 2); return true;
    default: return false;
    }
}

// The index into transforms. It runs in the same order as the first three entries of fixedHandles,
// so prepareFixedFunction can walk both with one counter. Any other transform gives -1, which the
// callers turn into D3DERR_INVALIDCALL.
int transformIndex(D3DTRANSFORMSTATETYPE state)
{
    switch (state) {
    case D3DTS_WORLD: return 0;
    case D3DTS_VIEW: return 1;
    case D3DTS_PROJECTION: return 2;
    default: return -1;
    }
}

// Half a pixel right and down, where Direct3D 9 puts pixel centres; a hair less, so that an
// edge through pixel centres (a quad over the whole target) takes the pixels on its top and
// left edges as Direct3D's fill rule does, whatever GL's rule for exact ties.
constexpr float HALF_PIXEL = 63.0f / 128.0f;

// Whether the viewport's origin may lie between pixels. GL 4.1 and ARB_viewport_array take
// it as a float, rounded to the driver's sub-pixel bits. Mesa's llvmpipe reports none but
// keeps the origin as given (its viewport transform is all floats).
bool takesFractionalViewports()
{
    // The pointer is null where the driver does not offer the function, and applyViewport calls it
    // without a further test.
    if (!glViewportIndexedf.pointer)
        return false;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 4.1 becomes 41 and passes by itself; 3.3 becomes 33 and needs the extension.
    if (major * 10 + minor < 41 && !hasExtension("GL_ARB_viewport_array"))
        return false;
    GLint bits = 0;
    glGetIntegerv(GL_VIEWPORT_SUBPIXEL_BITS, &bits);
    // Seven bits give steps of 1/128, which hold HALF_PIXEL's 63/128 exactly. With six bits the
    // steps are 1/64, and 63/128 lies midway between 31/64 and 32/64: rounded up it would be the
    // exact half that the constant avoids.
    if (bits >= 7)
        return true;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Only the start is compared, since the renderer string goes on with details of the build.
    return renderer && std::strncmp(renderer, "llvmpipe", 8) == 0;
}

// Read once by each device's initialise.
bool gViewportHalfPixelAllowed = true;

// Passes the creation reference of a new object on to the caller. With no place to put the object
// it is released here, as nobody else could release it. A null object means that its creation
// failed: the caller then gets null in the result together with the error.
template <typename T>
HRESULT handOut(T* object, T** result)
{
    if (!result) {
        if (object)
            object->release();
        return D3DERR_INVALIDCALL;
    }
    *result = object;
    return object ? D3D_OK : D3DERR_INVALIDCALL;
}

} // namespace

// Makes the slot own a reference to the object; either side may be null. The new object gains its
// reference before the old one loses its own, so that releasing the old one cannot take the new
// one with it. The slot is changed before the release, so code run by that release already finds
// the new value there.
template <typename T>
void cGfxDevice::hold(T*& slot, T* object)
{
    if (slot == object)
        return;
    if (object)
        object->addRef();
    T* previous = slot;
    slot = object;
    if (previous)
        previous->release();
}

// Makes no GL calls; those wait for initialise, which can fail. currentWindow starts as the
// device's window, so the context has to be current on it already: presentSwapChain switches only
// when a chain's window differs.
cGfxDevice::cGfxDevice(tWindow* window, tGLContext* context) : window(window), context(context), currentWindow(window)
{
    // forgetShader asks this before it deletes a program; the destructor clears it just before the
    // context goes.
    contextAlive = true;
    for (auto& matrix : transforms)
        std::memcpy(matrix.data(), IDENTITY, sizeof(IDENTITY));
}

// On failure the device is released, and its destructor destroys the context too. A caller that
// gets null must therefore not use the context again.
cGfxDevice* cGfxDevice::create(tWindow* window, tGLContext* context, const D3DPRESENT_PARAMETERS& parameters)
{
    auto* device = new cGfxDevice(window, context);
    if (!device->initialise(parameters)) {
        device->release();
        return nullptr;
    }
    return device;
}

// Affects devices made afterwards. An existing device keeps the choice in halfPixelViewport,
// because its linked programs and their fix-ups are built for one way or the other.
void cGfxDevice::allowHalfPixelInViewport(bool allowed)
{
    gViewportHalfPixelAllowed = allowed;
}

// The framebuffers, the vertex array and the state cache have to exist before
// applyPresentParameters, which ends in resetStates: that attaches the back buffer and runs
// through the device's setters. Its result is also what decides whether the device comes up.
bool cGfxDevice::initialise(const D3DPRESENT_PARAMETERS& parameters)
{
    halfPixelViewport = gViewportHalfPixelAllowed && takesFractionalViewports();
    // Rows of pixels in memory follow each other without padding. GL's default alignment of 4
    // would take a row of 3 one-byte pixels to be 4 bytes long, and shift each row after the
    // first.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Direct3D's depth range and row order.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenFramebuffers(1, &drawFramebuffer);
    // This framebuffer stays bound for drawing. setRenderTarget and setDepthStencilSurface attach
    // to whatever is bound there, so code that binds another one for a moment (settleClear,
    // stretchRect, the present) has to bind this one again before it returns.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    glGenFramebuffers(1, &readFramebuffer);
    glGenFramebuffers(1, &copyFramebuffer);
    GLint alignment = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    // Offsets in the constant buffers are rounded up to this, as glBindBufferRange demands; at
    // least 16 keeps them on whole vectors.
    streamAlignment = static_cast<uint32_t>(std::max(alignment, 16));
    // Inputs a declaration lacks read the generic value: a missing vertex colour is white.
    glVertexAttrib4f(static_cast<GLuint>(vertexAttributeLocation(D3DDECLUSAGE_COLOR, 0)), 1.0f, 1.0f, 1.0f, 1.0f);
    states.createGL();
    return applyPresentParameters(parameters) == D3D_OK;
}

// The order matters: first the device's own references go, then the programs, then the GL names of
// resources that others still hold, and the context last, because deleting names needs it.
cGfxDevice::~cGfxDevice()
{
    for (auto& target : renderTargets)
        hold<cGfxSurface>(target, nullptr);
    hold<cGfxSurface>(depthStencil, nullptr);
    for (auto& texture : textures)
        hold<cGfxBaseTexture>(texture, nullptr);
    for (auto& stream : streams)
        hold<cGfxVertexBuffer>(stream.buffer, nullptr);
    hold<cGfxIndexBuffer>(indices, nullptr);
    hold<cGfxIndexBuffer>(appliedIndices, nullptr);
    hold<cGfxVertexDeclaration>(declaration, nullptr);
    hold<cGfxVertexShader>(vertexShader, nullptr);
    hold<cGfxPixelShader>(pixelShader, nullptr);
    hold<cGfxVertexShader>(fixedVertexShader, nullptr);
    hold<cGfxPixelShader>(fixedPixelShader, nullptr);
    hold<cGfxSwapChain>(swapChain, nullptr);
    hold<cGfxSurface>(autoDepthStencil, nullptr);
    for (auto& [fvf, fvfDeclaration] : fvfDeclarations)
        fvfDeclaration->release();
    fvfDeclarations.clear();
    for (auto& [key, variants] : programs) {
        // The variants of a shader pair are the program without and with the alpha test. A name of
        // 0 marks one that was not asked for or did not link.
        for (const tProgram& program : variants) {
            if (program.name)
                glDeleteProgram(program.name);
        }
    }
    programs.clear();
    // What the program still holds keeps its memory but gives up its GL names now.
    while (resources) {
        cGfxResource* resource = resources;
        resources = resource->next;
        resource->releaseGL();
        // The resource may outlive the device, so its pointer back is cut along with its place in
        // the list.
        resource->device = nullptr;
        resource->previous = resource->next = nullptr;
    }
    states.releaseGL();
    glDeleteFramebuffers(1, &drawFramebuffer);
    glDeleteFramebuffers(1, &readFramebuffer);
    glDeleteFramebuffers(1, &copyFramebuffer);
    glDeleteVertexArrays(1, &vertexArray);
    // The vertex array is made only after the program has linked, so the two exist together or not
    // at all.
    if (presentProgram) {
        glDeleteProgram(presentProgram);
        glDeleteVertexArrays(1, &presentVertexArray);
    }
    // The ring's buffers are made as the ring first reaches them, and a buffer gets its fence when
    // the ring leaves it, so either may be missing.
    for (tConstantBuffer& buffer : constantRing) {
        if (buffer.fence)
            glDeleteSync(static_cast<GLsync>(buffer.fence));
        if (buffer.name)
            glDeleteBuffers(1, &buffer.name);
    }
    contextAlive = false;
    destroyGLContext(context);
}

// Puts the resource at the head of a doubly linked list that runs through the resources
// themselves. The list takes no reference: it only lets the destructor find the resources that
// still have GL names.
void cGfxDevice::linkResource(cGfxResource* resource)
{
    drawSetupKnown = false;
    resource->previous = nullptr;
    resource->next = resources;
    if (resources)
        resources->previous = resource;
    resources = resource;
}

// Also harmless for a resource that is not in the list: without a previous one, and not being the
// head, it leaves the head as it is.
void cGfxDevice::unlinkResource(cGfxResource* resource)
{
    drawSetupKnown = false;
    if (resource->previous)
        resource->previous->next = resource->next;
    else if (resources == resource)
        resources = resource->next;
    if (resource->next)
        resource->next->previous = resource->previous;
    resource->previous = resource->next = nullptr;
}

uint32_t cGfxDevice::getAvailableTextureMem() const
{
    // A software device draws from main memory: answer half of it, within the 32 bits the
    // answer has.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 for what it cannot tell, and then 256 MB are assumed.
    const uint64_t bytes = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2
                                                     : 256ull << 20;
    // Capped at 4095 MB and cut down to whole megabytes. With 16 GB of memory, half is 8 GB, and
    // the answer becomes 4293918720, which still fits in 32 bits.
    return static_cast<uint32_t>(std::min<uint64_t>(bytes, 4095ull << 20) >> 20 << 20);
}

HRESULT cGfxDevice::getDeviceCaps(D3DCAPS9* caps) const
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    fillDeviceCaps(*caps);
    return D3D_OK;
}

// Serves both the first set-up and a reset. A new chain and depth surface are made in full before
// the old ones are given up, so a failure leaves the device with the surfaces it had. Both ways
// out with success end in resetStates.
HRESULT cGfxDevice::applyPresentParameters(const D3DPRESENT_PARAMETERS& source)
{
    D3DPRESENT_PARAMETERS parameters = source;
    if (!parameters.hDeviceWindow)
        parameters.hDeviceWindow = window;
    if (swapChain && keepsSurfaces(parameters)) {
        // The back buffer and its depth surface stay (what they hold is undefined after a reset
        // either way): made again, the driver would allocate and zero them once more.
        const D3DPRESENT_PARAMETERS kept = presentParameters;
        presentParameters = parameters;
        // The request may have said D3DFMT_UNKNOWN, which keepsSurfaces lets match X8R8G8B8. What
        // is remembered has to be the format and count in use, since later requests are compared
        // with them and reset hands them to the caller.
        presentParameters.BackBufferFormat = kept.BackBufferFormat;
        presentParameters.BackBufferCount = kept.BackBufferCount;
        setGLSwapInterval(parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
        resetStates();
        return D3D_OK;
    }
    cGfxSwapChain* chain = cGfxSwapChain::create(this, parameters);
    if (!chain)
        return D3DERR_INVALIDCALL;
    // From here on the parameters are the chain's own, so the depth surface below is made in the
    // size the chain reports.
    chain->getPresentParameters(&parameters);
    cGfxSurface* depth = nullptr;
    if (parameters.EnableAutoDepthStencil) {
        depth = cGfxSurface::createRenderbuffer(this, parameters.BackBufferWidth, parameters.BackBufferHeight,
                                                parameters.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL);
        if (!depth) {
            chain->release();
            return D3DERR_INVALIDCALL;
        }
    }
    // hold adds the device's own reference, so the one from the creation is dropped right after
    // it. The depth surface is treated the same way, except that it may be null.
    hold(swapChain, chain);
    chain->release();
    hold(autoDepthStencil, depth);
    if (depth)
        depth->release();
    presentParameters = parameters;
    setGLSwapInterval(parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    resetStates();
    return D3D_OK;
}

// Whether the parameters ask for the back buffer and depth surface the device has.
bool cGfxDevice::keepsSurfaces(const D3DPRESENT_PARAMETERS& parameters) const
{
    const D3DPRESENT_PARAMETERS& current = presentParameters;
    const D3DFORMAT format =
        parameters.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : parameters.BackBufferFormat;
    // The depth format counts only when a depth surface is wanted. The flags are compared as true
    // or false, since two different nonzero values both mean yes.
    return parameters.BackBufferWidth == current.BackBufferWidth &&
           parameters.BackBufferHeight == current.BackBufferHeight && format == current.BackBufferFormat &&
           parameters.MultiSampleType == current.MultiSampleType && parameters.hDeviceWindow == current.hDeviceWindow &&
           (parameters.EnableAutoDepthStencil != 0) == (current.EnableAutoDepthStencil != 0) &&
           (!parameters.EnableAutoDepthStencil || parameters.AutoDepthStencilFormat == current.AutoDepthStencilFormat);
}

// Puts the device back to its starting state. It goes through the setters where GL bindings have
// to follow, and needs swapChain and autoDepthStencil in place already, because it makes them the
// current targets.
void cGfxDevice::resetStates()
{
    drawSetupKnown = false;
    states.reset();
    for (uint32_t unit = 0; unit < textures.size(); ++unit) {
        // setTexture takes sampler numbers, so the unit is turned back into one, the reverse of
        // textureUnit: unit MAX_PIXEL_SAMPLERS + 1 is sampler D3DVERTEXTEXTURESAMPLER0 + 1.
        if (textures[unit])
            setTexture(unit < MAX_PIXEL_SAMPLERS ? unit : D3DVERTEXTEXTURESAMPLER0 + unit - MAX_PIXEL_SAMPLERS, nullptr);
    }
    for (uint32_t stream = 0; stream < MAX_STREAMS; ++stream)
        setStreamSource(stream, nullptr, 0, 0);
    // Only the caller's choice is dropped. appliedIndices stays, as it still tells which buffer
    // the vertex array has bound.
    hold<cGfxIndexBuffer>(indices, nullptr);
    hold<cGfxVertexDeclaration>(declaration, nullptr);
    hold<cGfxVertexShader>(vertexShader, nullptr);
    hold<cGfxPixelShader>(pixelShader, nullptr);
    for (auto& matrix : transforms)
        std::memcpy(matrix.data(), IDENTITY, sizeof(IDENTITY));
    transformsChanged = true;
    vertexInputChanged = true;
    // The higher targets may be null, but target 0 may not and gets the back buffer instead.
    // Setting target 0 also sets the viewport to the whole of it.
    for (uint32_t index = 1; index < MAX_RENDER_TARGETS; ++index)
        setRenderTarget(index, nullptr);
    setRenderTarget(0, swapChain->getBackBufferSurface());
    setDepthStencilSurface(autoDepthStencil);
    inScene = false;
}

HRESULT cGfxDevice::reset(D3DPRESENT_PARAMETERS* parameters)
{
    drawSetupKnown = false;
    if (!parameters)
        return D3DERR_INVALIDCALL;
    const HRESULT result = applyPresentParameters(*parameters);
    // The caller gets back the parameters really in use, with what the request left open filled
    // in.
    if (SUCCEEDED(result))
        *parameters = presentParameters;
    return result;
}

HRESULT cGfxDevice::present(const RECT* source, const RECT* destination, tWindow* overrideWindow,
                            const void* dirtyRegion)
{
    return swapChain->present(source, destination, overrideWindow, dirtyRegion, 0);
}

// Shows a chain's back buffer in its window. This changes the program, the viewport and the states
// a draw relies on, so the known set-up is forgotten and each mirror touched is corrected on the
// way.
void cGfxDevice::presentSwapChain(cGfxSwapChain* chain)
{
    drawSetupKnown = false;
    // The swap hands the driver every queued draw.
    drawsSinceFlush = 0;
    tWindow* target = chain->getWindow();
    // currentWindow changes only when the switch worked, so a failed one is tried again at the
    // next present.
    if (target != currentWindow && makeGLContextCurrent(target, context))
        currentWindow = target;
    int width = 0, height = 0;
    getGLDrawableSize(target, width, height);
    cGfxSurface* backBuffer = chain->getBackBufferSurface();
    // A window without any area gets no image, but the swap below is still made; a pending clear
    // of the back buffer then simply goes on waiting.
    if (width > 0 && height > 0) {
        // The image is about to be read, so a clear that was put off has to be made now.
        settleClear(backBuffer);
        if (backBuffer->getSampledTexture() && preparePresentProgram()) {
            // A draw over the window that reads the back buffer, its rows flipped by the texture
            // coordinates: a blit would cost the software rasterizer a pipeline of its own, built
            // at the first present (some 30 ms before the first frame shows).
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glViewport(0, 0, width, height);
            appliedViewport.X = appliedViewport.Y = 0;
            // A draw's viewport with its origin half a pixel off differs from this one at any size.
            appliedViewport.Width = halfPixelViewport ? 0 : static_cast<uint32_t>(width);
            appliedViewport.Height = static_cast<uint32_t>(height);
            // With the viewport marked as changed, the next applyViewport compares again and sends
            // the caller's viewport. Width 0 can equal no viewport that setViewport accepts. The
            // depth range was not touched, so MinZ and MaxZ in the mirror stay true.
            viewportChanged = true;
            states.setPlainDraw();
            bindUploadTexture(GL_TEXTURE_2D, backBuffer->getSampledTexture());
            const GLenum filter = backBuffer->getWidth() == static_cast<uint32_t>(width) &&
                                          backBuffer->getHeight() == static_cast<uint32_t>(height)
                                      ? GL_NEAREST
                                      : GL_LINEAR;
            // The filter is kept by the texture itself, so it is sent only when the ratio of back
            // buffer to window has changed between equal and unequal sizes.
            if (backBuffer->sampledFilter != filter) {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
                backBuffer->sampledFilter = filter;
            }
            if (currentProgram != presentProgram) {
                glUseProgram(presentProgram);
                currentProgram = presentProgram;
            }
            glBindVertexArray(presentVertexArray);
            // No vertex buffer is read: the shader makes the corners from gl_VertexID. Numbers 0
            // to 3 give (-1,-1), (1,-1), (-1,1) and (1,1), a strip over the whole window, with
            // texture coordinates from 0 to 1.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            // Attribute arrays and the index buffer binding belong to the vertex array, so the
            // device's own must be bound again before applyVertexInput or an indexed draw touches
            // them.
            glBindVertexArray(vertexArray);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
        } else {
            states.openWriteMasks(true, false);
            const auto sourceWidth = static_cast<GLint>(backBuffer->getWidth());
            const auto sourceHeight = static_cast<GLint>(backBuffer->getHeight());
            glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
            backBuffer->attachTo(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // The back buffer's top row goes to the top of the window, where GL's last row is.
            glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                              sourceWidth == width && sourceHeight == height ? GL_NEAREST : GL_LINEAR);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
            glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        }
    }
    swapGLWindow(target);
}

// Links the present's program at its first use. A failure is remembered, so that it is reported
// once and later presents go straight to the blit instead of trying to link each frame.
bool cGfxDevice::preparePresentProgram()
{
    if (presentProgram)
        return true;
    if (presentProgramFailed)
        return false;
    // The window as a strip of two triangles. The device draws with an upper-left origin: clip
    // y -1 is the window's top row on the screen, where the back buffer's top row (t = 0) goes.
    static const char* const VERTEX = R"(#version 330 core
noperspective out vec2 uv;
void main()
{
    vec2 corner = vec2(float((gl_VertexID & 1) * 2 - 1), float((gl_VertexID & 2) - 1));
    uv = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";
    static const char* const FRAGMENT = R"(#version 330 core
noperspective in vec2 uv;
uniform sampler2D image;
out vec4 color;
void main()
{
    color = texture(image, uv);
}
)";
    std::string log;
    presentProgram = linkGLProgram(VERTEX, FRAGMENT, log);
    if (!presentProgram) {
        presentProgramFailed = true;
        std::fprintf(stderr, "gfx: the present's shaders do not link: %s\n", log.c_str());
        return false;
    }
    glUseProgram(presentProgram);
    currentProgram = presentProgram;
    // The image is read from the upload unit, where bindUploadTexture puts the back buffer; the
    // samplers' own units keep their textures. A program keeps its uniforms, so setting this once
    // is enough, but glUniform needs the program in use, hence the glUseProgram before it.
    glUniform1i(glGetUniformLocation(presentProgram, "image"), static_cast<GLint>(UPLOAD_UNIT));
    glGenVertexArrays(1, &presentVertexArray);
    return true;
}

// The device has one chain of its own, number 0; chains from createAdditionalSwapChain are not
// reached from here. The caller gets a reference to release.
HRESULT cGfxDevice::getSwapChain(uint32_t index, cGfxSwapChain** result)
{
    if (!result || index != 0)
        return D3DERR_INVALIDCALL;
    *result = swapChain;
    swapChain->addRef();
    return D3D_OK;
}

// The window must be given: there is no falling back on the device's window here, as there is in
// applyPresentParameters.
HRESULT cGfxDevice::createAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, cGfxSwapChain** result)
{
    if (!parameters || !parameters->hDeviceWindow)
        return D3DERR_INVALIDCALL;
    return handOut(cGfxSwapChain::create(this, *parameters), result);
}

HRESULT cGfxDevice::getBackBuffer(uint32_t chain, uint32_t index, D3DBACKBUFFER_TYPE type, cGfxSurface** surface)
{
    if (chain != 0)
        return D3DERR_INVALIDCALL;
    return swapChain->getBackBuffer(index, type, surface);
}

// Only checks that begin and end come in pairs; the draw calls do not ask whether a scene is open.
HRESULT cGfxDevice::beginScene()
{
    drawSetupKnown = false;
    if (inScene)
        return D3DERR_INVALIDCALL;
    inScene = true;
    return D3D_OK;
}

HRESULT cGfxDevice::endScene()
{
    drawSetupKnown = false;
    if (!inScene)
        return D3DERR_INVALIDCALL;
    inScene = false;
    return D3D_OK;
}

HRESULT cGfxDevice::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  D3DFORMAT format, D3DPOOL pool, cGfxTexture** texture)
{
    return handOut(cGfxTexture::create(this, width, height, levels, usage, format, pool), texture);
}

HRESULT cGfxDevice::createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                      D3DPOOL pool, cGfxCubeTexture** texture)
{
    return handOut(cGfxCubeTexture::create(this, edge, levels, usage, format, pool), texture);
}

HRESULT cGfxDevice::createVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                        uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                        cGfxVolumeTexture** texture)
{
    return handOut(cGfxVolumeTexture::create(this, width, height, depth, levels, usage, format, pool), texture);
}

HRESULT cGfxDevice::createRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                       uint32_t, BOOL, cGfxSurface** surface)
{
    return handOut(cGfxSurface::createRenderbuffer(this, width, height, format, D3DUSAGE_RENDERTARGET), surface);
}

HRESULT cGfxDevice::createDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE, uint32_t, BOOL, cGfxSurface** surface)
{
    return handOut(cGfxSurface::createRenderbuffer(this, width, height, format, D3DUSAGE_DEPTHSTENCIL), surface);
}

HRESULT cGfxDevice::createOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                                cGfxSurface** surface)
{
    if (pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    return handOut(cGfxSurface::createSystemMemory(this, width, height, format, pool), surface);
}

// Copies pixels from a system-memory surface to one that is not, with no change of format or
// scale.
HRESULT cGfxDevice::updateSurface(cGfxSurface* source, const RECT* sourceArea, cGfxSurface* destination,
                                  const POINT* destinationPoint)
{
    drawSetupKnown = false;
    if (!source || !destination || !source->inSystemMemory() || destination->inSystemMemory() ||
        source->getFormatInfo().format != destination->getFormatInfo().format)
        return D3DERR_INVALIDCALL;
    const RECT area = sourceArea ? *sourceArea
                                 : RECT{0, 0, static_cast<int32_t>(source->getWidth()),
                                        static_cast<int32_t>(source->getHeight())};
    const POINT point = destinationPoint ? *destinationPoint : POINT{0, 0};
    D3DLOCKED_RECT locked;
    if (FAILED(source->lockRect(&locked, &area, D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;
    // The target has the size of the source area: an area from 16 to 48 copied to x = 100 fills
    // 100 to 132.
    const RECT target{point.x, point.y, point.x + (area.right - area.left), point.y + (area.bottom - area.top)};
    const HRESULT result = destination->writePixels(target, static_cast<const uint8_t*>(locked.pBits),
                                                    static_cast<uint32_t>(locked.Pitch));
    // Unlocked whether or not the write worked, or the source would stay locked after a failure.
    source->unlockRect();
    return result;
}

// Copies between two colour surfaces held by GL, scaling if the areas differ in size. All checks
// come before the first change, so a refused call leaves both surfaces and their pending clears
// alone.
HRESULT cGfxDevice::stretchRect(cGfxSurface* source, const RECT* sourceArea, cGfxSurface* destination,
                                const RECT* destinationArea, D3DTEXTUREFILTERTYPE filter)
{
    drawSetupKnown = false;
    if (!source || !destination || source == destination || source->inSystemMemory() ||
        destination->inSystemMemory() || source->isDepth() || destination->isDepth() || filter > D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    const auto wholeOf = [](const cGfxSurface* surface) {
        return RECT{0, 0, static_cast<int32_t>(surface->getWidth()), static_cast<int32_t>(surface->getHeight())};
    };
    const auto within = [](const RECT& area, const cGfxSurface* surface) {
        // The signs are tested before the casts: -1 as an unsigned number would be huge. Asking
        // for left < right and top < bottom turns away empty and mirrored areas.
        return area.left >= 0 && area.top >= 0 && area.left < area.right && area.top < area.bottom &&
               static_cast<uint32_t>(area.right) <= surface->getWidth() &&
               static_cast<uint32_t>(area.bottom) <= surface->getHeight();
    };
    // GL copies between floating-point and fixed-point colour only by drawing.
    const auto floating = [](const cGfxSurface* surface) {
        const uint32_t type = surface->getFormatInfo().dataType;
        return type == GL_FLOAT || type == GL_HALF_FLOAT;
    };
    const RECT from = sourceArea ? *sourceArea : wholeOf(source);
    const RECT to = destinationArea ? *destinationArea : wholeOf(destination);
    if (!within(from, source) || !within(to, destination) || floating(source) != floating(destination))
        return D3DERR_INVALIDCALL;
    // A pending clear of the destination is of no use when the copy covers all of it.
    settleClear(source);
    // Here the copy replaces all of the destination, so its waiting clear is dropped without being
    // made. A partial copy leaves some of the cleared pixels showing, and so needs the clear
    // first.
    if (to.left == 0 && to.top == 0 && static_cast<uint32_t>(to.right) == destination->getWidth() &&
        static_cast<uint32_t>(to.bottom) == destination->getHeight())
        dropPendingClear(destination);
    else
        settleClear(destination);
    // Surfaces keep their top row first in both: no flip, so that an unscaled copy between
    // formats of one layout is a plain copy of memory to GL.
    states.openWriteMasks(true, false);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    source->attachTo(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffer);
    destination->attachTo(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    glBlitFramebuffer(from.left, from.top, from.right, from.bottom, to.left, to.top, to.right, to.bottom,
                      GL_COLOR_BUFFER_BIT, filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    // copyFramebuffer is shared with settleClear. A colour surface left attached would become part
    // of the framebuffer cleared there, and GL clears only the area common to all attachments.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
    // The area no longer holds the value of the last clear, which clear must know before it widens
    // a later one beyond the viewport.
    destination->clearTracking.noteWritten(to);
    return D3D_OK;
}

HRESULT cGfxDevice::createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                       cGfxVertexBuffer** buffer)
{
    if (length == 0)
        return D3DERR_INVALIDCALL;
    return handOut(cGfxVertexBuffer::create(this, length, usage, fvf, pool), buffer);
}

HRESULT cGfxDevice::createIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                      cGfxIndexBuffer** buffer)
{
    if (length == 0)
        return D3DERR_INVALIDCALL;
    return handOut(cGfxIndexBuffer::create(this, length, usage, format, pool), buffer);
}

HRESULT cGfxDevice::createVertexDeclaration(const D3DVERTEXELEMENT9* elements, cGfxVertexDeclaration** result)
{
    return handOut(cGfxVertexDeclaration::create(elements), result);
}

HRESULT cGfxDevice::createVertexShader(const cGfxShaderCode* code, cGfxVertexShader** shader)
{
    if (!code)
        return D3DERR_INVALIDCALL;
    return handOut(cGfxVertexShader::create(this, *code), shader);
}

HRESULT cGfxDevice::createPixelShader(const cGfxShaderCode* code, cGfxPixelShader** shader)
{
    if (!code)
        return D3DERR_INVALIDCALL;
    return handOut(cGfxPixelShader::create(this, *code), shader);
}

HRESULT cGfxDevice::createQuery(D3DQUERYTYPE type, cGfxQuery** query)
{
    if (type != D3DQUERYTYPE_OCCLUSION)
        return D3DERR_NOTAVAILABLE;
    return handOut(cGfxQuery::create(this), query);
}

// Takes a colour surface held by GL; null is allowed for the targets above 0 and empties them. The
// surface is attached at once, not at the next draw.
HRESULT cGfxDevice::setRenderTarget(uint32_t index, cGfxSurface* surface)
{
    drawSetupKnown = false;
    if (index >= MAX_RENDER_TARGETS || (index == 0 && !surface))
        return D3DERR_INVALIDCALL;
    if (surface && (surface->isDepth() || surface->inSystemMemory()))
        return D3DERR_INVALIDCALL;
    if (renderTargets[index] != surface) {
        hold(renderTargets[index], surface);
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + index;
        if (surface)
            surface->attachTo(GL_DRAW_FRAMEBUFFER, attachment);
        else
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
        useDrawBuffers(boundTargets());
    }
    if (index == 0) {
        // Done even when the surface is the one already set, because in Direct3D 9 setting target
        // 0 puts the viewport back to the whole surface.
        viewport = {0, 0, surface->getWidth(), surface->getHeight(), 0.0f, 1.0f};
        viewportChanged = true;
    }
    // The next draw writes to another set of surfaces or another area, so noteDrawWrites has to
    // record it again.
    drawWritesNoted = false;
    return D3D_OK;
}

HRESULT cGfxDevice::getRenderTarget(uint32_t index, cGfxSurface** surface)
{
    if (!surface || index >= MAX_RENDER_TARGETS)
        return D3DERR_INVALIDCALL;
    *surface = renderTargets[index];
    if (!*surface)
        return D3DERR_NOTAVAILABLE;
    (*surface)->addRef();
    return D3D_OK;
}

HRESULT cGfxDevice::setDepthStencilSurface(cGfxSurface* surface)
{
    drawSetupKnown = false;
    if (surface && !surface->isDepth())
        return D3DERR_INVALIDCALL;
    if (surface == depthStencil)
        return D3D_OK;
    hold(depthStencil, surface);
    drawWritesNoted = false;
    // Both attachment points are emptied first. A surface without stencil goes to the depth point
    // alone, and the stencil of the previous surface would otherwise stay attached beside it.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (surface)
        surface->attachTo(GL_DRAW_FRAMEBUFFER,
                          surface->getFormatInfo().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
    return D3D_OK;
}

HRESULT cGfxDevice::getDepthStencilSurface(cGfxSurface** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = depthStencil;
    if (!depthStencil)
        return D3DERR_NOTAVAILABLE;
    depthStencil->addRef();
    return D3D_OK;
}

// Only records the viewport; applyViewport sends it at the next full set-up of a draw. Empty
// viewports are refused, and so setFixups and presentSwapChain can use a width of 0 as a mark of
// their own.
HRESULT cGfxDevice::setViewport(const D3DVIEWPORT9* source)
{
    drawSetupKnown = false;
    if (!source || source->Width == 0 || source->Height == 0)
        return D3DERR_INVALIDCALL;
    viewport = *source;
    viewportChanged = true;
    drawWritesNoted = false;
    return D3D_OK;
}

HRESULT cGfxDevice::getViewport(D3DVIEWPORT9* result) const
{
    if (!result)
        return D3DERR_INVALIDCALL;
    *result = viewport;
    return D3D_OK;
}

// Sends GL the viewport when it differs from the one GL has. A viewport that was changed and set
// back between two draws ends at the comparison without any GL call.
void cGfxDevice::applyViewport()
{
    if (!viewportChanged)
        return;
    viewportChanged = false;
    if (std::memcmp(&viewport, &appliedViewport, sizeof(viewport)) == 0)
        return;
    if (viewport.X != appliedViewport.X || viewport.Y != appliedViewport.Y || viewport.Width != appliedViewport.Width ||
        viewport.Height != appliedViewport.Height) {
        // The shift moves the picture right and down by just under half a pixel: an origin of 0
        // goes to 0.4921875. Where the driver cannot take this, setFixups has the vertex stage
        // shift positions instead; programs are linked for one of the two ways, so the shift is
        // not made twice.
        if (halfPixelViewport)
            glViewportIndexedf(0, static_cast<float>(viewport.X) + HALF_PIXEL, static_cast<float>(viewport.Y) + HALF_PIXEL,
                               static_cast<float>(viewport.Width), static_cast<float>(viewport.Height));
        else
            glViewport(static_cast<GLint>(viewport.X), static_cast<GLint>(viewport.Y),
                       static_cast<GLsizei>(viewport.Width), static_cast<GLsizei>(viewport.Height));
    }
    if (viewport.MinZ != appliedViewport.MinZ || viewport.MaxZ != appliedViewport.MaxZ)
        glDepthRange(viewport.MinZ, viewport.MaxZ);
    appliedViewport = viewport;
}

// Clears the viewport, or the given rectangles within it. It looks for cheaper ways first: a clear
// of the whole surfaces when that gives the same picture, and one put off when nothing but
// renderbuffers is concerned. Only what is left goes through the scissor.
HRESULT cGfxDevice::clear(uint32_t count, const D3DRECT* rectangles, uint32_t flags, D3DCOLOR color, float z,
                          uint32_t stencil)
{
    drawSetupKnown = false;
    if (count && !rectangles)
        return D3DERR_INVALIDCALL;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        // The colour has alpha in its top byte, then red, green and blue: 0x80FF0000 becomes red
        // 1, green 0, blue 0 and alpha 128/255, about 0.5.
        const float clearColor[4] = {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                                     (color & 0xFF) / 255.0f, (color >> 24) / 255.0f};
        if (std::memcmp(clearColor, appliedClearColor, sizeof(clearColor)) != 0) {
            glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
            std::memcpy(appliedClearColor, clearColor, sizeof(clearColor));
        }
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_ZBUFFER) && depthStencil) {
        if (z != appliedClearDepth) {
            glClearDepth(z);
            appliedClearDepth = z;
        }
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // Without a stencil in the depth surface the flag is passed over, and the rest of the clear
    // still goes ahead.
    if ((flags & D3DCLEAR_STENCIL) && depthStencil && depthStencil->getFormatInfo().stencil) {
        glClearStencil(static_cast<GLint>(stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (!mask)
        return D3D_OK;
    // glClear obeys the write masks while a Direct3D clear does not, so the masks of the last draw
    // must not be in force here.
    states.openWriteMasks((mask & GL_COLOR_BUFFER_BIT) != 0, (mask & GL_DEPTH_BUFFER_BIT) != 0);
    const int32_t left = static_cast<int32_t>(viewport.X), top = static_cast<int32_t>(viewport.Y);
    const int32_t right = left + static_cast<int32_t>(viewport.Width);
    const int32_t bottom = top + static_cast<int32_t>(viewport.Height);

    // The surfaces the clear writes, and the area GL clears without a scissor: the smallest of
    // all the attached surfaces.
    std::array<cGfxSurface*, MAX_RENDER_TARGETS + 1> cleared{};
    uint32_t nCleared = 0;
    uint32_t framebufferWidth = ~0u, framebufferHeight = ~0u;
    for (cGfxSurface* surface : renderTargets) {
        if (!surface)
            continue;
        framebufferWidth = std::min(framebufferWidth, surface->getWidth());
        framebufferHeight = std::min(framebufferHeight, surface->getHeight());
        if (mask & GL_COLOR_BUFFER_BIT)
            cleared[nCleared++] = surface;
    }
    if (depthStencil) {
        framebufferWidth = std::min(framebufferWidth, depthStencil->getWidth());
        framebufferHeight = std::min(framebufferHeight, depthStencil->getHeight());
        if (mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT))
            cleared[nCleared++] = depthStencil;
    }
    // Whether the clear sets every channel of the surface, so that all of it holds known values.
    const auto clearsAll = [&](const cGfxSurface* surface) {
        if (!surface->isDepth())
            return true;
        // A surface with both depth and stencil is wholly known only if both are cleared; clearing
        // depth alone leaves the old stencil values in it.
        return (mask & GL_DEPTH_BUFFER_BIT) && (!surface->getFormatInfo().stencil || (mask & GL_STENCIL_BUFFER_BIT));
    };
    const auto sameValues = [&](const cGfxSurface::tClearTracking& tracking, const cGfxSurface* surface) {
        // A surface that nothing has been written to agrees with any values.
        if (tracking.unwritten)
            return true;
        if (!surface->isDepth())
            return tracking.color == color;
        return tracking.z == z && (!surface->getFormatInfo().stencil || tracking.stencil == stencil);
    };

    // The viewport may reach beyond the surfaces; what counts is that it starts at 0,0 and covers
    // the area GL would clear. Rectangles rule out this shortcut.
    bool whole = count == 0 && left == 0 && top == 0 && static_cast<uint32_t>(right) >= framebufferWidth &&
                 static_cast<uint32_t>(bottom) >= framebufferHeight;
    if (!whole && count == 0) {
        // Cut to the viewport, unless all outside it holds these values already: then GL clears
        // the whole surfaces, which a software rasterizer does far faster than a rectangle.
        const RECT inside{left, top, right, bottom};
        // Take an 800x600 target with a viewport from row 75 to row 525. If the bars above and
        // below still hold black from an earlier clear and this one is black too, clearing
        // everything gives the same picture. Each cleared surface has to pass, since a single
        // glClear serves them all, and a surface larger than the common area would be reached only
        // in part.
        whole = true;
        for (uint32_t i = 0; i < nCleared && whole; ++i) {
            const cGfxSurface* surface = cleared[i];
            whole = surface->getWidth() == framebufferWidth && surface->getHeight() == framebufferHeight &&
                    clearsAll(surface) && surface->clearTracking.outsideHolds(inside) &&
                    sameValues(surface->clearTracking, surface);
        }
    }
    if (whole) {
        // A whole clear of renderbuffers only (the back buffer, depth surfaces) waits until
        // something uses them: a copy that covers the back buffer, as the view shown each frame
        // does, makes it unneeded, where a software rasterizer would fill and store all of it.
        // Textures may be sampled where the device does not look: their clears go at once.
        const auto coversAll = [&](const cGfxSurface* surface) {
            return clearsAll(surface) && surface->getWidth() == framebufferWidth &&
                   surface->getHeight() == framebufferHeight;
        };
        // Putting off is all or nothing: one surface that has to be cleared now makes the clear go
        // out for all of them.
        bool defer = nCleared > 0;
        for (uint32_t i = 0; i < nCleared; ++i) {
            cGfxSurface* surface = cleared[i];
            defer = defer && surface->isRenderbuffer() && coversAll(surface);
            if (!surface->pendingClear.pending)
                continue;
            if (coversAll(surface))
                dropPendingClear(surface);
            else
                settleClear(surface);
        }
        if (defer) {
            // A clear that is put off covers each of these surfaces, so the loop above has dropped
            // any older one they had, and the count rises once per surface. prepareDraw looks at
            // this count to see whether anything waits.
            for (uint32_t i = 0; i < nCleared; ++i) {
                cGfxSurface::tPendingClear& pending = cleared[i]->pendingClear;
                pending.pending = true;
                pending.mask = cleared[i]->isDepth() ? mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)
                                                     : GL_COLOR_BUFFER_BIT;
                pending.color = color;
                pending.z = z;
                pending.stencil = stencil;
                ++pendingClears;
            }
        } else {
            // glClear writes only the enabled draw buffers, and the last draw may have switched
            // off targets its pixel stage does not write.
            useDrawBuffers(boundTargets());
            glClear(mask);
        }
        for (uint32_t i = 0; i < nCleared; ++i) {
            cGfxSurface* surface = cleared[i];
            cGfxSurface::tClearTracking& tracking = surface->clearTracking;
            // The surface reaches beyond the area GL cleared, so only that area is noted as
            // written and its earlier record otherwise stands.
            if (surface->getWidth() != framebufferWidth || surface->getHeight() != framebufferHeight) {
                tracking.noteWritten({0, 0, static_cast<int32_t>(framebufferWidth), static_cast<int32_t>(framebufferHeight)});
                continue;
            }
            // This holds for a clear that was put off as well: settleClear makes it before the
            // surface is used, so the surface counts as holding these values from now on.
            tracking.known = clearsAll(surface);
            tracking.unwritten = false;
            tracking.written = false;
            tracking.color = color;
            tracking.z = z;
            tracking.stencil = stencil;
        }
        // The record has just been started afresh, so the next draw has to enter its area again
        // even with the same viewport and surfaces.
        drawWritesNoted = false;
        return D3D_OK;
    }
    // Direct3D clears the viewport only (and within it the rectangles given): what a pending
    // clear set is made first.
    for (uint32_t i = 0; i < nCleared; ++i)
        settleClear(cleared[i]);
    useDrawBuffers(boundTargets());
    glEnable(GL_SCISSOR_TEST);
    const D3DRECT viewportArea{left, top, right, bottom};
    // Without rectangles the loop runs once, with the viewport itself as the area.
    for (uint32_t i = 0; i < std::max(count, 1u); ++i) {
        const D3DRECT& area = count ? rectangles[i] : viewportArea;
        // Rectangles are cut to the viewport: x from 0 to 100 in a viewport from 50 to 200 leaves
        // 50 to 100. One that lies wholly outside comes out with x1 >= x2 or y1 >= y2 and is
        // skipped, as glScissor refuses negative sizes.
        const int32_t x1 = std::max(area.x1, left), y1 = std::max(area.y1, top);
        const int32_t x2 = std::min(area.x2, right), y2 = std::min(area.y2, bottom);
        if (x1 >= x2 || y1 >= y2)
            continue;
        // Surfaces keep their top row first, so the coordinates go to GL without being turned
        // upside down.
        glScissor(x1, y1, x2 - x1, y2 - y1);
        glClear(mask);
        for (uint32_t k = 0; k < nCleared; ++k)
            cleared[k]->clearTracking.noteWritten({x1, y1, x2, y2});
    }
    glDisable(GL_SCISSOR_TEST);
    return D3D_OK;
}

// Forgets a waiting clear without making it, for callers about to replace all of the surface, and
// for settleClear, which then makes it. Keeps pendingClears equal to the number of surfaces that
// wait.
void cGfxDevice::dropPendingClear(cGfxSurface* surface)
{
    drawSetupKnown = false;
    if (!surface || !surface->pendingClear.pending)
        return;
    surface->pendingClear.pending = false;
    --pendingClears;
}

// Makes a waiting clear now; without one, or with a null surface, it does nothing but forget the
// draw set-up. The surface is attached to copyFramebuffer on its own, so that the draw
// framebuffer's attachments are not disturbed and the clear reaches all of this surface whatever
// the sizes of the others.
void cGfxDevice::settleClear(cGfxSurface* surface)
{
    drawSetupKnown = false;
    if (!surface || !surface->pendingClear.pending)
        return;
    const cGfxSurface::tPendingClear pending = surface->pendingClear;
    dropPendingClear(surface);
    const bool depth = surface->isDepth();
    states.openWriteMasks(!depth, depth);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffer);
    const GLenum attachment = !depth                                 ? GL_COLOR_ATTACHMENT0
                              : surface->getFormatInfo().stencil ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                 : GL_DEPTH_ATTACHMENT;
    surface->attachTo(GL_DRAW_FRAMEBUFFER, attachment);
    const GLenum none = GL_NONE, first = GL_COLOR_ATTACHMENT0;
    if (depth)
        glDrawBuffers(1, &none);
    const D3DCOLOR c = pending.color;
    glClearColor(((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f);
    glClearDepth(pending.z);
    glClearStencil(static_cast<GLint>(pending.stencil));
    glClear(pending.mask);
    // The clear values the device's own clears expect to find.
    glClearColor(appliedClearColor[0], appliedClearColor[1], appliedClearColor[2], appliedClearColor[3]);
    glClearDepth(appliedClearDepth);
    // The list of draw buffers belongs to the framebuffer object, so the colour output has to be
    // switched on again for the next colour surface cleared or copied here.
    if (depth)
        glDrawBuffers(1, &first);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
}

// Targets 0 and 2 give binary 101, that is 5.
uint32_t cGfxDevice::boundTargets() const
{
    uint32_t targets = 0;
    for (uint32_t i = 0; i < MAX_RENDER_TARGETS; ++i)
        targets |= (renderTargets[i] ? 1u : 0u) << i;
    return targets;
}

// One bit per colour target; an equal list is not sent again.
void cGfxDevice::useDrawBuffers(uint32_t targets)
{
    if (targets == drawBuffers)
        return;
    // The place in the list is the shader's output number, so gaps are filled with GL_NONE: for 5
    // the list is attachment 0, none, attachment 2, with a count of 3. The list belongs to the
    // framebuffer bound for drawing, which must be drawFramebuffer for the mirror in drawBuffers
    // to stay true.
    GLenum buffers[MAX_RENDER_TARGETS];
    uint32_t count = 0;
    for (uint32_t i = 0; i < MAX_RENDER_TARGETS; ++i) {
        buffers[i] = (targets >> i) & 1u ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if ((targets >> i) & 1u)
            count = i + 1;
    }
    glDrawBuffers(static_cast<GLsizei>(std::max(count, 1u)), buffers);
    drawBuffers = targets;
}

// Draws write within the viewport of every attached surface; noted once until the viewport or
// the surfaces change.
void cGfxDevice::noteDrawWrites()
{
    if (drawWritesNoted)
        return;
    drawWritesNoted = true;
    const RECT area{static_cast<int32_t>(viewport.X), static_cast<int32_t>(viewport.Y),
                    static_cast<int32_t>(viewport.X + viewport.Width), static_cast<int32_t>(viewport.Y + viewport.Height)};
    for (cGfxSurface* surface : renderTargets) {
        if (surface)
            surface->clearTracking.noteWritten(area);
    }
    if (depthStencil)
        depthStencil->clearTracking.noteWritten(area);
}

// The value goes to the state cache; GL gets it when prepareDraw calls states.apply.
HRESULT cGfxDevice::setRenderState(D3DRENDERSTATETYPE state, uint32_t value)
{
    drawSetupKnown = false;
    return states.setRenderState(state, value) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT cGfxDevice::getRenderState(D3DRENDERSTATETYPE state, uint32_t* value) const
{
    if (!value || state >= D3DRS_COUNT)
        return D3DERR_INVALIDCALL;
    *value = states.getRenderState(state);
    return D3D_OK;
}

// Pixel samplers take the first units and vertex samplers the ones after them:
// D3DVERTEXTEXTURESAMPLER0 + 2 becomes unit MAX_PIXEL_SAMPLERS + 2. Any other number gives -1, and
// callers have to test for it before they use the result as an index.
int cGfxDevice::textureUnit(uint32_t sampler) const
{
    if (sampler < MAX_PIXEL_SAMPLERS)
        return static_cast<int>(sampler);
    if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler < D3DVERTEXTEXTURESAMPLER0 + MAX_VERTEX_SAMPLERS)
        return static_cast<int>(MAX_PIXEL_SAMPLERS + sampler - D3DVERTEXTEXTURESAMPLER0);
    return -1;
}

HRESULT cGfxDevice::setSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value)
{
    drawSetupKnown = false;
    const int unit = textureUnit(sampler);
    if (unit < 0 || !states.setSamplerState(static_cast<uint32_t>(unit), type, value))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT cGfxDevice::getSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value) const
{
    const int unit = textureUnit(sampler);
    if (unit < 0 || !value || type >= D3DSAMP_COUNT)
        return D3DERR_INVALIDCALL;
    *value = states.getSamplerState(static_cast<uint32_t>(unit), type);
    return D3D_OK;
}

void cGfxDevice::setActiveUnit(uint32_t unit)
{
    drawSetupKnown = false;
    if (activeUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        activeUnit = unit;
    }
}

// Uses a unit that no sampler has, so uploads and read-backs do not upset the bindings recorded in
// unitTargets and unitNames.
void cGfxDevice::bindUploadTexture(uint32_t target, uint32_t name)
{
    drawSetupKnown = false;
    setActiveUnit(UPLOAD_UNIT);
    glBindTexture(target, name);
}

uint32_t cGfxDevice::bindReadFramebuffer()
{
    drawSetupKnown = false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    return readFramebuffer;
}

// Binds at once instead of at the next draw. unitTargets and unitNames tell what GL has bound on
// each unit, while textures holds the references.
HRESULT cGfxDevice::setTexture(uint32_t sampler, cGfxBaseTexture* texture)
{
    drawSetupKnown = false;
    const int found = textureUnit(sampler);
    if (found < 0)
        return D3DERR_INVALIDCALL;
    const auto unit = static_cast<uint32_t>(found);
    if (textures[unit] == texture)
        return D3D_OK;
    hold(textures[unit], texture);
    // One bit per unit with a texture, so that prepareTextures visits only those.
    texturedUnits = texture ? texturedUnits | 1u << unit : texturedUnits & ~(1u << unit);
    // With null, the target the unit used last is taken again, so that binding name 0 there
    // removes the old texture.
    const uint32_t target = texture ? texture->getTarget() : unitTargets[unit];
    const uint32_t name = texture ? texture->getName() : 0;
    if (target == unitTargets[unit] && name == unitNames[unit])
        return D3D_OK;
    setActiveUnit(unit);
    // A texture of another kind leaves its own binding behind: clear it, so the unit holds one.
    if (unitTargets[unit] && unitTargets[unit] != target && unitNames[unit])
        glBindTexture(unitTargets[unit], 0);
    glBindTexture(target, name);
    unitTargets[unit] = target;
    unitNames[unit] = name;
    return D3D_OK;
}

HRESULT cGfxDevice::getTexture(uint32_t sampler, cGfxBaseTexture** texture)
{
    const int unit = textureUnit(sampler);
    if (unit < 0 || !texture)
        return D3DERR_INVALIDCALL;
    *texture = textures[static_cast<uint32_t>(unit)];
    if (*texture)
        (*texture)->addRef();
    return D3D_OK;
}

// Only the fixed-function vertex stage reads these matrices. transformsChanged stays set while the
// caller draws with its own vertex shader, and is used up the next time the fixed stage runs.
HRESULT cGfxDevice::setTransform(D3DTRANSFORMSTATETYPE state, const float* matrix)
{
    drawSetupKnown = false;
    const int index = transformIndex(state);
    if (index < 0 || !matrix)
        return D3DERR_INVALIDCALL;
    std::memcpy(transforms[static_cast<size_t>(index)].data(), matrix, 16 * sizeof(float));
    transformsChanged = true;
    return D3D_OK;
}

HRESULT cGfxDevice::getTransform(D3DTRANSFORMSTATETYPE state, float* matrix) const
{
    const int index = transformIndex(state);
    if (index < 0 || !matrix)
        return D3DERR_INVALIDCALL;
    std::memcpy(matrix, transforms[static_cast<size_t>(index)].data(), 16 * sizeof(float));
    return D3D_OK;
}

HRESULT cGfxDevice::setVertexDeclaration(cGfxVertexDeclaration* source)
{
    drawSetupKnown = false;
    if (declaration != source) {
        hold(declaration, source);
        vertexInputChanged = true;
    }
    return D3D_OK;
}

HRESULT cGfxDevice::setFVF(uint32_t fvf)
{
    drawSetupKnown = false;
    auto found = fvfDeclarations.find(fvf);
    if (found == fvfDeclarations.end()) {
        cGfxVertexDeclaration* created = cGfxVertexDeclaration::fromFVF(fvf);
        if (!created)
            return D3DERR_INVALIDCALL;
        // The map keeps the creation reference until the destructor, and the setter adds its own.
        // As the same FVF always gives the same declaration, setting it again leaves the vertex
        // input unchanged.
        found = fvfDeclarations.emplace(fvf, created).first;
    }
    return setVertexDeclaration(found->second);
}

HRESULT cGfxDevice::setStreamSource(uint32_t stream, cGfxVertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    drawSetupKnown = false;
    if (stream >= MAX_STREAMS)
        return D3DERR_INVALIDCALL;
    tStream& slot = streams[stream];
    // An equal stream keeps vertexInputChanged as it is, which spares applyVertexInput from
    // setting all the attributes again.
    if (slot.buffer == buffer && slot.offset == offset && slot.stride == stride)
        return D3D_OK;
    hold(slot.buffer, buffer);
    slot.offset = offset;
    slot.stride = stride;
    vertexInputChanged = true;
    return D3D_OK;
}

HRESULT cGfxDevice::setIndices(cGfxIndexBuffer* buffer)
{
    drawSetupKnown = false;
    // The buffer is bound by drawIndexedPrimitive, which compares it with appliedIndices.
    hold(indices, buffer);
    return D3D_OK;
}

HRESULT cGfxDevice::setVertexShader(cGfxVertexShader* shader)
{
    drawSetupKnown = false;
    hold(vertexShader, shader);
    return D3D_OK;
}

HRESULT cGfxDevice::setPixelShader(cGfxPixelShader* shader)
{
    drawSetupKnown = false;
    hold(pixelShader, shader);
    return D3D_OK;
}

// Removes the programs that use the shader as either half of the pair. The flag dropped first
// matters here: drawProgram may point into an entry that is about to be erased, and it is read
// only while the set-up is known.
void cGfxDevice::forgetShader(const cGfxShader* shader)
{
    drawSetupKnown = false;
    const uint64_t id = shader->getId();
    for (auto entry = programs.begin(); entry != programs.end();) {
        if ((entry->first >> 32) != id && (entry->first & 0xFFFFFFFFu) != id) {
            ++entry;
            continue;
        }
        for (tProgram& program : entry->second) {
            if (program.name && contextAlive)
                glDeleteProgram(program.name);
            // GL may give a deleted name to a new program. With the old name still recorded,
            // prepareDraw would take the new program for the one in use and leave out
            // glUseProgram.
            if (program.name && program.name == currentProgram)
                currentProgram = 0;
            // This points into the entry erased below, so it must not survive it.
            if (&program == lastProgram)
                lastProgram = nullptr;
        }
        entry = programs.erase(entry);
    }
}

// Finds the program of a shader pair, linking it at first use, in one of two variants, without and
// with the alpha test. Draws in a row tend to ask for the same one, so the last answer is tried
// before the map.
cGfxDevice::tProgram* cGfxDevice::findProgram(cGfxVertexShader* vertex, cGfxPixelShader* pixel, bool alphaTest)
{
    // The vertex shader's id goes in the upper 32 bits and the pixel shader's in the lower: 3 and
    // 7 make 0x0000000300000007. forgetShader takes the key apart the same way.
    const uint64_t key = static_cast<uint64_t>(vertex->getId()) << 32 | pixel->getId();
    if (lastProgram && key == lastProgramKey && alphaTest == lastProgramAlphaTest)
        return lastProgram;
    tProgram& program = programs[key][alphaTest ? 1 : 0];
    if (!program.linked) {
        // Set before the attempt, so a pair that does not link is reported once and then keeps the
        // name 0, on which prepareDraw gives up the draw.
        program.linked = true;
        std::string log;
        program.name = linkShaderProgram(*vertex, *pixel, alphaTest, halfPixelViewport, log);
        if (program.name) {
            currentProgram = program.name;
            program.vertexGlobals.rows = globalsLocations(program.name, vertex->getStage(), VERTEX_GLOBALS_UNIFORM);
            program.pixelGlobals.rows = globalsLocations(program.name, pixel->getStage(), PIXEL_GLOBALS_UNIFORM);
            program.positionFixup = glGetUniformLocation(program.name, POSITION_FIXUP_UNIFORM);
            program.alphaTest = glGetUniformLocation(program.name, ALPHA_TEST_UNIFORM);
        } else {
            std::fprintf(stderr, "gfx: shaders do not link: %s\n", log.c_str());
        }
    }
    lastProgramKey = key;
    lastProgramAlphaTest = alphaTest;
    lastProgram = &program;
    return lastProgram;
}

// Stands in for the stage or stages the caller has not set. Both are compiled together at first
// use; later calls only send what changed since, the matrices for the vertex stage and the texture
// flag for the pixel stage.
bool cGfxDevice::prepareFixedFunction(bool vertexStage, bool pixelStage)
{
    if (!fixedVertexShader) {
        for (const bool pixel : {false, true}) {
            // The macro chooses which half of the shared source is compiled, as both halves name
            // their function main.
            const D3DXMACRO macros[] = {{pixel ? "PIXEL_SHADER" : "VERTEX_SHADER", "1"}, {nullptr, nullptr}};
            cGfxShaderCode* code = nullptr;
            cGfxBlob* errors = nullptr;
            const HRESULT result = compileShader(FIXED_FUNCTION_SOURCE, static_cast<uint32_t>(std::strlen(FIXED_FUNCTION_SOURCE)),
                                                 macros, nullptr, "main", pixel ? "ps_3_0" : "vs_3_0", 0, &code, &errors, nullptr);
            if (FAILED(result)) {
                std::fprintf(stderr, "gfx: fixed-function stage does not compile: %s\n",
                             errors ? static_cast<const char*>(errors->getBufferPointer()) : "");
                if (errors)
                    errors->release();
                return false;
            }
            if (pixel)
                createPixelShader(code, &fixedPixelShader);
            else
                createVertexShader(code, &fixedVertexShader);
            code->release();
        }
        if (!fixedVertexShader || !fixedPixelShader)
            return false;
        cGfxConstantTable* vertexTable = fixedVertexShader->getConstantTable();
        fixedHandles[0] = vertexTable->getConstantByName(0, "matWorld");
        fixedHandles[1] = vertexTable->getConstantByName(0, "matView");
        fixedHandles[2] = vertexTable->getConstantByName(0, "matProj");
        fixedHandles[3] = fixedPixelShader->getConstantTable()->getConstantByName(0, "ffTexture");
        // The new tables hold neither matrices nor flag yet, so both are marked as still to be
        // sent.
        transformsChanged = true;
        fixedTextureKnown = false;
    }
    // Without a fixed vertex stage in this draw the mark is left standing, so the matrices are not
    // lost for a later draw that has one.
    if (vertexStage && transformsChanged) {
        cGfxConstantTable* table = fixedVertexShader->getConstantTable();
        for (uint32_t i = 0; i < 3; ++i)
            table->setMatrix(fixedHandles[i], transforms[i].data());
        transformsChanged = false;
    }
    const bool textured = textures[0] != nullptr;
    // Only sampler 0 counts. The flag goes out when the texture appears or disappears, not when
    // one texture takes the place of another.
    if (pixelStage && (!fixedTextureKnown || textured != fixedTextureEnabled)) {
        const float flag[4] = {textured ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f};
        fixedPixelShader->getConstantTable()->setVector(fixedHandles[3], flag);
        fixedTextureEnabled = textured;
        fixedTextureKnown = true;
    }
    return true;
}

// Moves on to the next buffer of the ring. The fence in the buffer left behind tells when the
// draws that read it are done; the buffer taken is waited for in the same way before it is written
// again, since streamConstants maps it without any synchronisation.
void cGfxDevice::nextConstantBuffer()
{
    tConstantBuffer& left = constantRing[ringIndex];
    if (left.name)
        left.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ringIndex = (ringIndex + 1) % CONSTANT_RING_SIZE;
    tConstantBuffer& taken = constantRing[ringIndex];
    // The time limit is in nanoseconds, here 10 seconds. The flush bit makes sure that the fence
    // has been handed over and can be reached at all.
    if (taken.fence) {
        // The draws that read it are done long since as a rule; else wait for them.
        glClientWaitSync(static_cast<GLsync>(taken.fence), GL_SYNC_FLUSH_COMMANDS_BIT, 10'000'000'000ull);
        glDeleteSync(static_cast<GLsync>(taken.fence));
        taken.fence = nullptr;
    }
    if (!taken.name) {
        glGenBuffers(1, &taken.name);
        glBindBuffer(GL_UNIFORM_BUFFER, taken.name);
        glBufferData(GL_UNIFORM_BUFFER, CONSTANT_BUFFER_SIZE, nullptr, GL_STREAM_DRAW);
        boundUniformBuffer = taken.name;
    }
    // Writing starts at the front again. The new generation makes all earlier offsets stale in one
    // step: sendTable and bindConstants compare it instead of being told one by one.
    streamOffset = 0;
    ++streamGeneration;
}

// Appends a block to the current buffer and returns its byte offset, moving on to the next buffer
// if the block does not fit. A block must not be larger than CONSTANT_BUFFER_SIZE. The offset is
// good only for the generation in force after the call.
uint32_t cGfxDevice::streamConstants(const void* data, uint32_t size)
{
    if (streamOffset + size > CONSTANT_BUFFER_SIZE)
        nextConstantBuffer();
    const uint32_t buffer = constantRing[ringIndex].name;
    if (boundUniformBuffer != buffer) {
        glBindBuffer(GL_UNIFORM_BUFFER, buffer);
        boundUniformBuffer = buffer;
    }
    const uint32_t offset = streamOffset;
    // Nothing a queued draw still reads lies here: no need for GL to wait or copy.
    void* target = glMapBufferRange(GL_UNIFORM_BUFFER, offset, size,
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (target) {
        std::memcpy(target, data, size);
        glUnmapBuffer(GL_UNIFORM_BUFFER);
    }
    // Rounds up to the next allowed offset: with an alignment of 256, a block of 80 bytes at 256
    // gives (256 + 80 + 255) / 256 * 256 = 512.
    streamOffset = (offset + size + streamAlignment - 1) / streamAlignment * streamAlignment;
    return offset;
}

void cGfxDevice::bindConstants(uint32_t binding, uint32_t offset, uint32_t size)
{
    tBoundRange& bound = boundRanges[binding];
    // The generation is compared rather than the buffer's name, because the ring comes back to the
    // same names with other contents.
    if (bound.generation == streamGeneration && bound.offset == offset && bound.size == size)
        return;
    const uint32_t buffer = constantRing[ringIndex].name;
    glBindBufferRange(GL_UNIFORM_BUFFER, binding, buffer, offset, size);
    // glBindBufferRange also changes the general uniform buffer binding, the one streamConstants
    // checks before it maps.
    boundUniformBuffer = buffer;
    bound = {streamGeneration, offset, size};
}

// Makes a stage's block available at its binding. A table that has not changed since its last
// copy, with that copy still in the current buffer, is bound again at the old offset without
// copying.
void cGfxDevice::sendTable(uint32_t binding, cGfxConstantTable* table)
{
    const auto size = static_cast<uint32_t>(table->values.size());
    if (size == 0)
        return;
    if (table->changed || table->sentGeneration != streamGeneration) {
        table->sentOffset = streamConstants(table->values.data(), size);
        table->sentGeneration = streamGeneration;
        table->changed = false;
    }
    bindConstants(binding, table->sentOffset, size);
}

namespace {

// Two 16-byte rows of values, compared as bits.
bool rowDiffers(const uint8_t* now, const uint8_t* before)
{
    uint64_t a[2], b[2];
    std::memcpy(a, now, 16);
    std::memcpy(b, before, 16);
    // By bits, 0.0 and -0.0 differ while a NaN equals itself, so the copy a program is known to
    // hold stays exact and a NaN is not sent over and over.
    return ((a[0] ^ b[0]) | (a[1] ^ b[1])) != 0;
}

// One to four 16-byte rows, each a fixed-size move: a copy of a length known only at run time
// is a string move, whose start costs more than these few rows.
void copyRows(uint8_t* to, const uint8_t* from, size_t count)
{
    // Takes 1 to 4 rows, each case going on into the next smaller one; any other count would copy
    // a single row. setWrittenRows checks the range before it calls.
    switch (count) {
    case 4:
        std::memcpy(to + 48, from + 48, 16);
        [[fallthrough]];
    case 3:
        std::memcpy(to + 32, from + 32, 16);
        [[fallthrough]];
    case 2:
        std::memcpy(to + 16, from + 16, 16);
        [[fallthrough]];
    default:
        std::memcpy(to, from, 16);
    }
}

} // namespace

inline bool cGfxDevice::tPlainGlobals::holds(const cGfxConstantTable* values) const
{
    // A stage without plain globals has no rows and so nothing to send, which counts as held.
    // Otherwise the program must have been given this very table at its present version.
    return rows.empty() || (table == values && version == values->version);
}

// Plain globals are uniforms of the program, which keep their values while other programs
// draw: only the vectors that differ from what the program holds are set, so a draw that
// changed the world matrix alone sends those four vectors, not the view and projection too.
// A program that holds the values of a version since which the table counts its changed rows
// compares only those. Called when the program does not hold the table's values (see holds).
void cGfxDevice::setGlobals(tPlainGlobals& globals, cGfxConstantTable* table)
{
    constexpr size_t UNCHANGED_ROWS_BRIDGED = 3;
    const uint8_t* values = table->values.data();
    // The shader's rows and the table's may differ in number; going past either would read outside
    // it.
    const size_t rows = std::min(globals.rows.size(), table->values.size() / 16);
    // globals.set is a copy of what the program's uniforms hold, and is of use only if it came
    // from this table at this size. Otherwise it is started again, and each row the program reads
    // is sent.
    const bool known = globals.table == table && globals.set.size() == table->values.size();
    if (!known)
        globals.set.assign(table->values.size(), 0);
    size_t first = 0, last = rows;
    // The table's range covers changes since rowsChangedSince only. If it was restarted at version
    // 12, a program left at 12 can trust the range, while one left at 9 may lack earlier changes
    // and compares all rows. An empty range, from UINT32_MAX to 0, becomes rows and 0 here, and
    // the loop does not run.
    if (known && globals.version >= table->rowsChangedSince) {
        first = std::min<size_t>(table->rowsChangedFrom, rows);
        last = std::min<size_t>(table->rowsChangedTo, rows);
    }
    const int32_t* locations = globals.rows.data();
    uint8_t* held = globals.set.data();
    // A vector the program reads whose value it does not hold yet (all of them the first time).
    const auto differs = [&](size_t row) {
        // The linker dropped this vector, so there is nowhere to send it.
        if (locations[row] < 0)
            return false;
        return !known || rowDiffers(values + row * 16, held + row * 16);
    };
    for (size_t row = first; row < last;) {
        if (!differs(row)) {
            ++row;
            continue;
        }
        // A run of changed vectors at consecutive locations goes in one call, with the few
        // unchanged ones between them: a moved box changes the translation's x and z rows
        // of its world matrix but not the y row, and a call costs the driver far more than
        // a vector.
        size_t end = row + 1;
        // With rows 0 and 2 changed at consecutive locations, end starts at 1, row 1 is passed
        // over, row 2 moves end to 3, and one call sends rows 0 to 2. The search stops once more
        // than three unchanged rows lie behind end. A dropped vector, at location -1, breaks the
        // run as well, since it cannot follow its neighbour.
        for (size_t next = end; next < last && next - end <= UNCHANGED_ROWS_BRIDGED &&
                                locations[next] == locations[next - 1] + 1;
             ++next) {
            if (differs(next))
                end = next + 1;
        }
        glUniform4fv(locations[row], static_cast<GLsizei>(end - row), reinterpret_cast<const float*>(values + row * 16));
        // The bridged rows are copied with the others, and row ends up where the next search
        // starts.
        for (; row < end; ++row)
            std::memcpy(held + row * 16, values + row * 16, 16);
    }
    globals.table = table;
    globals.version = table->version;
    // The range belongs to the table, not to the program. Other programs that draw with this table
    // are now older than the range and will compare all rows the next time, which costs time but
    // misses nothing.
    table->restartChangedRows();
}

// After a write to values the program held, the rows the write noted as changed are all it
// lacks. Where the span's first and last rows differ from what it holds, its locations follow
// one another and it is no wider than a matrix, setGlobals would send the whole span in one
// call: sent here so, without comparing row by row. Any other span goes through setGlobals.
void cGfxDevice::setWrittenRows(tPlainGlobals& globals, cGfxConstantTable* table)
{
    const size_t rows = std::min(globals.rows.size(), table->values.size() / 16);
    const size_t first = std::min<size_t>(table->rowsChangedFrom, rows);
    const size_t end = std::min<size_t>(table->rowsChangedTo, rows);
    if (first < end) {
        const int32_t* locations = globals.rows.data();
        const uint8_t* written = table->values.data() + first * 16;
        uint8_t* held = globals.set.data() + first * 16;
        const size_t count = end - first;
        // Only the first and last rows are compared: if both differ, at most two rows lie between
        // them, few enough for setGlobals to bridge in any case.
        bool oneCall = count <= 4 && rowDiffers(written, held) &&
                       rowDiffers(written + (count - 1) * 16, held + (count - 1) * 16);
        // The rows must lie at locations that count up by one without a dropped vector, such as
        // rows 8 to 11 at 20 to 23, because glUniform4fv fills consecutive array elements.
        for (size_t row = first; oneCall && row < end; ++row)
            oneCall = locations[row] >= 0 && locations[row] == locations[first] + static_cast<int32_t>(row - first);
        if (!oneCall) {
            setGlobals(globals, table);
            return;
        }
        glUniform4fv(locations[first], static_cast<GLsizei>(count), reinterpret_cast<const float*>(written));
        copyRows(held, written, count);
    }
    // The table needs no setting here, as the caller made sure the program held this one. An empty
    // span comes straight here: nothing was noted as changed, so the program is up to date.
    globals.version = table->version;
    table->restartChangedRows();
}

// Sets the uniforms that make up for differences from Direct3D: the position shift with the depth
// bias, and the alpha test. The program must be in use. Each program remembers what it was given,
// because uniforms stay with the program while others draw.
void cGfxDevice::setFixups(tProgram& program)
{
    // What they are made of is compared first: a draw that changed none of it sets nothing.
    // The half-pixel offset in the viewport leaves the viewport's size out of them.
    const uint32_t serial = states.getShaderStatesSerial();
    const uint32_t width = halfPixelViewport ? 0 : viewport.Width;
    const uint32_t height = halfPixelViewport ? 0 : viewport.Height;
    if (program.fixupsSet && program.fixupsSerial == serial && program.fixupsWidth == width &&
        program.fixupsHeight == height)
        return;
    program.fixupsSerial = serial;
    program.fixupsWidth = width;
    program.fixupsHeight = height;
    // Clip space is 2 wide, so a pixel is 2 / width: at a width of 800 the shift is 2 * 0.4921875
    // / 800, about 0.00123. It is negative in y because clip y grows upwards while the pixels are
    // to move down. A width or height of 0 stands for a shift already made by the viewport.
    const float position[4] = {width ? 2.0f * HALF_PIXEL / static_cast<float>(width) : 0.0f,
                               height ? -2.0f * HALF_PIXEL / static_cast<float>(height) : 0.0f, states.getDepthBias(),
                               0.0f};
    float alphaTest[4];
    states.getAlphaTest(alphaTest);
    // A location of -1 means that the program does not use the uniform. On the first call the
    // value is sent unseen, since the remembered one means nothing yet.
    if (program.positionFixup >= 0 &&
        (!program.fixupsSet || std::memcmp(position, program.positionFixupSet, sizeof(position)) != 0)) {
        glUniform4fv(program.positionFixup, 1, position);
        std::memcpy(program.positionFixupSet, position, sizeof(position));
    }
    if (program.alphaTest >= 0 &&
        (!program.fixupsSet || std::memcmp(alphaTest, program.alphaTestSet, sizeof(alphaTest)) != 0)) {
        glUniform4fv(program.alphaTest, 1, alphaTest);
        std::memcpy(program.alphaTestSet, alphaTest, sizeof(alphaTest));
    }
    program.fixupsSet = true;
}

// Points the vertex array at the streams the declaration names, and switches on just the
// attributes that have data.
void cGfxDevice::applyVertexInput()
{
    if (!vertexInputChanged)
        return;
    vertexInputChanged = false;
    uint32_t enabled = 0;
    GLuint bound = ~0u;
    if (declaration) {
        for (const cGfxVertexDeclaration::tAttribute& attribute : declaration->getAttributes()) {
            const uint32_t bit = 1u << attribute.location;
            // If two elements share a location, the first one with a buffer wins.
            if (attribute.stream >= MAX_STREAMS || (enabled & bit))
                continue;
            const tStream& stream = streams[attribute.stream];
            // The attribute stays switched off and reads its generic value, such as white for the
            // first vertex colour.
            if (!stream.buffer)
                continue;
            // glVertexAttribPointer takes the buffer from the array buffer binding at the time of
            // the call, so the right one must be bound first; attributes from the same buffer in a
            // row share one bind.
            if (stream.buffer->getName() != bound) {
                bound = stream.buffer->getName();
                glBindBuffer(GL_ARRAY_BUFFER, bound);
            }
            glVertexAttribPointer(static_cast<GLuint>(attribute.location), attribute.size, attribute.type,
                                  attribute.normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stream.stride),
                                  reinterpret_cast<const void*>(static_cast<uintptr_t>(stream.offset + attribute.offset)));
            enabled |= bit;
        }
    }
    // The differing bits are the attributes to switch: 0111 now against 0011 before gives 0100,
    // and only location 2 is touched.
    const uint32_t changed = enabled ^ enabledAttributes;
    for (uint32_t location = 0; location < 16; ++location) {
        if (!(changed & (1u << location)))
            continue;
        if (enabled & (1u << location))
            glEnableVertexAttribArray(location);
        else
            glDisableVertexAttribArray(location);
    }
    enabledAttributes = enabled;
}

void cGfxDevice::sendConstants(tProgram& program, cGfxVertexShader* vertex, cGfxPixelShader* pixel)
{
    // When the ring moves on midway, the vertex block sent before lies in the buffer left
    // behind: send it again (the second round fits).
    const uint64_t generation = streamGeneration;
    for (int round = 0; round < 2; ++round) {
        if (!vertex->getStage().plainGlobals)
            sendTable(VERTEX_CONSTANTS_BINDING, vertex->getConstantTable());
        if (!pixel->getStage().plainGlobals)
            sendTable(PIXEL_CONSTANTS_BINDING, pixel->getConstantTable());
        // No move to a new buffer means that both blocks lie in the current one. If the pixel
        // block caused a move, the second round finds the vertex table's generation out of date
        // and copies it into the new buffer, and the pixel block is reused where it is.
        if (streamGeneration == generation)
            break;
    }
    // A stage with a block has no rows of plain globals, counts as held and is passed over here.
    setChangedGlobals(program, vertex->getConstantTable(), pixel->getConstantTable());
}

void cGfxDevice::setChangedGlobals(tProgram& program, cGfxConstantTable* vertexTable, cGfxConstantTable* pixelTable)
{
    // Most draws change the vertex stage's values alone, and a pixel stage often has none.
    if (!program.vertexGlobals.holds(vertexTable))
        setGlobals(program.vertexGlobals, vertexTable);
    if (!program.pixelGlobals.holds(pixelTable))
        setGlobals(program.pixelGlobals, pixelTable);
}

// Brings GL up to date for a draw. False means there is no program to draw with; the draw calls
// then skip the draw and still return D3D_OK.
bool cGfxDevice::prepareDraw()
{
    // Every setter of the device forgets the last draw's set-up. Without one since, only what
    // changes behind the setters' backs can differ: constant values and texture contents.
    if (drawSetupKnown) {
        if (drawSendsBlocks)
            sendConstants(*drawProgram, drawVertexShader, drawPixelShader);
        else
            setChangedGlobals(*drawProgram, drawVertexTable, drawPixelTable);
        if (texturedUnits)
            prepareTextures();
        return true;
    }
    cGfxVertexShader* vertex = vertexShader;
    cGfxPixelShader* pixel = pixelShader;
    // Each missing stage is replaced on its own, so a caller's pixel shader can work with the
    // fixed vertex stage and the other way round.
    if (!vertex || !pixel) {
        if (!prepareFixedFunction(!vertex, !pixel))
            return false;
        vertex = vertex ? vertex : fixedVertexShader;
        pixel = pixel ? pixel : fixedPixelShader;
    }
    // Only a test that can fail gets the program with the test in it.
    float alphaTest[4];
    states.getAlphaTest(alphaTest);
    tProgram* program = findProgram(vertex, pixel, alphaTest[0] != 0.0f && alphaTest[1] != static_cast<float>(D3DCMP_ALWAYS));
    if (!program->name)
        return false;
    // The program has to be in use before the constants and fix-ups are sent, because glUniform4fv
    // writes to the current program.
    if (currentProgram != program->name) {
        glUseProgram(program->name);
        currentProgram = program->name;
    }
    applyViewport();
    sendConstants(*program, vertex, pixel);
    setFixups(*program);
    // Any waiting clear of the surfaces drawn to must come before the draw. It also comes before
    // states.apply, because settleClear opens write masks that the draw's own states then have to
    // set again.
    if (pendingClears) {
        for (cGfxSurface* surface : renderTargets)
            settleClear(surface);
        settleClear(depthStencil);
    }
    // A colour target the pixel stage has no output for keeps what it holds: GL would fill it
    // with undefined values.
    useDrawBuffers(boundTargets() & (pixel->getStage().writtenTargets | 1u));
    states.apply();
    noteDrawWrites();
    applyVertexInput();
    prepareTextures();
    // Set at the very end, because steps on the way, settleClear among them, drop the flag. The
    // pointers kept below are valid as long as it stays set: each setter that could release a
    // shader drops it.
    drawSetupKnown = true;
    drawProgram = program;
    drawVertexShader = vertex;
    drawPixelShader = pixel;
    drawVertexTable = vertex->getConstantTable();
    drawPixelTable = pixel->getConstantTable();
    drawSendsBlocks = !vertex->getStage().plainGlobals || !pixel->getStage().plainGlobals;
    return true;
}

void cGfxDevice::prepareTextures()
{
    // Each round clears the lowest set bit: for 1010 it visits unit 1, then unit 3.
    for (uint32_t units = texturedUnits; units != 0; units &= units - 1)
        textures[static_cast<uint32_t>(__builtin_ctz(units))]->prepareForSampling();
}

// A software rasterizer starts on queued draws only when they are handed over (a flush, a
// present, a read-back): until then its threads wait while the frame's draws are queued, and
// then raster all of them while the caller waits. Handed over every few hundred draws, the
// first draws are rastered while the rest are queued.
inline void cGfxDevice::drawQueued()
{
    if (++drawsSinceFlush >= DRAWS_PER_FLUSH) {
        glFlush();
        drawsSinceFlush = 0;
    }
}

HRESULT cGfxDevice::drawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount)
{
    GLenum mode;
    GLsizei vertices;
    if (!primitiveShape(type, primitiveCount, mode, vertices))
        return D3DERR_INVALIDCALL;
    // A draw without a program is left out and the frame goes on, so the caller sees success.
    if (primitiveCount == 0 || !prepareDraw())
        return D3D_OK;
    // The set-up now known is this draw's. Kept, the older indexed call could be repeated by
    // drawIndexedAgain with a set-up that is not its own.
    lastIndexedCall.made = false;
    glDrawArrays(mode, static_cast<GLint>(startVertex), vertices);
    drawQueued();
    return D3D_OK;
}

HRESULT cGfxDevice::drawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, uint32_t, uint32_t,
                                         uint32_t startIndex, uint32_t primitiveCount)
{
    GLenum mode;
    GLsizei count;
    if (!indices || !primitiveShape(type, primitiveCount, mode, count))
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0 || !prepareDraw())
        return D3D_OK;
    // appliedIndices holds a reference, so the buffer cannot be freed and another made at the same
    // address, which this comparison would take for the one bound.
    if (appliedIndices != indices) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->getName());
        hold(appliedIndices, indices);
    }
    const bool wide = indices->isWideInGL();
    // GL takes the start as a byte offset into the index buffer: index 300 is byte 600 with 16-bit
    // indices and 1200 with 32-bit ones. The call is kept whole for drawIndexedAgain.
    lastIndexedCall = {true, mode, count, static_cast<uint32_t>(wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT),
                       static_cast<uintptr_t>(startIndex) * (wide ? 4 : 2), baseVertexIndex};
    glDrawElementsBaseVertex(mode, count, lastIndexedCall.type, reinterpret_cast<const void*>(lastIndexedCall.offset),
                             baseVertexIndex);
    drawQueued();
    return D3D_OK;
}

// Every setter forgets the set-up and only draws make it known again, so a known set-up with
// an indexed call kept is the set-up of that call.
bool cGfxDevice::drawIndexedAgain(cGfxConstantTable* vertexTable, D3DXHANDLE matrix, const float* values)
{
    // On false nothing has been written or drawn, so the caller has to set the matrix and make the
    // draw the usual way. Stages with blocks are left out because their values go through the
    // ring, which this short way does not handle.
    if (!drawSetupKnown || !lastIndexedCall.made || drawSendsBlocks || vertexTable != drawVertexTable)
        return false;
    tProgram& program = *drawProgram;
    // Holding the table's values before the write, the program lacks just the rows it changed.
    const bool heldBefore = !program.vertexGlobals.rows.empty() && program.vertexGlobals.holds(vertexTable) &&
                            program.pixelGlobals.holds(drawPixelTable);
    // This moves the table's version on, so whether the program held the values had to be asked
    // before it.
    vertexTable->setMatrix(matrix, values);
    if (heldBefore)
        setWrittenRows(program.vertexGlobals, vertexTable);
    else
        setChangedGlobals(program, drawVertexTable, drawPixelTable);
    if (texturedUnits)
        prepareTextures();
    const tIndexedCall& call = lastIndexedCall;
    glDrawElementsBaseVertex(call.mode, call.count, call.type, reinterpret_cast<const void*>(call.offset),
                             call.baseVertex);
    drawQueued();
    return true;
}

} // namespace platform
