// cBrastel2PlayerControlScript: the block, the life cycle, the named calls and the shared
// routines.

#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/cRenderComponent.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"
#include "engine/window/IWindowComponent.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {


// The constructor of the struct, the constructor of the script and dataOf all use this one name,
// so the block is looked up under the name it was described with.
constexpr const char* BRASTEL2_PLAYER_CONTROL_STRUCT_NAME = "cBrastel2PlayerControlScriptNativeStruct";
// A missing level is folded into the key -1, so one test covers both failures; key 0 is a valid
// template. Callers have to expect null, and init tests each result before using it.
IObject* createLevelObject(ILevel* level, const char* file, const char* name)
{
    const int32_t templateKey = level ? level->getObject(file) : -1;
    return templateKey >= 0 ? level->createInstanceAutoId(templateKey, name, 0, nullptr) : nullptr;
}

// Takes the pointer by reference and clears it even when there is no level to delete from, so a
// second call finds null and does nothing.
void deleteLevelObject(ILevel* level, IObject*& object)
{
    if (level && object)
        level->deleteInstance(object);
    object = nullptr;
}

} // namespace

// The type strings are written by hand beside the field names, so a field of
// tBrastel2PlayerControlScriptData whose type changes needs its string changed here as well.
cBrastel2PlayerControlScriptNativeStruct::cBrastel2PlayerControlScriptNativeStruct()
    : NativeStruct(BRASTEL2_PLAYER_CONTROL_STRUCT_NAME, sizeof(tBrastel2PlayerControlScriptData))
{
    using T = tBrastel2PlayerControlScriptData;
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
    NATIVE_STRUCT_MEMBER(T, alignedPos, "float[2]");
    NATIVE_STRUCT_MEMBER(T, posX, "float");
    NATIVE_STRUCT_MEMBER(T, posY, "float");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, speedModifier, "float");
    NATIVE_STRUCT_MEMBER(T, runningModifier, "float");
    NATIVE_STRUCT_MEMBER(T, defaultRunningModifier, "float");
    NATIVE_STRUCT_MEMBER(T, prevMovedAmount, "float");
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
    NATIVE_STRUCT_MEMBER(T, waitForMouseButtonRelease, "uint8");
    NATIVE_STRUCT_MEMBER(T, movingDir, "ePlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, prevMovingDir, "ePlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, lastMovedDir, "ePlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, overrideDirection, "ePlayerMoveDirection");
    NATIVE_STRUCT_MEMBER(T, waitAtCornerTimer, "float");
    NATIVE_STRUCT_MEMBER(T, keyUp, "float");
    NATIVE_STRUCT_MEMBER(T, keyDown, "float");
    NATIVE_STRUCT_MEMBER(T, keyLeft, "float");
    NATIVE_STRUCT_MEMBER(T, keyRight, "float");
    NATIVE_STRUCT_MEMBER(T, keyEsc, "float");
    NATIVE_STRUCT_MEMBER(T, mouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, mouseButton1, "float");
    NATIVE_STRUCT_MEMBER(T, lastMouseButton0, "float");
    NATIVE_STRUCT_MEMBER(T, mouseX, "float");
    NATIVE_STRUCT_MEMBER(T, mouseY, "float");
    NATIVE_STRUCT_MEMBER(T, prevMouseX, "float");
    NATIVE_STRUCT_MEMBER(T, prevMouseY, "float");
    NATIVE_STRUCT_MEMBER(T, mouseControlState, "int32");
    NATIVE_STRUCT_MEMBER(T, joyAxisX, "float");
    NATIVE_STRUCT_MEMBER(T, joyAxisY, "float");
    NATIVE_STRUCT_MEMBER(T, keyRunning, "float");
    NATIVE_STRUCT_MEMBER(T, keyEnter, "float");
    NATIVE_STRUCT_MEMBER(T, playerCapturedState, "ePlayerCaptureState");
    NATIVE_STRUCT_MEMBER(T, playerFlashTime, "float");
    NATIVE_STRUCT_MEMBER(T, isPlayerFlashIncreasing, "uint8");
    NATIVE_STRUCT_MEMBER(T, isInvulnerable, "uint8");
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
    NATIVE_STRUCT_MEMBER(T, idleTimer, "float");
    NATIVE_STRUCT_MEMBER(T, idleAnimFps, "float");
    NATIVE_STRUCT_MEMBER(T, idleTimerMin, "float");
    NATIVE_STRUCT_MEMBER(T, idleTimerMax, "float");
    NATIVE_STRUCT_MEMBER(T, idleAfter, "float");
    NATIVE_STRUCT_MEMBER(T, nIdleAnims, "uint8");
    NATIVE_STRUCT_MEMBER(T, idleAnimId, "uint8");
    NATIVE_STRUCT_MEMBER(T, isFlying, "uint8");
    NATIVE_STRUCT_MEMBER(T, isOverObstacle, "uint8");
    NATIVE_STRUCT_MEMBER(T, destinationCursorObj, "IObject *");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel *");
    NATIVE_STRUCT_MEMBER(T, ringObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, ringRotationTime, "float");
    NATIVE_STRUCT_MEMBER(T, ringAnimationDuration, "float");
    NATIVE_STRUCT_MEMBER(T, ringZoomDuration, "float");
    NATIVE_STRUCT_MEMBER(T, ringFadeDuration, "float");
    NATIVE_STRUCT_MEMBER(T, ringCounter, "uint8");
    NATIVE_STRUCT_MEMBER(T, ringAnimationCount, "uint8");
    NATIVE_STRUCT_MEMBER(T, prevMouseMoved, "int16");
    NATIVE_STRUCT_MEMBER(T, prevLineIntersectionPoint, "int32[2]");
    NATIVE_STRUCT_MEMBER(T, lineIntersectionSound, "ISoundInstance*");
    NATIVE_STRUCT_MEMBER(T, walkingSound, "ISoundInstance*[NUM_LAND_TYPES]");
    NATIVE_STRUCT_MEMBER(T, pixelTravelled, "uint32");
    NATIVE_STRUCT_MEMBER(T, movementSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, currLandType, "uint8");
    NATIVE_STRUCT_MEMBER(T, avatarId, "uint8");
    NATIVE_STRUCT_MEMBER(T, multipleSoundsEnabled, "bool");
    addTailPadding();
}

