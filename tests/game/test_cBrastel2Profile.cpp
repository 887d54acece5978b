// The second castle game's profile store and its file "profiles.dat": the byte layout, what a
// short or damaged file keeps, the scores and high scores, and that a failed save keeps the
// file that was there.

#include "fileWords.h"

#include "engine/game/brastel2/cBrastel2Profile.h"

#include "support/cCaptureLog.h"
#include "support/cFileSizeLimit.h"
#include "support/cLocalKernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace cBrastel2ProfileTests {

constexpr size_t RECORD = 1032;

// A record as the file holds it: the name, lives 5, 4, 3, 2 and the given difficulty.
std::string record(const char* name, int32_t difficulty = 0)
{
    std::string bytes(RECORD, '\0');
    std::memcpy(&bytes[8], name, std::min<size_t>(std::strlen(name), 11));
    bytes.replace(20, 4, word(static_cast<uint32_t>(difficulty)));
    for (uint32_t d = 0; d < 4; ++d)
        bytes.replace(872 + 4 * d, 4, word(5 - d));
    return bytes;
}

class Brastel2Profile : public ::testing::Test {
protected:
    // A profile loaded from "profiles.dat" holding these bytes (none: no file).
    cBrastel2Profile& loadFrom(const std::string* bytes)
    {
        if (bytes)
            local.tmp.write("profiles.dat", *bytes);
        profile.load("profiles.dat");
        return profile;
    }
    std::string file() const { return local.tmp.read("profiles.dat"); }

    cFileTestKernel local;
    cCaptureLog log;
    cBrastel2Profile profile;
};

TEST_F(Brastel2Profile, WithoutAFileThereAreNoPlayersAndTheFirstProfileWritesOneRecord)
{
    loadFrom(nullptr);
    EXPECT_EQ(profile.getNumPlayers(), 0u);
    EXPECT_EQ(profile.getSoundVolume(), 100);
    EXPECT_EQ(profile.getMusicVolume(), 60);
    EXPECT_EQ(profile.getFullScreen(), 1);
    EXPECT_EQ(profile.getLives(), 1);
    EXPECT_EQ(profile.getDifficulty(), 0);
    EXPECT_EQ(profile.getTotalScore(), 0u);
    EXPECT_EQ(profile.getAvatar(), 0);
    EXPECT_EQ(profile.getStatInt32Value(0), 0);
    EXPECT_FALSE(local.tmp.exists("profiles.dat"));

    profile.createProfile("Ariadne the Bold", cBrastel2Profile::GENDER_FEMALE);
    const std::string bytes = file();
    ASSERT_EQ(bytes.size(), 1047u);
    EXPECT_EQ(wordAt(bytes, 0), 1032u);
    EXPECT_EQ(wordAt(bytes, 4), 1u);
    EXPECT_EQ(std::string(&bytes[8 + 8]), "Ariadne th");   // ten characters and the end
    EXPECT_EQ(bytes[8 + 19], 1);
    for (uint32_t d = 0; d < 4; ++d)
        EXPECT_EQ(wordAt(bytes, 8 + 872 + 4 * d), 5 - d);
    EXPECT_EQ(wordAt(bytes, 8 + RECORD), 0u);                 // the new player is current
    EXPECT_EQ(static_cast<uint8_t>(bytes[12 + RECORD]), 100);
    EXPECT_EQ(static_cast<uint8_t>(bytes[13 + RECORD]), 60);
    EXPECT_EQ(static_cast<uint8_t>(bytes[14 + RECORD]), 1);
    EXPECT_EQ(profile.getLives(), 5);
    EXPECT_STREQ(profile.getName(cBrastel2Profile::CURRENT_PLAYER), "Ariadne th");
    // Nothing is left of the save's temporary file.
    EXPECT_FALSE(local.tmp.exists("profiles.dat.tmp"));
}

struct tFileCase {
    const char* what;
    std::string bytes;
    uint32_t players;
    int32_t currentPlayer;
    uint8_t sound, music, fullScreen;
};

