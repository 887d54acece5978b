#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <memory>
#include <vector>

// Everything that describes one race before it starts: level and active groups, race mode and
// environment, the local players' cars, the AI opponents, the LAN players, the cut-scene and
// animated cameras and four score switches. It only stores; texts are its own copies, handed
// out by pointer (NULL when never set), valid until replaced or the object goes. Name lists
// hold each name once (exact comparison).
class cCindervaleRaceConfig : public IBase {
public:
    static constexpr uint8_t MAX_AI_OPPONENT_NAMES = 4;
    static constexpr uint32_t AI_OPPONENT_NAME_SIZE = 32;
    // An 8-bit count bounds every list but the active groups.
    static constexpr uint32_t MAX_LIST = UINT8_MAX;
    static constexpr uint32_t MAX_ACTIVE_GROUPS = UINT16_MAX;

    cCindervaleRaceConfig() = default;

    char* getLevel() const { return level.get(); }
    char* getRaceMode() const { return raceMode.get(); }
    char* getEnvironment() const { return environment.get(); }
    char* getPlayerCarName() const { return playerCarName.get(); }
    char* getPlayerWheelName() const { return playerWheelName.get(); }
    char* getPlayerCarMaterial() const { return playerCarMaterial.get(); }
    char* getSplitScreenPlayerTwoCarName() const { return splitScreenPlayerTwoCarName.get(); }
    char* getSplitScreenPlayerTwoWheelName() const { return splitScreenPlayerTwoWheelName.get(); }
    char* getSplitScreenPlayerTwoCarMaterial() const { return splitScreenPlayerTwoCarMaterial.get(); }
    char* getAnimatedCameraToEdit() const { return animatedCameraToEdit.get(); }
    uint8_t getNAiOpponent() const { return static_cast<uint8_t>(aiOpponents.size()); }
    uint8_t getNOnlinePlayer() const { return static_cast<uint8_t>(onlinePlayers.size()); }
    uint8_t getNCutSceneCamera() const { return static_cast<uint8_t>(cutSceneCameras.size()); }
    uint8_t getNAnimatedCamera() const { return static_cast<uint8_t>(animatedCameras.size()); }
    uint16_t getNActiveGroups() const { return static_cast<uint16_t>(activeGroups.size()); }
    bool getSpeedScoreEnabled() const { return speedScoreEnabled; }
    bool getDriftScoreEnabled() const { return driftScoreEnabled; }
    bool getDraftScoreEnabled() const { return draftScoreEnabled; }
    bool getItemScoreEnabled() const { return itemScoreEnabled; }

    // The indexed getters report an index past their list and answer NULL (0 for the user id).
    char* getAiOpponentName(uint8_t idx);
    char* getAiOpponentCarName(uint8_t idx);
    char* getAiOpponentWheelName(uint8_t idx);
    char* getAiOpponentCarMaterial(uint8_t idx);
    char* getOnlinePlayerName(uint8_t idx);
    char* getOnlineCarName(uint8_t idx);
    char* getOnlineWheelName(uint8_t idx);
    char* getOnlineCarMaterial(uint8_t idx);
    uint8_t getOnlinePlayerUserID(uint8_t idx);
    char* getCutSceneCamera(uint8_t idx);
    char* getActiveGroupName(uint16_t idx);
    char* getAnimatedCameraName(uint8_t idx);
    char* getAnimatedCameraCurve(uint8_t idx);

    void setLevel(const char* text) { level.set(text); }
    void setRaceMode(const char* text) { raceMode.set(text); }
    void setEnvironment(const char* text) { environment.set(text); }
    void setPlayerCarName(const char* text) { playerCarName.set(text); }
    void setPlayerWheelName(const char* text) { playerWheelName.set(text); }
    void setPlayerCarMaterial(const char* text) { playerCarMaterial.set(text); }
    void setSplitScreenPlayerTwoCarName(const char* text) { splitScreenPlayerTwoCarName.set(text); }
    void setSplitScreenPlayerTwoWheelName(const char* text) { splitScreenPlayerTwoWheelName.set(text); }
    void setSplitScreenPlayerTwoCarMaterial(const char* text) { splitScreenPlayerTwoCarMaterial.set(text); }
    void setAnimatedCameraToEdit(const char* text) { animatedCameraToEdit.set(text); }
    void setSpeedScoreEnabled(bool enabled) { speedScoreEnabled = enabled; }
    void setDriftScoreEnabled(bool enabled) { driftScoreEnabled = enabled; }
    void setDraftScoreEnabled(bool enabled) { draftScoreEnabled = enabled; }
    void setItemScoreEnabled(bool enabled) { itemScoreEnabled = enabled; }

    // Drops every AI opponent's car, wheel and paint; n empty entries follow. Names stay.
    void setNAiOpponent(uint8_t n);
    void setAiOpponentCarName(const char* text, uint8_t idx);
    void setAiOpponentWheelName(const char* text, uint8_t idx);
    void setAiOpponentCarMaterial(const char* text, uint8_t idx);
    // Keeps 31 characters of the text.
    void setAiOpponentName(const char* text, uint8_t idx);

    // Each add appends one entry unless its name is already listed; a full list refuses it with
    // a warning.
    void addOnlinePlayer(const char* name, uint8_t userID, const char* carName, const char* wheelName,
                         const char* carMaterial);
    void addCutSceneCamera(const char* name);
    void addActiveGroup(const char* name);
    void addAnimatedCamera(const char* name, const char* curve);

private:
    // An owned copy of a text, or NULL.
    class cText {
    public:
        void set(const char* text);
        char* get() const { return text.get(); }
        bool is(const char* name) const;

    private:
        std::unique_ptr<char[]> text;
    };
    struct tAiOpponent {
        cText carName, wheelName, carMaterial;
    };
    struct tOnlinePlayer {
        cText name, carName, wheelName, carMaterial;
        uint8_t userID = 0;
    };
    struct tAnimatedCamera {
        cText name, curve;
    };

    // Whether a list of this size takes one more name; a full one is reported.
    static bool hasRoom(size_t size, size_t limit, const char* list, const char* name);

    bool speedScoreEnabled = true;
    bool driftScoreEnabled = true;
    bool draftScoreEnabled = true;
    bool itemScoreEnabled = true;
    std::vector<cText> cutSceneCameras;
    std::vector<cText> activeGroups;
    char aiOpponentNames[MAX_AI_OPPONENT_NAMES][AI_OPPONENT_NAME_SIZE] = {};
    std::vector<tAiOpponent> aiOpponents;
    std::vector<tOnlinePlayer> onlinePlayers;
    cText playerCarName, playerWheelName, playerCarMaterial;
    cText splitScreenPlayerTwoCarName, splitScreenPlayerTwoWheelName, splitScreenPlayerTwoCarMaterial;
    cText level, raceMode, environment, animatedCameraToEdit;
    std::vector<tAnimatedCamera> animatedCameras;
};
