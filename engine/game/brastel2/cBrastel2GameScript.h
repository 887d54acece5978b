#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class IBrastel2Profile;
class ICaptureArea;
class ILevel;
class ILineGeometry;
class IObject;
class IRenderTarget;
class IScriptComponent;
class ISoundInstance;
class IText;
class cBrastel2BackgroundGeometry;
struct cNearData;
struct cUvData;

// The environment block of the level rules ("brastel2LevelScript"): everything the rules know
// about the level being played. The player, HUD, tutorial, achievement, enemy, tower and gate
// scripts and the game class read and write its members by name.
struct tBrastel2GameScriptData {
    static constexpr int MAX_NUM_BRASTEL2_POWERUPS = 4;
    static constexpr int NUM_BRASTEL2_MAGIC_POWDERS = 100;
    static constexpr int NUM_TEXT_TYPES = 17;
    static constexpr int NUM_SCORE_TYPES = 2;
    static constexpr int NUM_MAX_CUSTOM_TEXTS = 4;
    // A moving text of this type shows a custom text (the area score).
    static constexpr int32_t TEXT_TYPE_CUSTOM = 17;

    enum tPostCaptureState : uint8_t {
        POSTCAPTURE_NONE = 0,
        POSTCAPTURE_WAITING = 1,
        POSTCAPTURE_DEACTIVATING = 2,
        POSTCAPTURE_FINISHED = 3,
    };
    enum tLevelStartState : int32_t {
        LEVEL_START_WAIT_FOR_FADE_IN = 0,
        LEVEL_START_FADE_IN = 1,
        LEVEL_START_PLAYING = 2,
    };

