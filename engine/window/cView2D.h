#pragma once

#include "engine/window/cView.h"

// A view of 2-D content; its normalised y grows downwards, as pixels do.
class cView2D : public cView {
public:
    cView2D() { classId = ClassID::VIEW2D; }

    void toNormalized(float* point) override { toNormalizedTopDown(point); }
    void toPixels(float* point) override { toPixelsTopDown(point); }
};
