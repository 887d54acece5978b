#pragma once

#include "engine/game/IGame.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ICamera;
class ICameraContainer;
class ICameraListener;
class IConfigResource;
class ICursor;
class IDisplay;
class IInputComponent;
class ILevel;
class IMaterial;
class IRenderTarget;
class IScript;
class IScriptComponent;
class IScriptEnvironment;
class IScriptResource;
class ISunObject;
class ITexture;
class NativeStruct;
class IObject;
class cCameraBase;
class cCameraSunCascaded_v2;
class cCindervaleGPS;
class cCindervaleHudLoader;
class cCindervaleRaceConfig;
class cCindervaleSplitScreenCarControlScriptInputComponent;
class cCindervaleMenuScript;
struct tCindervaleMenuScriptData;
class cCindervaleMiniMap;
class cCindervaleProfile;
class cCubemapCamera;
class cDependencyGraph;
class cGraph;
class IGeometry;
class cKvoCarLoader;
class cMenuCamera;
class cOptions;
class cTextureLoader;
class cVolumeTextureLoader;

// The racing game (start-up command "initCindervale"), window "Torvex". The one object owns what
// lives for the whole run: render targets and the screen composition, the free camera and the
// camera container, the profile, the options and the menu script; while a race runs, the race
// configuration, the cars and the race scripts. Hot-key call-backs and scripts reach it through
// the global `cindervale`.
class cCindervale : public IGame {
public:
    // The car record that car construction builds and car teardown frees.
    struct tCarData;

    static constexpr uint8_t NUM_RACE_MODES = 12;
    static constexpr uint8_t NUM_NATIVE_STRUCTS = 33;
    static constexpr uint8_t NUM_SHADOW_SPLITS = 3;
    static constexpr uint8_t RENDER_TARGET_LIST_SIZE = 20;
    static constexpr uint8_t NONE = 0xFF;
    static constexpr const char* PROFILE_FILE = "profiles.dat";

    // A native struct the game registers: its name and its maker (every row has one; a row
    // without one would be reported and left out).
    struct tNativeStructRow {
        const char* name;
        NativeStruct* (*make)();
    };
    static const tNativeStructRow NATIVE_STRUCTS[NUM_NATIVE_STRUCTS];

    cCindervale();
    ~cCindervale() override;

    void init(const char* commandText, IPerspective* perspective, IWindowComponent* view) override;
    // Safe to call twice: each step tests its object first.
    void kill() override;

    // ---- cCindervale.cpp: construction, init and kill ----
    void registerNativeStructs();
    void installFactories();
    void applyProfileOptions();
    void initFreeCamera();
    void releaseFreeCamera();
    // Key bindings (cCindervaleKeys.cpp), the race (cCindervaleRace.cpp, cCindervaleRaceEnd.cpp)
    // and the cursor.
    void initKeyBindings();
    void unregisterKeyBindings();
    void initRace(int32_t raceStart);
    void killRace(int32_t argument);
    void initCursor();
    void killCursor();

    // ---- cCindervaleWiring.cpp: kernel, window, physics and network wiring ----
    void initWindowAndSolver();
    void initPhysicsGroups();
    void linkNetworkNodes();
    void unlinkNetworkNodes();
    void addIntermediateRenders();
    void killRenderTargets();
    void killMiniMapObjects();
    void linkGraphAfterStart();
    void unlinkGraphAtKill();

    // ---- cCindervaleRenderTargets.cpp: render targets and screen composition ----
    void initRenderTargets();
    void initShadowMode();
    void fillRenderTargetList();
    void echoRenderTargets();
    // The split-screen targets, the shadow splits, the second cube target and the second sun
    // camera, which the kill of the main targets leaves.
    void killSplitScreenAndShadowTargets();

    // ---- cCindervaleShaders.cpp: shader variants and car materials ----
    void initShaders();
    void initCarRenderLayers();
    static void setDraftingLineColours(const char* carName, uint8_t paint);

