#pragma once

#include "engine/game/cindervale/cCindervaleMenuModel.h"
#include "engine/kernel/cRepeatReport.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class IGameServer;
class ICameraContainer;
class cCindervaleProfile;
class ICursor;
class IMaterial;
class IObject;
class IRenderComponent;
class cCindervaleMenuScriptInputComponent;
class cDependencyGraph;
class cLodData;
class IConfigResource;
class IInputComponent;
class ILevel;
class IRenderTarget;
struct tCindervaleMenuScriptData;

// The racing game's front end: one script for the whole game, made by its resource for the
// component "menuScriptComponent". Its block (cCindervaleMenuScriptNativeStruct) is the front
// end's blackboard; besides it the script keeps a state of its own: the cursor, the cached menu
// level, the timers of the frame step, the restart after changed video options and the hidden
// menu of the 8 key. Pages, load sequences, input and the menu level come with their own parts
// of the front end.
class cCindervaleMenuScript : public IScript {
public:
    static constexpr const char* STRUCT_NAME = "cCindervaleMenuScriptNativeStruct";
    // The 8 key hides and shows the whole menu: a developer's key, bound with the debug keys.
    static constexpr uint16_t HIDE_KEY = 9;
    // The lobby's chat field and the label after it.
    static constexpr const char* LOBBY_CHAT_FIELD = "lobbychat_08";
    static constexpr const char* LOBBY_SEND_LABEL = "lobbychat_09";
    // The list page's line that says when the games cannot be heard.
    static constexpr const char* HOSTS_UNHEARD_LABEL = "multiplayer_unheard";
    // The invalid link code of getBlocker and getDependent.
    static constexpr uint32_t INVALID_LINK = 4;

    // Asks for this program to run again once it has ended (the same executable and start-up
    // command), with the given switch set (NULL: none); false when it cannot. Tests swap it.
    using tRestart = bool (*)(const char* switchToSet);
    static tRestart restartProgram;

    cCindervaleMenuScript();
    ~cCindervaleMenuScript() override;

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

    // The hot-key call-back of the 8 key; nothing before init.
    static void toggleMenuHidden(void* argument);
    // The running menu script, or NULL.
    static cCindervaleMenuScript* getInstance();
    // The cars and races a race's result opened that were not reported yet, each marked as
    // reported: at most four of each go into the lists (from the counts on), the rest are only
    // marked. The lists are set to 255 first. Given the race just driven (openedBy), the lists
    // hold only what its win opened: what a cheat or an earlier race opened is only marked.
    static void collectNewlyUnlockedItems(cCindervaleProfile* profile, uint8_t* cars, uint8_t* races, uint8_t* nCar,
                                          uint8_t* nRace, int32_t openedBy = -1);

    // What the game hands over: the cursor (NULL takes it back), the camera container the menu
    // level receives, the targets and group names of the menu level (NULL-terminated lists).
    void setCursor(ICursor* newCursor) { cursor = newCursor; }
    ICursor* getCursor() const { return cursor; }
    void setCameraContainer(ICameraContainer* container) { cameraContainer = container; }
    void setRenderTargetList(IRenderTarget* const* list);
    void setActiveGroupNames(const char* const* names);
    // The restart after changed video options: set by the video page's message box.
    void setRestartPending(bool pending) { restartPending = pending; }
    bool isRestartPending() const { return restartPending; }
    // The page shown before the active one (the frame step reads "MessageBox2" there).
    void setPreviousPageName(const char* name) { previousPageName = name ? name : ""; }
    bool isMenuHidden() const { return hidden != 0; }
    uint8_t getInputComponentIndex() const { return inputComponentIndex; }
    float getLabelBlinkTimer() const { return labelBlinkTimer; }
    cCindervaleMenuScriptInputComponent* getInputComponent() const { return inputComponent; }

    // ---- cCindervaleMenuScript.cpp: the menu description ----
    // Reads "menu.xml" (or its cache) once; the graph takes the menu's screen objects. False when
    // the file is missing or its read failed (what was read stays in the model).
    bool load(cDependencyGraph* graph);
    tCindervaleMenuModel& getModel() { return model; }
    // The colour of a material by its full name, from the cache (fetched once).
    tCindervaleMenuColour getMaterialColour(const std::string& materialName);

