#pragma once

#include "engine/game/common/cCastleHighScores.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The players and settings of the first castle game and their file "profiles.dat",
// little-endian and packed (15 + 336 n bytes for n players):
//
//   0        int32   record size, always 336
//   4        uint32  n
//   8        n player records of 336 bytes (tRecord below, offsets within a record)
//   8+336n   int32   current player
//   12+336n  uint8   sound volume, uint8 music volume, uint8 full screen
//
// A file with another record size, more players than MAX_PLAYERS or fewer bytes than its count
// needs is not read at all: the object keeps its defaults and the next save writes a fresh file.
// A save writes a temporary file and renames it over the old one, so a failed save (logged)
// never costs the file that was there. Every setter saves at once.
//
// Operations on "the current profile" use its difficulty to pick the per-difficulty entry; with
// no valid current profile they answer 0 and change nothing.
class cBrastelProfile {
public:
    static constexpr uint8_t NUM_BRASTEL_TERRITORIES = 12;
    static constexpr uint8_t NUM_BRASTEL_ACHIEVEMENTS = 12;
    static constexpr uint8_t NUM_DIFFICULTIES = 4;
    static constexpr int32_t RECORD_SIZE = 336;
    static constexpr uint8_t MAX_NAME_LENGTH = 10;
    static constexpr uint8_t GENDER_MALE = 0;
    static constexpr uint8_t GENDER_FEMALE = 1;
    static constexpr uint8_t TUTORIAL_TERRITORY = 254;
    // More players than this in a file means the file is damaged.
    static constexpr uint32_t MAX_PLAYERS = 1024;
    static constexpr const char* DATA_FILE_NAME = "profiles.dat";
    static constexpr const char* TEMPORARY_SUFFIX = ".tmp";

    // One player, in the order and at the offsets of the file.
    struct tRecord {
        uint8_t reserved0[8];                                          // 0
        char name[11];                                                 // 8
        uint8_t gender;                                                // 19
        int32_t difficulty;                                            // 20
        uint32_t territoryCompleted[NUM_DIFFICULTIES];                 // 24
        int32_t bestScore[NUM_DIFFICULTIES][NUM_BRASTEL_TERRITORIES];  // 40
        int32_t totalScore[NUM_DIFFICULTIES];                          // 232
        int32_t lives[NUM_DIFFICULTIES];                               // 248
        uint8_t finalWinShown[NUM_DIFFICULTIES];                       // 264
        uint8_t perfect[NUM_DIFFICULTIES][NUM_BRASTEL_TERRITORIES];    // 268
        uint8_t achievementStatus[NUM_BRASTEL_ACHIEVEMENTS];           // 316
        uint8_t tutorialCompleted;                                     // 328
        uint8_t reserved1[7];                                          // 329
    };

    // Sound volume 100, music volume 60, full screen on, no players.
    cBrastelProfile() = default;

    // Reads DATA_FILE_NAME (once: a second load is reported), then rebuilds the high scores.
    void load(const char* fileName = DATA_FILE_NAME);
    void save();

    // ---- players ----
    // Appends a player (name cut to 10 characters; lives 5, 4, 3, 2), makes it current, saves.
    void createProfile(const char* name, uint8_t gender);
    // Out-of-range indices are reported and refused. Profile 0 becomes current.
    void deleteProfile(uint32_t index);
    // No range check, as the menu relies on: an index past the players means none is chosen.
    void setCurrentProfile(int32_t index);
    int32_t getCurrentProfile() const { return current; }
    uint32_t getNumProfiles() const { return static_cast<uint32_t>(records.size()); }
    const char* getName(uint32_t index);
    // The current record, or NULL.
    tRecord* getCurrentRecord();
    const tRecord* getRecord(uint32_t index) const { return index < records.size() ? &records[index] : nullptr; }

    static uint8_t getNumTerritoryCastles(uint8_t territory);

    // ---- the current profile ----
    bool getTerritoryCompleted(uint8_t territory);
    void setTerritoryCompleted(uint8_t territory);
    int32_t getLevelBestScores(uint8_t territory);
    // Stores the score, sums the difficulty's total, rebuilds the high scores, saves.
    void setLevelBestScore(int32_t score, uint8_t territory);
    bool getLevelPerfect(uint8_t territory, uint8_t castle);
    void setLevelPerfect(uint8_t territory, uint8_t castle);
    uint8_t getAchievementStatus(uint8_t id);
    void setAchievementStatus(uint8_t id, uint8_t value);
    int32_t getLives();
    void setLives(int32_t lives);
    int32_t getTotalScore();
    bool getFinalWinShown();
    void setFinalWinShown();
    int32_t getDifficulty();
    void setDifficulty(int32_t difficulty);
    bool getTutorialCompleted();
    void setTutorialCompleted();
    uint8_t getGender();
    void setGender(uint8_t gender);

    // ---- settings ----
    uint8_t getSoundVolume() const { return soundVolume; }
    // Clamped to 100; the sound system's effects channel gets volume / 100.
    void setSoundVolume(uint8_t volume);
    uint8_t getMusicVolume() const { return musicVolume; }
    // Clamped to 100; the music channel gets volume / 100 x 0.8.
    void setMusicVolume(uint8_t volume);
    uint8_t getFullScreen() const { return fullScreen; }
    // Saves only when the value changes.
    void setFullScreen(uint8_t value);

    // ---- high scores ----
    // Every (player, difficulty) with a total score, best first; equal scores keep player order,
    // then difficulty order.
    void rebuildHighScores();
    uint8_t getNumHighScoreEntries() const { return highScores.count(); }
    const char* getHighScoreEntry(uint8_t entry, uint32_t* score);
    // The best entry of the current player's name, 0 when none.
    uint32_t getHighestScore();

    // The file's bytes as save writes them.
    std::vector<uint8_t> serialize() const;

private:
    // The difficulty slot of the current record, or -1.
    int difficultySlot();
    static void readRecord(const uint8_t* at, tRecord& record);
    static void writeRecord(const tRecord& record, std::vector<uint8_t>& out);

    std::vector<tRecord> records;
    int32_t current = 0;
    std::string dataFileName;
    bool loaded = false;
    cCastleHighScores highScores;
    uint8_t soundVolume = 100;
    uint8_t musicVolume = 60;
    uint8_t fullScreen = 1;
};