    // ---- cCindervaleCars.cpp: the cars of a race ----
    // Builds one complete car (physics car, control, AI, cameras, effects, replay entries) and
    // appends its record to `cars`. inputComponentOut may be NULL.
    tCarData* createCar(const char* carName, const char* wheelName, uint8_t isAi, cDependencyGraph* graph,
                        IInputComponent** inputComponentOut, uint8_t isOnline, ILevel* level, uint8_t attachCarCamera);
    // Takes apart a car that createCar built and frees its record.
    void destroyCar(tCarData* carData, ILevel* level);
    // The root and, depth first in child order, its descendants whose name contains the text,
    // appended to the heap list (the caller frees it with std::free).
    static void findAllObjectsByName(IObject* root, const char* name, uint32_t* count, IObject*** list);
    // The cars by kind, in the order that fixes their indices.
    void initPlayerCar();
    void initSplitScreenPlayerCar();
    void buildSplitScreenPlayerCar();
    // Split screen: both halves show the shared camera (a cut scene's), or with none each half
    // its own player's chase camera.
    void aimSplitScreenHalves(ICamera* shared);
    void initAiCars();
    void initOnlineCars();
    void createAllCars();
    // Empties the drafting-line geometry cache (race start and end, menu end).
    void clearDraftingPivotCache();

    // ---- cCindervaleAiPath.cpp: the AI path, checkpoints and start points ----
    // The race tracker and its map for the loaded race level.
    void initAiGraph();
    // Rewires the graph into a one-way ring in the race direction. startPosition holds x, y, z;
    // startRotation three rows of four floats.
    static void correctAiPathDirection(cGraph* graph, const float* startPosition, const float* startRotation);
    // Position (4 floats) and rotation (three rows of four floats) of start point n.
    void getStartPoint(uint8_t n, float* position, float* rotation);

    // ---- cCindervaleMenuScriptSetUp.cpp: the menu script component ----
    void initMenuScript();
    void killMenuScript();
    // The menu updater's component, after the timer and the menu camera every frame.
    void initMenuUpdaterScript();
    void killMenuUpdaterScript();

    // ---- cCindervaleRaceConfigSetUp.cpp: the race configuration from the menu's choices ----
    void createRaceConfig();
    void loadRaceConfig(const char* path);
    void initFreePlayRaceConfigResource(const char* path);
    void initLanGameRaceConfigResource(const char* path);
    // The race type of a race file's mode name (3 when no name matches).
    static int32_t raceTypeOfMode(const char* mode);

    // ---- cCindervaleLanGame.cpp: the LAN race's script and network members ----
    void initLanGame();
    void unregisterLanGameMembers();
    // The user id of each car of a LAN race (car 0 the local player, then the AI cars, then the
    // online players of the race configuration), by car index. Entries no car takes stay as the
    // server fills them.
    // Without the menu's lobby the AI cars take the ids after the humans in the race.
    static void fillLanPlayerUserIds(uint8_t ids[5], uint8_t localUser, cCindervaleRaceConfig* config,
                                     const tCindervaleMenuScriptData* menu = nullptr);
    // The identifiers the LAN script's members are registered under, in registration order; true
    // for those that go to the organizer, false for the transmitter's.
    static std::vector<std::pair<std::string, bool>> lanNetworkMembers();
    // The LAN players of a race as this machine's lobby left them: each ready place but this
    // machine's own (on the host only humans: it drives the AI cars itself), with its car and paint.
    static void addLanOnlinePlayers(cCindervaleRaceConfig& config, const tCindervaleMenuScriptData& menu, uint8_t localUser);

