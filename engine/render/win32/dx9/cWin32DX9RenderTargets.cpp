// cWin32DX9Render: render targets by type, their device surfaces, switching the device to a
// target, clearing and showing a finished target in the window.

#include "engine/render/win32/dx9/cWin32DX9Render.h"

#include "engine/base/IRenderResource.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cRenderTarget.h"
#include "engine/render/cRenderTargetCascadedShadowMap.h"
#include "engine/render/cRenderTargetCube.h"
#include "engine/render/cRenderTargetWhite.h"
#include "engine/render/cRenderTargetTexture.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"
#include "platform/gfx/cGfxBuffer.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/gfx/cGfxTexture.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace platform;

namespace {

// What the colour texture of a type is made of.
struct tColorFormat {
    // The two byte counts serve the size reported to the container; the device is given just the
    // formats.
    D3DFORMAT format;
    D3DFORMAT fallback;         // D3DFMT_UNKNOWN: none
    uint32_t bytesPerPixel;
    uint32_t fallbackBytesPerPixel;
};

// A type without a case of its own gets eight bits per channel and no second choice. For a 256 by
// 256 RENDER_TARGET_FLOAT2 the size reported is 256 * 256 * 8 = 524288 bytes, or 262144 when the
// device takes only the fallback.
tColorFormat colorFormat(int32_t type)
{
    switch (type) {
    case IRender::RENDER_TARGET_FLOAT1:
    case IRender::RENDER_TARGET_GRAY_BUFFER:
        return {D3DFMT_R32F, D3DFMT_R16F, 4, 2};
    case IRender::RENDER_TARGET_FLOAT2:
        return {D3DFMT_G32R32F, D3DFMT_G16R16F, 8, 4};
    case IRender::RENDER_TARGET_SHADOW_MAP:
        return {D3DFMT_A32B32G32R32F, D3DFMT_A8R8G8B8, 16, 4};
    case IRender::RENDER_TARGET_PLAIN_6:
    case IRender::RENDER_TARGET_PLAIN_9:
    case IRender::RENDER_TARGET_HISTORY:
        return {D3DFMT_A8R8G8B8, D3DFMT_R16F, 4, 2};
    case IRender::RENDER_TARGET_FLOAT4:
        return {D3DFMT_A32B32G32R32F, D3DFMT_R16F, 16, 1};
    default:
        return {D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN, 4, 4};
    }
}

// The cube face that sub target k of a cube draws into: +x, +y, +z, -x, -y, -z.
constexpr D3DCUBEMAP_FACES CUBE_FACES[6] = {D3DCUBEMAP_FACE_POSITIVE_X, D3DCUBEMAP_FACE_POSITIVE_Y,
                                            D3DCUBEMAP_FACE_POSITIVE_Z, D3DCUBEMAP_FACE_NEGATIVE_X,
                                            D3DCUBEMAP_FACE_NEGATIVE_Y, D3DCUBEMAP_FACE_NEGATIVE_Z};

// A quarter turn in radians, the angle that one face of a cube spans. setRenderTarget takes it in
// place of fov for a target whose texture view is a cube.
constexpr float CUBE_FOV = 1.5707964f;
constexpr float DISPLAY_QUAD_Z = 1.5f;
// Four vertices of 20 bytes: three floats of position and two of texture coordinates. This must
// agree with the quad array in bindRenderTarget and with the FVF used for drawing.
constexpr uint32_t DISPLAY_QUAD_BYTES = 80;
constexpr uint32_t DISPLAY_QUAD_STRIDE = 20;

// Takes the object out of the container before its reference is dropped, so the container does not
// keep a pointer to something already gone. The caller's pointer is nulled through the reference,
// which makes a second call harmless.
template <class T>
void releaseDeviceObject(cWin32DX9RenderResourceContainer* container, T*& object)
{
    if (!object)
        return;
    container->removeUnknown(object);
    object->release();
    object = nullptr;
}

// Makes the view's record on first use and hangs it on the view. releaseTextureViewRecord or
// forgetTextureViewRecords deletes it later, so callers here must not.
cWin32DX9TextureRenderData* viewRecord(cRenderTargetTexture* view)
{
    auto* record = static_cast<cWin32DX9TextureRenderData*>(view->getRenderData());
    if (!record) {
        record = new cWin32DX9TextureRenderData;
        view->setRenderData(record);
    }
    return record;
}

} // namespace

// Null comes back both for a null target and for one that has no record yet, so the result of a
// dynamic_cast or of linkedSource can be passed straight in and one check covers both cases.
cWin32DX9RenderTargetData* cWin32DX9Render::targetData(cRenderTarget* target) const
{
    return target ? static_cast<cWin32DX9RenderTargetData*>(target->getRenderData()) : nullptr;
}

IRenderTarget* cWin32DX9Render::getCurrentRenderTarget() const
{
    return currentRenderTarget;
}

// ---------------------------------------------------------------------------------------------
// Making and releasing targets

