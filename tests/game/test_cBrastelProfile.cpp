// The first castle game's profile store and its file "profiles.dat": the bytes after each
// change, what a short or damaged file keeps, refused indices, and that a failed save keeps the
// file that was there.

#include "fileWords.h"

#include "engine/game/brastel/cBrastelProfile.h"

#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace cBrastelProfileTests {

constexpr size_t RECORD = 336;
constexpr size_t HEADER = 8;

// A record as the file holds it: the name (its eleven bytes copied as given), lives 5, 4, 3, 2.
std::string record(const char* name)
{
    std::string bytes(RECORD, '\0');
    std::memcpy(&bytes[8], name, std::min<size_t>(std::strlen(name), 11));
    for (uint32_t d = 0; d < 4; ++d)
        bytes.replace(248 + 4 * d, 4, word(5 - d));
    return bytes;
}

// A whole file: record size, count, the records, current player, sound, music, full screen.
std::string fileOf(const std::string& records, uint32_t count, int32_t current = 0)
{
    return word(RECORD) + word(count) + records + word(static_cast<uint32_t>(current)) + std::string("\x50\x28\x00", 3);
}

class BrastelProfile : public ::testing::Test {
protected:
    cBrastelProfile& loadFrom(const std::string* bytes)
    {
        if (bytes)
            local.tmp.write("profiles.dat", *bytes);
        profile.load("profiles.dat");
        return profile;
    }
    std::string file() const { return local.tmp.read("profiles.dat"); }

    cFileTestKernel local;
    cCaptureLog log;
    cBrastelProfile profile;
};

TEST_F(BrastelProfile, EveryChangeIsSavedInTheFileLayout)
{
    loadFrom(nullptr);
    profile.createProfile("Adelheid the Bold", cBrastelProfile::GENDER_FEMALE);
    std::string bytes = file();
    ASSERT_EQ(bytes.size(), HEADER + RECORD + 7);
    EXPECT_EQ(wordAt(bytes, 0), RECORD);
    EXPECT_EQ(wordAt(bytes, 4), 1u);
    // The name is cut to ten characters and ends in its eleventh byte.
    EXPECT_EQ(std::string(&bytes[HEADER + 8], 11), std::string("Adelheid t\0", 11));
    EXPECT_EQ(static_cast<uint8_t>(bytes[HEADER + 19]), cBrastelProfile::GENDER_FEMALE);
    for (uint32_t d = 0; d < 4; ++d)
        EXPECT_EQ(wordAt(bytes, HEADER + 248 + 4 * d), 5 - d) << d;
    // Current player, then the three settings bytes (defaults 100, 60, 1).
    EXPECT_EQ(wordAt(bytes, HEADER + RECORD), 0u);
    EXPECT_EQ(bytes.substr(HEADER + RECORD + 4), std::string("\x64\x3c\x01", 3));

    // Each setter writes its field at once, at the current difficulty.
    profile.setDifficulty(2);
    profile.setTerritoryCompleted(3);
    profile.setLevelBestScore(12345, 3);
    profile.setLevelPerfect(4, 1);
    profile.setAchievementStatus(7, 1);
    profile.setFinalWinShown();
    profile.setTutorialCompleted();
    profile.setMusicVolume(250);
    bytes = file();
    EXPECT_EQ(wordAt(bytes, HEADER + 20), 2u);
    EXPECT_EQ(wordAt(bytes, HEADER + 24 + 4 * 2), 1u << 3);
    EXPECT_EQ(wordAt(bytes, HEADER + 40 + (2 * 12 + 3) * 4), 12345u);
    EXPECT_EQ(wordAt(bytes, HEADER + 232 + 4 * 2), 12345u) << "the difficulty's total";
    EXPECT_EQ(static_cast<uint8_t>(bytes[HEADER + 268 + 2 * 12 + 4]), 1u << 1);
    EXPECT_EQ(bytes[HEADER + 316 + 7], 1);
    EXPECT_EQ(bytes[HEADER + 264 + 2], 1);
    EXPECT_EQ(bytes[HEADER + 328], 1);
    EXPECT_EQ(static_cast<uint8_t>(bytes[HEADER + RECORD + 5]), 100u) << "music volume clamped";

    // A second player becomes current; deleting the first makes profile 0 current again.
    profile.createProfile("Bertram", cBrastelProfile::GENDER_MALE);
    EXPECT_EQ(wordAt(file(), 4), 2u);
    EXPECT_EQ(wordAt(file(), HEADER + 2 * RECORD), 1u);
    profile.deleteProfile(0);
    bytes = file();
    ASSERT_EQ(bytes.size(), HEADER + RECORD + 7);
    EXPECT_STREQ(&bytes[HEADER + 8], "Bertram");
    EXPECT_EQ(wordAt(bytes, HEADER + RECORD), 0u);
    EXPECT_FALSE(std::filesystem::exists(local.tmp / "profiles.dat.tmp"));
}

