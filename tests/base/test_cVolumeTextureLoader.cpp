/*
 * Checks that the volume texture loader gives one volume per exact name and owns what it hands
 * out. A volume is created on request but reads its file only on preload or reloadAll. Clearing or
 * destroying the loader deletes its volumes, which the fixture's count of live objects makes
 * visible.
 */
#include "engine/base/cFileVolumeTexture.h"
#include "engine/base/cVolumeTextureLoader.h"

#include "textureFiles.h"

#include <gtest/gtest.h>

using namespace textureFiles;

namespace {

class VolumeTextureLoader : public TextureFiles {
protected:
    // Counts the loader as well, so an emptied loader leaves 1 and a destroyed one 0.
    cLocalLiveObjects liveObjects;
};

TEST_F(VolumeTextureLoader, SameExactNameGivesTheSameVolumeUntilClear)
{
    cVolumeTextureLoader loader;
    EXPECT_EQ(loader.classId, ClassID::VOLUME_TEXTURE_LOADER);
    ITexture* fog = loader.getTexture("fog.tga");
    ASSERT_NE(fog, nullptr);
    EXPECT_NE(dynamic_cast<cFileVolumeTexture*>(fog), nullptr);
    EXPECT_EQ(loader.getTexture("fog.tga"), fog);
    EXPECT_NE(loader.getTexture("FOG.tga"), fog);
    EXPECT_EQ(loader.textures.size(), 2u);
    EXPECT_EQ(loader.names, (std::vector<std::string>{"fog.tga", "FOG.tga"}));
    // Not loaded until its user asks.
    EXPECT_EQ(dynamic_cast<cFileVolumeTexture*>(fog)->getStateFlags(), 0);
    // The loader and its two volumes.
    EXPECT_EQ(liveObjects.count, 3);

    // Deletes the volumes, so fog dangles from here on.
    loader.clear();
    EXPECT_TRUE(loader.textures.empty());
    EXPECT_TRUE(loader.names.empty());
    EXPECT_EQ(liveObjects.count, 1);
    loader.getTexture("fog.tga");
    EXPECT_EQ(liveObjects.count, 2);
}

TEST_F(VolumeTextureLoader, DestroyingTheLoaderDeletesItsVolumes)
{
    {
        cVolumeTextureLoader loader;
        loader.getTexture("a.tga");
        loader.getTexture("b.tga");
        EXPECT_EQ(liveObjects.count, 3);
    }
    EXPECT_EQ(liveObjects.count, 0);
}

TEST_F(VolumeTextureLoader, ReloadAllReadsEveryVolumeAgain)
{
    cVolumeTextureLoader loader;
    ITexture* fog = loader.getTexture("fog.tga");
    // The file does not exist yet, so the size stays 0; reloadAll must try again in spite of that
    // failure.
    fog->preload();
    EXPECT_EQ(fog->getSize(), 0u);
    // Two by four pixels of three bytes each: the 24 bytes expected below.
    tmp.write("fog.tga", tga(2, 24, 2, 4, 0, filled(24, 1)));
    loader.reloadAll();
    EXPECT_EQ(fog->getFormat(), ITexture::VOLUME_RGB24);
    EXPECT_EQ(fog->getSize(), 24u);
    EXPECT_EQ(dynamic_cast<cFileVolumeTexture*>(fog)->getStateFlags(),
              IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_RELOAD);
}

TEST(VolumeTextureLoaderFactory, MakesTheVolumeTextureLoaderSingleton)
{
    cKernel kernel;
    kernel.install(ClassID::VOLUME_TEXTURE_LOADER, newVolumeTextureLoader, true);
    IBase* instance = kernel.get(ClassID::VOLUME_TEXTURE_LOADER);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->classId, ClassID::VOLUME_TEXTURE_LOADER);
    kernel.uninstall(ClassID::VOLUME_TEXTURE_LOADER);
}

} // namespace
