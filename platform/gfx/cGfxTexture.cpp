/*
 * Makes 2D, cube and volume textures in GL behind Direct3D's calls. Each create call checks format
 * and sizes with checkCreation, builds the object and has createStorage allocate all levels at
 * once; a texture GL refuses is released again. Levels of 2D and cube textures are surfaces that
 * do their own locking, while a volume locks through one staging copy held in the texture. A write
 * to level 0 of an automatic chain only sets mipsStale, and prepareForSampling rebuilds the chain
 * before the next draw.
 */
#include "platform/gfx/cGfxTexture.h"

#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/gfx/gfxFormat.h"
#include "platform/gfx/gfxGL.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

using namespace gl;

namespace {

// Halves the largest side until it is 1, so the smaller sides do not matter: 256 x 64 gives 9
// levels, and a side of 5 gives 3 (5, 2, 1).
uint32_t fullChain(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t largest = std::max({width, height, depth});
    uint32_t count = 1;
    while (largest > 1) {
        largest >>= 1;
        ++count;
    }
    return count;
}

// What the creation calls share: a known format, sizes, a level count that fits the chain.
const tFormatInfo* checkCreation(cGfxDevice* device, D3DFORMAT format, uint32_t width, uint32_t height,
                                 uint32_t depth, uint32_t& levels, uint32_t usage)
{
    const tFormatInfo* info = findFormat(format);
    if (!device || !info || !info->internalFormat || width == 0 || height == 0 || depth == 0)
        return nullptr;
    // Depth usage and depth format must come together; either one without the other is refused.
    if (((usage & D3DUSAGE_DEPTHSTENCIL) != 0) != (info->depthBits != 0))
        return nullptr;
    const uint32_t chain = fullChain(width, height, depth);
    // levels is the caller's variable and comes back as the real count. An automatic chain gets
    // storage for all its levels whatever number was asked for.
    if (levels == 0 || (usage & D3DUSAGE_AUTOGENMIPMAP))
        levels = chain;
    // A 16 x 16 texture has 5 levels (16, 8, 4, 2, 1), so asking for 6 fails.
    if (levels > chain)
        return nullptr;
    return info;
}

// One texel axis of a level made from the level above, as GL's linear filter samples it at the
// texel's centre: the two nearest texels above (clamped at the edges) and the second one's weight.
struct tTap {
    uint32_t first;
    uint32_t second;
    float weight;
};

std::vector<tTap> downsampleTaps(uint32_t from, uint32_t to)
{
    std::vector<tTap> taps(to);
    for (uint32_t i = 0; i < to; ++i) {
        const float position = (static_cast<float>(i) + 0.5f) * static_cast<float>(from) / static_cast<float>(to) - 0.5f;
        const float below = std::floor(position);
        // On a side that is already 1 texel long, the second tap would be texel 1; the clamp
        // brings it back to 0 and the texel blends with itself.
        const auto clamp = [from](float texel) {
            return static_cast<uint32_t>(std::clamp(texel, 0.0f, static_cast<float>(from - 1)));
        };
        taps[i] = {clamp(below), clamp(below + 1.0f), position - below};
    }
    return taps;
}

// Level n + 1 of four 8-bit channels from level n. Halving both sides (the usual case) is the
// mean of each 2 x 2 block; odd sides blend as the linear filter does.
void downsampleLevel(const uint8_t* from, uint32_t fromWidth, uint32_t fromHeight, uint8_t* to, uint32_t toWidth,
                     uint32_t toHeight)
{
    // Both sides must halve exactly. A strip going from 4 x 1 to 2 x 1 does not, as its height
    // stays 1, and takes the blending path below.
    if (fromWidth == 2 * toWidth && fromHeight == 2 * toHeight) {
        for (uint32_t y = 0; y < toHeight; ++y) {
            const uint8_t* top = from + static_cast<size_t>(2 * y) * fromWidth * 4;
            const uint8_t* bottom = top + static_cast<size_t>(fromWidth) * 4;
            uint8_t* out = to + static_cast<size_t>(y) * toWidth * 4;
            for (uint32_t x = 0; x < toWidth * 4; ++x) {
                // x counts bytes, not texels. Byte 5 is channel 1 of texel 1, whose source block
                // starts at texel 2, so left is 8 + 1 = 9 and its right neighbour is at 13.
                const uint32_t left = (x / 4) * 8 + x % 4;
                // The + 2 rounds to the nearest value: a sum of 3 gives 5 / 4 = 1, where plain
                // division would give 0.
                out[x] = static_cast<uint8_t>((top[left] + top[left + 4] + bottom[left] + bottom[left + 4] + 2) / 4);
            }
        }
        return;
    }
    // The taps depend only on the column or only on the row, so they are worked out once and not
    // per texel.
    const std::vector<tTap> columns = downsampleTaps(fromWidth, toWidth);
    const std::vector<tTap> rows = downsampleTaps(fromHeight, toHeight);
    for (uint32_t y = 0; y < toHeight; ++y) {
        const tTap& row = rows[y];
        for (uint32_t x = 0; x < toWidth; ++x) {
            const tTap& column = columns[x];
            const uint8_t* texels[4] = {from + (static_cast<size_t>(row.first) * fromWidth + column.first) * 4,
                                        from + (static_cast<size_t>(row.first) * fromWidth + column.second) * 4,
                                        from + (static_cast<size_t>(row.second) * fromWidth + column.first) * 4,
                                        from + (static_cast<size_t>(row.second) * fromWidth + column.second) * 4};
            for (uint32_t channel = 0; channel < 4; ++channel) {
                // Blends along the row in the upper and the lower source row, then between the
                // two. The bytes are widened to int before the subtraction, so a falling value
                // gives a proper negative difference.
                const float upper = texels[0][channel] + (texels[1][channel] - texels[0][channel]) * column.weight;
                const float lower = texels[2][channel] + (texels[3][channel] - texels[2][channel]) * column.weight;
                to[(static_cast<size_t>(y) * toWidth + x) * 4 + channel] =
                    static_cast<uint8_t>(upper + (lower - upper) * row.weight + 0.5f);
            }
        }
    }
}

} // namespace

