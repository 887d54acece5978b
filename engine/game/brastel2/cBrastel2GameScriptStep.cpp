// cBrastel2GameScript: the frame, the powerups, winning and losing, and the in-game cheats.

#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/brastel2AchievementPopup.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel2/cBrastel2BackgroundGeometry.h"
#include "engine/game/brastel2/cBrastel2HudScriptNativeStruct.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleLevelClock.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castlePowerups.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {


constexpr uint8_t BRASTEL2_GAME_STEP_TUTORIAL = IBrastel2Profile::TUTORIAL_TERRITORY;
// Caps the rejection loop in randomPointInside, so a polygon that fills little of its box costs at
// most 200 tries per call.
constexpr int MAX_PLACEMENT_ATTEMPTS = 200;
// Seconds an unopened powerup waits. It shares powerupTimeLeft with the effect time, which
// pickUpPowerup writes over it.
constexpr float POWERUP_LIFE_ON_FIELD = 20.0f;
constexpr float ENTITY_SWITCH_OFF_INTERVAL = 0.18f;
// Types run from 1 to 9, and 0 marks an unopened powerup, so the tables below have ten entries and
// take the type as index.
constexpr int NUM_POWERUP_TYPES = 9;
// Seconds each powerup type stays active, and whether a countdown shows its last seconds.
constexpr float POWERUP_DURATIONS[NUM_POWERUP_TYPES + 1] = {0, 10, 5, 5, 8, 12, 12, 5, 7, 10};
// Types 2, 3 and 7 show no countdown: pickUpPowerup does their work at once, and their seconds
// keep the opened icon on the field.
constexpr bool POWERUP_COUNTDOWN[NUM_POWERUP_TYPES + 1] = {false, true, false, false, true, true, true, false, true, true};
// Indexed by difficulty, 0 to 3. playerWin raises the profile's lives to this floor when a
// territory is completed, and leaves a higher number alone.
constexpr int32_t MINIMUM_LIVES_AFTER_TERRITORY[4] = {5, 4, 3, 2};

void brastel2GameStepPlayCue(const char* cue)
{
    if (ISound* sound = soundSystem())
        sound->playSound(cue);
}

// The volume goes back to the original before the track starts, because the end of the level clock
// fades the music out and the new track would otherwise play at the faded level.
void restartMusic(const tBrastel2GameScriptData* stmp, const char* track)
{
    if (ISound* sound = soundSystem()) {
        sound->setVolume(stmp->originalMusicVolume, ISound::VOLUME_MUSIC, nullptr);
        sound->playMusic(track, false);
    }
}

// Opens a HUD dialog through the HUD's block.
void openDialog(const tBrastel2GameScriptData* stmp, uint8_t dialogType)
{
    // Both parameters are found by name in the HUD's environment. A missing one is reported by the
    // assert and skipped, while the other is still written.
    int8_t* visible = parameterOf<int8_t>(stmp->hudScriptEnvironment, "visible");
    uint8_t* dialog = parameterOf<uint8_t>(stmp->hudScriptEnvironment, "dialogType");
    KV_ASSERT_AS(GAME, visible != nullptr, "visible != NULL");
    KV_ASSERT_AS(GAME, dialog != nullptr, "dialogType != NULL");
    if (visible)
        *visible = 1;
    if (dialog)
        *dialog = dialogType;
}

// The int8 "active" of an entity's environment, or NULL (reported when it is not one byte).
int8_t* activeFlagOf(IScriptComponent* entity)
{
    IScriptEnvironment* environment = environmentOf(entity);
    if (!environment || !environment->hasParameter("active"))
        return nullptr;
    // Callers write a single byte through the returned pointer, so a parameter of another size is
    // refused. An entity without an "active" parameter gets NULL with no report.
    if (!KV_ASSERT_AS(GAME, environment->getParameterSize("active") == sizeof(int8_t),
                        "environment->getParameterSize(\"active\") == sizeof(int8)"))
        return nullptr;
    return static_cast<int8_t*>(environment->getParameter("active"));
}

bool brastel2GameStepIsTutorial(const tBrastel2GameScriptData* stmp)
{
    return stmp->currTerritory == BRASTEL2_GAME_STEP_TUTORIAL;
}

// A random point of the box, tried until it lies inside the polygon; false when the box is less
// than a pixel wide or high, or no point was found in the attempts.
bool randomPointInside(const glm::vec2& minimum, const glm::vec2& maximum, const glm::vec4* polygon, uint32_t n,
                       glm::vec2& point)
{
    // Whole pixels, because they serve as divisors of the random number. A box from 10 to 14.5 has
    // width 4 and yields x values 10, 11, 12 and 13. Below 1 the modulo would divide by zero or
    // work on an inverted box.
    const int32_t width = truncateCoordinate(maximum.x - minimum.x);
    const int32_t height = truncateCoordinate(maximum.y - minimum.y);
    if (width < 1 || height < 1)
        return false;
    for (int attempt = 0; attempt < MAX_PLACEMENT_ATTEMPTS; ++attempt) {
        // When false is returned, point may still hold the last rejected try, so a caller must use
        // it only after true.
        point = glm::vec2(static_cast<float>(kvRand() % width) + minimum.x, static_cast<float>(kvRand() % height) + minimum.y);
        if (pointInPolygon(glm::vec4(point, 0.0f, 0.0f), polygon, n, true))
            return true;
    }
    return false;
}

} // namespace

