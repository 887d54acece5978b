// cWin32DX9Render: the video texture and captures to files (screenshots, the frame dump and
// dumps of render-target surfaces).

#include "engine/render/win32/dx9/cWin32DX9Render.h"

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/userDataFolder.h"
#include "engine/render/cRenderTarget.h"
#include "engine/render/cRenderTargetTexture.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/files/platformFiles.h"
#include "platform/gfx/cGfxBlob.h"
#include "platform/gfx/cGfxBuffer.h"
#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxShader.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/gfx/cGfxTexture.h"
#include "platform/gfx/gfxImage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace platform;

namespace {

// Frames saved while the frame dump was on, over the process's life.
uint32_t gFrameDumpNumber = 0;

// The quad is four vertices of five floats (x, y, z, u, v): 5 x 4 = 20 bytes a vertex and 4 x 20 =
// 80 bytes in all, the size of the array copied into the vertex buffer.
constexpr uint32_t CAPTURE_QUAD_BYTES = 80;
constexpr uint32_t CAPTURE_QUAD_STRIDE = 20;
// The fixed part of a TGA file. An id field, whose length is in the header's first byte, may
// follow it, so the pixels need not start at byte 18.
constexpr uint32_t TGA_HEADER_BYTES = 18;

// Gives the smallest power of two not below the value: 640 gives 1024, 512 stays 512 and 0 gives
// 1. The value must not pass 2^31, or the shift would run out of bits before the loop ends; the
// callers pass 16-bit sizes.
uint32_t powerOfTwoAtLeast(uint32_t value)
{
    uint32_t power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

// Window pixels (x right, y down) to clip space, z over near 0.01 to far 4000.
void windowPixelMatrix(float width, float height, float* out)
{
    // The last row shifts x by -1 and y by +1 after the scaling. At a width of 800, x = 0 goes to
    // -1, 400 to 0 and 800 to 1; the minus in the y scale puts pixel row 0 at the top, at +1.
    const float matrix[16] = {2.0f / width, 0, 0, 0, 0, -2.0f / height, 0, 0, 0, 0, 0.00025000062f, 0,
                              -1, 1, -0.0000025000063f, 1};
    std::memcpy(out, matrix, sizeof(matrix));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The video texture

void cWin32DX9Render::createVideoTexture(uint16_t width, uint16_t height)
{
    // An empty size is refused before the old video is released, and it would also divide by zero
    // in the aspect below.
    if (!device || width == 0 || height == 0)
        return;
    // Made again for a new video: the old one goes first.
    releaseVideoTexture();
    // The video fills only the top left part of the texture, and u and v stop at its edge: 640 x
    // 480 goes into 1024 x 512 with u = 0.625 and v = 0.9375.
    const uint32_t pw = powerOfTwoAtLeast(width);
    const uint32_t ph = powerOfTwoAtLeast(height);
    const HRESULT hr = device->createTexture(pw, ph, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &videoTexture);
    LOG_DBG(RENDER, 1, "%d %d %d", static_cast<int>(hr), static_cast<int>(pw), static_cast<int>(ph));
    if (!KV_ASSERT(RENDER, !FAILED(hr)))
        return;
    // Stored once the texture exists: drawVideoFrame copies this many rows and pixels into it, so
    // the size must belong to the texture held.
    videoWidth = width;
    videoHeight = height;

    // The video fills the window's width and keeps its aspect, centred in height.
    const float W = static_cast<float>(presentParameters.BackBufferWidth);
    const float H = static_cast<float>(presentParameters.BackBufferHeight);
    // A 640 x 480 video in a 1280 x 1024 window gets g = 960 and y0 = 32, a bar of 32 pixels above
    // and below. If g is more than H, y0 is negative and the picture is cut equally at both ends.
    const float g = W / (static_cast<float>(width) / static_cast<float>(height));
    const float y0 = (H - g) / 2.0f;
    const float u = static_cast<float>(width) / static_cast<float>(pw);
    const float v = static_cast<float>(height) / static_cast<float>(ph);
    // Strip order: top left, top right, bottom left, bottom right. The depth of 1 lies inside the
    // 0.01 to 4000 range of the window pixel matrix, so the quad is not clipped.
    const float quad[20] = {
        0.0f, y0,     1.0f, 0.0f, 0.0f, //
        W,    y0,     1.0f, u,    0.0f, //
        0.0f, y0 + g, 1.0f, 0.0f, v,    //
        W,    y0 + g, 1.0f, u,    v,    //
    };
    // Without the quad the texture stays, but drawVideoFrame asks for both and draws nothing.
    if (FAILED(device->createVertexBuffer(CAPTURE_QUAD_BYTES, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_MANAGED,
                                          &videoQuad)))
        return;
    void* out = nullptr;
    if (SUCCEEDED(videoQuad->lock(0, CAPTURE_QUAD_BYTES, &out, 0))) {
        std::memcpy(out, quad, sizeof(quad));
        videoQuad->unlock();
    }
}

// Shows a whole frame by itself, from the clear to the present. The pixels must be videoWidth x
// videoHeight at four bytes each, top row first and with no padding between rows.
void cWin32DX9Render::drawVideoFrame(const void* pixels)
{
    if (!device || !videoTexture || !videoQuad || !pixels)
        return;
    // A lost device skips the frame before any state is changed.
    if (FAILED(device->testCooperativeLevel()))
        return;
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);

    const float W = static_cast<float>(presentParameters.BackBufferWidth);
    const float H = static_cast<float>(presentParameters.BackBufferHeight);
    float pixelMatrix[16];
    windowPixelMatrix(W, H, pixelMatrix);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device->setTransform(D3DTS_VIEW, identity);
    device->setTransform(D3DTS_PROJECTION, pixelMatrix);

    // Direct3D refuses a beginScene inside an open scene, so one is opened only when none is. The
    // flag stays true at the end, because a new scene is begun after the present.
    if (!inScene)
        device->beginScene();
    inScene = true;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(videoTexture->lockRect(0, &locked, nullptr, 0))) {
        const auto* source = static_cast<const uint8_t*>(pixels);
        const size_t rowBytes = size_t(videoWidth) * 4;
        // Row by row, because the locked rows lie Pitch bytes apart: a 640 pixel row fills 2560
        // bytes, while a row of the 1024 wide texture takes at least 4096.
        for (uint32_t row = 0; row < videoHeight; ++row)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(row) * locked.Pitch, source + row * rowBytes,
                        rowBytes);
        videoTexture->unlockRect(0);
    }