    // ---- cCindervaleMenuLoadSequence.cpp: load sequences and timed events ----
    // NULL runs the first unnamed sequence.
    void runLoadSequence(const char* name);
    // Stops the running sequence where it stands, without a log line.
    void stopLoadSequence() { activeSequence = nullptr; }
    const tCindervaleLoadSequence* getActiveSequence() const { return activeSequence; }
    uint8_t getNextEventIndex() const { return nextEvent; }
    void stepLoadSequence(tCindervaleMenuScriptData* menu);
    void stepActiveEvent(tCindervaleMenuScriptData* menu);

    // ---- cCindervaleMenuLoadingScreens.cpp: pictures and loading screens ----
    void createImageObject(tCindervaleMenuScriptData* menu, const char* materialName);
    void deleteImageObject(tCindervaleMenuScriptData* menu);
    void createRaceLoadingScreen(tCindervaleMenuScriptData* menu, const char* pictureMaterial);
    void deleteRaceLoadingScreen(tCindervaleMenuScriptData* menu);
    void createGameLoadingScreen(tCindervaleMenuScriptData* menu);
    void deleteGameLoadingScreen(tCindervaleMenuScriptData* menu);
    void createMenuLoadingScreen(tCindervaleMenuScriptData* menu);
    void deleteMenuLoadingScreen(tCindervaleMenuScriptData* menu);
    IObject* getImageObject() const { return imageObject; }

    // ---- cCindervaleMenuPages.cpp: pages, points, labels and groups ----
    void setActivePage(tCindervaleMenuScriptData* menu, const char* pageName);
    void setActivePagePoint(tCindervaleMenuScriptData* menu, tCindervaleMenuPoint* point);
    void setActivePagePoint(tCindervaleMenuScriptData* menu, const char* pointName);
    void restorePreviousPagePoint(tCindervaleMenuScriptData* menu);
    void returnToPreviousPage(tCindervaleMenuScriptData* menu);
    // The previous page again once the online services report their dialog closed.
    void returnWhenOnlineDialogClosed(tCindervaleMenuScriptData* menu);
    void stepPageLabels(IScriptEnvironment* environment, tCindervaleMenuPage* page);
    // On the named page (the active one for NULL); NULL text: none.
    void setLabelText(const char* pageName, const char* labelName, const char* text);
    void setLabelColor(const char* labelName, const tCindervaleMenuColour& colour);
    static void setObjectColor(ILevel* level, const char* objectName, const tCindervaleMenuColour& colour);
    static void setObjectVisible(IObject* object, bool visible);
    // The object's own fade record (the opacity of its near data), never the shared default one;
    // NULL without one.
    static struct cNearData* fadeRecordOf(IObject* object);
    void setObjectVisible(tCindervaleMenuScriptData* menu, const char* objectName, bool visible);
    void setGroupVisible(tCindervaleMenuScriptData* menu, const char* groupName, bool visible);
    void stepPageFadeOut(tCindervaleMenuScriptData* menu, float dt);
    // Page groups placed once the menu level has loaded (after they moved into the separate
    // target); the following pages' poses relative to their cameras captured.
    void setupMenuGroups(tCindervaleMenuScriptData* menu);
    // The new record's index; -1 for an absent group or camera.
    int32_t saveInitialTransforms(tCindervaleMenuScriptData* menu, uint8_t group, const char* cameraName);
    void moveTransformGroupObjects(tCindervaleMenuScriptData* menu, const char* cameraName, uint8_t group,
                                   const char* startCameraName);
    // The menu updater's frame: the active following page in front of the menu camera, then the
    // page's labels; the arrows on their targets.
    void updateActivePageGroup(IScriptEnvironment* environment);
    void refreshActiveGroupPoisition(tCindervaleMenuScriptData* menu, uint8_t group);
    void copyArrowTransforms(IScriptEnvironment* environment);
    void clearTransformGroups();
    size_t getNTransformGroups() const { return transformGroups.size(); }
    void initCharactersets(tCindervaleMenuScriptData* menu);
    void unloadCharacterSets();
    void resetLobbyMembers(tCindervaleMenuScriptData* menu);
    // The seven video members from the profile's option bytes.
    void loadVideoMembers(tCindervaleMenuScriptData* menu);
    tCindervaleMenuPage* getActivePage() const { return activePage; }
    tCindervaleMenuPage* getPreviousPage() const { return previousPage; }
    tCindervaleMenuPage* getLingeringPage() const { return lingeringPage; }

    // ---- cCindervaleMenuKeys.cpp: key dispatch and page rules ----
    void handleKeyEvent(IScriptEnvironment* environment, uint16_t key, float value);