IRenderTarget* cWin32DX9Render::createRenderTarget(int32_t x, int32_t y, uint16_t width, uint16_t height, uint8_t type)
{
    if (type > RENDER_TARGET_INVALID)
        return nullptr;
    // The count is 8 bits wide: a 256th target would wrap it and share id 0, so it is refused.
    const uint32_t renderTargetId = static_cast<uint32_t>(renderTargets.size());
    // releaseRenderTarget nulls an entry and does not erase it, so a released target still counts
    // towards this limit and its id is not handed out again.
    if (!KV_ASSERT(RENDER, renderTargetId < 255))
        return nullptr;
    IBase* made = nullptr;
    switch (type) {
    case RENDER_TARGET_SHADOW_MAP: made = new (std::nothrow) cRenderTargetCascadedShadowMap; break;
    case RENDER_TARGET_SHADOW_MAP_V2: made = new (std::nothrow) cRenderTargetCascadedShadowMap_v2; break;
    case RENDER_TARGET_CUBE: made = new (std::nothrow) cRenderTargetCube; break;
    case RENDER_TARGET_GRAY_BUFFER: made = new (std::nothrow) cRenderTargetGrayBuffer; break;
    case RENDER_TARGET_WHITE: made = new (std::nothrow) cRenderTargetWhite; break;
    // Types without a class of their own come from the kernel's registry, and without a kernel
    // there is nothing to give. This is why releaseRenderTarget has to look at the class id before
    // deleting.
    default: made = gKernel ? gKernel->get(ClassID::RENDER_TARGET) : nullptr; break;
    }
    // One test catches a failed allocation, an absent kernel and an object that is no render
    // target.
    auto* target = dynamic_cast<IRenderTarget*>(made);
    if (!target) {
        releaseObject(made);
        return nullptr;
    }
    target->setType(type);
    // Ids start at 1: the first target, at index 0, gets id 1, and the last one allowed, at index
    // 254, gets 255.
    target->setId(static_cast<uint8_t>(renderTargetId + 1));
    target->setWidth(width);
    target->setHeight(height);
    target->setX(x);
    target->setY(y);
    renderTargets.push_back(target);
    return target;
}

// Takes the target out of everything that points to it before the delete at the end: the list, the
// device, the container and the links. The list entry becomes null, so loops over renderTargets
// must expect null entries.
void cWin32DX9Render::releaseRenderTarget(IRenderTarget* target)
{
    if (!target)
        return;
    for (IRenderTarget*& entry : renderTargets)
        if (entry == target)
            entry = nullptr;
    if (auto* rt = dynamic_cast<cRenderTarget*>(target)) {
        if (rt == currentRenderTarget)
            setRenderTarget(nullptr);
        // Its device objects go first: the container must not keep a deleted resource.
        unBindRenderTarget(rt);
        // unBindRenderTarget returns early for a target that is not bound, so records still
        // hanging on its views are deleted here. Sub targets are left alone by this call.
        forgetTextureViewRecords(rt, false);
    }
    // A link holds bare pointers, so it has to go whichever end the target is on; otherwise
    // linkedSource would cast a deleted object the next time its partner is set.
    renderDataLinks.erase(std::remove_if(renderDataLinks.begin(), renderDataLinks.end(),
                                         [target](const tRenderDataLink& link) {
                                             return link.target == target || link.source == target;
                                         }),
                          renderDataLinks.end());
    // Class id and type are read before the delete. An id from DYNAMIC_MAX to SINGLETON_MAX, both
    // included, keeps the object alive here, except for shadow maps and cubes, which
    // createRenderTarget makes with new and which are deleted whatever their id.
    const auto id = static_cast<int32_t>(target->classId);
    const bool registrySingleton =
        id >= static_cast<int32_t>(ClassID::DYNAMIC_MAX) && id <= static_cast<int32_t>(ClassID::SINGLETON_MAX);
    const int32_t type = target->getType();
    if (!registrySingleton || type == RENDER_TARGET_SHADOW_MAP || type == RENDER_TARGET_CUBE)
        delete target;
}

// Stores the new geometry and drops the device objects, but makes none. The next setRenderTarget
// or bindRenderTargetsAgain finds the target unbound and builds it at the new size.
void cWin32DX9Render::resizeRenderTarget(IRenderTarget* target, int32_t x, int32_t y, uint16_t width, uint16_t height)
{
    if (!target)
        return;
    target->setWidth(width);
    target->setHeight(height);
    target->setX(x);
    target->setY(y);
    unBindRenderTarget(target);
    // This replaces the whole flag word, so any other state bit the target had is lost and just
    // RESOURCE_LOADED remains.
    target->setStateFlags(IRenderResource::RESOURCE_LOADED);
}

// Makes target draw against the depth surface of source, as setRenderTarget reads it. The link
// holds plain pointers and owns neither end.
void cWin32DX9Render::linkRenderData(IRenderResource* source, IRenderResource* target)
{
    if (!source || !target)
        return;
    for (tRenderDataLink& link : renderDataLinks)
        if (link.target == target) {
            // A target has at most one source: linking A to B and then A to C leaves the single
            // link A to C.
            link.source = source;
            return;
        }
    renderDataLinks.push_back({target, source});
}

// Null means either that there is no link or that the linked resource is not a cRenderTarget;
// setRenderTarget treats both as unlinked.
cRenderTarget* cWin32DX9Render::linkedSource(cRenderTarget* target) const
{
    for (const tRenderDataLink& link : renderDataLinks)
        if (link.target == static_cast<IRenderResource*>(target))
            return dynamic_cast<cRenderTarget*>(link.source);
    return nullptr;
}

// Packs the channels as 0xAARRGGBB with full alpha: 255, 128, 0 becomes 0xFFFF8000. The value is
// used at the next clear in setRenderTarget, and nothing is cleared now.
void cWin32DX9Render::setClearColor(uint8_t r, uint8_t g, uint8_t b)
{
    clearColor = 0xFF000000u + r * 65536u + g * 256u + b;
}

