/*
 * Feeds small hand-built image files to cFileVolumeTexture and checks what it holds after
 * preloading. load() writes the bytes, then builds and preloads a texture from that name; an
 * accepted strip must come out as a cube of tightly packed slices, a rejected one in the state
 * expectEmpty() describes. Failed checks don't stop the program but add lines to the fixture's
 * log, which keeps growing within a test, so tests clear it before looking for a message from one
 * particular step.
 */
#include "engine/base/cFileVolumeTexture.h"

#include "textureFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace textureFiles;
using namespace std::string_literals;

namespace {

class FileVolumeTexture : public TextureFiles {
protected:
    std::unique_ptr<cFileVolumeTexture> load(const std::string& name, const std::string& bytes)
    {
        // Tests that load in a loop reuse one name, so they rely on write() replacing the earlier
        // contents.
        tmp.write(name, bytes);
        auto texture = std::make_unique<cFileVolumeTexture>(name.c_str());
        texture->preload();
        return texture;
    }
    // A strip w wide and w x w high whose row r is filled with the byte r.
    static std::string strip(int w)
    {
        // With w = 4 this makes 16 rows of 12 bytes, 192 in all. With w = 16 the rows run from 0
        // to 255, so each row still has a byte value of its own.
        std::string rows;
        for (int r = 0; r < w * w; ++r)
            rows += filled(static_cast<size_t>(w) * 3, r);
        return rows;
    }
    static void expectEmpty(cFileVolumeTexture& texture)
    {
        // Reads the field directly because getFormat() asserts on UNDEFINED and would add a line
        // to the log.
        EXPECT_EQ(texture.format, ITexture::UNDEFINED);
        EXPECT_EQ(texture.getSize(), 0u);
        EXPECT_EQ(texture.getWidth(), 0);
        EXPECT_EQ(texture.getData(0, 0), nullptr);
        EXPECT_TRUE(texture.getStateFlags() & IRenderResource::RESOURCE_LOADED);
    }
};

// Held top row first whatever the strip's origin: stored bottom row first (as strips are
// written, descriptor 0) its rows are reversed; stored from the top (bit 5) they are kept.
TEST_F(FileVolumeTexture, StripLoadsAsACubeOfSlicesTopRowFirstWhateverItsOrigin)
{
    const struct {
        int descriptor;
        // Byte values expected in the first and last rows held in memory.
        int firstRow, lastRow;
    } origins[] = {{0x00, 255, 0}, {0x20, 0, 255}};
    for (const auto& origin : origins) {
        SCOPED_TRACE(origin.descriptor);
        auto texture = load("fog.tga", tga(2, 24, 16, 256, origin.descriptor, strip(16)));
        EXPECT_EQ(texture->getFormat(), ITexture::VOLUME_RGB24);
        EXPECT_EQ(texture->getWidth(), 16);
        EXPECT_EQ(texture->getHeight(), 16);
        // 16 x 16 pixels x 16 slices x 3 bytes.
        EXPECT_EQ(texture->getSize(), 12288u);
        EXPECT_EQ(texture->getNumSurface(), 1);
        EXPECT_EQ(texture->getNumMipMap(), 0);
        const uint8_t* data = texture->getData(0, 0);
        ASSERT_NE(data, nullptr);
        // One row is 16 pixels of 3 bytes, so 48 bytes; the last row starts at 12240.
        EXPECT_EQ(bytesOf(data, 48), filled(48, origin.firstRow));
        EXPECT_EQ(bytesOf(data + 12288 - 48, 48), filled(48, origin.lastRow));
        EXPECT_TRUE(texture->getStateFlags() & IRenderResource::RESOURCE_LOADED);
    }
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

// A strip stored right to left (bit 4) is held left to right.
TEST_F(FileVolumeTexture, StripStoredRightToLeftIsHeldLeftToRight)
{
    std::string stored;
    for (int r = 0; r < 4; ++r)
        stored += "\x01\x01\x01\x02\x02\x02"s;
    // 0x30 sets bit 5 as well as bit 4, so the row order is kept and only the mirroring is at
    // work. Pixels swap places as whole groups of three bytes.
    auto texture = load("mirror.tga", tga(2, 24, 2, 4, 0x30, stored));
    ASSERT_NE(texture->getData(0, 0), nullptr);
    EXPECT_EQ(bytesOf(texture->getData(0, 0), 6), "\x02\x02\x02\x01\x01\x01"s);
}

TEST_F(FileVolumeTexture, ImageIdIsSkipped)
{
    // A 1 x 1 strip is the smallest that meets width * width == height. The id sits between header
    // and pixels, so a loader that didn't skip it would return "an " as the pixel.
    auto texture = load("id.tga", tga(2, 24, 1, 1, 0, "\x01\x02\x03", "an id"));
    EXPECT_EQ(bytesOf(texture->getData(0, 0), 3), "\x01\x02\x03");
}

TEST_F(FileVolumeTexture, EveryFailedHeaderCheckIsReportedAndNothingIsRead)
{
    // Breaks all four rules in one header: colour map type 1, image type 10, 32 bits, and 2 * 2 !=
    // 5. The exact list shows that checking goes on after the first failure, and in this order.
    auto texture = load("bad.tga", tga(10, 32, 2, 5, 0, filled(64, 1), "", 1));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"BASE ASSERT ASSERT header.colourmaptype == 0\n",
                                                   "BASE ASSERT ASSERT header.imagetype == 2\n",
                                                   "BASE ASSERT ASSERT header.bits == 24\n",
                                                   "BASE ASSERT ASSERT header.width * header.width == header.height\n"}));
    expectEmpty(*texture);
    log.lines.clear();
    texture->getFormat();
    EXPECT_TRUE(log.contains("ASSERT format != ITexture::UNDEFINED")) << log.all();
}

TEST_F(FileVolumeTexture, MissingFileOnlyMarksTheTextureLoaded)
{
    cFileVolumeTexture texture("none.tga");
    texture.preload();
    // Compared for equality, unlike in expectEmpty(), so no other flag may be set.
    EXPECT_EQ(texture.getStateFlags(), IRenderResource::RESOURCE_LOADED);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileVolumeTexture, DataOfAnotherLevelOrSurfaceIsRefused)
{
    auto texture = load("one.tga", tga(2, 24, 1, 1, 0, "abc"));
    EXPECT_EQ(texture->getData(1, 0), nullptr);
    EXPECT_TRUE(log.contains("ASSERT miplevel == 0")) << log.all();
    EXPECT_EQ(texture->getData(0, 1), nullptr);
    EXPECT_TRUE(log.contains("ASSERT surface == 0")) << log.all();
}

TEST_F(FileVolumeTexture, EveryTruncationLeavesAnEmptyVolume)
{
    // 18 header bytes, 2 of id and 192 of pixels make 212, so the loop tries lengths 0 to 211.
    const std::string bytes = tga(2, 24, 4, 16, 0, strip(4), "id");
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        log.lines.clear();
        auto texture = load("cut.tga", bytes.substr(0, length));
        expectEmpty(*texture);
        // Lengths 18 and 19 cut into the id, yet are reported as missing image data too.
        EXPECT_TRUE(log.contains(length < 18 ? "ASSERT bytesRead == sizeof(header)" : "ASSERT bytesRead == imageSize"))
            << log.all();
    }
    auto whole = load("cut.tga", bytes);
    EXPECT_EQ(whole->getSize(), 192u);
    // Huge claims in a tiny file.
    auto huge = load("huge.tga", tga(2, 24, 255, 65025, 0, "abc"));
    expectEmpty(*huge);
}

} // namespace
