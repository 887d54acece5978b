#pragma once

#include "engine/script/IScript.h"

class ILevel;
class IObject;
class IText;
struct cUvData;

// The pop-up that announces an unlocked achievement, five seconds each, one after the other from
// a queue of achievement ids: the level rules show it over a level (in the HUD level), the menu
// script over the menu. Every pointer may be NULL; a pop-up lacks nothing it does not need.
struct tBrastel2AchievementPopup {
    static constexpr float SHOW_TIME = 5.0f;

    IObject* frame[2];
    IObject* icon;
    cUvData* iconUvData;
    IText* text;
    IScript::tArray* queue;   // uint8 achievement ids
    float* timeLeft;          // SHOW_TIME: the next pop-up has not started
};

// The pop-up over a script block that keeps its parts under the usual names.
template <class T> tBrastel2AchievementPopup achievementPopupOf(T* stmp)
{
    return {{stmp->achievementUnlockedObjects[0], stmp->achievementUnlockedObjects[1]},
            stmp->achievementUnlockedIcon,
            stmp->achievementUnlockedIconUvData,
            stmp->achievementUnlockedText,
            &stmp->unlockedAchievementQueue,
            &stmp->showAchievementTimeLeft};
}

// One frame of the pop-up in the level that holds its objects.
void stepAchievementPopup(tBrastel2AchievementPopup& popup, ILevel* level, float dt);
