#pragma once

#include "engine/script/IScript.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ICamera;
class ICarPhysicsComponent;
class ICursor;
class ILevel;
class IObject;
class IRenderTarget;
class IScriptComponent;
class IScriptEnvironment;
class cCindervaleCountdown;
class cCindervaleFollowCamera;
class cCindervaleGPS;
class cCindervaleMiniMap;
class cCindervalePause;
class cCindervaleProfile;

// The race's shared record: the environment record of the race loop script, registered as
// "cCindervaleLoopScriptStruct". The game class fills it when it builds a race; the HUD,
// summary, achievement, window, LAN, countdown and pause scripts fetch it by that name and
// talk to the loop through its flags. Car slot 0 is the player's car, 1 to 4 the opponents.
// Member names are the record's own, misspellings included (fakePostEffectScriptEnvironemt,
// showNextAchivement): scripts and ini files look them up by these names.
class cCindervaleLoopScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptStruct";
    static constexpr int MAX_CARS = 5;
    static constexpr int NUM_STATUS_LABEL_PER_LINE = 4;

    // Struct pointers of scripts the record only passes along (help, cut scene, summary,
    // simblock lights, achievements, LAN) are held untyped.
    struct tStruct {
        ILevel* level;
        IScriptEnvironment* lensFlareScriptEnvironment;
        cCindervaleMiniMap* minimap;
        IScript::tArray collidedObjectArray;
        IScript::tArray objectCollisionTimeArray;
        void* statusLabels[MAX_CARS][NUM_STATUS_LABEL_PER_LINE];
        IObject* statusLabelsBckObj[MAX_CARS];
        const char* playerNames[MAX_CARS];
        void* carControlScriptNativeStructs[MAX_CARS];
        int32_t carCollisionDisabled[MAX_CARS];
        int32_t activeCameraIdx;
        char activeCameraName[128];
        float reverbMax;
        IRenderTarget* view3dRenderTarget;
        IRenderTarget* mainRenderTarget;
        IRenderTarget* shadowRenderTarget;
        IRenderTarget* depthRenderTarget;
        ICamera* prevActiveCamera;
        IScriptComponent* pauseWindowScriptComponent;
        IScriptComponent* yesNoWindowScriptComponent;
        IScriptComponent* afterSummaryWindowScriptComponent;
        cCindervalePause* pauseNode;
        cCindervaleGPS* gps;
        ICarPhysicsComponent* playerCar;
        int32_t carVisible[MAX_CARS];
        int32_t playerInputComponentIndex;
        char nextRace[32];
        void* helpScreenData;
        int32_t helpScreenShown;
        void* cutSceneData;
        int32_t cutSceneStarted;
        void* summaryScreenData;
        void* simblockLightScriptData;
        void* achievementScriptData;
        void* lanGameScriptData;
        int32_t carResetTextShowedStatus;
        float showCarResetTextTimer;
        float showRaceTypeTimer;
        float fadeTimer;
        float origGlobalVolume;
        int32_t quitRace;
        int32_t restartRace;
        int32_t startRace;
        int32_t initRace;
        int32_t doPause;
        int32_t doUnPause;
        int32_t paused;
        int32_t profileUpdated;
        int32_t showAfterSummaryScreen;
        int32_t waitForAchievementShowing;
        int32_t carCameraStarted;
        float dynamicObjectUpwardForce;
        float dynamicObjectBackwardForce;
        float activeCameraMatrix[16];
        float prevActiveCameraMatrix[16];
        IScriptEnvironment* fakePostEffectScriptEnvironemt;
        IScriptEnvironment* hudEnvironment;
        IScriptEnvironment* menuScriptEnvironment;
        cCindervaleFollowCamera* playerFollowCamera;
        int32_t bestRaceMin;
        int32_t bestRaceSec;
        int32_t bestRaceMiliSec;
        float raceTimes[MAX_CARS];
        int32_t aiDistanceDecreaseFactor;
        int32_t currentAiDistanceDecreaseFactor;
        int32_t maxDistanceDecreaseFactor;
        void* dynamicObjectNativeStruct;
        uint32_t aiDistanceModifyStepSize;
        uint32_t aiDistanceModifyStepSize0;
        uint32_t aiDistanceModifyStepSize1;
        uint32_t aiDistanceModifyStepSize2;
        uint32_t aiDistanceModifyStepSize3;
        uint32_t aiDistanceModifyDistanceByStep;
        uint32_t aiDistanceModifyDistanceByStep0;
        uint32_t aiDistanceModifyDistanceByStep1;
        uint32_t aiDistanceModifyDistanceByStep2;
        uint32_t aiDistanceModifyDistanceByStep3;
        float aiDistanceModifyStepSizeMultiplier;
        float aiDistanceModifyStepSizeMultiplier0;
        float aiDistanceModifyStepSizeMultiplier1;
        float aiDistanceModifyStepSizeMultiplier2;
        float aiDistanceModifyStepSizeMultiplier3;
        float aiDistanceModifyMaxDistance;
        float aiDistanceModifyMaxDistance0;
        float aiDistanceModifyMaxDistance1;
        float aiDistanceModifyMaxDistance2;
        float aiDistanceModifyMaxDistance3;
        int32_t environmentLoaded;
        uint32_t lastHiddenCar;
        int32_t pauseFromCallback;
        int32_t raceMode;
        ICursor* cursor;
        int32_t forceReverb;
        int32_t multiPaused;
        int32_t autoReplayState;
        cCindervaleCountdown* countdown;
        int32_t perfectLap;
        int32_t prevLap;
        cCindervaleProfile* profile;
        int32_t showNextAchivement;
        int32_t splitScreenInputComponentIndex;
    };

    cCindervaleLoopScriptNativeStruct();
};
