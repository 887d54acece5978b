#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <string>
#include <vector>

class ITexture;

// The texture cache: one shared texture per exact file name, with a count of the users that
// asked for it. The kernel singleton of TEXTURE_LOADER.
class cTextureLoader : public IBase {
public:
    struct tLoadedTexture {
        std::string fileName;
        ITexture* texture;
        int32_t referenceCount;
    };

    cTextureLoader();
    // Entries still held are not released: their users may still draw with them.
    ~cTextureLoader() override;

    void print() override;
    void echo() override {}
    // The cached texture of the name (byte for byte), or a new one; not preloaded here.
    virtual ITexture* getTexture(const char* fileName);
    // Gives back one reference; the last one deletes the texture. Unbinding it from the
    // renderer is the caller's business.
    virtual void releaseTexture(ITexture* texture);
    // Loads every cached texture again and marks it for the renderer to rebuild.
    virtual void reloadAll();

    // The order is not kept: a removed entry's place takes the last entry.
    std::vector<tLoadedTexture> loadedTextures;
};

// Factory of TEXTURE_LOADER.
IBase* newTextureLoader();

// Takes the texture back to "not loaded", marks it reloaded, and loads it again.
void reloadTexture(ITexture* texture);