    // ---- cCindervaleMenuMouse.cpp: hover and clicks ----
    // The cursor at (x, y) window pixels chooses the point under it.
    void handleMouseMove(IScriptEnvironment* environment, int32_t x, int32_t y);
    // No load sequence, the camera at its page and the page's labels laid out: the pointer's place
    // can be looked up.
    bool pageStandsStill(tCindervaleMenuScriptData* menu) const;
    // A click inside the point under the cursor chooses it; the left button also presses Enter.
    void handleMouseButton(IScriptEnvironment* environment, int32_t x, int32_t y, uint16_t button);
    // The screen quads of the active page's points, from the menu camera's present view.
    void calculatePagePointBoundingBoxes(tCindervaleMenuScriptData* menu);
    tCindervaleMenuPoint* getHoveredPoint() const { return hoveredPoint; }

    // ---- cCindervaleMenuMessageBoxes.cpp: message boxes, typed cheats ----
    // The notice box "MessageBox2" with the button "OK"; lines past 63 characters are cut.
    void showMessageBox(tCindervaleMenuScriptData* menu, const char* line0, const char* line1);
    // Says once that the profile file was damaged and where its bytes were kept.
    void showDamagedProfilesNotice(tCindervaleMenuScriptData* menu);
    // The notice box of a profile save that failed, once per failure, over a page of the menu.
    void showSaveFailureNotice(tCindervaleMenuScriptData* menu);
    // The notice box with the button "CANCEL" and its lines as they stand.
    void showCancelPopup(tCindervaleMenuScriptData* menu);
    // The countdown box of a LAN player waiting for the host: the seconds left of the wait.
    void showWaitingForHostPopup(tCindervaleMenuScriptData* menu);
    // The question "AreYouSureBox", answered with yes or no.
    void showAreYouSureBox(tCindervaleMenuScriptData* menu, const char* question);
    // "yes" of the question box, by the page that asked and its point.
    void onAreYouSureYes(tCindervaleMenuScriptData* menu);
    // The menu pages show no unlock notice of their own: only the award screen reports.
    bool checkNewUnlockedItems();
    using tCheatCallback = void (*)(void* userData, void* parameter);
    struct tCheat {
        // Characters of the code typed correctly so far.
        uint8_t position = 0;
        std::string code;
        void* userData = nullptr;
        void* parameter = nullptr;
        tCheatCallback callback = nullptr;
    };
    // A NULL code stores none (and never matches).
    void addCheat(const char* code, tCheatCallback callback, void* userData, void* parameter);
    // The three cheats of the menu: every car, every campaign race, every paint.
    void initCheats(tCindervaleMenuScriptData* menu);
    // Every key the menu receives, before anything else; letters and digits move the codes on.
    void processCheatKey(uint16_t key);
    const std::vector<tCheat>& getCheats() const { return cheats; }
    static void cheatGrantCars(void* script, void* menu);
    static void cheatGrantTracks(void* script, void* menu);
    static void cheatGrantPaints(void* script, void* menu);

    // ---- cCindervaleMenuTrophyRoom.cpp: the trophy room ----
    // Fills the six rows from trophyListStartIdx (kept within the races that exist) and the
    // totals, and shows each row's trophy icon.
    void refreshTrophyScreen(tCindervaleMenuScriptData* menu);

    // ---- cCindervaleMenuCarChoice.cpp: car choice commands and the car page ----
    static bool isCarAvailable(tCindervaleMenuScriptData* menu, int32_t car);
    void changeCarCommand(tCindervaleMenuScriptData* menu, const char* parameter);
    void changeTypeCommand(tCindervaleMenuScriptData* menu, const char* parameter);
    void changeModelCommand(tCindervaleMenuScriptData* menu, const char* parameter);
    void changePaintCommand(tCindervaleMenuScriptData* menu, const char* parameter);
    // Applies currCarID: builds, replaces or removes the menu car (a race car built by the
    // game, standing on the car page's road) and redraws the car page.
    void changeCar(tCindervaleMenuScriptData* menu);
    void refreshCarPaint(tCindervaleMenuScriptData* menu);
    void setMenuCarVisible(tCindervaleMenuScriptData* menu, bool visible);
    // The light flares anywhere below the object; the menu car's from its chassis.
    void setCarLightsVisible(IObject* object, bool visible);
    void setMenuCarLightsVisible(tCindervaleMenuScriptData* menu, bool visible);
    void enterCarSelectPage(tCindervaleMenuScriptData* menu);
    void refreshPaintSwatches(tCindervaleMenuScriptData* menu);
    void refreshCarLock(tCindervaleMenuScriptData* menu);
    bool isMenuCarVisible() const { return menuCarVisible; }
    float getMiniCarBlink() const { return minicarBlinkPhase; }
    float getPaintBlink() const { return paintBlinkPhase; }
    // The menu car's chassis, or NULL.
    static IObject* getMenuCarBody(tCindervaleMenuScriptData* menu);
    // The menu car's drawn parts: the children of its chassis and of its wheels.
    static std::vector<IObject*> getMenuCarParts(tCindervaleMenuScriptData* menu);

