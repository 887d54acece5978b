/*
 * Declares the tutorial's script, the parameter block it works on and the resource that supplies
 * the script. The script class declares no instance fields of its own: its working methods take
 * the block as stmp, so a step, its buttons and its input values are passed around in that one
 * structure. A step number is also the index into the message tables, and a button number the
 * index into the button tables.
 */
#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>

// Only pointers to these types appear below, so the header needs no includes for them; code that
// calls through the pointers does.
class ICursor;
class IInputComponent;
class ILevel;
class ILineGeometry;
class IObject;
class IPlane;
class IWindowComponent;
struct cNearData;
struct tBrastelGameScriptData;

// The environment block of the tutorial ("brastelTutorialScript"). The rules and the towers
// announce events by writing nextTutorial.
struct tBrastelTutorialScriptData {
    // Sizes both messageObjects and MESSAGE_NAMES. If this grows without a new name, the missing
    // entries silently become null.
    static constexpr int NUM_TUTORIALS = 22;
    static constexpr int NUM_BUTTON_TYPES = 5;

    IScriptEnvironment* gameScriptEnvironment;
    float blinkingPathTimer;
    cNearData* blinkingPathNearData;
    ILineGeometry* blinkingPathLineGeometry;
    IObject* blinkingPathLineObject;
    IObject* messageObjects[NUM_TUTORIALS];
    IPlane* blackPlanes[3];
    // Holds three entries, room for indices 0 to 2 (BUTTON_OK, BUTTON_YES, BUTTON_NO).
    // BUTTON_MOUSE (3) and BUTTON_KEYBOARD (4) fit highlightedButtons but would run past the end
    // here.
    IObject* buttons[NUM_BUTTON_TYPES - 2];
    IObject* highlightedButtons[NUM_BUTTON_TYPES];
    float buttonBoundingBoxes[NUM_BUTTON_TYPES][4];
    IInputComponent* inputComponent;
    ICursor* cursor;
    IWindowComponent* view;
    uint8_t inputComponentIndex;
    uint8_t currentTutorial;
    uint8_t nextTutorial;
    uint8_t waterAndSwampShowed;
    uint8_t activeButtonIndex;
    uint8_t selectedButtonIndex;
    // Six single bytes come before this; two more make eight, so keyUp starts on a four-byte
    // boundary.
    uint8_t padding[2];
    float keyUp;
    float keyDown;
    float keyLeft;
    float keyRight;
    float keyReturn;
    float mousePosX;
    float mousePosY;
    float mouseButton0;
    float lastMousePosX;
    float lastMousePosY;
    float lastMouseButton0;
    ILevel* level;
};

class cBrastelTutorialScriptNativeStruct : public NativeStruct {
public:
    cBrastelTutorialScriptNativeStruct();
};

// The tutorial level's script: 22 steps, each with a message of the HUD level that mostly
// pauses the game until the player confirms it; the field opens area by area.
class cBrastelTutorialScript : public IScript {
public:
    using tData = tBrastelTutorialScriptData;

    // Lies outside the valid steps 0 to 21, so it must be tested for before a step is used as an
    // index.
    static constexpr uint8_t NO_TUTORIAL = 23;
    // The largest uint8_t value, far above the last button index 4; it must not index the button
    // arrays either.
    static constexpr uint8_t NO_BUTTON = 255;
    enum : uint8_t { BUTTON_OK, BUTTON_YES, BUTTON_NO, BUTTON_MOUSE, BUTTON_KEYBOARD };
    // Indexed by step from 0, not by the number in the text: "tutorialText.2" is entry 8. Entry 2
    // is null, so a name needs a null check before a lookup.
    static constexpr const char* MESSAGE_NAMES[tData::NUM_TUTORIALS] = {
        "tutorialText.1ControlSelect",
        "tutorialText.1MouseControlMoving",
        nullptr,
        "tutorialText.1MouseControlConquering",
        "tutorialText.1MouseControlCapture",
        "tutorialText.1KeyboardControlMovingAndConquering",
        "tutorialText.1WaterAndSwampInfo",
        "tutorialText.1AfterFirstCapture",
        "tutorialText.2",
        "tutorialText.2CaptureTheFort",
        "tutorialText.2FirstFortCaptured",
        "tutorialText.3",
        "tutorialText.3CaptureDragon",
        "tutorialText.3DragonCaptured",
        "tutorialText.4",
        "tutorialText.4CaptureTrigger",
        "tutorialText.4TowerDestroyed",
        "tutorialText.5",
        "tutorialText.5PowerupCaptured",
        "tutorialText.5PowerupTypes",
        "tutorialText.6",
        "tutorialText.TutorialsCompleted",
    };

    // The list is inherited, so it has to be assigned in the body; an initializer list cannot name
    // a base class member.
    cBrastelTutorialScript() { blockers = {LINK_TIMER}; }

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tData* dataOf(IScriptEnvironment* environment);

    void showTutorial(tData* stmp, uint8_t step);
    void closeDialog(tData* stmp);
    void unselectLastActiveButton(tData* stmp);
    void selectButton(tData* stmp, uint8_t button);
    // Every mask pixel inside the polygon becomes conquered and is counted.
    static void paintConquered(tBrastelGameScriptData* game, const glm::vec4* points, uint32_t n);

private:
    // The array parameter is really a pointer, so writes to ok reach the caller's array, and the
    // compiler does not check that it has two elements.
    void setUpStep(tData* stmp, uint8_t step, float ok[2]);
    void openField(tData* stmp, const glm::vec4* points, uint32_t n);
    void startPlayerAt(tData* stmp, float x, float y);
    void setBlinkingPath(tData* stmp, const glm::vec4* points, uint32_t n);
    void sortGroupObjects(tData* stmp);
    void computeButtonBoundingBoxes(tData* stmp);
    uint8_t findButtonUnderMouse(tData* stmp);
    void onMouseMove(tData* stmp);
    void onClick(tData* stmp);
    void handleDialogKeys(tData* stmp);
    void showLevelObject(tData* stmp, IObject* object, bool show);
};

class cBrastelTutorialScriptResource : public IScriptResource {
public:
    // Each resource gets a script object of its own, handed to the base class as a raw pointer;
    // nothing is kept here to delete.
    cBrastelTutorialScriptResource() : IScriptResource(new cBrastelTutorialScript) {}
};
