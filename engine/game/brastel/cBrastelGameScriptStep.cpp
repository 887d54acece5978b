// cBrastelGameScript: the power-ups, the level timer, the mask flash, the magic powder, the
// achievement announcement, winning and losing.

#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IText.h"
#include "engine/base/cNearData.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleFieldRules.h"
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

#include <algorithm>
#include <cstdio>

namespace {


// Seconds a power-up of each type stays in its slot.
constexpr float POWERUP_TIMES[9] = {20.0f, 10.0f, 5.0f, 5.0f, 8.0f, 12.0f, 12.0f, 5.0f, 7.0f};
// Size of the local candidate list in capturePowerup. The scan stops when it is full, so enemies
// further down the list cannot be drawn then.
constexpr int MAX_KILL_CANDIDATES = 10;

void setFade(cNearData* record, float value)
{
    if (record)
        record->factor = value;
}

} // namespace

// Puts an unopened power-up into the first free slot and sets the wait for the next one. If all
// four slots are taken nothing changes, powerupPopTime included, so stepPowerups tries again in
// the next frame.
void cBrastelGameScript::popPowerup(tBrastelGameScriptData* stmp, const glm::vec4& position)
{
    for (int slot = 0; slot < tBrastelGameScriptData::MAX_NUM_BRASTEL_POWERUPS; ++slot) {
        // A slot is free when it has no time left; its old type stays behind and means nothing by
        // itself.
        if (stmp->powerupTimeLeft[slot] > 0.0f)
            continue;
        stmp->powerupTimeLeft[slot] = POWERUP_TIMES[0];
        stmp->powerupTypes[slot] = 0;
        setUvOffset(stmp->powerupUvData[slot], 0.0f, 0.0f);
        // Timer and frame restart together with the zero texture offset set above, so the
        // animation begins at its first picture.
        stmp->powerupAnimationTimer[slot] = 0.0f;
        stmp->powerupActiveFrameId[slot] = 0;
        stmp->powerupPos[slot][0] = position.x;
        stmp->powerupPos[slot][1] = position.y;
        placeObject(stmp->powerupObjs[slot], position.x, position.y, position.z);
        if (stmp->level && stmp->powerupObjs[slot])
            stmp->level->showObject(stmp->powerupObjs[slot]);
        const float captured =
            stmp->nLevelPixels ? static_cast<float>(stmp->nCapturedLevelPixels) / static_cast<float>(stmp->nLevelPixels) : 0.0f;
        // The wait is 0 to 14.9 random seconds plus 10 to 20 seconds that grow with the captured
        // ground. With half the ground captured and a draw of 73 it is 7.3 + 15 = 22.3 seconds.
        stmp->powerupPopTime = static_cast<float>(kvRand() % 150) * 0.1f + (captured + 1.0f) * 10.0f;
        return;
    }
}

