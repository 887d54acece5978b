#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

// The environment block of the final win page ("brastel2MenuFinalWinPageScript").
struct tBrastel2MenuFinalWinPageData {
    ILevel* level;
    IObject* creditsObj;
    IObject* victoryObj;
    float creditsPos[3];
    float victoryPos[3];
    float creditsHalfHeight;
    float victoryHalfHeight;
    float pauseTimer;
    uint8_t creditsScrollingEnabled;
    uint8_t victoryScrollingEnabled;
    uint8_t creditsShown;
    uint8_t victoryShown;
};

class cBrastel2MenuFinalWinPageScriptNativeStruct : public NativeStruct {
public:
    cBrastel2MenuFinalWinPageScriptNativeStruct();
};

// The page after the campaign's last territory ("final_win"): over the main menu without its
// backgrounds, the victory text scrolls up once and the credits for ever, both standing still
// for a few seconds whenever one of them passes the middle of the screen.
class cBrastel2MenuFinalWinPageScript : public IScript {
public:
    using tData = tBrastel2MenuFinalWinPageData;
    static constexpr float SCREEN_HEIGHT = 800.0f;
    static constexpr float SCROLL_SPEED = 50.0f;
    static constexpr float PAUSE_LINE = 465.0f;
    static constexpr float PAUSE_SECONDS = 5.0f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // One frame of the scroll.
    static void scroll(tData* stmp, float dt);
};

using cBrastel2MenuFinalWinPageScriptResource = tBrastel2ScriptResource<cBrastel2MenuFinalWinPageScript>;
