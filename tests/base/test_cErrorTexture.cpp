/*
 * Checks a generated 128 x 128 striped texture whose pixels appear with preload(), as the size of
 * 0 before it shows. Further tests cover a repeated preload(), requests for a surface or level
 * that does not exist, and the class id seen through the kernel.
 */
#include "engine/base/cErrorTexture.h"

#include "engine/kernel/cKernel.h"

#include "support/cCaptureLog.h"
#include "textureFiles.h"

#include <gtest/gtest.h>

using textureFiles::bytesOf;

TEST(ErrorTexture, IsAStripedOpaqueOrangeAndBlackSquare)
{
    cCaptureLog log;
    cErrorTexture texture;
    EXPECT_EQ(texture.classId, ClassID::TEXTURE);
    EXPECT_EQ(texture.getSize(), 0u);
    texture.preload();
    EXPECT_EQ(texture.getFormat(), ITexture::ARGB32);
    EXPECT_EQ(texture.getWidth(), 128);
    EXPECT_EQ(texture.getHeight(), 128);
    // 128 x 128 pixels of 4 bytes are 65536 bytes.
    EXPECT_EQ(texture.getSize(), 65536u);
    EXPECT_EQ(texture.getNumSurface(), 1);
    EXPECT_EQ(texture.getNumMipMap(), 0);
    EXPECT_EQ(texture.getStateFlags(), IRenderResource::RESOURCE_LOADED);

    const uint8_t* data = texture.getData(0, 0);
    ASSERT_NE(data, nullptr);
    // Bytes run blue, green, red, alpha. The explicit length is needed because the text holds zero
    // bytes.
    const std::string orange("\x00\x80\xFF\xFF", 4);
    const std::string black("\x00\x00\x00\xFF", 4);
    std::string period;
    for (int i = 0; i < 26; ++i)
        period += i < 14 ? orange : black;
    EXPECT_EQ(bytesOf(data, period.size()), period);
    // The stripes run on across rows: pixel 128 is 128 mod 26 = 24 into its period.
    EXPECT_EQ(bytesOf(data + 128 * 4, 4), black);
    // Pixel 130 is 5 x 26, the start of a new period. The last pixel, 16383, is 3 into its period,
    // so it is orange too.
    EXPECT_EQ(bytesOf(data + 130 * 4, 4), orange);
    EXPECT_EQ(bytesOf(data + 65532, 4), 16383 % 26 < 14 ? orange : black);
    EXPECT_TRUE(log.lines.empty()) << log.all();

    // The arguments are level, then surface, so this asks for surface 1.
    EXPECT_EQ(texture.getData(0, 1), nullptr);
    EXPECT_TRUE(log.contains("ASSERT surface == 0")) << log.all();
    EXPECT_EQ(texture.getData(1, 0), nullptr);
    EXPECT_TRUE(log.contains("ASSERT miplevel == 0")) << log.all();
}

TEST(ErrorTexture, LoadingTwiceIsReportedAndGivesTheSamePicture)
{
    cCaptureLog log;
    cErrorTexture texture;
    texture.preload();
    texture.preload();
    EXPECT_TRUE(log.contains("ASSERT !(stateFlags & RESOURCE_LOADED)")) << log.all();
    EXPECT_EQ(texture.getSize(), 65536u);
    // Pixels appended by the second load would give 131072 bytes here.
    EXPECT_EQ(texture.pixels.size(), 65536u);
}

TEST(ErrorTexture, KernelSingletonOfErrorTextureCarriesTheTextureClassId)
{
    cKernel kernel;
    kernel.install(ClassID::ERROR_TEXTURE, kernelFactory<cErrorTexture>, true);
    IBase* instance = kernel.get(ClassID::ERROR_TEXTURE);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->classId, ClassID::TEXTURE);
    EXPECT_NE(dynamic_cast<ITexture*>(instance), nullptr);
    kernel.uninstall(ClassID::ERROR_TEXTURE);
}
