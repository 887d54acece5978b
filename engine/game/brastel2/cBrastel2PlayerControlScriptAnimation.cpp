// cBrastel2PlayerControlScript: death, protection, the line's colour, the sprite animations,
// the start ring and the walking sounds.

#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/common/castleObjects.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <algorithm>

namespace {


} // namespace

// Column times frame width over the sheet width gives the offset: column 4 of 64-pixel frames on a
// 512-pixel sheet lies at 0.5. The column is stored as the active frame even when the texture size
// is zero, so frame counting goes on without a sheet; the row is not stored.
void cBrastel2PlayerControlScript::showFrame(tBrastel2PlayerControlScriptData* stmp, uint16_t column, uint16_t row)
{
    stmp->activeFrameId = column;
    if (stmp->textureWidth && stmp->textureHeight)
        setUvOffset(stmp->uvData, static_cast<float>(column * stmp->width) / stmp->textureWidth,
                    static_cast<float>(row * stmp->height) / stmp->textureHeight);
}

// Pauses only a sound that is playing, so that stepMovementSound can later resume it. LAND_NONE
// has no sound and falls out at the range check.
void cBrastel2PlayerControlScript::pauseWalkingSound(tBrastel2PlayerControlScriptData* stmp, uint8_t landType)
{
    if (landType >= tBrastel2PlayerControlScriptData::NUM_LAND_TYPES)
        return;
    ISoundInstance* sound = stmp->walkingSound[landType];
    if (sound && sound->getState() == ISoundInstance::STATE_PLAYING)
        sound->pause(true);
}

