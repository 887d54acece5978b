// cBrastelPlayerControlScript: the block, the life cycle and the shared routines.

#include "engine/game/brastel/cBrastelPlayerControlScript.h"

#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelPlayerControlScriptInputComponent.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScreen.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/render/cRenderComponent.h"

#include <cstring>
#include <new>

namespace {


// One name serves the struct description, the base class constructor and the lookup in dataOf; the
// three must agree.
constexpr const char* BRASTEL_PLAYER_CONTROL_STRUCT_NAME = "cBrastelPlayerControlScriptNativeStruct";
// A frame count below one would divide by zero, a rate not above zero never advance: both
// take the default with a warning.
uint8_t atLeastOneFrame(int value, const char* key)
{
    // Narrowed to the eight bits of the field before the test, so that 256, which would be stored
    // as 0, is caught as well.
    const auto frames = static_cast<uint8_t>(value);
    if (frames >= 1)
        return frames;
    LOG_WRN(GAME, "<%s> of ini/config/player.ini must be at least 1; 1 is used.", key);
    return 1;
}

float positiveRate(float value, float fallback, const char* key)
{
    // Written as "above zero" so that a NaN fails the test too and takes the fallback.
    if (value > 0.0f)
        return value;
    LOG_WRN(GAME, "<%s> of ini/config/player.ini must be above 0; %g is used.", key, fallback);
    return fallback;
}

} // namespace

// Describes the block member by member in the order of the struct, so a member added there needs
// its line at the same place here. The types are given as text and need not match the declaration:
// the directions are int32_t in the struct and carry the enum's name here.
cBrastelPlayerControlScriptNativeStruct::cBrastelPlayerControlScriptNativeStruct()
    : NativeStruct(BRASTEL_PLAYER_CONTROL_STRUCT_NAME, sizeof(tBrastelPlayerControlScriptData))
{
    using T = tBrastelPlayerControlScriptData;
    NATIVE_STRUCT_MEMBER(T, cursor, "ICursor *");
    NATIVE_STRUCT_MEMBER(T, view, "IView *");
    NATIVE_STRUCT_MEMBER(T, mainRenderTarget, "IRenderTarget *");
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "uint32");
    NATIVE_STRUCT_MEMBER(T, life, "uint32");
    NATIVE_STRUCT_MEMBER(T, score, "uint32");
    NATIVE_STRUCT_MEMBER(T, totalScoreOnLevelStart, "uint32");
    NATIVE_STRUCT_MEMBER(T, object, "IObject *");
    NATIVE_STRUCT_MEMBER(T, objectPos, "float[3]");
    // posX and posY hold the exact position, while the figure is moved to their rounded values.
    // The fraction kept here lets steps shorter than a unit add up.
    NATIVE_STRUCT_MEMBER(T, posX, "float");
    NATIVE_STRUCT_MEMBER(T, posY, "float");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData *");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint16");
    NATIVE_STRUCT_MEMBER(T, animationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    // The points of a walk still to be made. The walk is on while currPathPoint is below nElem, so
    // setting the two equal ends it.
    NATIVE_STRUCT_MEMBER(T, pathPointArray, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, currPathPoint, "uint32");
    // nElem counts the fixed corners only. The moving end of the line lies one slot further, at
    // index nElem, so nElem must stay below nAllocatedElem.
    NATIVE_STRUCT_MEMBER(T, capturingLinePointArray, "IScript::tArray");
    NATIVE_STRUCT_MEMBER(T, capturingLineObject, "IObject *");
    NATIVE_STRUCT_MEMBER(T, capturingLineGeometry, "ILineGeometry *");
    NATIVE_STRUCT_MEMBER(T, capturingLineMaterial, "IMaterial *");
    NATIVE_STRUCT_MEMBER(T, capturingLineFlashTimer, "float");
    NATIVE_STRUCT_MEMBER(T, isCapturingLineFlashInc, "uint8");
    NATIVE_STRUCT_MEMBER(T, updateCapturingLineGeometry, "uint8");
    NATIVE_STRUCT_MEMBER(T, isCapturing, "uint8");
    NATIVE_STRUCT_MEMBER(T, waitForMouseButtonRelease, "uint8");
    // movingDir is the direction wanted for the present step and goes back to DIR_NONE after a
    // completed one. prevMovingDir tells where the line needs a new corner, and lastMovedDir is
    // the direction in which the figure last changed its rounded position.
    NATIVE_STRUCT_MEMBER(T, movingDir, "eBrastelPlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, prevMovingDir, "eBrastelPlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, lastMovedDir, "eBrastelPlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, overrideDirection, "eBrastelPlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, waitAtCornerTimer, "float");
    // The key fields are floats because the input component writes through float pointers; any
    // value other than 0 counts as pressed for Escape, and stepInputHandling clears them after
    // reading.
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
    NATIVE_STRUCT_MEMBER(T, mouseControlState, "int32");
    NATIVE_STRUCT_MEMBER(T, playerCapturedState, "eBrastelPlayerCaptureState");
    NATIVE_STRUCT_MEMBER(T, playerFlashTime, "float");
    NATIVE_STRUCT_MEMBER(T, isPlayerFlashIncreasing, "uint8");
    NATIVE_STRUCT_MEMBER(T, isInvulnerable, "uint8");
    // While this is set stepMoving does nothing and stepAnimations plays the death.
    NATIVE_STRUCT_MEMBER(T, collidedWithEnemy, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeDeathAnimationFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationWidth, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationHeight, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, playerInvulnerableAfterDieTime, "float");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, deathAnimationUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, deathAnimationObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, destinationCursorObj, "IObject *");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel *");
    addTailPadding();
}

cBrastelPlayerControlScript::cBrastelPlayerControlScript() : cCastleEdgePlayerScript(BRASTEL_PLAYER_CONTROL_STRUCT_NAME) {}