    // ---- cCindervaleMenuCampaign.cpp: campaign map and race selection ----
    static bool isRaceAvailable(tCindervaleMenuScriptData* menu, int32_t race);
    void changeMap(tCindervaleMenuScriptData* menu, const char* direction);
    void changeRace(tCindervaleMenuScriptData* menu, const char* direction);
    void refreshRaceLock(tCindervaleMenuScriptData* menu);
    void findNextCampaignRace(tCindervaleMenuScriptData* menu);
    void stepCampaignPage(tCindervaleMenuScriptData* menu, float dt);
    // The selected race's shot on the map pulses between the minimap colours, two seconds a beat.
    void stepRaceShotPulse(tCindervaleMenuScriptData* menu, float dt);
    void colourRaceShot(tCindervaleMenuScriptData* menu);
    // The display position (0 to 4) of a race slot of the campaign page's carousel.
    uint8_t getCampaignSlotPosition(int32_t slot) const { return slot >= 0 && slot < 5 ? campaignSlotPosition[slot] : 255; }
    // The pose of object k (0 to 13) of race box `slot` relative to the campaign camera, and of
    // object k (0 to 10) of the race info page; the identity when the level lacks the object.
    glm::mat4 getCampaignBoxMatrix(int32_t slot, int k);
    glm::mat4 getCampaignBoxHome(int32_t position, int k);
    glm::mat4 getInfoPageMatrix(int k);
    glm::mat4 getInfoPageHome(int k);
    // The selected race's box set back on the middle position (leaving the car page).
    void homeSelectedRaceBox(tCindervaleMenuScriptData* menu);

    // ---- cCindervaleMenuLevel.cpp: the menu level and the separate render target ----
    void loadMenuLevel(tCindervaleMenuScriptData* menu);
    static void animatedLevelLoadFinished(ILevel* level, void* script);
    void unloadMenu(tCindervaleMenuScriptData* menu);
    void moveObjectToSeparateRenderTarget(tCindervaleMenuScriptData* menu, IObject* object);
    void moveGroupToSeparateRenderTarget(tCindervaleMenuScriptData* menu, uint8_t group);
    void removeObjectFromSeparateRenderTarget(tCindervaleMenuScriptData* menu, IObject* object);
    void removeGroupFromSeparateRenderTarget(tCindervaleMenuScriptData* menu, uint8_t group);
    // The object's render and space partition components share the fade record from now on.
    void giveNearData(IObject* object, struct cNearData* nearData);
    bool isMenuLevelLoaded() const { return menuLevelLoaded != 0; }
    // The texture offset records of the shot pictures, made when the menu level has loaded and
    // freed with it: the five race boxes' track shots, three unlocked cars', eight unlocked
    // races' (four above, four below).
    static constexpr int NUM_SHOT_UV = 16;
    const float* getShotUv(int index) const { return index >= 0 && index < NUM_SHOT_UV ? shotUv[index] : nullptr; }
    bool isLevelLoadRequested() const { return levelLoadRequested != 0; }