// Active towers block the win in every case. With none left, either having no flags remaining or
// holding more than the required share of the area is enough. The share is compared by
// multiplication, so a total area of zero needs no special case.
bool cBrastel2GameScript::isWon(const tBrastel2GameScriptData* stmp)
{
    return stmp->numActiveTowers == 0 &&
           (stmp->numRemainingLevelFlags == 0 || stmp->capturedLevelAreaSize > WIN_AREA_FRACTION * stmp->totalLevelAreaSize);
}

// Returns the number of the monster to introduce at the start of castle c in territory t, or -1
// for none. A completed territory introduces nothing, so replaying it opens no description.
int32_t cBrastel2GameScript::firstAppearanceMonster(IBrastel2Profile* profile, uint8_t t, uint8_t c)
{
    if (!profile || profile->getTerritoryCompleted(t))
        return -1;
    // Monsters 13 and 11 can each be met first in one of two territories. Completing one silences
    // the other: once territory 9 is done, castle 0 of territory 3 returns -1 instead of 13.
    auto done = [profile](uint8_t territory) { return profile->getTerritoryCompleted(territory); };
    switch (t) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 14;
    case 3: return c == 0 && !done(9) ? 13 : -1;
    case 4: return 15;
    case 6: return 3;
    case 7: return c == 0 ? 12 : c == 1 ? 5 : -1;
    case 8: return c == 0 ? 9 : -1;
    case 9: return c == 0 ? 2 : c == 1 && !done(3) ? 13 : -1;
    case 10: return c == 0 ? 8 : -1;
    case 11: return c == 0 ? 10 : c == 1 ? 6 : -1;
    case 13: return c == 1 && !done(15) ? 11 : -1;
    case 15: return c == 1 && !done(13) ? 11 : -1;
    case 16: return c == 0 ? 7 : -1;
    default: return -1;
    }
}

