#pragma once

#include "engine/sound/ISoundInstance.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

// What the power-ups of the castle games with power-ups share: the dissolve sounds of the slots,
// the lasting effects of an opened power-up and the clock stop's hold on the unopened ones. The
// rules blocks name these members alike (powerupTypes, powerupTimeLeft, timeStopped, towerStop,
// monsterStop), as do the players (speed, isInvulnerable).
namespace castlePowerup {

// A pause stops the dissolve sounds that play.
template <size_t N> void pauseSounds(ISoundInstance* const (&sounds)[N])
{
    for (ISoundInstance* sound : sounds)
        if (sound && sound->getState() == ISoundInstance::STATE_PLAYING)
            sound->pause(true);
}

// A power-up running out keeps its dissolve sound going: started when stopped, resumed when paused.
inline void keepSoundGoing(ISoundInstance* sound)
{
    if (!sound)
        return;
    const int32_t state = sound->getState();
    if (state == ISoundInstance::STATE_PAUSED)
        sound->pause(false);
    else if (state == ISoundInstance::STATE_STOPPED)
        sound->play(false);
}

// The lasting effect of an opened power-up of the type while it runs: 1 the player runs at the
// fast speed, 4 the clock stops, 5 the towers, 6 the monsters, 8 nothing hurts the player. False
// for a type without one of these.
template <class tRules, class tPlayer> bool applyEffect(tRules* stmp, tPlayer* player, int32_t type, float fastSpeed)
{
    switch (type) {
    case 1:
        if (player)
            player->speed = fastSpeed;
        return true;
    case 4: stmp->timeStopped = 1; return true;
    case 5: stmp->towerStop = 1; return true;
    case 6: stmp->monsterStop = 1; return true;
    case 8:
        if (player)
            player->isInvulnerable = 1;
        return true;
    default: return false;
    }
}

// While the clock stands the unopened power-ups on the field keep their time.
template <class tRules> void holdUnopened(tRules* stmp, float dt)
{
    for (size_t slot = 0; slot < std::size(stmp->powerupTimeLeft); ++slot)
        if (stmp->powerupTypes[slot] == 0 && stmp->powerupTimeLeft[slot] > 0.0f)
            stmp->powerupTimeLeft[slot] += dt;
}

} // namespace castlePowerup