// The result can be null, and init and kill then return without touching anything.
cBrastelPlayerControlScript::tData* cBrastelPlayerControlScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastelPlayerControlScriptData>(environment, BRASTEL_PLAYER_CONTROL_STRUCT_NAME);
}

// Hands the input component addresses inside the block, so the block must not move while the
// bindings are in use. Two codes may share a field: 200 and 17 both write keyUp, which lets the
// arrows and W S A D steer alike. The codes are those listed in KEY_CODES of the input component.
void cBrastelPlayerControlScript::bindKeys(tBrastelPlayerControlScriptData* stmp)
{
    const struct {
        uint16_t keyCode;
        float* target;
    } bindings[] = {
        {240, &stmp->mouseX}, {241, &stmp->mouseY}, {243, &stmp->mouseButton0}, {200, &stmp->keyUp},
        {208, &stmp->keyDown}, {203, &stmp->keyLeft}, {205, &stmp->keyRight}, {1, &stmp->keyEsc},
        {17, &stmp->keyUp},    {31, &stmp->keyDown},  {30, &stmp->keyLeft},  {32, &stmp->keyRight},
    };
    for (const auto& binding : bindings)
        inputComponent->bindKey(binding.keyCode, binding.target);
}

// Each default appears twice, once for the reader and once for the check behind it, so an
// animationFps of 0 in the file gives 10 with a warning. The checks matter later: setUvFrame
// divides by the frames in a row, and stepAnimations divides by deathAnimationFps.
void cBrastelPlayerControlScript::readConfig(tBrastelPlayerControlScriptData* stmp)
{
    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!reader)
        return;
    reader->load("ini/config/player.ini", false);
    stmp->animationFramesX = atLeastOneFrame(reader->getInt("animationFramesX", 1), "animationFramesX");
    stmp->animationFramesY = atLeastOneFrame(reader->getInt("animationFramesY", 1), "animationFramesY");
    stmp->animationFps = positiveRate(reader->getFloat("animationFps", 10.0f), 10.0f, "animationFps");
    stmp->deathAnimationFramesX = atLeastOneFrame(reader->getInt("deathAnimationFramesX", 1), "deathAnimationFramesX");
    stmp->deathAnimationFramesY = atLeastOneFrame(reader->getInt("deathAnimationFramesY", 1), "deathAnimationFramesY");
    stmp->deathAnimationFps = positiveRate(reader->getFloat("deathAnimationFps", 25.0f), 25.0f, "deathAnimationFps");
    releaseObject(reader);
}

void cBrastelPlayerControlScript::init(IScriptEnvironment* environment)
{
    tBrastelPlayerControlScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    bindKeys(stmp);
    startFigure(stmp);
    // The block's own position serves as the starting place.
    placePlayer(stmp, glm::vec4(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f));

    // These need setting by hand, since DIR_UP is 0 and a zeroed block would mean a player walking
    // up.
    stmp->movingDir = stmp->prevMovingDir = stmp->lastMovedDir = tBrastelPlayerControlScriptData::DIR_NONE;
    stmp->overrideDirection = tBrastelPlayerControlScriptData::DIR_NONE;
    stmp->speed = cBrastelGameScript::PLAYER_SPEED;
    stmp->isCapturing = 0;

    // The offset is a fraction of the texture width: frame 3 of 64 pixels in a texture of 512
    // begins at 192 / 512 = 0.375. The test keeps an unknown texture width from dividing by zero.
    if (stmp->textureWidth)
        setUvOffset(stmp->uvData, static_cast<float>(stmp->width * STANDING_FRAME) / stmp->textureWidth, 0.0f);
    stmp->activeFrameId = STANDING_FRAME;

    createCaptureLine(stmp, LINE_Z, 1.0f, stmp->mainRenderTarget, true);

    KV_ASSERT_AS(GAME, stmp->deathAnimationObject != nullptr, "stmp->deathAnimationObject != NULL");
    // A missing death sprite is reported by the assertion above, and the rest of the setup still
    // runs.
    if (stmp->deathAnimationObject) {
        stmp->deathAnimationUvData = attachUvData(stmp->deathAnimationObject);
        // Stays hidden until stepAnimations shows it at the place of death.
        setObjectHidden(stmp->deathAnimationObject, true);
        tSpriteSize death;
        readSpriteSize(stmp->deathAnimationObject, death);
        stmp->deathAnimationTextureWidth = death.textureWidth;
        stmp->deathAnimationTextureHeight = death.textureHeight;
        // The block holds these two in eight bits, so a death frame may measure at most 255 each
        // way; 256 would be stored as 0.
        stmp->deathAnimationWidth = static_cast<uint8_t>(death.width);
        stmp->deathAnimationHeight = static_cast<uint8_t>(death.height);
    }
    setObjectHidden(stmp->destinationCursorObj, true);
    // Has to happen before the first step, as the animations take their frame counts and rates
    // from it.
    readConfig(stmp);
}

void cBrastelPlayerControlScript::kill(IScriptEnvironment* environment)
{
    tBrastelPlayerControlScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // The same render target is passed here as went to createCaptureLine in init.
    releaseFigure(stmp, stmp->mainRenderTarget);
    // Counterpart of the attachUvData call in init.
    detachUvData(stmp->deathAnimationObject, stmp->deathAnimationUvData);
}

// Built anew from the game script's block at each call, so a pause or a changed capture area is
// seen at once. Without that block the caller gets default rules.
castlePlayer::tRules cBrastelPlayerControlScript::rulesOf(const tBrastelPlayerControlScriptData* stmp)
{
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    return game ? castlePlayer::tRules{game->paused != 0, game->captureArea} : castlePlayer::tRules{};
}
