// cWin32DX9Render: what is drawn in window pixels. Window components as quads with the built-in
// window-button shader, and screen objects (the cursor) through the window's pixel matrix.

#include "engine/render/win32/dx9/cWin32DX9Render.h"

#include "engine/base/IGeometry.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IRenderResource.h"
#include "engine/base/IShader.h"
#include "engine/base/ITexture.h"
#include "engine/kernel/ILog.h"
#include "engine/render/IScreenObject.h"
#include "engine/render/cWindowComponentReader.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"
#include "platform/gfx/cGfxBuffer.h"
#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxShader.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <utility>

using namespace platform;

namespace {

// Position and a colour the shader ignores, then a zero.
constexpr uint32_t QUAD_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
// The vertex format covers 16 bytes, three position floats and a 4-byte colour. The stride is 4
// more because each vertex ends in an extra float: 12 + 4 + 4 = 20, so a quad takes 80 bytes.
constexpr uint32_t QUAD_STRIDE = 20;
constexpr uint32_t QUAD_BYTES = 4 * QUAD_STRIDE;

// Gives the component's vertex buffer, or null when the component can't be read, has no resource
// or isn't bound. The cast below is unchecked: it relies on bindWindowComponent having stored this
// type of render data before setting RESOURCE_BINDED.
cGfxVertexBuffer* windowQuad(IWindowComponent* component)
{
    tWindowComponentInfo info;
    if (!cWindowComponentReader::read(component, &info) || !info.resource ||
        !(info.resource->getStateFlags() & IRenderResource::RESOURCE_BINDED))
        return nullptr;
    auto* data = static_cast<cWin32DX9WindowComponentRenderData*>(info.resource->getRenderData());
    return data ? data->vertexBuffer : nullptr;
}

// A null resource counts as neither loaded nor bound, so the result of a failed dynamic_cast can
// be passed straight in.
uint8_t resourceStateFlags(IRenderResource* resource)
{
    return resource ? resource->getStateFlags() : 0;
}

} // namespace

void cWin32DX9Render::bindWindowComponent(IWindowComponent* component)
{
    tWindowComponentInfo info;
    if (!device || !cWindowComponentReader::read(component, &info))
        return;
    if (info.renderType == tWindowComponentInfo::WINDOW_COMPONENT_UNKNOWN) {
        LOG_ASSERT_TEXT(RENDER, "component->renderType != IWindowComponent::WINDOW_COMPONENT_UNKNOWN");
        return;
    }
    // Only the window button is drawn by the renderer. A second bind would lose the first quad.
    if (info.renderType != tWindowComponentInfo::WINDOW_BUTTON || !info.resource ||
        (info.resource->getStateFlags() & IRenderResource::RESOURCE_BINDED))
        return;
    compileWindowButtonShader();

    // The corners are in triangle-strip order, top pair and then bottom pair, so the two triangles
    // share a diagonal. With x 10, y 20, width 100 and height 30 they are (10, 20), (110, 20),
    // (10, 50) and (110, 50).
    const float left = info.x, top = info.y;
    const float right = left + info.width, bottom = top + info.height;
    const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    const uint32_t color = 0xFFFFFFFF;
    float vertices[4][5];
    for (int i = 0; i < 4; ++i) {
        vertices[i][0] = corners[i][0];
        vertices[i][1] = corners[i][1];
        vertices[i][2] = 1.0f;
        // The colour's bits are copied unchanged into the float slot. A plain assignment would
        // convert the number to 4294967296.0f and store a different bit pattern.
        std::memcpy(&vertices[i][3], &color, sizeof(color));
        vertices[i][4] = 0.0f;
    }
    static_assert(sizeof(vertices) == QUAD_BYTES);

    cGfxVertexBuffer* buffer = nullptr;
    HRESULT result = device->createVertexBuffer(QUAD_BYTES, D3DUSAGE_WRITEONLY, QUAD_FVF, D3DPOOL_DEFAULT, &buffer);
    // On failure nothing has been stored on the resource yet, so it stays unbound and a later bind
    // can try again.
    if (!KV_ASSERT(RENDER, !FAILED(result)) || !buffer)
        return;
    void* out = nullptr;
    result = buffer->lock(0, QUAD_BYTES, &out, 0);
    if (KV_ASSERT(RENDER, !FAILED(result))) {
        std::memcpy(out, vertices, QUAD_BYTES);
        buffer->unlock();
    }

    auto* data = new cWin32DX9WindowComponentRenderData;
    data->vertexBuffer = buffer;
    info.resource->setRenderData(data);
    // The flag goes on after the render data is in place, because windowQuad reads that data as
    // soon as it sees the flag. The other state bits are kept.
    info.resource->setStateFlags(info.resource->getStateFlags() | IRenderResource::RESOURCE_BINDED);
    container->addResource(info.resource);
    container->addUnknown(buffer, QUAD_BYTES, cWin32DX9RenderResourceContainer::GEOMETRY);
}