// ---------------------------------------------------------------------------------------------
// Device objects

void cWin32DX9Render::bindRenderTarget(IRenderTarget* target)
{
    // Builds everything for a top level target: textures and surfaces through
    // createRenderTargetInternal, then the texture range in use and the quad for
    // displayRenderTarget. Without a device nothing happens and the target stays unbound.
    auto* rt = dynamic_cast<cRenderTarget*>(target);
    if (!rt || !device)
        return;
    const uint32_t w = rt->getWidth();
    const uint32_t h = rt->getHeight();
    // The texture is rounded up to powers of two, so the image may fill just its upper left part.
    // An 800 by 600 target in a 1024 by 1024 texture uses 800 / 1024 of the width.
    const uint32_t pw = cRenderTargetTexture::nextPowerOfTwo(rt->getWidth());
    const uint32_t ph = cRenderTargetTexture::nextPowerOfTwo(rt->getHeight());
    createRenderTargetInternal(pw, ph, rt);

    // One texel short of the image's edge, unlike u and v below: for 800 texels in 1024 this is
    // 799 / 1024 = 0.7803, while u is 0.78125.
    const float uMax = (static_cast<float>(w) - 1.0f) / static_cast<float>(pw);
    const float vMax = (static_cast<float>(h) - 1.0f) / static_cast<float>(ph);
    rt->setUvMaximum(uMax, vMax);
    rt->setUvMinimum(0.0f, 0.0f);
    // These two types also publish their range as a shader parameter. There is one such parameter,
    // so the last of them to be bound sets it.
    if (rt->getType() == RENDER_TARGET_FLOAT1 || rt->getType() == RENDER_TARGET_FLOAT2) {
        parameters.depthRenderTargetUvMax = glm::vec2(uMax, vMax);
        markDirty(DEPTH_RENDERTARGET_UV_MAX);
    }

    // The quad that shows the target in window pixels, corners on pixel edges.
    const float X = static_cast<float>(rt->getX()) - 0.5f;
    // Direct3D 9 puts pixel centres on whole coordinates, hence the half pixel shift: a target at
    // 0 that is 800 wide spans -0.5 to 799.5, and each texel falls on exactly one pixel.
    const float Y = static_cast<float>(rt->getY()) - 0.5f;
    const float u = static_cast<float>(w) / static_cast<float>(pw);
    const float v = static_cast<float>(h) / static_cast<float>(ph);
    // The order is upper left, upper right, lower left, lower right, as the two triangle strip in
    // displayRenderTarget needs it.
    const float quad[20] = {
        X,     Y,     DISPLAY_QUAD_Z, 0.0f, 0.0f, //
        X + w, Y,     DISPLAY_QUAD_Z, u,    0.0f, //
        X,     Y + h, DISPLAY_QUAD_Z, 0.0f, v,    //
        X + w, Y + h, DISPLAY_QUAD_Z, u,    v,    //
    };
    // The record is there even if a texture could not be made, because createRenderTargetInternal
    // attaches it before its first device call.
    cWin32DX9RenderTargetData* data = targetData(rt);
    HRESULT result = device->createVertexBuffer(DISPLAY_QUAD_BYTES, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_TEX1,
                                                D3DPOOL_DEFAULT, &data->displayQuad);
    KV_ASSERT(RENDER, !FAILED(result));
    // A failed buffer leaves the target usable for drawing into; displayRenderTarget checks for
    // the missing quad itself.
    if (data->displayQuad) {
        void* out = nullptr;
        result = data->displayQuad->lock(0, DISPLAY_QUAD_BYTES, &out, 0);
        if (KV_ASSERT(RENDER, !FAILED(result))) {
            std::memcpy(out, quad, sizeof(quad));
            data->displayQuad->unlock();
        }
    }
    // The target is listed here and not in createRenderTargetInternal, so sub targets made along
    // with a parent do not get an entry of their own.
    container->addResource(rt);
    if (data->displayQuad)
        container->addUnknown(data->displayQuad, DISPLAY_QUAD_BYTES, cWin32DX9RenderResourceContainer::GEOMETRY);
}

