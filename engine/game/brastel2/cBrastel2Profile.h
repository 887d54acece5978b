#pragma once

#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/common/cCastleHighScores.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The profile store of the second castle game and its file "profiles.dat", little-endian and
// packed (15 + 1032 n bytes for n players):
//
//   0        int32   record size, always 1032
//   4        uint32  n
//   8        n player records of 1032 bytes (tPlayerRecord below, offsets within a record)
//   8+1032n  int32   current player
//   12+1032n uint8   sound volume, uint8 music volume, uint8 full screen
//
// A file that ends early keeps the defaults for what it lacks. A save writes a temporary file
// and renames it over the old one, so a failed save never costs the file that was there.
class cBrastel2Profile : public IBrastel2Profile {
public:
    static constexpr int32_t RECORD_SIZE = 1032;
    static constexpr uint8_t MAX_NAME_LENGTH = 10;

    // One player, in the order and at the offsets of the file.
    struct tPlayerRecord {
        uint8_t reserved0[8];                                                           // 0
        char name[11];                                                                  // 8
        uint8_t gender;                                                                 // 19
        int32_t difficulty;                                                             // 20
        uint32_t territoryCompleted[NUM_DIFFICULTIES];                                  // 24
        uint32_t levelBestScore[NUM_DIFFICULTIES][NUM_BRASTEL2_TERRITORIES][MAX_BRASTEL2_CASTLE_PER_TERRITORY];  // 40
        uint32_t totalScore[NUM_DIFFICULTIES];                                          // 856
        int32_t lives[NUM_DIFFICULTIES];                                                // 872
        uint8_t finalWin[NUM_DIFFICULTIES];                                             // 888
        uint8_t levelPerfect[NUM_DIFFICULTIES][NUM_BRASTEL2_TERRITORIES];               // 892
        uint8_t achievementCompleted[NUM_BRASTEL2_ACHIEVEMENTS];                        // 960
        uint8_t tutorialState;                                                          // 985
        uint8_t avatar;                                                                 // 986
        uint8_t reserved1;                                                              // 987
        int32_t statInt32[NUM_BRASTEL2_INT32_STATS];                                    // 988
        float statFloat;                                                                // 1024
        uint8_t reserved2[4];                                                           // 1028
    };

    // Sound volume 100, music volume 60, full screen on, no players.
    cBrastel2Profile();

    void createProfile(const char* name, int32_t gender) override;
    void deleteProfile(uint32_t profileId) override;
    const char* getName(uint32_t profileId) override;
    uint8_t getGender() override;
    uint32_t getTotalScore() override;
    uint32_t getNumPlayers() override { return static_cast<uint32_t>(players.size()); }
    uint8_t getTutorialState() override;
    void setTutorialState(uint8_t state) override;
    int32_t getDifficulty() override;
    void setDifficulty(int32_t difficulty) override;
    bool getTerritoryCompleted(uint8_t territoryId) override;
    void setTerritoryCompleted(uint8_t territoryId) override;
    bool getLevelPerfect(uint8_t territoryId, uint8_t castleId) override;
    void setLevelPerfect(uint8_t territoryId, uint8_t castleId) override;
    uint32_t getLevelBestScore(uint8_t territoryId, uint8_t castleId) override;
    void setLevelBestScore(uint32_t score, uint8_t territoryId, uint8_t castleId) override;
    int32_t getLives() override;
    void setLives(int32_t lives) override;
    uint8_t getFinalWin() override;
    void setFinalWin() override;
    bool getAchievementCompleted(uint8_t achievementId) override;
    void setAchievementCompleted(uint8_t achievementId) override;
    void indicateAchievementProgress(uint8_t achievementId, uint32_t value, uint32_t maximum) override;
    int32_t getStatInt32Value(uint8_t statId) override;
    void setStatInt32Value(uint8_t statId, int32_t value) override;
    void increaseStatInt32Value(uint8_t statId, int32_t delta) override;
    float getStatFloatValue(uint8_t statId) override;
    void setStatFloatValue(uint8_t statId, float value) override;
    void increaseStatFloatValue(uint8_t statId, float delta) override;
    uint8_t getMusicVolume() override { return musicVolume; }
    void setMusicVolume(uint8_t volume) override;
    uint8_t getSoundVolume() override { return soundVolume; }
    void setSoundVolume(uint8_t volume) override;
    uint8_t getFullScreen() override { return fullScreen; }
    void setFullScreen(uint8_t value) override;
    int32_t getCurrentPlayer() override { return currentPlayer; }
    void setCurrentPlayer(int32_t player) override;
    uint8_t getAvatar() override;
    void setAvatar(uint8_t avatar) override;
    void load(const char* fileName) override;
    uint8_t getNumHighScoreEntries() override { return highScoreEntries.count(); }
    const char* getHighScoreEntry(uint8_t entryId, uint32_t* score) override;
    uint32_t getBestHighScore() override;
    uint8_t getNumTerritoryCastles(uint8_t territoryId) override;
    void deleteProgress(int32_t difficulty) override;

    // The whole file as save writes it.
    std::vector<uint8_t> serialize() const;
    void save();
    void rebuildHighScores();

    const tPlayerRecord* getRecord(uint32_t index) const { return index < players.size() ? &players[index] : nullptr; }

private:
    // The current record, or NULL without a current player.
    tPlayerRecord* current();
    // The current record's difficulty as an index, clamped into the arrays.
    static uint32_t difficultyIndex(const tPlayerRecord& record);
    static void applyVolume(float value, int32_t channel);
    // Reports a castle beyond the territory's castles.
    bool checkCastle(uint8_t territoryId, uint8_t castleId);
    static void readRecord(const uint8_t* at, tPlayerRecord& record);
    static void writeRecord(const tPlayerRecord& record, std::vector<uint8_t>& out);

    std::vector<tPlayerRecord> players;
    int32_t currentPlayer = 0;
    std::string dataFileName;
    bool hasDataFileName = false;
    cCastleHighScores highScoreEntries;
    uint8_t soundVolume = 100;
    uint8_t musicVolume = 60;
    uint8_t fullScreen = 1;
};

static_assert(offsetof(cBrastel2Profile::tPlayerRecord, gender) == 19);
static_assert(offsetof(cBrastel2Profile::tPlayerRecord, levelBestScore) == 40);
static_assert(offsetof(cBrastel2Profile::tPlayerRecord, levelPerfect) == 892);
static_assert(offsetof(cBrastel2Profile::tPlayerRecord, statInt32) == 988);
static_assert(sizeof(cBrastel2Profile::tPlayerRecord) == cBrastel2Profile::RECORD_SIZE);