    device->setVertexShader(displayVideoTextureShader.vertexShader);
    device->setPixelShader(displayVideoTextureShader.pixelShader);
    // The shader's own matrix is the window pixel matrix: the fixed-function transforms above
    // do not reach a vertex shader.
    if (cGfxConstantTable* table = displayVideoTextureShader.vertexConstantTable)
        table->setMatrix(table->getConstantByName(0, "matWorldViewProj"), pixelMatrix);
    if (cGfxConstantTable* table = displayVideoTextureShader.pixelConstantTable)
        table->setFloat(table->getConstantByName(0, "fade"), parameters.fade);
    device->setTexture(0, videoTexture);
    // Channel 0 holds the video now: the next material's texture is set again.
    channelTextures[0] = nullptr;
    // The shaders and the vertex stream are set on the device directly, past the renderer's
    // records of what is active. Clearing the records keeps the next draw from taking its own
    // state as still in place.
    activeShader = nullptr;
    activeShaderRecord = nullptr;
    activeMaterial = nullptr;
    activeGeometry = nullptr;
    activeGeometryData = nullptr;
    activeRenderState = NO_RENDER_STATE;
    setTextureFilter(0, FILTER_LINEAR, FILTER_LINEAR, FILTER_LINEAR);
    setTextureAddressMode(0, ADDRESS_WRAP);
    device->setStreamSource(0, videoQuad, 0, CAPTURE_QUAD_STRIDE);
    device->setFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    device->drawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

    // The renderer keeps a scene open between frames.
    device->endScene();
    // The present comes after the scene is closed and before the next one is begun, as Direct3D 9
    // does not present inside a scene.
    device->present(nullptr, nullptr, nullptr, nullptr);
    device->beginScene();
}

