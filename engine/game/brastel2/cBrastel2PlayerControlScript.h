#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScriptInputComponent.h"
#include "engine/game/common/cCastlePlayerScript.h"
#include "engine/script/IScript.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class ICursor;
class ILevel;
class ILineGeometry;
class IMaterial;
class IObject;
class IRenderTarget;
class ISoundInstance;
class IWindowComponent;
struct cUvData;
struct tBrastel2GameScriptData;

// The environment block of the player ("brastel2PlayerControlScript"). Positions are in pixels
// of the 1280 x 800 screen; the player and its line points sit at z 60.
struct tBrastel2PlayerControlScriptData {
    // Towards +y, -y, -x, +x; none.
    enum tMoveDirection : int32_t { DIR_UP = 0, DIR_DOWN = 1, DIR_LEFT = 2, DIR_RIGHT = 3, DIR_NONE = 4 };
    // The hand-over of a closed line to the level rules.
    enum tCaptureState : int32_t { CAPTURE_NONE = 0, CAPTURE_CLOSED = 1, CAPTURE_HANDLED = 2 };
    enum tLandType : uint8_t { LAND_GROUND = 0, LAND_WATER = 1, LAND_SWAMP = 2, LAND_NONE = 3 };
    static constexpr int NUM_LAND_TYPES = 3;
    static constexpr uint32_t MAX_LINE_POINTS = 1000;

    ICursor* cursor;
    IWindowComponent* view;
    IRenderTarget* mainRenderTarget;
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* hudScriptEnvironment;
    uint32_t inputComponentIndex;
    uint32_t life;
    uint32_t score;
    uint32_t totalScoreOnLevelStart;
    IObject* object;
    float objectPos[3];
    float alignedPos[2];
    float posX;
    float posY;
    float radius;
    float speed;
    float speedModifier;
    float runningModifier;
    float defaultRunningModifier;
    float prevMovedAmount;
    cUvData* uvData;
    float animationTimer;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint16_t width;
    uint16_t height;
    uint16_t activeFrameId;
    uint8_t animationFramesX;
    uint8_t animationFramesY;
    float animationFps;
    IScript::tArray pathPointArray;
    uint32_t currPathPoint;
    IScript::tArray capturingLinePointArray;
    IObject* capturingLineObject;
    ILineGeometry* capturingLineGeometry;
    IMaterial* capturingLineMaterial;
    float capturingLineFlashTimer;
    uint8_t isCapturingLineFlashInc;
    uint8_t updateCapturingLineGeometry;
    uint8_t isCapturing;
    uint8_t waitForMouseButtonRelease;
    int32_t movingDir;
    int32_t prevMovingDir;
    int32_t lastMovedDir;
    int32_t overrideDirection;
    float waitAtCornerTimer;
    float keyUp;
    float keyDown;
    float keyLeft;
    float keyRight;
    float keyEsc;
    float mouseButton0;
    float mouseButton1;
    float lastMouseButton0;
    float mouseX;
    float mouseY;
    float prevMouseX;
    float prevMouseY;
    int32_t mouseControlState;
    float joyAxisX;
    float joyAxisY;
    float keyRunning;
    float keyEnter;
    int32_t playerCapturedState;
    float playerFlashTime;
    uint8_t isPlayerFlashIncreasing;
    uint8_t isInvulnerable;
    uint8_t collidedWithEnemy;
    uint8_t activeDeathAnimationFrameId;
    uint8_t deathAnimationFramesX;
    uint8_t deathAnimationFramesY;
    uint8_t deathAnimationWidth;
    uint8_t deathAnimationHeight;
    uint16_t deathAnimationTextureWidth;
    uint16_t deathAnimationTextureHeight;
    float deathAnimationFps;
    float playerInvulnerableAfterDieTime;
    float deathAnimationTimer;
    cUvData* deathAnimationUvData;
    IObject* deathAnimationObject;
    float initPosition[3];
    float initRotation[9];
    float idleTimer;
    float idleAnimFps;
    float idleTimerMin;
    float idleTimerMax;
    float idleAfter;
    uint8_t nIdleAnims;
    uint8_t idleAnimId;
    uint8_t isFlying;
    uint8_t isOverObstacle;
    IObject* destinationCursorObj;
    ILevel* level;
    IObject* ringObject;
    float ringRotationTime;
    float ringAnimationDuration;
    float ringZoomDuration;
    float ringFadeDuration;
    uint8_t ringCounter;
    uint8_t ringAnimationCount;
    int16_t prevMouseMoved;
    int32_t prevLineIntersectionPoint[2];
    ISoundInstance* lineIntersectionSound;
    ISoundInstance* walkingSound[NUM_LAND_TYPES];
    uint32_t pixelTravelled;
    float movementSpeed;
    uint8_t currLandType;
    uint8_t avatarId;
    bool multipleSoundsEnabled;

