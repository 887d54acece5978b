#pragma once

#include "engine/window/cView.h"

#include <cstdint>

// A view of a camera's picture. Its normalised y grows upwards, as a camera's does: the
// bottom edge is 0 and the top edge 1.
class cView3D : public cView {
public:
    cView3D() { classId = ClassID::VIEW3D; }

    void toNormalized(float* point) override;
    void toPixels(float* point) override;

    // Set to 0; nothing reads it.
    uint8_t unused = 0;
};
