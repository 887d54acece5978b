/*
 * Checks how a wave file on disk becomes sample data in a cFileWave, and how a cWaveBank hands out
 * waves by name. A FileWave test builds the bytes in memory or takes them from a fixture, writes
 * them through the kernel's env.tmp, sets the name, loads, and then compares format, layout and
 * samples. Messages are read back from env.log, which gathers over the whole test. A wave takes
 * its name and its load once, so a test that needs several files makes a new wave for each.
 */
#include "engine/base/cFileWave.h"
#include "engine/base/cWaveBank.h"

#include "soundTestKernel.h"
#include "support/soundSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using soundSignals::sine;
using soundSignals::waveFile;

namespace {

class FileWave : public ::testing::Test {
protected:
    // Writes the bytes and loads them as a wave of that name.
    void load(const std::string& name, const std::string& bytes)
    {
        env.tmp.write(name, bytes);
        wave.setFileName(name.c_str());
        wave.load();
    }

    // A wave of its own, loaded from the bytes written under the name.
    std::unique_ptr<cFileWave> loaded(const std::string& name, const std::string& bytes)
    {
        env.tmp.write(name, bytes);
        auto other = std::make_unique<cFileWave>();
        other->setFileName(name.c_str());
        other->load();
        return other;
    }

    // Member order matters: the kernel is built before the wave and destroyed after it, so its log
    // and files are there for the wave's whole life.
    cSoundTestKernel env;
    cFileWave wave;
};

TEST_F(FileWave, PcmWithAFormatExtensionLoadsPastIt)
{
    const std::vector<int16_t> samples = sine(441.0, 0.01);
    // The last argument adds two bytes to the 16-byte format chunk, so the samples start at byte
    // 46 of the file instead of 44.
    load("a.wav", waveFile(samples, 2, 44100, 2));
    EXPECT_EQ(wave.getFormat(), cFileWave::FORMAT_WAV);
    EXPECT_EQ(wave.getNumChannels(), 2);
    EXPECT_EQ(wave.getSamplesPerSec(), 44100);
    EXPECT_EQ(wave.getBitsPerSample(), 16);
    ASSERT_EQ(wave.getDataSize(), static_cast<int32_t>(samples.size() * 2));
    EXPECT_EQ(std::memcmp(wave.getData(0), samples.data(), samples.size() * 2), 0);
    // Byte 46 is no multiple of 128, so a pointer straight into an aligned file buffer would fail
    // here: the samples need a start aligned on its own.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wave.getData(0)) % 128, 0u);
}

TEST_F(FileWave, PrintShowsNameFormatAndSampleLayout)
{
    load("a.wav", waveFile(sine(441.0, 0.01), 2));
    wave.print();
    EXPECT_TRUE(env.log.contains("fileName: a.wav (format: 0)"));
    EXPECT_TRUE(env.log.contains("nSamplePerSec: 44100, nBitsPerSample: 16, nChannels: 2"));
}

TEST_F(FileWave, ChunkBeforeTheDataIsPassedOver)
{
    const std::vector<int16_t> samples = sine(441.0, 0.01, 1);
    std::string list = "LIST";
    // The chunk takes 12 bytes, 8 of header and 4 of content, which moves the samples from byte 44
    // to byte 56.
    soundSignals::putU32(list, 4);
    list += "INFO";
    load("mono.wav", waveFile(samples, 1, 22050, 0, list));
    EXPECT_EQ(wave.getNumChannels(), 1);
    EXPECT_EQ(wave.getSamplesPerSec(), 22050);
    EXPECT_EQ(wave.getDataSize(), static_cast<int32_t>(samples.size() * 2));
}

TEST_F(FileWave, DataSizeBeyondTheFileTakesWhatTheFileHolds)
{
    std::string bytes = waveFile(sine(441.0, 0.01), 2);
    const uint32_t claimed = 0x7FFFFFF0;
    // Byte 40 holds the size of the data chunk when a 16-byte format and nothing else comes before
    // it. The value still fits a signed 32-bit integer, but adding the 44 bytes of header to it
    // does not, so a bounds check must not overflow either.
    std::memcpy(bytes.data() + 40, &claimed, 4);
    load("big.wav", bytes);
    EXPECT_EQ(wave.getDataSize(), static_cast<int32_t>(bytes.size() - 44));
    EXPECT_TRUE(env.log.contains("is larger than"));
}

TEST_F(FileWave, FilesItDoesNotKnowAreReported)
{
    // The second case spoils only the first four bytes; the third is cut at byte 36, after 12
    // bytes of RIFF header and 24 of format chunk, so no data chunk follows.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"music.ogg", "OggS....", "Unrecognized file format! music.ogg"},
        {"bad.wav", "RIFX" + waveFile(sine(441.0, 0.01), 2).substr(4), "Unrecognized WAV format! bad.wav"},
        {"nodata.wav", waveFile({}, 2).substr(0, 36), "Unrecognized WAV format! nodata.wav"},
    };
    for (const auto& c : cases) {
        cFileWave other;
        env.tmp.write(c.name, c.bytes);
        other.setFileName(c.name);
        other.load();
        EXPECT_TRUE(env.log.contains(c.message)) << c.name;
        EXPECT_EQ(other.getData(0), nullptr) << c.name;
        EXPECT_EQ(other.getDataSize(), 0) << c.name;
    }
}