cBrastel2PlayerControlScript::cBrastel2PlayerControlScript() : cCastlePlayerScript(BRASTEL2_PLAYER_CONTROL_STRUCT_NAME) {}

cBrastel2PlayerControlScript::tData* cBrastel2PlayerControlScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastel2PlayerControlScriptData>(environment, BRASTEL2_PLAYER_CONTROL_STRUCT_NAME);
}

// Several codes may feed one field: 200, 17, 450, 480, 486 and 457 all lead to keyUp, so code that
// reads the field need not know which control was used. The input component receives addresses
// inside the block, so the block must not move while the bindings are in use.
void cBrastel2PlayerControlScript::bindControls(tBrastel2PlayerControlScriptData* stmp)
{
    struct tBinding {
        uint16_t keyCode;
        float* target;
    };
    const tBinding bindings[] = {
        {240, &stmp->mouseX}, {241, &stmp->mouseY}, {243, &stmp->mouseButton0}, {244, &stmp->mouseButton1},
        {200, &stmp->keyUp}, {208, &stmp->keyDown}, {203, &stmp->keyLeft}, {205, &stmp->keyRight},
        {1, &stmp->keyEsc}, {17, &stmp->keyUp}, {31, &stmp->keyDown}, {30, &stmp->keyLeft},
        {32, &stmp->keyRight}, {29, &stmp->keyRunning}, {157, &stmp->keyRunning}, {28, &stmp->keyEnter},
        {156, &stmp->keyEnter}, {450, &stmp->keyUp}, {453, &stmp->keyDown}, {452, &stmp->keyLeft},
        {451, &stmp->keyRight}, {300, &stmp->joyAxisX}, {301, &stmp->joyAxisY}, {401, &stmp->keyEsc},
        {406, &stmp->keyRunning}, {407, &stmp->keyRunning}, {480, &stmp->keyUp}, {482, &stmp->keyDown},
        {483, &stmp->keyLeft}, {481, &stmp->keyRight}, {486, &stmp->keyUp}, {488, &stmp->keyDown},
        {489, &stmp->keyLeft}, {487, &stmp->keyRight}, {457, &stmp->keyUp}, {455, &stmp->keyDown},
        {454, &stmp->keyLeft}, {456, &stmp->keyRight}, {490, &stmp->joyAxisX}, {491, &stmp->joyAxisY},
        {467, &stmp->keyRunning}, {466, &stmp->keyRunning},
    };
    for (const tBinding& binding : bindings)
        inputComponent->bindControl(binding.keyCode, binding.target);
}