// Runs one frame. A closed capture is handled first, then the start sequence, which returns early
// until play begins. After that come effects, clock and powerups, and only then the tests for
// losing and winning, so these see the state this frame has produced.
void cBrastel2GameScript::step(IScriptEnvironment* environment)
{
    tBrastel2GameScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    const float dt = frameSeconds();
    tBrastel2PlayerControlScriptData* player = cBrastel2PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    // The player script leaves CAPTURE_CLOSED as a request. Marking it handled afterwards makes
    // each closed line count once, and doing it up here lets isWon below see the new area in the
    // same frame.
    if (player && player->playerCapturedState == tBrastel2PlayerControlScriptData::CAPTURE_CLOSED) {
        handlePlayerCapture(environment, stmp);
        player->playerCapturedState = tBrastel2PlayerControlScriptData::CAPTURE_HANDLED;
    }

    // The first two states return before the clock, the powerups and the win test, so none of
    // these run while the level is fading in.
    switch (stmp->levelStartState) {
    case tBrastel2GameScriptData::LEVEL_START_WAIT_FOR_FADE_IN:
        if (stmp->isGlobalFadeInFinished)
            stmp->levelStartState = tBrastel2GameScriptData::LEVEL_START_FADE_IN;
        return;
    case tBrastel2GameScriptData::LEVEL_START_FADE_IN: {
        stmp->levelStartTimer += dt;
        // Half a second of delay, then a fade of one second. At a timer of 0.9 the fade stands at
        // 0.4, and play starts once the timer passes 1.5.
        if (stmp->levelStartTimer < 0.5f)
            return;
        stmp->levelObjectsFadeTimer = stmp->levelStartTimer - 0.5f;
        stmp->levelObjectsFadeTotalTime = 1.0f;
        if (stmp->levelObjectsFadeTimer > 1.0f) {
            stmp->levelObjectsFadeTimer = 1.0f;
            stmp->levelStartState = tBrastel2GameScriptData::LEVEL_START_PLAYING;
            // The tutorial is started through its own script and the pause flag is left as it is.
            // Other levels are unpaused here, unless a monster description opens, which pauses
            // them again.
            if (brastel2GameStepIsTutorial(stmp)) {
                setParameter<uint8_t>(stmp->tutorialScriptEnvironment, "nextTutorial", 0);
            } else {
                stmp->paused = 0;
                const int32_t monster = cBrastel2::isZombieMode()
                                            ? -1
                                            : firstAppearanceMonster(stmp->profile, stmp->currTerritory, stmp->currCastle);
                if (monster >= 0) {
                    stmp->paused = 1;
                    openDialog(stmp, tBrastel2HudScriptData::DIALOG_MONSTER_DESCRIPTION);
                    setParameter<int32_t>(stmp->hudScriptEnvironment, "monsterType", monster);
                }
            }
        }
        // On the frame that switches to playing, the fade timer has been cut to 1, so both objects
        // end fully opaque before this branch stops running.
        const float alpha = clampFloat(stmp->levelObjectsFadeTimer / 1.0f, 0.0f, 1.0f);
        fadeObject(stmp->backgroundObject, alpha);
        fadeObject(stmp->levelEdgeLineObject, alpha);
        return;
    }
    default:
        stmp->levelObjectsFadeTimer = 0.0f;
        stmp->levelObjectsFadeTotalTime = 0.0f;
        break;
    }

    stmp->scoreStampFlashTimer = stmp->scoreStampFlashTimer > dt ? stmp->scoreStampFlashTimer - dt : 0.0f;
    if (!stmp->isMagicPowderFinished)
        stepMagicPowders(stmp, dt);
    // The flash runs whenever its timer is below half a second. Opacity falls from 0.9 to 0, for
    // example 0.45 at 0.25 seconds. The timer is advanced before the fade, so the last pass
    // reaches 0.5 or more and leaves the object invisible.
    if (stmp->whiteFlashTimer < 0.5f) {
        stmp->whiteFlashTimer += dt;
        fadeObject(stmp->whiteFlashObject, 0.9f * clampFloat(1.0f - 2.0f * stmp->whiteFlashTimer, 0.0f, 1.0f));
    }
    stepMovingTexts(stmp, dt);
    stepLevelTime(stmp, dt);
    stepPowerups(stmp, dt);
    if (stmp->unlockedAchievementQueue.nElem > 0)
        stepAchievementUnlocked(stmp, dt);
    // Travel is reported in lumps of at least 50 pixels to avoid a script call every frame. The
    // whole count is sent, so 63 pixels go out as "63" and nothing is lost by the reset.
    if (player && stmp->achievementScriptComponent && player->pixelTravelled >= 50) {
        char text[16];
        std::snprintf(text, sizeof(text), "%u", player->pixelTravelled);
        callScript(stmp->achievementScriptComponent, "notifyTravel", text);
        player->pixelTravelled = 0;
    }
    // playerLose sets the pause flag, so this test, which needs an unpaused game, does not fire
    // again on the following frames.
    if (!stmp->paused && player && player->life == 0)
        playerLose(stmp);
    // isWon only starts the win sequence. From then on the state drives playerWin every frame
    // until it is finished, whatever isWon would say.
    if (stmp->playerWinPostCaptureState == tBrastel2GameScriptData::POSTCAPTURE_NONE) {
        if (isWon(stmp))
            playerWin(stmp, dt);
    } else if (stmp->playerWinPostCaptureState < tBrastel2GameScriptData::POSTCAPTURE_FINISHED) {
        playerWin(stmp, dt);
    }
    // Cheats come last, so cleared entities and towers count for isWon from the next frame on.
    checkCheats(stmp);
}

// Each slot plays an eight-frame animation, with frames 0 to 7 running and anything above 7 idle.
// While the timer has not gone below zero, an idle slot within nMagicPowders restarts at a new
// random point of the captured polygon. Running slots always play to their end.
void cBrastel2GameScript::stepMagicPowders(tBrastel2GameScriptData* stmp, float dt)
{
    stmp->magicPowderTimer -= dt;
    ICaptureArea* area = stmp->captureArea;
    const glm::vec4* polygon = area ? area->getCapturedPoints() : nullptr;
    const uint32_t n = area ? area->getNumCapturedPoints() : 0;
    const glm::vec2 minimum(stmp->lastCapturedAreaMin[0], stmp->lastCapturedAreaMin[1]);
    const glm::vec2 maximum(stmp->lastCapturedAreaMax[0], stmp->lastCapturedAreaMax[1]);
    bool busy = false;
    for (uint32_t i = 0; i < tBrastel2GameScriptData::NUM_BRASTEL2_MAGIC_POWDERS; ++i) {
        IObject* object = stmp->magicPowderObjects[i];
        uint8_t& frame = stmp->magicPowderActiveFrameIds[i];
        if (frame > 7) {
            if (i >= stmp->nMagicPowders || !(stmp->magicPowderTimer >= 0.0f) || n == 0)
                continue;
            glm::vec2 point;
            if (!randomPointInside(minimum, maximum, polygon, n, point)) {
                // The slot stays idle and does not count as busy, so it gets another try next
                // frame only if some other slot keeps the effect alive.
                LOG_ASSERT_TEXT(GAME, "nAttempt < 200");
                continue;
            }
            placeObject(object, point.x, point.y, MAGIC_POWDER_Z);
            // Between 20 and 39.9 frames a second, so one run lasts about 0.2 to 0.4 seconds and
            // the slots drift out of step with each other.
            stmp->magicPowderFpsValues[i] = static_cast<float>(kvRand() % 200) * 0.1f + 20.0f;
            stmp->magicPowderAnimationTimers[i] = 0.0f;
            frame = 0;
            if (cUvData* uv = stmp->magicPowderUvData[i])
                uv->offset[0] = 0.0f;
            if (object && stmp->level)
                stmp->level->showObject(object);
            busy = true;
            continue;
        }
        busy = true;
        const float frameTime = 1.0f / stmp->magicPowderFpsValues[i];
        stmp->magicPowderAnimationTimers[i] += dt;
        // A long frame may skip several pictures. At 20 frames a second a step of 0.12 seconds
        // advances two and keeps 0.02 for later.
        while (frame <= 7 && stmp->magicPowderAnimationTimers[i] >= frameTime) {
            stmp->magicPowderAnimationTimers[i] -= frameTime;
            ++frame;
        }
        if (frame > 7) {
            frame = 8;
            if (object && stmp->level)
                stmp->level->hideObject(object);
        } else if (cUvData* uv = stmp->magicPowderUvData[i]) {
            // The eight pictures lie side by side, each an eighth of the texture wide.
            uv->offset[0] = frame * 0.125f;
        }
    }
    // Reached only when no slot started or ran this frame. playerWin waits for this flag before it
    // shows the result.
    if (!busy) {
        stmp->isMagicPowderFinished = 1;
        stmp->nMagicPowders = 0;
    }
}