// Makes the records, textures and surfaces of a target and calls itself for sub targets. It works
// in three steps: colour by type, then depth, then the colour surface. Width and height are those
// of the texture, which can exceed the target's own.
void cWin32DX9Render::createRenderTargetInternal(uint32_t width, uint32_t height, cRenderTarget* target)
{
    auto* renderTargetData = targetData(target);
    if (!renderTargetData) {
        renderTargetData = new cWin32DX9RenderTargetData;
        target->setRenderData(renderTargetData);
    }
    cWin32DX9TextureRenderData* textureData = viewRecord(target->getTextureView());
    cWin32DX9TextureRenderData* depthTextureData = viewRecord(target->getDepthTextureView());
    // The flag is set before anything is created, so a target whose creation fails counts as bound
    // too. unBindRenderTarget can then clean up whatever part was made, and setRenderTarget does
    // not try again at each switch.
    target->setStateFlags(target->getStateFlags() | IRenderResource::RESOURCE_BINDED);

    const int32_t type = target->getType();
    const tColorFormat format = colorFormat(type);
    cGfxTexture* colorTexture = nullptr;
    // Leaves its result in colorTexture as well as in the view's record: the last step of the
    // function takes the surface from colorTexture and skips it if that is still null.
    auto createColorTexture = [&]() {
        HRESULT result = device->createTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format.format,
                                               D3DPOOL_DEFAULT, &colorTexture);
        uint32_t bytesPerPixel = format.bytesPerPixel;
        if (FAILED(result) && format.fallback != D3DFMT_UNKNOWN) {
            result = device->createTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format.fallback, D3DPOOL_DEFAULT,
                                           &colorTexture);
            bytesPerPixel = format.fallbackBytesPerPixel;
        }
        if (!KV_ASSERT(RENDER, !FAILED(result)))
            return;
        textureData->texture = colorTexture;
        // The size follows the format that was really made, so a fallback is counted with its own
        // bytes per pixel.
        container->addUnknown(colorTexture, width * height * bytesPerPixel,
                              cWin32DX9RenderResourceContainer::RENDER_TARGET);
    };

    switch (type) {
    case RENDER_TARGET_INVALID:
        LOG_ASSERT_TEXT(RENDER, "FAILED");
        return;
    // Neither has a colour texture of its own: a face draws into one side of its cube's texture,
    // and a multi target into the surfaces of its sub targets.
    case RENDER_TARGET_CUBE_FACE:
    case RENDER_TARGET_MULTI:
        break;
    case RENDER_TARGET_CUBE: {
        const uint32_t pow2width = width, pow2height = height;
        // A cube texture has a single edge length and just the width is passed on, so both sides
        // have to match.
        KV_ASSERT(RENDER, pow2width == pow2height);
        cGfxCubeTexture* cube = nullptr;
        const HRESULT result =
            device->createCubeTexture(width, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube);
        if (!KV_ASSERT(RENDER, !FAILED(result)))
            break;
        target->getTextureView()->setCube(true);
        textureData->texture = cube;
        textureData->type = cWin32DX9TextureRenderData::CUBE;
        // The texture itself is entered without a size because the memory is counted face by face
        // below, width * height * 4 for each.
        container->addUnknown(cube, 0, cWin32DX9RenderResourceContainer::NOT_COUNTED);
        for (uint8_t k = 0; k < target->getNumSubRenderTargets() && k < 6; ++k) {
            auto* face = dynamic_cast<cRenderTarget*>(target->getSubRenderTarget(k));
            if (!face)
                continue;
            const int32_t subRenderTargetType = face->getType();
            if (!KV_ASSERT(RENDER, subRenderTargetType == IRender::RENDER_TARGET_CUBE_FACE))
                continue;
            // This gives the face its records and its depth surface but no colour surface, which
            // is fetched from the cube just after. It must come first, since faceData would
            // otherwise be null.
            createRenderTargetInternal(width, height, face);
            face->setStateFlags(IRenderResource::RESOURCE_BINDED);
            cWin32DX9RenderTargetData* faceData = targetData(face);
            if (SUCCEEDED(cube->getCubeMapSurface(CUBE_FACES[k], 0, &faceData->surface)))
                container->addUnknown(faceData->surface, width * height * 4,
                                      cWin32DX9RenderResourceContainer::RENDER_TARGET);
        }
        break;
    }
    case RENDER_TARGET_WHITE:
        // Here each sub target has a texture sized from its own dimensions, whereas the sub
        // targets of a multi target take the size of their parent.
        for (uint8_t k = 0; k < target->getNumSubRenderTargets(); ++k)
            if (auto* sub = dynamic_cast<cRenderTarget*>(target->getSubRenderTarget(k)))
                createRenderTargetInternal(cRenderTargetTexture::nextPowerOfTwo(sub->getWidth()),
                                           cRenderTargetTexture::nextPowerOfTwo(sub->getHeight()), sub);
        createColorTexture();
        break;
    case RENDER_TARGET_GRAY_BUFFER:
        // The gray buffers share one texture, which the renderer owns.
        if (!grayBufferTexture) {
            // The first gray buffer to be bound decides size and format; those bound later take
            // the texture as it is.
            HRESULT result = device->createTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format.format,
                                                   D3DPOOL_DEFAULT, &grayBufferTexture);
            uint32_t bytesPerPixel = format.bytesPerPixel;
            if (FAILED(result)) {
                result = device->createTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format.fallback,
                                               D3DPOOL_DEFAULT, &grayBufferTexture);
                bytesPerPixel = format.fallbackBytesPerPixel;
            }
            if (KV_ASSERT(RENDER, !FAILED(result)))
                container->addUnknown(grayBufferTexture, width * height * bytesPerPixel,
                                      cWin32DX9RenderResourceContainer::RENDER_TARGET);
        }
        if (grayBufferTexture) {
            // Counts each gray buffer that holds the shared texture. releaseTextureViewRecord
            // counts down again and frees the texture at zero, so both sides must stay paired.
            ++grayBufferUsers;
            textureData->texture = grayBufferTexture;
            textureData->type = cWin32DX9TextureRenderData::FLOAT_RENDER_TARGET;
            // The surface lives with the texture: the gray buffer holds no reference of its own.
            if (SUCCEEDED(grayBufferTexture->getSurfaceLevel(0, &renderTargetData->surface)))
                renderTargetData->surface->release();
        }
        break;
    default:
        createColorTexture();
        if (type == RENDER_TARGET_FLOAT1)
            textureData->type = cWin32DX9TextureRenderData::FLOAT_RENDER_TARGET;
        break;
    }
    // Direct3D 9 wants surfaces that are set together to have equal dimensions, so the parent's
    // size is used here and not the sub target's own.
    if (type == RENDER_TARGET_MULTI)
        for (uint8_t k = 0; k < target->getNumSubRenderTargets(); ++k)
            if (auto* sub = dynamic_cast<cRenderTarget*>(target->getSubRenderTarget(k)))
                createRenderTargetInternal(width, height, sub);

    // Depth.
    if (type == RENDER_TARGET_SHADOW_MAP_V2) {
        // This type has its depth in a texture, reachable through the depth texture view, and its
        // depth surface is level 0 of that texture. The format has no substitute: on failure both
        // pointers stay null.
        cGfxTexture* depthTexture = nullptr;
        HRESULT result = device->createTexture(width, height, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D32F_LOCKABLE,
                                               D3DPOOL_DEFAULT, &depthTexture);
        if (KV_ASSERT(RENDER, !FAILED(result))) {
            depthTextureData->texture = depthTexture;
            container->addUnknown(depthTexture, 0, cWin32DX9RenderResourceContainer::NOT_COUNTED);
            if (SUCCEEDED(depthTexture->getSurfaceLevel(0, &renderTargetData->depthSurface)))
                container->addUnknown(renderTargetData->depthSurface, width * height * 4,
                                      cWin32DX9RenderResourceContainer::RENDER_TARGET);
        }
    } else if (!target->usesDefaultDepthSurface() || type == RENDER_TARGET_GRAY_BUFFER) {
        // Draws and clears stay within the target's own size (its viewport), so the depth
        // surface needs no more: the attachments' common area is then the target's, and the
        // rasterizer clears and stores no padding. A cube face's viewport is the whole face.
        const bool face = type == RENDER_TARGET_CUBE_FACE;
        // For an 800 by 600 target in a 1024 by 1024 texture the depth surface is 800 by 600.
        const uint32_t depthWidth = face ? width : std::min<uint32_t>(width, target->getWidth());
        const uint32_t depthHeight = face ? height : std::min<uint32_t>(height, target->getHeight());
        HRESULT result = E_FAIL;
        // The first format the device accepts wins. Starting from E_FAIL and leaving at the first
        // success means result tells after the loop whether any of them worked.
        for (D3DFORMAT depthFormat : {D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16}) {
            // The lower bound of 1 covers a target with a width or height of 0, where the minimum
            // above gives 0.
            result = device->createDepthStencilSurface(std::max(depthWidth, 1u), std::max(depthHeight, 1u), depthFormat,
                                                       D3DMULTISAMPLE_NONE, 0, 1, &renderTargetData->depthSurface);
            if (SUCCEEDED(result))
                break;
        }
        if (KV_ASSERT(RENDER, !FAILED(result)))
            container->addUnknown(renderTargetData->depthSurface, width * height * 4,
                                  cWin32DX9RenderResourceContainer::RENDER_TARGET);
    }

    // Colour surface: level 0 of the colour texture.
    if (type != RENDER_TARGET_CUBE && type != RENDER_TARGET_CUBE_FACE && type != RENDER_TARGET_MULTI &&
        type != RENDER_TARGET_GRAY_BUFFER) {
        // getSurfaceLevel adds a reference, which is why the surface is registered and later
        // released apart from its texture. Its size is entered as 0 because the texture already
        // accounts for the memory.
        if (colorTexture && SUCCEEDED(colorTexture->getSurfaceLevel(0, &renderTargetData->surface)))
            container->addUnknown(renderTargetData->surface, 0, cWin32DX9RenderResourceContainer::NOT_COUNTED);
        KV_ASSERT(RENDER, renderTargetData->surface != NULL);
    }
}