// Fills the block from player.ini, with a default for each missing key. Values shared by all
// avatars have working defaults, while the avatar's own values fall back to 0. If no reader can be
// made, the fields keep what they held.
void cBrastel2PlayerControlScript::readConfig(tBrastel2PlayerControlScriptData* stmp)
{
    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!reader)
        return;
    reader->load("ini/config/player.ini", false);
    char key[64];
    // Builds a key for the current avatar: with avatarId 3, "animation%02uFps" becomes
    // "animation03Fps". The lambda returns the one shared buffer, so a key lasts only until the
    // next call and must be used at once, as each line below does.
    auto avatarKey = [&key, stmp](const char* format) {
        std::snprintf(key, sizeof(key), format, static_cast<unsigned>(stmp->avatarId));
        return key;
    };
    // The counts are narrowed to a byte, so a value in the file has to stay within 0 to 255; 256
    // would be stored as 0.
    stmp->ringAnimationCount = static_cast<uint8_t>(reader->getInt("ringAnimationCount", 2));
    stmp->ringAnimationDuration = reader->getFloat("ringAnimationDuration", 2.0f);
    stmp->ringFadeDuration = reader->getFloat("ringFadeDuration", 1.0f);
    stmp->ringZoomDuration = reader->getFloat("ringZoomDuration", 1.0f);
    stmp->defaultRunningModifier = reader->getFloat("runningModifier", 2.0f);
    stmp->deathAnimationFramesX = static_cast<uint8_t>(reader->getInt("deathAnimationFramesX", 4));
    stmp->deathAnimationFramesY = static_cast<uint8_t>(reader->getInt("deathAnimationFramesY", 4));
    stmp->deathAnimationFps = reader->getFloat("deathAnimationFps", 25.0f);
    stmp->radius = reader->getFloat("radius", 10.0f);
    stmp->animationFramesX = static_cast<uint8_t>(reader->getInt(avatarKey("animation%02uFramesX"), 0));
    stmp->animationFramesY = static_cast<uint8_t>(reader->getInt(avatarKey("animation%02uFramesY"), 0));
    stmp->animationFps = reader->getFloat(avatarKey("animation%02uFps"), 0.0f);
    stmp->nIdleAnims = static_cast<uint8_t>(reader->getInt(avatarKey("nIdleAnims%02u"), 0));
    stmp->idleAnimFps = reader->getFloat(avatarKey("idleAnim%02uFps"), 0.0f);
    stmp->idleTimerMin = reader->getFloat(avatarKey("idleTimer%02uMin"), 0.0f);
    stmp->idleTimerMax = reader->getFloat(avatarKey("idleTimer%02uMax"), 0.0f);
    // The reader is owned by this method, so a return added after the load has to release it too.
    releaseObject(reader);
}