// Runs before stepPowerups, so the timeStopped it reads is the one left by the previous frame.
void cBrastel2GameScript::stepLevelTime(tBrastel2GameScriptData* stmp, float dt)
{
    if (stmp->paused || stmp->timeStopped || brastel2GameStepIsTutorial(stmp))
        return;
    stmp->levelTimeRemaining -= dt;
    // On difficulty 0 and in zombie mode the clock keeps running but never causes a loss. It can
    // go below zero, which is why playerWin checks for a positive rest before giving the time
    // bonus.
    if (stmp->difficulty == 0 || cBrastel2::isZombieMode()) {
        stmp->timeFlashTime = 0.0f;
        return;
    }
    // The pause set by playerLose makes the test at the top return on later frames, so running out
    // of time is handled once.
    if (stmp->levelTimeRemaining < 0.0f) {
        stmp->levelTimeRemaining = 0.0f;
        playerLose(stmp);
        return;
    }
    // Also reached after a type 7 powerup has added a minute during the countdown, so the flash
    // has to be reset here.
    if (stmp->levelTimeRemaining >= castleClock::COUNTDOWN_SECONDS) {
        stmp->timeFlashTime = 0.0f;
        return;
    }
    castleClock::stepCountdownFlash(stmp, dt);
    castleClock::fadeMusicOut(stmp->originalMusicVolume, dt);
}

// Takes the first slot whose time has run out. With every slot in use it returns without setting a
// new powerupPopTime, so the caller tries again next frame.
void cBrastel2GameScript::spawnPowerup(tBrastel2GameScriptData* stmp, const glm::vec4& position)
{
    int slot = -1;
    for (int i = 0; i < tBrastel2GameScriptData::MAX_NUM_BRASTEL2_POWERUPS && slot < 0; ++i)
        if (stmp->powerupTimeLeft[i] <= 0.0f)
            slot = i;
    if (slot < 0)
        return;
    // Only an unopened powerup is placed here. Its type is drawn in pickUpPowerup.
    stmp->powerupTypes[slot] = 0;
    stmp->powerupTimeLeft[slot] = POWERUP_LIFE_ON_FIELD;
    setUvOffset(stmp->powerupUvData[slot], 0.0f, 0.0f);
    stmp->powerupAnimationTimer[slot] = 0.0f;
    stmp->powerupActiveFrameId[slot] = 0;
    IObject* object = stmp->powerupObjs[slot];
    placeObject(object, position.x, position.y, position.z);
    if (object && stmp->level)
        stmp->level->showObject(object);
    stmp->powerupPos[slot][0] = position.x;
    stmp->powerupPos[slot][1] = position.y;
    // The wait for the next one is 0 to 14.9 random seconds plus 10 to 20 that grow with the
    // captured share. With half the level taken it lies between 15 and 29.9 seconds.
    stmp->powerupPopTime = static_cast<float>(kvRand() % 150) * 0.1f +
                           (stmp->capturedLevelAreaSize / stmp->totalLevelAreaSize + 1.0f) * 10.0f;
}