// Selects the component that drawWindowQuad draws; null ends the selection. States, shaders and
// vertex format are set only on the step from no component to one, while going straight from one
// component to another changes just the stream. If other drawing alters those states in between,
// pass null first so that they are set again.
void cWin32DX9Render::setWindowComponent(IWindowComponent* component)
{
    if (!component) {
        activeWindowComponent = nullptr;
        activeWindowQuad = nullptr;
        return;
    }
    // A component without a quad (not bound) draws nothing; one bound while active gets its
    // quad set now.
    cGfxVertexBuffer* quad = windowQuad(component);
    if (component == activeWindowComponent && quad == activeWindowQuad)
        return;
    if (!activeWindowComponent) {
        setColorWriteMask(WRITE_ALL);
        setCullMode(CULL_CCW);
        setDepthBias(0.0f);
        setSlopeScaleDepthBias(0.0f);
        setZEnable(false);
        if (device) {
            device->setVertexShader(windowButtonShader.vertexShader);
            device->setPixelShader(windowButtonShader.pixelShader);
            device->setFVF(QUAD_FVF);
        }
    }
    activeWindowQuad = quad;
    // With a null quad the previous stream stays set on the device, but drawWindowQuad checks
    // activeWindowQuad and so never draws the old quad.
    if (device && activeWindowQuad)
        device->setStreamSource(0, activeWindowQuad, 0, QUAD_STRIDE);
    activeWindowComponent = component;
}

void cWin32DX9Render::drawWindowQuad()
{
    if (!device || !activeWindowComponent || !activeWindowQuad)
        return;
    // The button shader keeps constants of its own: the matrices in force now.
    if (cGfxConstantTable* table = windowButtonShader.vertexConstantTable) {
        // The matrices are sent again for each draw, so a change to them after setWindowComponent
        // still takes effect. A name the shader lacks is skipped.
        const std::pair<const char*, const glm::mat4*> matrices[] = {
            {"matWorld", &parameters.world}, {"matView", &parameters.view}, {"matProj", &parameters.projection}};
        for (const auto& [name, matrix] : matrices)
            if (const D3DXHANDLE handle = table->getConstantByName(0, name))
                table->setMatrix(handle, glm::value_ptr(*matrix));
    }
    device->drawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

// Without an active render window the size falls back to the back buffer's.
void cWin32DX9Render::getActiveWindowSize(float& width, float& height) const
{
    if (activeRenderWindow) {
        width = activeRenderWindow->width;
        height = activeRenderWindow->height;
        return;
    }
    width = static_cast<float>(presentParameters.BackBufferWidth);
    height = static_cast<float>(presentParameters.BackBufferHeight);
}

void cWin32DX9Render::drawScreenObject(IScreenObject* object)
{
    if (!object)
        return;
    IGeometry* geometry = object->getGeometry();
    IMaterial* material = object->getMaterial();
    if (!geometry || !material)
        return;

    float width = 0.0f, height = 0.0f;
    getActiveWindowSize(width, height);
    // Also keeps the divisions below from dividing by zero.
    if (width <= 0.0f || height <= 0.0f)
        return;
    // Maps window pixels to clip space with y turned downwards; the last four values are the
    // translation. In an 800 x 600 window (0, 0) goes to (-1, 1), (400, 300) to (0, 0) and (800,
    // 600) to (1, -1). Depth 0.01 goes to about 0 and 4000 to about 1.
    const float pixels[16] = {2.0f / width, 0, 0, 0, 0, -2.0f / height, 0, 0, 0, 0, 0.00025000062f, 0,
                              -1.0f,        1, -0.0000025000063f,       1};
    static constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The earlier projection and view are not put back here, even on the early returns below.
    setProjectionMatrix(pixels);
    setViewMatrix(IDENTITY);

    if (!(geometry->getStateFlags() & IRenderResource::RESOURCE_BINDED)) {
        if (!(geometry->getStateFlags() & IRenderResource::RESOURCE_LOADED))
            return;
        bindGeometry(geometry);
    }
    // A material without a shader has nothing to draw with.
    IShader* shader = material->getShader();
    if (!shader)
        return;
    // Starts from the shader's state and narrows it by the textures'. Empty slots are skipped, but
    // one texture with state 0 brings the result to 0 and the object isn't drawn.
    uint8_t flags = resourceStateFlags(dynamic_cast<IRenderResource*>(shader));
    for (uint8_t i = 0; i < material->getNTexture(); ++i) {
        ITexture* texture = material->getTexture(i);
        if (!texture)
            continue;
        const uint8_t textureFlags = resourceStateFlags(dynamic_cast<IRenderResource*>(texture));
        if (textureFlags < flags)
            flags &= textureFlags;
    }
    // Resources that are loaded but not yet bound are bound here, on the first draw that needs
    // them.
    if (!(flags & IRenderResource::RESOURCE_BINDED)) {
        if (!(flags & IRenderResource::RESOURCE_LOADED))
            return;
        bindMaterialResources(material, this);
    }

    static constexpr float WHITE[4] = {1, 1, 1, 1};
    renderComponent(object->getWorldMatrix(), this, WHITE, nullptr, nullptr, nullptr, nullptr, nullptr, geometry,
                    material);
    setMaterial(nullptr);
}