    // ---- cCindervaleMenuLobby.cpp: the LAN lobby ----
    // The lobby members shared through the online game organizer, in registration order.
    static std::vector<std::string> lobbySharedMembers();
    // Of the six server list marks only the chosen server's shows.
    void refreshServerListMarkers(tCindervaleMenuScriptData* menu);
    void hostLobby(tCindervaleMenuScriptData* menu);
    void joinLobby(tCindervaleMenuScriptData* menu, const char* serverName);
    void joinServerByAddress(tCindervaleMenuScriptData* menu, uint32_t address, uint16_t port);
    void joinLobbyById(tCindervaleMenuScriptData* menu, uint32_t low, uint32_t high);
    void leaveLobby(tCindervaleMenuScriptData* menu);
    void createOnlineServer(tCindervaleMenuScriptData* menu);
    void setupLobbyAiPlayers(IScriptEnvironment* environment);
    void stepLobby(IScriptEnvironment* environment);
    void stepLobbyStartRace(tCindervaleMenuScriptData* menu);
    void stepMultiplayerLobbyReturn(IScriptEnvironment* environment);
    void startChatInput(tCindervaleMenuScriptData* menu);
    void sendChatMessage(tCindervaleMenuScriptData* menu);
    void refreshChatPrompt(tCindervaleMenuScriptData* menu);
    static void addChatLine(tCindervaleMenuScriptData* menu, const char* line);
    // A chat line as the host adds it: in as many lines as it takes to fit the lobby's chat
    // lines, up to the right end of SEND (one line when the page does not say how wide).
    void addChatText(tCindervaleMenuScriptData* menu, const char* text);
    // How far the label's glyphs of the text reach along its frame.
    float labelTextWidth(const tCindervaleMenuLabel& label, const std::string& text) const;
    // How far the lobby's label reaches, from its frame's origin, before SEND (with SEND: up to
    // its end); 0 when the page or the level does not tell.
    float lobbyRoomBeforeSend(tCindervaleMenuScriptData* menu, const char* labelName, bool withSend);
    // The host's start: once more players than the host and its AI drivers are ready.
    void lobbyStartGate(tCindervaleMenuScriptData* menu);
    // "switch" toggles this machine's ready flag, a number sets it; the host only tells the
    // online services.
    void setReadyFlag(IScriptEnvironment* environment, const char* parameter);
    // Lobby values arrive from other machines: each out of its range falls back to its default
    // (reported once per member and value), and texts end inside their members.
    void validateLobbyMembers(tCindervaleMenuScriptData* menu);
    // The campaign map and slot of a race id; false when no slot holds it.
    static bool findCampaignSlot(int32_t race, int32_t& map, int32_t& slot);
    // The lobby place of AI driver n (from 0), -1 when none is left: the places after the host
    // that no human holds, in order, as the game server seats its local players. Behind humans
    // who sit one after the other that is the place after the last human; a place left in the
    // middle goes to an AI driver, never a human's.
    static int32_t lobbyAiPlace(const tCindervaleMenuScriptData* menu, int32_t driver);
    // What the host checks of each lobby value a player sends (the organizer's received check):
    // a place's name is made one of its own (mendLobbyName).
    std::function<void(const std::string& name, uint8_t sender)> lobbyValueCheck(IScriptEnvironment* environment);
    // A name that came from the player of the place: at most a profile name's characters, none
    // that could pass for a chat line's end of name, and unlike every other place's name (a
    // number after it when another place holds it).
    void mendLobbyName(tCindervaleMenuScriptData* menu, int place);
    // How long a connected player may hold a place with no row in the lobby (no name or no
    // heartbeat) before the host drops it.
    static constexpr float LOBBY_SILENT_SECONDS = 5.0f;

    // ---- cCindervaleMenuTextFields.cpp: text fields, key binding and the controls page ----
    // The longest text a field holds; the chat field leaves room in its member for the cursor
    // and the terminator.
    static uint32_t fieldCapacity(const tCindervaleMenuInputField& field);
    void setActiveInputField(const char* inputFieldId);
    void stepActiveInputField(IScriptEnvironment* environment, float dt);
    void hideCursor(char* strContainingCursor);
    void inputFieldHandleKeyEvent(IScriptEnvironment* environment, uint16_t key);
    void startKeyRebind(tCindervaleMenuScriptData* menu, const char* parameter);
    void refreshControlsScreen(tCindervaleMenuScriptData* menu);
    void restoreDefaults(tCindervaleMenuScriptData* menu, const char* parameter);
    void changeInputDevice(tCindervaleMenuScriptData* menu, const char* parameter);
    tCindervaleMenuInputField* getActiveInputField() const { return activeInputField; }
    bool isCursorShown() const { return cursorShown != 0; }

    // ---- cCindervaleMenuProfilePages.cpp: profile, audio and achievements pages ----
    void selectProfile(tCindervaleMenuScriptData* menu, const char* parameter);
    void refreshProfileScreen(tCindervaleMenuScriptData* menu);
    void refreshAudioScreen(tCindervaleMenuScriptData* menu);
    void refreshAchievementScreen(tCindervaleMenuScriptData* menu);
    void initAchievementIcons(tCindervaleMenuScriptData* menu);
    void hideAchievementIcons();
    IObject* getAchievementIcon(int index) const { return index >= 0 && index < 30 ? achievementIcons[index] : nullptr; }

private:
    void stepRestart(tCindervaleMenuScriptData* menu);
    void stepPage(IScriptEnvironment* environment, tCindervaleMenuScriptData* menu, float dt);
    void activateInputComponent();
    // A timed event holds the keys; at its end those it took from the race's player go back.
    void holdInputForEvent();
    void returnInputAfterEvent(tCindervaleMenuScriptData* menu);