// One timer per slot serves both stages: while the type is 0 it is the life on the field,
// afterwards the time the effect lasts.
void cBrastel2GameScript::stepPowerups(tBrastel2GameScriptData* stmp, float dt)
{
    const bool tutorial = brastel2GameStepIsTutorial(stmp);
    // Placed before the pause test, so the tutorial's powerup appears at its fixed spot even while
    // paused. The wait is not counted down here in the tutorial, so one spawn does not lead to
    // another by itself.
    if (tutorial && stmp->powerupPopTime <= 0.0f)
        spawnPowerup(stmp, glm::vec4(1050.0f, 238.0f, POWERUP_Z, 0.0f));
    if (stmp->paused) {
        castlePowerup::pauseSounds(stmp->powerupDissolveSounds);
        return;
    }

    tBrastel2PlayerControlScriptData* player = cBrastel2PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    // Effects are cleared every frame and set again by the slots still running. An effect thus
    // ends by itself with its slot, and two overlapping powerups of one type do not cut each other
    // short.
    stmp->timeStopped = 0;
    stmp->monsterStop = 0;
    stmp->towerStop = 0;
    if (player) {
        player->isInvulnerable = 0;
        player->speed = PLAYER_SPEED;
        // Flight is kept while the player is still over an obstacle, so the end of a type 9
        // powerup does not drop the player into a wall.
        player->isFlying = player->isFlying && player->isOverObstacle;
    }

    for (int slot = 0; slot < tBrastel2GameScriptData::MAX_NUM_BRASTEL2_POWERUPS; ++slot) {
        float& left = stmp->powerupTimeLeft[slot];
        if (!(left > 0.0f))
            continue;
        const int32_t type = stmp->powerupTypes[slot];
        // An unopened powerup in the tutorial does not age, so it waits until the player reaches
        // it.
        if (!tutorial || type != 0)
            left -= dt;
        // The timer is now zero or less, which is also what marks the slot as free for
        // spawnPowerup.
        if (left <= 0.0f) {
            if (stmp->powerupObjs[slot] && stmp->level)
                stmp->level->hideObject(stmp->powerupObjs[slot]);
            setCastleText(stmp->powerupTimeLeftText[slot], "");
            continue;
        }
        if (type < 1 || type > NUM_POWERUP_TYPES)
            continue;
        // The number is rounded up for display: 2.4 seconds left shows "3".
        if (left <= 3.0f && POWERUP_COUNTDOWN[type]) {
            char text[16];
            std::snprintf(text, sizeof(text), "%d", static_cast<int>(left) + 1);
            IText* countdown = stmp->powerupTimeLeftText[slot];
            setCastleText(countdown, text);
            placeCastleText(countdown, stmp->powerupPos[slot][0] - 1.0f, stmp->powerupPos[slot][1] - 18.0f, 39.2f);
            // The digit fades within each second and starts again with the next one. At 2.4
            // seconds left its opacity is 0.5, and the added 0.1 keeps it from vanishing
            // completely.
            setCastleTextAlpha(countdown, clampFloat(left - std::floor(left) + 0.1f, 0.0f, 1.0f));
            castlePowerup::keepSoundGoing(stmp->powerupDissolveSounds[slot]);
        }
        // Type 9 of this game lifts the player over walls.
        if (!castlePowerup::applyEffect(stmp, player, type, PLAYER_FAST_SPEED) && type == 9 && player)
            player->isFlying = 1;
    }

    if (!tutorial) {
        // While time is stopped the wait for the next powerup is not counted down either.
        if (stmp->timeStopped) {
            castlePowerup::holdUnopened(stmp, dt);
        } else {
            stmp->powerupPopTime -= dt;
            if (stmp->powerupPopTime <= 0.0f) {
                ICaptureArea* area = stmp->captureArea;
                // Six pixels are taken off each side of the box to keep powerups away from its
                // border. The polygon test then drops points outside the level's edge.
                const glm::vec2 minimum(stmp->gameAreaMin[0] + 6.0f, stmp->gameAreaMin[1] + 6.0f);
                const glm::vec2 maximum(stmp->gameAreaMax[0] - 6.0f, stmp->gameAreaMax[1] - 6.0f);
                glm::vec2 point;
                if (area && randomPointInside(minimum, maximum, area->getLevelEdgePoints(), area->getNumLevelEdgePoints(),
                                              point))
                    spawnPowerup(stmp, glm::vec4(point, POWERUP_Z, 0.0f));
                else
                    stmp->powerupPopTime = 1.0f;   // no room found this time: try again in a second
            }
        }
    }

    // Fallbacks for unset values: zero frames would divide by zero in the modulo below, and a rate
    // of zero would make the frame time meaningless.
    const uint8_t frames = stmp->powerupFrames ? stmp->powerupFrames : 1;
    const float fps = stmp->powerupAnimationFps > 0.0f ? stmp->powerupAnimationFps : 1.0f;
    for (int slot = 0; slot < tBrastel2GameScriptData::MAX_NUM_BRASTEL2_POWERUPS; ++slot) {
        // Only unopened powerups are animated. An opened one keeps the icon pickUpPowerup chose.
        if (stmp->powerupTypes[slot] != 0 || !(stmp->powerupTimeLeft[slot] > 0.0f))
            continue;
        stmp->powerupAnimationTimer[slot] += dt;
        while (stmp->powerupAnimationTimer[slot] >= 1.0f / fps) {
            stmp->powerupAnimationTimer[slot] -= 1.0f / fps;
            stmp->powerupActiveFrameId[slot] = static_cast<uint8_t>((stmp->powerupActiveFrameId[slot] + 1) % frames);
        }
        if (stmp->powerupTextureWidth)
            setUvOffset(stmp->powerupUvData[slot],
                        static_cast<float>(stmp->powerupActiveFrameId[slot] * stmp->powerupWidth) / stmp->powerupTextureWidth,
                        0.0f);
    }
}

