#pragma once

#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>
#include <string>
#include <vector>

class ICamera;
class cAnimatedCamera;
class ICameraContainer;
class IObject;
class IScriptComponent;
class IScriptEnvironment;
class cDependencyGraph;

// The script that runs one race from the loaded level to the player leaving it. One component
// ("cindervaleLoopScriptComponent") runs it every frame; its environment holds the race's shared
// record, "cCindervaleLoopScriptStruct". The base class is the plain race type 3; each race mode
// is a subclass that overrides the seven mode operations.
//
// The windows (pause, yes/no question, after the summary) and the tutorial's message box are
// script components running scripts of the front end: their resources come from the makers
// below, which the front end installs. Without a maker the race runs without that window.
class cCindervaleLoopScript : public IScript {
public:
    using tStruct = cCindervaleLoopScriptNativeStruct::tStruct;
    using tResourceMaker = IScriptResource* (*)();
    // A window button's call-back: it takes the loop environment.
    using tCallback = void (*)(void* loopScriptEnvironment);

    static constexpr const char* STRUCT_NAME = cCindervaleLoopScriptNativeStruct::NAME;
    static constexpr const char* WINDOW_STRUCT_NAME = "cCindervaleGameWindowScriptNativeStruct";
    static constexpr const char* SUMMARY_STRUCT_NAME = "cCindervaleSummaryScreenScriptNativeStruct";
    static constexpr const char* MESSAGE_BOX_STRUCT_NAME = "cCindervaleMessageBoxScriptNativeStruct";
    static constexpr const char* MENU_STRUCT_NAME = "cCindervaleMenuScriptNativeStruct";
    static constexpr const char* HUD_STRUCT_NAME = "cCindervaleHudScriptNativeStruct";
    static constexpr const char* CAR_STRUCT_NAME = "cCindervaleCarControlScriptNativeStruct";
    static constexpr int MAX_CARS = cCindervaleLoopScriptNativeStruct::MAX_CARS;
    static constexpr uint32_t NO_CAR = 0xFFFFFFFFu;
    static constexpr uint16_t NO_VARIABLE = 0xFFFF;
    // Seconds of each half of the restart fade.
    static constexpr float FADE_SECONDS = 2.0f;
    // The largest float: the race time of a car that fell out.
    static constexpr float FELL_OUT_TIME = 3.4028235e38f;

    // Makers of the game window and message box resources; the front end's own unless a test
    // puts others in (NULL: the race has none).
    static tResourceMaker gameWindowResourceMaker;
    static tResourceMaker messageBoxResourceMaker;
    static IScriptResource* newGameWindowResource();
    static IScriptResource* newMessageBoxResource();

    cCindervaleLoopScript();
    ~cCindervaleLoopScript() override;

    uint32_t getNumBlockers() override { return 0; }
    uint32_t getNumDependents() override { return 0; }
    uint32_t getBlocker(uint32_t index) override;
    uint32_t getDependent(uint32_t index) override;
    IScriptEnvironment* createEnvironment() override;
    void deleteEnvironment(IScriptEnvironment* environment) override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    // ---- the race-mode operations; the base class does nothing ----
    virtual void addRemainingCarsToSummary(IScriptEnvironment* environment) { (void)environment; }
    virtual void registerGameModeStruct(IScriptEnvironment* environment) { (void)environment; }
    virtual void stepGameMode(IScriptEnvironment* environment) { (void)environment; }
    virtual void initGameMode(IScriptEnvironment* environment) { (void)environment; }
    virtual void killGameMode(IScriptEnvironment* environment) { (void)environment; }
    virtual void startGameMode(IScriptEnvironment* environment) { (void)environment; }
    virtual void restartGameMode(IScriptEnvironment* environment) { (void)environment; }

