#pragma once

#include "engine/game/cindervale/cindervaleLimits.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The racing game's player profiles: five slots, each with campaign, car, paint and achievement
// progress, key bindings, volumes and a few interface flags, plus eight game-wide video
// settings. The whole set is one file, "profiles.dat", written again after every change that
// saves:
//
//   offset  size         field
//   0       4            int32 record size, always 864
//   4       4            int32 active profile
//   8       8            the eight option bytes
//   16      4            int32 number of records, always 5
//   20      864 x 5      the records, in slot order (layout at tProfile)
//
// Little-endian, packed. A file of any other size or header is damaged: its bytes are kept beside
// it as "profiles.dat.damaged" (the log says so, and the menu once it shows), and then the mended
// set is written in its place. Behind this game's header the records that read whole are kept (a
// file cut short loses only the slots it cut); the others, or all five where the header is not
// this game's, start afresh. Ids beyond their limits are reported and change nothing.
class cCindervaleProfile {
public:
    static constexpr uint8_t NUM_CONTROL_KEY = 10;
    static constexpr int32_t RECORD_SIZE = 864;
    static constexpr size_t HEADER_SIZE = 20;
    static constexpr size_t FILE_SIZE = HEADER_SIZE + RECORD_SIZE * MAX_CINDERVALE_PROFILE;
    static constexpr uint8_t NUM_OPTIONS = 8;
    static constexpr size_t CONTROLLER_NAME_SIZE = 128;
    // getProfileName's id for the active slot.
    static constexpr uint8_t ACTIVE = 255;
    static const uint16_t DEFAULT_CONTROL_KEYS[NUM_CONTROL_KEY];
    static const uint8_t DEFAULT_OPTIONS[NUM_OPTIONS];

    struct tRaceRecord {
        float bestTime;
        uint8_t bestPosition;
        uint8_t trophy;
        // 1 unlock message shown, 2 used, 4 completed.
        uint8_t flags;
        // 255 none pending; otherwise counts down by one per completed race.
        uint8_t timeTrophyCounter;
    };
    struct tCarRecord {
        uint8_t paintFlags[NUM_CINDERVALE_PAINTS_PER_CAR];
        uint8_t paintSeen[NUM_CINDERVALE_PAINTS_PER_CAR];
        uint8_t carSeen;
        uint8_t flags;
        uint8_t numUnlockedPaint;
    };
    // One slot, in the order and at the offsets of the file (864 bytes).
    struct tProfile {
        uint8_t reserved[8];
        int32_t achievementStatus[NUM_CINDERVALE_ACHIEVEMENT];
        tRaceRecord races[NUM_CAMPAIGN_RACES];
        tCarRecord cars[NUM_CINDERVALE_CARS];
        char name[MAX_CINDERVALE_PROFILENAME_LENGTH + 1];
        uint16_t controlKeys[NUM_CONTROL_KEY];
        uint8_t raceModeTutorialShown[12];
        uint8_t carUnlockedByCheat[NUM_CINDERVALE_CARS];
        uint8_t raceUnlockedByCheat[NUM_CAMPAIGN_RACES];
        uint8_t currentCar;
        uint8_t raceCamera;
        uint8_t effectsVolume;
        uint8_t musicVolume;
        char controllerName[CONTROLLER_NAME_SIZE];
        uint8_t currentPaint;
        uint8_t campaignEndingShown;
        uint8_t lastCampaignMap;
        uint8_t optionsChangedRestart;
        uint8_t reserved2[2];
        uint8_t speedMatchHintCount;
        uint8_t reserved3[2];
    };

    cCindervaleProfile();
    ~cCindervaleProfile();

    // ---- life cycle and slots ----
    // Reads "profiles.dat" from the working folder.
    void load();
    // False when the file could not be written (logged; the old file stays).
    bool save();
    void setProfileDefaults(uint8_t id);
    void createProfile(uint8_t profileId, const char* name);
    void deleteProfile(uint8_t profileId);
    void setActiveProfile(uint8_t profileId);
    void applyActiveProfile();
    int32_t getActiveProfile() const { return activeProfile; }
    // NULL for an id past the slots.
    const char* getProfileName(uint8_t profileId);
    int32_t getCompletion(uint8_t profileId);

    // ---- settings of the active record ----
    void setVolumes(uint8_t effects, uint8_t music);
    void getVolumes(uint8_t* effects, uint8_t* music);
    void setCurrentCar(uint8_t car, uint8_t paint);
    uint8_t getCurrentCar();
    uint8_t getCurrentPaint();
    void setControllerName(const char* name);
    const char* getControllerName();
    void setControlKey(uint8_t key, uint16_t code);
    uint16_t getControlKey(uint8_t key);
    void setRaceCamera(uint8_t camera);
    uint8_t getRaceCamera();
    void setAchievementStatus(uint8_t achiID, int32_t value);
    int32_t getAchievementStatus(uint8_t achiID);