// Turns the unopened powerup of the slot into one with a type and restarts the slot's timer with
// that type's duration. One-off effects are applied here, while lasting ones are left to
// stepPowerups, which applies them each frame.
void cBrastel2GameScript::pickUpPowerup(tBrastel2GameScriptData* stmp, int slot)
{
    addScore(stmp, 1000);
    addMovingText(stmp, 4, stmp->powerupPos[slot][0], stmp->powerupPos[slot][1], nullptr);
    tBrastel2PlayerControlScriptData* player = cBrastel2PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);

    int32_t type = 0;
    // The tutorial always gives type 1, and its script is told only while it is at step 15, so a
    // pickup at another step does not call it.
    if (brastel2GameStepIsTutorial(stmp)) {
        type = 1;
        const uint8_t* step = parameterOf<uint8_t>(stmp->tutorialScriptEnvironment, "currentTutorial");
        if (step && *step == 15)
            callScript(stmp->tutorialScriptComponent, "powerupPickedUp");
    } else {
        // Picks the r-th set bit of the mask, and the type is the bit's number plus one. With bits
        // 1, 2 and 4 set and r = 1, bit 2 is chosen and gives type 3. numUnlockedPowerups has to
        // match the number of set bits, or the draw is uneven or finds nothing.
        const int r = stmp->numUnlockedPowerups ? kvRand() % stmp->numUnlockedPowerups : 0;
        int seen = 0;
        for (int bit = 0; bit < 16 && type == 0; ++bit)
            if ((stmp->powerupMask >> bit) & 1) {
                if (seen == r)
                    type = bit + 1;
                ++seen;
            }
        // The type indexes the duration table next, so a value outside 1 to 9 is reported and
        // replaced by 1.
        if (!KV_ASSERT_AS(GAME, type != 0 && type <= NUM_POWERUP_TYPES, "i <= BRASTEL2_NUM_UNLOCKABLE_POWERUPS"))
            type = 1;
    }
    stmp->powerupTypes[slot] = type;
    stmp->powerupTimeLeft[slot] = POWERUP_DURATIONS[type];

    switch (type) {
    case 2:
        if (player)
            ++player->life;
        break;
    case 3:
        // In zombie mode type 3 has one random tainted flag captured for the player. Otherwise it
        // switches off one random entity that allows it.
        if (cBrastel2::isZombieMode()) {
            std::vector<IScriptComponent*> tainted;
            for (uint32_t i = 0; i < stmp->nLevelFlag && stmp->levelFlagScriptComponents; ++i) {
                IScriptComponent* flag = stmp->levelFlagScriptComponents[i];
                const int8_t* mark = parameterOf<int8_t>(environmentOf(flag), "tainted");
                if (mark && *mark)
                    tainted.push_back(flag);
            }
            if (!tainted.empty())
                callScript(tainted[static_cast<size_t>(kvRand()) % tainted.size()], "handlePlayerCapture", "true");
        } else {
            std::vector<IScriptComponent*> candidates;
            // Collecting stops at ten, so with more candidates only the first ten in the array can
            // be drawn.
            for (uint32_t i = 0; i < stmp->nCapturableEntityScriptComponents && candidates.size() < 10; ++i) {
                IScriptComponent* entity = stmp->capturableEntityScriptComponents[i];
                const int8_t* active = parameterOf<int8_t>(environmentOf(entity), "active");
                const int8_t* killable = parameterOf<int8_t>(environmentOf(entity), "canBeKilledByPowerup");
                if (active && killable && *active == 1 && *killable == 1)
                    candidates.push_back(entity);
            }
            if (!candidates.empty()) {
                // The flag is written without a new check because only entities with a non-null
                // "active" were collected.
                IScriptComponent* victim = candidates[static_cast<size_t>(kvRand()) % candidates.size()];
                *parameterOf<int8_t>(environmentOf(victim), "active") = 0;
                IObject* object = victim->getObject();
                if (object && object->getObjectName() && std::strstr(object->getObjectName(), "dragon"))
                    stmp->dragonsHarmed = true;
            }
        }
        break;
    case 7:
        stmp->levelTimeRemaining += 60.0f;
        break;
    default:
        break;
    }

    // The opened icons lie in the second row of the texture, one column per type from 1 on. The
    // first row holds the unopened animation.
    if (stmp->powerupTextureWidth && stmp->powerupTextureHeight)
        setUvOffset(stmp->powerupUvData[slot], static_cast<float>(stmp->powerupWidth * (type - 1)) / stmp->powerupTextureWidth,
                    static_cast<float>(stmp->powerupHeight) / stmp->powerupTextureHeight);
    char cue[16];
    std::snprintf(cue, sizeof(cue), "powerup_%d", type);
    brastel2GameStepPlayCue(cue);
}

