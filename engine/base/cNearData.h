#pragma once

#include <cstdint>
#include <vector>

class ILightComponent;

// The lights that light one object, shared between its space partition component and, where
// a game attaches it, its render component. The scene manager copies its light list in when
// the counts agree. The light count is lights.size(), the second count second.size() (at
// most 255 each).
struct cNearData {
    std::vector<ILightComponent*> lights;
    // Filled by game code that builds its own near data (the renderer reads it as the object's
    // point lights); the scene manager only sizes it.
    std::vector<ILightComponent*> second;
    float factor = 1.0f;

    uint8_t getNLight() const { return static_cast<uint8_t>(lights.size()); }
    uint8_t getNSecond() const { return static_cast<uint8_t>(second.size()); }
};

// The shared record every space partition component points at until it gets its own. Made
// by the base module's install and freed by its uninstall; NULL outside.
extern cNearData* gDefaultNearData;

void createDefaultNearData();
void destroyDefaultNearData();