// Makes no GL call: name stays 0 until createStorage runs, and the target chosen here steers the
// later binds and uploads.
cGfxBaseTexture::cGfxBaseTexture(cGfxDevice* device, D3DRESOURCETYPE type, const tFormatInfo* info, uint32_t width,
                                 uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage, D3DPOOL pool)
    : cGfxResource(device), type(type), info(info), width(width), height(height), depth(depth), levels(levels),
      usage(usage), pool(pool)
{
    target = type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : type == D3DRTYPE_VOLUMETEXTURE ? GL_TEXTURE_3D
                                                                                                  : GL_TEXTURE_2D;
}

cGfxBaseTexture::~cGfxBaseTexture()
{
    releaseGL();
    // The level surfaces belong to the texture and end with it.
    for (cGfxSurface* level : surfaces)
        delete level;
}

void cGfxBaseTexture::releaseGL()
{
    // When the context is gone its textures went with it, so the name is just dropped. Setting it
    // to 0 lets the destructor call this again after an earlier releaseGL.
    if (name && contextAlive)
        glDeleteTextures(1, &name);
    name = 0;
}

// A shorter side stays at 1 while the longest goes on halving: a width of 4 gives 4, 2, 1, 1 for
// levels 0 to 3. Height and depth follow the same rule.
uint32_t cGfxBaseTexture::levelWidth(uint32_t level) const
{
    return std::max(1u, width >> level);
}

uint32_t cGfxBaseTexture::levelHeight(uint32_t level) const
{
    return std::max(1u, height >> level);
}

uint32_t cGfxBaseTexture::levelDepth(uint32_t level) const
{
    return std::max(1u, depth >> level);
}

