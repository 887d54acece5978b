/*
 * Lays out the memory block the HUD script works on and declares the class that describes it to
 * the script system. The struct is plain data without a constructor, so nothing here gives the
 * fields a starting value. Its constants size the arrays and take no room in the block. Field
 * order and width matter, because the constructor of cBrastel2HudScriptNativeStruct registers
 * members in this same order.
 */
#pragma once

#include "engine/game/common/cCastleHudNativeStruct.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ICursor;
class IInputComponent;
class ILevel;
class ILineGeometry;
class IObject;
class IRenderTarget;
class IScriptEnvironment;
class IText;
class IWindowComponent;

// The environment block of the HUD script ("brastel2HudScript"). The level rules and the player
// open the HUD's dialogs by writing it: visible, dialogType, monsterType, stats and the mouse
// members.
struct tBrastel2HudScriptData {
    // The underlying type matches the uint8_t of the dialogType field, so a value fits it without
    // loss.
    enum tDialogType : uint8_t {
        DIALOG_NONE = 0,
        DIALOG_PAUSE = 1,
        DIALOG_WIN = 2,
        DIALOG_LOSE = 3,
        DIALOG_CONFIRM = 4,
        DIALOG_MONSTER_DESCRIPTION = 5,
    };
    static constexpr int NUM_CONFIRM_QUESTIONS = 2;
    static constexpr int NUM_HUD_TEXTS = 6;
    static constexpr int HUD_TEXT_SCORE = 2;
    static constexpr int NUM_STAT_TYPES = 4;
    static constexpr int MAX_BRASTEL_DIALOG_BUTTONS = 3;
    // A statistic with every bit set shows the text "BNQYNGV".
    static constexpr uint32_t STAT_CHEATED = 0xFFFFFFFF;

    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerControlScriptEnvironment;
    IRenderTarget* renderTarget;
    IInputComponent* inputComponent;
    ICursor* cursor;
    IWindowComponent* view;
    // Four one-byte fields in a row fill four bytes, so the float array after them starts aligned
    // without a gap.
    uint8_t inputComponentIndex;
    uint8_t dialogType;
    int8_t visible;
    int8_t lastVisible;
    float scoreTextOriginalRotation[9];
    IText* confirmQuestion[NUM_CONFIRM_QUESTIONS];
    IText* hudTexts[NUM_HUD_TEXTS];
    IText* statTexts[NUM_STAT_TYPES][2];
    float statAnimTimers[NUM_STAT_TYPES];
    float* statTextDefaultRotations;
    IObject* buttons[MAX_BRASTEL_DIALOG_BUTTONS];
    IObject* highlightedButtons[MAX_BRASTEL_DIALOG_BUTTONS];
    IObject* monster;
    IObject* monsterDescriptionText;
    float buttonBoundingBoxes[MAX_BRASTEL_DIALOG_BUTTONS][4];
    uint8_t nButtons;
    // Signed, unlike nButtons, so the three indices have room for a negative value beside the
    // slots 0 to 2.
    int8_t activeButtonIndex;
    int8_t lastActiveButtonIndex;
    int8_t lastActivePauseButtonIndex;
    uint32_t stats[NUM_STAT_TYPES];
    float showNextStatTime;
    int32_t monsterType;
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
    IObject* blinkObject;
    float blinkTimer;
    uint8_t isBlinking;
    // With 8-byte pointers, blinkObject, blinkTimer and the two single bytes make 14 bytes, so 2
    // bytes of padding follow to reach 16.
    int8_t winScreenDisplayState;
};

class cBrastel2HudScriptNativeStruct : public cCastleHudNativeStruct {
public:
    cBrastel2HudScriptNativeStruct();
};
