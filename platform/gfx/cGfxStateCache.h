#pragma once

#include "platform/gfx/gfxTypes.h"

#include <array>
#include <cstdint>

namespace platform {

// The render and sampler states of the device. Setting a state only records it; before a draw
// `apply` brings GL in line, and calls GL only for what differs from what GL already holds, so
// a state set back and forth between two draws, or set to the value it has, costs no GL call.
class cGfxStateCache {
public:
    // Texture units with sampler states: the 16 pixel samplers, then the vertex samplers.
    static constexpr uint32_t SAMPLER_UNITS = MAX_PIXEL_SAMPLERS + MAX_VERTEX_SAMPLERS;

    cGfxStateCache();

    // Makes the sampler objects and puts GL in the state `reset` describes.
    void createGL();
    void releaseGL();
    // Every render and sampler state back to Direct3D's defaults.
    void reset();

    // Both answer false when the state is unknown.
    bool setRenderState(uint32_t state, uint32_t value);
    uint32_t getRenderState(uint32_t state) const;
    // unit: 0..15 for pixel samplers, 16.. for vertex samplers.
    bool setSamplerState(uint32_t unit, uint32_t type, uint32_t value);
    uint32_t getSamplerState(uint32_t unit, uint32_t type) const;

    void apply();
    // Clears and copies write whatever the masks say, as Direct3D's clear does.
    void openWriteMasks(bool color, bool depth);
    // GL as a plain copy by drawing needs it: no blending, depth test, culling or offset,
    // every colour channel written. The next `apply` brings back what the states say.
    void setPlainDraw();
    // The alpha test as the pixel stages read it: enabled, compare function, reference 0..255.
    void getAlphaTest(float (&test)[4]) const;
    // The constant depth bias, which the vertex stages add to the depth.
    float getDepthBias() const;
    // Changes whenever the alpha test or the constant depth bias may have changed.
    uint32_t getShaderStatesSerial() const { return shaderStatesSerial; }

private:
    enum tGroup : uint32_t {
        GROUP_BLEND = 1,
        GROUP_DEPTH = 2,
        GROUP_CULL = 4,
        GROUP_COLOR_MASK = 8,
        GROUP_DEPTH_BIAS = 16,
    };

    // What GL holds; `known` false until GL was set once.
    struct tGLState {
        bool blend = false;
        uint32_t blendSource = 0;
        uint32_t blendDestination = 0;
        bool depthTest = false;
        uint32_t depthFunction = 0;
        bool depthMask = true;
        bool cull = false;
        uint32_t cullFace = 0;
        uint32_t colorMask = 0xF;
        bool polygonOffset = false;
        float offsetFactor = 0.0f;
    };
    struct tSamplerGL {
        uint32_t magnification = 0;
        uint32_t minification = 0;
        uint32_t wrap[3] = {0, 0, 0};
    };

    static uint32_t groupOf(uint32_t state);
    void applySampler(uint32_t unit);

    std::array<uint32_t, D3DRS_COUNT> renderStates{};
    std::array<std::array<uint32_t, D3DSAMP_COUNT>, SAMPLER_UNITS> samplerStates{};
    uint32_t dirtyGroups = 0;
    uint32_t dirtySamplers = 0;
    uint32_t shaderStatesSerial = 0;
    tGLState gl;
    std::array<tSamplerGL, SAMPLER_UNITS> samplerGL{};
    std::array<uint32_t, SAMPLER_UNITS> samplers{};
};

} // namespace platform