// Brings the block from its level settings to a playable state. The order matters in places: the
// controls are bound after the axes have their start values, the figure is started before it is
// positioned, and the config is read before the values derived from it are computed.
void cBrastel2PlayerControlScript::init(IScriptEnvironment* environment)
{
    tBrastel2PlayerControlScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // Both axes start at 0.5, not 0. They are set before their addresses go to the input
    // component, so nothing it writes is overwritten here.
    stmp->joyAxisX = 0.5f;
    stmp->joyAxisY = 0.5f;
    bindControls(stmp);
    startFigure(stmp);
    // Sends the figure's own position through setPosition so that posX and posY, the rounded
    // alignedPos and the drawn object agree from the start. The height passed in is not used,
    // since setPosition places the figure at PLAYER_Z.
    setPosition(stmp, glm::vec4(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f));

    stmp->speed = cBrastel2GameScript::PLAYER_SPEED;
    stmp->movingDir = stmp->prevMovingDir = stmp->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_NONE;
    stmp->overrideDirection = tBrastel2PlayerControlScriptData::DIR_NONE;
    stmp->speedModifier = 1.0f;
    stmp->prevMovedAmount = 0.0f;
    stmp->isCapturing = 0;
    stmp->ringRotationTime = 0.0f;
    stmp->ringCounter = 0;
    stmp->prevLineIntersectionPoint[0] = stmp->prevLineIntersectionPoint[1] = 0;

    stmp->activeFrameId = STANDING_FRAME;
    showFrame(stmp, STANDING_FRAME, 0);

    createCaptureLine(stmp, LINE_Z, 2.0f, stmp->mainRenderTarget, false);

    ILevel* level = stmp->level;
    // Owned by the block and deleted in kill. The render component below gets a pointer to its
    // offset, so it has to live as long as that component uses it.
    stmp->deathAnimationUvData = new cUvData();
    stmp->deathAnimationObject =
        createLevelObject(level, "/Common/playerDeathAnimation/playerDeathAnimation.kvo", "playerDeathAnimation");
    if (stmp->deathAnimationObject) {
        level->hideObject(stmp->deathAnimationObject);
        if (cRenderComponent* render = renderComponentOf(stmp->deathAnimationObject))
            render->setUvData(stmp->deathAnimationUvData->offset);
        tSpriteSize death;
        readSpriteSize(stmp->deathAnimationObject, death);
        stmp->deathAnimationTextureWidth = death.textureWidth;
        stmp->deathAnimationTextureHeight = death.textureHeight;
        // Width and height are stored in single bytes, unlike the texture sizes, so the death
        // sprite may measure at most 255 each way.
        stmp->deathAnimationWidth = static_cast<uint8_t>(death.width);
        stmp->deathAnimationHeight = static_cast<uint8_t>(death.height);
    }

    stmp->ringObject = createLevelObject(level, "/characters/player/player_ring.kvo", "playerRing");
    if (stmp->ringObject) {
        level->showObject(stmp->ringObject);
        placeObject(stmp->ringObject, stmp->objectPos[0], stmp->objectPos[1], RING_Z);
        turnObject(stmp->ringObject, 0.0f, 2.0f, 2.0f);
        // The ring is shown but starts with alpha 0, so it cannot be seen until its animation
        // raises the alpha.
        colourObject(stmp->ringObject, 1.0f, 1.0f, 1.0f, 0.0f);
    }
    stmp->destinationCursorObj =
        createLevelObject(level, "/Common/destination_cursor/destination_cursor.kvo", "playerCursor");
    // Hidden until step finds a path with points still to walk.
    if (stmp->destinationCursorObj)
        level->hideObject(stmp->destinationCursorObj);

    if (ISound* sound = kernelSingleton<ISound>(ClassID::SOUND)) {
        stmp->lineIntersectionSound = sound->createSoundInstance("lineIntersection");
        // Avatar 1 has no walking sound, avatar 2 has a single one in the ground slot, and the
        // others have one for each of ground, water and swamp. multipleSoundsEnabled is true only
        // for that last group, so it tells whether the water and swamp slots were filled.
        if (stmp->avatarId == 1) {
            stmp->multipleSoundsEnabled = false;
        } else if (stmp->avatarId == 2) {
            stmp->walkingSound[tBrastel2PlayerControlScriptData::LAND_GROUND] = sound->createSoundInstance("tank");
            stmp->multipleSoundsEnabled = false;
        } else {
            stmp->walkingSound[tBrastel2PlayerControlScriptData::LAND_GROUND] = sound->createSoundInstance("walk_ground");
            stmp->walkingSound[tBrastel2PlayerControlScriptData::LAND_WATER] = sound->createSoundInstance("walk_water");
            stmp->walkingSound[tBrastel2PlayerControlScriptData::LAND_SWAMP] = sound->createSoundInstance("walk_swamp");
            stmp->multipleSoundsEnabled = true;
        }
    }

    readConfig(stmp);
    // Replaces the duration just read, so that the total always equals its two phases; with the
    // defaults that is 1.0 + 1.0 = 2.0 seconds. This has to follow readConfig.
    stmp->ringAnimationDuration = stmp->ringFadeDuration + stmp->ringZoomDuration;
    stmp->currLandType = tBrastel2PlayerControlScriptData::LAND_NONE;
    // Needs idleTimerMin and idleTimerMax, so it too comes after readConfig.
    drawIdleWait(stmp);
}