// Files a sound editor writes, kept beside the tests.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/fixtures/waves/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(FileWave, FormatsOtherThanEightOrSixteenBitPcmAreRefusedByName)
{
    const struct {
        const char* file;
        const char* format;
    } cases[] = {
        {"pcm24.wav", "extensible, PCM, 24 bits, 1 channels"},
        {"pcm32.wav", "extensible, PCM, 32 bits, 1 channels"},
        {"float.wav", "IEEE float, 32 bits, 1 channels"},
        {"alaw.wav", "A-law, 8 bits, 1 channels"},
        {"ulaw.wav", "mu-law, 8 bits, 1 channels"},
        {"msadpcm.wav", "Microsoft ADPCM, 4 bits, 1 channels"},
        {"imaadpcm.wav", "IMA ADPCM, 4 bits, 1 channels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto other = loaded(c.file, fixture(c.file));
        EXPECT_TRUE(env.log.contains(std::string("Not supported WAV format in ") + c.file + ": " + c.format + "!"))
            << env.log.all();
        EXPECT_EQ(other->getData(0), nullptr);
        EXPECT_EQ(other->getDataSize(), 0);
        EXPECT_EQ(other->getFormat(), cFileWave::FORMAT_NONE);
    }
    // The extensible format is read by what it wraps.
    std::string wrapped = fixture("pcm24.wav");
    // The format chunk's content starts at byte 20, after 12 bytes of RIFF header and 8 of chunk
    // header, and the sub-format lies 24 bytes into it. Only the encoding changes; the bit depth
    // stays 24, as the expected message shows.
    wrapped[20 + 24] = 0x03;  // the sub-format: IEEE float
    load("wrapped.wav", wrapped);
    EXPECT_TRUE(env.log.contains("Not supported WAV format in wrapped.wav: extensible, IEEE float, 24 bits")) << env.log.all();
}

TEST_F(FileWave, EightBitAndExtensibleSixteenBitPcmLoad)
{
    const struct {
        const char* file;
        int channels, bits, dataSize;
    } cases[] = {{"pcm8.wav", 1, 8, 32}, {"quad16.wav", 4, 16, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto other = loaded(c.file, fixture(c.file));
        EXPECT_EQ(other->getFormat(), cFileWave::FORMAT_WAV);
        EXPECT_EQ(other->getNumChannels(), c.channels);
        EXPECT_EQ(other->getBitsPerSample(), c.bits);
        EXPECT_EQ(other->getSamplesPerSec(), 8000);
        EXPECT_EQ(other->getDataSize(), c.dataSize);
    }
    EXPECT_TRUE(env.log.lines.empty()) << env.log.all();
}

TEST_F(FileWave, ChunksAroundTheFormatAreWalkedByTheirSizes)
{
    const std::vector<int16_t> samples = sine(441.0, 0.01, 1);
    const std::string plain = waveFile(samples, 1, 22050);
    const std::string body = plain.substr(12);  // "fmt " onwards
    std::string junk = "JUNK";
    soundSignals::putU32(junk, 28);
    junk.append(28, '\0');
    std::string bext = "bext";
    soundSignals::putU32(bext, 5);
    bext += "odd!!";
    bext += '\0';  // the pad byte
    // A comment that holds the word "data" between the format and the samples.
    std::string list = "LIST";
    // 20 is 4 for INFO, 4 for ICMT, 4 for the inner size and 8 for the text. The text ends right
    // before the real data chunk, so a plain search for the word would stop here and read the
    // letters of the next tag as a size.
    soundSignals::putU32(list, 20);
    list += "INFOICMT";
    soundSignals::putU32(list, 8);
    list += "metadata";
    // A writer that left out the pad byte after a chunk of odd size: the sizes no longer lead
    // to "data", which is found by looking at every byte after the format.
    std::string unpadded = "note";
    // Three bytes without a pad put the next chunk at byte 47. A walk that rounds up goes to 48
    // and misses the start of its tag.
    soundSignals::putU32(unpadded, 3);
    unpadded += "abc";
    std::string riff = "RIFF";
    // The size in the RIFF header is left at 0, so the cases built on it load only if the reader
    // does not rely on that size.
    soundSignals::putU32(riff, 0);
    riff += "WAVE";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"chunks before the format", riff + junk + bext + body},
        {"a comment that says data", waveFile(samples, 1, 22050, 0, list)},
        {"both, with an 18-byte format", riff + bext + waveFile(samples, 1, 22050, 2, list).substr(12)},
        {"a chunk without its pad byte", waveFile(samples, 1, 22050, 0, unpadded)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto other = loaded("chunks.wav", c.bytes);
        EXPECT_EQ(other->getFormat(), cFileWave::FORMAT_WAV);
        EXPECT_EQ(other->getNumChannels(), 1);
        EXPECT_EQ(other->getSamplesPerSec(), 22050);
        ASSERT_EQ(other->getDataSize(), static_cast<int32_t>(samples.size() * 2));
        EXPECT_EQ(std::memcmp(other->getData(0), samples.data(), samples.size() * 2), 0);
    }
    EXPECT_TRUE(env.log.lines.empty()) << env.log.all();
}

TEST_F(FileWave, AtracBodyFollowsItsHeader)
{
    std::string bytes(64, '\0');
    bytes.replace(0, 3, "AT3");
    bytes[3] = 2;
    bytes[7] = 0x10;
    bytes[8] = 2;
    bytes += "samples!";
    // The loader prints the header's fields to standard output and not to the kernel's log, so
    // they have to be captured.
    testing::internal::CaptureStdout();
    load("a.atrac", bytes);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Header: AT3"), std::string::npos);
    EXPECT_NE(printed.find("Sample Format = 0x10"), std::string::npos);
    EXPECT_NE(printed.find("Sample Channels = 0x2"), std::string::npos);
    EXPECT_EQ(wave.getFormat(), cFileWave::FORMAT_ATRAC);
    EXPECT_EQ(wave.getSamplesPerSec(), 48000);
    EXPECT_EQ(wave.getNumChannels(), 2);
    ASSERT_EQ(wave.getDataSize(), 8);
    EXPECT_EQ(std::memcmp(wave.getData(0), "samples!", 8), 0);
}

TEST_F(FileWave, FilesShorterThanTheirHeaderAreRefused)
{
    testing::internal::CaptureStdout();
    load("short.atrac", std::string(40, 'a'));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(wave.getData(0), nullptr);
    EXPECT_EQ(wave.getFormat(), cFileWave::FORMAT_NONE);

    cFileWave vag;
    // 48 bytes are exactly the header, which is still too short: the file must be larger, with at
    // least one byte of body. The assertion is logged and the load returns, leaving the wave
    // empty.
    env.tmp.write("short.vag", std::string(48, 'v'));
    vag.setFileName("short.vag");
    vag.load();
    EXPECT_TRUE(env.log.contains("ASSERT fileSize > sizeOfVagHeader"));
    EXPECT_EQ(vag.getData(0), nullptr);
    EXPECT_EQ(vag.getFormat(), cFileWave::FORMAT_NONE);
}

TEST_F(FileWave, VagAndMp3KeepTheirBodies)
{
    load("a.vag", std::string(48, 'h') + "body");
    EXPECT_EQ(wave.getFormat(), cFileWave::FORMAT_VAG);
    ASSERT_EQ(wave.getDataSize(), 4);
    EXPECT_EQ(std::memcmp(wave.getData(0), "body", 4), 0);

    cFileWave mp3;
    // An MP3 has no header taken off: all 8 bytes count, the leading ID3 included, while the VAG
    // above loses its first 48.
    env.tmp.write("a.mp3", "ID3whole");
    mp3.setFileName("a.mp3");
    mp3.load();
    EXPECT_EQ(mp3.getFormat(), cFileWave::FORMAT_MP3);
    EXPECT_EQ(mp3.getDataSize(), 8);
}

TEST_F(FileWave, NameIsSetOnceAndLoadHappensOnce)
{
    load("a.mp3", "first");
    wave.setFileName("b.mp3");
    EXPECT_TRUE(env.log.contains("ASSERT fileName == NULL"));
    EXPECT_STREQ(wave.fileName, "a.mp3");
    env.tmp.write("a.mp3", "second!");
    // The file now holds 7 bytes, but the second load does not read it again, so the size stays
    // that of "first", 5.
    wave.load();
    EXPECT_EQ(wave.getDataSize(), 5);
}

TEST(WaveBank, SameNameGivesTheSameWave)
{
    cWaveBank bank;
    cFileWave* a = bank.getWave("a.wav");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->fileName, "a.wav");
    EXPECT_EQ(bank.getWave("a.wav"), a);
    EXPECT_EQ(bank.waves.size(), 1u);
    cFileWave* upper = bank.getWave("A.wav");
    EXPECT_NE(upper, a);

    // Removing takes the wave out of the bank without deleting it: it is the remover's. The
    // bank deletes the waves it made and still holds (the sanitizer build sees a leak or a
    // double delete).
    bank.removeWave(a);
    EXPECT_EQ(bank.waves.size(), 1u);
    EXPECT_EQ(bank.names[0], "A.wav");
    // The name is free again, so the bank makes a new wave. It owns that one, while the test has
    // to delete the removed one.
    cFileWave* again = bank.getWave("a.wav");
    EXPECT_NE(again, nullptr);
    delete a;
}

TEST(WaveBank, AddedWaveIsFoundByItsName)
{
    cWaveBank bank;
    cFileWave wave;
    bank.addWave(&wave, "effects/hit.wav");
    EXPECT_EQ(bank.getWave("effects/hit.wav"), &wave);
    // The wave is declared after the bank and so destroyed before it; taking it out first leaves
    // the bank no pointer to a dead object.
    bank.removeWave(&wave);
    EXPECT_TRUE(bank.waves.empty());
    EXPECT_EQ(bank.classId, ClassID::WAVE_BANK);
}

} // namespace
