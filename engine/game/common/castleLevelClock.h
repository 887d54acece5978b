#pragma once

#include "engine/sound/ISoundInstance.h"

#include <cstddef>

// The last seconds of a castle level's clock: the time text flashes, the countdown ticks about
// once a second and the music fades out. The rules blocks name these members alike.
namespace castleClock {

// Below this many seconds left the countdown runs.
constexpr float COUNTDOWN_SECONDS = 20.0f;

// timeFlashTime moves by dt between 0 and 0.5, up while isFlashTimeIncreasing, turning at both
// ends; each time it falls to 0 the countdown sound plays.
template <class T> void stepCountdownFlash(T* stmp, float dt)
{
    if (stmp->isFlashTimeIncreasing) {
        stmp->timeFlashTime += dt;
        if (stmp->timeFlashTime >= 0.5f) {
            stmp->timeFlashTime = 0.5f;
            stmp->isFlashTimeIncreasing = 0;
        }
    } else {
        stmp->timeFlashTime -= dt;
        if (stmp->timeFlashTime <= 0.0f) {
            stmp->timeFlashTime = 0.0f;
            stmp->isFlashTimeIncreasing = 1;
            if (stmp->countdownSound)
                stmp->countdownSound->play(false);
        }
    }
}

// While the music is audible its volume falls by the level's start volume x dt / 4, not below 0:
// silent within four seconds. Nothing without a sound system.
void fadeMusicOut(float originalVolume, float dt);

} // namespace castleClock