void cBrastel2GameScript::stepAchievementUnlocked(tBrastel2GameScriptData* stmp, float dt)
{
    tBrastel2AchievementPopup popup = achievementPopupOf(stmp);
    stepAchievementPopup(popup, stmp->hudLevel, dt);
}

// Called when the clock runs out or the player has no lives left. Setting the pause flag is what
// keeps both tests from calling it again.
void cBrastel2GameScript::playerLose(tBrastel2GameScriptData* stmp)
{
    restartMusic(stmp, "music/lose.ogg");
    if (stmp->achievementScriptComponent && !stmp->isCheater)
        callScript(stmp->achievementScriptComponent, "checkAtLose");
    stmp->paused = 1;
    openDialog(stmp, tBrastel2HudScriptData::DIALOG_LOSE);
}

// Runs one stage of the win sequence per call: start the music, wait 0.8 seconds, take the
// remaining field, switch the entities off, then score and open the dialog. step calls it each
// frame until the state is finished. The pause keeps clock and powerups still meanwhile.
void cBrastel2GameScript::playerWin(tBrastel2GameScriptData* stmp, float dt)
{
    stmp->paused = 1;
    tBrastel2PlayerControlScriptData* player = cBrastel2PlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    ICaptureArea* area = stmp->captureArea;
    switch (stmp->playerWinPostCaptureState) {
    case tBrastel2GameScriptData::POSTCAPTURE_NONE:
        restartMusic(stmp, "music/win.ogg");
        stmp->postCaptureWaitTime = 0.8f;
        stmp->playerWinPostCaptureState = tBrastel2GameScriptData::POSTCAPTURE_WAITING;
        return;
    case tBrastel2GameScriptData::POSTCAPTURE_WAITING:
        if (stmp->postCaptureWaitTime > 0.0f) {
            stmp->postCaptureWaitTime -= dt;
            return;
        }
        // The rest of the field is taken in one go.
        if (area) {
            // The capture has to come first, since the powder and the flash are built from the
            // captured area and points it leaves behind.
            area->captureSelf();
            startMagicPowder(stmp, area->getCapturedArea());
            rebuildTriangles(area->getCapturedPoints(), area->getNumCapturedPoints(), stmp->whiteFlashGeometry);
        }
        brastel2GameStepPlayCue("player_capture");
        if (stmp->levelEdgeLineGeometry)
            stmp->levelEdgeLineGeometry->clearLines();
        if (stmp->backgroundGeometry)
            stmp->backgroundGeometry->clear();
        storeCapturedBox(stmp);
        // A line the player was still drawing is dropped, and its geometry is flagged for an
        // update so it does not stay on screen.
        if (player) {
            player->capturingLinePointArray.nElem = 0;
            player->isCapturing = 0;
            player->updateCapturingLineGeometry = 1;
        }
        stmp->entityPostCaptureTimer = 0.0f;
        stmp->playerWinPostCaptureState = tBrastel2GameScriptData::POSTCAPTURE_DEACTIVATING;
        return;
    default:
        break;
    }

    // Gives the powder a head start: switching off begins when its timer has fallen to 0.6
    // seconds.
    if (stmp->magicPowderTimer > 0.6f)
        return;
    // One entity switched off every 0.18 seconds.
    IScriptComponent* next = nullptr;
    // The search starts afresh each frame. Entities already switched off no longer match, so no
    // index has to be kept between calls.
    for (uint32_t i = 0; i < stmp->nCapturableEntityScriptComponents && !next; ++i) {
        int8_t* active = activeFlagOf(stmp->capturableEntityScriptComponents[i]);
        if (active && *active == 1)
            next = stmp->capturableEntityScriptComponents[i];
    }
    if (next) {
        stmp->entityPostCaptureTimer += dt;
        if (stmp->entityPostCaptureTimer >= ENTITY_SWITCH_OFF_INTERVAL) {
            // Subtracting the interval instead of zeroing the timer carries the excess over, so
            // ten entities take about 1.8 seconds at any frame rate that is not slower than the
            // interval.
            stmp->entityPostCaptureTimer -= ENTITY_SWITCH_OFF_INTERVAL;
            *activeFlagOf(next) = 0;
        }
        return;
    }
    if (!stmp->isMagicPowderFinished)
        return;
    KV_ASSERT_AS(GAME, stmp->playerWinPostCaptureState < tBrastel2GameScriptData::POSTCAPTURE_FINISHED,
                   "stmp->playerWinPostCaptureState < cBrastel2GameScriptNativeStruct::POSTCAPTURE_FINISHED");
    // Set before the early return below, so the sequence also ends in the tutorial, which gets no
    // bonuses, saved progress or result dialog.
    stmp->playerWinPostCaptureState = tBrastel2GameScriptData::POSTCAPTURE_FINISHED;
    if (brastel2GameStepIsTutorial(stmp) || !player)
        return;

    if (player->cursor)
        player->cursor->setVisible(1);
    // Slot 0 is the area bonus, 1 the time bonus, 2 the bonus for losing no life and 3 the final
    // score. A bonus that is not earned stays 0.
    uint32_t stats[tBrastel2HudScriptData::NUM_STAT_TYPES] = {};
    const float fraction = stmp->capturedLevelAreaSize / stmp->totalLevelAreaSize;
    // Each limit belongs to the step above it: a share of 0.7 gives 1500, and exactly 0.75 gives
    // 2000.
    const uint32_t areaBonus = fraction < 0.25f    ? 0
                               : fraction < 0.333f ? 250
                               : fraction < 0.5f   ? 500
                               : fraction < 0.666f ? 1000
                               : fraction < 0.75f  ? 1500
                                                   : 2000;
    stats[0] = addScore(stmp, areaBonus);
    // The bonus follows the share of time left: 30 of 120 seconds give 1250. Checking levelTime
    // avoids a division by zero.
    if (stmp->levelTimeRemaining > 0.0f && stmp->levelTime > 0.0f)
        stats[1] = addScore(stmp, static_cast<uint32_t>(stmp->levelTimeRemaining / stmp->levelTime * 5000.0f));
    IBrastel2Profile* profile = stmp->profile;
    const uint8_t t = stmp->currTerritory;
    const uint8_t c = stmp->currCastle;
    // The score is zeroed before the best score is compared below, so a cheated level does not set
    // a record. Completing the territory is still stored.
    if (stmp->isCheater) {
        player->score = 0;
        stats[2] = tBrastel2HudScriptData::STAT_CHEATED;
        stats[3] = tBrastel2HudScriptData::STAT_CHEATED;
    } else {
        if (!stmp->playerHasLostALife) {
            stats[2] = addScore(stmp, 2000);
            if (profile)
                profile->setLevelPerfect(t, c);
        }
        stats[3] = player->score;
    }
    if (profile) {
        // Castles count from 0, so a territory with five is completed at c = 4. The first test
        // keeps a replay from raising the lives again.
        if (!profile->getTerritoryCompleted(t) && c + 1 == profile->getNumTerritoryCastles(t)) {
            profile->setTerritoryCompleted(t);
            if (KV_ASSERT_AS(GAME, stmp->difficulty < 4, "FAILED") &&
                profile->getLives() < MINIMUM_LIVES_AFTER_TERRITORY[stmp->difficulty])
                profile->setLives(MINIMUM_LIVES_AFTER_TERRITORY[stmp->difficulty]);
        }
        if (player->score > profile->getLevelBestScore(t, c))
            profile->setLevelBestScore(player->score, t, c);
    }
    if (stmp->achievementScriptComponent && !stmp->isCheater)
        callScript(stmp->achievementScriptComponent, "checkAtWin");
    // The figures are copied before the dialog is opened, so it has them from its first frame.
    if (auto* hudStats = parameterOf<uint32_t[tBrastel2HudScriptData::NUM_STAT_TYPES]>(stmp->hudScriptEnvironment, "stats"))
        std::memcpy(*hudStats, stats, sizeof(stats));
    openDialog(stmp, tBrastel2HudScriptData::DIALOG_WIN);
}

