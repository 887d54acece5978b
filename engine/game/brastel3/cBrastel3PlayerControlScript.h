#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/common/cCastlePlayerInputComponent.h"
#include "engine/game/common/cCastlePlayerScript.h"
#include "engine/script/IScript.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class ICursor;
class IDependencyNode;
class ILineGeometry;
class IMaterial;
class IObject;
class IRenderTarget;
class IWindowComponent;
struct cUvData;

// The environment block of the third castle game's player ("brastel3PlayerControlScript").
struct tBrastel3PlayerControlScriptData {
    enum eBrastel3PlayerMoveDirection : int32_t { DIR_UP = 0, DIR_DOWN = 1, DIR_LEFT = 2, DIR_RIGHT = 3, DIR_NONE = 4 };
    enum ePlayerCaptureState : int32_t { CAPTURE_FREE = 0, CAPTURE_CLOSED = 1, CAPTURE_DONE = 2 };
    static constexpr uint32_t MAX_LINE_POINTS = 1000;

    ICursor* cursor;
    IWindowComponent* view;
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* hudScriptEnvironment;
    uint32_t inputComponentIndex;
    uint32_t life;
    IObject* object;
    float objectPos[3];
    float posX;
    float posY;
    float speed;
    cUvData* uvData;
    float animationTimer;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint16_t width;
    uint16_t height;
    uint32_t activeFrameId;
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
    uint8_t isInvulnerable;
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
    float lastMouseButton0;
    float mouseX;
    float mouseY;
    float prevMouseX;
    float prevMouseY;
    int32_t waitForMouseButtonRelease;
    int32_t mouseControlState;
    int32_t playerCapturedState;
    float playerFlashTime;
    uint8_t isPlayerFlashIncreasing;
    uint8_t collidedWithEnemy;
    uint16_t activeDeathAnimationFrameId;
    float playerInvulnerableAfterDieTime;
    float deathAnimationTimer;
    float initPosition[3];
    float initRotation[9];
    IObject* destinationCursorObj;

    glm::vec4* linePoints() const { return static_cast<glm::vec4*>(capturingLinePointArray.data); }
    glm::vec4* pathPoints() const { return static_cast<glm::vec4*>(pathPointArray.data); }
};

class cBrastel3PlayerControlScriptNativeStruct : public NativeStruct {
public:
    cBrastel3PlayerControlScriptNativeStruct();
};

// The player of the third castle game: walks the edge of the field not yet captured in steps of
// 4 pixels, draws a capture line through the field and hands the closed line to the level rules.
// Keys, a click (a walk round the edge to the nearest edge point) or a mouse drag steer it.
// The script object owns the key map, which goes into slot 6 of the player object; the level
// rules step after it every frame (a user-defined dependent the game class adds).
class cBrastel3PlayerControlScript
    : public cCastleEdgePlayerScript<cBrastel3PlayerControlScript, tBrastel3PlayerControlScriptData,
                                     cCastlePlayerInputComponent> {
public:
    using tData = tBrastel3PlayerControlScriptData;

    static constexpr float PLAYER_Z = 60.0f;
    static constexpr float LINE_Z = 85.1f;
    static constexpr float DESTINATION_Z = 61.0f;
    static constexpr float SPEED = 110.0f;
    static constexpr float CORNER_WAIT = 0.15f;
    static constexpr float WALK_FRAME_SECONDS = 1.0f / 12.0f;
    static constexpr uint32_t WALK_FRAMES = 5;
    static constexpr float DEATH_FRAME_SECONDS = 0.04f;
    static constexpr uint16_t DEATH_FRAMES = 16;
    static constexpr float PROTECTION_AFTER_DEATH = 2.0f;
    static constexpr float STEP_PIXELS = 4.0f;
    static constexpr uint16_t FIELD_WIDTH = 1280;
    static constexpr uint16_t FIELD_HEIGHT = 800;

    cBrastel3PlayerControlScript();

    void init(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tData* dataOf(IScriptEnvironment* environment);
    // The view's render target.
    static IRenderTarget* targetOf(const tData* stmp);
    static castlePlayer::tRules rulesOf(const tData* stmp);

    void stepInputHandling(tData* stmp);
    void stepMoving(tData* stmp, float dt);
    void stepAnimations(tData* stmp, float dt);
};

using cBrastel3PlayerControlScriptResource = cCastlePlayerScriptResource<cBrastel3PlayerControlScript>;