    // ---- cCindervaleLoopScript.cpp: the record, visibility, cameras ----
    static tStruct* structOf(IScriptEnvironment* environment);
    void setCarVisible(tStruct* loop, uint32_t carIndex, bool visible, bool alsoMinimap);
    void setHudVisible(tStruct* loop, bool visible);
    // The HUD label record of that name, NULL when none.
    void* findHudLabel(tStruct* loop, const char* name);
    void bindCameraContainer(ICameraContainer* container);
    // Input scope 0's active component becomes the player's (split screen first).
    static void activatePlayerInput(tStruct* loop);
    // Asks the pause node to pause or resume the race (applied at its next resolve).
    static void requestPause(tStruct* loop, bool pause);
    // The HUD record through the loop's HUD environment, NULL without one.
    static void* hudOf(tStruct* loop);

    // ---- cCindervaleLoopScriptWindows.cpp: windows, call-backs, race end ----
    static void onPauseWindowResume(void* param);
    static void onPauseWindowRestartRace(void* param);
    static void onPauseWindowQuit(void* param);
    static void showPauseWindow(void* param);
    static void onRestartRace(void* param);
    static void onQuitRace(void* param);
    static void onContinueAfterSummary(void* param);
    static void onTutorialFinish(void* param);
    static void onReturnToSummary(void* param);
    static void onReturnToAwardsScreen(void* param);
    void updateProfileOnRaceEnd(IScriptEnvironment* environment);
    void initMessageBoxScript(IScriptEnvironment* environment);
    void killMessageBoxScript(IScriptEnvironment* environment);
    // The environment of a window component, NULL without one.
    static IScriptEnvironment* windowEnvironment(IScriptComponent* component);
    // Asks a question in the yes/no window: its two buttons call yes and no.
    static void askQuestion(tStruct* loop, tCallback yes, tCallback no, const char* questionFlag);

    // ---- cCindervaleLoopScriptServices.cpp: per-frame services ----
    // Every car's scoring forgets that the object was touched, so it scores again.
    static void clearTouchedMarks(tStruct* loop, IObject* object);
    void selectPlayerCamera(tStruct* loop);
    void updateCameraAndSound(tStruct* loop);
    void checkPlayerCarStucked(tStruct* loop);
    void updateCarCollisions(tStruct* loop);
    void updateAiDistances(tStruct* loop);
    void updateCollidedObjects(tStruct* loop);
    void updateFakePostEffect(tStruct* loop);

    cDependencyGraph* dependencyGraph = nullptr;
    ICameraContainer* cameraContainer = nullptr;
    std::vector<std::string> tvCameraNames;
    std::vector<ICamera*> tvCameras;
    float reverbLevel = 0.0f;
    uint16_t reverbVariableIndex[4] = {NO_VARIABLE, NO_VARIABLE, NO_VARIABLE, NO_VARIABLE};

protected:
    // ---- cCindervaleLoopScriptWindows.cpp ----
    void createGameWindows(IScriptEnvironment* environment, tStruct* loop);
    void killGameWindows(tStruct* loop);
    void stepPauseRequests(tStruct* loop);
    void stepQuitRequest(IScriptEnvironment* environment, tStruct* loop);
    void stepRestartFade(IScriptEnvironment* environment, tStruct* loop);
    void stepAchievementsAndProfile(IScriptEnvironment* environment, tStruct* loop);

private:
    void stepCutSceneAndHelp(IScriptEnvironment* environment, tStruct* loop);
    void stepAutoReplay(tStruct* loop);
    void stepIntroCamera(tStruct* loop);
    // The intro camera ("carcamera") when the level has an animated one.
    cAnimatedCamera* introCamera() const;
    void stepRaceTypeBanner(tStruct* loop);
    void stepPlayerHints(tStruct* loop);
    void stepGoneCars(tStruct* loop);
    // finishedBefore: the player's car had finished before this frame's mode step; the lap
    // that finishes the race still earns its award, the laps driven after it none.
    void stepNitroAndPerfectLap(tStruct* loop, bool finishedBefore);
};

// Holds the loop script of one race type (0 to 11); other types make none.
class cCindervaleLoopScriptResource : public IScriptResource {
public:
    explicit cCindervaleLoopScriptResource(int32_t raceType);
    // The script of a race type, NULL outside 0 to 11.
    static cCindervaleLoopScript* makeScript(int32_t raceType);
};
