#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>

class ICursor;
class IInputComponent;
class ILevel;
class ILineGeometry;
class IObject;
class IPlane;
class IScriptComponent;
class IWindowComponent;
struct cNearData;

// The environment block of the tutorial script ("brastel2TutorialScript").
struct tBrastel2TutorialScriptData {
    static constexpr uint8_t NUM_TUTORIALS = 19;
    // A message number that names no message.
    static constexpr uint8_t NO_TUTORIAL = NUM_TUTORIALS;
    static constexpr int NUM_BLACK_PLANES = 4;

    IScriptComponent* gameScriptComponent;
    IScriptComponent* playerControlScriptComponent;
    IScriptEnvironment* gameScriptEnvironment;
    float blinkingPathTimer;
    cNearData* blinkingPathNearData;
    ILineGeometry* blinkingPathLineGeometry;
    IObject* blinkingPathLineObject;
    IObject* messageObjects[NUM_TUTORIALS];
    IObject* buttonOk;
    IObject* buttonOkHighlighted;
    IObject* pergamentTiny;
    IObject* pergamentSmall;
    IObject* pergamentLarge;
    IObject* pergamentWater;
    IObject* padreTuto;
    float okBoundingBox[4];
    IInputComponent* inputComponent;
    ICursor* cursor;
    IWindowComponent* view;
    uint8_t inputComponentIndex;
    uint8_t currentTutorial;
    uint8_t nextTutorial;
    uint8_t waterExplained;
    uint8_t simultanTutorialId;
    uint8_t firstLandConquered;
    uint8_t conqueringExplained;
    bool isOverButton;
    IPlane* blackPlanes[NUM_BLACK_PLANES];
    float keyReturn;
    float mousePosX;
    float mousePosY;
    float mouseButton0;
    float lastMousePosX;
    float lastMousePosY;
    float lastMouseButton0;
    ILevel* level;
};

class cBrastel2TutorialScriptNativeStruct : public NativeStruct {
public:
    cBrastel2TutorialScriptNativeStruct();
};

// Guides the player through the tutorial level (territory 254): nineteen messages on
// parchment, of which the "OK" ones pause the game until confirmed, black planes over the parts
// of the map whose lesson has not come yet, playing areas that change step by step, and a
// blinking path that shows where to draw. The level rules report what the player did:
//   firstLandConquered, firstBadgeCaptured, dragonCaptured, towerDestroyed, powerupPickedUp,
//   tutorialFinished   each closes the message shown and brings the one that follows it
//   gateOpened         answers 1 and changes nothing
// The level rules start the course by setting nextTutorial to 0 when the level has faded in.
class cBrastel2TutorialScript : public IScript {
public:
    using tData = tBrastel2TutorialScriptData;

    // The messages with their own handling.
    enum tMessage : uint8_t {
        MESSAGE_CONTROL_INFO = 0,
        MESSAGE_GREETINGS = 1,
        MESSAGE_MOVING = 2,
        MESSAGE_CONQUERING = 3,
        MESSAGE_WATER = 4,
        MESSAGE_FIRST_LAND = 5,
        MESSAGE_CAPTURE_THE_BADGE = 6,
        MESSAGE_FIRST_BADGE = 7,
        MESSAGE_DRAGON_INTRODUCTION = 9,
        MESSAGE_KILL_A_DRAGON = 10,
        MESSAGE_DRAGON_KILLED = 11,
        MESSAGE_TOWER_INTRODUCTION = 12,
        MESSAGE_CATAPULT_INTRODUCTION = 13,
        MESSAGE_TOWER_DESTROYED = 14,
        MESSAGE_POWERUP_INTRODUCTION = 15,
        MESSAGE_POWERUP_CAPTURED = 16,
        MESSAGE_LAST_BADGE = 17,
        MESSAGE_COMPLETED = 18,
    };

    cBrastel2TutorialScript();

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);
    // The object name of each message (message 1 for a male player).
    static const char* messageName(uint8_t index, bool lady);
    // Whether the message pauses the game and waits for OK.
    static bool isOkMessage(uint8_t index);

    // ---- cBrastel2TutorialScriptCourse.cpp: the messages ----
    static void showDialog(tData* stmp, uint8_t index);
    static void closeDialog(tData* stmp);
    // The capture area's edge becomes the points (a closed list), the player stands at (x, y).
    static void initNewGameArea(tData* stmp, const glm::vec2* points, uint32_t n, float x, float y);

private:
    static void collectObjects(tData* stmp);
    static void createBlackPlanes(tData* stmp);
    static void switchTowers(tData* stmp, bool on);
    static void setPath(tData* stmp, std::initializer_list<glm::vec4> lines);
    static void openForMessage(tData* stmp);
    static void closeForMessage(tData* stmp);
    static void highlightOk(tData* stmp, bool highlighted);
    static void computeOkBox(tData* stmp);
    static bool mouseOverOk(const tData* stmp);
    static void queueWaterMessage(tData* stmp);
    static void hideBlackPlane(tData* stmp, int index);
};

using cBrastel2TutorialScriptResource = tBrastel2ScriptResource<cBrastel2TutorialScript>;
