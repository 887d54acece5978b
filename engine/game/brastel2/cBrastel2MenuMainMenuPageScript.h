#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IObject;

// The environment block of the main menu page ("brastel2MenuMainMenuPageScript").
struct tBrastel2MenuMainMenuPageData {
    static constexpr int NUM_BIG_CLOUDS = 2;
    static constexpr int NUM_SMALL_CLOUDS = 2;

    ILevel* level;
    char gender[32];
    char playername[32];
    IObject* cloudBigObj[NUM_BIG_CLOUDS];
    IObject* cloudSmallObj[NUM_SMALL_CLOUDS];
    float cloudBigPos[NUM_BIG_CLOUDS][3];
    float cloudSmallPos[NUM_SMALL_CLOUDS][3];
    float cloudBigSpeedMin;
    float cloudBigSpeedMax;
    float cloudBigSpeed[NUM_BIG_CLOUDS];
    float cloudSmallYMin;
    float cloudSmallYMax;
    float cloudSmallSpeedMin;
    float cloudSmallSpeedMax;
    float cloudSmallSpeed[NUM_SMALL_CLOUDS];
    float cloudBigYMin;
    float cloudBigYMax;
    float finalWinTranslationYMin;
    float finalWinTranslationYMax;
    uint16_t cloudBigWidth;
    uint16_t cloudSmallWidth;
    uint16_t cloudBigHalfWidths[NUM_BIG_CLOUDS];
    uint16_t cloudSmallHalfWidths[NUM_SMALL_CLOUDS];
    uint8_t finalWinActive;
    char padding[3];
};

// The environment block of the bird on the main menu ("brastel2MenuBirdScript").
struct tBrastel2MenuBirdData {
    ILevel* level;
    IObject* object;
    IObject* noteObject;
    cUvData* uvData;
    IScriptComponent* achievementScriptComponent;
    float scaleTimer;
    float noteScale;
    float notePosition[3];
    float actionTimer;
    uint32_t actionCounter;
};

class cBrastel2MenuMainMenuPageScriptNativeStruct : public NativeStruct {
public:
    cBrastel2MenuMainMenuPageScriptNativeStruct();
};

class cBrastel2MenuBirdScriptNativeStruct : public NativeStruct {
public:
    cBrastel2MenuBirdScriptNativeStruct();
};

// The main menu ("main_menu"): clouds drifting across it for ever, and on "onShow" the greeting
// of the current player, or the profiles page when no player is chosen.
class cBrastel2MenuMainMenuPageScript : public IScript {
public:
    using tData = tBrastel2MenuMainMenuPageData;
    // The menu is this wide; a cloud wholly outside it comes back from the other side.
    static constexpr float MENU_WIDTH = 1280.0f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

private:
    static void readConfig(tData* stmp);
    static void onShow(tData* stmp);
    static void stepCloud(tData* stmp, IObject* object, float* position, float& speed, uint16_t& halfWidth, bool big);
};

// The bird on the main menu ("menu_bird"): it sings while the cursor is on it ("mouseEnter",
// "mouseLeave"); hovered at least five times a second over four seconds, it runs the menu
// sequence "switchZombieMode".
class cBrastel2MenuBirdScript : public IScript {
public:
    using tData = tBrastel2MenuBirdData;
    static constexpr float ZOMBIE_WINDOW_SECONDS = 4.0f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
};

// The main menu's play button ("button_new_game"): the new game or continue picture, idle or
// highlighted ("select", "unselect"); "onClick" leads to the map, or first to the question whether
// to play the tutorial.
class cBrastel2MenuNewGameButtonScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

using cBrastel2MenuMainMenuPageScriptResource = tBrastel2ScriptResource<cBrastel2MenuMainMenuPageScript>;
using cBrastel2MenuBirdScriptResource = tBrastel2ScriptResource<cBrastel2MenuBirdScript>;
using cBrastel2MenuNewGameButtonScriptResource = tBrastel2ScriptResource<cBrastel2MenuNewGameButtonScript>;