// Runs one frame as a chain of gates: a level fade, a pause or a player without lives each end the
// frame early. What passes them is input, then movement, then the line geometry built from that
// movement, then the destination cursor and the animations.
void cBrastel2PlayerControlScript::step(IScriptEnvironment* environment)
{
    tBrastel2PlayerControlScriptData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = cBrastel2GameScript::dataOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    const float total = game->levelObjectsFadeTotalTime;
    // The fade holds the player as long as the timer has not passed the total. A timer of 0.5 in a
    // total of 2.0 draws the figure at alpha 0.25, and a timer equal to the total still lands here
    // and gives alpha 1.
    if (total != 0.0f && !(total < game->levelObjectsFadeTimer)) {
        // setAlpha divides by the total, so only a positive one is passed on.
        if (total > 0.0f)
            setAlpha(stmp, game->levelObjectsFadeTimer, total);
        return;
    }
    // Stands before the pause test, so a capture marked as handled is cleaned up even while the
    // game is paused. The state returns to CAPTURE_NONE, which lets input and movement run again
    // below.
    if (stmp->playerCapturedState == tBrastel2PlayerControlScriptData::CAPTURE_HANDLED) {
        cancelCapture(stmp);
        stmp->playerCapturedState = tBrastel2PlayerControlScriptData::CAPTURE_NONE;
    }
    if (game->paused) {
        pauseWalkingSound(stmp, stmp->currLandType);
        return;
    }
    if (stmp->life == 0)
        return;
    const float dt = frameSeconds();
    // In any other capture state the player neither reads input nor moves, but the line, the
    // cursor and the animations below still go on.
    if (stmp->playerCapturedState == tBrastel2PlayerControlScriptData::CAPTURE_NONE) {
        stepInput(stmp, game);
        stepMoving(stmp, game, dt);
    }

    // The geometry is rebuilt only on request. The flag is cleared first, so it stays clear even
    // when there is no geometry to fill.
    if (stmp->updateCapturingLineGeometry) {
        stmp->updateCapturingLineGeometry = 0;
        if (ILineGeometry* lines = stmp->capturingLineGeometry) {
            lines->clearLines();
            const glm::vec4* points = stmp->linePoints();
            // The array holds nElem fixed points, and while capturing setPosition writes the
            // player's own point just behind them, at index nElem. With 3 fixed points there are
            // therefore 3 segments, the last one ending at the player. The storage must have room
            // for nElem + 1 points.
            uint32_t segments = stmp->capturingLinePointArray.nElem;
            // Once the player is caught, the segment to the moving end is left out: 3 fixed points
            // then give 2 segments. The test for 0 keeps the unsigned count from wrapping.
            if (stmp->playerCapturedState != tBrastel2PlayerControlScriptData::CAPTURE_NONE && segments > 0)
                --segments;
            for (uint32_t i = 0; points && i < segments; ++i)
                lines->addLine(glm::vec4(glm::vec3(points[i]), 0.0f), glm::vec4(glm::vec3(points[i + 1]), 0.0f));
        }
    }

    if (stmp->destinationCursorObj && stmp->level) {
        // This test also proves that the path is not empty, so nElem - 1 is a valid index. The
        // cursor marks the end of the path, not the next corner: with 4 points and currPathPoint 1
        // it stands at point 3.
        if (stmp->currPathPoint < stmp->pathPointArray.nElem) {
            const glm::vec4& last = stmp->pathPoints()[stmp->pathPointArray.nElem - 1];
            placeObject(stmp->destinationCursorObj, last.x, last.y, DESTINATION_Z);
            stmp->level->showObject(stmp->destinationCursorObj);
        } else {
            stmp->level->hideObject(stmp->destinationCursorObj);
        }
    }

    stepAnimations(stmp, game, dt);
    if (stmp->ringObject)
        stepRing(stmp, dt);
}