// Clears each pointer after its release, so a second call does nothing and drawVideoFrame returns
// early until a video is created again.
void cWin32DX9Render::releaseVideoTexture()
{
    if (videoQuad)
        videoQuad->release();
    videoQuad = nullptr;
    if (videoTexture)
        videoTexture->release();
    videoTexture = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Captures

void cWin32DX9Render::takeScreenshot(const char* name)
{
    if (!device)
        return;
    char fileName[260];
    // The extension is added here, so callers pass the name without it. A name too long for the
    // buffer is cut, which can cost it the extension.
    if (name)
        std::snprintf(fileName, sizeof(fileName), "%s.bmp", name);
    else
        std::snprintf(fileName, sizeof(fileName), "screenshot.bmp");
    cGfxSurface* surface = nullptr;
    // The device hands out the back buffer with a reference added; the release at the end gives it
    // back whether or not the save worked.
    HRESULT hr = device->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface);
    if (!KV_ASSERT(RENDER, SUCCEEDED(hr)))
        return;
    hr = saveSurfaceToFile(fileName, D3DXIFF_BMP, surface, nullptr, nullptr);
    // Read straight after the save, since the assert and the log could change errno before it is
    // put into the message.
    const int error = errno;
    if (!KV_ASSERT(RENDER, SUCCEEDED(hr)))
        LOG_ERR(RENDER, "Screenshot <%s> not saved (%s).", fileName, systemErrorText(error));
    surface->release();
}

void cWin32DX9Render::setFrameDump(bool on)
{
    // The folder is made here because dumpFrame only writes into it.
    frameDump = on;
    if (on)
        platform::createDirectory("frames");
}

// The number goes up even when a save fails, and switching the dump off and on does not reset it,
// so later shots do not overwrite earlier ones of the same run. Number 7 becomes
// frames\shot00007.bmp, with the extension from takeScreenshot.
void cWin32DX9Render::dumpFrame()
{
    if (!frameDump)
        return;
    char name[64];
    std::snprintf(name, sizeof(name), "frames\\shot%05u", static_cast<unsigned>(gFrameDumpNumber++));
    takeScreenshot(name);
}