// Steps the line's colour, the death, the protection flash and the idle animation, in that order.
// The parts share no early return, so a part that is off doesn't hold back the ones after it.
void cBrastel2PlayerControlScript::stepAnimations(tBrastel2PlayerControlScriptData* stmp, tBrastel2GameScriptData* game, float dt)
{
    if (stmp->isCapturing && stmp->capturingLineMaterial) {
        // One timer carries two modes. From 0 to 1 it is the green part of the normal pulse; from
        // 10 upwards it is a red flash that has run for timer - 10 seconds.
        float& timer = stmp->capturingLineFlashTimer;
        if (timer >= 10.0f) {
            // Red flashes after the player touched its own line.
            timer += dt;
            stmp->capturingLineMaterial->setDiffuseR(clampFloat((timer - 10.0f) * 4.0f, 0.0f, 1.0f));
            stmp->capturingLineMaterial->setDiffuseG(0.0f);
            if (timer > 10.25f)
                timer = 0.0f;
        } else {
            // The timer swings between 0 and 1, one second each way, and the flag turns round at
            // both ends. Clamping there keeps a long frame from carrying the timer out of the
            // pulse range.
            timer += stmp->isCapturingLineFlashInc ? dt : -dt;
            if (timer >= 1.0f) {
                timer = 1.0f;
                stmp->isCapturingLineFlashInc = 0;
            } else if (timer <= 0.0f) {
                timer = 0.0f;
                stmp->isCapturingLineFlashInc = 1;
            }
            stmp->capturingLineMaterial->setDiffuseR(1.0f);
            stmp->capturingLineMaterial->setDiffuseG(timer);
        }
    }

    ILevel* level = stmp->level;
    if (stmp->collidedWithEnemy) {
        // Runs only as the death begins. Both tests are needed: the timer can fall back to exactly
        // 0 after a frame change, but the frame id is then at least 1.
        if (stmp->deathAnimationTimer == 0.0f && stmp->activeDeathAnimationFrameId == 0) {
            if (ISound* sound = soundSystem())
                sound->playSound("player_die");
            if (level && stmp->object)
                level->hideObject(stmp->object);
            if (level && stmp->deathAnimationObject) {
                level->showObject(stmp->deathAnimationObject);
                placeObject(stmp->deathAnimationObject, stmp->alignedPos[0], stmp->alignedPos[1], PLAYER_Z);
            }
        }
        // A sheet without frames or speed ends the death at once.
        const uint32_t frames = std::max(1, stmp->deathAnimationFramesX * stmp->deathAnimationFramesY);
        const float frameTime = stmp->deathAnimationFps > 0.0f ? 1.0f / stmp->deathAnimationFps : 0.0f;
        stmp->deathAnimationTimer += dt;
        // A long step can pass several frames and the remainder is kept: at 10 frames per second a
        // step of 0.25 s advances two frames and leaves 0.05 s.
        while (stmp->deathAnimationTimer >= frameTime && stmp->activeDeathAnimationFrameId < frames) {
            stmp->deathAnimationTimer -= frameTime;
            ++stmp->activeDeathAnimationFrameId;
            // With a frame time of zero the subtraction above takes nothing off the timer, so the
            // id jumps to the end instead of counting up.
            if (frameTime == 0.0f)
                stmp->activeDeathAnimationFrameId = static_cast<uint8_t>(std::min<uint32_t>(frames, 255));
        }
        if (stmp->activeDeathAnimationFrameId >= frames) {
            KV_ASSERT_AS(GAME, stmp->life > 0, "stmp->life > 0");
            // A death in the tutorial costs no life. The test for a life left also keeps the
            // unsigned counter from wrapping below zero.
            if (!game->tutorialScriptEnvironment && stmp->life > 0) {
                --stmp->life;
                game->playerHasLostALife = 1;
            }
            if (level && stmp->deathAnimationObject)
                level->hideObject(stmp->deathAnimationObject);
            // Back to where the line started, or where the player stands.
            setPosition(stmp, stmp->linePoints()[0]);
            // Comes after the move back, because dropping the line can put the pointer on the
            // player, who must already stand in the final place.
            cancelCapture(stmp);
            if (level && stmp->object)
                level->showObject(stmp->object);
            castlePlayer::endDeath(stmp, PROTECTION_AFTER_DEATH);
        } else if (stmp->deathAnimationUvData && stmp->deathAnimationTextureWidth && stmp->deathAnimationTextureHeight &&
                   stmp->deathAnimationFramesX) {
            // Frames run along each row, then down: with 4 columns, frame 6 is column 2 of row 1.
            // This branch is reached only while the id is below the frame count, so the row stays
            // on the sheet.
            const uint32_t frame = stmp->activeDeathAnimationFrameId;
            setUvOffset(stmp->deathAnimationUvData,
                        static_cast<float>(frame % stmp->deathAnimationFramesX * stmp->deathAnimationWidth) /
                            stmp->deathAnimationTextureWidth,
                        static_cast<float>(frame / stmp->deathAnimationFramesX * stmp->deathAnimationHeight) /
                            stmp->deathAnimationTextureHeight);
        }
    }

    stmp->playerInvulnerableAfterDieTime = std::max(0.0f, stmp->playerInvulnerableAfterDieTime - dt);
    if (stmp->isInvulnerable || stmp->playerInvulnerableAfterDieTime > 0.0f) {
        float& flash = stmp->playerFlashTime;
        // A full fade in or out takes a third of a second. The value becomes the player's alpha.
        flash += stmp->isPlayerFlashIncreasing ? 3.0f * dt : -3.0f * dt;
        if (flash >= 1.0f) {
            flash = 1.0f;
            stmp->isPlayerFlashIncreasing = 0;
        } else if (flash <= 0.0f) {
            flash = 0.0f;
            stmp->isPlayerFlashIncreasing = 1;
        }
        colourObject(stmp->object, 1.0f, 1.0f, 1.0f, flash);
    } else {
        // Restores full opacity, since protection can end in the middle of a fade.
        colourObject(stmp->object, 1.0f, 1.0f, 1.0f, 1.0f);
    }

    // The idle animation once the wait has passed.
    if (stmp->nIdleAnims != 0 && stmp->idleTimer > stmp->idleAfter && stmp->idleAnimFps > 0.0f) {
        // An idle timer beyond idleAfter marks the animation as running; stepIdle leaves it there
        // until the last column has passed. Idle animation n is on sheet row n + 1, because row 0
        // holds the walking and standing frames.
        if (stmp->activeFrameId < stmp->animationFramesX) {
            stmp->animationTimer += dt;
            const float frameTime = 1.0f / stmp->idleAnimFps;
            while (stmp->animationTimer >= frameTime && stmp->activeFrameId < stmp->animationFramesX) {
                stmp->animationTimer -= frameTime;
                showFrame(stmp, static_cast<uint16_t>(stmp->activeFrameId + 1), static_cast<uint16_t>(stmp->idleAnimId + 1));
            }
        }
        // With 8 columns, the ids 0 to 7 are pictures and id 8 means finished. The standing frame
        // replaces it within the same step, and clearing the timer starts a new wait.
        if (stmp->activeFrameId >= stmp->animationFramesX) {
            showFrame(stmp, STANDING_FRAME, 0);
            stmp->animationTimer = 0.0f;
            drawIdleWait(stmp);
            stmp->idleTimer = 0.0f;
            stmp->idleAnimId = static_cast<uint8_t>(kvRand() % stmp->nIdleAnims);
        }
    }
}

