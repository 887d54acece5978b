#pragma once

#include "platform/gfx/cGfxObject.h"
#include "platform/gfx/gfxTypes.h"

#include <vector>

namespace platform {

class cGfxSurface;
struct tFormatInfo;

// What the three kinds of texture share: the GL texture with all its levels, made at
// creation. levels 0 makes the whole chain. With D3DUSAGE_AUTOGENMIPMAP the texture shows one
// level and makes the others itself from level 0 (at generateMipSubLevels, or before it is
// next drawn with).
class cGfxBaseTexture : public cGfxResource {
public:
    D3DRESOURCETYPE getType() const { return type; }
    uint32_t getLevelCount() const { return (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : levels; }
    void generateMipSubLevels();

    // Inside the layer.
    uint32_t getName() const { return name; }
    uint32_t getTarget() const { return target; }
    const tFormatInfo& getFormatInfo() const { return *info; }
    uint32_t getUsage() const { return usage; }
    D3DPOOL getPool() const { return pool; }
    uint32_t levelWidth(uint32_t level) const;
    uint32_t levelHeight(uint32_t level) const;
    uint32_t levelDepth(uint32_t level) const;
    // A write reached a level; level 0 of an automatic chain makes the others stale.
    void levelChanged(uint32_t level);
    // Before the texture is sampled.
    void prepareForSampling();
    void releaseGL() override;

protected:
    cGfxBaseTexture(cGfxDevice* device, D3DRESOURCETYPE type, const tFormatInfo* info, uint32_t width,
                    uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage, D3DPOOL pool);
    ~cGfxBaseTexture() override;

    // Makes the GL texture and the level surfaces (faces x levels); false when GL refuses.
    bool createStorage(uint32_t faces);
    cGfxSurface* surface(uint32_t face, uint32_t level) const;

    D3DRESOURCETYPE type;
    const tFormatInfo* info;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t levels;
    uint32_t usage;
    D3DPOOL pool;
    uint32_t name = 0;
    uint32_t target = 0;
    bool mipsStale = false;
    std::vector<cGfxSurface*> surfaces;  // face-major
};

class cGfxTexture final : public cGfxBaseTexture {
public:
    // NULL when the format is unknown or GL cannot make the texture.
    static cGfxTexture* create(cGfxDevice* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               D3DFORMAT format, D3DPOOL pool);
    HRESULT getLevelDesc(uint32_t level, D3DSURFACE_DESC* description) const;
    HRESULT getSurfaceLevel(uint32_t level, cGfxSurface** result);
    HRESULT lockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* area, uint32_t flags);
    HRESULT unlockRect(uint32_t level);

private:
    using cGfxBaseTexture::cGfxBaseTexture;
};

class cGfxCubeTexture final : public cGfxBaseTexture {
public:
    static cGfxCubeTexture* create(cGfxDevice* device, uint32_t edge, uint32_t levels, uint32_t usage,
                                   D3DFORMAT format, D3DPOOL pool);
    HRESULT getLevelDesc(uint32_t level, D3DSURFACE_DESC* description) const;
    HRESULT getCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level, cGfxSurface** result);
    HRESULT lockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* area, uint32_t flags);
    HRESULT unlockRect(D3DCUBEMAP_FACES face, uint32_t level);

private:
    using cGfxBaseTexture::cGfxBaseTexture;
};

// A volume texture locks by boxes of its levels; its levels are not surfaces.
class cGfxVolumeTexture final : public cGfxBaseTexture {
public:
    static cGfxVolumeTexture* create(cGfxDevice* device, uint32_t width, uint32_t height, uint32_t depth,
                                     uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool);
    HRESULT getLevelDesc(uint32_t level, D3DVOLUME_DESC* description) const;
    // The lock hands out a copy of the whole level (read back unless D3DLOCK_DISCARD); the unlock
    // writes the locked box back.
    HRESULT lockBox(uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box, uint32_t flags);
    HRESULT unlockBox(uint32_t level);

private:
    using cGfxBaseTexture::cGfxBaseTexture;

    std::vector<uint8_t> staging;
    bool locked = false;
    uint32_t lockedLevel = 0;
    D3DBOX lockedBox{};
    uint32_t lockFlags = 0;
};

} // namespace platform