// Turns an unopened power-up into one of types 1 to 8 in the same slot. One-time effects (2, 3 and
// 7) are carried out here; lasting ones are renewed by stepPowerups through applyEffect for as
// long as the slot has time. The caller has checked that the slot holds type 0 with time left.
void cBrastelGameScript::capturePowerup(tBrastelGameScriptData* stmp, int slot)
{
    addStatistic(stmp, 6, addScore(stmp, 1000));
    // Type 4 is an event text, so several power-ups taken in quick succession can earn a combo
    // bonus as well.
    addMovingText(stmp, 4, stmp->powerupPos[slot][0], stmp->powerupPos[slot][1], nullptr);
    int32_t type;
    if (stmp->tutorialScriptEnvironment) {
        // The tutorial hands out a fixed type, the extra life, so that its course does not depend
        // on chance.
        type = 2;
    } else {
        const bool easiest = stmp->profile && stmp->profile->getDifficulty() == 0;
        do {
            // Draws 1 to 8. At the easiest difficulty a 7, the extra minute, is drawn again, which
            // leaves the other seven types equally likely.
            type = kvRand() % 8 + 1;
        } while (easiest && type == 7);
    }
    stmp->powerupTypes[slot] = type;
    // Replaces whatever was left of the 20 unopened seconds. From here on the timer measures how
    // long the opened power-up lasts.
    stmp->powerupTimeLeft[slot] = POWERUP_TIMES[type];
    auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    if (type == 2 && player) {
        ++player->life;
    } else if (type == 3) {
        // One active enemy that the power-up may kill, chosen at random.
        IScriptEnvironment* candidates[MAX_KILL_CANDIDATES];
        int n = 0;
        for (uint32_t i = 0; i < stmp->nCapturableEntityScriptComponents && n < MAX_KILL_CANDIDATES; ++i) {
            IScriptEnvironment* environment = environmentOf(stmp->capturableEntityScriptComponents[i]);
            const uint8_t* killable = parameterOf<uint8_t>(environment, "canBeKilledByPowerup");
            const int8_t* active = parameterOf<int8_t>(environment, "active");
            // Both members must exist, so scripts that lack either of them are passed over.
            if (killable && *killable == 1 && active && *active)
                candidates[n++] = environment;
        }
        // With no candidate the power-up has no effect; the test also keeps the remainder from
        // dividing by zero.
        if (n > 0)
            setParameter<int8_t>(candidates[kvRand() % n], "active", 0);
    } else if (type == 7) {
        // This can lift the remaining time above levelTime, so the time bonus in playerWin may
        // exceed its usual 5000.
        stmp->levelTimeRemaining += 60.0f;
    }
    // Opened icons are in the second row of the texture, in column type - 1; the first row holds
    // the animation of unopened ones. With icons 64 wide in a texture 512 wide, type 3 gets u =
    // 128 / 512 = 0.25. The test avoids a division by zero.
    if (stmp->powerupTextureWidth && stmp->powerupTextureHeight)
        setUvOffset(stmp->powerupUvData[slot],
                    static_cast<float>(stmp->powerupWidth * (type - 1)) / stmp->powerupTextureWidth,
                    static_cast<float>(stmp->powerupHeight) / stmp->powerupTextureHeight);
    if (ISound* sound = soundSystem()) {
        char cue[16];
        std::snprintf(cue, sizeof(cue), "powerup_%d", type);
        sound->playSound(cue);
    }
}

