#pragma once

// The second castle game's scripts not built yet stand in as the castle games' pending script.
#include "engine/game/common/cCastlePendingScript.h"

using cBrastel2PendingScript = cCastlePendingScript;
using cBrastel2PendingScriptResource = cCastlePendingScriptResource;
