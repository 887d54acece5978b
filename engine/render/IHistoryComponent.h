#pragma once

#include "engine/kernel/IComponent.h"

#include <cstdint>

// What the renderer asks of an object's motion-blur history when it draws the object.
class IHistoryComponent : public IComponent {
public:
    // 0 when the object did not move; otherwise below MAX_MOTION_BLUR_MATRICES.
    virtual uint8_t getStencilId() = 0;
    // out = third x motion matrix x first (third x second for a static object); 16 floats each.
    virtual void getMotionBlurMatrix(float* out, const float* first, const float* second, const float* third) = 0;
    // The world matrix of the previous frame.
    virtual void getPreviousMatrix(float* out) = 0;
};
