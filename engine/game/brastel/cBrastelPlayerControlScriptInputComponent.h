#pragma once

#include "engine/game/common/cCastlePlayerInputComponent.h"

// The first castle game player's key map.
class cBrastelPlayerControlScriptInputComponent : public cCastlePlayerInputComponent {
};
