#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/brastel/cBrastelPlayerControlScriptInputComponent.h"
#include "engine/game/common/cCastlePlayerScript.h"
#include "engine/script/IScript.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class ICursor;
class IDependencyNode;
class ILevel;
class ILineGeometry;
class IMaterial;
class IObject;
class IRenderTarget;
class IWindowComponent;
struct cUvData;
struct tBrastelGameScriptData;

// The environment block of the first castle game's player ("brastelPlayerControlScript").
struct tBrastelPlayerControlScriptData {
    enum eBrastelPlayerMoveDirection : int32_t { DIR_UP = 0, DIR_DOWN = 1, DIR_LEFT = 2, DIR_RIGHT = 3, DIR_NONE = 4 };
    enum eBrastelPlayerCaptureState : int32_t { CAPTURE_FREE = 0, CAPTURE_CLOSED = 1, CAPTURE_DONE = 2 };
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
    float posX;
    float posY;
    float speed;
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
    float lastMouseButton0;
    float mouseX;
    float mouseY;
    float prevMouseX;
    float prevMouseY;
    int32_t mouseControlState;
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
    IObject* destinationCursorObj;
    ILevel* level;

    glm::vec4* linePoints() const { return static_cast<glm::vec4*>(capturingLinePointArray.data); }
    glm::vec4* pathPoints() const { return static_cast<glm::vec4*>(pathPointArray.data); }
};

class cBrastelPlayerControlScriptNativeStruct : public NativeStruct {
public:
    cBrastelPlayerControlScriptNativeStruct();
};

// The player of the first castle game: walks the edge of the field not yet captured, draws a
// capture line through it and hands the closed line to the level rules; dies when an enemy
// touches the line. Keys, a click beside the field (a walk round the edge) or a mouse drag
// steer it. The script object owns the key map, which goes into slot 6 of the player object;
// the level rules step after it every frame (a user-defined dependent the game class adds).
class cBrastelPlayerControlScript
    : public cCastleEdgePlayerScript<cBrastelPlayerControlScript, tBrastelPlayerControlScriptData,
                                     cBrastelPlayerControlScriptInputComponent> {
public:
    using tData = tBrastelPlayerControlScriptData;

    static constexpr float PLAYER_Z = 60.0f;
    static constexpr float LINE_Z = 85.1f;
    static constexpr float DESTINATION_Z = 61.0f;
    static constexpr uint16_t STANDING_FRAME = 3;
    static constexpr float CORNER_WAIT = 0.15f;
    static constexpr float PROTECTION_AFTER_DEATH = 2.0f;
    static constexpr uint16_t FIELD_WIDTH = 1024;
    static constexpr uint16_t FIELD_HEIGHT = 768;

    cBrastelPlayerControlScript();

    void init(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tData* dataOf(IScriptEnvironment* environment);
    static IRenderTarget* targetOf(const tData* stmp) { return stmp->mainRenderTarget; }
    static castlePlayer::tRules rulesOf(const tData* stmp);

    // ---- cBrastelPlayerControlScriptInput.cpp: keys and mouse ----
    void stepInputHandling(tData* stmp);
    // Index of the edge segment the segment from-to crosses nearest to from (0: none), the
    // crossing into out (FLT_MAX everywhere when none).
    static uint32_t findNearestEdgeCrossing(const glm::vec4* edge, uint32_t n, const glm::vec4& from,
                                            const glm::vec4& to, glm::vec4& out);

    // ---- cBrastelPlayerControlScriptMovement.cpp: movement, the line, animations ----
    void stepMoving(tData* stmp, float dt);
    void stepAnimations(tData* stmp, float dt);

private:
    void bindKeys(tData* stmp);
    void readConfig(tData* stmp);
};

using cBrastelPlayerControlScriptResource = cCastlePlayerScriptResource<cBrastelPlayerControlScript>;