bool cGfxBaseTexture::createStorage(uint32_t faces)
{
    cGfxDevice* device = getDevice();
    // Reads away an error left by an earlier call, so that the check after the loops speaks of
    // this texture.
    glGetError();
    glGenTextures(1, &name);
    device->bindUploadTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is 1000. Without this limit a texture with a shortened chain
    // would count as incomplete under a mipmap filter.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    // A swizzle of 0 in the format leaves GL's own channel mapping in place.
    if (info->swizzleGreen)
        glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, static_cast<GLint>(info->swizzleGreen));
    if (info->swizzleBlue)
        glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, static_cast<GLint>(info->swizzleBlue));
    for (uint32_t face = 0; face < faces; ++face) {
        // GL numbers the six face targets consecutively from positive X, in the same order as
        // Direct3D's faces, so the face index can simply be added.
        const GLenum faceTarget = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
        for (uint32_t level = 0; level < levels; ++level) {
            const auto w = static_cast<GLsizei>(levelWidth(level));
            const auto h = static_cast<GLsizei>(levelHeight(level));
            if (target == GL_TEXTURE_3D) {
                glTexImage3D(target, static_cast<GLint>(level), static_cast<GLint>(info->internalFormat), w, h,
                             static_cast<GLsizei>(levelDepth(level)), 0, info->dataFormat, info->dataType, nullptr);
            } else if (info->compressed) {
                // GL wants the exact byte count of a compressed level even when no data is passed.
                const auto size = static_cast<GLsizei>(formatPitch(*info, static_cast<uint32_t>(w)) *
                                                       formatRows(*info, static_cast<uint32_t>(h)));
                glCompressedTexImage2D(faceTarget, static_cast<GLint>(level), info->internalFormat, w, h, 0, size,
                                       nullptr);
            } else {
                glTexImage2D(faceTarget, static_cast<GLint>(level), static_cast<GLint>(info->internalFormat), w, h, 0,
                             info->dataFormat, info->dataType, nullptr);
            }
        }
    }
    // On failure name stays set; the create call then releases the texture, and the destructor
    // deletes the name.
    if (glGetError() != GL_NO_ERROR)
        return false;
    if (target == GL_TEXTURE_3D)
        return true;
    // The order of these loops must match the index that surface() computes: all levels of face 0,
    // then all of face 1, and so on.
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            // Gets no device of its own; container leads back to this texture instead.
            auto* levelSurface = new cGfxSurface(nullptr, cGfxSurface::TEXTURE_LEVEL, info, levelWidth(level),
                                                  levelHeight(level), usage, pool);
            levelSurface->container = this;
            levelSurface->faceTarget = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
            levelSurface->level = level;
            surfaces.push_back(levelSurface);
        }
    }
    return true;
}

cGfxSurface* cGfxBaseTexture::surface(uint32_t face, uint32_t level) const
{
    // With 3 levels, face 2 level 1 is index 7. The separate level check is needed because level 3
    // of face 0 would otherwise land on level 0 of face 1. Volumes have no surfaces, so for them
    // the answer is null.
    const size_t index = static_cast<size_t>(face) * levels + level;
    return level < levels && index < surfaces.size() ? surfaces[index] : nullptr;
}

// Only marks the chain, so many writes to level 0 between two draws cost one rebuild.
void cGfxBaseTexture::levelChanged(uint32_t level)
{
    if (level == 0 && (usage & D3DUSAGE_AUTOGENMIPMAP) && levels > 1)
        mipsStale = true;
}

void cGfxBaseTexture::generateMipSubLevels()
{
    cGfxDevice* device = getDevice();
    if (!device || !name || levels < 2)
        return;
    device->bindUploadTexture(target, name);
    // A software rasterizer makes the chain by drawing, with a program it compiles first, which
    // costs a loaded texture (the first above all) far more than averaging the texels here.
    // Targets keep GL's way: they are drawn on and would be read back each time.
    const bool bytes = info->dataType == GL_UNSIGNED_INT_8_8_8_8_REV || info->dataType == GL_UNSIGNED_BYTE;
    // The averaging treats a texel as four separate bytes, so the channel order does not matter,
    // but any other layout has to go through GL.
    if (target == GL_TEXTURE_2D && !info->compressed && info->bytesPerPixel == 4 && bytes &&
        !(usage & D3DUSAGE_RENDERTARGET)) {
        std::vector<uint8_t> above(static_cast<size_t>(width) * height * 4), below;
        glGetTexImage(target, 0, info->dataFormat, info->dataType, above.data());
        // Each level is made from the one before it, which is still in memory, so only level 0 is
        // read back from GL.
        for (uint32_t level = 1; level < levels; ++level) {
            below.resize(static_cast<size_t>(levelWidth(level)) * levelHeight(level) * 4);
            downsampleLevel(above.data(), levelWidth(level - 1), levelHeight(level - 1), below.data(), levelWidth(level),
                            levelHeight(level));
            glTexSubImage2D(target, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(levelWidth(level)),
                            static_cast<GLsizei>(levelHeight(level)), info->dataFormat, info->dataType, below.data());
            // The level just made becomes the source of the next, and the old source's memory is
            // used again.
            std::swap(above, below);
        }
    } else {
        glGenerateMipmap(target);
    }
    mipsStale = false;
    for (uint32_t index = 0; index < surfaces.size(); ++index) {
        // index % levels is the level within its face. Level 0 is the source and keeps its
        // contents; the other levels have just been overwritten, so what was tracked about
        // clearing them no longer holds.
        if (index % levels != 0)
            surfaces[index]->clearTracking.forget();
    }
}

// generateMipSubLevels lowers the flag when it has rebuilt the chain. If it returns early, for
// want of a device or a GL name, the flag stays up.
void cGfxBaseTexture::prepareForSampling()
{
    if (mipsStale)
        generateMipSubLevels();
}

