/*
 * Keeps file volume textures by name without counting users: a request for a known name returns
 * the same object, and all stay until clear, which the destructor also calls. Pointers from
 * getTexture must not be used after that.
 */
#include "engine/base/cVolumeTextureLoader.h"

#include "engine/base/cFileVolumeTexture.h"
#include "engine/base/cTextureLoader.h"
#include "engine/kernel/ILog.h"

#include <new>

cVolumeTextureLoader::cVolumeTextureLoader()
{
    classId = ClassID::VOLUME_TEXTURE_LOADER;
}

cVolumeTextureLoader::~cVolumeTextureLoader()
{
    clear();
}

ITexture* cVolumeTextureLoader::getTexture(const char* fileName)
{
    if (!KV_ASSERT(BASE, fileName != NULL))
        return nullptr;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == fileName)
            return textures[i];
    ITexture* texture = new (std::nothrow) cFileVolumeTexture(fileName);
    if (!texture)
        return nullptr;
    // textures and names are parallel: the same index must mean the same texture in both.
    textures.push_back(texture);
    names.emplace_back(fileName);
    return texture;
}

void cVolumeTextureLoader::clear()
{
    for (ITexture* texture : textures)
        releaseObject(texture);
    textures.clear();
    names.clear();
}

void cVolumeTextureLoader::reloadAll()
{
    for (ITexture* texture : textures)
        reloadTexture(texture);
}

IBase* newVolumeTextureLoader()
{
    return new (std::nothrow) cVolumeTextureLoader();
}
