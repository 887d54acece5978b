/*
 * Keeps a surface's pixels in one of three places: a level of a container texture, GL storage of
 * its own, or plain memory. `kind` picks the path for reading and writing. A lock of a texture
 * level works on a staging copy: lockRect fills it through readLevel, the caller edits it, and
 * unlockRect passes the locked part to writePixels, which uploads it and tells the container.
 * System memory is handed out directly.
 */
#include "platform/gfx/cGfxSurface.h"

#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxTexture.h"
#include "platform/gfx/gfxFormat.h"
#include "platform/gfx/gfxGL.h"

#include <algorithm>
#include <cstring>

namespace platform {

using namespace gl;

namespace {

// An empty or reversed area fails, so callers can subtract the edges without underflow. The signed
// tests run first, so the casts see only positive edges.
bool validArea(const RECT& area, uint32_t width, uint32_t height)
{
    return area.left >= 0 && area.top >= 0 && area.left < area.right && area.top < area.bottom &&
           static_cast<uint32_t>(area.right) <= width && static_cast<uint32_t>(area.bottom) <= height;
}

// Block formats are written in whole blocks: the area starts on a block and ends on one or at
// the edge of the level.
bool blockAligned(const RECT& area, uint32_t width, uint32_t height)
{
    return area.left % 4 == 0 && area.top % 4 == 0 &&
           (area.right % 4 == 0 || static_cast<uint32_t>(area.right) == width) &&
           (area.bottom % 4 == 0 || static_cast<uint32_t>(area.bottom) == height);
}

} // namespace

cGfxSurface::cGfxSurface(cGfxDevice* device, tKind kind, const tFormatInfo* info, uint32_t width, uint32_t height,
                         uint32_t usage, D3DPOOL pool)
    : cGfxResource(device), kind(kind), info(info), width(width), height(height), usage(usage), pool(pool)
{
}

cGfxSurface::~cGfxSurface()
{
    releaseGL();
}

// The names are zeroed even when the context is gone and nothing can be deleted, so a second call,
// such as the one from the destructor, finds nothing to do.
void cGfxSurface::releaseGL()
{
    if (renderbuffer && contextAlive)
        glDeleteRenderbuffers(1, &renderbuffer);
    if (sampledTexture && contextAlive)
        glDeleteTextures(1, &sampledTexture);
    renderbuffer = 0;
    sampledTexture = 0;
}

// For a texture level only the container's count moves, so holding the level keeps the whole
// texture alive. release must take the same branch, or the counts drift apart.
uint32_t cGfxSurface::addRef()
{
    return container ? container->addRef() : cGfxResource::addRef();
}

uint32_t cGfxSurface::release()
{
    return container ? container->release() : cGfxResource::release();
}

cGfxDevice* cGfxSurface::owner() const
{
    return container ? container->getDevice() : getDevice();
}

bool cGfxSurface::isDepth() const
{
    return info->depthBits != 0;
}

uint32_t cGfxSurface::levelBytes() const
{
    return formatPitch(*info, width) * formatRows(*info, height);
}

cGfxSurface* cGfxSurface::createRenderbuffer(cGfxDevice* device, uint32_t width, uint32_t height, D3DFORMAT format,
                                             uint32_t usage, bool sampled)
{
    const tFormatInfo* info = findFormat(format);
    if (!device || !info || !info->internalFormat || info->compressed || width == 0 || height == 0)
        return nullptr;
    if (((usage & D3DUSAGE_DEPTHSTENCIL) != 0) != (info->depthBits != 0))
        return nullptr;
    auto* surface = new cGfxSurface(device, RENDERBUFFER, info, width, height, usage, D3DPOOL_DEFAULT);
    // Takes out an error left by earlier GL calls, so that the check after the allocation doesn't
    // blame this surface for it.
    glGetError();
    if (sampled && !info->depthBits) {
        glGenTextures(1, &surface->sampledTexture);
        device->bindUploadTexture(GL_TEXTURE_2D, surface->sampledTexture);
        // With both limits at 0 the single level counts as a complete texture; GL's default range
        // would expect further mip levels under a mipmapping filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info->internalFormat), static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height), 0, info->dataFormat, info->dataType, nullptr);
    } else {
        glGenRenderbuffers(1, &surface->renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, info->internalFormat, static_cast<GLsizei>(width),
                              static_cast<GLsizei>(height));
    }
    if (glGetError() != GL_NO_ERROR) {
        surface->release();
        return nullptr;
    }
    return surface;
}

cGfxSurface* cGfxSurface::createSystemMemory(cGfxDevice* device, uint32_t width, uint32_t height, D3DFORMAT format,
                                             D3DPOOL pool)
{
    const tFormatInfo* info = findFormat(format);
    if (!info || width == 0 || height == 0 || info->depthBits)
        return nullptr;
    auto* surface = new cGfxSurface(device, SYSTEM_MEMORY, info, width, height, 0, pool);
    surface->memory.assign(surface->levelBytes(), 0);
    return surface;
}

HRESULT cGfxSurface::getDesc(D3DSURFACE_DESC* description) const
{
    if (!description)
        return D3DERR_INVALIDCALL;
    *description = {info->format, D3DRTYPE_SURFACE, usage, pool, width, height};
    return D3D_OK;
}

void cGfxSurface::attachTo(uint32_t target, uint32_t attachment) const
{
    // Tested before `kind`, because a sampled surface is also of kind RENDERBUFFER while its
    // `renderbuffer` stays 0. A system memory surface matches no branch and attaches nothing.
    if (sampledTexture)
        glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, sampledTexture, 0);
    else if (kind == RENDERBUFFER)
        glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, renderbuffer);
    else if (kind == TEXTURE_LEVEL)
        glFramebufferTexture2D(target, attachment, faceTarget, container->getName(), static_cast<GLint>(level));
}