cGfxTexture* cGfxTexture::create(cGfxDevice* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 D3DFORMAT format, D3DPOOL pool)
{
    const tFormatInfo* info = checkCreation(device, format, width, height, 1, levels, usage);
    if (!info)
        return nullptr;
    auto* texture = new cGfxTexture(device, D3DRTYPE_TEXTURE, info, width, height, 1, levels, usage, pool);
    if (!texture->createStorage(1)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

HRESULT cGfxTexture::getLevelDesc(uint32_t level, D3DSURFACE_DESC* description) const
{
    const cGfxSurface* levelSurface = surface(0, level);
    return levelSurface ? levelSurface->getDesc(description) : D3DERR_INVALIDCALL;
}

// A level outside the chain sets *result to null and fails. On success the caller holds a
// reference of its own and must release it.
HRESULT cGfxTexture::getSurfaceLevel(uint32_t level, cGfxSurface** result)
{
    if (!result)
        return D3DERR_INVALIDCALL;
    *result = surface(0, level);
    if (!*result)
        return D3DERR_INVALIDCALL;
    (*result)->addRef();
    return D3D_OK;
}

// Shares no lock state with the texture: the level's surface does the work, and a level that does
// not exist fails here.
HRESULT cGfxTexture::lockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* area, uint32_t flags)
{
    cGfxSurface* levelSurface = surface(0, level);
    return levelSurface ? levelSurface->lockRect(locked, area, flags) : D3DERR_INVALIDCALL;
}

HRESULT cGfxTexture::unlockRect(uint32_t level)
{
    cGfxSurface* levelSurface = surface(0, level);
    return levelSurface ? levelSurface->unlockRect() : D3DERR_INVALIDCALL;
}

cGfxCubeTexture* cGfxCubeTexture::create(cGfxDevice* device, uint32_t edge, uint32_t levels, uint32_t usage,
                                         D3DFORMAT format, D3DPOOL pool)
{
    const tFormatInfo* info = checkCreation(device, format, edge, edge, 1, levels, usage);
    // Depth formats pass checkCreation when the usage matches, but are refused for cubes.
    if (!info || info->depthBits)
        return nullptr;
    auto* texture = new cGfxCubeTexture(device, D3DRTYPE_CUBETEXTURE, info, edge, edge, 1, levels, usage, pool);
    if (!texture->createStorage(6)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

HRESULT cGfxCubeTexture::getLevelDesc(uint32_t level, D3DSURFACE_DESC* description) const
{
    // All six faces have the same sizes, so face 0 answers for each of them.
    const cGfxSurface* levelSurface = surface(0, level);
    return levelSurface ? levelSurface->getDesc(description) : D3DERR_INVALIDCALL;
}

HRESULT cGfxCubeTexture::getCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level, cGfxSurface** result)
{
    // A bad face returns before *result is written, while a bad level sets it to null.
    if (!result || face > D3DCUBEMAP_FACE_NEGATIVE_Z)
        return D3DERR_INVALIDCALL;
    *result = surface(face, level);
    if (!*result)
        return D3DERR_INVALIDCALL;
    (*result)->addRef();
    return D3D_OK;
}

HRESULT cGfxCubeTexture::lockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* area,
                                  uint32_t flags)
{
    cGfxSurface* levelSurface = face <= D3DCUBEMAP_FACE_NEGATIVE_Z ? surface(face, level) : nullptr;
    return levelSurface ? levelSurface->lockRect(locked, area, flags) : D3DERR_INVALIDCALL;
}

HRESULT cGfxCubeTexture::unlockRect(D3DCUBEMAP_FACES face, uint32_t level)
{
    cGfxSurface* levelSurface = face <= D3DCUBEMAP_FACE_NEGATIVE_Z ? surface(face, level) : nullptr;
    return levelSurface ? levelSurface->unlockRect() : D3DERR_INVALIDCALL;
}

cGfxVolumeTexture* cGfxVolumeTexture::create(cGfxDevice* device, uint32_t width, uint32_t height, uint32_t depth,
                                             uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool)
{
    const tFormatInfo* info = checkCreation(device, format, width, height, depth, levels, usage);
    // lockBox computes its pitches from bytes per texel, which block-compressed formats do not
    // have. Volume levels are not surfaces either, so they cannot serve as targets.
    if (!info || info->compressed || info->depthBits || (usage & D3DUSAGE_RENDERTARGET))
        return nullptr;
    auto* texture = new cGfxVolumeTexture(device, D3DRTYPE_VOLUMETEXTURE, info, width, height, depth, levels, usage,
                                          pool);
    if (!texture->createStorage(1)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

HRESULT cGfxVolumeTexture::getLevelDesc(uint32_t level, D3DVOLUME_DESC* description) const
{
    if (!description || level >= levels)
        return D3DERR_INVALIDCALL;
    *description = {info->format, D3DRTYPE_VOLUME, usage, pool, levelWidth(level), levelHeight(level),
                    levelDepth(level)};
    return D3D_OK;
}

HRESULT cGfxVolumeTexture::lockBox(uint32_t level, D3DLOCKED_BOX* result, const D3DBOX* box, uint32_t flags)
{
    cGfxDevice* device = getDevice();
    // There is one staging buffer, so only one level can be locked at a time.
    if (!result || locked || level >= levels || !device || !name)
        return D3DERR_INVALIDCALL;
    const uint32_t w = levelWidth(level), h = levelHeight(level), d = levelDepth(level);
    const D3DBOX chosen = box ? *box : D3DBOX{0, 0, w, h, 0, d};
    // Right, Bottom and Back are exclusive; an empty or inverted box is refused, as is one
    // reaching past the level.
    if (chosen.Left >= chosen.Right || chosen.Top >= chosen.Bottom || chosen.Front >= chosen.Back ||
        chosen.Right > w || chosen.Bottom > h || chosen.Back > d)
        return D3DERR_INVALIDCALL;
    // For an 8 x 4 x 2 level with 4 bytes per texel, the row pitch is 32, the slice pitch 128 and
    // the staging copy 256 bytes.
    const uint32_t rowPitch = w * info->bytesPerPixel;
    const uint32_t slicePitch = rowPitch * h;
    // With D3DLOCK_DISCARD the zeros remain, so texels of the box the caller does not write become
    // zero at the unlock.
    staging.assign(static_cast<size_t>(slicePitch) * d, 0);
    if (!(flags & D3DLOCK_DISCARD)) {
        device->bindUploadTexture(target, name);
        // glGetTexImage reads whole levels only, which is why the copy spans the level and not
        // just the box.
        glGetTexImage(target, static_cast<GLint>(level), info->dataFormat, info->dataType, staging.data());
    }
    result->RowPitch = static_cast<int32_t>(rowPitch);
    result->SlicePitch = static_cast<int32_t>(slicePitch);
    // Points at the box's first texel, while the pitches stay those of the whole level. In the 8 x
    // 4 x 2 example, a box from left 2, top 1, front 1 starts at 128 + 32 + 8 = 168.
    result->pBits = staging.data() + chosen.Front * slicePitch + chosen.Top * rowPitch + chosen.Left * info->bytesPerPixel;
    locked = true;
    lockedLevel = level;
    lockedBox = chosen;
    lockFlags = flags;
    return D3D_OK;
}

HRESULT cGfxVolumeTexture::unlockBox(uint32_t level)
{
    // The wrong level fails and leaves the lock in place.
    if (!locked || level != lockedLevel)
        return D3DERR_INVALIDCALL;
    locked = false;
    cGfxDevice* device = getDevice();
    if (!(lockFlags & D3DLOCK_READONLY) && device && name) {
        const uint32_t w = levelWidth(level), h = levelHeight(level);
        const uint32_t rowPitch = w * info->bytesPerPixel;
        const uint32_t slicePitch = rowPitch * h;
        device->bindUploadTexture(target, name);
        // The box may be narrower than the level, but its rows lie a full level apart in staging;
        // these two settings make GL step by the level's sizes.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(w));
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(h));
        glTexSubImage3D(target, static_cast<GLint>(level), static_cast<GLint>(lockedBox.Left),
                        static_cast<GLint>(lockedBox.Top), static_cast<GLint>(lockedBox.Front),
                        static_cast<GLsizei>(lockedBox.Right - lockedBox.Left),
                        static_cast<GLsizei>(lockedBox.Bottom - lockedBox.Top),
                        static_cast<GLsizei>(lockedBox.Back - lockedBox.Front), info->dataFormat, info->dataType,
                        staging.data() + lockedBox.Front * slicePitch + lockedBox.Top * rowPitch +
                            lockedBox.Left * info->bytesPerPixel);
        // This state belongs to the context, so left in place it would skew the next upload from
        // tightly packed memory.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
        levelChanged(level);
    }
    // clear alone would keep the memory. The pointer handed out by lockBox is invalid from here
    // on.
    staging.clear();
    staging.shrink_to_fit();
    return D3D_OK;
}

} // namespace platform
