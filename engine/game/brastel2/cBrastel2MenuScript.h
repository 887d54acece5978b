#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IBrastel2Profile;
class ILevel;
class IObject;
class IText;
class cBrastel2;
struct cUvData;

// The environment block of the menu script ("brastel2MenuScript").
struct tBrastel2MenuScriptData {
    static constexpr int NUM_ACHIEVEMENT_UNLOCKED_OBJECT = 2;

    ILevel* level;
    cBrastel2* brastel2;
    IBrastel2Profile* profile;
    IScriptEnvironment* gameScriptEnvironment;
    IObject* achievementUnlockedObjects[NUM_ACHIEVEMENT_UNLOCKED_OBJECT];
    IObject* achievementUnlockedIcon;
    cUvData* achievementUnlockedIconUvData;
    IText* achievementUnlockedText;
    IScript::tArray unlockedAchievementQueue;
    float showAchievementTimeLeft;
    uint32_t livesWhenContinuing;
    uint8_t territoryId;
    uint8_t castleId;
    bool continueFlag;
    bool justConquered;
    bool wasPreviouslyConquered;
    int8_t callState;
};

class cBrastel2MenuScriptNativeStruct : public NativeStruct {
public:
    cBrastel2MenuScriptNativeStruct();
};

// The script that lives for the whole run of the second castle game and switches between the
// menu and a level. The menu sends it the commands no page or item answers; "initMenu",
// "killMenu", "initGame" and "killGame" arrive as scheduler calls at the start of the next
// frame, so no menu or level goes while the menu walks its own lists.
//   initMenu          the pages get their data; the conquering animation and the new land type
//   killMenu          the territory and castle chosen on the map are kept; the menu unloads
//   initGame          the castle's level starts (the tutorial for territory 254), with the lives
//                     carried from the castle before when the territory goes on
//   killGame          the level ends
//   pauseGame         the running level pauses
//   unpauseGame       the running level begins its start (the screen has faded in)
//   switchZombieMode  2 while the game's switch waits for the next frame, then 1
// Every other name answers 0. It also shows the achievements unlocked while no level runs.
class cBrastel2MenuScript : public IScript {
public:
    using tData = tBrastel2MenuScriptData;

    IScriptEnvironment* createEnvironment() override;
    void deleteEnvironment(IScriptEnvironment* environment) override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The level file of a territory's castle, or NULL (reported) outside the table.
    static const char* levelFileOf(uint8_t territoryId, uint8_t castleId);

private:
    void initMenu(tData* stmp);
    void initAchievementPopup(tData* stmp);
    void killMenu(tData* stmp);
    void initGame(tData* stmp);
    void killGame(tData* stmp);
};

class cBrastel2MenuScriptResource : public IScriptResource {
public:
    cBrastel2MenuScriptResource() : IScriptResource(new cBrastel2MenuScript) {}
};