    // Load sequences.
    void runEvent(tCindervaleMenuScriptData* menu, const tCindervaleMenuEvent& event, bool& advance);
    void stepLoadingAnimation(tCindervaleMenuScriptData* menu);
    void updateFrameRateEstimate();
    void makeRandomMusicList();
    bool performanceCheck(tCindervaleMenuScriptData* menu);

    // Labels.
    void releaseLabelGlyphs(tCindervaleMenuScriptData* menu, tCindervaleMenuLabel& label);
    tCindervaleMenuLabel::tGlyph* takeGlyph(tCindervaleMenuScriptData* menu, tCindervaleMenuLabel& label, uint8_t c);
    float blinkOpacity(tCindervaleMenuScriptData* menu, const tCindervaleMenuLabel& label) const;

    // Lobby.
    void joinCommon(tCindervaleMenuScriptData* menu);
    // The key dispatch's lobby rules: the pages into and out of the lobby (false: the command
    // stops there), the car chosen from the lobby.
    bool lobbyPageRules(tCindervaleMenuScriptData* menu, const tCindervaleMenuAction& action, const std::string& target,
                        const std::string& from);
    void returnToLobbyWithCar(tCindervaleMenuScriptData* menu, const tCindervaleMenuAction& action);
    // The lobby's work of the frame step by the active page.
    void stepLobbyPages(IScriptEnvironment* environment, tCindervaleMenuScriptData* menu);
    // The server list's scroll handed to the game server; a chosen server no longer listed is
    // dropped.
    void stepServerList(IScriptEnvironment* environment, tCindervaleMenuScriptData* menu);
    void collectChat(tCindervaleMenuScriptData* menu);
    // A new lobby has no chat of the last one: lines, received messages and the places' messages.
    void clearChat(tCindervaleMenuScriptData* menu);
    // The local player's car and paint of the lobby start from the profile's.
    static void takeProfileCar(tCindervaleMenuScriptData* menu);
    // Host: drops the players that hold a place without a row for LOBBY_SILENT_SECONDS.
    void dropSilentPlaces(tCindervaleMenuScriptData* menu, float dt);
    // The host is gone: back to the server list, with a box that says so.
    void leaveLostLobby(tCindervaleMenuScriptData* menu);
    // A player joined by address whose host did not take the connection tries again.
    void retryJoinByAddress(IGameServer* server);
    // While the list of games is open, or a player waits for its host after a race: the listener
    // for the hosts' announcements, which another program may keep from opening, is opened again
    // every HEAR_RETRY_INTERVAL, and the list page says when the games cannot be heard.
    void keepHearingHosts(float dt);
    static constexpr float HEAR_RETRY_INTERVAL = 1.0f;
    float hearRetryTimer = 0.0f;
    bool hostsUnheardShown = false;
    static constexpr float JOIN_RETRY_SECONDS = 5.0f;
    static constexpr float JOIN_RETRY_INTERVAL = 0.5f;
    float joinRetrySeconds = 0.0f;
    float retryTimer = 0.0f;
    // The host of this lobby, or of the one before a race, has been heard: its loss is a host
    // that left, not one that never answered.
    bool hostHeard = false;
    // The box shown is a notice the player confirms with OK (a typed code's, say): it stays over
    // the lobby until then, where the lobby's own boxes give way to the lobby once it is joined.
    bool noticeShown = false;
    // Seconds each place has been held by a connected player with no row.
    float silentPlaceSeconds[5] = {};
    // Names the host made distinct, by place: said once each.
    std::string mendedLobbyNames[5];
    // The place each received chat message (recvChatLine0 .. 5) came from: the same words from
    // two places are two lines.
    int receivedChatPlaces[6] = {-1, -1, -1, -1, -1, -1};
    void checkLobbyValue(const char* member, int32_t& value, int32_t low, int32_t high, int32_t fallback);
    // Values out of range, by member: a peer may send one every frame.
    cRepeatReport refusedLobbyValues;
    // The host joined by its address (the "+connect" switch), which a return after a race joins
    // again: such a host may never be heard by name.
    bool joinedByAddress = false;
    uint32_t joinedAddress = 0;
    uint16_t joinedPort = 0;
    // What the log has said of each lobby place: a line when a player's name or ready mark changes.
    void reportLobbyPlaces(tCindervaleMenuScriptData* menu);
    std::string reportedLobbyNames[5];
    int32_t reportedLobbyReady[5] = {};