// Counts the time towards the next idle animation. On the step that crosses idleAfter it picks one
// at random and shows its first column; stepAnimations plays the rest. Later calls return at once,
// so the timer stays above the limit as the sign that the animation runs.
void cBrastel2PlayerControlScript::stepIdle(tBrastel2PlayerControlScriptData* stmp, float dt)
{
    if (stmp->idleTimer > stmp->idleAfter)
        return;
    stmp->idleTimer += dt;
    if (stmp->idleTimer > stmp->idleAfter && stmp->nIdleAnims != 0) {
        stmp->animationTimer = 0.0f;
        stmp->idleAnimId = static_cast<uint8_t>(kvRand() % stmp->nIdleAnims);
        showFrame(stmp, 0, static_cast<uint16_t>(stmp->idleAnimId + 1));
    }
}

// With no last move the cycle restarts from the standing frame and the idle wait starts over;
// otherwise it carries on from the frame reached.
void cBrastel2PlayerControlScript::stepWalkingAnimation(tBrastel2PlayerControlScriptData* stmp, float dt)
{
    if (stmp->lastMovedDir == tBrastel2PlayerControlScriptData::DIR_NONE) {
        showFrame(stmp, STANDING_FRAME, 0);
        stmp->animationTimer = 0.0f;
        drawIdleWait(stmp);
        stmp->idleTimer = 0.0f;
    }
    const uint32_t frames = static_cast<uint32_t>(stmp->animationFramesX) * stmp->animationFramesY;
    // Keeps a zero out of the modulo and the divisions below. Written as a negated comparison, the
    // test also turns away a NaN.
    if (frames == 0 || !(stmp->animationFps > 0.0f) || !(stmp->movementSpeed > 0.0f))
        return;
    stmp->animationTimer += dt;
    // The pace of the frames follows the walking speed: at PLAYER_SPEED the sheet runs at
    // animationFps, at twice that speed each frame lasts half as long.
    const float frameTime = 1.0f / (stmp->movementSpeed * stmp->animationFps / cBrastel2GameScript::PLAYER_SPEED);
    while (stmp->animationTimer >= frameTime) {
        stmp->animationTimer -= frameTime;
        const uint32_t frame = (stmp->activeFrameId + 1u) % frames;
        showFrame(stmp, static_cast<uint16_t>(frame % stmp->animationFramesX), 0);
        // showFrame has stored just the column, so the full index is put back. With 8 columns and
        // 2 rows, frame 8 shows column 0 but must be remembered as 8 for the count to reach 15.
        stmp->activeFrameId = static_cast<uint16_t>(frame);
    }
}

