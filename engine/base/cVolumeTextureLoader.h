#pragma once

#include "engine/kernel/IBase.h"

#include <string>
#include <vector>

class ITexture;

// The volume texture cache: one texture per exact name, kept until clear. The kernel
// singleton of VOLUME_TEXTURE_LOADER.
class cVolumeTextureLoader : public IBase {
public:
    cVolumeTextureLoader();
    ~cVolumeTextureLoader() override;

    void print() override {}
    void echo() override {}
    // The cached volume texture of the name, or a new one; not preloaded here.
    virtual ITexture* getTexture(const char* fileName);
    // Deletes every cached texture that is not a kernel singleton.
    virtual void clear();
    virtual void reloadAll();

    std::vector<ITexture*> textures;
    std::vector<std::string> names;
};

// Factory of VOLUME_TEXTURE_LOADER.
IBase* newVolumeTextureLoader();
