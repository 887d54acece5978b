#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>

class ICaptureArea;
class ILevel;
class ILineGeometry;
class IObject;
class IRenderTarget;
class IScriptComponent;
class ISoundInstance;
class IText;
class ITexture;
class cBrastelProfile;
struct cNearData;
struct cUvData;

// The environment block of the level rules ("brastelGameScript"): everything the rules know
// about the level being played. The game class fills its links before the script starts; the
// player, HUD, tutorial, achievement, tower, catapult and monster scripts read and write its
// members by name.
struct tBrastelGameScriptData {
    static constexpr int MAX_NUM_BRASTEL_POWERUPS = 4;
    static constexpr int NUM_TEXT_TYPES = 10;
    static constexpr int NUM_MAX_CUSTOM_TEXTS = 4;
    static constexpr int NUM_BRASTEL_STAT_TYPES = 9;
    static constexpr int NUM_BRASTEL_MAGIC_POWDERS = 100;
    // A moving text of this type shows one of the custom texts (the area points).
    static constexpr int32_t TEXT_TYPE_CUSTOM = 10;

    IScriptEnvironment* tutorialScriptEnvironment;
    IScriptEnvironment* playerControlScriptEnvironment;
    IScriptEnvironment* hudScriptEnvironment;
    IRenderTarget* mainRenderTarget;
    cBrastelProfile* profile;
    int8_t paused;
    int8_t playerHasLostALife;
    uint8_t currTerritory;
    uint8_t currCastle;
    IObject* levelEdgeLineObject;
    ILineGeometry* levelEdgeLineGeometry;
    uint32_t nCapturedLevelPixels;
    uint32_t nCapturedCastlePixels;
    ITexture* backgroundTexture;
    IObject* levelMaskObj;
    cNearData* levelMaskNearData;
    float levelMaskFlashTime;
    ITexture* whiteFlashTexture;
    cNearData* whiteFlashNearData;
    float lastCapturedAreaMin[2];
    float lastCapturedAreaMax[2];
    ICaptureArea* captureArea;
    float levelTimeRemaining;
    float levelTime;
    float timeFlashTime;
    IScriptComponent** capturableEntityScriptComponents;
    uint32_t nCapturableEntityScriptComponents;
    uint32_t nLevelPixels;
    uint32_t nCastlePixels;
    int32_t powerupTypes[MAX_NUM_BRASTEL_POWERUPS];
    IObject* powerupObjs[MAX_NUM_BRASTEL_POWERUPS];
    float powerupTimeLeft[MAX_NUM_BRASTEL_POWERUPS];
    IText* powerupTimeLeftText[MAX_NUM_BRASTEL_POWERUPS];
    float powerupAnimationTimer[MAX_NUM_BRASTEL_POWERUPS];
    float powerupPopTime;
    float powerupRadius;
    cUvData* powerupUvData[MAX_NUM_BRASTEL_POWERUPS];
    uint8_t powerupActiveFrameId[MAX_NUM_BRASTEL_POWERUPS];
    float powerupPos[MAX_NUM_BRASTEL_POWERUPS][2];
    ISoundInstance* powerupDissolveSounds[MAX_NUM_BRASTEL_POWERUPS];
    uint32_t movingTextObjIds[NUM_TEXT_TYPES];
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
    uint32_t statAmounts[NUM_BRASTEL_STAT_TYPES];
    uint32_t statPoints[NUM_BRASTEL_STAT_TYPES];
    IScriptEnvironment* achievementScriptEvironment;
    IScript::tArray unlockedAchievementQueue;
    float showAchievementTimeLeft;
    IObject* achievementUnlockedBackgroud;
    IObject* achievementUnlockedIcon;
    IObject* achievementUnlockedText;
    cUvData* achievementUnlockedIconUvData;
    cUvData* achievementUnlockedTextUvData;
    cNearData* achievementUnlockedBackgroundNearData;
    cNearData* achievementUnlockedTextNearData;
    cNearData* achievementUnlockedIconNearData;
    uint32_t numEggsLayed;
    float originalMusicVolume;
    ISoundInstance* countdownSound;
    float scoreStampFlashTimer;
    IObject* scoreStampObject;
    cNearData* scoreStampNearData;
    IObject* magicPowderObjects[NUM_BRASTEL_MAGIC_POWDERS];
    cUvData* magicPowderUvData[NUM_BRASTEL_MAGIC_POWDERS];
    float magicPowderTimer;
    float magicPowderFpsValues[NUM_BRASTEL_MAGIC_POWDERS];
    uint8_t magicPowderActiveFrameIds[NUM_BRASTEL_MAGIC_POWDERS];
    float magicPowderAnimationTimers[NUM_BRASTEL_MAGIC_POWDERS];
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
    uint8_t winTheMap;
    uint8_t powerupFrames;
    int8_t isFlashTimeIncreasing;
    uint8_t powerupWidth;
    uint8_t powerupHeight;
    uint16_t powerupTextureWidth;
    uint16_t powerupTextureHeight;
    int8_t timeStopped;
    char padding[1];
    float powerupAnimationFps;
    ILevel* level;
    ILevel* hudLevel;
    uint16_t gameAreaMin[2];
    uint16_t gameAreaMax[2];
    int8_t monsterStop;
    int8_t towerStop;
    int8_t isMagicPowderFinished;
    int8_t unpauseGameAtInit;
};

class cBrastelGameScriptNativeStruct : public NativeStruct {
public:
    cBrastelGameScriptNativeStruct();
};