// Runs the slots for one frame in a fixed order: clear all effects, count the slots down and apply
// the effects of those still alive, maybe pop a new power-up, then animate the unopened ones.
void cBrastelGameScript::stepPowerups(tBrastelGameScriptData* stmp, float dt)
{
    const bool tutorial = stmp->tutorialScriptEnvironment != nullptr;
    // The tutorial places its power-up at a fixed spot, even while paused. popPowerup sets the
    // wait to at least 10 seconds and the tutorial does not count it down here, so this does not
    // repeat by itself.
    if (tutorial && !(stmp->powerupPopTime > 0.0f))
        popPowerup(stmp, glm::vec4(720.0f, 238.0f, 75.0f, 0.0f));
    if (stmp->paused) {
        castlePowerup::pauseSounds(stmp->powerupDissolveSounds);
        return;
    }
    auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    // Effects are cleared each unpaused frame and set again by the slots below. An effect
    // therefore ends with its slot, and two slots of the same type can overlap without one ending
    // the other. The pause return above leaves the flags as they were.
    stmp->timeStopped = stmp->monsterStop = stmp->towerStop = 0;
    if (player) {
        player->isInvulnerable = 0;
        player->speed = PLAYER_SPEED;
    }

    for (int slot = 0; slot < tBrastelGameScriptData::MAX_NUM_BRASTEL_POWERUPS; ++slot) {
        if (!(stmp->powerupTimeLeft[slot] > 0.0f))
            continue;
        const int32_t type = stmp->powerupTypes[slot];
        // An unopened power-up in the tutorial does not run out, so the player can take as long as
        // needed.
        if (!(tutorial && type == 0))
            stmp->powerupTimeLeft[slot] -= dt;
        IText* countdown = stmp->powerupTimeLeftText[slot];
        // An expired slot skips applyEffect, so its effect is already gone in this frame.
        if (stmp->powerupTimeLeft[slot] <= 0.0f) {
            stmp->powerupTimeLeft[slot] = 0.0f;
            if (stmp->level && stmp->powerupObjs[slot])
                stmp->level->hideObject(stmp->powerupObjs[slot]);
            setCastleText(countdown, "");
            continue;
        }
        const float left = stmp->powerupTimeLeft[slot];
        // The countdown is for lasting effects. Type 0 is not opened yet, and 2, 3 and 7 have done
        // their work on capture.
        if (left < 3.0f && type != 0 && type != 2 && type != 3 && type != 7) {
            char text[8];
            std::snprintf(text, sizeof(text), "%d", static_cast<int>(left) + 1);
            setCastleText(countdown, text);
            placeCastleText(countdown, stmp->powerupPos[slot][0] - 1.0f, stmp->powerupPos[slot][1] - 18.0f, 74.0f);
            // The fraction of the current second is the opacity, so each digit starts bright and
            // fades. At 2.4 seconds the text is "3" with an alpha of 0.4 + 0.1 = 0.5.
            setCastleTextAlpha(countdown, left - static_cast<float>(static_cast<int>(left)) + 0.1f);
            castlePowerup::keepSoundGoing(stmp->powerupDissolveSounds[slot]);
        }
        castlePowerup::applyEffect(stmp, player, type, PLAYER_FAST_SPEED);
    }

    if (!tutorial) {
        // The flag was cleared above, so if it is set now, a slot did it in this frame. The wait
        // for the next power-up stands still meanwhile.
        if (stmp->timeStopped) {
            castlePowerup::holdUnopened(stmp, dt);
        } else {
            stmp->powerupPopTime -= dt;
            if (!(stmp->powerupPopTime > 0.0f)) {
                // A random point of the game area inside the edge; a box too small for one, or a
                // field that leaves no room after the draws, tries again next frame.
                const int spanX = stmp->gameAreaMax[0] - stmp->gameAreaMin[0] - 12;
                // The 12 is a margin of 6 on both sides. With a minimum of 100 and a maximum of
                // 900 the span is 788, and the draw gives 106 to 893.
                const int spanY = stmp->gameAreaMax[1] - stmp->gameAreaMin[1] - 12;
                ICaptureArea* area = stmp->captureArea;
                // Spans of zero or less would break the remainder below. The limit on draws keeps
                // a narrow field from holding up the frame.
                for (int draw = 0; spanX > 0 && spanY > 0 && area && draw < MAX_PLACEMENT_DRAWS; ++draw) {
                    const glm::vec4 at(static_cast<float>(stmp->gameAreaMin[0] + 6 + kvRand() % spanX),
                                       static_cast<float>(stmp->gameAreaMin[1] + 6 + kvRand() % spanY), 75.0f, 0.0f);
                    // The game area is a rectangle but the field is a polygon, so points between
                    // the two are thrown away and drawn again.
                    if (pointInPolygon(at, area->getLevelEdgePoints(), area->getNumLevelEdgePoints(), true)) {
                        popPowerup(stmp, at);
                        break;
                    }
                }
            }
        }
    }

    // A loop of its own after the popping, so that a power-up that has just appeared is animated
    // too.
    for (int slot = 0; slot < tBrastelGameScriptData::MAX_NUM_BRASTEL_POWERUPS; ++slot) {
        if (stmp->powerupTypes[slot] != 0 || !(stmp->powerupTimeLeft[slot] > 0.0f))
            continue;
        // Guards the division by the frame rate and the remainder by the frame count.
        if (!(stmp->powerupAnimationFps > 0.0f) || stmp->powerupFrames == 0)
            continue;
        const float period = 1.0f / stmp->powerupAnimationFps;
        stmp->powerupAnimationTimer[slot] += dt;
        // A long frame may cover several pictures: at 10 per second and dt = 0.25 it advances two
        // and keeps about 0.05 seconds for the next step.
        while (stmp->powerupAnimationTimer[slot] >= period) {
            stmp->powerupAnimationTimer[slot] -= period;
            stmp->powerupActiveFrameId[slot] = static_cast<uint8_t>((stmp->powerupActiveFrameId[slot] + 1) % stmp->powerupFrames);
            if (stmp->powerupTextureWidth)
                setUvOffset(stmp->powerupUvData[slot],
                            static_cast<float>(stmp->powerupActiveFrameId[slot] * stmp->powerupWidth) /
                                stmp->powerupTextureWidth,
                            0.0f);
        }
    }
}

void cBrastelGameScript::stepLevelTimer(tBrastelGameScriptData* stmp, float dt)
{
    // The clock stands still during a pause, a time stop and the whole tutorial, so the tutorial
    // cannot be lost on time.
    if (stmp->paused || stmp->timeStopped || stmp->tutorialScriptEnvironment)
        return;
    stmp->levelTimeRemaining -= dt;
    if (stmp->levelTimeRemaining < 0.0f) {
        stmp->levelTimeRemaining = 0.0f;
        // playerLose sets paused, so the test above stops further calls and the level is lost
        // once.
        playerLose(stmp);
        return;
    }
    if (stmp->levelTimeRemaining >= castleClock::COUNTDOWN_SECONDS) {
        // Also reached when an extra minute lifts the clock out of the countdown, which has to end
        // the flashing.
        stmp->timeFlashTime = 0.0f;
        stmp->isFlashTimeIncreasing = 0;
        return;
    }
    // The last twenty seconds: the clock flashes and ticks once a second, the music fades.
    castleClock::stepCountdownFlash(stmp, dt);
    castleClock::fadeMusicOut(stmp->originalMusicVolume, dt);
}