    // ---- cCindervaleRace.cpp: race start, level load and the race's assembly ----
    void initRaceNew();
    void loadRaceLevel();
    // The level loader's completion call-back; game is the game object.
    static void animatedLevelLoadFinished(ILevel* level, void* game);
    void initPauseNode();
    void initLoopScript();
    void nameRaceCars(uint8_t firstAiCar);
    void initCountdown();
    void placePlayerCarOnStartPoint();
    void placeSplitScreenCarOnStartPoint();
    void initSplitScreenInput();
    void initCarNitroAndCamera();
    void relinkAfterLevelLoad();

    // ---- cCindervaleRaceEnd.cpp: race end, restart and return ----
    static void killRaceCB();
    void resetRace();
    // Everything a race built, gone; nothing when no race was started.
    void releaseRace();

    // ---- cCindervaleColorDisplay.cpp: the final display of a race's picture ----
    // The race's, or the menu's with the environment "menu.xml" names.
    void initColorDisplay(const char* menuEnvironment = nullptr);
    void killColorDisplay();

    // ---- cCindervaleRaceScene.cpp: sun, lens flares, minimap, blocker lights, dynamic objects ----
    void initSunObject();
    void killSunObject();
    void initLensFlares();
    void killLensFlares();
    // The replay cameras out of the container, the input and the graph, before their resource goes.
    void killReplayCameras();
    void initMiniMap();
    void initSimblockLights();
    void initDynamicObjects();
    void initFakePostEffectScript();

    // ---- cCindervaleReplay.cpp: what a race records and plays back ----
    void initAutoReplay();
    void initReplay();
    void registerReplayObjects();

    // ---- cCindervaleCameras.cpp: camera switching and the race's own cameras ----
    void switchCamera(const char* name);
    void switchCameraBackw(const char* name);
    void switchCameraFree(const char* direction);
    void switchCameraTV(const char* direction);
    void changePlayerCamera(const char* text);
    void switchToCamera(ICamera* camera);
    void initAnimatedCameras();
    void initAnimCurveEditorCamera();
    // Unbinds and deletes the curve editor and its camera; nothing when there is none.
    void releaseAnimCurveEditor();

    // ---- cCindervaleKeys.cpp: hot keys and debug operations ----
    static void onEscape(void* argument);
    static void unlockEverything(void* argument);
    static void speedupTime(void* game);
    static void finishLap(void* argument);
    static void toggleHud(void* game);
    static void damageAllCars(void* argument);
    static void cycleForceReverb(void* argument);

    // ---- cCindervaleRaceScripts.cpp: HUD, summary screen, achievements, cut scene ----
    void initHud();
    void initSummaryScreen();
    void initAchievementScript();
    void initCutSceneCameras();

    // ---- cCindervaleRaceMode.cpp: the race mode's block ----
    void setupRaceMode(int32_t type);

    // ---- cCindervaleMenuStartStop.cpp: the menu brought up and taken down ----
    // The first call reads the menu and chooses its first load sequence.
    void initMenu();
    // The menu environment's scene settings, reflection cube map and colour volume.
    void initMenuEnvironment();
    void killMenu();
    // Content the game cannot run without is missing (the error says which): the main loop ends
    // on its first pass and the program answers exit code 1.
    void endOverMissingContent();
    // "+connect a.b.c.d:port" (address packed a<<24 | b<<16 | c<<8 | d) or "+connect_lobby id";
    // false when the text holds neither in a readable form.
    static bool readConnectSwitch(const char* text, uint32_t& ip, uint32_t& port, uint64_t& lobby, bool& byLobby);

    // The running game, or NULL.
    static cCindervale* getInstance();
    // The number after "-activeProfile=" (0 when unreadable); -1 without the switch.
    static int32_t readActiveProfile(const char* commandLine);

    // The car records of the running race, in creation order (index 0 the local player).
    std::vector<tCarData*> cars;
    int32_t raceType = 3;
    char levelPath[128] = {};
    cDependencyGraph* dependencyGraph = nullptr;
    cOptions* options = nullptr;
    cCameraBase* freeCamera = nullptr;
    cCameraSunCascaded_v2* sunCamera = nullptr;
    cCameraSunCascaded_v2* splitScreenSunCamera = nullptr;
    cCubemapCamera* cubeMapCamera = nullptr;
    cCubemapCamera* splitScreenCubeMapCamera = nullptr;
    ISunObject* sunObject = nullptr;