    // The capture line's points (capacity MAX_LINE_POINTS) and the click path's.
    glm::vec4* linePoints() { return static_cast<glm::vec4*>(capturingLinePointArray.data); }
    glm::vec4* pathPoints() { return static_cast<glm::vec4*>(pathPointArray.data); }
};

class cBrastel2PlayerControlScriptNativeStruct : public NativeStruct {
public:
    cBrastel2PlayerControlScriptNativeStruct();
};

// The player of the second castle game: walks the edge of the unconquered ground on a grid of
// 4 pixels, draws a capture line across it and closes it on the edge for the level rules to
// capture; loses a life when an enemy touches it or its line. The script object owns the key
// map (component slot 6 of the player object); the level rules step after it every frame.
//
// Named calls: "cancelDeathAnimation", and "setPlayerPos" ("%f, %f"), which places the player
// and drops any line; both answer 1.
class cBrastel2PlayerControlScript
    : public cCastlePlayerScript<tBrastel2PlayerControlScriptData, cBrastel2PlayerControlScriptInputComponent> {
public:
    using tData = tBrastel2PlayerControlScriptData;

    static constexpr float PLAYER_Z = 60.0f;
    static constexpr float LINE_Z = 85.2f;
    static constexpr float DESTINATION_Z = 61.0f;
    static constexpr float RING_Z = 17.5f;
    static constexpr float GRID = 4.0f;
    static constexpr uint16_t STANDING_FRAME = 4;
    static constexpr float CORNER_WAIT = 0.15f;
    static constexpr float PROTECTION_AFTER_DEATH = 2.0f;

    cBrastel2PlayerControlScript();

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    static tData* dataOf(IScriptEnvironment* environment);

    // ---- shared routines ----
    // The player at the point: grid position rounded, the object at z 60, the line's moving end
    // (or its start point) there; no last move.
    void setPosition(tData* stmp, const glm::vec4& point);
    // Drops the line and the click path; a mouse drag ends with the pointer on the player.
    void cancelCapture(tData* stmp);
    void setAlpha(tData* stmp, float timer, float total);
    void drawIdleWait(tData* stmp);

    // ---- cBrastel2PlayerControlScriptMovement.cpp: input, movement, the capture line ----
    void stepInput(tData* stmp, tBrastel2GameScriptData* game);
    void stepMoving(tData* stmp, tBrastel2GameScriptData* game, float dt);
    void planClickPath(tData* stmp, const glm::vec4& click);
    // A drag's path: each stretch the mouse moved (in field units) is walked in turn, at the
    // player's pace, also after the mouse has stopped.
    static void followMouse(tData* stmp, int16_t dx, int16_t dy);
    static float dragDistance(const tData* stmp, int32_t direction, int16_t delta);
    static void queueDragLeg(tData* stmp, int32_t direction, float distance);
    static float walkDragLeg(tData* stmp, float step);
    // Closes the line on the edge when its last segment reached it; true when it closed.
    bool closeLine(tData* stmp, tBrastel2GameScriptData* game);
    // The mouse pointer on the player's grid position.
    void putMouseOnPlayer(tData* stmp);

    // ---- cBrastel2PlayerControlScriptAnimation.cpp: death, animations, sounds ----
    void stepAnimations(tData* stmp, tBrastel2GameScriptData* game, float dt);
    void stepWalkingAnimation(tData* stmp, float dt);
    void stepMovementSound(tData* stmp, uint8_t previousLandType);
    void stepIdle(tData* stmp, float dt);
    void stepRing(tData* stmp, float dt);
    void showFrame(tData* stmp, uint16_t column, uint16_t row);
    void pauseWalkingSound(tData* stmp, uint8_t landType);

private:
    void readConfig(tData* stmp);
    void bindControls(tData* stmp);
};

using cBrastel2PlayerControlScriptResource = cCastlePlayerScriptResource<cBrastel2PlayerControlScript>;
