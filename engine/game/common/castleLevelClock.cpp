/*
 * Takes one linear step of the music fade per call; with a start volume of 0.8 and a dt of 0.5 the
 * step is 0.1.
 */
#include "engine/game/common/castleLevelClock.h"

#include "engine/kernel/cKernel.h"
#include "engine/sound/ISound.h"

#include <algorithm>

namespace castleClock {

void fadeMusicOut(float originalVolume, float dt)
{
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    if (!sound)
        return;
    const float volume = sound->getVolume(ISound::VOLUME_MUSIC, nullptr);
    if (volume > 0.0f)
        sound->setVolume(std::max(0.0f, volume - originalVolume * dt * 0.25f), ISound::VOLUME_MUSIC, nullptr);
}

} // namespace castleClock