// Undoes bindRenderTarget and createRenderTargetInternal. The flag test makes a repeated call
// return at once, so a sub target that was already unbound does no harm in the recursion.
void cWin32DX9Render::unBindRenderTarget(IRenderTarget* target)
{
    auto* rt = dynamic_cast<cRenderTarget*>(target);
    if (!rt || !(rt->getStateFlags() & IRenderResource::RESOURCE_BINDED))
        return;
    // The device must not go on drawing into surfaces that are about to go.
    if (rt == currentRenderTarget)
        setRenderTarget(nullptr);
    for (uint8_t k = 0; k < rt->getNumSubRenderTargets(); ++k)
        unBindRenderTarget(rt->getSubRenderTarget(k));

    cWin32DX9RenderTargetData* data = targetData(rt);
    // The quad is absent for a sub target that was made through its parent, and
    // releaseDeviceObject passes over a null pointer.
    if (data)
        releaseDeviceObject(container, data->displayQuad);
    // The second argument is just the text that is logged when the view has no record.
    releaseTextureViewRecord(rt->getTextureView(), "textureRenderData != NULL");
    releaseTextureViewRecord(rt->getDepthTextureView(), "depthTextureRenderData != NULL");
    if (data) {
        releaseDeviceObject(container, data->depthSurface);
        // A gray buffer's surface belongs to the shared texture.
        if (rt->getType() == RENDER_TARGET_GRAY_BUFFER)
            data->surface = nullptr;
        else
            releaseDeviceObject(container, data->surface);
        delete data;
    }
    // With the pointer cleared targetData gives null again, and the next bind starts with a fresh
    // record.
    rt->setRenderData(nullptr);
    // Only the one bit is cleared here; the other state flags survive, unlike in
    // resizeRenderTarget.
    rt->setStateFlags(rt->getStateFlags() & ~IRenderResource::RESOURCE_BINDED);
    container->removeResource(rt);
}

