#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IBrastel2Profile;

// The environment block of the achievements page ("brastel2MenuAchievementsPageScript").
struct tBrastel2MenuAchievementsPageData {
    ILevel* level;
    IBrastel2Profile* profile;
    IObject* highlightObject;
    int8_t achievementId;
    uint8_t pageId;
    char padding[2];
    char achiName[128];
    char achiDesc0[128];
    char achiDesc1[128];
};

class cBrastel2MenuAchievementsPageScriptNativeStruct : public NativeStruct {
public:
    cBrastel2MenuAchievementsPageScriptNativeStruct();
};

// The achievements page ("achievements"): the game's achievements on two pages of icons, each
// shown once earned; a frame on the highlighted one with its name and description (two stay
// secret until earned); arrow keys walk the icons and the page's buttons by a fixed table.
class cBrastel2MenuAchievementsPageScript : public IScript {
public:
    using tData = tBrastel2MenuAchievementsPageData;
    static constexpr int NUM_ACHIEVEMENTS = 25;
    // Where an arrow key leads in the navigation table: an achievement or one of the buttons.
    enum tTarget : int8_t { PREV = -1, NEXT = -2, BACK = -3 };
    enum tDirection { LEFT, DOWN, RIGHT, UP };

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The page (0 or 1) an achievement's icon is on.
    static uint8_t pageOf(int achievement);
    // Where the arrow leads from the achievement.
    static int8_t neighbourOf(int achievement, tDirection direction);

private:
    static void showPage(tData* stmp);
    static void enterAchievement(tData* stmp, const char* parameters);
    static int onAchievementKey(tData* stmp, const char* parameters);
    static int onButtonKey(tData* stmp, const char* button, const char* parameters);
};

using cBrastel2MenuAchievementsPageScriptResource = tBrastel2ScriptResource<cBrastel2MenuAchievementsPageScript>;
