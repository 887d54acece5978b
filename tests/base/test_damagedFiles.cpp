// Every loader of content files, fed cut and bit-flipped copies of files it reads: none may
// crash or read outside the file, and every file it refuses is refused with a reason.

#include "engine/base/cFileTexture.h"
#include "engine/base/cFileWave.h"
#include "engine/base/cSoundBank.h"

#include "textureFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace textureFiles;
using namespace std::string_literals;

namespace {

// Reads the whole file as raw bytes; if it can't be opened the result is an empty string.
std::string soundFixture(const std::string& name)
{
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/../sound/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cut and flipped copies: every length and every byte's flip for small files; for larger ones
// all of the first 64 bytes and about 200 places spread over the rest.
std::vector<std::string> damagedCopies(const std::string& bytes)
{
    std::vector<size_t> places;
    // For 1000 bytes the step is 5: 64 places at the start and 188 after them, which makes 252
    // places and 504 copies. Above 512 bytes the division gives at least 2, so the loop always
    // moves on.
    const size_t spread = bytes.size() <= 512 ? 1 : bytes.size() / 200;
    for (size_t at = 0; at < bytes.size(); at += at < 64 ? 1 : spread)
        places.push_back(at);
    std::vector<std::string> copies;
    for (size_t at : places) {
        // The first cut is the empty file, and the full length never occurs, so every copy really
        // is damaged.
        copies.push_back(bytes.substr(0, at));
        std::string flipped = bytes;
        // Flips a single bit that changes with the position: byte 10 gets bit 2 flipped. The
        // exclusive or guarantees a different byte.
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
        copies.push_back(flipped);
    }
    return copies;
}

// A DDS picture with its whole mip chain on every face, every block's bytes their own.
std::string ddsWithMips(const char* fourCC, uint32_t width, uint32_t height, uint32_t caps2, int faces)
{
    // Bytes per block of 4 x 4 pixels.
    const size_t blockBytes = std::string(fourCC) == "DXT5" ? 16 : 8;
    // Halves the longer side until it is 1: 13 x 6 goes 13, 6, 3, 1, which is four levels.
    uint32_t levels = 1;
    while ((std::max(width, height) >> (levels - 1)) > 1)
        ++levels;
    std::string data;
    for (int face = 0; face < faces; ++face)
        for (uint32_t level = 0; level < levels; ++level) {
            // The shorter side reaches 0 first (6 >> 3), but a level is never smaller than one
            // pixel.
            const size_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
            // Block counts round up: 13 x 6 needs 4 x 2 blocks, so 64 bytes in DXT1.
            for (size_t i = 0; i < (w + 3) / 4 * ((h + 3) / 4) * blockBytes; ++i)
                data += static_cast<char>(face * 31 + level * 7 + i);
        }
    return dds(fourCC, width, height, levels, caps2, data);
}

class DamagedFiles : public TextureFiles {};

TEST_F(DamagedFiles, PicturesAreReadWhollyOrRefusedWithAReason)
{
    const std::string rgb = "\x10\x20\x30\x11\x21\x31\x12\x22\x32"s;
    const std::string paint = tga(2, 32, 2, 1, 0x28, "\x10\x20\x30\x00\x11\x21\x31\x40"s, "id");
    uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"tool-os2.bmp", fixture("os2rgb.bmp")},
        {"tool-os2pal.bmp", fixture("os2pal.bmp")},
        {"tool-alpha.bmp", fixture("alpha-v5.bmp")},
        {"pal.bmp", bmp(8, 3, 2, {"\x00\x01\x02"s, "\x02\x01\x00"s}, "\x10\x20\x30\x00\x40\x50\x60\x00\x70\x80\x90\x00"s)},
        {"v3.bmp", bmpWith(windowsHeader(56, 32, 2, 1, 3, masks), 32, 2, {"\x01\x02\x03\x04\x05\x06\x07\x08"s})},
        {"paint.tga", paint + tgaExtensionAndFooter(paint.size(), 0)},
        {"mirrored.tga", tga(10, 24, 3, 1, 0x30, "\x02" + rgb, "")},
        {"tool.psd", fixture("layered-rgba.psd")},
        {"user.psd", psdWith(5, 3, 1, 1, psdRowTable(5, 1) + "\x02\x11\x12\x13" "\xFE\x21" "\x00\x31\xFE\x32" "\xFE\x41" "\xFE\x51"s,
                             psdResource(1006, "\x07" "Alpha 1"), psdLayers(0))},
        {"odd.dds", ddsWithMips("DXT1", 13, 6, 0, 1)},
        {"cube.dds", ddsWithMips("DXT5", 8, 8, DDS_CUBEMAP_ALL_FACES, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        tmp.write(c.name, c.bytes);
        cFileTexture whole(c.name);
        whole.preload();
        // The undamaged file has to load first, or the refusals below would prove nothing about
        // the damage.
        ASSERT_NE(whole.getFormat(), ITexture::UNDEFINED) << log.all();
        int refused = 0;
        for (const std::string& copy : damagedCopies(c.bytes)) {
            // Emptied for each copy, so the messages counted below belong to that copy alone.
            log.lines.clear();
            tmp.write(c.name, copy);
            cFileTexture texture(c.name);
            texture.preload();
            // Some damage is harmless to the structure, such as a flipped bit in a pixel, so a
            // copy may still load; then its sizes have to add up.
            if (texture.getFormat() != ITexture::UNDEFINED) {
                // What was read is all there.
                uint64_t total = 0;
                // The mip count leaves out the full-size level, hence <=: a count of 3 means
                // levels 0 to 3.
                for (int surface = 0; surface < texture.getNumSurface(); ++surface)
                    for (int level = 0; level <= texture.getNumMipMap(); ++level)
                        total += texture.surfaces[surface][level].size();
                EXPECT_EQ(total, texture.getSize());
                continue;
            }
            ++refused;
            // The failure, and before it why.
            ASSERT_EQ(log.count("File load failed! '"s + c.name + "'!"), 1) << log.all();
            // One line reports the failure, so a second is needed to carry the reason.
            ASSERT_GE(log.lines.size(), 2u) << "refused without a reason: " << log.all();
        }
        // Guards against a loop that accepts everything, the empty copy included.
        EXPECT_GT(refused, 0);
    }
}

TEST_F(DamagedFiles, WavesAreReadOrRefusedWithAReason)
{
    const std::vector<std::string> fixtures = {soundFixture("waves/pcm8.wav"), soundFixture("waves/quad16.wav"),
                                               soundFixture("waves/float.wav"), soundFixture("waves/msadpcm.wav")};
    for (const std::string& bytes : fixtures)
        for (const std::string& copy : damagedCopies(bytes)) {
            log.lines.clear();
            tmp.write("damaged.wav", copy);
            cFileWave wave;
            wave.setFileName("damaged.wav");
            wave.load();
            // Data being present is the sign of success; there is no result from load to look at.
            if (wave.getData(0)) {
                EXPECT_EQ(wave.getFormat(), cFileWave::FORMAT_WAV);
                // The float and ADPCM fixtures go through the same check as the PCM ones.
                EXPECT_TRUE(wave.getBitsPerSample() == 8 || wave.getBitsPerSample() == 16);
                // A flipped length field must not yield more data than the file has bytes.
                EXPECT_LE(static_cast<size_t>(wave.getDataSize()), copy.size());
                continue;
            }
            ASSERT_TRUE(log.contains("WAV format") && log.contains("damaged.wav")) << log.all();
        }
}

TEST_F(DamagedFiles, ProjectsAreReadOrStopWithTheLineOfTheirFault)
{
    for (const char* name : {"projects/older.xap", "projects/newer.xap"}) {
        const std::string bytes = soundFixture(name);
        // soundFixture returns an empty string for a missing file, which would produce no copies
        // and let the test pass without checking anything.
        ASSERT_FALSE(bytes.empty());
        const int lines = static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
        for (const std::string& copy : damagedCopies(bytes)) {
            log.lines.clear();
            tmp.write("damaged.xap", copy);
            cSoundBank bank;
            bank.load("damaged.xap");
            // Whatever was read is whole: every cue result has its waves.
            for (const auto& cue : bank.cues)
                if (cue->result) {
                    // Must hold even when the parser stopped halfway; cues without a result are
                    // passed over.
                    EXPECT_EQ(cue->result->waves.size(), cue->result->nTrack);
                }
            // A flipped character inside a name or a number can leave a valid project, so a copy
            // without an error is fine.
            if (!log.contains("parse error"))
                continue;
            // The parser stops at its first error, so a second message would mean it had carried
            // on.
            ASSERT_EQ(log.count("parse error"), 1) << log.all();
            const auto error = std::find_if(log.lines.begin(), log.lines.end(), [](const std::string& text) {
                return text.find("parse error") != std::string::npos;
            });
            int line = 0;
            // A return value of 1 means the message starts with this prefix and a line number was
            // read.
            ASSERT_EQ(std::sscanf(error->c_str(), "BASE WRN damaged.xap:%d parse error", &line), 1) << log.all();
            EXPECT_GE(line, 1);
            EXPECT_LE(line, lines + 1);
        }
    }
}

} // namespace
