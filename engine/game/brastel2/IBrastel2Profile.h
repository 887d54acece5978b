#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

// The saved players of the second castle game: per player the name, gender, avatar, chosen
// difficulty and, for each of the four difficulties, the progress on the map, the best score of
// every castle, the lives, the achievements and statistics; and three settings of the whole
// installation (sound and music volume, full screen). The current player is the one the game
// plays with; "without a current player" means the current index names no record. Every
// operation that changes what a player keeps saves the whole file, except the statistic
// setters.
class IBrastel2Profile : public IBase {
public:
    static constexpr uint8_t NUM_BRASTEL2_TERRITORIES = 17;
    static constexpr uint8_t MAX_BRASTEL2_CASTLE_PER_TERRITORY = 3;
    static constexpr uint8_t NUM_DIFFICULTIES = 4;
    static constexpr uint8_t NUM_BRASTEL2_ACHIEVEMENTS = 25;
    static constexpr uint8_t NUM_BRASTEL2_INT32_STATS = 9;
    static constexpr uint8_t NUM_BRASTEL2_FLOAT_STATS = 1;
    // The tutorial level's territory, which the profile never stores.
    static constexpr uint8_t TUTORIAL_TERRITORY = 254;
    static constexpr int32_t GENDER_MALE = 0;
    static constexpr int32_t GENDER_FEMALE = 1;
    enum tTutorialState : uint8_t { TUTORIAL_STATE_NONE = 0, TUTORIAL_STATE_SKIPPED = 1, TUTORIAL_STATE_DONE = 2 };
    // deleteProgress of the current player's own difficulty.
    static constexpr int32_t CURRENT_DIFFICULTY = 4;
    // getName of the current player.
    static constexpr uint32_t CURRENT_PLAYER = 0xFFFFFFFF;

    virtual void createProfile(const char* name, int32_t gender) = 0;
    virtual void deleteProfile(uint32_t profileId) = 0;
    virtual const char* getName(uint32_t profileId) = 0;
    virtual uint8_t getGender() = 0;
    virtual uint32_t getTotalScore() = 0;
    virtual uint32_t getNumPlayers() = 0;
    virtual uint8_t getTutorialState() = 0;
    virtual void setTutorialState(uint8_t state) = 0;
    virtual int32_t getDifficulty() = 0;
    virtual void setDifficulty(int32_t difficulty) = 0;
    virtual bool getTerritoryCompleted(uint8_t territoryId) = 0;
    virtual void setTerritoryCompleted(uint8_t territoryId) = 0;
    virtual bool getLevelPerfect(uint8_t territoryId, uint8_t castleId) = 0;
    virtual void setLevelPerfect(uint8_t territoryId, uint8_t castleId) = 0;
    virtual uint32_t getLevelBestScore(uint8_t territoryId, uint8_t castleId) = 0;
    // Stores the score as given: the caller decides whether it beats the old one.
    virtual void setLevelBestScore(uint32_t score, uint8_t territoryId, uint8_t castleId) = 0;
    virtual int32_t getLives() = 0;
    virtual void setLives(int32_t lives) = 0;
    virtual uint8_t getFinalWin() = 0;
    virtual void setFinalWin() = 0;
    virtual bool getAchievementCompleted(uint8_t achievementId) = 0;
    virtual void setAchievementCompleted(uint8_t achievementId) = 0;
    // The profile keeps no progress: only the id is checked.
    virtual void indicateAchievementProgress(uint8_t achievementId, uint32_t value, uint32_t maximum) = 0;
    virtual int32_t getStatInt32Value(uint8_t statId) = 0;
    virtual void setStatInt32Value(uint8_t statId, int32_t value) = 0;
    virtual void increaseStatInt32Value(uint8_t statId, int32_t delta) = 0;
    virtual float getStatFloatValue(uint8_t statId) = 0;
    virtual void setStatFloatValue(uint8_t statId, float value) = 0;
    virtual void increaseStatFloatValue(uint8_t statId, float delta) = 0;
    virtual uint8_t getMusicVolume() = 0;
    virtual void setMusicVolume(uint8_t volume) = 0;
    virtual uint8_t getSoundVolume() = 0;
    virtual void setSoundVolume(uint8_t volume) = 0;
    virtual uint8_t getFullScreen() = 0;
    virtual void setFullScreen(uint8_t fullScreen) = 0;
    virtual int32_t getCurrentPlayer() = 0;
    virtual void setCurrentPlayer(int32_t player) = 0;
    virtual uint8_t getAvatar() = 0;
    virtual void setAvatar(uint8_t avatar) = 0;
    virtual void load(const char* fileName) = 0;
    virtual uint8_t getNumHighScoreEntries() = 0;
    virtual const char* getHighScoreEntry(uint8_t entryId, uint32_t* score) = 0;
    virtual uint32_t getBestHighScore() = 0;
    virtual uint8_t getNumTerritoryCastles(uint8_t territoryId) = 0;
    virtual void deleteProgress(int32_t difficulty) = 0;
};