// Reads the whole level, so `target` needs room for all of it in the requested format. Format 0 on
// a compressed level asks for the raw blocks; a real format, as readPixels passes, makes GL decode
// them.
bool cGfxSurface::readLevel(uint8_t* target, uint32_t format, uint32_t type)
{
    cGfxDevice* device = owner();
    if (!device || !contextAlive)
        return false;
    if (kind == TEXTURE_LEVEL) {
        device->bindUploadTexture(container->getTarget(), container->getName());
        if (info->compressed && format == 0)
            glGetCompressedTexImage(faceTarget, static_cast<GLint>(level), target);
        else
            glGetTexImage(faceTarget, static_cast<GLint>(level), format, type, target);
        return true;
    }
    if (kind == RENDERBUFFER && !isDepth()) {
        // A clear may still be pending for this surface; it has to reach GL before the read, or
        // the old pixels come back.
        device->settleClear(this);
        device->bindReadFramebuffer();
        attachTo(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), format, type, target);
        // Attaching renderbuffer 0 detaches whatever was there, a texture as well, so the read
        // framebuffer doesn't keep hold of this surface.
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        return true;
    }
    return false;
}

bool cGfxSurface::readPixels(std::vector<uint8_t>& bgra)
{
    bgra.assign(static_cast<size_t>(width) * height * 4, 0);
    if (kind != SYSTEM_MEMORY)
        return !isDepth() && readLevel(bgra.data(), GL_BGRA, GL_UNSIGNED_BYTE);
    if (info->format != D3DFMT_A8R8G8B8 && info->format != D3DFMT_X8R8G8B8 && info->format != D3DFMT_R8G8B8)
        return false;
    const uint32_t source = info->bytesPerPixel;
    // The formats let through store blue, green, red in that order, so three bytes go over as they
    // are and only alpha differs. With 3-byte pixels, pixel 2 is read from byte 6 and written at
    // byte 8, with 0xFF at byte 11.
    for (size_t pixel = 0; pixel < static_cast<size_t>(width) * height; ++pixel) {
        std::memcpy(&bgra[pixel * 4], &memory[pixel * source], 3);
        bgra[pixel * 4 + 3] = info->format == D3DFMT_A8R8G8B8 ? memory[pixel * source + 3] : 0xFF;
    }
    return true;
}