void cWin32DX9Render::saveRenderTargetTextureToFile(IRenderTarget* target, const char* fileName)
{
    IRenderTarget* i_renderTarget = target;
    const char* filename = fileName;
    if (!KV_ASSERT(RENDER, i_renderTarget != NULL) || !KV_ASSERT(RENDER, filename != NULL))
        return;
    auto* renderTarget = dynamic_cast<cRenderTarget*>(target);
    if (!renderTarget)
        return;

    // A flat target has one surface, which the library writes as a file directly. A cube has one
    // surface per face, so its file is put together by hand below.
    if (!renderTarget->getTextureView()->isCube()) {
        cWin32DX9RenderTargetData* data = targetData(renderTarget);
        cGfxSurface* surf = data ? data->surface : nullptr;
        if (!KV_ASSERT(RENDER, surf != NULL))
            return;
        const HRESULT hr = saveSurfaceToFile(filename, D3DXIFF_TGA, surf, nullptr, nullptr);
        const int error = errno;
        if (!KV_ASSERT(RENDER, SUCCEEDED(hr)))
            LOG_ERR(RENDER, "Picture <%s> not saved (%s).", filename, systemErrorText(error));
        return;
    }

    // A cube: one image with the faces stacked from the top down.
    IFileManager* files = getFileManager();
    cBinaryFile* file = files ? files->openBinaryFile(filename, IFile::WRITE) : nullptr;
    if (!file)
        return;
    const uint8_t nSurface = renderTarget->getNumSubRenderTargets();
    const uint16_t width = renderTarget->getWidth();
    // Six faces of 256 x 256 make a picture 256 wide and 1536 high. The header has 16 bits for the
    // height, so the stacked faces must stay within 65535 rows.
    const uint16_t height = static_cast<uint16_t>(nSurface * renderTarget->getHeight());
    // Type 2 is uncompressed true colour. Width and height go low byte first, then 32 bits a
    // pixel; 0x28 means eight alpha bits and rows from the top down, which lets the faces be
    // appended in order.
    const uint8_t header[TGA_HEADER_BYTES] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                                              static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8),
                                              32, 0x28};
    file->write(header, sizeof(header));
    for (uint8_t k = 0; k < nSurface; ++k) {
        cWin32DX9RenderTargetData* faceData =
            targetData(dynamic_cast<cRenderTarget*>(renderTarget->getSubRenderTarget(k)));
        cGfxSurface* surf = faceData ? faceData->surface : nullptr;
        if (!KV_ASSERT(RENDER, surf != NULL))
            continue;
        // Each face is made into a complete TGA in memory, and only its pixels go to the file,
        // after the one shared header.
        cGfxBlob* blob = nullptr;
        const HRESULT hr = saveSurfaceToFileInMemory(&blob, D3DXIFF_TGA, surf, nullptr, nullptr);
        if (!KV_ASSERT(RENDER, SUCCEEDED(hr)) || !blob)
            continue;
        const auto* bytes = static_cast<const uint8_t*>(blob->getBufferPointer());
        const uint32_t idLength = blob->getBufferSize() > 0 ? bytes[0] : 0;
        // The sizes are unsigned: a blob shorter than its header would wrap to a huge count, so it
        // counts as having no pixels.
        const uint32_t size = blob->getBufferSize() >= TGA_HEADER_BYTES + idLength
                                  ? blob->getBufferSize() - TGA_HEADER_BYTES - idLength
                                  : 0;
        KV_ASSERT(RENDER, size == renderTarget->getWidth() * renderTarget->getHeight() * 4u);
        file->write(bytes + TGA_HEADER_BYTES + idLength, size);
        blob->release();
    }
    // The result of the writing is taken before the file object is closed, and a picture that
    // failed is deleted so that no partial file stays.
    const int error = file->closeWritten();
    files->closeFile(file);
    if (error) {
        LOG_ERR(RENDER, "Picture <%s> not saved (%s).", filename, systemErrorText(error));
        files->deleteFile(filename);
    }
}

void cWin32DX9Render::printRenderTarget(IRenderTarget* target)
{
    auto* rt = dynamic_cast<cRenderTarget*>(target);
    if (!rt)
        return;
    // A null name must not reach the %s formats below, so it becomes an empty one.
    const char* name = rt->getName() ? rt->getName() : "";
    LOG_PRINT(RENDER, "RenderTarget name=%s", name);
    LOG_PRINT(RENDER, "width: %d height: %d", rt->getWidth(), rt->getHeight());
    LOG_PRINT(RENDER, "number of render components: %d", static_cast<int>(rt->getNumRenderComponentEntries()));

    auto save = [](cRenderTarget* from, const char* fileName) {
        // Takes null for a sub-target of another class, and then logs the missing surface.
        cWin32DX9RenderTargetData* data = static_cast<cWin32DX9RenderTargetData*>(from ? from->getRenderData() : nullptr);
        if (data && data->surface) {
            LOG_PRINT(RENDER, "RenderTarget data saved to: %s", fileName);
            saveSurfaceToFile(fileName, D3DXIFF_TGA, data->surface, nullptr, nullptr);
        } else {
            LOG_PRINT(RENDER, "%s cannot save surface is NULL!", fileName);
        }
    };
    char fileName[1024 + 300];
    // A multi target gets one file per part, e.g. name_subRenderTarget_2.tga. Folder and name are
    // joined without a separator, so gUserDataFolder has to end in one. A cube that is not of the
    // multi type is only described in the log.
    if (rt->getType() == RENDER_TARGET_MULTI) {
        for (uint8_t k = 0; k < rt->getNumSubRenderTargets(); ++k) {
            std::snprintf(fileName, sizeof(fileName), "%s%s_subRenderTarget_%d.tga", gUserDataFolder, name, k);
            save(dynamic_cast<cRenderTarget*>(rt->getSubRenderTarget(k)), fileName);
        }
    } else if (!rt->getTextureView()->isCube()) {
        std::snprintf(fileName, sizeof(fileName), "%s%s.tga", gUserDataFolder, name);
        save(rt, fileName);
    }
}
