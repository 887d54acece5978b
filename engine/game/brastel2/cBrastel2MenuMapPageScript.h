#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IBrastel2Profile;
class IObject;

// The environment block of the map page ("brastel2MapPageScript").
struct tBrastel2MenuMapPageData {
    static constexpr int NUM_UNLOCKABLE_POWERUPS = 9;

    ILevel* level;
    IScriptEnvironment* menuScriptEnvironment;
    IScriptComponent* achievementScriptComponent;
    IBrastel2Profile* profile;
    IObject* powerupTitle;
    IObject* powerupBackground;
    IObject* powerupClose;
    IObject* powerupDescriptions[NUM_UNLOCKABLE_POWERUPS];
    int32_t territoryFlashMask;
    uint8_t territoryId;
    uint8_t castleId;
    uint8_t active;
    uint8_t powerupFadeState;
    uint8_t powerupId;
    char padding[3];
    float powerupFadeTimer;
};

class cBrastel2MenuMapPageScriptNativeStruct : public NativeStruct {
public:
    cBrastel2MenuMapPageScriptNativeStruct();
};

// The campaign map ("map"): which territory the cursor starts on, the panel that announces the
// powerup a first conquest unlocks, and the way on to the castle selection, the level, the story
// and the new land type. Calls: "onShow", "onHide", "onCloseClick",
// "alignMouseToNextChallangingTerritory", "backButtonOnKey" (key code), "selectCastleIfNecessary",
// "showNewLandTypeIfNeeded" (optional "true"), "showStoryIfNeeded", "startConqueringAnimation".
class cBrastel2MenuMapPageScript : public IScript {
public:
    using tData = tBrastel2MenuMapPageData;
    // All seventeen territories and the tutorial button glowed.
    static constexpr int32_t ALL_TERRITORIES_FLASHED = 0x3FFFF;
    enum tFadeState : uint8_t { PANEL_HIDDEN, PANEL_FADING_IN, PANEL_SHOWN, PANEL_FADING_OUT };

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The powerup description the first conquest of a territory unlocks, or -1.
    static int powerupOfTerritory(uint8_t territoryId);

private:
    static void onShow(tData* stmp);
    static void stepPanelFade(tData* stmp);
    static void showPanel(tData* stmp, bool shown);
    static void alignMouseToNextChallengingTerritory(tData* stmp);
    static void selectCastleIfNecessary(tData* stmp);
    static void showNewLandTypeIfNeeded(const char* parameters);
    static void showStoryIfNeeded(tData* stmp);
    static void startConqueringAnimation(tData* stmp);
};

using cBrastel2MenuMapPageScriptResource = tBrastel2ScriptResource<cBrastel2MenuMapPageScript>;