// Releases the view's texture and then its record. The shared gray buffer texture is the
// exception: the view gives up its share, and the texture goes when no share is left.
void cWin32DX9Render::releaseTextureViewRecord(IRenderResource* view, const char* missingText)
{
    auto* record = static_cast<cWin32DX9TextureRenderData*>(view->getRenderData());
    if (!record) {
        LOG_ASSERT_TEXT(RENDER, missingText);
        return;
    }
    // The null test matters: a record without a texture would otherwise equal an absent gray
    // buffer texture, and the branch would release a null pointer.
    if (record->texture && record->texture == grayBufferTexture) {
        // The last gray buffer that goes takes the shared texture with it.
        if (grayBufferUsers > 0)
            --grayBufferUsers;
        // With two gray buffers bound the count goes from 2 to 1 and the texture stays; unbinding
        // the second brings it to 0 and releases it.
        if (grayBufferUsers == 0) {
            container->removeUnknown(grayBufferTexture);
            grayBufferTexture->release();
            grayBufferTexture = nullptr;
        }
        record->texture = nullptr;
    } else {
        releaseDeviceObject(container, record->texture);
    }
    delete record;
    view->setRenderData(nullptr);
}

// Deletes the records alone and releases no device object, so whatever they name must already be
// gone or released by the caller. Used after unBindRenderTarget for one target, and after the
// container has emptied itself for all of them.
void cWin32DX9Render::forgetTextureViewRecords(cRenderTarget* target, bool withSubTargets)
{
    if (!target)
        return;
    for (cRenderTargetTexture* view : {target->getTextureView(), target->getDepthTextureView()}) {
        delete static_cast<cWin32DX9TextureRenderData*>(view->getRenderData());
        view->setRenderData(nullptr);
    }
    // A sub target bound through its parent is not listed in the container, which did not
    // take its record: its surfaces are gone all the same.
    if (cWin32DX9RenderTargetData* stale = targetData(target)) {
        // After unBindRenderTarget there is no record left, so this part does nothing on that
        // path. Clearing the flag as well lets a later bind build the target again.
        delete stale;
        target->setRenderData(nullptr);
        target->setStateFlags(target->getStateFlags() & ~IRenderResource::RESOURCE_BINDED);
    }
    if (withSubTargets)
        for (uint8_t k = 0; k < target->getNumSubRenderTargets(); ++k)
            forgetTextureViewRecords(dynamic_cast<cRenderTarget*>(target->getSubRenderTarget(k)), true);
}

void cWin32DX9Render::forgetRenderTargetDeviceObjects()
{
    // The container released every device object and deleted the targets' records; the views'
    // records still name textures that are gone.
    for (IRenderTarget* target : renderTargets)
        forgetTextureViewRecords(dynamic_cast<cRenderTarget*>(target), true);
    // Set to null without a release, because the container has dropped this reference along with
    // the others.
    grayBufferTexture = nullptr;
    grayBufferUsers = 0;
    // Cleared directly and not through setRenderTarget(nullptr), which would hand the default
    // surfaces to the device.
    currentRenderTarget = nullptr;
    setCurrentRenderTargetInfo(RENDER_TARGET_INVALID, 0, 0, false);
}

// Null entries are targets already released. Sub targets are not walked here: those that depend on
// a parent come back with it, through createRenderTargetInternal.
void cWin32DX9Render::bindRenderTargetsAgain()
{
    for (IRenderTarget* target : renderTargets)
        if (target && !(target->getStateFlags() & IRenderResource::RESOURCE_BINDED))
            bindRenderTarget(target);
}

// ---------------------------------------------------------------------------------------------
// Switching, clearing, showing

