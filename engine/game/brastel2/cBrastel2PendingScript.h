#pragma once

// A script name of the second castle game that neither its rows nor its menu pages can make is
// registered as the castle games' pending script.
#include "engine/game/common/cCastlePendingScript.h"

using cBrastel2PendingScript = cCastlePendingScript;
using cBrastel2PendingScriptResource = cCastlePendingScriptResource;
