#pragma once

// What the castle games' shooting towers share: when a shot leaves. The tower blocks of the games
// name these members alike (active, shootingEnabled, shootingTimer, bulletActive, bulletPosX,
// bulletPosY, initPosition, difficulty, firingSound), so this takes any of them; how the ball is
// aimed, drawn and flown stays with each game.

#include "engine/game/common/castleActors.h"

namespace castleTower {

// One frame of a standing tower's shooting timer. While the player draws a line and shooting is
// on, the timer runs and, once out with no ball in flight, the next interval is drawn, the shot
// sounds and a ball starts from the tower: answers true then (the caller aims it). Without a
// line a timer below the difficulty's shortest interval is drawn anew, so a line started right
// after the last one is safe for that long at least.
template <class T> bool stepShooting(T* stmp, bool stopped, bool capturing, float dt)
{
    if (!stmp->active || stopped)
        return false;
    if (!(capturing && stmp->shootingEnabled)) {
        if (stmp->shootingTimer < castleShortestShootingInterval(stmp->difficulty))
            stmp->shootingTimer = castleDrawShootingInterval(stmp->difficulty);
        return false;
    }
    stmp->shootingTimer -= dt;
    if (!(stmp->shootingTimer < 0.0f) || stmp->bulletActive)
        return false;
    stmp->shootingTimer = castleDrawShootingInterval(stmp->difficulty);
    castlePlayOnce(stmp->firingSound);
    stmp->bulletPosX = stmp->initPosition[0];
    stmp->bulletPosY = stmp->initPosition[1];
    stmp->bulletActive = 1;
    return true;
}

} // namespace castleTower
