/*
 * Shares file textures between users by name and counts how many hold each one. getTexture and
 * releaseTexture must be called in pairs: two requests for one name give the same pointer with a
 * count of 2, the first release lowers it to 1, and the second deletes the texture.
 */
#include "engine/base/cTextureLoader.h"

#include "engine/base/IRenderResource.h"
#include "engine/base/cFileTexture.h"
#include "engine/kernel/ILog.h"

#include <cstring>
#include <new>
#include <utility>

cTextureLoader::cTextureLoader()
{
    classId = ClassID::TEXTURE_LOADER;
}

cTextureLoader::~cTextureLoader() = default;

void cTextureLoader::print()
{
    LOG_PRINT(BASE, "[ Loaded textures and reference counts ]");
    for (const tLoadedTexture& entry : loadedTextures)
        LOG_PRINT(BASE, "%d - %s", entry.referenceCount, entry.fileName.c_str());
    LOG_PRINT(BASE, "--------------------");
}

ITexture* cTextureLoader::getTexture(const char* fileName)
{
    if (!KV_ASSERT(BASE, fileName != NULL))
        return nullptr;
    for (tLoadedTexture& entry : loadedTextures) {
        if (entry.fileName == fileName) {
            entry.referenceCount++;
            return entry.texture;
        }
    }
    ITexture* texture = new (std::nothrow) cFileTexture(fileName);
    if (!texture)
        return nullptr;
    // The count starts at 1 for this caller, who therefore owes one releaseTexture.
    loadedTextures.push_back({fileName, texture, 1});
    return texture;
}

void cTextureLoader::releaseTexture(ITexture* texture)
{
    if (!KV_ASSERT(BASE, texture != NULL))
        return;
    size_t i = 0;
    while (i < loadedTextures.size() && loadedTextures[i].texture != texture)
        ++i;
    // A texture the list does not hold is only logged, not deleted, so it stays with its owner.
    if (i == loadedTextures.size()) {
        // Textures of other owners (placeholders, textures made in memory) carry no file name:
        // their size tells them apart.
        if (const auto* file = dynamic_cast<const cFileTexture*>(texture))
            LOG_WRN(BASE, "Texture not found in textureLoader! <%s>", file->fileName.c_str());
        else
            LOG_WRN(BASE, "Texture not found in textureLoader! <not read from a file, %u x %u>",
                    static_cast<unsigned>(texture->getWidth()), static_cast<unsigned>(texture->getHeight()));
        return;
    }
    if (!KV_ASSERT(BASE, loadedTextures[i].referenceCount > 0))
        return;
    if (--loadedTextures[i].referenceCount > 0)
        return;
    delete loadedTextures[i].texture;
    // The last entry fills the gap, so an index into the list may mean another texture after a
    // release. When the removed entry is itself the last, the move onto itself is skipped.
    if (i + 1 < loadedTextures.size())
        loadedTextures[i] = std::move(loadedTextures.back());
    loadedTextures.pop_back();
}

void cTextureLoader::reloadAll()
{
    for (const tLoadedTexture& entry : loadedTextures)
        reloadTexture(entry.texture);
}

IBase* newTextureLoader()
{
    return new (std::nothrow) cTextureLoader();
}

void reloadTexture(ITexture* texture)
{
    // Every cached texture is also a render resource.
    if (auto* resource = dynamic_cast<IRenderResource*>(texture)) {
        // The flags change before preload, so that it runs with the texture already marked as not
        // loaded; the other state bits are kept.
        const uint8_t flags = resource->getStateFlags();
        resource->setStateFlags((flags & ~IRenderResource::RESOURCE_LOADED) | IRenderResource::RESOURCE_RELOAD);
    }
    texture->preload();
}
