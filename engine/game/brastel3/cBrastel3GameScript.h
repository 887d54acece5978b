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
class ITexture;
struct cNearData;
struct cUvData;

// The environment block of the third castle game's level rules ("brastel3GameScript"). The game
// class, the player and the level's giants, dragons, towers and catapults read it by name.
struct tBrastel3GameScriptData {
    static constexpr int NUM_BRASTEL3_MAGIC_POWDERS = 100;

    IScriptEnvironment* playerControlScriptEnvironment;
    IRenderTarget* mainRenderTarget;
    ICaptureArea* captureArea;
    ILevel* level;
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
    float levelTimeRemaining;
    float levelTime;
    float timeFlashTime;
    int8_t isFlashTimeIncreasing;
    int8_t paused;
    int8_t playerHasLostALife;
    int8_t timeStopped;
    IScriptComponent** capturableEntities;
    uint32_t nCapturableEntities;
    uint32_t nLevelPixels;
    uint32_t nCastlePixels;
    float originalMusicVolume;
    ISoundInstance* countdownSound;
    IObject* magicPowderObjects[NUM_BRASTEL3_MAGIC_POWDERS];
    cUvData* magicPowderUvData[NUM_BRASTEL3_MAGIC_POWDERS];
    float magicPowderTimer;
    float magicPowderFpsValues[NUM_BRASTEL3_MAGIC_POWDERS];
    uint8_t magicPowderActiveFrameIds[NUM_BRASTEL3_MAGIC_POWDERS];
    float magicPowderAnimationTimers[NUM_BRASTEL3_MAGIC_POWDERS];
    uint32_t nMagicPowders;
    uint16_t gameAreaMin[2];
    uint16_t gameAreaMax[2];
    uint16_t previouslyPlayedMusicId;
    int8_t winTheMap;
    int8_t isMagicPowderFinished;
};

class cBrastel3GameScriptNativeStruct : public NativeStruct {
public:
    cBrastel3GameScriptNativeStruct();
};

// The rules of a level of the third castle game: the field's outline, the pixels of the
// background picture (castle or not), each closed capture line of the player turned into
// captured territory with its flash and sparkles, the level clock and its countdown, winning
// and losing. It tells every giant, dragon, tower and catapult of the level about each capture.
// Answers "setProperty" ("%s %s": "backgroundMaterial" or a float, int32 or text member).
class cBrastel3GameScript : public IScript {
public:
    using tData = tBrastel3GameScriptData;

    static constexpr uint32_t FIELD_HEIGHT = 800;
    static constexpr float LEVEL_EDGE_Z = 85.0f;
    static constexpr float EDGE_Z = 60.0f;
    static constexpr uint32_t NUM_CAPTURABLE_SCRIPTS = 4;
    static const char* const CAPTURABLE_SCRIPT_NAMES[NUM_CAPTURABLE_SCRIPTS];

    cBrastel3GameScript();

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

    void handlePlayerCapture(tData* stmp);
    int setProperty(IScriptEnvironment* environment, const char* parameters);
    void stepLevelClock(tData* stmp, float dt);
    void playerWin(tData* stmp);
    void playerLose(tData* stmp);

private:
    void initLevelEdge(tData* stmp);
    void initBackground(tData* stmp);
    void initMagicPowders(tData* stmp);
    void collectCapturableEntities(tData* stmp);
    void initMusic(tData* stmp);
};

class cBrastel3GameScriptResource : public IScriptResource {
public:
    cBrastel3GameScriptResource() : IScriptResource(new cBrastel3GameScript) {}
};
