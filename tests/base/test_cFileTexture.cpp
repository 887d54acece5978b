/*
 * Checks that TGA, DDS, PSD and BMP files decode to the expected bytes, and that files which
 * cannot be read leave an empty texture with a warning. Most tests build a file in memory from
 * numbered or coloured pixels, write it to a temporary folder, load it through the fixture and
 * compare the held bytes with a picture worked out by hand. Others cover how a format is chosen
 * from the name or the first bytes, where a file that is not found is looked for, and how the
 * state flags steer a second load. The last two tests cut files at each length and claim huge
 * sizes in tiny files.
 */
#include "engine/base/cFileTexture.h"

#include "textureFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace textureFiles;
using namespace std::string_literals;

namespace {

// Pixel k of a picture: bytes k*10+1, k*10+2, ... so that every byte says where it came from.
std::string pixel(int k, int bytes)
{
    // pixel(3, 4) gives the bytes 31, 32, 33, 34 in decimal. With k from 0 to 7, as used here, no
    // two pixels share a byte value, so a swapped pixel or channel shows up in a comparison.
    std::string s;
    for (int b = 1; b <= bytes; ++b)
        s += static_cast<char>(k * 10 + b);
    return s;
}

// Joins the pixels without row padding: pixels({3, 4}, 3) is 31 32 33 41 42 43. The list order is
// the order in the file or in memory, so one helper describes both the input and the expected
// result.
std::string pixels(std::initializer_list<int> ks, int bytes)
{
    std::string s;
    for (int k : ks)
        s += pixel(k, bytes);
    return s;
}

// B, G, R of a few colours.
const std::string RED("\x00\x00\xFF", 3);
// The length is given because a plain literal would end at its first zero byte; this one would be
// empty.
const std::string GREEN("\x00\xFF\x00", 3);
const std::string BLUE("\xFF\x00\x00", 3);
const std::string WHITE("\xFF\xFF\xFF", 3);
const std::string BLACK("\x00\x00\x00", 3);
const std::string YELLOW("\x00\xFF\xFF", 3);

// Adds loading and comparing helpers to the TextureFiles fixture, whose temporary folder and
// captured log the tests share. The log keeps growing during a test, so loops over failing cases
// clear it before each load; otherwise a message from an earlier case could satisfy a later check.
class FileTexture : public TextureFiles {
protected:
    // Writes the file and loads a texture of that name.
    std::unique_ptr<cFileTexture> load(const std::string& name, const std::string& bytes)
    {
        // The file is replaced when a name is used again, so a loop can load many variants under
        // one name.
        tmp.write(name, bytes);
        return load(name);
    }
    // Loads without writing first, for files that are absent, lie under another name or were
    // written earlier by the test. The texture comes back after one preload(), whether that
    // succeeded or not.
    std::unique_ptr<cFileTexture> load(const std::string& name)
    {
        auto texture = std::make_unique<cFileTexture>(name.c_str());
        texture->preload();
        return texture;
    }
    // Gives the bytes of one level, or an empty string if the surface has no such level, so that a
    // failed load shows as a plain mismatch and not as an assertion in getData(). The surface
    // index itself is not checked and must be in range.
    static std::string data(cFileTexture& texture, int level = 0, int surface = 0)
    {
        if (texture.surfaces[surface].size() <= static_cast<size_t>(level))
            return std::string();
        return bytesOf(texture.getData(static_cast<uint8_t>(level), static_cast<uint8_t>(surface)),
                       texture.surfaces[surface][level].size());
    }
    // States what a failed load must leave: no format, size, surfaces or levels, yet
    // RESOURCE_LOADED set, so that the load is not tried again by itself. The warning is searched
    // for in the captured log, so call this before clearing it.
    void expectEmpty(cFileTexture& texture, const std::string& name)
    {
        EXPECT_EQ(texture.getFormat(), ITexture::UNDEFINED);
        EXPECT_EQ(texture.getSize(), 0u);
        EXPECT_EQ(texture.getNumSurface(), 0);
        EXPECT_TRUE(texture.surfaces[0].empty());
        EXPECT_TRUE(texture.getStateFlags() & IRenderResource::RESOURCE_LOADED);
        EXPECT_TRUE(log.contains("BASE WRN File load failed! '" + name + "'!")) << log.all();
    }
};

// ---- TGA ------------------------------------------------------------------------------------

TEST_F(FileTexture, TgaIsHeldTopRowFirstAndLeftToRightWhateverItsOrigin)
{
    // A 3 x 2 picture stored as rows {0, 1, 2} and {3, 4, 5}; the descriptor's bit 5 says the
    // top row comes first, bit 4 that each row runs from the right; the low bits count alpha bits.
    struct Origin {
        int descriptor;
        // The stored pixel numbers in the order they must have in memory. For descriptor 0x00 the
        // first stored row is the bottom one, so 3 4 5 comes before 0 1 2; for 0x10 each row is
        // also reversed, giving 5 4 3 2 1 0.
        std::initializer_list<int> held;
    } origins[] = {{0x00, {3, 4, 5, 0, 1, 2}},
                   {0x10, {5, 4, 3, 2, 1, 0}},
                   {0x20, {0, 1, 2, 3, 4, 5}},
                   {0x30, {2, 1, 0, 5, 4, 3}}};
    for (const Origin& origin : origins)
        for (int bits : {24, 32})
            for (int imageType : {2, 10}) {
                SCOPED_TRACE("descriptor " + std::to_string(origin.descriptor) + ", " + std::to_string(bits) +
                             " bits, type " + std::to_string(imageType));
                const int bytes = bits / 8;
                // A 32-bit picture states 8 alpha bits in the low bits of the descriptor; the
                // origin bits stay as the case gives them.
                const int descriptor = origin.descriptor | (bits == 32 ? 8 : 0);
                const std::string stored = pixels({0, 1, 2, 3, 4, 5}, bytes);
                // Run-length: one raw packet for the first row, one per pixel for the second.
                const std::string packets = "\x02" + stored.substr(0, 3 * bytes) + "\x00"s + pixel(3, bytes) + "\x00"s +
                                            pixel(4, bytes) + "\x00"s + pixel(5, bytes);
                // Type 2 holds the pixels as they are, type 10 the packets. The low seven bits of
                // a packet's first byte are its length less one, so 0x02 starts three raw pixels
                // and 0x00 a single one.
                auto texture = load("pic.tga", tga(imageType, bits, 3, 2, descriptor, imageType == 2 ? stored : packets));
                EXPECT_EQ(texture->getFormat(), bits == 24 ? ITexture::RGB24 : ITexture::ARGB32);
                EXPECT_EQ(texture->getWidth(), 3);
                EXPECT_EQ(texture->getHeight(), 2);
                EXPECT_EQ(texture->getSize(), 6u * bytes);
                EXPECT_EQ(texture->getNumSurface(), 1);
                EXPECT_EQ(texture->getNumMipMap(), 0);
                EXPECT_EQ(data(*texture), pixels(origin.held, bytes));
            }
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileTexture, TgaAlphaThatTheExtensionAreaCallsUndefinedIsOpaque)
{
    // Two pixels whose alpha bytes are 0 and 0x40, raw and run-length, followed by what a
    // painting program writes after the pixels.
    const std::string stored = "\x10\x20\x30\x00" "\x11\x21\x31\x40"s;
    // Both alpha bytes become 0xFF while the colours stay, so a loader that replaced just the zero
    // alpha would fail on the second pixel.
    const std::string opaque = "\x10\x20\x30\xFF" "\x11\x21\x31\xFF"s;
    // Descriptor 0x28 is top row first with 8 alpha bits, and 0x01 starts a raw packet of two
    // pixels. The image id shifts the pixels, so the end of the picture cannot be worked out from
    // header and pixel sizes alone.
    const std::string pictures[] = {tga(2, 32, 2, 1, 0x28, stored, "id"), tga(10, 32, 2, 1, 0x28, "\x01" + stored, "id")};
    using tTail = std::function<std::string(const std::string&)>;
    // Builds a tail whose extension area starts right after the picture, which is why the
    // picture's size is passed as the offset. Attributes 0, 1 and 2 must give opaque pixels; 3 and
    // 4 must keep the stored alpha.
    auto area = [](int attributes) -> tTail {
        return [attributes](const std::string& picture) { return picture + tgaExtensionAndFooter(picture.size(), attributes); };
    };
    struct Case {
        const char* what;
        tTail file;
        // True if the alpha must be overwritten with 0xFF, false if the stored bytes must come
        // through unchanged.
        bool opaque;
    } cases[] = {
        {"no alpha", area(0), true},
        {"undefined, to be ignored", area(1), true},
        {"undefined, to be kept", area(2), true},
        {"useful alpha", area(3), false},
        {"premultiplied", area(4), false},
        {"developer area first", [](const std::string& p) { return p + "dev!" + tgaExtensionAndFooter(p.size() + 4, 0); }, true},
        {"no footer", [](const std::string& p) { return p; }, false},
        {"footer without an extension area", [](const std::string& p) { return p + tgaExtensionAndFooter(0, 0).substr(495); }, false},
        {"extension area past the footer", [](const std::string& p) { return p + tgaExtensionAndFooter(p.size() + 8, 0); }, false},
        {"extension area that says it is short",
         [](const std::string& p) { return p + tgaExtensionAndFooter(p.size(), 0).replace(0, 2, "\x10\x00"s); }, false},
    };
    // The alpha is overwritten only when a footer leads to a full extension area that calls it
    // undefined. The last four cases break that chain: no footer, an offset of 0 with the 495-byte
    // area cut away, an offset 8 bytes too far, and an area that gives its own size as 16. In
    // those the stored alpha stays.
    for (const Case& c : cases)
        for (const std::string& picture : pictures) {
            // Byte 2 of a TGA header is the image type, 2 for raw and 10 for run-length.
            SCOPED_TRACE(std::string(c.what) + (picture[2] == 2 ? ", raw" : ", run-length"));
            auto texture = load("paint.tga", c.file(picture));
            EXPECT_EQ(data(*texture), c.opaque ? opaque : stored);
        }
    // A picture of three bytes a pixel has no alpha to change.
    const std::string rgb = tga(2, 24, 1, 1, 0x20, "\x10\x20\x30");
    EXPECT_EQ(data(*load("rgb.tga", rgb + tgaExtensionAndFooter(rgb.size(), 0))), "\x10\x20\x30");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileTexture, RunLengthTgaWithPacketsAcrossRowEndsDecodesLikeTheUncompressedPicture)
{
    // 3 x 2: A A A / A B C, as a run of four across the row end and a raw packet of two.
    const std::string picture = pixels({1, 1, 1, 1, 2, 3}, 3);
    // 0x83 has the run bit set and a count of 3 + 1, so it repeats pixel 1 four times, one more
    // than a row holds. 0x01 then starts two raw pixels, for six in all. A decoder that began a
    // new packet at each row would go wrong here.
    const std::string packets = "\x83" + pixel(1, 3) + "\x01" + pixel(2, 3) + pixel(3, 3);
    auto plain = load("plain.tga", tga(2, 24, 3, 2, 0, picture));
    auto packed = load("packed.tga", tga(10, 24, 3, 2, 0, packets));
    EXPECT_EQ(packed->getFormat(), ITexture::RGB24);
    EXPECT_EQ(data(*packed), data(*plain));
    // Descriptor 0 means bottom row first, so the second stored row, 1 2 3, is the top row in
    // memory.
    EXPECT_EQ(data(*packed), pixels({1, 2, 3, 1, 1, 1}, 3));
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileTexture, TgaPacketsThatRunPastTheLastPixelAreCut)
{
    // A run of 128 and a raw packet of 10 for a picture of 2 pixels, with only 2 pixels of data.
    auto run = load("run.tga", tga(10, 32, 2, 1, 0x20, "\xFF" + pixel(7, 4) + "tail"));
    // 0xFF announces a run of 128. Two pixels fill the picture, and the bytes after the packet
    // must not be taken for another one.
    EXPECT_EQ(data(*run), pixels({7, 7}, 4));
    // 0x09 announces ten raw pixels while the data holds two. The count has to be cut to the room
    // left before reading; reading all ten first would run into the end of the file.
    auto raw = load("raw.tga", tga(10, 32, 2, 1, 0x20, "\x09" + pixels({4, 5}, 4)));
    EXPECT_EQ(data(*raw), pixels({4, 5}, 4));
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileTexture, TgaImageIdIsSkipped)
{
    // The header gives the length of the id text that follows it. Without the skip the pixel would
    // be read from the letters "pic".
    auto plain = load("id.tga", tga(2, 24, 1, 1, 0, pixel(3, 3), "picture id"));
    EXPECT_EQ(data(*plain), pixel(3, 3));
    auto packed = load("idrle.tga", tga(10, 24, 1, 1, 0, "\x80" + pixel(4, 3), "id"));
    EXPECT_EQ(data(*packed), pixel(4, 3));
}

TEST_F(FileTexture, UnsupportedTgaKindsAreRefused)
{
    struct Case {
        // The sixteen bytes of data are enough for one pixel of any of these depths, so each
        // refusal comes from the header and not from a short file. The cases are two unsupported
        // depths, three image types, a colour map and a width of 0.
        int imageType, bits, colourMapType, width;
    } cases[] = {{2, 16, 0, 1}, {2, 8, 0, 1}, {1, 24, 0, 1}, {3, 24, 0, 1}, {11, 24, 0, 1}, {2, 24, 1, 1}, {2, 24, 0, 0}};
    for (const Case& c : cases) {
        log.lines.clear();
        auto texture = load("odd.tga", tga(c.imageType, c.bits, c.width, 1, 0, filled(16, 9), "", c.colourMapType));
        EXPECT_TRUE(log.contains("BASE WRN Not supported TGA file 'odd.tga'!")) << log.all();
        expectEmpty(*texture, "odd.tga");
    }
}

TEST_F(FileTexture, TruncatedTgaLeavesAnEmptyTexture)
{
    struct Case {
        // The four cuts fall in different places: 9 of 12 raw bytes, after a run of three where a
        // fourth pixel is due, after a packet's first byte with no pixel behind it, and after 17
        // of the 18 header bytes.
        std::string bytes, assertion;
    } cases[] = {
        {tga(2, 24, 2, 2, 0, pixels({0, 1, 2}, 3)), "ASSERT bytesRead == imageSize"},
        {tga(10, 24, 2, 2, 0, "\x82" + pixel(1, 3)), "ASSERT !file->eof()"},
        {tga(10, 24, 2, 2, 0, "\x82" + pixel(1, 3) + "\x00"s), "ASSERT !file->eof()"},
        {tga(2, 24, 2, 2, 0, "").substr(0, 17), "ASSERT bytesRead == sizeof(header)"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        auto texture = load("cut.tga", c.bytes);
        EXPECT_TRUE(log.contains(c.assertion)) << log.all();
        expectEmpty(*texture, "cut.tga");
    }
}

// ---- DDS ------------------------------------------------------------------------------------

TEST_F(FileTexture, Dxt1LevelsHaveTheirBlockSizes)
{
    // 256 x 64 with nine levels; each level's bytes hold its number.
    const size_t sizes[] = {8192, 2048, 512, 128, 32, 16, 8, 8, 8};
    // A DXT1 block covers 4 x 4 pixels in 8 bytes, so level 0 is 64 x 16 blocks, 8192 bytes. Level
    // 4 is 16 x 4 pixels, 4 blocks or 32 bytes. From level 6, 4 x 1 pixels, the size stays at one
    // block, since part of a block still takes a whole one.
    std::string levels;
    for (size_t level = 0; level < 9; ++level)
        levels += filled(sizes[level], static_cast<int>(level));
    auto texture = load("big.dds", dds("DXT1", 256, 64, 9, 0, levels));
    EXPECT_EQ(texture->getFormat(), ITexture::DXT1);
    EXPECT_EQ(texture->getWidth(), 256);
    EXPECT_EQ(texture->getHeight(), 64);
    EXPECT_EQ(texture->getNumSurface(), 1);
    // getNumMipMap() leaves out the full-size level, so nine levels in the file are reported as 8.
    ASSERT_EQ(texture->getNumMipMap(), 8);
    EXPECT_EQ(texture->getSize(), levels.size());
    for (size_t level = 0; level < 9; ++level)
        EXPECT_EQ(data(*texture, static_cast<int>(level)), filled(sizes[level], static_cast<int>(level))) << level;
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileTexture, Dxt5BlocksAreSixteenBytesAndAZeroMipCountMeansOneLevel)
{
    auto two = load("two.dds", dds("DXT5", 8, 8, 2, 0, filled(64, 1) + filled(16, 2)));
    EXPECT_EQ(two->getFormat(), ITexture::DXT5);
    // An 8 x 8 level takes 4 blocks, 64 bytes, and the 4 x 4 level below it one block, 16 bytes.
    EXPECT_EQ(two->getSize(), 80u);
    EXPECT_EQ(data(*two, 1), filled(16, 2));
    // Sizes that are not a multiple of four still take whole blocks.
    auto one = load("one.dds", dds("DXT1", 5, 3, 0, 0, filled(16, 3)));
    EXPECT_EQ(one->getNumMipMap(), 0);
    // 5 x 3 pixels round up to 2 x 1 blocks, and two DXT1 blocks are 16 bytes.
    EXPECT_EQ(one->getSize(), 16u);
    EXPECT_EQ(data(*one), filled(16, 3));
}

TEST_F(FileTexture, CubeMapsHoldSixSurfacesInFileOrder)
{
    struct Case {
        const char* fourCC;
        size_t block;
        // A DXT1 cube map has a format of its own, while a DXT5 one reports plain DXT5; there only
        // the surface count tells it from a flat texture.
        int32_t format;
    } cases[] = {{"DXT1", 8, ITexture::DXT1_CUBEMAP}, {"DXT5", 16, ITexture::DXT5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourCC);
        std::string faces;
        // The file holds both levels of one face before the next face begins. Face 2 is filled
        // with 32 for its first level and 33 for its second, so faces read level by level would
        // give other bytes. At 4 x 4 and 2 x 2 pixels both levels take one block, which makes 12
        // blocks in all.
        for (int face = 0; face < 6; ++face)
            faces += filled(c.block, face * 16) + filled(c.block, face * 16 + 1);
        auto texture = load("cube.dds", dds(c.fourCC, 4, 4, 2, DDS_CUBEMAP_ALL_FACES, faces));
        EXPECT_EQ(texture->getFormat(), c.format);
        ASSERT_EQ(texture->getNumSurface(), 6);
        EXPECT_EQ(texture->getSize(), 12 * c.block);
        for (int face = 0; face < 6; ++face) {
            EXPECT_EQ(data(*texture, 0, face), filled(c.block, face * 16));
            EXPECT_EQ(data(*texture, 1, face), filled(c.block, face * 16 + 1));
        }
    }
}

TEST_F(FileTexture, DdsWithAnotherFormatOrABadHeaderIsRefused)
{
    struct Case {
        // After the unknown format come a wrong signature, a header cut at 100 of its 128 bytes, a
        // width of 0 and a height of 70000. The last two have a good header but short data: 39
        // bytes where 32 + 8 are due, and five faces of six.
        std::string bytes, message;
    } cases[] = {
        {dds("DXT3", 4, 4, 1, 0, filled(16, 0)), "BASE WRN Not supported DDS FOURCC format 'DXT3'!"},
        {"DDS!" + dds("DXT1", 4, 4, 1, 0, filled(8, 0)).substr(4), "BASE WRN DDS file header error in 'x.dds'!"},
        {dds("DXT1", 4, 4, 1, 0, "").substr(0, 100), "BASE WRN DDS file header error in 'x.dds'!"},
        {dds("DXT1", 0, 4, 1, 0, filled(8, 0)), "BASE WRN DDS file header error in 'x.dds'!"},
        {dds("DXT1", 4, 70000, 1, 0, filled(8, 0)), "BASE WRN DDS file header error in 'x.dds'!"},
        {dds("DXT1", 8, 8, 2, 0, filled(32 + 7, 0)), "ASSERT readed == bufferSize"},
        {dds("DXT5", 4, 4, 1, DDS_CUBEMAP_ALL_FACES, filled(16 * 5, 0)), "ASSERT readed == bufferSize"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        auto texture = load("x.dds", c.bytes);
        EXPECT_TRUE(log.contains(c.message)) << log.all();
        expectEmpty(*texture, "x.dds");
    }
}

// ---- PSD ------------------------------------------------------------------------------------

TEST_F(FileTexture, RawPsdPlanesGoToBlueGreenRedAlphaBytes)
{
    // 2 x 1; planes red, green, blue, alpha.
    auto four = load("four.psd", psd(4, 2, 1, 0, "\x11\x12" "\x21\x22" "\x31\x32" "\x41\x42"));
    EXPECT_EQ(four->getFormat(), ITexture::ARGB32);
    EXPECT_EQ(four->getSize(), 8u);
    // The first byte of each plane makes the first pixel: red 0x11, green 0x21, blue 0x31 and
    // alpha 0x41 become 31 21 11 41.
    EXPECT_EQ(data(*four), "\x31\x21\x11\x41" "\x32\x22\x12\x42");
    // Three channels are held as three bytes a pixel, as their format says.
    auto three = load("three.psd", psd(3, 2, 1, 0, "\x11\x12" "\x21\x22" "\x31\x32"));
    EXPECT_EQ(three->getFormat(), ITexture::RGB24);
    EXPECT_EQ(three->getSize(), 6u);
    EXPECT_EQ(data(*three), "\x31\x21\x11" "\x32\x22\x12");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileTexture, PsdExtraChannelsAreTransparencyOnlyWhereTheFileSaysSo)
{
    // 2 x 1: planes red, green, blue, then extra channels whose bytes tell them apart.
    const std::string rgb = "\x11\x12" "\x21\x22" "\x31\x32";
    // Fills each extra plane with 0x40 plus its channel index, so channel 3 holds 0x43 and channel
    // 4 holds 0x44. An alpha of 0x43 in the result therefore proves that the first extra channel
    // was used.
    auto raw = [&rgb](int channels) {
        std::string s = rgb;
        for (int extra = 3; extra < channels; ++extra)
            s += std::string(2, static_cast<char>(0x40 + extra));
        return s;
    };
    // Writes the same planes as PackBits after the row table. 0x01 copies the next two bytes for a
    // colour plane, and 0xFF repeats one byte 257 - 255 = 2 times for an extra plane.
    auto packed = [&rgb](int channels) {
        std::string s = psdRowTable(channels, 1);
        for (int plane = 0; plane < channels; ++plane)
            s += plane < 3 ? "\x01"s + rgb.substr(plane * 2, 2) : "\xFF"s + static_cast<char>(0x40 + plane);
        return s;
    };
    // Resource 1006 lists the names of alpha channels, each led by its length, here 7. A name
    // marks the channel as one the user made and not as the picture's transparency.
    const std::string names = psdResource(1006, "\x07" "Alpha 1");
    // Resource 1045 holds such names in Unicode. It is placed behind resource 1005, so the loader
    // has to step over the first resource to find it.
    const std::string unicodeNames = psdResource(1005, std::string(16, '\x01')) + psdResource(1045, std::string(20, '\0'));
    const std::string opaque = "\x31\x21\x11" "\x32\x22\x12";
    const std::string transparent = "\x31\x21\x11\x43" "\x32\x22\x12\x43";
    struct Case {
        const char* what;
        int channels;
        // The expected length also tells the format: two pixels make 8 bytes with alpha and 6
        // without.
        std::string resources, layers, expected;
    } cases[] = {
        {"flat, fourth channel", 4, "", "", transparent},
        {"flat, fourth channel named by the user", 4, names, "", opaque},
        {"flat, channels named after other resources", 5, unicodeNames, "", opaque},
        {"flat, unrelated resources", 4, psdResource(1005, std::string(16, '\x01')), "", transparent},
        {"layers with merged transparency", 4, "", psdLayers(-1), transparent},
        {"layers with merged transparency and user channels", 6, names, psdLayers(-3), transparent},
        {"layers without merged transparency", 4, "", psdLayers(2), opaque},
        {"layers, user channels", 7, names, psdLayers(1), opaque},
    };
    // With layers, the sign of the layer count decides: a negative count makes the first extra
    // channel transparency, even if names are present, and a positive one does not. Without
    // layers, a fourth channel is transparency unless the resources name alpha channels.
    for (const Case& c : cases)
        for (int compression : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (compression ? ", run-length" : ", raw"));
            auto texture = load("channels.psd", psdWith(c.channels, 2, 1, compression,
                                                        compression ? packed(c.channels) : raw(c.channels), c.resources,
                                                        c.layers));
            EXPECT_EQ(texture->getFormat(), c.expected.size() == 8 ? ITexture::ARGB32 : ITexture::RGB24);
            EXPECT_EQ(data(*texture), c.expected);
        }

    // As an image tool writes a picture with transparency, and one without: one layer, and
    // the alpha of the columns 0, 0x55 and 0xAA.
    auto rgba = load("rgba.psd", fixture("layered-rgba.psd"));
    EXPECT_EQ(rgba->getFormat(), ITexture::ARGB32);
    EXPECT_EQ(data(*rgba), RED + '\0' + GREEN + '\x55' + BLUE + '\xAA' + WHITE + '\0' + BLACK + '\x55' + YELLOW + '\xAA');
    auto plain = load("rgb.psd", fixture("layered-rgb.psd"));
    EXPECT_EQ(plain->getFormat(), ITexture::RGB24);
    EXPECT_EQ(data(*plain), RED + GREEN + BLUE + WHITE + BLACK + YELLOW);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileTexture, PackBitsPsdDecodesLikeTheRawPicture)
{
    // 4 x 2, each plane: two literals, a no-op, a run of three and another run of three.
    auto plane = [](int base) {
        // plane(0x10) is 10 11 12 12 12 13 13 13, eight bytes for two rows of four.
        return std::string{static_cast<char>(base), static_cast<char>(base + 1)} + filled(3, base + 2) + filled(3, base + 3);
    };
    // 0x01 copies two bytes, 0x80 does nothing, and 0xFE repeats the next byte 257 - 254 = 3
    // times. The first run starts in row one and ends in row two, so the decoder must carry a run
    // across a row end.
    auto packed = [](int base) {
        return std::string("\x01") + static_cast<char>(base) + static_cast<char>(base + 1) + "\x80" + "\xFE" +
               static_cast<char>(base + 2) + "\xFE" + static_cast<char>(base + 3);
    };
    auto raw = load("raw.psd", psd(4, 4, 2, 0, plane(0x10) + plane(0x20) + plane(0x30) + plane(0x40)));
    auto rle = load("rle.psd", psd(4, 4, 2, 1, psdRowTable(4, 2) + packed(0x10) + packed(0x20) + packed(0x30) + packed(0x40)));
    EXPECT_EQ(rle->getFormat(), ITexture::ARGB32);
    EXPECT_EQ(rle->getWidth(), 4);
    EXPECT_EQ(rle->getHeight(), 2);
    EXPECT_EQ(data(*rle), data(*raw));
    // The first two pixels are also compared with bytes written out by hand, since an error shared
    // by the raw and the packed path would pass the comparison above.
    EXPECT_EQ(data(*rle).substr(0, 8), "\x30\x20\x10\x40" "\x31\x21\x11\x41");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileTexture, PackBitsRunsStopAtTheEndOfTheirPlane)
{
    // 2 x 1, three channels: the red run claims four bytes, but the plane holds two; green
    // starts with the next packet.
    auto texture = load("run.psd", psd(3, 2, 1, 1, psdRowTable(3, 1) + "\xFD\x99" "\x01\x21\x22" "\xFF\x31"));
    EXPECT_EQ(texture->getFormat(), ITexture::RGB24);
    // 0xFD asks for 257 - 253 = 4 bytes, but two fill the red plane. If the other two spilled
    // over, green would begin with 0x99 instead of 0x21.
    EXPECT_EQ(data(*texture), "\x31\x21\x99" "\x31\x22\x99");
}

TEST_F(FileTexture, PsdHeaderChecksReportInOrder)
{
    struct Case {
        // Several cases have more than one fault, to fix which is reported: the signature before
        // the version, and the channel count before the depth. The file cut to 20 of its 26 header
        // bytes ends inside the width, before the depth, and is reported for its depth.
        std::string bytes, message;
    } cases[] = {
        {psd(3, 1, 1, 0, "abc", "8BPX"), "BASE ERR Invalid signature!"},
        {psd(5, 1, 1, 0, "abc", "8BPX", 2), "BASE ERR Invalid signature!"},
        {psd(3, 1, 1, 0, "abc", "8BPS", 2), "BASE ERR Invalid header version!"},
        {psd(2, 1, 1, 0, "abc"), "BASE ERR Invalid number of channels! <2>"},
        {psd(57, 1, 1, 0, "abc", "8BPS", 1, 16), "BASE ERR Invalid number of channels! <57>"},
        {psd(5, 1, 1, 0, "abc", "8BPS", 1, 16), "BASE ERR Invalid bit/channel!"},
        {psd(3, 1, 1, 0, "abc", "8BPS", 1, 16), "BASE ERR Invalid bit/channel!"},
        {psd(3, 1, 1, 0, "abc", "8BPS", 1, 8, 4), "BASE ERR Invalid color mode!"},
        {psd(3, 70000, 1, 0, "abc"), "BASE ERR Invalid image size! <70000 x 1>"},
        {psd(3, 1, 0, 0, "abc"), "BASE ERR Invalid image size! <1 x 0>"},
        {psd(3, 1, 1, 0, "abc").substr(0, 20), "BASE ERR Invalid bit/channel!"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        auto texture = load("bad.psd", c.bytes);
        EXPECT_TRUE(log.contains(c.message)) << c.message << "\n" << log.all();
        // Exactly one error means that checking stops at the first fault.
        EXPECT_EQ(log.count("BASE ERR "), 1) << log.all();
        expectEmpty(*texture, "bad.psd");
    }
}

TEST_F(FileTexture, PsdWithAnotherCompressionOrTooLittleDataIsEmpty)
{
    const std::string cut = "BASE WRN PSD file 'short.psd' ends inside its pixel data!";
    const struct {
        // After the unknown compression come 5 raw bytes where 6 are due, a last plane with one
        // byte of two, a run without its value, and a row table one entry short. The file cut at
        // 34 bytes ends right after a length that promises 4 bytes of resources.
        std::string bytes, message;
    } cases[] = {
        {psd(3, 1, 1, 2, "abcdef"), "BASE WRN Not supported PSD compression 2 in 'short.psd'!"},
        {psd(3, 2, 1, 0, "abcde"), cut},
        {psd(3, 2, 1, 1, psdRowTable(3, 1) + "\x01\x11\x12" "\x01\x21\x22" "\x00\x31"s), cut},
        {psd(3, 2, 1, 1, psdRowTable(3, 1) + "\x01\x11\x12" "\x01\x21\x22" "\xFF"), cut},
        {psd(3, 2, 1, 1, psdRowTable(2, 1)), cut},
        {psdWith(3, 2, 1, 0, "", "8BIM", "").substr(0, 34), "BASE WRN PSD file 'short.psd' ends inside its header sections!"},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        auto texture = load("short.psd", c.bytes);
        EXPECT_TRUE(log.contains(c.message)) << log.all();
        expectEmpty(*texture, "short.psd");
    }
}

// ---- BMP ------------------------------------------------------------------------------------

TEST_F(FileTexture, BmpIsHeldTopRowFirstAsBlueGreenRedWhateverItsDepthAndPadding)
{
    // The picture, top row first: red green blue / white black yellow.
    const std::string top = RED + GREEN + BLUE;
    const std::string bottom = WHITE + BLACK + YELLOW;
    // Entries are blue, green, red and an unused byte. The indices follow the picture, 0 to 2 for
    // the top row and 3 to 5 for the bottom row.
    const std::string palette = RED + '\0' + GREEN + '\0' + BLUE + '\0' + WHITE + '\0' + BLACK + '\0' + YELLOW + '\0';
    // Adds a fourth byte of 0x7F to each pixel. It must be ignored: no mask gives it a meaning,
    // and the result is still expected as RGB24.
    auto bgrx = [](const std::string& row) {
        std::string s;
        for (size_t i = 0; i < row.size(); i += 3)
            s += row.substr(i, 3) + '\x7F';
        return s;
    };
    // Swaps red and blue, so the picture comes out right only if the loader follows the masks in
    // the file and not the usual byte order.
    auto rgbx = [](const std::string& row) {
        std::string s;
        for (size_t i = 0; i < row.size(); i += 3)
            s += std::string{row[i + 2], row[i + 1], row[i]} + '\x7F';
        return s;
    };
    std::string rgbMasks;
    put32(rgbMasks, 0x0000FF);
    put32(rgbMasks, 0x00FF00);
    put32(rgbMasks, 0xFF0000);
    // The masks are stored as red, green, blue. Read as a little-endian word, the bytes 00 F8 are
    // 0xF800, which is full red here.
    std::string masks565;
    put32(masks565, 0xF800);
    put32(masks565, 0x07E0);
    put32(masks565, 0x001F);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"24 bits, bottom-up", bmp(24, 3, 2, {bottom, top})},
        {"24 bits, top-down", bmp(24, 3, -2, {top, bottom})},
        {"24 bits, pixels after a gap", bmp(24, 3, 2, {bottom, top}, "", 0, "", 6)},
        {"32 bits", bmp(32, 3, 2, {bgrx(bottom), bgrx(top)})},
        {"32 bits, masks", bmp(32, 3, 2, {rgbx(bottom), rgbx(top)}, "", 3, rgbMasks)},
        {"16 bits, 5-5-5", bmp(16, 3, 2, {std::string("\xFF\x7F\x00\x00\xE0\x7F", 6), std::string("\x00\x7C\xE0\x03\x1F\x00", 6)})},
        {"16 bits, 5-6-5 masks",
         bmp(16, 3, -2, {std::string("\x00\xF8\xE0\x07\x1F\x00", 6), std::string("\xFF\xFF\x00\x00\xE0\xFF", 6)}, "", 3, masks565)},
        {"8 bits", bmp(8, 3, 2, {"\x03\x04\x05", std::string("\x00\x01\x02", 3)}, palette)},
        {"4 bits", bmp(4, 3, 2, {"\x34\x50", std::string("\x01\x20", 2)}, palette)},
    };
    // The rows are listed in file order, so a positive height puts the bottom row first and a
    // negative one the top row. Five-bit values must widen to the full range: 0x7C00 is red 31 of
    // 31 and has to become 0xFF, not 0xF8. In the 4-bit case the high half of a byte is the left
    // pixel, so 0x34 0x50 is 3, 4, 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto texture = load("pic.bmp", c.bytes);
        EXPECT_EQ(texture->getFormat(), ITexture::RGB24);
        EXPECT_EQ(texture->getWidth(), 3);
        EXPECT_EQ(texture->getHeight(), 2);
        EXPECT_EQ(texture->getSize(), 18u);
        EXPECT_EQ(data(*texture), top + bottom);
    }
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileTexture, BmpPaletteIndicesPastThePaletteAreBlack)
{
    // The byte 0x40 starts with the bits 0 and 1. Index 0 is the single palette entry, white;
    // index 1 lies past it and must give black, not bytes from beyond the palette.
    auto texture = load("pal.bmp", bmp(1, 2, 1, {"\x40"}, WHITE + '\0'));
    EXPECT_EQ(data(*texture), WHITE + BLACK);
}