// Each request is cleared as it is carried out, while isCheater stays set. That flag withholds the
// achievement checks and the score at the end of the level.
void cBrastel2GameScript::checkCheats(tBrastel2GameScriptData* stmp)
{
    if (stmp->cheatWinTheMap) {
        stmp->isCheater = 1;
        stmp->cheatWinTheMap = 0;
        // Starts the sequence only if none is running, so a second request cannot restart the
        // music and the wait. The step of 0 is enough, as the first stage uses no time.
        if (stmp->playerWinPostCaptureState == tBrastel2GameScriptData::POSTCAPTURE_NONE)
            playerWin(stmp, 0.0f);
    }
    if (stmp->cheatKillEveryEnemy) {
        stmp->isCheater = 1;
        stmp->cheatKillEveryEnemy = 0;
        for (uint32_t i = 0; i < stmp->nCapturableEntityScriptComponents; ++i)
            if (int8_t* active = activeFlagOf(stmp->capturableEntityScriptComponents[i]))
                *active = 0;
        // isWon reads this counter and not the entities, so it is zeroed along with their flags.
        stmp->numActiveTowers = 0;
    }
    if (stmp->cheatDestroyEveryTower) {
        stmp->isCheater = 1;
        stmp->cheatDestroyEveryTower = 0;
        // Towers are found in the level by script name, one pass for each of the two kinds.
        for (const char* name : {"brastel2TowerScript", "brastel2TowerDarkScript"})
            for (uint32_t i = 0; stmp->level && i < stmp->level->getNScriptComponents(name); ++i)
                if (int8_t* active = activeFlagOf(stmp->level->getScriptComponent(name, i)))
                    *active = 0;
        stmp->numActiveTowers = 0;
    }
}