    IScriptComponent* tutorialScriptComponent;
    IScriptEnvironment* tutorialScriptEnvironment;
    IScriptEnvironment* playerControlScriptEnvironment;
    IScriptEnvironment* hudScriptEnvironment;
    IRenderTarget* mainRenderTarget;
    IBrastel2Profile* profile;
    int8_t paused;
    int8_t playerHasLostALife;
    uint8_t currTerritory;
    uint8_t currCastle;
    IObject* levelEdgeLineObject;
    ILineGeometry* levelEdgeLineGeometry;
    float capturedLevelAreaSize;
    float totalLevelAreaSize;
    float whiteFlashTimer;
    IObject* whiteFlashObject;
    cBrastel2BackgroundGeometry* whiteFlashGeometry;
    IObject* backgroundObject;
    cBrastel2BackgroundGeometry* backgroundGeometry;
    char backgroundMaterialName[64];
    float lastCapturedAreaMin[2];
    float lastCapturedAreaMax[2];
    ICaptureArea* captureArea;
    float levelTimeRemaining;
    float levelTime;
    float timeFlashTime;
    IScriptComponent** capturableEntityScriptComponents;
    uint32_t nCapturableEntityScriptComponents;
    int32_t powerupTypes[MAX_NUM_BRASTEL2_POWERUPS];
    IObject* powerupObjs[MAX_NUM_BRASTEL2_POWERUPS];
    float powerupTimeLeft[MAX_NUM_BRASTEL2_POWERUPS];
    IText* powerupTimeLeftText[MAX_NUM_BRASTEL2_POWERUPS];
    float powerupAnimationTimer[MAX_NUM_BRASTEL2_POWERUPS];
    float powerupPopTime;
    float powerupRadius;
    cUvData* powerupUvData[MAX_NUM_BRASTEL2_POWERUPS];
    uint8_t powerupActiveFrameId[MAX_NUM_BRASTEL2_POWERUPS];
    float powerupPos[MAX_NUM_BRASTEL2_POWERUPS][2];
    ISoundInstance* powerupDissolveSounds[MAX_NUM_BRASTEL2_POWERUPS];
    uint32_t movingTextObjIds[NUM_TEXT_TYPES];
    uint32_t movingTextScoreObjIds[NUM_SCORE_TYPES];
    cUvData** movingTextScoreUvData;
    IObject** movingTextScoreObjs;
    IObject** movingTextObjs;
    IText* movingTextCustomTexts[NUM_MAX_CUSTOM_TEXTS];
    float movingTextCustomTextPositions[NUM_MAX_CUSTOM_TEXTS][3];
    int8_t* movingTextCustomTextIndices;
    uint32_t movingTextCustomTextsMask;
    int32_t* movingTextTypes;
    float* movingTextTimers;
    int32_t nMovingTexts;
    float movingTextDestination[2];
    float extraLifeTextTime;
    IObject* extraLifeTextObjs[2];
    cNearData* extraLifeNearData[2];
    cUvData* extraLifeUvData[2];
    IScriptComponent* achievementScriptComponent;
    IScript::tArray unlockedAchievementQueue;
    float showAchievementTimeLeft;
    IObject* achievementUnlockedObjects[2];
    IObject* achievementUnlockedIcon;
    cUvData* achievementUnlockedIconUvData;
    IText* achievementUnlockedText;
    float originalMusicVolume;
    ISoundInstance* countdownSound;
    float scoreStampFlashTimer;
    IObject* magicPowderObjects[NUM_BRASTEL2_MAGIC_POWDERS];
    cUvData* magicPowderUvData[NUM_BRASTEL2_MAGIC_POWDERS];
    float magicPowderTimer;
    float magicPowderFpsValues[NUM_BRASTEL2_MAGIC_POWDERS];
    uint8_t magicPowderActiveFrameIds[NUM_BRASTEL2_MAGIC_POWDERS];
    float magicPowderAnimationTimers[NUM_BRASTEL2_MAGIC_POWDERS];
    uint32_t nMagicPowders;
    glm::vec4** wallPoints;
    uint32_t* nWallPoints;
    uint32_t nWalls;
    glm::vec4** waterPoints;
    uint32_t* nWaterPoints;
    uint32_t nWaters;
    glm::vec4** swampPoints;
    uint32_t* nSwampPoints;
    uint32_t nSwamps;
    uint8_t previouslyPlayedMusicId;
    uint8_t playerWinPostCaptureState;
    uint8_t powerupFrames;
    uint8_t isFlashTimeIncreasing;
    uint8_t powerupWidth;
    uint8_t powerupHeight;
    uint16_t powerupTextureWidth;
    uint16_t powerupTextureHeight;
    uint8_t timeStopped;
    int8_t cheatWinTheMap;
    float entityPostCaptureTimer;
    float postCaptureWaitTime;
    uint32_t numActiveTowers;
    uint32_t numRemainingLevelFlags;
    uint32_t nLevelFlag;
    IScriptComponent** levelFlagScriptComponents;
    float powerupAnimationFps;
    ILevel* level;
    ILevel* hudLevel;
    uint16_t gameAreaMin[2];
    uint16_t gameAreaMax[2];
    int8_t monsterStop;
    int8_t towerStop;
    int8_t isMagicPowderFinished;
    int8_t isGlobalFadeInFinished;
    void* intermediateRender;
    void* intermediateTriangulation;
    void* intermediateCastleArea;
    int32_t levelStartState;
    float levelStartTimer;
    float levelObjectsFadeTimer;
    float levelObjectsFadeTotalTime;
    int16_t powerupMask;
    uint8_t numUnlockedPowerups;
    uint8_t difficulty;
    bool dragonsHarmed;
    bool catapultsUsed;
    int8_t isCheater;
    int8_t cheatKillEveryEnemy;
    int8_t cheatDestroyEveryTower;
};

class cBrastel2GameScriptNativeStruct : public NativeStruct {
public:
    cBrastel2GameScriptNativeStruct();
};

// The rules of a level of the second castle game: the capture area and the pictures of the
// captured and uncaptured ground, the score, the time limit, the powerups and the magic powder,
// winning and losing; the hub the other scripts of a level talk to through named calls. One
// script object serves every level; everything lives in the block.
//
// Named calls it answers (1 handled, -1 parameters that do not parse, 0 other names): the
// capture reports "<entity>CapturedAtPosition" and "<entity>DestroyedAtPosition" ("%f, %f"),
// "towerCapturedAtPosition" ("%f, %f, %u"), "triggerCapturedAtPosition" ("%f, %f, %d"),
// "collectCapturableObjectScriptComponents", "rebuildBackgroundTriangles" and "setProperty"
// ("%s %s": "backgroundMaterial" or a parameter of the block).
class cBrastel2GameScript : public IScript {
public:
    using tData = tBrastel2GameScriptData;