// Keeps one bounding box of what was written. {0,0,10,10} followed by {20,5,30,8} gives
// {0,0,30,10}, which also covers untouched pixels; that can make outsideHolds answer false
// needlessly, but not true wrongly. Once the content is unknown the box no longer matters and
// isn't updated.
void cGfxSurface::tClearTracking::noteWritten(const RECT& rectangle)
{
    unwritten = false;
    if (!known)
        return;
    if (!written) {
        area = rectangle;
        written = true;
        return;
    }
    area.left = std::min(area.left, rectangle.left);
    area.top = std::min(area.top, rectangle.top);
    area.right = std::max(area.right, rectangle.right);
    area.bottom = std::max(area.bottom, rectangle.bottom);
}

// With a box of {10,10,50,50}, an `inside` of {0,0,64,64} gives true and one of {0,0,40,64} gives
// false, since the box reaches past column 40.
bool cGfxSurface::tClearTracking::outsideHolds(const RECT& inside) const
{
    return known && (!written || (area.left >= inside.left && area.top >= inside.top && area.right <= inside.right &&
                                  area.bottom <= inside.bottom));
}

HRESULT cGfxSurface::writePixels(const RECT& area, const uint8_t* data, uint32_t pitch)
{
    if (!data || !validArea(area, width, height))
        return D3DERR_INVALIDCALL;
    clearTracking.forget();
    const uint32_t areaWidth = static_cast<uint32_t>(area.right - area.left);
    const uint32_t areaHeight = static_cast<uint32_t>(area.bottom - area.top);
    const uint32_t rowBytes = formatPitch(*info, areaWidth);
    const uint32_t rows = formatRows(*info, areaHeight);
    if (info->compressed && !blockAligned(area, width, height))
        return D3DERR_INVALIDCALL;
    if (pitch < rowBytes)
        return D3DERR_INVALIDCALL;

    if (kind == SYSTEM_MEMORY) {
        const uint32_t levelPitch = formatPitch(*info, width);
        // A compressed format's `bytesPerPixel` serves as the size of a 4x4 block here: left 8 is
        // block 2, so the column offset is twice that size.
        const uint32_t column = info->compressed ? static_cast<uint32_t>(area.left) / 4 * info->bytesPerPixel
                                                 : static_cast<uint32_t>(area.left) * info->bytesPerPixel;
        const uint32_t top = info->compressed ? static_cast<uint32_t>(area.top) / 4 : static_cast<uint32_t>(area.top);
        for (uint32_t row = 0; row < rows; ++row)
            std::memcpy(&memory[(top + row) * levelPitch + column], data + row * pitch, rowBytes);
        return D3D_OK;
    }
    cGfxDevice* device = owner();
    if (kind != TEXTURE_LEVEL || !device || !contextAlive)
        return D3DERR_INVALIDCALL;
    device->bindUploadTexture(container->getTarget(), container->getName());
    if (info->compressed) {
        // GL takes compressed blocks without padding between rows and with a size that matches
        // them exactly, so the caller's pitch is squeezed out first.
        std::vector<uint8_t> packed(static_cast<size_t>(rowBytes) * rows);
        for (uint32_t row = 0; row < rows; ++row)
            std::memcpy(&packed[row * rowBytes], data + row * pitch, rowBytes);
        glCompressedTexSubImage2D(faceTarget, static_cast<GLint>(level), area.left, area.top,
                                  static_cast<GLsizei>(areaWidth), static_cast<GLsizei>(areaHeight),
                                  info->internalFormat, static_cast<GLsizei>(packed.size()), packed.data());
    } else if (pitch % info->bytesPerPixel == 0) {
        // GL counts the row length in pixels: a pitch of 64 with 4-byte pixels becomes 16. It goes
        // back to 0 after the upload, since the setting belongs to the context and would skew
        // later uploads.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / info->bytesPerPixel));
        glTexSubImage2D(faceTarget, static_cast<GLint>(level), area.left, area.top, static_cast<GLsizei>(areaWidth),
                        static_cast<GLsizei>(areaHeight), info->dataFormat, info->dataType, data);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        // A pitch that isn't a whole number of pixels, such as 32 with 3-byte pixels, can't be
        // expressed as a row length, so the rows are packed first.
        std::vector<uint8_t> packed(static_cast<size_t>(rowBytes) * rows);
        for (uint32_t row = 0; row < rows; ++row)
            std::memcpy(&packed[row * rowBytes], data + row * pitch, rowBytes);
        glTexSubImage2D(faceTarget, static_cast<GLint>(level), area.left, area.top, static_cast<GLsizei>(areaWidth),
                        static_cast<GLsizei>(areaHeight), info->dataFormat, info->dataType, packed.data());
    }
    container->levelChanged(level);
    return D3D_OK;
}

