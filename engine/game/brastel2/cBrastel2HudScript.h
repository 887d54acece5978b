#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"
#include "engine/game/brastel2/cBrastel2HudScriptNativeStruct.h"

#include <cstddef>
#include <cstdint>

class cBrastel2GameWindowInputComponent;

// The in-game head-up display of the second castle game ("brastel2HudScript"): time, level
// number, score, lives, flags and towers still to take, and the dialogs the level rules and the
// player open by writing the block (visible, dialogType): pause, confirm (give up the level?),
// lose, win with its score presentation, and the description of a newly met monster or
// building. A dialog's input comes through a dialog key map of its own, active only while the
// dialog is open. The HUD takes no named calls.
class cBrastel2HudScript : public IScript {
public:
    using tData = tBrastel2HudScriptData;

    // What the monster description dialog shows (monsterType).
    enum eBrastel2MonsterTypes : int32_t {
        MONSTER_TOWER = 0,
        MONSTER_GREEN_DRAGON = 1,
        MONSTER_BONE_DRAGON = 2,
        MONSTER_BLOOD_BAT = 3,
        MONSTER_ANCIENT_TOWER = 4,
        MONSTER_BLACK_DRAGON = 5,
        MONSTER_RED_DRAGON = 6,
        MONSTER_LETSARB = 7,
        MONSTER_BALLISTA = 8,
        MONSTER_ORC_TOWER = 9,
        MONSTER_DARK_TOWER = 10,
        MONSTER_MAGIC_ORB = 11,
        MONSTER_BAT_CAVE = 12,
        MONSTER_OGRE = 13,
        MONSTER_WALL = 14,
        MONSTER_GATE = 15,
        NUM_MONSTER_TYPES = 16,
    };
    // The buffer alignNumber writes.
    static constexpr size_t ALIGNED_NUMBER_SIZE = 12;

    IScriptEnvironment* createEnvironment() override;
    void deleteEnvironment(IScriptEnvironment* environment) override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tData* dataOf(IScriptEnvironment* environment);
    // "%u" of the value with a space before every group of three digits from the right, in a
    // buffer of ALIGNED_NUMBER_SIZE bytes; what would not fit stays without separators.
    static void alignNumber(uint32_t value, char* buffer);
    // The level number of a territory's castle; 255 (reported) for none.
    static uint8_t getLevelId(uint8_t castle, uint8_t territory);

    // ---- cBrastel2HudScript.cpp: the HUD and what the dialogs share ----
    static void setGroupObjectsVisible(tData* stmp, const char* groupName, bool visible);
    static void initializeDialog(tData* stmp);
    static void changeActiveButton(tData* stmp, int8_t step);
    static void backToGame(tData* stmp);
    static void continueAfterWin(tData* stmp);
    static void backToMapOrMenu(tData* stmp, bool toMap);
    static void retry(tData* stmp);
    static void stepBlinking(tData* stmp, float dt);
    // The button under the mouse, -1 for none.
    static int8_t buttonUnderMouse(const tData* stmp);

private:
    void updateHudTexts(tData* stmp);
    void stepMouse(tData* stmp);

    // ---- cBrastel2HudScriptDialogs.cpp: the five dialogs ----
    void runDialog(tData* stmp, float dt);
    void stepPauseDialog(tData* stmp, float dt);
    void stepConfirmDialog(tData* stmp, float dt);
    void stepLoseDialog(tData* stmp);
    void stepWinDialog(tData* stmp, float dt);
    void stepMonsterDescriptionDialog(tData* stmp, float dt);
    static void setButtons(tData* stmp, const char* const* names, uint8_t count);
    static void navigate(tData* stmp, bool loseDialog);
    static void stepStatScoreAnimation(tData* stmp, int statIdx, float dt);
    static void showWinLabel(tData* stmp, int statIdx);
    static void skipWinPresentation(tData* stmp);
    static void setUpMonsterDescription(tData* stmp);
};

using cBrastel2HudScriptResource = tBrastel2ScriptResource<cBrastel2HudScript>;
