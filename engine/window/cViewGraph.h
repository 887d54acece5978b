#pragma once

#include "engine/window/cView.h"

#include <cstdint>

// A view that shows a graph; its normalised y grows downwards, as pixels do.
class cViewGraph : public cView {
public:
    cViewGraph() { classId = ClassID::VIEW_GRAPH; }

    void toNormalized(float* point) override { toNormalizedTopDown(point); }
    void toPixels(float* point) override { toPixelsTopDown(point); }

    // Set to 0; nothing reads it.
    uint8_t unused = 0;
};
