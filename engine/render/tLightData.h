#pragma once

#include "engine/base/cNearData.h"

// The lights that light one drawn object are the record its space partition component shares
// with its render component: the distant lights are its light list (the specular light first,
// since the renderer reads the first light of each list into its first bank), the point lights
// its second list, and the visibility its factor.
using tLightData = cNearData;