    IRenderTarget* view3dRenderTarget = nullptr;
    IRenderTarget* mainRenderTarget = nullptr;
    IRenderTarget* renderTarget3D = nullptr;
    IRenderTarget* glowRenderTarget = nullptr;
    IRenderTarget* splitScreenPlayerOneRenderTarget3D = nullptr;
    IRenderTarget* splitScreenPlayerOneGlowRenderTarget = nullptr;
    IRenderTarget* splitScreenPlayerOneMainRenderTarget = nullptr;
    IRenderTarget* splitScreenPlayerTwoRenderTarget3D = nullptr;
    IRenderTarget* splitScreenPlayerTwoGlowRenderTarget = nullptr;
    IRenderTarget* splitScreenPlayerTwoMainRenderTarget = nullptr;
    IRenderTarget* horizontalRenderTarget = nullptr;
    IRenderTarget* verticalRenderTarget = nullptr;
    IRenderTarget* cubeRenderTarget = nullptr;
    IRenderTarget* depthRenderTarget = nullptr;
    IRenderTarget* minimapRenderTarget = nullptr;
    IRenderTarget* shadowSplitRenderTargets[NUM_SHADOW_SPLITS] = {};
    IRenderTarget* splitScreenShadowSplitRenderTargets[NUM_SHADOW_SPLITS] = {};
    IRenderTarget* splitScreenCubeRenderTarget = nullptr;

    IConfigResource* freeCameraConfig = nullptr;
    IConfigResource* optionsConfig = nullptr;
    IConfigResource* physicsConfig = nullptr;
    IConfigResource* hudGameWindowsConfig = nullptr;
    IConfigResource* summaryGameWindowsConfig = nullptr;
    IConfigResource* environmentConfig = nullptr;
    IConfigResource* raceConfigResource = nullptr;
    IBase* raceConfig = nullptr;
    IConfigResource* replayConfig = nullptr;

    IDisplay* colorDisplay = nullptr;
    IDisplay* horizontalBlurDisplay = nullptr;
    IDisplay* verticalBlurDisplay = nullptr;
    IScript* loopScript = nullptr;
    cCindervaleProfile* profile = nullptr;

    IBase* pauseNode = nullptr;
    IBase* countdown = nullptr;
    cCindervaleGPS* gps = nullptr;
    cCindervaleMiniMap* minimap = nullptr;
    IBase* minimapCamera = nullptr;
    IConfigResource* minimapCameraConfig = nullptr;
    IBase* lensFlareEmitter = nullptr;
    cCindervaleHudLoader* hudLoader = nullptr;
    ICamera* hudCamera = nullptr;

    IScriptComponent* lanGameScriptComponent = nullptr;
    IScriptResource* lanGameScriptResource = nullptr;
    IScriptComponent* achievementScriptComponent = nullptr;
    IScriptResource* achievementScriptResource = nullptr;
    IScriptComponent* fakePostEffectScriptComponent = nullptr;
    IScriptResource* fakePostEffectScriptResource = nullptr;
    IScriptComponent* dynamicObjectScriptComponent = nullptr;
    IScriptResource* dynamicObjectScriptResource = nullptr;
    IScriptComponent* hudScriptComponent = nullptr;
    IScriptResource* hudScriptResource = nullptr;
    IScriptComponent* cutSceneScriptComponent = nullptr;
    IScriptResource* cutSceneScriptResource = nullptr;
    IScriptComponent* summaryScreenScriptComponent = nullptr;
    IScriptResource* summaryScreenScriptResource = nullptr;
    IScriptComponent* simblockLightScriptComponent = nullptr;
    IScriptResource* simblockLightScriptResource = nullptr;
    IScriptComponent* menuScriptComponent = nullptr;
    IScriptResource* menuScriptResource = nullptr;
    IScriptComponent* menuUpdaterScriptComponent = nullptr;
    IScriptResource* menuUpdaterScriptResource = nullptr;