    // The first point of the active page whose quad holds the screen point, in the page's order.
    tCindervaleMenuPoint* pointUnderCursor(tCindervaleMenuScriptData* menu, const glm::vec3& screen);

    // Key dispatch.
    bool applyPageRules(IScriptEnvironment* environment, tCindervaleMenuScriptData* menu,
                        const tCindervaleMenuAction*& action, uint16_t key, bool& doubleStep);
    bool startRaceGate(tCindervaleMenuScriptData* menu, const tCindervaleMenuAction*& action);
    // A race whose file names no track that exists would load "levels/NULL.kvl" and never end
    // its loading screen: it is refused with a message box (and "menutilt") before anything
    // starts. True when refused.
    bool refuseRaceWithoutTrack(tCindervaleMenuScriptData* menu);
    bool nextPageRules(tCindervaleMenuScriptData* menu, const tCindervaleMenuAction& action, uint16_t key,
                       bool& doubleStep);
    void runCommand(IScriptEnvironment* environment, tCindervaleMenuScriptData* menu, const tCindervaleMenuAction& action);
    void changeNumber(IScriptEnvironment* environment, tCindervaleMenuScriptData* menu,
                      const tCindervaleMenuAction& action, bool increase);
    void playCue(const char* cue);

    // Message boxes: switches to a box page; a box opened over a box keeps the page that opened
    // the first as the page to return to.
    void openBoxPage(tCindervaleMenuScriptData* menu, const char* pageName);
    std::vector<tCheat> cheats;

    // Campaign.
    void refreshCampaignBoxes(tCindervaleMenuScriptData* menu);
    void showTypeIcon(tCindervaleMenuScriptData* menu, int b, int icon);
    void showRaceInfoBox(tCindervaleMenuScriptData* menu);
    void hideRaceInfoBox(tCindervaleMenuScriptData* menu);
    void updateRaceInfoBox(tCindervaleMenuScriptData* menu);
    IObject* levelObject(tCindervaleMenuScriptData* menu, const char* name);

    // Profile pages: the menu takes the car, paint and volumes of the profile made active.
    void takeActiveProfile(tCindervaleMenuScriptData* menu);
    // The menu car after a profile change: the page left hidden for a new car, else a changed
    // paint shown.
    void showProfileCar(tCindervaleMenuScriptData* menu, int32_t paintBefore);

    // Car page.
    void replaceMenuCar(tCindervaleMenuScriptData* menu);
    // Gives back the paints the car page took for the menu car (those of each paint and the one
    // it wears).
    void releaseMenuCarPaints(tCindervaleMenuScriptData* menu);
    void makeShotUvRecords(tCindervaleMenuScriptData* menu);
    void freeShotUvRecords();
    void createMenuCar(tCindervaleMenuScriptData* menu);
    void refreshCarGrid(tCindervaleMenuScriptData* menu);
    void stepMiniCars(tCindervaleMenuScriptData* menu, float dt);
    void stepPaintSwatches(tCindervaleMenuScriptData* menu, float dt);

    // Loading screens.
    static constexpr uint8_t NUM_FLAME_PICTURES = 16;
    IObject* makeScreenPart(tCindervaleMenuScriptData* menu, const char* materialName, const float* size,
                            const float* uvStart, const float* uvEnd, float x, float y, float z, bool draw,
                            class IGeometry* sharedQuad = nullptr);
    void releaseScreenPart(tCindervaleMenuScriptData* menu, IObject*& part, bool keepQuad);
    void releaseLoadingScreen(tCindervaleMenuScriptData* menu);

    tCindervaleMenuModel model;
    std::vector<std::pair<std::string, tCindervaleMenuColour>> colourCache;
    cDependencyGraph* graph = nullptr;

    // Load sequences.
    tCindervaleLoadSequence* activeSequence = nullptr;
    uint8_t nextEvent = 0;
    bool gameInitCalled = false;
    bool measuring = false;
    bool performanceFailed = false;
    float frameRateEstimate = 0.0f;
    float loadingAnimationTimer = 0.0f;

    // Loading screens.
    IObject* imageObject = nullptr;
    IObject* background = nullptr;
    IObject* elements = nullptr;
    IObject* scrollBar = nullptr;
    IObject* strip = nullptr;
    IObject* flames[NUM_FLAME_PICTURES] = {};
    // The flames share one quad (the picture tiles theirs).
    bool flamesShareQuad = true;
    struct cUvData* progressUv = nullptr;
    struct cUvData* tileUv[3] = {};
    float* progressRecord = nullptr;