// Gives back what init created: the shared figure parts first, then the death animation, the ring,
// the cursor and the sounds. Pointers are cleared on the way, because init may run again on the
// same block.
void cBrastel2PlayerControlScript::kill(IScriptEnvironment* environment)
{
    tBrastel2PlayerControlScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    releaseFigure(stmp, stmp->mainRenderTarget);

    ILevel* level = stmp->level;
    // The render component has to let go of the offset before the cUvData that holds it is deleted
    // below.
    if (cRenderComponent* render = renderComponentOf(stmp->deathAnimationObject))
        render->setUvData(nullptr);
    deleteLevelObject(level, stmp->deathAnimationObject);
    delete stmp->deathAnimationUvData;
    stmp->deathAnimationUvData = nullptr;
    deleteLevelObject(level, stmp->ringObject);
    deleteLevelObject(level, stmp->destinationCursorObj);

    if (ISound* sound = kernelSingleton<ISound>(ClassID::SOUND)) {
        // Iterates by reference so that the slot itself is cleared. Avatars with fewer sounds
        // leave slots null, and those are skipped.
        for (ISoundInstance*& walking : stmp->walkingSound) {
            if (walking)
                sound->releaseSoundInstance(walking);
            walking = nullptr;
        }
        if (stmp->lineIntersectionSound)
            sound->releaseSoundInstance(stmp->lineIntersectionSound);
        stmp->lineIntersectionSound = nullptr;
    }
    // The object stays: the level resets its objects by killing and starting their scripts
    // again, and the player's figure is still the same object then.
}

// Returns 1 for a name it knows, even when the call changes nothing, and 0 for an unknown name or
// a missing block.
int cBrastel2PlayerControlScript::callFunction(IScriptEnvironment* environment, const char* name,
                                               const char* parameters)
{
    tBrastel2PlayerControlScriptData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    if (std::strcmp(name, "cancelDeathAnimation") == 0) {
        // Without a collision there is no death animation to cancel, and the figure's visibility
        // is left alone. Otherwise the animation object is hidden, the figure shown again, and
        // timer and frame go back to 0 for the next death.
        if (stmp->collidedWithEnemy) {
            if (stmp->level && stmp->deathAnimationObject)
                stmp->level->hideObject(stmp->deathAnimationObject);
            if (stmp->level && stmp->object)
                stmp->level->showObject(stmp->object);
            stmp->collidedWithEnemy = 0;
            stmp->deathAnimationTimer = 0.0f;
            stmp->activeDeathAnimationFrameId = 0;
        }
        return 1;
    }
    if (std::strcmp(name, "setPlayerPos") == 0) {
        float x = 0.0f, y = 0.0f;
        // Both numbers must parse or the player stays put. The blank in the format matches any
        // amount of white space, so "120,64" and "120, 64" both work, but the comma must directly
        // follow the first number.
        if (parameters && std::sscanf(parameters, "%f, %f", &x, &y) == 2) {
            setPosition(stmp, glm::vec4(x, y, PLAYER_Z, 0.0f));
            // Comes after setPosition because cancelCapture may put the mouse on the player, which
            // reads the new alignedPos. It also empties the line, so no segment is drawn from the
            // old place to the new one.
            cancelCapture(stmp);
        }
        return 1;
    }
    return 0;
}