    IScriptEnvironment* menuScriptEnvironment = nullptr;
    cMenuCamera* menuCamera = nullptr;
    cCindervaleMenuScript* menuScript = nullptr;
    cKvoCarLoader* carLoader = nullptr;
    cTextureLoader* textureLoader = nullptr;
    cVolumeTextureLoader* volumeTextureLoader = nullptr;
    IInputComponent* playerInputComponent = nullptr;
    IInputComponent* splitScreenPlayerInputComponent = nullptr;
    ICursor* cursor = nullptr;
    uint8_t freeCameraInputIndex = NONE;
    char lanServerName[128] = {};
    uint8_t nCars = 0;
    uint8_t menuActive = 0;
    uint8_t menuLoaded = 0;
    // Set once the game has said it ends over missing content: it then never says it started.
    bool endingOverMissingContent = false;
    uint8_t carLayersForRace = 0;
    uint8_t hitThePolesGroupIndex = 0;
    uint8_t playerCameraInputIndex = NONE;
    uint16_t width = 1024;
    uint16_t height = 768;
    float multiNitroDecreaseFactor[5] = {};
    uint8_t animCurveEditorInputIndex = NONE;
    uint8_t manyCarsMode = 0;
    uint8_t raceStartedFromMenu = 0;
    uint8_t splitScreenInputIndex = NONE;
    // The two local players' key maps joined for a split-screen race; the game's own, released
    // with the race.
    cCindervaleSplitScreenCarControlScriptInputComponent* splitScreenInputComponent = nullptr;
    // Whether the debug set of hot keys was bound (read once, at init).
    bool debugBindsBound = false;
    // The race level's active groups, NULL-terminated.
    static constexpr uint8_t MAX_ACTIVE_GROUPS = 20;
    const char* activeGroups[MAX_ACTIVE_GROUPS] = {};

    IBase* animCurveEditor = nullptr;
    ICamera* animCurveEditorCamera = nullptr;
    // Heap copy of the command text; NULL when empty or consumed.
    char* commandLine = nullptr;
    tCarData* playerCar = nullptr;
    tCarData* splitScreenPlayerCar = nullptr;
    // The cameras the two split-screen halves show now (and the scene culls for).
    ICamera* splitScreenHalfCameras[2] = {nullptr, nullptr};
    char raceIniPath[128] = {};
    // The targets a level's objects are drawn into, NULL-terminated.
    IRenderTarget* renderTargetList[RENDER_TARGET_LIST_SIZE] = {};
    ILevel* minimapLevel = nullptr;
    ITexture* sunAdditiveTexture = nullptr;
    ITexture* sunFlareTexture = nullptr;
    ITexture* motionBlurMaskTexture = nullptr;
    IMaterial* minimapMaskMaterial = nullptr;

    ICameraContainer* cameraContainer = nullptr;

    // A drafting-line geometry re-centred once, however many cars share it.
    struct tDraftingPivot {
        IGeometry* geometry;
        float pivot[3];
    };
    std::vector<tDraftingPivot> draftingPivotCache;

private:
    // Makes a new camera of the container the sun cameras' view camera.
    ICameraListener* sunCameraListener = nullptr;
    bool initialised = false;
};

// The running game object, NULL outside its life.
extern cCindervale* cindervale;
// The game's camera container while the game lives.
extern ICameraContainer* cindervaleCameraContainer;
// The running race's loop script component and its block, and the race level; NULL without a race.
extern IScriptComponent* cindervaleLoopScriptComponent;
extern void* cindervaleLoopScriptStruct;
extern ILevel* cindervaleRaceLevel;
