// cBrastel3PlayerControlScript: the block, the life cycle, keys and mouse.

#include "engine/game/brastel3/cBrastel3PlayerControlScript.h"

#include "engine/base/ICursor.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel3/cBrastel3GameScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleEdgePath.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScreen.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/render/cRenderComponent.h"
#include "engine/window/IWindowComponent.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {


// Sets the player's block up, ties the keys and mouse to it and turns what they deliver into a
// direction. Bound keys write into floats of the block; stepInputHandling reads them into
// movingDir, clears them and then lets the mouse have its say, and stepMoving later uses up that
// direction. The level rules are reached through gameScriptEnvironment, which may be null: the
// player is then shown but gets no capture line. init has to run before the step methods, as it
// gives the directions and timers their starting values.
constexpr const char* BRASTEL3_PLAYER_CONTROL_STRUCT_NAME = "cBrastel3PlayerControlScriptNativeStruct";
} // namespace

// Registers the members in the order in which the block declares them, so a new member belongs at
// the same place in both. The type texts need not be the C++ types: movingDir is an int32_t
// registered under its enum's name, and view is declared as IWindowComponent but registered as
// IView.
cBrastel3PlayerControlScriptNativeStruct::cBrastel3PlayerControlScriptNativeStruct()
    : NativeStruct(BRASTEL3_PLAYER_CONTROL_STRUCT_NAME, sizeof(tBrastel3PlayerControlScriptData))
{
    using T = tBrastel3PlayerControlScriptData;
    NATIVE_STRUCT_MEMBER(T, cursor, "ICursor *");
    NATIVE_STRUCT_MEMBER(T, view, "IView *");
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "uint32");
    NATIVE_STRUCT_MEMBER(T, life, "uint32");
    NATIVE_STRUCT_MEMBER(T, object, "IObject *");
    NATIVE_STRUCT_MEMBER(T, objectPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, posX, "float");
    NATIVE_STRUCT_MEMBER(T, posY, "float");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData *");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint32");
    NATIVE_STRUCT_MEMBER(T, pathPointArray, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, currPathPoint, "uint32");
    NATIVE_STRUCT_MEMBER(T, capturingLinePointArray, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, capturingLineObject, "IObject *");
    NATIVE_STRUCT_MEMBER(T, capturingLineGeometry, "ILineGeometry *");
    NATIVE_STRUCT_MEMBER(T, capturingLineMaterial, "IMaterial *");
    NATIVE_STRUCT_MEMBER(T, capturingLineFlashTimer, "float");
    NATIVE_STRUCT_MEMBER(T, isCapturingLineFlashInc, "uint8");
    NATIVE_STRUCT_MEMBER(T, updateCapturingLineGeometry, "uint8");
    NATIVE_STRUCT_MEMBER(T, isCapturing, "uint8");
    NATIVE_STRUCT_MEMBER(T, isInvulnerable, "uint8");
    NATIVE_STRUCT_MEMBER(T, movingDir, "eBrastel3PlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, prevMovingDir, "eBrastel3PlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, lastMovedDir, "eBrastel3PlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, overrideDirection, "eBrastel3PlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, waitAtCornerTimer, "float");
    NATIVE_STRUCT_MEMBER(T, keyUp, "float");
    NATIVE_STRUCT_MEMBER(T, keyDown, "float");
    NATIVE_STRUCT_MEMBER(T, keyLeft, "float");
    NATIVE_STRUCT_MEMBER(T, keyRight, "float");
    NATIVE_STRUCT_MEMBER(T, keyEsc, "float");
    NATIVE_STRUCT_MEMBER(T, mouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, lastMouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, mouseX, "float");
    NATIVE_STRUCT_MEMBER(T, mouseY, "float");
    NATIVE_STRUCT_MEMBER(T, prevMouseX, "float");
    NATIVE_STRUCT_MEMBER(T, prevMouseY, "float");
    NATIVE_STRUCT_MEMBER(T, waitForMouseButtonRelease, "int32");
    NATIVE_STRUCT_MEMBER(T, mouseControlState, "int32");
    NATIVE_STRUCT_MEMBER(T, playerCapturedState, "ePlayerCaptureState");
    NATIVE_STRUCT_MEMBER(T, playerFlashTime, "float");
    NATIVE_STRUCT_MEMBER(T, isPlayerFlashIncreasing, "uint8");
    NATIVE_STRUCT_MEMBER(T, collidedWithEnemy, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeDeathAnimationFrameId, "uint16");
    NATIVE_STRUCT_MEMBER(T, playerInvulnerableAfterDieTime, "float");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, destinationCursorObj, "IObject *");
    // Comes after the last member, since it deals with the bytes that follow it.
    addTailPadding();
}

// The base class gets the same struct name that dataOf asks for; with two different names the
// lookup would not match the block.
cBrastel3PlayerControlScript::cBrastel3PlayerControlScript() : cCastleEdgePlayerScript(BRASTEL3_PLAYER_CONTROL_STRUCT_NAME) {}

