#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>
#include <string>
#include <vector>

class ICameraContainer;
class cCindervaleProfile;
class ICursor;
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
    // The 8 key hides and shows the whole menu.
    static constexpr uint16_t HIDE_KEY = 9;
    // The invalid link code of getBlocker and getDependent.
    static constexpr uint32_t INVALID_LINK = 4;

    // Starts this program again (the same executable and start-up command); false when it could
    // not be started. Tests swap it.
    using tRestart = bool (*)();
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
    // marked. The lists are set to 255 first.
    static void collectNewlyUnlockedItems(cCindervaleProfile* profile, uint8_t* cars, uint8_t* races, uint8_t* nCar,
                                          uint8_t* nRace);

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

private:
    void stepRestart(tCindervaleMenuScriptData* menu);

    IInputComponent* inputComponent = nullptr;
    uint8_t inputComponentIndex = 0xFF;
    ICursor* cursor = nullptr;
    ICameraContainer* cameraContainer = nullptr;
    std::vector<IRenderTarget*> renderTargetList;
    std::vector<std::string> activeGroupNames;
    ILevel* cachedLevel = nullptr;
    std::string previousPageName;
    float racePulseTimer = 0.0f;
    float labelBlinkTimer = 0.0f;
    float minicarBlinkPhase = 0.0f;
    float paintBlinkPhase = 0.0f;
    uint8_t minicarBlinkDirection = 0;
    uint8_t paintBlinkDirection = 0;
    bool restartPending = false;
    uint8_t hidden = 0;
};

// Owns the one menu script.
class cCindervaleMenuScriptResource : public IScriptResource {
public:
    cCindervaleMenuScriptResource() : IScriptResource(new cCindervaleMenuScript) {}
};
