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
class cBrastelWhiteFlashTexture;

// The third castle game (start-up command "initBrastel3()"): one level on a 1280 x 800 field,
// loaded at once, without menu or profile. The object holds the camera, cursor, white flash and,
// while the level runs, the level with its rules and player script components.
class cBrastel3 : public cCastleGame {
public:
    static constexpr uint16_t WIDTH = 1280;
    static constexpr uint16_t HEIGHT = 800;
    static constexpr uint16_t GAME_AREA_MIN_X = 138;
    static constexpr uint16_t GAME_AREA_MIN_Y = 21;
    static constexpr uint16_t GAME_AREA_MAX_X = 1261;
    static constexpr uint16_t GAME_AREA_MAX_Y = 780;
    static constexpr uint16_t WHITE_FLASH_WIDTH = 2048;
    static constexpr uint16_t WHITE_FLASH_HEIGHT = 1024;
    static constexpr const char* DEFAULT_LEVEL = "levels/level0.kvl";
    static constexpr int NUM_SCRIPTS = 6;

    // Registers the game's scripts and native structs; everything else waits for init.
    cBrastel3();
    ~cBrastel3() override;

    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;
    // Safe on a partly initialised game and when called twice.
    void kill() override;

    // The running game, or NULL.
    static cBrastel3* getInstance();

    cBrastelWhiteFlashTexture* getWhiteFlashTexture() const { return whiteFlashTexture; }

private:
    void initGame(const char* levelFile);
    void initPlayerObjectAndScript();
    void killGame();

    IMaterial* whiteFlashMaterial = nullptr;
    cBrastelWhiteFlashTexture* whiteFlashTexture = nullptr;
    bool soundStarted = false;
    bool menuInserted = false;
};
