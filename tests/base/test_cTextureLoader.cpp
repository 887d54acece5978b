/*
 * Tests the texture loader as a cache that counts references by file name. getTexture returns the
 * existing texture and raises its count, or appends a new entry without reading the file;
 * releaseTexture lowers the count and deletes the texture with its last reference. The tests
 * therefore pair each getTexture on the loader with a release, and check the entries, the number
 * of live objects and the log. reloadAll and print walk over the same entries.
 */
#include "engine/base/cFileTexture.h"
#include "engine/base/cTextureLoader.h"

#include "textureFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace textureFiles;

namespace {

class TextureLoader : public TextureFiles {
protected:
    // Lists the names in entry order, which shows how a removal rearranges them.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const cTextureLoader::tLoadedTexture& entry : loader.loadedTextures)
            result.push_back(entry.fileName);
        return result;
    }

    cTextureLoader loader;
    // Made after the loader: only the textures count.
    cLocalLiveObjects liveObjects;
};

TEST_F(TextureLoader, SameExactNameGivesTheSameTextureWithItsCount)
{
    ITexture* a = loader.getTexture("a.dds");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(loader.getTexture("a.dds"), a);
    // The name is compared with its case, so this is a second texture with its own count.
    ITexture* upper = loader.getTexture("A.dds");
    EXPECT_NE(upper, a);
    ASSERT_EQ(loader.loadedTextures.size(), 2u);
    EXPECT_EQ(loader.loadedTextures[0].referenceCount, 2);
    EXPECT_EQ(loader.loadedTextures[1].referenceCount, 1);
    EXPECT_EQ(a->classId, ClassID::TEXTURE);
    // Not loaded until its user asks.
    EXPECT_EQ(dynamic_cast<cFileTexture*>(a)->getStateFlags(), 0);
    EXPECT_EQ(dynamic_cast<cFileTexture*>(a)->fileName, "a.dds");
    EXPECT_EQ(liveObjects.count, 2);

    // Two releases match the two requests for "a.dds"; the first only lowers the count from 2 to
    // 1.
    loader.releaseTexture(a);
    loader.releaseTexture(a);
    loader.releaseTexture(upper);
    EXPECT_TRUE(loader.loadedTextures.empty());
    EXPECT_EQ(liveObjects.count, 0);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(TextureLoader, LastReleaseDeletesTheTextureAndTheLastEntryTakesItsPlace)
{
    ITexture* a = loader.getTexture("a.tga");
    ITexture* b = loader.getTexture("b.tga");
    ITexture* c = loader.getTexture("c.tga");
    loader.getTexture("a.tga");
    EXPECT_EQ(liveObjects.count, 3);

    loader.releaseTexture(a);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.tga", "b.tga", "c.tga"}));
    EXPECT_EQ(liveObjects.count, 3);
    // The count reaches 0, so the texture is deleted and the last entry moves into its slot: a, b,
    // c becomes c, b.
    loader.releaseTexture(a);
    EXPECT_EQ(names(), (std::vector<std::string>{"c.tga", "b.tga"}));
    EXPECT_EQ(liveObjects.count, 2);
    EXPECT_EQ(loader.loadedTextures[0].texture, c);

    // A new name after the removal gets a new texture, even at the old address.
    ITexture* again = loader.getTexture("a.tga");
    // The new entry is appended behind c and b with a fresh count of 1; nothing of the removed one
    // is carried over.
    EXPECT_EQ(loader.loadedTextures[2].referenceCount, 1);
    loader.releaseTexture(b);
    loader.releaseTexture(c);
    loader.releaseTexture(again);
    EXPECT_EQ(liveObjects.count, 0);
}

TEST_F(TextureLoader, ReleasingATextureItNeverHandedOutChangesNothing)
{
    loader.getTexture("a.tga");
    // It has the same file name as the cached texture but is another object. Release searches by
    // pointer, so the entry for "a.tga" keeps its count.
    cFileTexture stranger("a.tga");
    loader.releaseTexture(&stranger);
    EXPECT_TRUE(log.contains("BASE WRN Texture not found in textureLoader! <a.tga>")) << log.all();
    loader.releaseTexture(nullptr);
    EXPECT_TRUE(log.contains("ASSERT texture != NULL")) << log.all();
    ASSERT_EQ(loader.loadedTextures.size(), 1u);
    EXPECT_EQ(loader.loadedTextures[0].referenceCount, 1);
    loader.releaseTexture(loader.loadedTextures[0].texture);
}

TEST_F(TextureLoader, ReloadAllReadsEveryTextureAgainAndMarksItForTheRenderer)
{
    tmp.write("a.tga", tga(2, 24, 1, 1, 0, "abc"));
    ITexture* a = loader.getTexture("a.tga");
    ITexture* b = loader.getTexture("b.tga");
    // Only a is loaded beforehand; b has neither been read nor has a file yet, so reloadAll has to
    // handle both situations.
    a->preload();
    auto* file = dynamic_cast<cFileTexture*>(a);
    // The flag is set by hand to check that a reload keeps it.
    file->setStateFlags(file->getStateFlags() | IRenderResource::RESOURCE_BINDED);

    // The new file has 32 bits per pixel instead of 24, so the changed format proves that the file
    // was read again.
    tmp.write("a.tga", tga(2, 32, 1, 1, 0, "defg"));
    tmp.write("b.tga", tga(2, 24, 1, 1, 0, "xyz"));
    // Drops what was logged so far, leaving only the messages of reloadAll to be judged.
    log.lines.clear();
    loader.reloadAll();
    EXPECT_EQ(a->getFormat(), ITexture::ARGB32);
    EXPECT_EQ(bytesOf(a->getData(0, 0), 4), "defg");
    EXPECT_EQ(file->getStateFlags(), IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED |
                                         IRenderResource::RESOURCE_RELOAD);
    EXPECT_EQ(b->getFormat(), ITexture::RGB24);
    // b ends up loaded and marked for reload as well, but without the bound flag, which it never
    // had.
    EXPECT_EQ(dynamic_cast<cFileTexture*>(b)->getStateFlags(),
              IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_RELOAD);
    EXPECT_TRUE(log.lines.empty()) << log.all();
    loader.releaseTexture(a);
    loader.releaseTexture(b);
}

TEST_F(TextureLoader, PrintListsTheNamesWithTheirCounts)
{
    ITexture* a = loader.getTexture("a.tga");
    loader.getTexture("a.tga");
    ITexture* b = loader.getTexture("dir\\b.dds");
    loader.print();
    // Each line gives the count before the name, in entry order, and the backslash in the path is
    // printed unchanged.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"BASE PRINT [ Loaded textures and reference counts ]\n",
                                                   "BASE PRINT 2 - a.tga\n", "BASE PRINT 1 - dir\\b.dds\n",
                                                   "BASE PRINT --------------------\n"}));
    loader.releaseTexture(a);
    loader.releaseTexture(a);
    loader.releaseTexture(b);
}

TEST(TextureLoaderFactory, MakesTheTextureLoaderSingleton)
{
    cKernel kernel;
    kernel.install(ClassID::TEXTURE_LOADER, newTextureLoader, true);
    // The kernel makes the instance through the installed factory and keeps it, so the test does
    // not delete it and no longer uses the pointer after uninstall.
    IBase* instance = kernel.get(ClassID::TEXTURE_LOADER);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->classId, ClassID::TEXTURE_LOADER);
    EXPECT_NE(dynamic_cast<cTextureLoader*>(instance), nullptr);
    kernel.uninstall(ClassID::TEXTURE_LOADER);
}

} // namespace