cBrastel3PlayerControlScript::tData* cBrastel3PlayerControlScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastel3PlayerControlScriptData>(environment, BRASTEL3_PLAYER_CONTROL_STRUCT_NAME);
}

// Null when the player has no view, so callers have to pass the result on as a target that may be
// missing.
IRenderTarget* cBrastel3PlayerControlScript::targetOf(const tBrastel3PlayerControlScriptData* stmp)
{
    return stmp->view ? stmp->view->getRenderTarget() : nullptr;
}

// Copies the two things the shared player code needs from the level rules, the pause flag and the
// capture area. Without level rules it returns a default tRules, so callers need no check of their
// own for the block. The copy holds only for the moment and is fetched anew for each use.
castlePlayer::tRules cBrastel3PlayerControlScript::rulesOf(const tBrastel3PlayerControlScriptData* stmp)
{
    const tBrastel3GameScriptData* game = cBrastel3GameScript::dataOf(stmp->gameScriptEnvironment);
    return game ? castlePlayer::tRules{game->paused != 0, game->captureArea} : castlePlayer::tRules{};
}

void cBrastel3PlayerControlScript::init(IScriptEnvironment* environment)
{
    tBrastel3PlayerControlScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stmp->speed = SPEED;
    stmp->isCapturing = 0;
    // DIR_UP is 0, so a block merely filled with zeros would mean a walk upwards; no direction has
    // to be written as DIR_NONE.
    stmp->movingDir = stmp->prevMovingDir = stmp->lastMovedDir = tBrastel3PlayerControlScriptData::DIR_NONE;
    stmp->overrideDirection = tBrastel3PlayerControlScriptData::DIR_NONE;
    stmp->activeFrameId = 0;
    stmp->mouseControlState = 0;
    stmp->playerCapturedState = tBrastel3PlayerControlScriptData::CAPTURE_FREE;
    stmp->isInvulnerable = 0;
    stmp->collidedWithEnemy = 0;
    stmp->animationTimer = stmp->waitAtCornerTimer = stmp->playerFlashTime = 0.0f;
    stmp->playerInvulnerableAfterDieTime = stmp->deathAnimationTimer = 0.0f;
    // Together with a deathAnimationTimer of zero this marks a death that has not begun, the state
    // in which stepAnimations plays the death sound.
    stmp->activeDeathAnimationFrameId = 0;

    // Escape stays unbound: this game has no pause.
    const struct {
        uint16_t keyCode;
        float* target;
    } bindings[] = {
        {240, &stmp->mouseX}, {241, &stmp->mouseY},  {243, &stmp->mouseButton0}, {200, &stmp->keyUp},
        {17, &stmp->keyUp},   {208, &stmp->keyDown}, {31, &stmp->keyDown},        {203, &stmp->keyLeft},
        {30, &stmp->keyLeft}, {205, &stmp->keyRight}, {32, &stmp->keyRight},
    };
    for (const auto& binding : bindings)
        inputComponent->bindKey(binding.keyCode, binding.target);
    // A player that no game hooked to the level rules (its level loaded on its own) is only
    // shown: the keys stay with whoever holds them and there is no line to draw.
    const bool hookedUp = stmp->gameScriptEnvironment != nullptr;
    if (!hookedUp)
        LOG_WRN(GAME, "Player without level rules: it takes no keys and draws no line.");
    startFigure(stmp, hookedUp);
    // Starts from the position already in the block, so the level decides where the player stands.
    placePlayer(stmp, glm::vec4(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f));
    // LINE_Z is 85.1 while the level's edge lies at 85.0, so the two lines never share a depth
    // where they meet.
    if (hookedUp)
        createCaptureLine(stmp, LINE_Z, 2.0f, targetOf(stmp), true);
    // No click walk is under way yet, so there is no destination to show.
    setObjectHidden(stmp->destinationCursorObj, true);
}

void cBrastel3PlayerControlScript::kill(IScriptEnvironment* environment)
{
    tBrastel3PlayerControlScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // Passes the same view's target that init gave to createCaptureLine, so the view must still be
    // valid when the player is killed.
    releaseFigure(stmp, targetOf(stmp));
}

void cBrastel3PlayerControlScript::stepInputHandling(tBrastel3PlayerControlScriptData* stmp)
{
    // Read before the key floats are cleared below; the other way round no key would ever give a
    // direction.
    stmp->movingDir = castlePlayer::keyDirection(stmp);
    if (stmp->keyEsc != 0.0f)
        setParameter<int8_t>(stmp->gameScriptEnvironment, "paused", 1);
    // Clearing makes each press count for one call only: a direction lasts just as long as the
    // floats are written again. The mouse members are not cleared here.
    stmp->keyUp = stmp->keyDown = stmp->keyLeft = stmp->keyRight = stmp->keyEsc = 0.0f;

    // Runs after the keys have set movingDir. The capture area may be null here, when the player
    // has no level rules.
    castlePlayer::stepMouse(stmp, rulesOf(stmp).captureArea, targetOf(stmp), FIELD_WIDTH, FIELD_HEIGHT, PLAYER_Z);
}