TEST_F(BrastelProfile, AFileThatDoesNotHoldWhatItSaysIsNotRead)
{
    const std::string two = record("Anna") + record("Bruno");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"count larger than the records", fileOf(two, 3)},
        {"cut inside a record", fileOf(two, 2).substr(0, HEADER + RECORD + 100)},
        {"cut before the settings", fileOf(two, 2).substr(0, HEADER + 2 * RECORD + 5)},
        {"count beyond any sane file", fileOf(two, 0xFFFFFFFFu)},
        {"another record size", word(1032) + fileOf(two, 2).substr(4)},
        {"shorter than its header", std::string("\x50\x01", 2)},
    };
    for (const auto& c : cases) {
        cFileTestKernel folder;
        folder.tmp.write("profiles.dat", c.bytes);
        cBrastelProfile damaged;
        damaged.load("profiles.dat");
        EXPECT_EQ(damaged.getNumProfiles(), 0u) << c.what;
        EXPECT_EQ(damaged.getSoundVolume(), 100) << c.what;
        EXPECT_EQ(damaged.getMusicVolume(), 60) << c.what;
        EXPECT_EQ(damaged.getFullScreen(), 1) << c.what;
    }
}

TEST_F(BrastelProfile, ANameWithoutItsEndIsCutAndIndicesOutOfRangeAreRefused)
{
    const std::string bytes = fileOf(record("ABCDEFGHIJKLMNOP") + record("Bruno"), 2, 7);
    loadFrom(&bytes);
    ASSERT_EQ(profile.getNumProfiles(), 2u);
    EXPECT_STREQ(profile.getName(0), "ABCDEFGHIJ");
    EXPECT_EQ(profile.getSoundVolume(), 0x50);
    // A current player past the list means none is chosen: every per-player answer is 0.
    EXPECT_EQ(profile.getCurrentRecord(), nullptr);
    EXPECT_EQ(profile.getLives(), 0);
    EXPECT_FALSE(profile.getTerritoryCompleted(0));
    profile.setTerritoryCompleted(0);
    EXPECT_EQ(wordAt(file(), HEADER + 24), 0u);

    const std::string before = file();
    profile.deleteProfile(2);
    profile.deleteProfile(0xFFFFFFFFu);
    EXPECT_EQ(profile.getNumProfiles(), 2u);
    EXPECT_EQ(file(), before);
    EXPECT_GE(log.count("ASSERT"), 2);
}

TEST_F(BrastelProfile, AFailedSaveIsLoggedAndKeepsTheFileThatWasThere)
{
    loadFrom(nullptr);
    profile.createProfile("Anna", cBrastelProfile::GENDER_MALE);
    const std::string before = file();
    // The temporary file's name is taken by a folder: the write fails.
    std::filesystem::create_directory(local.tmp / "profiles.dat.tmp");
    profile.setDifficulty(3);
    EXPECT_EQ(file(), before);
    EXPECT_GE(log.count("ERR"), 1);
}

TEST_F(BrastelProfile, HighScoresListEveryPlayersTotalsBestFirst)
{
    loadFrom(nullptr);
    profile.createProfile("Anna", cBrastelProfile::GENDER_FEMALE);
    profile.setLevelBestScore(500, 0);
    profile.setDifficulty(1);
    profile.setLevelBestScore(900, 2);
    profile.createProfile("Bruno", cBrastelProfile::GENDER_MALE);
    profile.setLevelBestScore(700, 5);
    ASSERT_EQ(profile.getNumHighScoreEntries(), 3);
    uint32_t score = 0;
    EXPECT_STREQ(profile.getHighScoreEntry(0, &score), "Anna");
    EXPECT_EQ(score, 900u);
    EXPECT_STREQ(profile.getHighScoreEntry(1, &score), "Bruno");
    EXPECT_EQ(score, 700u);
    EXPECT_STREQ(profile.getHighScoreEntry(2, &score), "Anna");
    EXPECT_EQ(score, 500u);
}

} // namespace cBrastelProfileTests
