#pragma once

#include <cstdint>

// What the white camera (class id CAMERA_WHITE) adds to ICamera for its configuration: the
// depth layers that cut the covered view volume, their shadow depth biases and the cell grid.
class IWhiteCamera {
public:
    static constexpr uint8_t NUM_LAYER_DEPTHS = 10;

    virtual ~IWhiteCamera() = default;

    // index 0 to 9; others are refused.
    virtual void setLayerDepth(float value, uint8_t index) = 0;
    virtual void setDepthLimit(float value) = 0;
    virtual void setLayerBias(float value, uint8_t index) = 0;
    virtual void setResolution(uint8_t x, uint8_t y, uint8_t z) = 0;
    virtual void getResolution(uint8_t& x, uint8_t& y, uint8_t& z) = 0;
};