    // ---- race, car and paint progress of the active record ----
    uint8_t getCampaignRaceCompleted(uint8_t id);
    void setCampaignRaceCompleted(uint8_t id);
    uint8_t getCampaignRaceUsed(uint8_t id);
    void setCampaignRaceUsed(uint8_t id);
    uint8_t getCampaignRaceUnlockedMessageShown(uint8_t id);
    void setCampaignRaceUnlockedMessageShown(uint8_t id);
    uint8_t getCampaignRaceTrophy(uint8_t id);
    // Gold (3), as the developers' unlock-everything key gives it.
    void setCampaignRaceTrophy(uint8_t id);
    // A race's time trophy earned: kept when better than the stored one (1 bronze to 3 gold).
    void keepCampaignRaceTrophy(uint8_t id, uint8_t trophy);
    uint8_t getCampaignRaceBestPosition(uint8_t id);
    void setCampaignRaceBestPosition(uint8_t id, uint8_t position);
    float getCampaignRaceBestTime(uint8_t id);
    void setCampaignRaceBestTime(uint8_t id, float time, float trophyTime);
    uint8_t getCarUsed(uint8_t carId);
    void setCarUsed(uint8_t carId);
    uint8_t getCarUnlockedMessageShown(uint8_t carId);
    void setCarUnlockedMessageShown(uint8_t carId);
    uint8_t getCarNumUnlockedPaint(uint8_t carId);
    void setCarNumUnlockedPaint(uint8_t carId, uint8_t n);
    void increaseCarNumUnlockedPaint(uint8_t carId);
    uint8_t getCarPaintUsed(uint8_t carId, uint8_t paintId);
    void setCarPaintUsed(uint8_t carId, uint8_t paintId);
    uint8_t getCarSeen(uint8_t carId);
    void setCarSeen(uint8_t carId);
    uint8_t getPaintSeen(uint8_t carId, uint8_t paintId);
    void setPaintSeen(uint8_t carId, uint8_t paintId);
    uint8_t getCarUnlockedByCheat(uint8_t carId);
    void setCarUnlockedByCheat(uint8_t carId);
    uint8_t getRaceUnlockedByCheat(uint8_t id);
    void setRaceUnlockedByCheat(uint8_t id);
    uint8_t getRaceModeTutorialShown(uint8_t type);
    void setRaceModeTutorialShown(uint8_t type);
    uint8_t getSpeedMatchHintCount();
    void increaseSpeedMatchHintCount();
    uint8_t getLastCampaignMap();
    void setLastCampaignMap(uint8_t map);
    uint8_t getCampaignEndingShown();
    void setCampaignEndingShown();
    uint8_t takeOptionsChangedRestart();
    void setOptionsChangedRestart();

    // ---- the game-wide video settings ----
    uint8_t getVideoResolution() const { return options[0]; }
    uint8_t getVideoMotionBlur() const { return options[1]; }
    uint8_t getVideoDOF() const { return options[2]; }
    uint8_t getVideoShadowDetail() const { return options[3]; }
    uint8_t getVideoReflectionDetail() const { return options[4]; }
    uint8_t getVideoParticleDetail() const { return options[5]; }
    uint8_t getVideoDrawDistance() const { return options[6]; }
    uint8_t getPerformanceTestDone() const { return options[7]; }
    void setVideoResolution(uint8_t value) { setOption(0, value); }
    void setVideoMotionBlur(uint8_t value) { setOption(1, value); }
    void setVideoDOF(uint8_t value) { setOption(2, value); }
    void setVideoShadowDetail(uint8_t value) { setOption(3, value); }
    void setVideoReflectionDetail(uint8_t value) { setOption(4, value); }
    void setVideoParticleDetail(uint8_t value) { setOption(5, value); }
    void setVideoDrawDistance(uint8_t value) { setOption(6, value); }
    void setPerformanceTestDone() { setOption(7, 1); }

    // The file as save writes it.
    std::vector<uint8_t> image() const;
    // The records of a file as save writes it, or of one cut short or run on: answers how many
    // records read whole (the slots after them get the defaults), or -1 (nothing changed) for
    // bytes without this game's header.
    int readImage(const std::vector<uint8_t>& bytes);

    // The active record; slot 0 when the stored index is out of range.
    tProfile& active();

    const char* filename = nullptr;
    // Where the last load kept a damaged file ("profiles.dat.damaged"), until the menu has told
    // the player; empty otherwise.
    std::string damagedCopy;
    // Whether a save failed since the last one that succeeded, and the player has not been told
    // yet: answers true once for such a failure (the menu then says so).
    bool takeSaveFailure();
    std::vector<tProfile> profiles;
    int32_t nProfile = MAX_CINDERVALE_PROFILE;
    uint8_t options[NUM_OPTIONS] = {};
    int32_t activeProfile = 0;

private:
    // The bytes of a damaged file beside it, of whose records `whole` were read; false when they
    // cannot be written there (logged).
    bool keepDamagedFile(const std::vector<uint8_t>& bytes, int whole);
    // While the load leaves a damaged file that it could not keep as it is.
    bool savesHeld = false;
    // The last save failed (the changes are in memory only), and whether the player was told.
    bool unsaved = false;
    bool unsavedTold = false;
    void setOption(uint8_t index, uint8_t value);
    // Report ids past their limits with the text given.
    static bool validRace(uint8_t id);
    static bool validCar(uint8_t carId);
};