    // Player speeds, pixels per second.
    static constexpr float PLAYER_SPEED = 110.0f;
    static constexpr float PLAYER_FAST_SPEED = 180.0f;
    // Depths of the level rules' own objects.
    static constexpr float LEVEL_EDGE_Z = 85.0f;
    static constexpr float BACKGROUND_Z = 89.6f;
    static constexpr float WHITE_FLASH_Z = 80.0f;
    static constexpr float POWERUP_Z = 39.3f;
    static constexpr float MAGIC_POWDER_Z = 21.0f;
    static constexpr float EDGE_Z = 60.0f;
    // Share of the field that wins the level once no tower stands.
    static constexpr float WIN_AREA_FRACTION = 0.97f;
    static constexpr uint32_t NUM_CAPTURABLE_SCRIPTS = 15;
    static const char* const CAPTURABLE_SCRIPT_NAMES[NUM_CAPTURABLE_SCRIPTS];

    cBrastel2GameScript();

    IScriptEnvironment* createEnvironment() override;
    void deleteEnvironment(IScriptEnvironment* environment) override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    // The block of an environment of this script, or NULL.
    static tData* dataOf(IScriptEnvironment* environment);

    // ---- cBrastel2GameScriptCapture.cpp: captures, scoring, moving texts, named calls ----
    // The player closed a line: capture, ask the entities and flags, score.
    void handlePlayerCapture(IScriptEnvironment* environment, tData* stmp);
    // The amount times the difficulty's factor, added to the player's score; answers it.
    static uint32_t addScore(tData* stmp, uint32_t amount);
    // The area score of a captured area: its share of the field in ten thousandths.
    static uint32_t areaScore(float area, float totalArea);
    void addMovingText(tData* stmp, int32_t type, float x, float y, const char* text);
    void stepMovingTexts(tData* stmp, float dt);
    void removeMovingText(tData* stmp, int32_t index);
    // Ear clipping of a closed polygon into the geometry.
    void rebuildTriangles(const glm::vec4* points, uint32_t n, cBrastel2BackgroundGeometry* geometry);
    void collectCapturableObjectScriptComponents(tData* stmp);
    void redrawLevelEdgeLine(tData* stmp);
    int setProperty(IScriptEnvironment* environment, tData* stmp, const char* parameters);
    // The bounding box of the captured polygon into lastCapturedAreaMin and -Max.
    static void storeCapturedBox(tData* stmp);
    // A powder burst over the captured area.
    static void startMagicPowder(tData* stmp, float capturedArea);

    // ---- cBrastel2GameScriptStep.cpp: the frame, powerups, winning and losing ----
    void stepMagicPowders(tData* stmp, float dt);
    void stepLevelTime(tData* stmp, float dt);
    void stepPowerups(tData* stmp, float dt);
    void spawnPowerup(tData* stmp, const glm::vec4& position);
    void pickUpPowerup(tData* stmp, int slot);
    void stepAchievementUnlocked(tData* stmp, float dt);
    void playerLose(tData* stmp);
    void playerWin(tData* stmp, float dt);
    void checkCheats(tData* stmp);
    // No tower stands, and no flag is left or more than 97 percent are captured.
    static bool isWon(const tData* stmp);
    // The monster type the first-appearance dialog shows, or -1.
    static int32_t firstAppearanceMonster(IBrastel2Profile* profile, uint8_t territory, uint8_t castle);

private:
    // ---- cBrastel2GameScript.cpp: set-up and clean-up ----
    void initLevelObjects(tData* stmp);
    void initPowerups(tData* stmp);
    void initMagicPowders(tData* stmp);
    void initMusic(tData* stmp);
    void getPointsFromLevelGraphs(tData* stmp);
    void prepareFadeIn(tData* stmp);

    // Scratch of the triangulation: the polygon without its closing point.
    std::vector<glm::vec4> triangulationPoints;
};

class cBrastel2GameScriptResource : public IScriptResource {
public:
    cBrastel2GameScriptResource() : IScriptResource(new cBrastel2GameScript) {}
};
