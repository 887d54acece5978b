#pragma once

#include "platform/gfx/cGfxObject.h"
#include "platform/gfx/gfxTypes.h"

#include <vector>

namespace platform {

class cGfxBaseTexture;
struct tFormatInfo;

// A rectangle of pixels: a level (of a face) of a texture, a render-target or depth surface of
// its own, or a surface in system memory. Rows run from the top of the image down in memory,
// as Direct3D has them, and so they do in GL (the device draws with an upper-left origin).
//
// A surface of a texture shares the texture's reference count, as on Direct3D.
class cGfxSurface : public cGfxResource {
public:
    uint32_t addRef() override;
    uint32_t release() override;

    HRESULT getDesc(D3DSURFACE_DESC* description) const;
    // A lock of a texture level hands out a copy of the level (read back unless D3DLOCK_DISCARD)
    // that the unlock writes back (unless D3DLOCK_READONLY). A render-target surface locks for
    // reading only; a depth surface does not lock (a D3DFMT_D32F_LOCKABLE texture level does).
    HRESULT lockRect(D3DLOCKED_RECT* locked, const RECT* area, uint32_t flags);
    HRESULT unlockRect();

    // Inside the layer. A sampled colour surface keeps its pixels in a texture of one level
    // that the device may also read from (the back buffer, which the present draws over the
    // window); any other in a renderbuffer.
    static cGfxSurface* createRenderbuffer(cGfxDevice* device, uint32_t width, uint32_t height, D3DFORMAT format,
                                           uint32_t usage, bool sampled = false);
    static cGfxSurface* createSystemMemory(cGfxDevice* device, uint32_t width, uint32_t height, D3DFORMAT format,
                                           D3DPOOL pool);
    const tFormatInfo& getFormatInfo() const { return *info; }
    uint32_t getWidth() const { return width; }
    uint32_t getHeight() const { return height; }
    bool isDepth() const;
    bool inSystemMemory() const { return kind == SYSTEM_MEMORY; }
    // Attaches the surface (or nothing) to the framebuffer bound to target.
    void attachTo(uint32_t target, uint32_t attachment) const;
    // The pixels as 8-bit BGRA, top row first; false for a format that cannot be read so.
    bool readPixels(std::vector<uint8_t>& bgra);
    // Writes pixels of the surface's own format into an area (block-aligned for DXT).
    HRESULT writePixels(const RECT& area, const uint8_t* data, uint32_t pitch);
    void releaseGL() override;

    // What the device's draws and clears wrote since it last cleared the whole surface (with
    // the values of that clear): a clear cut to the viewport may then clear the whole surface,
    // which GL does far faster, when outside the viewport that writes the values already there.
    // Anything else that writes the surface makes the content unknown. A surface nothing wrote
    // yet holds no values of its own (as on Direct3D, where its content is undefined): its
    // first clear may take it all.
    struct tClearTracking {
        bool known = true;     // only the device's draws and clears wrote since the whole clear
        bool unwritten = true;  // nothing at all wrote since the surface was made
        bool written = false;  // and, when they wrote at all, within `area`
        RECT area{};
        D3DCOLOR color = 0;
        float z = 0.0f;
        uint32_t stencil = 0;

        void noteWritten(const RECT& written);
        // Written by other means: nothing is known of the content any more.
        void forget()
        {
            known = false;
            unwritten = false;
        }
        // Whether everything outside the area holds the values.
        bool outsideHolds(const RECT& inside) const;
    };
    tClearTracking clearTracking;

    // A whole clear of a renderbuffer the device has not made yet: made before anything draws
    // into or reads the surface, dropped when a copy or a clear covers all of it first.
    struct tPendingClear {
        bool pending = false;
        uint32_t mask = 0;  // GL buffer bits
        D3DCOLOR color = 0;
        float z = 1.0f;
        uint32_t stencil = 0;
    };
    tPendingClear pendingClear;
    bool isRenderbuffer() const { return kind == RENDERBUFFER; }
    // The texture of a sampled surface; 0 for any other.
    uint32_t getSampledTexture() const { return sampledTexture; }
    // The filter the texture was last read with (see cGfxDevice::presentSwapChain).
    uint32_t sampledFilter = 0;

private:
    friend class cGfxBaseTexture;
    enum tKind { TEXTURE_LEVEL, RENDERBUFFER, SYSTEM_MEMORY };

    cGfxSurface(cGfxDevice* device, tKind kind, const tFormatInfo* info, uint32_t width, uint32_t height,
                uint32_t usage, D3DPOOL pool);
    ~cGfxSurface() override;

    cGfxDevice* owner() const;
    uint32_t levelBytes() const;
    bool readLevel(uint8_t* target, uint32_t format, uint32_t type);

    tKind kind;
    const tFormatInfo* info;
    uint32_t width;
    uint32_t height;
    uint32_t usage;
    D3DPOOL pool;
    // Texture level: the texture, the GL target of the face and the level.
    cGfxBaseTexture* container = nullptr;
    uint32_t faceTarget = 0;
    uint32_t level = 0;
    uint32_t renderbuffer = 0;
    uint32_t sampledTexture = 0;
    std::vector<uint8_t> memory;  // system memory surfaces
    std::vector<uint8_t> staging; // a lock's copy
    bool locked = false;
    RECT lockedArea{};
    uint32_t lockFlags = 0;
};

} // namespace platform