void cBrastelGameScript::stepMaskFlash(tBrastelGameScriptData* stmp, float dt)
{
    castleField::stepMaskFlash(stmp, dt);
}

void cBrastelGameScript::stepMagicPowder(tBrastelGameScriptData* stmp, float dt)
{
    castleField::stepMagicPowder(stmp, dt);
}

// Shows the first id of the queue for five seconds, then removes it and starts on the next.
// showAchievementTimeLeft doubles as the state: exactly 5 means the announcement has not started
// yet.
void cBrastelGameScript::stepAchievementAnnouncement(tBrastelGameScriptData* stmp, float dt)
{
    ILevel* hud = stmp->hudLevel;
    IObject* objects[3] = {stmp->achievementUnlockedBackgroud, stmp->achievementUnlockedIcon, stmp->achievementUnlockedText};
    const auto* queue = static_cast<const uint8_t*>(stmp->unlockedAchievementQueue.data);
    if (!queue)
        return;
    // The exact comparison works because the value is assigned as 5.0f below and dt is subtracted
    // after this test.
    if (stmp->showAchievementTimeLeft == 5.0f) {
        for (IObject* object : objects)
            if (hud && object)
                hud->showObject(object);
        const uint8_t id = queue[0];
        // Icons lie in one row, a sixteenth of the texture apart: id 5 gives u = 0.3125.
        setUvOffset(stmp->achievementUnlockedIconUvData, id * 0.0625f, 0.75f);
        // Texts lie in columns of six, 32 pixels apart, starting at row 832. Id 8 is column 1, row
        // 2: u = 0.21484375 and v = (64 + 832) / 1024 = 0.875.
        setUvOffset(stmp->achievementUnlockedTextUvData, static_cast<float>(id / 6) * 0.21484375f,
                    static_cast<float>((id % 6) * 32 + 832) / 1024.0f);
    }
    const float t = stmp->showAchievementTimeLeft;
    if (t > 0.0f) {
        // Fades in over the first half second and out over the last. Both t = 4.75 and t = 0.25
        // give 0.5; in between the value is clamped to 1.
        const float fade = clampFloat(t > 4.5f ? 2.0f * (5.0f - t) : 2.0f * t, 0.0f, 1.0f);
        setFade(stmp->achievementUnlockedBackgroundNearData, fade);
        setFade(stmp->achievementUnlockedIconNearData, fade);
        setFade(stmp->achievementUnlockedTextNearData, fade);
    }
    stmp->showAchievementTimeLeft -= dt;
    if (stmp->showAchievementTimeLeft < 0.0f) {
        IScript::tArray& array = stmp->unlockedAchievementQueue;
        auto* bytes = static_cast<uint8_t*>(array.data);
        // Takes the first id out by moving the rest forward, so announcements keep the order in
        // which they were queued.
        for (uint32_t i = 1; i < array.nElem; ++i)
            bytes[i - 1] = bytes[i];
        --array.nElem;
        stmp->showAchievementTimeLeft = 5.0f;
        // With more ids waiting the objects stay visible, and the next step just changes their
        // texture offsets.
        if (array.nElem == 0)
            for (IObject* object : objects)
                if (hud && object)
                    hud->hideObject(object);
    }
}