void cWin32DX9Render::setRenderTarget(IRenderTarget* target)
{
    // A target's draws start afresh: what a material or geometry made may have changed since.
    repeatDraw = {};
    auto* rt = dynamic_cast<cRenderTarget*>(target);
    // A null target means the window, but a target that fails the cast is some other class, and
    // then the current target stays.
    if (target && !rt)
        return;
    // Setting the same target again does not clear it a second time, so a pass can be interrupted
    // by such a call without losing its image.
    if (rt == currentRenderTarget)
        return;

    bool holdsHistoryTarget = false;
    if (rt && rt->getType() == RENDER_TARGET_MULTI)
        for (uint8_t k = 0; k < rt->getNumSubRenderTargets(); ++k)
            holdsHistoryTarget |= rt->getSubRenderTarget(k)->getType() == RENDER_TARGET_HISTORY;
    setCurrentRenderTargetInfo(rt ? static_cast<uint8_t>(rt->getType()) : static_cast<uint8_t>(RENDER_TARGET_INVALID),
                               rt ? rt->getWidth() : 0, rt ? rt->getHeight() : 0, holdsHistoryTarget);

    cRenderTarget* previous = currentRenderTarget;
    if (previous && previous->getType() == RENDER_TARGET_MULTI) {
        // The range of a multi target is published when it is left, so that draws into the next
        // target can read its textures with the right limits.
        parameters.renderTargetUvMax = glm::vec2(previous->getUvMaximum()[0], previous->getUvMaximum()[1]);
        markDirty(RENDERTARGET_UV_MAX);
        if (device) {
            // Slots the new target will not fill are detached. Going from four sub targets to two
            // empties slots 2 and 3; going to a plain target or the window empties 1 to 3. Slot 0
            // is left alone because Direct3D 9 does not accept null there.
            const uint32_t n = rt && rt->getType() == RENDER_TARGET_MULTI ? rt->getNumSubRenderTargets() : 1;
            for (uint32_t i = n; i < previous->getNumSubRenderTargets(); ++i)
                device->setRenderTarget(i, nullptr);
        }
    }

    // Back to the window: the default surfaces return and nothing is cleared, so what has been
    // drawn there remains.
    if (!rt) {
        if (device) {
            device->setRenderTarget(0, defaultColorSurface);
            device->setDepthStencilSurface(defaultDepthSurface);
        }
        currentRenderTarget = nullptr;
        return;
    }
    if (!device) {
        currentRenderTarget = rt;
        return;
    }
    // A sub target's surfaces come with its topmost parent's (a cube face is one side of the
    // cube's texture): that one is bound first.
    cRenderTarget* top = rt;
    while (top->getParentRenderTarget())
        top = top->getParentRenderTarget();
    if (!(top->getStateFlags() & IRenderResource::RESOURCE_BINDED))
        bindRenderTarget(top);
    // Binding the topmost parent normally marks this one too; a target that is still unbound
    // afterwards is bound by itself.
    if (!(rt->getStateFlags() & IRenderResource::RESOURCE_BINDED))
        bindRenderTarget(rt);

    // The default projection: near 1, far 4000, a scale of 2 / fov.
    const bool cube = rt->getTextureView()->isCube();
    const float fovUsed = cube ? CUBE_FOV : fov;
    const float aspect = cube ? 1.0f : static_cast<float>(rt->getWidth()) / static_cast<float>(rt->getHeight());
    // The depth terms are 4000 / 3999 = 1.0002501 and its negative, which take z = 1 to 0 and z =
    // 4000 to 1 after division by w. With a fov of 1 and 800 by 600 pixels the scales are 1.5
    // across and 2 down.
    const float projection[16] = {2.0f / fovUsed / aspect, 0, 0, 0, 0, 2.0f / fovUsed, 0, 0, 0, 0, 1.0002501f, 1,
                                  0, 0, -1.0002501f, 0};
    setProjectionMatrix(projection);

    cWin32DX9RenderTargetData* data = targetData(rt);
    if (rt->getType() == RENDER_TARGET_MULTI) {
        // Sub target i goes to slot i, the order in which a pixel shader numbers its outputs.
        for (uint8_t i = 0; i < rt->getNumSubRenderTargets(); ++i) {
            cWin32DX9RenderTargetData* subData = targetData(dynamic_cast<cRenderTarget*>(rt->getSubRenderTarget(i)));
            const HRESULT hr = device->setRenderTarget(i, subData ? subData->surface : nullptr);
            KV_ASSERT(RENDER, SUCCEEDED(hr));
        }
    } else if (data && data->surface) {
        device->setRenderTarget(0, data->surface);
    }

    cWin32DX9RenderTargetData* linked = targetData(linkedSource(rt));
    // The linked source's depth surface comes first, then the target's own, then the window's.
    // That way a linked target is drawn against the depth its source has already laid down.
    cGfxSurface* tmpSurface = linked && linked->depthSurface ? linked->depthSurface
                              : data && data->depthSurface   ? data->depthSurface
                                                             : defaultDepthSurface;
    if (KV_ASSERT(RENDER, tmpSurface != NULL))
        device->setDepthStencilSurface(tmpSurface);

    // Limits drawing to the target's own size inside a larger texture. It comes before the clear
    // because a Direct3D 9 clear without rectangles is confined to the viewport.
    if (!cube) {
        const D3DVIEWPORT9 viewport = {0, 0, rt->getWidth(), rt->getHeight(), 0.0f, 1.0f};
        device->setViewport(&viewport);
    }

    const int32_t type = rt->getType();
    // RENDER_TARGET_WHITE keeps its contents across a switch; clearDepth clears both its colour
    // and its depth on request.
    if (type != RENDER_TARGET_WHITE) {
        // A linked target borrows depth that is still needed, so only its colour is cleared.
        const uint32_t flags = linked ? D3DCLEAR_TARGET : D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
        D3DCOLOR color = clearColor;
        // The start values differ by type: every channel at 1 for FLOAT1 and the shadow map, zero
        // for the gray buffer. For FLOAT2 the colour has red and green at 0, the two channels its
        // formats store.
        if (type == RENDER_TARGET_FLOAT1 || type == RENDER_TARGET_SHADOW_MAP)
            color = 0xFFFFFFFF;
        else if (type == RENDER_TARGET_FLOAT2)
            color = 0xFF0000FF;
        else if (type == RENDER_TARGET_GRAY_BUFFER)
            color = 0;
        const HRESULT hr = device->clear(0, nullptr, flags, color, 1.0f, 0);
        KV_ASSERT(RENDER, !FAILED(hr));
    }

    forgetDrawState();
    currentRenderTarget = rt;
}

