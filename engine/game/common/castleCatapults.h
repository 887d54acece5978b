#pragma once

// What the first two castle games' catapults share when they go: the catapult blocks name these
// members alike (object, uvData, bullet, bulletPos, level, turningSound), so this takes either.

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/game/common/castleActors.h"
#include "engine/game/common/castleObjects.h"

namespace castleCatapult {

// Kill: the frame record, the stone (its position link first) and the turning sound.
template <class T> void kill(T* stmp)
{
    detachUvData(stmp->object, stmp->uvData);
    if (stmp->bullet) {
        if (cTransform* transform = stmp->bullet->getTransform())
            transform->unRegisterUpdatePointer(stmp->bulletPos);
        if (stmp->level)
            stmp->level->deleteInstance(stmp->bullet);
        stmp->bullet = nullptr;
    }
    castleReleaseSound(stmp->turningSound);
}

} // namespace castleCatapult