HRESULT cGfxSurface::lockRect(D3DLOCKED_RECT* result, const RECT* area, uint32_t flags)
{
    if (!result || locked)
        return D3DERR_INVALIDCALL;
    // Cleared before the remaining checks, so a lock they refuse leaves a null pointer behind.
    result->pBits = nullptr;
    result->Pitch = 0;
    const RECT whole{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    const RECT chosen = area ? *area : whole;
    if (!validArea(chosen, width, height) || (info->compressed && !blockAligned(chosen, width, height)))
        return D3DERR_INVALIDCALL;
    const uint32_t pitch = formatPitch(*info, width);
    uint8_t* bytes = nullptr;
    if (kind == SYSTEM_MEMORY) {
        bytes = memory.data();
    } else {
        if (kind == RENDERBUFFER && (isDepth() || !(flags & D3DLOCK_READONLY)))
            return D3DERR_INVALIDCALL;
        staging.assign(levelBytes(), 0);
        // With D3DLOCK_DISCARD the caller sees zeros instead of the old pixels. unlockRect uploads
        // only the locked area, so the zeros around it don't reach the texture.
        if (!(flags & D3DLOCK_DISCARD)) {
            const bool done = info->compressed ? readLevel(staging.data(), 0, 0)
                                               : readLevel(staging.data(), info->dataFormat, info->dataType);
            if (!done)
                return D3DERR_INVALIDCALL;
        }
        bytes = staging.data();
    }
    const uint32_t column = info->compressed ? static_cast<uint32_t>(chosen.left) / 4 * info->bytesPerPixel
                                             : static_cast<uint32_t>(chosen.left) * info->bytesPerPixel;
    const uint32_t top = info->compressed ? static_cast<uint32_t>(chosen.top) / 4 : static_cast<uint32_t>(chosen.top);
    result->pBits = bytes + top * pitch + column;
    result->Pitch = static_cast<int32_t>(pitch);
    locked = true;
    lockedArea = chosen;
    lockFlags = flags;
    return D3D_OK;
}

HRESULT cGfxSurface::unlockRect()
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    locked = false;
    HRESULT result = D3D_OK;
    if (kind == TEXTURE_LEVEL && !(lockFlags & D3DLOCK_READONLY)) {
        const uint32_t pitch = formatPitch(*info, width);
        const uint32_t column = info->compressed ? static_cast<uint32_t>(lockedArea.left) / 4 * info->bytesPerPixel
                                                 : static_cast<uint32_t>(lockedArea.left) * info->bytesPerPixel;
        const uint32_t top =
            info->compressed ? static_cast<uint32_t>(lockedArea.top) / 4 : static_cast<uint32_t>(lockedArea.top);
        // Same offset as in lockRect, so the upload starts at the bytes the caller was given. The
        // pitch is the full level's, which lets writePixels step over the bytes beside the area.
        result = writePixels(lockedArea, staging.data() + top * pitch + column, pitch);
    }
    staging.clear();
    staging.shrink_to_fit();
    return result;
}

} // namespace platform
