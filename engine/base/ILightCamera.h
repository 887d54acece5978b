#pragma once

class ILightComponent;

// What the configuration hands the cameras that look along a light: the light component that
// orients them (the white camera and the cascaded sun camera), and, for the sun camera, the
// shadow distances of the options. Those cameras live above this layer and implement it.
class ILightCamera {
public:
    virtual ~ILightCamera() = default;

    // NULL: no light.
    virtual void setLight(ILightComponent* light) = 0;
    // Only the cascaded sun camera uses these.
    virtual void setShadowDistance(float distance) { (void)distance; }
    virtual void setShadowSplitDistance(float distance) { (void)distance; }
};