TEST_F(FileTexture, BmpWithTheOs2HeaderIsRead)
{
    // The picture, top row first: red green blue / white black yellow.
    const std::string top = RED + GREEN + BLUE;
    const std::string bottom = WHITE + BLACK + YELLOW;
    // Sixteen bytes cover the header's size, width, height, planes and bit count. The compression
    // field and what follows it are gone, so the loader must assume defaults for them.
    std::string os2Short = windowsHeader(40, 24, 3, 2, 0).substr(0, 16);
    // The size field is little-endian and was 40, so changing its lowest byte is enough.
    os2Short[0] = 16;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        // Three-byte palette entries.
        {"1.x, 8 bits", bmpWith(os2Header(8, 3, 2), 8, 3, {"\x03\x04\x05", "\x00\x01\x02"s}, RED + GREEN + BLUE + WHITE + BLACK + YELLOW)},
        {"1.x, 24 bits", bmpWith(os2Header(24, 3, 2), 24, 3, {bottom, top})},
        {"2.x, 16-byte header", bmpWith(os2Short, 24, 3, {bottom, top})},
        {"1.x from an image tool, 24 bits", fixture("os2rgb.bmp")},
        {"1.x from an image tool, 4 bits", fixture("os2pal.bmp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto texture = load("os2.bmp", c.bytes);
        EXPECT_EQ(texture->getFormat(), ITexture::RGB24);
        EXPECT_EQ(texture->getWidth(), 3);
        EXPECT_EQ(texture->getHeight(), 2);
        // Both files from the image tool hold the same picture as the built ones, so one
        // expectation serves for all five.
        EXPECT_EQ(data(*texture), top + bottom);
    }
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileTexture, BmpKeepsTheAlphaItsMasksGive)
{
    // Two pixels, left to right: opaque red, then green at alpha 0x40.
    const uint32_t argb[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    // The fourth mask is the alpha. 0xFFFF0000 has alpha 0xFF over red, and 0x4000FF00 has alpha
    // 0x40 over green, which gives the bytes 00 FF 00 40 in memory.
    std::string row32;
    put32(row32, 0xFFFF0000);
    put32(row32, 0x4000FF00);
    const uint32_t rgba16[4] = {0x7C00, 0x03E0, 0x001F, 0x8000};
    std::string row16;
    // 0xFC00 is the alpha bit 0x8000 together with red 0x7C00, so its alpha widens from one bit to
    // 0xFF. The second pixel, 0x03E0, lacks that bit and gets alpha 0.
    put16(row16, 0xFC00);
    put16(row16, 0x03E0);
    // The 40-byte header has no room for masks, so with compression 6 all four follow it as
    // separate words.
    std::string masks;
    for (uint32_t mask : argb)
        put32(masks, mask);
    const std::string withAlpha = "\x00\x00\xFF\xFF" "\x00\xFF\x00\x40"s;
    struct Case {
        const char* what;
        std::string bytes, expected;
    } cases[] = {
        {"version 5", bmpWith(windowsHeader(124, 32, 2, 1, 3, argb), 32, 2, {row32}), withAlpha},
        {"version 4", bmpWith(windowsHeader(108, 32, 2, 1, 3, argb), 32, 2, {row32}), withAlpha},
        {"version 3", bmpWith(windowsHeader(56, 32, 2, 1, 3, argb), 32, 2, {row32}), withAlpha},
        {"alpha bit fields after the header", bmpWith(windowsHeader(40, 32, 2, 1, 6), 32, 2, {row32}, masks), withAlpha},
        {"16 bits, 1-5-5-5", bmpWith(windowsHeader(124, 16, 2, 1, 3, rgba16), 16, 2, {row16}), "\x00\x00\xFF\xFF" "\x00\xFF\x00\x00"s},
        // Without bit fields the fourth byte holds nothing, whatever the header's masks say.
        {"no bit fields", bmpWith(windowsHeader(124, 32, 2, 1, 0, argb), 32, 2, {row32}), "\x00\x00\xFF" "\x00\xFF\x00"s},
        {"bit fields without alpha", bmpWith(windowsHeader(124, 32, 2, 1, 3, {0xFF0000, 0xFF00, 0xFF, 0}), 32, 2, {row32}),
         "\x00\x00\xFF" "\x00\xFF\x00"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto texture = load("alpha.bmp", c.bytes);
        // The texture has alpha only if bit fields are in use and their alpha mask is not zero;
        // the two cases that fail this must come out as RGB24.
        EXPECT_EQ(texture->getFormat(), c.expected.size() == 8 ? ITexture::ARGB32 : ITexture::RGB24);
        EXPECT_EQ(texture->getSize(), c.expected.size());
        EXPECT_EQ(data(*texture), c.expected);
    }

    // As an image tool writes a picture with transparency: the alpha of the columns is 0,
    // 0x55 and 0xAA.
    auto tool = load("tool.bmp", fixture("alpha-v5.bmp"));
    EXPECT_EQ(tool->getFormat(), ITexture::ARGB32);
    EXPECT_EQ(data(*tool), RED + '\0' + GREEN + '\x55' + BLUE + '\xAA' + WHITE + '\0' + BLACK + '\x55' + YELLOW + '\xAA');
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileTexture, BmpKindsWeDoNotReadAreRefusedWithTheirReason)
{
    std::string shortHeader = bmp(24, 1, 1, {BLUE});
    // The file header takes 14 bytes, so byte 14 is the lowest byte of the info header's size. A
    // size of 10 is too small to hold the fields the loader needs.
    shortHeader[14] = 10;
    std::string longHeader = bmp(24, 1, 1, {BLUE});
    // 14 + 100 bytes would run past the file, which has 54 header bytes and one padded row of 4,
    // 58 in all.
    longHeader[14] = 100;
    struct Case {
        std::string bytes, reason;
    } cases[] = {
        {bmp(8, 2, 1, {"\x00\x00"s}, filled(8, 0), 1), "run-length compression (RLE8) with 8 bits a pixel"},
        {bmp(4, 2, 1, {"\x00"s}, filled(8, 0), 2), "run-length compression (RLE4) with 4 bits a pixel"},
        {bmp(24, 1, 1, {BLUE}, "", 4), "JPEG compression with 24 bits a pixel"},
        {bmp(24, 1, 1, {BLUE}, "", 3), "bit fields with 24 bits a pixel"},
        {bmpWith(windowsHeader(64, 24, 1, 1, 3), 24, 1, {BLUE}), "Huffman compression with 24 bits a pixel"},
        {shortHeader, "header of 10 bytes"},
        {longHeader, "header of 100 bytes in a file of 58"},
        {bmp(24, 0, 1, {""}), "size 0 x 1"},
        {bmp(24, 1, 0, {}), "size 1 x 0"},
        {bmp(24, 70000, 1, {""}), "size 70000 x 1"},
        {bmp(2, 4, 1, {"\x00"s}), "2 bits a pixel"},
        {bmp(24, 2, 2, {WHITE + WHITE}), "pixel data past the end of the file"},
        {bmp(32, 1, 1, {"abcd"}, "", 3).substr(0, 60), "bit-field masks past the end of the file"},
        {"BM", "no BMP header"},
    };
    // The meaning of a compression number depends on the header: 3 is bit fields after a 40-byte
    // header but Huffman after the 64-byte one. The masks case is cut at byte 60, while three
    // masks after the 54 header bytes would end at 66.
    for (const Case& c : cases) {
        log.lines.clear();
        auto texture = load("odd.bmp", c.bytes);
        EXPECT_TRUE(log.contains("BASE WRN Not supported BMP file 'odd.bmp': " + c.reason + "!")) << log.all();
        expectEmpty(*texture, "odd.bmp");
    }
}

// ---- Names, folders and kvt --------------------------------------------------------------------

TEST_F(FileTexture, KvtIsReadByItsFirstBytesWhateverItsName)
{
    struct Case {
        std::string bytes;
        int32_t format;
    } cases[] = {
        {dds("DXT5", 4, 4, 1, 0, filled(16, 1)), ITexture::DXT5},
        {psd(4, 1, 1, 0, "rgba"), ITexture::ARGB32},
        {bmp(24, 1, 1, {BLUE}), ITexture::RGB24},
        {tga(2, 32, 1, 1, 0, pixel(1, 4)), ITexture::ARGB32},
        {tga(10, 24, 1, 1, 0, "\x80" + pixel(1, 3)), ITexture::RGB24},
        {"GIF89a....", ITexture::UNDEFINED},
        {"B", ITexture::UNDEFINED},
        {"", ITexture::UNDEFINED},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        auto texture = load("Pic.KVT", c.bytes);
        EXPECT_EQ(texture->getFormat(), c.format) << c.bytes;
        // The warning must be there exactly when the format is undefined, so a kind that loads may
        // not log it either. "B" is half of a BMP signature and must not pass for one.
        EXPECT_EQ(log.contains("File load failed! 'Pic.KVT'!"), c.format == ITexture::UNDEFINED) << log.all();
    }
}

TEST_F(FileTexture, ExtensionsAreMatchedWithoutRegardToCase)
{
    auto texture = load("UPPER.TGA", tga(2, 24, 1, 1, 0, pixel(1, 3)));
    EXPECT_EQ(texture->getFormat(), ITexture::RGB24);

    log.lines.clear();
    auto unknown = load("pic.png", tga(2, 24, 1, 1, 0, pixel(1, 3)));
    // The bytes are a good TGA, yet the file is refused: apart from .kvt, the extension decides
    // and the content is not tried.
    EXPECT_TRUE(log.contains("BASE WRN Unknown file extension 'pic.png'!")) << log.all();
    expectEmpty(*unknown, "pic.png");
}

TEST_F(FileTexture, MissingPsdLoadsTheDdsBesideIt)
{
    tmp.write("art/x.dds", dds("DXT1", 4, 4, 1, 0, filled(8, 5)));
    auto texture = load("art/x.PSD");
    EXPECT_EQ(texture->getFormat(), ITexture::DXT1);
    // fileName changes to the file that was really read, so a later reload goes straight to the
    // .dds.
    EXPECT_EQ(texture->fileName, "art/x.dds");
    EXPECT_TRUE(log.lines.empty()) << log.all();

    // Without either file the name stays as asked, and no texture folder is tried.
    tmp.write("y.psd", psd(3, 1, 1, 0, "rgb"));
    auto missing = load("art/y.psd");
    EXPECT_EQ(missing->fileName, "art/y.psd");
    expectEmpty(*missing, "art/y.psd");
}

TEST_F(FileTexture, MissingFileIsLookedForInTheTextureFolder)
{
    tmp.write("textures/x.kvt", tga(2, 24, 1, 1, 0, pixel(1, 3)));
    const char* names[] = {"textures/cars/red/x.kvt", "textures/cars\\red\\x.kvt"};
    for (const char* name : names) {
        // The fallback drops the folders between the first one and the file name, so both
        // spellings lead to textures/x.kvt. Here fileName stays as it was asked for, and the wrong
        // path is reported as an error although the picture loads.
        log.lines.clear();
        auto texture = load(name);
        EXPECT_EQ(texture->getFormat(), ITexture::RGB24);
        EXPECT_EQ(texture->fileName, name);
        EXPECT_EQ(log.lines, std::vector<std::string>{std::string("BASE ERR Texture's path is invalid, but found in texture dir: ") + name + "\n"});
    }

    // A name without any '/' is not retried.
    log.lines.clear();
    auto texture = load("textures\\cars\\x.kvt");
    EXPECT_FALSE(log.contains("texture dir")) << log.all();
    expectEmpty(*texture, "textures\\cars\\x.kvt");
}

TEST_F(FileTexture, MissingFileLeavesALoadedEmptyTextureThatIsNotLoadedTwice)
{
    auto texture = load("nothing.tga");
    expectEmpty(*texture, "nothing.tga");
    EXPECT_EQ(log.lines.size(), 1u) << log.all();

    // The file exists now, but RESOURCE_LOADED is still set from the failed attempt, so preload()
    // reports this and changes nothing.
    tmp.write("nothing.tga", tga(2, 24, 1, 1, 0, pixel(1, 3)));
    texture->preload();
    EXPECT_TRUE(log.contains("BASE ERR Texture already loaded <nothing.tga>")) << log.all();
    EXPECT_EQ(texture->getFormat(), ITexture::UNDEFINED);

    // A reload clears the flag first and reads the file that is now there.
    texture->setStateFlags(IRenderResource::RESOURCE_RELOAD);
    texture->preload();
    EXPECT_EQ(texture->getFormat(), ITexture::RGB24);
    // preload() adds RESOURCE_LOADED and leaves RESOURCE_RELOAD as it is.
    EXPECT_EQ(texture->getStateFlags(), IRenderResource::RESOURCE_RELOAD | IRenderResource::RESOURCE_LOADED);
}

TEST_F(FileTexture, ReloadOfAFileThatNoLongerLoadsLeavesNothingOfTheOldPicture)
{
    auto texture = load("gone.dds", dds("DXT1", 4, 4, 1, 0, filled(8, 1)));
    ASSERT_EQ(texture->getFormat(), ITexture::DXT1);
    // Just the four signature bytes remain, so the file is still taken for a DDS but has no header
    // to read.
    tmp.write("gone.dds", "DDS ");
    texture->setStateFlags(0);
    log.lines.clear();
    texture->preload();
    expectEmpty(*texture, "gone.dds");
    // The old width was 4. expectEmpty() does not look at the width, so it is checked here.
    EXPECT_EQ(texture->getWidth(), 0);
}

TEST_F(FileTexture, DataOutsideTheLevelsAndSurfacesIsRefused)
{
    auto texture = load("one.dds", dds("DXT1", 4, 4, 1, 0, filled(8, 1)));
    EXPECT_EQ(texture->getData(0, 1), nullptr);
    EXPECT_TRUE(log.contains("ASSERT surface < numSurface")) << log.all();
    // With one level numMipMap is 0, so level 0 is the last one allowed.
    EXPECT_EQ(texture->getData(1, 0), nullptr);
    EXPECT_TRUE(log.contains("ASSERT miplevel < numMipMap + 1")) << log.all();
    // A texture without a name that was never loaded has no surfaces, so even level 0 of surface 0
    // must give null.
    cFileTexture empty(nullptr);
    EXPECT_EQ(empty.getData(0, 0), nullptr);
}

TEST_F(FileTexture, PrintShowsTheNameAndTheRenderersMessages)
{
    cFileTexture texture("a.dds");
    texture.print();
    EXPECT_EQ(log.lines, std::vector<std::string>{"BASE PRINT Texture name=\"a.dds\"\n"});
    texture.setRenderDebugMessage("Failed to bind!");
    texture.setRenderDebugMessage("Successfully binded!");
    // Messages are collected, each with a line end added. print() logs them as one entry with a
    // further line end, which is why the logged text closes with two.
    EXPECT_EQ(texture.info, "Failed to bind!\nSuccessfully binded!\n");
    log.lines.clear();
    texture.print();
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "BASE PRINT Failed to bind!\nSuccessfully binded!\n\n");
}

// ---- Damaged files ---------------------------------------------------------------------------

// Every prefix of every kind of file either loads the whole picture (a BMP may lack its last
// row's padding) or leaves an empty texture; none reads past its data.
TEST_F(FileTexture, EveryTruncationOfEachFileLoadsWhollyOrNotAtAll)
{
    std::string cube;
    // Each face has a level filled with its number and a smaller one filled with its number plus
    // 8, so no two of the twelve blocks are alike.
    for (int face = 0; face < 6; ++face)
        cube += filled(16, face) + filled(16, face + 8);
    const std::string palette = RED + '\0' + GREEN + '\0' + BLUE + '\0' + WHITE + '\0';
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a.tga", tga(2, 24, 2, 2, 0, pixels({0, 1, 2, 3}, 3), "id")},
        {"b.tga", tga(10, 32, 3, 2, 0x20, "\x83" + pixel(1, 4) + "\x01" + pixels({2, 3}, 4))},
        {"c.dds", dds("DXT1", 8, 8, 4, 0, filled(32, 1) + filled(8, 2) + filled(8, 3) + filled(8, 4))},
        {"d.dds", dds("DXT5", 4, 4, 2, DDS_CUBEMAP_ALL_FACES, cube)},
        {"e.psd", psd(4, 2, 1, 0, "\x11\x12" "\x21\x22" "\x31\x32" "\x41\x42")},
        {"f.psd", psd(3, 4, 1, 1, psdRowTable(3, 1) + "\x01\x11\x12\xFF\x13" "\xFD\x21" "\x03\x31\x32\x33\x34")},
        {"g.bmp", bmp(24, 3, 2, {filled(9, 1), filled(9, 2)})},
        {"h.bmp", bmp(8, 3, 2, {"\x00\x01\x02"s, "\x03\x02\x01"}, palette)},
        {"i.kvt", tga(10, 24, 2, 1, 0, "\x81" + pixel(5, 3))},
        {"j.kvt", psd(3, 2, 1, 1, psdRowTable(3, 1) + "\xFF\x11" "\xFF\x21" "\xFF\x31")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto whole = load(c.name, c.bytes);
        // Without this check a broken sample would make every shorter version fail as well, and
        // the test would pass without having tested anything.
        ASSERT_NE(whole->getFormat(), ITexture::UNDEFINED);
        for (size_t length = 0; length < c.bytes.size(); ++length) {
            SCOPED_TRACE(length);
            log.lines.clear();
            auto texture = load(c.name, c.bytes.substr(0, length));
            // A cut file that is refused must also have dropped whatever was decoded before the
            // end was reached.
            if (texture->getFormat() == ITexture::UNDEFINED) {
                expectEmpty(*texture, c.name);
                continue;
            }
            // A cut file that loads must match the whole one in every level of every surface. In
            // g.bmp the 9-byte rows are padded to 12, so up to three bytes can be missing from the
            // end without losing a pixel.
            EXPECT_EQ(texture->getSize(), whole->getSize());
            for (int surface = 0; surface < texture->getNumSurface(); ++surface)
                for (int level = 0; level <= texture->getNumMipMap(); ++level)
                    EXPECT_EQ(data(*texture, level, surface), data(*whole, level, surface));
        }
    }
}

// Sizes a few bytes claim are refused before anything of that size is made.
TEST_F(FileTexture, HugeSizesInTinyFilesAreRefused)
{
    // Many of these sizes do not fit in 32 bits: 65535 x 65535 pixels of 4 bytes are 17179344900
    // bytes, so a narrow product would wrap to a smaller number and pass a check. In g.psd the
    // length of the resource section, at byte 30, is replaced by nearly 4 GB.
    const std::string cases[][2] = {
        {"a.tga", tga(10, 24, 32768, 32768, 0, "\xFF" + pixel(1, 3))},
        {"b.tga", tga(2, 24, 32768, 32768, 0, pixel(1, 3))},
        {"c.tga", tga(10, 32, 65535, 65535, 0, "\xFF" + pixel(1, 4))},
        {"c.dds", dds("DXT5", 65535, 65535, 255, DDS_CUBEMAP_ALL_FACES, filled(64, 0))},
        {"d.psd", psd(4, 30000, 30000, 0, "rgba")},
        {"h.psd", psd(4, 65535, 65535, 0, "rgba")},
        {"e.psd", psd(3, 65535, 65535, 1, psdRowTable(3, 65535) + "\x81\x00"s)},
        {"f.bmp", bmp(1, 65535, 65535, {"\x00"s})},
        {"g.psd", psd(3, 1, 1, 0, "rgb").replace(30, 4, "\xFF\xFF\xFF\xF0")},
    };
    for (const auto& c : cases) {
        // Cleared for each case, since a.tga and the others must each log their own failure.
        log.lines.clear();
        auto texture = load(c[0], c[1]);
        expectEmpty(*texture, c[0]);
    }
}

} // namespace