TEST_F(Brastel2Profile, ShortAndDamagedFilesKeepWhatTheyLack)
{
    const std::string head = word(1032) + word(2) + record("Bran") + record("Cora");
    const std::string named3 = word(1032) + word(3) + record("Bran") + record("Cora");
    const tFileCase cases[] = {
        {"whole file", head + word(1) + std::string("\x32\x14\x00", 3), 2, 1, 50, 20, 0},
        {"ends after the records", head, 2, 0, 100, 60, 1},
        {"ends after the sound volume", head + word(1) + "\x32", 2, 1, 50, 60, 1},
        // Two bytes do not hold the current player: they are the two volumes.
        {"ends two bytes after the records", head + "\x07\x08", 2, 0, 7, 8, 1},
        {"four bytes holding 1032", word(1032), 0, 0, 100, 60, 1},
        {"foreign file", word(1031) + word(2) + record("Bran"), 0, 0, 100, 60, 1},
        // More players named than the file holds: only whole records count.
        {"names three players, holds two", named3, 2, 0, 100, 60, 1},
        // What follows the last whole record is read as the trailing fields.
        {"names three players, holds two and a half", named3 + record("Dara").substr(0, 500), 2, 0, 0, 0, 0},
        {"names four billion players", word(1032) + word(0xFFFFFFFF) + record("Bran"), 1, 0, 100, 60, 1},
    };
    for (const tFileCase& c : cases) {
        cFileTestKernel files;
        files.tmp.write("profiles.dat", c.bytes);
        cBrastel2Profile loaded;
        loaded.load("profiles.dat");
        EXPECT_EQ(loaded.getNumPlayers(), c.players) << c.what;
        EXPECT_EQ(loaded.getCurrentPlayer(), c.currentPlayer) << c.what;
        EXPECT_EQ(loaded.getSoundVolume(), c.sound) << c.what;
        EXPECT_EQ(loaded.getMusicVolume(), c.music) << c.what;
        EXPECT_EQ(loaded.getFullScreen(), c.fullScreen) << c.what;
    }
}

TEST_F(Brastel2Profile, NamesAreTerminatedAndAnOutOfRangeCurrentPlayerIsNoPlayer)
{
    std::string bad = record("");
    std::memset(&bad[8], 'X', 11);   // no terminator at all
    const std::string bytes = word(1032) + word(1) + bad + word(7) + "\x64\x3c\x01";
    loadFrom(&bytes);
    EXPECT_STREQ(profile.getName(0), "XXXXXXXXXX");
    EXPECT_EQ(profile.getCurrentPlayer(), 7);
    EXPECT_EQ(profile.getLives(), 1);
    EXPECT_EQ(profile.getDifficulty(), 0);
    EXPECT_STREQ(profile.getName(cBrastel2Profile::CURRENT_PLAYER), "");
    profile.setLives(9);
    profile.setLevelBestScore(100, 0, 0);
    EXPECT_EQ(profile.getLevelBestScore(0, 0), 0u);
    profile.setCurrentPlayer(-1);
    EXPECT_EQ(profile.getLives(), 1);
    profile.setCurrentPlayer(0);
    EXPECT_EQ(profile.getLives(), 5);
}

TEST_F(Brastel2Profile, BestScoresSumTheExistingCastlesOfTheCurrentDifficulty)
{
    // A stale score in castle 1 of territory 0, which has one castle only.
    std::string one = record("Bran", 1);
    one.replace(40 + 4 * (1 * 51 + 0 * 3 + 1), 4, word(777));
    one.replace(40 + 4 * (1 * 51 + 5 * 3 + 0), 4, word(1000));
    const std::string bytes = word(1032) + word(1) + one + word(0) + "\x64\x3c\x01";
    loadFrom(&bytes);
    profile.setLevelBestScore(300, 12, 2);
    EXPECT_EQ(profile.getLevelBestScore(12, 2), 300u);
    EXPECT_EQ(profile.getLevelBestScore(0, 1), 0u);   // no such castle
    EXPECT_EQ(profile.getTotalScore(), 1300u);
    const std::string saved = file();
    EXPECT_EQ(wordAt(saved, 8 + 40 + 4 * (1 * 51 + 12 * 3 + 2)), 300u);
    EXPECT_EQ(wordAt(saved, 8 + 856 + 4), 1300u);
    EXPECT_EQ(wordAt(saved, 8 + 856), 0u);
    // Only the slot of the current difficulty changed.
    EXPECT_EQ(wordAt(saved, 8 + 40 + 4 * (0 * 51 + 12 * 3 + 2)), 0u);

    log.lines.clear();
    profile.setLevelBestScore(5, 0, 1);
    profile.setLevelBestScore(5, 17, 0);
    EXPECT_TRUE(log.contains("ASSERT castleId < getNumTerritoryCastles(territoryId)")) << log.all();
    EXPECT_TRUE(log.contains("ASSERT territoryId < NUM_BRASTEL2_TERRITORIES")) << log.all();
    EXPECT_EQ(profile.getTotalScore(), 1300u);
    EXPECT_EQ(profile.getNumTerritoryCastles(254), 1);
    EXPECT_EQ(profile.getNumTerritoryCastles(12), 3);
}