// Matches the walking sound to the ground under the player, given the land type from before the
// move. Standing still pauses the sound, while a change of ground stops the old one, so that it
// starts afresh next time.
void cBrastel2PlayerControlScript::stepMovementSound(tBrastel2PlayerControlScriptData* stmp, uint8_t previousLandType)
{
    if (stmp->lastMovedDir == tBrastel2PlayerControlScriptData::DIR_NONE) {
        pauseWalkingSound(stmp, previousLandType);
        return;
    }
    if (!soundSystem())
        return;
    if ((stmp->isFlying || stmp->currLandType != previousLandType) && previousLandType != tBrastel2PlayerControlScriptData::LAND_NONE &&
        previousLandType < tBrastel2PlayerControlScriptData::NUM_LAND_TYPES) {
        ISoundInstance* previous = stmp->walkingSound[previousLandType];
        if (previous && previous->getState() != ISoundInstance::STATE_STOPPED)
            previous->stop();
    }
    // LAND_NONE is 3 and the sound array has three entries, so it must leave here before the
    // lookup.
    if (!KV_ASSERT_AS(GAME, stmp->currLandType < tBrastel2PlayerControlScriptData::NUM_LAND_TYPES,
                        "stmp->currLandType < cBrastel2PlayerControlScriptNativeStruct::NUM_LAND_TYPES"))
        return;
    ISoundInstance* sound = stmp->walkingSound[stmp->currLandType];
    if (!sound)
        return;
    if (sound->getState() == ISoundInstance::STATE_STOPPED)
        sound->play(true);
    else if (sound->getState() == ISoundInstance::STATE_PAUSED)
        sound->pause(false);
    // The pitch is an offset from normal: 0 at PLAYER_SPEED, 0.5 at one and a half times that
    // speed.
    sound->setPitch(stmp->movementSpeed / cBrastel2GameScript::PLAYER_SPEED - 1.0f);
}

// Plays the ring ringAnimationCount times around the player, then hides it. The time returns to 0
// between passes but is left at the end after the last one, which makes the first test hold from
// then on.
void cBrastel2PlayerControlScript::stepRing(tBrastel2PlayerControlScriptData* stmp, float dt)
{
    float& t = stmp->ringRotationTime;
    if (t >= stmp->ringAnimationDuration && stmp->ringCounter >= stmp->ringAnimationCount)
        return;
    t += dt;
    const float zoom = stmp->ringZoomDuration;
    const float fade = stmp->ringFadeDuration;
    const float total = stmp->ringAnimationDuration;
    // The ring shrinks from twice its size to normal during the zoom, then grows towards twice its
    // size at the end. The two parts meet at 1 when zoom and fade add up to the total: with 0.5,
    // 1.5 and 2 seconds, t = 0.5 gives 1 from either formula.
    const float scale = t <= zoom ? 1.0f + (zoom - t) / zoom : 1.0f + (fade - (total - t)) / fade;
    turnObject(stmp->ringObject, 0.0f, scale, scale);
    // Only the first pass fades in and only the last fades out; the passes between keep their
    // opacity.
    if (stmp->ringCounter == 0 && t < fade)
        colourObject(stmp->ringObject, 1.0f, 1.0f, 1.0f, clampFloat(t / fade, 0.0f, 1.0f));
    else if (stmp->ringCounter + 1 >= stmp->ringAnimationCount && total - t < fade)
        colourObject(stmp->ringObject, 1.0f, 1.0f, 1.0f, clampFloat((total - t) / fade, 0.0f, 1.0f));
    placeObject(stmp->ringObject, stmp->alignedPos[0], stmp->alignedPos[1], RING_Z);
    if (t >= total) {
        ++stmp->ringCounter;
        if (stmp->ringCounter < stmp->ringAnimationCount)
            t = 0.0f;
        else if (stmp->level)
            stmp->level->hideObject(stmp->ringObject);
    }
}
