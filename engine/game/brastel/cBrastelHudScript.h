#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/game/common/cCastleHudNativeStruct.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ICursor;
class IInputComponent;
class ILevel;
class ILineGeometry;
class IObject;
class IRenderTarget;
class IText;
class IWindowComponent;

// The environment block of the first castle game's HUD ("brastelHudScript").
struct tBrastelHudScriptData {
    static constexpr int NUM_HUD_TEXTS = 5;
    static constexpr int MAX_STAT_TEXTS = 5;
    static constexpr int MAX_BRASTEL_DIALOG_BUTTONS = 3;
    enum tHudText { HUD_TEXT_TIME = 0, HUD_TEXT_LEVEL = 1, HUD_TEXT_SCORE = 2, HUD_TEXT_LIVES = 3, HUD_TEXT_PERCENTAGE = 4 };
    enum tDialog : uint8_t { DIALOG_NONE = 0, DIALOG_PAUSE = 1, DIALOG_WIN = 2, DIALOG_LOSE = 3, DIALOG_MONSTER = 4 };

    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerControlScriptEnvironment;
    IRenderTarget* renderTarget;
    IInputComponent* inputComponent;
    ICursor* cursor;
    IWindowComponent* view;
    uint8_t inputComponentIndex;
    uint8_t dialogType;
    int8_t visible;
    int8_t lastVisible;
    float scoreTextOriginalRotation[9];
    IText* confirmQuestion;
    IText* hudTexts[NUM_HUD_TEXTS];
    IText* statTexts[MAX_STAT_TEXTS][4];
    IObject* buttons[MAX_BRASTEL_DIALOG_BUTTONS];
    IObject* highlightedButtons[MAX_BRASTEL_DIALOG_BUTTONS];
    IObject* monster;
    IObject* monsterDescriptionText;
    float buttonBoundingBoxes[MAX_BRASTEL_DIALOG_BUTTONS][4];
    uint8_t nButtons;
    int8_t activeButtonIndex;
    uint8_t monsterType;
    int8_t lastActivePauseButtonIndex;
    IObject* monstDescCapturingLineObject;
    ILineGeometry* monstDescCapturingLineGeometry;
    float keyUp;
    float keyDown;
    float keyLeft;
    float keyRight;
    float keyReturn;
    float keyEsc;
    float mousePosX;
    float mousePosY;
    float mouseButton0;
    float lastMousePosX;
    float lastMousePosY;
    float lastMouseButton0;
    ILevel* level;
    ILevel* hudLevel;
};

class cBrastelHudScriptNativeStruct : public cCastleHudNativeStruct {
public:
    cBrastelHudScriptNativeStruct();
};

// The HUD of the first castle game on its own level of flat objects: time, castle counter,
// score, lives and the captured share, and the four dialogs of a level (pause, won, lost, the
// description of a new monster), groups of the HUD level with up to three buttons each, driven
// by the arrows, W S A D, Return, Escape and the mouse. Other scripts open a dialog by writing
// visible and dialogType; it is set up in the next step, when its input component takes the
// keys.
class cBrastelHudScript : public IScript {
public:
    using tData = tBrastelHudScriptData;

    static constexpr const char* FONT = "BASKVILL";
    static constexpr uint16_t HUD_WIDTH = 1024;
    static constexpr uint16_t HUD_HEIGHT = 768;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tData* dataOf(IScriptEnvironment* environment);

    // Shows or hides every object of the HUD level's group that has a render component.
    static void setGroupObjectsVisible(tData* stmp, const char* groupName, bool show);
    // The texts of the time, castle, score, lives and share.
    void updateHudTexts(tData* stmp);

    // ---- cBrastelHudScriptDialogs.cpp: the dialogs ----
    // The button under the mouse, or 255.
    uint8_t findButtonUnderMouse(tData* stmp);
    void computeButtonBoundingBoxes(tData* stmp);
    void changeActiveButton(tData* stmp, int delta);
    void onMouseMove(tData* stmp);
    void activateDialogInput(tData* stmp);
    void stepKeyNavigation(tData* stmp);
    void stepPauseDialog(tData* stmp);
    void stepWinDialog(tData* stmp);
    void stepLoseDialog(tData* stmp);
    void stepMonsterDescription(tData* stmp, float dt);
    void animateMonsterIcon(tData* stmp, float dt);
    void backToGame(tData* stmp);
    void retryLevel(tData* stmp);
    void quitToMenu(tData* stmp);
    void continueAfterWin(tData* stmp);
};

class cBrastelHudScriptResource : public IScriptResource {
public:
    cBrastelHudScriptResource() : IScriptResource(new cBrastelHudScript) {}
};