// The rules of a level of the first castle game: the capture area and the level mask (whose
// alpha marks castle pixels, 0xFF, and captured pixels, 0xFE), the score with the difficulty's
// factor, the power-ups, the level timer, the moving texts and combo bonuses, the magic powder
// and white flash after a capture, the achievement announcement, winning and losing. One script
// object serves every level; all state lives in the block.
//
// Named calls (1 handled, -1 a parameter text that does not parse, 0 other names):
// "setProperty" ("%s %s"), "collectCapturableObjectScriptComponents", and the reports of the
// actors: "<kind>CapturedAtPosition" ("%f, %f"; "triggerCapturedAtPosition" "%f, %f, %d") and
// "towerDestroyedAtPosition".
class cBrastelGameScript : public IScript {
public:
    using tData = tBrastelGameScriptData;

    static constexpr float PLAYER_SPEED = 110.0f;
    static constexpr float PLAYER_FAST_SPEED = 180.0f;
    static constexpr float EDGE_Z = 60.0f;
    static constexpr float LEVEL_EDGE_Z = 85.0f;
    static constexpr float WIN_AREA_FRACTION = 0.97f;
    // The field the mask and the white flash cover: texture row 768 - y holds world row y.
    static constexpr uint32_t FIELD_WIDTH = 1024;
    static constexpr uint32_t FIELD_HEIGHT = 768;
    // Alpha values of the level mask.
    static constexpr uint8_t CASTLE_ALPHA = 0xFF;
    static constexpr uint8_t CAPTURED_ALPHA = 0xFE;
    // Longest name and value "setProperty" takes from a level file.
    static constexpr size_t PROPERTY_TEXT_LENGTH = 63;
    // Random placement gives up after this many draws (and tries again in a later frame).
    static constexpr int MAX_PLACEMENT_DRAWS = 200;
    static constexpr uint32_t NUM_CAPTURABLE_SCRIPTS = 7;
    static const char* const CAPTURABLE_SCRIPT_NAMES[NUM_CAPTURABLE_SCRIPTS];
    // Enemy codes for the achievement struct.
    enum tEnemyCode : int32_t {
        ENEMY_GREEN_DRAGON = 1,
        ENEMY_TOWER = 2,
        ENEMY_BLOOD_BAT = 3,
        ENEMY_BONE_DRAGON = 6,
        ENEMY_BLACK_DRAGON = 7,
        ENEMY_LETSARB = 8,
    };

    cBrastelGameScript();

    IScriptEnvironment* createEnvironment() override;
    void deleteEnvironment(IScriptEnvironment* environment) override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    // The block of an environment of this script, or NULL.
    static tData* dataOf(IScriptEnvironment* environment);
    // The only texture of the level object "background" (the mask), or NULL.
    static ITexture* levelMaskOf(ILevel* level);
    // Loaded, 32-bit, as wide as the white flash and at least as high as the field.
    static bool isLevelMaskUsable(ITexture* mask, uint16_t flashWidth);
    // Score factor of a difficulty (1, 1.5, 2, 3).
    static float scoreFactor(int32_t difficulty);
    // The monster type of the level-start description, or -1 for none.
    static int32_t levelStartMonster(cBrastelProfile* profile, uint8_t territory, uint8_t castle);

    // ---- cBrastelGameScriptCapture.cpp: captures, scoring, moving texts, named calls ----
    void handlePlayerCapture(tData* stmp);
    // Counts and marks the mask pixels inside the captured polygon and paints them white.
    void handleCapturedArea(tData* stmp, const glm::vec4* points, uint32_t n);
    // The points times the difficulty's factor, rounded, added to the score; answers them.
    static uint32_t addScore(tData* stmp, uint32_t points);
    void addMovingText(tData* stmp, int32_t type, float x, float y, const char* customText);
    void stepMovingTexts(tData* stmp, float dt);
    void removeMovingText(tData* stmp, int32_t index);
    void collectCapturableObjectScriptComponents(tData* stmp);
    int setProperty(IScriptEnvironment* environment, const char* parameters);
    // Adds one to the statistic and the points to it.
    static void addStatistic(tData* stmp, int type, uint32_t points);
    // Appends the code to the achievement struct's capturedEnemies.
    static void appendCapturedEnemy(tData* stmp, int32_t code);
    static bool isWon(const tData* stmp);

    // ---- cBrastelGameScriptStep.cpp: the frame, power-ups, winning and losing ----
    void stepPowerups(tData* stmp, float dt);
    void capturePowerup(tData* stmp, int slot);
    void popPowerup(tData* stmp, const glm::vec4& position);
    void stepLevelTimer(tData* stmp, float dt);
    void stepMaskFlash(tData* stmp, float dt);
    void stepMagicPowder(tData* stmp, float dt);
    void stepAchievementAnnouncement(tData* stmp, float dt);
    void playerWin(tData* stmp);
    void playerLose(tData* stmp);

private:
    // ---- cBrastelGameScript.cpp: set-up and clean-up ----
    void initLevelEdge(tData* stmp);
    void initLevelMask(tData* stmp);
    void initPowerups(tData* stmp);
    void initHudObjects(tData* stmp);
    void initMagicPowders(tData* stmp);
    void initMusic(tData* stmp);
    void getPointsFromLevelGraphs(tData* stmp);
};

class cBrastelGameScriptResource : public IScriptResource {
public:
    cBrastelGameScriptResource() : IScriptResource(new cBrastelGameScript) {}
};