    // Pages.
    tCindervaleMenuPage* activePage = nullptr;
    tCindervaleMenuPage* previousPage = nullptr;
    tCindervaleMenuPage* lingeringPage = nullptr;
    float lingeringTimer = 0.0f;
    tCindervaleMenuPoint* prevActivePagePoint = nullptr;
    tCindervaleMenuPoint* hoveredPoint = nullptr;
    // A pointer that moved while the page was not yet still (a load sequence, the camera on its
    // way): its place is looked at again once the page stands, unless a key came first.
    bool hoverPending = false;
    int32_t pendingHoverX = 0, pendingHoverY = 0;
    // The active page's labels have been laid out once (their hit areas follow their texts).
    bool activePageLabelsShown = false;
    tCindervaleMenuInputField* activeInputField = nullptr;
    uint8_t cursorShown = 0;
    float cursorTimer = 0.0f;
    IObject* achievementIcons[30] = {};
    float arrowHighlightTimer = 0.0f;
    bool pointBoxesValid = false;
    float raceShotPulseTimer = 0.0f;

    // Menu level.
    uint8_t levelLoadRequested = 0;
    uint8_t levelLoadFinished = 0;
    uint8_t menuLevelLoaded = 0;
    tCindervaleMenuScriptData* loadingFor = nullptr;
    tCindervaleMenuColour minimapColour, minimapSelectedColour, orangeColour;
    bool menuCarVisible = false;
    float* shotUv[NUM_SHOT_UV] = {};
    // The fade records the menu gave its objects; freed when the menu level goes.
    std::vector<struct cNearData*> ownNearData;

    // Captured poses of the following pages' objects relative to their cameras, a record per
    // group; the named slots of the campaign boxes and the race info page point into them.
    struct tTransformGroup {
        std::vector<glm::mat4> matrices;
        uint8_t group = 255;
    };
    struct tGroupSlot {
        int32_t record = -1;
        int32_t index = -1;
        glm::mat4 home{1.0f};
    };
    static constexpr int NUM_CAMPAIGN_BOX = 5;
    static constexpr int NUM_CAMPAIGN_PREFIXES = 11;
    static constexpr int NUM_CAMPAIGN_SLOTS = 14;
    static constexpr int NUM_INFO_PAGE_OBJECTS = 11;
    std::vector<tTransformGroup> transformGroups;
    tGroupSlot campaignSlots[NUM_CAMPAIGN_BOX][NUM_CAMPAIGN_SLOTS];
    tGroupSlot infoPageSlots[NUM_INFO_PAGE_OBJECTS];
    // The campaign's race boxes as a carousel: the display position of each race slot (the
    // selected one in the middle, position 2) and where each box's objects started their move.
    uint8_t campaignSlotPosition[NUM_CAMPAIGN_BOX] = {0, 1, 2, 3, 4};
    glm::mat4 campaignBoxStart[NUM_CAMPAIGN_BOX][NUM_CAMPAIGN_SLOTS];
    // The captured matrix that a named slot places, or NULL when the level has no such object.
    glm::mat4* slotMatrix(const tGroupSlot& slot);
    // The race boxes towards their display positions, and the race info page and the selected
    // box turned about the info page's axis, by the two campaign timers.
    void placeCampaignBoxes(tCindervaleMenuScriptData* menu);
    void placeFlippingBoxes(tCindervaleMenuScriptData* menu);

    cCindervaleMenuScriptInputComponent* inputComponent = nullptr;
    uint8_t inputComponentIndex = 0xFF;
    // The input component that last had the keys before a timed event took them (0xFF none).
    uint8_t inputTakenFrom = 0xFF;
    ICursor* cursor = nullptr;
    ICameraContainer* cameraContainer = nullptr;
    std::vector<IRenderTarget*> renderTargetList;
    std::vector<std::string> activeGroupNames;
    ILevel* cachedLevel = nullptr;
    // The labels' texts while the 8 key hides the menu: each label's value and its refValue flag.
    std::vector<std::pair<std::string, bool>> savedLabels;
    std::string previousPageName;
    float labelBlinkTimer = 0.0f;
    float minicarBlinkPhase = 0.0f;
    float paintBlinkPhase = 0.0f;
    uint8_t minicarBlinkDirection = 0;
    uint8_t paintBlinkDirection = 0;
    bool restartPending = false;
    uint8_t hidden = 0;
    // The hide key is a developer's: bound only with the debug keys.
    bool hideKeyBound = false;
};

// Owns the one menu script.
class cCindervaleMenuScriptResource : public IScriptResource {
public:
    cCindervaleMenuScriptResource() : IScriptResource(new cCindervaleMenuScript) {}
};
