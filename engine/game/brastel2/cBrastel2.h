#pragma once

#include "engine/game/common/cCastleGame.h"

#include <cstddef>
#include <cstdint>

class IBrastel2Profile;
class ICursor;
class IDependencyNode;
class ILevel;
class IObject;
class IRenderTarget;
class IScriptComponent;
class ITexture;
class cBrastelCamera;

// The second castle game (start-up command "initBrastel2();"): a territory-capture game on a
// 1280 x 800 field. The one object holds what lives for the whole run (profile, main render
// target, camera, cursor, top texture, menu and achievement scripts) and, while a level is
// played, the level, the HUD level and the level, player, HUD and tutorial script components.
// The static call-backs the menu, the scheduler and the input system call reach the game
// through the one running object.
class cBrastel2 : public cCastleGame {
public:
    static constexpr uint16_t WIDTH = 1280;
    static constexpr uint16_t HEIGHT = 800;
    static constexpr uint16_t GAME_AREA_MIN_X = 28;
    static constexpr uint16_t GAME_AREA_MIN_Y = 96;
    static constexpr uint16_t GAME_AREA_MAX_X = 1252;
    static constexpr uint16_t GAME_AREA_MAX_Y = 772;
    static constexpr uint8_t NUM_TERRITORIES = 17;
    static constexpr uint8_t MAX_CASTLES = 3;
    static constexpr uint8_t TUTORIAL_TERRITORY = 254;
    static constexpr const char* PROFILE_FILE = "profiles.dat";
    static constexpr const char* HUD_LEVEL_FILE = "levels/hud/hud.kvl";
    static constexpr const char* TUTORIAL_LEVEL_FILE = "levels/green/tutorial/tutorial.kvl";
    static constexpr const char* TOP_TEXTURE = "textures/Common/toptexture/top_texture.kvt";
    static constexpr const char* TOP_TEXTURE_ZOMBIE = "textures/Common/toptexture/top_texture_zombie.kvt";
    static constexpr uint16_t SCREENSHOT_KEY = 64;   // F6

    // The level file of each castle; NULL where a territory has fewer castles.
    static const char* const levelFileNamesWithPath[NUM_TERRITORIES][MAX_CASTLES];
    // The scripts and native structs the game registers by name.
    static constexpr int NUM_SCRIPTS = 53;
    static constexpr int NUM_NATIVE_STRUCTS = 33;

    // Registers the game's scripts and native structs; everything else waits for init.
    cBrastel2();
    ~cBrastel2() override;

    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;
    // Safe to call twice: each step tests its object first.
    void kill() override;

    static bool isZombieMode();
    // The running game, or NULL.
    static cBrastel2* getInstance();

    // ---- cBrastel2.cpp: construction and registrations ----
    void registerScripts();
    void registerNativeStructs();

    // ---- cBrastel2Init.cpp: what lives for the whole run ----
    void initProfile();
    void initLocalization();
    void initTopTexture(const char* textureName);
    void killTopTexture();
    void preloadWaveBank();
    void initFonts();
    void initMenuScript();
    void killMenuScript();
    void initAchievementScript();
    // The level name of "-loadLevel" on the command line (quotes dropped), or "" without one.
    static bool readLoadLevel(const char* commandLine, char* name, size_t size);

    // ---- cBrastel2Menu.cpp: the menu system and its pages ----
    void initMenuSystem();
    void killMenuSystem();
    void initMenuPages();
    void unloadMenu();
    // The script component of the menu's page or item with the id, or NULL.
    static IScriptComponent* findMenuItem(const char* id);
    // The menu runs the sequence ("runSequence"); nothing without a menu.
    static void runMenuSequence(const char* sequence);

    // ---- cBrastel2Level.cpp: levels and call-backs ----
    void initGame(const char* levelFile);
    void killGame();
    // Finds the territory and castle of a level file; false when it is in no table entry.
    static bool findLevel(const char* levelFile, uint8_t& territory, uint8_t& castle);
    static void gameContinueCB();
    static void popTutorialDragon();
    static void switchZombieMode();
    static void zombieModeKeyCB(void* argument);
    static void activateInGameCheat(const char* cheatName);
    static void unlockEverything();
    static void setInvulnerability();

    IBrastel2Profile* getProfile() const { return profile; }
    IScriptComponent* getHudScriptComponent() const { return hudScriptComponent; }
    bool isPlayOver() override;
    IScriptComponent* getMenuScriptComponent() const { return menuScriptComponent; }
    IScriptComponent* getAchievementScriptComponent() const { return achievementScriptComponent; }
    ILevel* getHudLevel() const { return hudLevel; }

private:
    void initPlayerObjectAndScript();
    void initHudScript();
    void initTutorialScript();
    void preloadLevelObjects(uint8_t territory);
    void setZombieMode(bool on);

    IRenderTarget* viewRenderTarget = nullptr;
    IDependencyNode* topTextureDisplay = nullptr;
    ITexture* topTexture = nullptr;
    IScriptComponent* menuScriptComponent = nullptr;
    IScriptComponent* achievementScriptComponent = nullptr;
    IScriptComponent* tutorialScriptComponent = nullptr;
    IScriptComponent* hudScriptComponent = nullptr;
    IBrastel2Profile* profile = nullptr;
    ILevel* hudLevel = nullptr;
    uint8_t previouslyPlayedMusicId = 0;
    uint8_t zombieMode = 0;
};