// Moves the player without walking. The exact point is kept in posX and posY, while the figure and
// the line use the rounded one: an x of 10.4 stays 10.4 in posX and becomes 10 in alignedPos.
void cBrastel2PlayerControlScript::setPosition(tBrastel2PlayerControlScriptData* stmp, const glm::vec4& point)
{
    stmp->posX = point.x;
    stmp->posY = point.y;
    const float x = roundFloat(point.x);
    const float y = roundFloat(point.y);
    stmp->alignedPos[0] = x;
    stmp->alignedPos[1] = y;
    placeObject(stmp->object, x, y, PLAYER_Z);
    if (glm::vec4* line = stmp->linePoints()) {
        // While capturing, the player's point lies behind the fixed ones, at index nElem, and
        // nElem does not grow. Otherwise index 0 is overwritten, so that a line begun later has
        // its first point where the player stands.
        const uint32_t index = stmp->isCapturing ? stmp->capturingLinePointArray.nElem : 0;
        line[index] = glm::vec4(x, y, PLAYER_Z, 0.0f);
        if (stmp->isCapturing)
            stmp->updateCapturingLineGeometry = 1;
    }
    // The directions walked before the jump no longer apply. movingDir is left as it is;
    // cancelCapture is the one that clears it.
    stmp->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_NONE;
    stmp->prevMovingDir = tBrastel2PlayerControlScriptData::DIR_NONE;
}

// Drops the line, the path and the current movement together. The arrays are emptied by their
// counts alone, so their storage remains for the next capture. With the path at 0 points, step
// also hides the destination cursor.
void cBrastel2PlayerControlScript::cancelCapture(tBrastel2PlayerControlScriptData* stmp)
{
    stmp->isCapturing = 0;
    stmp->capturingLinePointArray.nElem = 0;
    if (stmp->capturingLineGeometry)
        stmp->capturingLineGeometry->clearLines();
    stmp->updateCapturingLineGeometry = 0;
    stmp->pathPointArray.nElem = 0;
    stmp->movingDir = tBrastel2PlayerControlScriptData::DIR_NONE;
    // Only a mouse that is in control is released and moved; in state 0 the pointer stays where
    // the user has it.
    if (stmp->mouseControlState != 0) {
        if (IInput* input = inputSystem())
            input->releaseMouse();
        putMouseOnPlayer(stmp);
        stmp->mouseControlState = 0;
    }
}

// Converts the player's level position into window pixels. project and toPixels both rewrite the
// same array, so they must run in this order, and the view's own offset is added last. If the
// target, the view or the input is missing, the pointer is not moved.
void cBrastel2PlayerControlScript::putMouseOnPlayer(tBrastel2PlayerControlScriptData* stmp)
{
    IRenderTarget* target = stmp->mainRenderTarget;
    IWindowComponent* view = stmp->view;
    IInput* input = inputSystem();
    if (!target || !view || !input)
        return;
    float point[3] = {stmp->alignedPos[0], stmp->alignedPos[1], PLAYER_Z};
    target->project(point);
    view->toPixels(point);
    const float x = point[0] + view->x;
    const float y = point[1] + view->y;
    // Clamped before the cast, because converting a float outside the range of uint16_t is
    // undefined; an x of -12 becomes 0.
    input->setCursorPosition(static_cast<uint16_t>(clampFloat(x, 0.0f, 65535.0f)),
                             static_cast<uint16_t>(clampFloat(y, 0.0f, 65535.0f)));
}

// The caller must pass a total other than 0. The clamp keeps the alpha between 0 and 1 when the
// timer lies outside the fade.
void cBrastel2PlayerControlScript::setAlpha(tBrastel2PlayerControlScriptData* stmp, float timer, float total)
{
    colourObject(stmp->object, 1.0f, 1.0f, 1.0f, clampFloat(timer / total, 0.0f, 1.0f));
}

// Draws a wait between the two limits in proportion to the random number: with 4 and 10, a draw at
// half of KV_RAND_MAX gives about 7. The casts to float keep the division from being cut to an
// integer. Equal limits give exactly that value, and limits missing from the config give 0.
void cBrastel2PlayerControlScript::drawIdleWait(tBrastel2PlayerControlScriptData* stmp)
{
    stmp->idleAfter = stmp->idleTimerMin +
                      static_cast<float>(kvRand()) * (stmp->idleTimerMax - stmp->idleTimerMin) / static_cast<float>(KV_RAND_MAX);
}