TEST_F(Brastel2Profile, HighScoresAreSortedStablyAndFollowDeletedProfiles)
{
    std::string first = record("Bran"), second = record("Cora"), third = record("Bran");
    first.replace(856, 4, word(500));
    second.replace(856, 4, word(900));
    second.replace(856 + 8, 4, word(500));   // difficulty 2
    third.replace(856, 4, word(900));
    const std::string bytes = word(1032) + word(3) + first + second + third + word(0) + "\x64\x3c\x01";
    loadFrom(&bytes);
    ASSERT_EQ(profile.getNumHighScoreEntries(), 4);
    const char* names[] = {"Cora", "Bran", "Bran", "Cora"};
    const uint32_t scores[] = {900, 900, 500, 500};
    for (uint8_t i = 0; i < 4; ++i) {
        uint32_t score = 0;
        EXPECT_STREQ(profile.getHighScoreEntry(i, &score), names[i]) << int(i);
        EXPECT_EQ(score, scores[i]) << int(i);
    }
    // Either Bran sees the best of both.
    EXPECT_EQ(profile.getBestHighScore(), 900u);

    profile.deleteProfile(1);
    EXPECT_EQ(profile.getCurrentPlayer(), 0);
    EXPECT_EQ(profile.getNumHighScoreEntries(), 2);
    uint32_t score = 0;
    EXPECT_STREQ(profile.getHighScoreEntry(0, &score), "Bran");
    EXPECT_EQ(wordAt(file(), 4), 2u);

    log.lines.clear();
    profile.deleteProfile(5);
    EXPECT_EQ(profile.getNumPlayers(), 2u);
    EXPECT_TRUE(log.contains("ASSERT profileId < nPlayers")) << log.all();
}

TEST_F(Brastel2Profile, SettingsAndProgress)
{
    loadFrom(nullptr);
    profile.setSoundVolume(150);
    EXPECT_EQ(profile.getSoundVolume(), 100);
    // An unchanged full-screen flag writes nothing.
    std::filesystem::remove(local.tmp / "profiles.dat");
    profile.setFullScreen(1);
    EXPECT_FALSE(local.tmp.exists("profiles.dat"));
    profile.setFullScreen(0);
    EXPECT_EQ(static_cast<uint8_t>(file()[14]), 0);

    profile.createProfile("Bran", cBrastel2Profile::GENDER_MALE);
    profile.setDifficulty(2);
    profile.setTerritoryCompleted(3);
    profile.setLevelPerfect(12, 2);
    profile.setLives(1);
    profile.setFinalWin();
    EXPECT_TRUE(profile.getTerritoryCompleted(3));
    EXPECT_FALSE(profile.getTerritoryCompleted(17));
    EXPECT_TRUE(profile.getLevelPerfect(12, 2));
    profile.setDifficulty(1);
    profile.setLives(2);
    EXPECT_FALSE(profile.getTerritoryCompleted(3));
    profile.setDifficulty(2);

    profile.deleteProgress(cBrastel2Profile::CURRENT_DIFFICULTY);
    EXPECT_EQ(profile.getLives(), 3);
    EXPECT_FALSE(profile.getTerritoryCompleted(3));
    EXPECT_FALSE(profile.getLevelPerfect(12, 2));
    EXPECT_EQ(profile.getFinalWin(), 0);
    profile.setDifficulty(1);
    EXPECT_EQ(profile.getLives(), 2);   // other difficulties are untouched

    // Statistics wait for the next save.
    const std::string before = file();
    profile.increaseStatInt32Value(4, 3);
    profile.increaseStatFloatValue(0, 2.5f);
    EXPECT_EQ(file(), before);
    profile.setAvatar(2);
    EXPECT_EQ(wordAt(file(), 8 + 988 + 16), 3u);
    EXPECT_EQ(static_cast<uint8_t>(file()[8 + 986]), 2);
}

TEST_F(Brastel2Profile, AFailedSaveIsReportedAndKeepsThePreviousFile)
{
    loadFrom(nullptr);
    profile.createProfile("Bran", cBrastel2Profile::GENDER_MALE);
    const std::string before = file();
    // The temporary file cannot be made where a folder of its name stands.
    std::filesystem::create_directory(local.tmp / "profiles.dat.tmp");
    log.lines.clear();
    profile.createProfile("Cora", cBrastel2Profile::GENDER_FEMALE);
    EXPECT_TRUE(log.contains("Failed to save the profiles")) << log.all();
    EXPECT_EQ(file(), before);
    EXPECT_EQ(profile.getNumPlayers(), 2u);
}

// A save refused for its size (a file-size limit, as a full disk) is a failed save too: the
// profiles that were there stay, and no part of a file is left beside them. The stream holds
// the bytes until it is closed, so the refusal comes only then.
TEST_F(Brastel2Profile, ASaveRefusedForItsSizeKeepsThePreviousFileAndLeavesNoPart)
{
    loadFrom(nullptr);
    profile.createProfile("Bran", cBrastel2Profile::GENDER_MALE);
    const std::string before = file();
    log.lines.clear();
    {
        cFileSizeLimit limit(16);
        ASSERT_TRUE(limit.set);
        profile.createProfile("Cora", cBrastel2Profile::GENDER_FEMALE);
    }
    EXPECT_TRUE(log.contains("Failed to save the profiles: <profiles.dat.tmp> was not written whole (File too large).")) << log.all();
    EXPECT_EQ(file(), before);
    EXPECT_FALSE(local.tmp.exists("profiles.dat.tmp"));
}

} // namespace cBrastel2ProfileTests