// Works on whatever the device has set, be it a target or the window. RENDER_TARGET_WHITE also
// gets its colour set to white, since setRenderTarget skips its clear.
void cWin32DX9Render::clearDepth()
{
    if (!device)
        return;
    if (currentRenderTarget && currentRenderTarget->getType() == RENDER_TARGET_WHITE)
        device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
    else
        device->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

// The display quad puts each texel of the target on one pixel of the back buffer, with nothing
// blended or tested: when the back buffer is as large as the window the quad is placed in, the
// same pixels come from a copy, which GL makes without shading a pixel.
bool cWin32DX9Render::copyToBackBuffer(cRenderTarget* target, cGfxBaseTexture* texture)
{
    // A false result asks displayRenderTarget to draw the quad instead. The surface in slot 0 is
    // taken as the back buffer, and the reference obtained here is given back at the end.
    auto* colorTexture = dynamic_cast<cGfxTexture*>(texture);
    cGfxSurface* backBuffer = nullptr;
    if (!colorTexture || FAILED(device->getRenderTarget(0, &backBuffer)))
        return false;
    cGfxSurface* source = nullptr;
    bool copied = false;
    // Other formats sample otherwise than they copy (R32F as red, 1, 1, 1).
    D3DSURFACE_DESC level{};
    colorTexture->getLevelDesc(0, &level);
    const bool eightBit = level.Format == D3DFMT_A8R8G8B8 || level.Format == D3DFMT_X8R8G8B8;
    // Getting the source surface stands last in the condition, so its reference exists exactly
    // when the block runs, and the release inside matches it.
    if (eightBit && backBuffer->getWidth() == displayWidth && backBuffer->getHeight() == displayHeight &&
        SUCCEEDED(colorTexture->getSurfaceLevel(0, &source))) {
        const RECT from{0, 0, target->getWidth(), target->getHeight()};
        const RECT to{target->getX(), target->getY(), target->getX() + target->getWidth(),
                      target->getY() + target->getHeight()};
        // Only the part within the back buffer shows.
        const RECT inside{std::max<int32_t>(to.left, 0), std::max<int32_t>(to.top, 0),
                          std::min<int32_t>(to.right, static_cast<int32_t>(displayWidth)),
                          std::min<int32_t>(to.bottom, static_cast<int32_t>(displayHeight))};
        // Entirely outside the back buffer there is nothing to show. That counts as done, so the
        // caller does not draw a quad for it.
        if (inside.left >= inside.right || inside.top >= inside.bottom) {
            copied = true;
        } else {
            // Each source edge moves in as far as the destination edge was clipped, so both keep
            // the same size and nothing is scaled. An 800 wide target at x = -100 on a 1024 wide
            // back buffer is shown in 0 to 700 and read from 100 to 800.
            const RECT part{from.left + inside.left - to.left, from.top + inside.top - to.top,
                            from.right + inside.right - to.right, from.bottom + inside.bottom - to.bottom};
            copied = SUCCEEDED(device->stretchRect(source, &part, backBuffer, &inside, D3DTEXF_POINT));
        }
        source->release();
    }
    backBuffer->release();
    return copied;
}

void cWin32DX9Render::displayRenderTarget(IRenderTarget* target)
{
    auto* rt = dynamic_cast<cRenderTarget*>(target);
    // An unbound target is not built here: it has no image yet that could be shown.
    if (!rt || !device || !(rt->getStateFlags() & IRenderResource::RESOURCE_BINDED))
        return;
    parameters.nMotionBlurMatrices = 1;

    auto* textureRenderData = static_cast<cWin32DX9TextureRenderData*>(rt->getTextureView()->getRenderData());
    if (!KV_ASSERT(RENDER, textureRenderData != NULL))
        return;
    KV_ASSERT(RENDER, textureRenderData->type == cWin32DX9TextureRenderData::NORMAL);
    // The device call is skipped when channel 0 already has this view, so the cached entry must
    // change together with the device texture.
    if (channelTextures[0] != rt->getTextureView()) {
        device->setTexture(0, textureRenderData->texture);
        channelTextures[0] = rt->getTextureView();
    }
    // After a successful copy the shaders and render states below stay untouched, and so do the
    // records of what is active.
    if (copyToBackBuffer(rt, textureRenderData->texture))
        return;
    device->setVertexShader(displayRenderTargetShader.vertexShader);
    device->setPixelShader(displayRenderTargetShader.pixelShader);
    // The shaders were set on the device directly, past this bookkeeping. Forgetting the active
    // material, shader and geometry keeps the next draw from taking them as still in place.
    activeRenderState = NO_RENDER_STATE;
    activeMaterial = nullptr;
    activeShader = nullptr;
    activeShaderRecord = nullptr;
    activeGeometry = nullptr;
    activeGeometryData = nullptr;
    // Texels and pixels match one to one, so point sampling shows the image unchanged, where a
    // wider filter could blur it.
    setTextureFilter(0, FILTER_POINT, FILTER_POINT, FILTER_POINT);
    setTextureAddressMode(0, ADDRESS_WRAP);
    setAlphaTestEnable(false);
    setAlphaBlendEnable(false);
    setColorWriteMask(WRITE_ALL);
    setCullMode(CULL_CCW);
    setDepthBias(0.0f);
    setSlopeScaleDepthBias(0.0f);
    setZWriteEnable(false);

    cWin32DX9RenderTargetData* data = targetData(rt);
    // A quad can be missing because its buffer failed or because the target was bound through its
    // parent, which makes none.
    if (!data || !data->displayQuad)
        return;
    device->setStreamSource(0, data->displayQuad, 0, DISPLAY_QUAD_STRIDE);
    device->setFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    // Two triangles from the four corners, in the strip order in which bindRenderTarget wrote
    // them.
    device->drawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}
