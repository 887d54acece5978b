#pragma once

#include "engine/game/cindervale/cCindervaleAchievementScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleLimits.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

class IObject;
class cCindervaleProfile;
struct cUvData;

// Watches one race and decides which of the 30 achievements the player earned: stores their
// progress in the profile, queues every new one, shows a popup for each while the car races,
// and after the race opens the award screen (time medal, achievements, opened tracks and cars).
class cCindervaleAchievementScript : public IScript {
public:
    using tBlock = cCindervaleAchievementScriptNativeStruct::tStruct;
    static constexpr uint8_t THANK_YOU_FOR_PLAYING = 29;

    cCindervaleAchievementScript();

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tBlock* blockOf(IScriptEnvironment* environment);
    // The single way a check earns an achievement: stored as achieved, queued.
    static void unlockAchievement(tBlock* block, uint8_t id);
    static void checkThankYouForPlaying(tBlock* block);
    static void runAllChecks(tBlock* block);
    static void saveCarFinishState(tBlock* block);
    // One check by achievement id (0 to 28).
    static void runCheck(tBlock* block, uint8_t id);

    // The time trophy the award screen gives a campaign race driven in the time: 3 gold, 2 silver,
    // 1 bronze (the profile's trophy codes), 0 none. Only a time better than the player's best
    // before the race, and better than a trophy's time, earns one.
    static uint8_t earnedTimeTrophy(const tBlock* block, float raceTime);

    // The award screen.
    void showAwardScreen(tBlock* block);
    void hideAwardScreen(tBlock* block);
    bool isAwardScreenOpen(const tBlock* block) const { return block->awardsScreenIsVisible == 1; }
    IObject* getAchievementIcon(uint8_t id) const { return id < NUM_CINDERVALE_ACHIEVEMENT ? icons[id] : nullptr; }

private:
    struct tGroupEntry {
        glm::vec3 position;
        IObject* object;
    };
    static constexpr int NUM_AWARD_GROUPS = 6;

    void showNextAchievementPopup(tBlock* block);
    void loadAwardObjects(tBlock* block);
    void layoutAwardPanels(tBlock* block, bool noMedal, bool noAchievements, bool noTracks, bool noCars);
    void showMedalPanel(tBlock* block);
    void showAchievementPanel(tBlock* block);
    void showNextAchievementPair(tBlock* block);
    void showTrackPanel(tBlock* block);
    void showCarPanel(tBlock* block);
    void hidePanel(tBlock* block, int group);
    void updateAwardScreen(tBlock* block);
    void stepAwardScreen(tBlock* block);
    void calculateAwardButtonBoundingBoxes(tBlock* block);
    void showGroup(tBlock* block, int group, bool shown);

    IObject* icons[NUM_CINDERVALE_ACHIEVEMENT] = {};
    IObject* carIcons[4] = {};
    IObject* trackIcons[4] = {};
    cUvData* carUv[4] = {};
    cUvData* trackUv[4] = {};
    IObject* cups[3] = {};
    std::vector<tGroupEntry> groups[NUM_AWARD_GROUPS];
    float continueNormals[12] = {};
    float continueOffsets[4] = {};
    float restartNormals[12] = {};
    float restartOffsets[4] = {};
};

class cCindervaleAchievementScriptResource : public IScriptResource {
public:
    cCindervaleAchievementScriptResource() : IScriptResource(new cCindervaleAchievementScript) {}
};
