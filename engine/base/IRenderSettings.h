#pragma once

#include <cstdint>

// The scene-wide values that the configuration (options, level and environment files) hands
// the renderer, and the one query operation it uses. The renderer lives above this layer; it
// implements this interface, and code here reaches it through getRenderSettings.
class IRenderSettings {
public:
    virtual ~IRenderSettings() = default;

    virtual void setVerticalSync(bool on) = 0;
    virtual void setFov(float radians) = 0;
    virtual void setFogColor(float r, float g, float b) = 0;
    virtual void setSkyFog(float distance, float height, float start) = 0;
    virtual void setObjectFog(float distance, float height, float start) = 0;
    virtual void setBloom(float factor, float minimum, float maximum) = 0;
    virtual void setSpecularBloom(float factor, float minimum, float maximum) = 0;
    virtual void setColorCorrection(float colorFactor, float correctionFactor) = 0;
    virtual void setMotionBlurFactor(float scale) = 0;
    virtual void setGlobalVertexColorBlend(float blend) = 0;
    // FLT_MAX leaves a value as it is.
    virtual void setShadowParams(float hardness, float fadeFactor) = 0;
    virtual void refreshQueryVertex(uint8_t queryId, const float* position) = 0;
    virtual void setDepthOfField(float zFocus, float focalLength, float scale, float maxCircleOfConfusion) = 0;
    virtual void setShadowDepthBias(float bias, float slopeBias) = 0;
};

// The RENDER singleton, or NULL while there is none.
IRenderSettings* getRenderSettings();