// Ends a won level: bonuses first, then the profile, then music, pause and dialog. The bonuses go
// through addScore and so raise player->score, which the best score comparison further down needs.
void cBrastelGameScript::playerWin(tBrastelGameScriptData* stmp)
{
    cBrastelProfile* profile = stmp->profile;
    // In the tutorial a win is just noted in the profile; there are no bonuses, no music and no
    // dialog.
    if (stmp->tutorialScriptEnvironment) {
        if (profile)
            profile->setTutorialCompleted();
        return;
    }
    auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerControlScriptEnvironment);
    if (player && player->cursor)
        player->cursor->setVisible(1);

    stmp->statAmounts[2] = static_cast<uint32_t>(std::max(0.0f, stmp->levelTimeRemaining));
    const float share = stmp->levelTime > 0.0f ? stmp->levelTimeRemaining / stmp->levelTime : 0.0f;
    // The share of time left, times 5000: 75 of 300 seconds gives 0.25 * 5000 = 1250 before the
    // factor. The lower bound matters because converting a negative float to unsigned is
    // undefined.
    stmp->statPoints[2] = addScore(stmp, static_cast<uint32_t>(std::max(0.0f, share * 5000.0f)));
    const uint8_t territory = stmp->currTerritory;
    // Checked before the territory number is used to ask for castle counts or to write to the
    // profile.
    const bool validTerritory = territory < cBrastelProfile::NUM_BRASTEL_TERRITORIES;
    if (!stmp->playerHasLostALife) {
        stmp->statAmounts[1] = 1;
        stmp->statPoints[1] = addScore(stmp, 2000);
        if (profile && validTerritory && stmp->currCastle < cBrastelProfile::getNumTerritoryCastles(territory))
            profile->setLevelPerfect(territory, stmp->currCastle);
    }
    // currCastle counts from zero, so this is the last castle of the territory.
    if (profile && player && validTerritory && stmp->currCastle + 1 == cBrastelProfile::getNumTerritoryCastles(territory)) {
        // Lives are stored on the first completion only, so replaying a finished territory does
        // not change them. The minimum helps weak runs: at difficulty 0 a player with 2 lives gets
        // 5, while one with 7 keeps 7.
        if (!profile->getTerritoryCompleted(territory)) {
            profile->setTerritoryCompleted(territory);
            static constexpr int32_t MINIMUM_LIVES[cBrastelProfile::NUM_DIFFICULTIES] = {5, 4, 3, 2};
            // The mask keeps the index within the four entries whatever the profile returns.
            const int32_t difficulty = profile->getDifficulty() & 3;
            profile->setLives(std::max(static_cast<int32_t>(player->life), MINIMUM_LIVES[difficulty]));
        }
        // Compared in 64 bits, because the unsigned score could otherwise turn negative or force
        // an unsigned comparison.
        if (static_cast<int64_t>(player->score) > profile->getLevelBestScores(territory))
            profile->setLevelBestScore(static_cast<int32_t>(player->score), territory);
    }
    // Bit 1 reports the win, next to the capture bit that handlePlayerCapture sets.
    if (uint32_t* check = parameterOf<uint32_t>(stmp->achievementScriptEvironment, "checkState"))
        *check |= 2u;
    if (ISound* sound = soundSystem()) {
        // The countdown may have faded the music, so the volume must be restored or the win tune
        // would start quiet.
        sound->setVolume(stmp->originalMusicVolume, ISound::VOLUME_MUSIC, nullptr);
        sound->playMusic("music/win.ogg", false);
    }
    // Stops the level timer and the power-ups while the dialog is open.
    stmp->paused = 1;
    auto* visible = parameterOf<int8_t>(stmp->hudScriptEnvironment, "visible");
    auto* dialogType = parameterOf<uint8_t>(stmp->hudScriptEnvironment, "dialogType");
    if (KV_ASSERT_AS(GAME, visible != nullptr, "visible != NULL"))
        *visible = 1;
    // 2 selects the dialog for a win; playerLose uses 3.
    if (KV_ASSERT_AS(GAME, dialogType != nullptr, "dialogType != NULL"))
        *dialogType = 2;
}

// Called when the time runs out. It ends the level as playerWin does, with music, pause and
// dialog, but gives no bonus and leaves statistics and profile untouched.
void cBrastelGameScript::playerLose(tBrastelGameScriptData* stmp)
{
    if (ISound* sound = soundSystem()) {
        // On a timeout the countdown has just faded the music, so the volume is put back before
        // the tune starts.
        sound->setVolume(stmp->originalMusicVolume, ISound::VOLUME_MUSIC, nullptr);
        sound->playMusic("music/lose.ogg", false);
    }
    stmp->paused = 1;
    auto* visible = parameterOf<int8_t>(stmp->hudScriptEnvironment, "visible");
    auto* dialogType = parameterOf<uint8_t>(stmp->hudScriptEnvironment, "dialogType");
    if (KV_ASSERT_AS(GAME, visible != nullptr, "visible != NULL"))
        *visible = 1;
    if (KV_ASSERT_AS(GAME, dialogType != nullptr, "dialogType != NULL"))
        *dialogType = 3;
}
