#pragma once

#include "engine/game/common/cCastleGame.h"

#include <cstddef>
#include <cstdint>

class ICursor;
class ILevel;
class IMaterial;
class IRenderTarget;
class IScriptComponent;
class cBrastelCamera;
class cBrastelProfile;
class cBrastelWhiteFlashTexture;

// The first castle game (start-up command "initBrastel()"): a territory-capture game on a
// 1024 x 768 field over 12 territories. The one object holds what lives for the whole run
// (profile, camera, cursor, fonts, menu and menu script, the white-flash material and texture,
// hot keys) and, while a level is played, the level, the HUD level and the level, player, HUD
// and tutorial or achievement script components. The static call-backs the scheduler and the
// input system call reach the game through the one running object.
class cBrastel : public cCastleGame {
public:
    static constexpr uint16_t WIDTH = 1024;
    static constexpr uint16_t HEIGHT = 768;
    static constexpr uint16_t GAME_AREA_MIN_X = 41;
    static constexpr uint16_t GAME_AREA_MIN_Y = 145;
    static constexpr uint16_t GAME_AREA_MAX_X = 980;
    static constexpr uint16_t GAME_AREA_MAX_Y = 734;
    static constexpr uint8_t TUTORIAL_TERRITORY = 254;
    static constexpr uint8_t LAST_TERRITORY = 11;
    // The lives a new player has at the easiest difficulty.
    static constexpr int32_t NEW_PLAYER_LIVES = 5;
    static constexpr const char* HUD_LEVEL_FILE = "levels/game.kvl";
    static constexpr int NUM_SCRIPTS = 31;
    static constexpr int NUM_NATIVE_STRUCTS = 13;
    // The registered names, in registration order.
    static const char* const SCRIPT_NAMES[NUM_SCRIPTS];

    // Registers the game's scripts and native structs; everything else waits for init.
    cBrastel();
    ~cBrastel() override;

    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;
    // Safe to call twice: each step tests its object first.
    void kill() override;

    // The running game, or NULL.
    static cBrastel* getInstance();

    // ---- cBrastel.cpp: construction and registrations ----
    void registerScripts();
    void registerNativeStructs();

    // ---- cBrastelInit.cpp: what lives for the whole run ----
    void initProfile();
    void initWhiteFlash();
    void killWhiteFlash();
    void initSound();
    void preloadWaveBank();
    void registerHotkeys();
    void unregisterHotkeys();
    void initFonts();
    void initMenuScript();
    void killMenuScript();
    void initMenuSystem();
    void killMenuSystem();

    // ---- cBrastelMenu.cpp: the menu pages' data ----
    void initMenu();
    void killMenu();

    // ---- cBrastelLevel.cpp: levels and call-backs ----
    void initGame(const char* levelFile);
    void killGame();
    // Territory and castle (both from 0) of a level file name; false for a name that is no
    // "level%02d_%d.kvl" of a castle that exists. The tutorial is territory 254, castle 0.
    static bool readLevelFileName(const char* levelFile, uint8_t& territory, uint8_t& castle);
    static void gameContinueCB();
    static void popTutorialTurret();
    static void popTutorialDragon();
    static void emergeDragon();
    static void setInvulnerability(void* unused);

    cBrastelProfile* getProfile() const { return profile; }
    ILevel* getHudLevel() const { return hudLevel; }
    IScriptComponent* getMenuScriptComponent() const { return menuScriptComponent; }
    IScriptComponent* getAchievementScriptComponent() const { return achievementScriptComponent; }
    IScriptComponent* getTutorialScriptComponent() const { return tutorialScriptComponent; }
    IScriptComponent* getHudScriptComponent() const { return hudScriptComponent; }
    bool isPlayOver() override;
    cBrastelWhiteFlashTexture* getWhiteFlashTexture() const { return whiteFlashTexture; }

private:
    void initPlayerObjectAndScript();
    void initHudScript();
    void initTutorialScript();
    void initAchievementScript();
    void preloadObjects();
    // A new instance of the file in the level, with its "initPosition" (when it has one) set.
    IScriptComponent* popCopy(const char* file, const char* name, const float* position);

    IRenderTarget* viewRenderTarget = nullptr;
    IScriptComponent* menuScriptComponent = nullptr;
    IScriptComponent* achievementScriptComponent = nullptr;
    IScriptComponent* tutorialScriptComponent = nullptr;
    IScriptComponent* hudScriptComponent = nullptr;
    IMaterial* whiteFlashMaterial = nullptr;
    cBrastelWhiteFlashTexture* whiteFlashTexture = nullptr;
    cBrastelProfile* profile = nullptr;
    ILevel* hudLevel = nullptr;
    uint8_t previouslyPlayedMusicId = 0;
    bool hotkeysRegistered = false;
    bool soundStarted = false;
    bool menuInserted = false;
};
