// cWin32DX9Render: the pipeline-state setters. Each compares its argument with the code it
// set last and touches the device only on a change; a few override the caller while a shadow
// or gray-buffer target is current.

#include "engine/render/win32/dx9/cWin32DX9Render.h"

#include "engine/kernel/ILog.h"
#include "platform/gfx/cGfxDevice.h"

#include <cstring>

using namespace platform;

namespace {

// Translates the engine's state codes into Direct3D 9 values and keeps a cached copy of the codes
// beside the device. The setters apply overrides and masks before they compare, so the cache holds
// the value in force and not the one the caller asked for. The cache is written even without a
// device, so it has to be brought back in line when a device appears. The shadow biases and
// permitted colour channels are only stored, and take effect when a setter that reads them is
// called next.
uint32_t floatBits(float value)
{
    uint32_t bits;
    // Render states are 32-bit integers, and Direct3D wants the float's bit pattern in them: 1.0f
    // goes in as 0x3F800000, where a cast would give 1.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// BLEND_ONE and unlisted codes share the default branch.
uint32_t blendValue(uint8_t code)
{
    switch (code) {
    case IRender::BLEND_SRC_ALPHA:
        return D3DBLEND_SRCALPHA;
    case IRender::BLEND_INV_SRC_ALPHA:
        return D3DBLEND_INVSRCALPHA;
    case IRender::BLEND_ZERO:
        return D3DBLEND_ZERO;
    default:
        return D3DBLEND_ONE;
    }
}

// FILTER_LINEAR has no case of its own: it and unlisted codes give linear filtering.
uint32_t filterValue(uint8_t code)
{
    switch (code) {
    case IRender::FILTER_POINT:
        return D3DTEXF_POINT;
    case IRender::FILTER_NONE:
        return D3DTEXF_NONE;
    default:
        return D3DTEXF_LINEAR;
    }
}

} // namespace

// Changes only the cache and sends nothing. It fits a device that is itself in these states; if
// one differed, a setter called with the default value would return early and leave the device as
// it was.
void cWin32DX9Render::setStateCachesToDefaults()
{
    alphaTestEnable = false;
    alphaReference = 0;
    alphaBlendEnable = false;
    colorWriteMask = WRITE_ALL;
    alphaFunction = ALPHA_FUNC_ALWAYS;
    blendSource = BLEND_ONE;
    blendDestination = BLEND_ZERO;
    cullMode = CULL_CCW;
    depthBias = 0.0f;
    slopeScaleDepthBias = 0.0f;
    zEnable = true;
    zWriteEnable = true;
    lightingEnable = true;
}

void cWin32DX9Render::setAlphaTestEnable(bool on)
{
    if (on == alphaTestEnable)
        return;
    // Recorded even when there is no device, so repeating the call later does not send the value.
    alphaTestEnable = on;
    if (device)
        device->setRenderState(D3DRS_ALPHATESTENABLE, on);
}

void cWin32DX9Render::setAlphaBlendEnable(bool on)
{
    if (on == alphaBlendEnable)
        return;
    alphaBlendEnable = on;
    if (device)
        device->setRenderState(D3DRS_ALPHABLENDENABLE, on);
}

void cWin32DX9Render::setBlendFunc(uint8_t source, uint8_t destination)
{
    // The two factors are cached separately, so changing one sends one state.
    if (source != blendSource) {
        blendSource = source;
        if (device)
            device->setRenderState(D3DRS_SRCBLEND, blendValue(source));
    }
    if (destination != blendDestination) {
        blendDestination = destination;
        if (device)
            device->setRenderState(D3DRS_DESTBLEND, blendValue(destination));
    }
}

void cWin32DX9Render::setColorWriteMask(uint8_t mask)
{
    // Channels switched off by setColorWriteChannels are removed whatever the caller asks: a mask
    // of red and green with only green and blue permitted becomes green. The result goes to the
    // device untranslated, so the WRITE_ codes must match Direct3D's bits.
    const uint8_t value = mask & colorWriteChannels;
    if (value == colorWriteMask)
        return;
    colorWriteMask = value;
    if (device)
        device->setRenderState(D3DRS_COLORWRITEENABLE, value);
}

void cWin32DX9Render::setColorWriteChannels(bool red, bool green, bool blue, bool alpha)
{
    // Nothing is sent here; the next setColorWriteMask applies it, even for an unchanged mask,
    // because the filtered value is compared.
    colorWriteChannels = static_cast<uint8_t>((red ? WRITE_RED : 0) | (green ? WRITE_GREEN : 0) |
                                              (blue ? WRITE_BLUE : 0) | (alpha ? WRITE_ALPHA : 0));
}

void cWin32DX9Render::setCullMode(uint8_t mode)
{
    // Shadow maps and gray buffers see the back faces too.
    if (currentTargetType == RENDER_TARGET_SHADOW_MAP || currentTargetType == RENDER_TARGET_SHADOW_MAP_V2 ||
        currentTargetType == RENDER_TARGET_GRAY_BUFFER)
        mode = CULL_NONE;
    // Compared after the override, so the cache says CULL_NONE while such a target is current. The
    // caller's mode is not remembered and has to be set again after the target changes.
    if (mode == cullMode)
        return;
    cullMode = mode;
    if (device)
        device->setRenderState(D3DRS_CULLMODE,
                               mode == CULL_CW ? D3DCULL_CW : mode == CULL_NONE ? D3DCULL_NONE : D3DCULL_CCW);
}

void cWin32DX9Render::setDepthBias(float bias)
{
    // The caller's bias is ignored for this target, and the one from setShadowDepthBias is used.
    if (currentTargetType == RENDER_TARGET_SHADOW_MAP_V2)
        bias = shadowDepthBias;
    if (bias == depthBias)
        return;
    depthBias = bias;
    if (device)
        device->setRenderState(D3DRS_DEPTHBIAS, floatBits(bias));
}

void cWin32DX9Render::setSlopeScaleDepthBias(float bias)
{
    // The same override as in setDepthBias, with the slope value.
    if (currentTargetType == RENDER_TARGET_SHADOW_MAP_V2)
        bias = shadowSlopeScaleDepthBias;
    if (bias == slopeScaleDepthBias)
        return;
    slopeScaleDepthBias = bias;
    if (device)
        device->setRenderState(D3DRS_SLOPESCALEDEPTHBIAS, floatBits(bias));
}

void cWin32DX9Render::setShadowDepthBias(float bias, float slopeBias)
{
    // Only stored: the values reach the device when the two bias setters are next called with that
    // target current.
    shadowDepthBias = bias;
    shadowSlopeScaleDepthBias = slopeBias;
}

void cWin32DX9Render::setZEnable(bool on)
{
    if (on == zEnable)
        return;
    zEnable = on;
    if (device)
        device->setRenderState(D3DRS_ZENABLE, on ? D3DZB_TRUE : D3DZB_FALSE);
}

void cWin32DX9Render::setZWriteEnable(bool on)
{
    // A request to turn depth writes off is overruled here, because this target must receive
    // depth.
    if (currentTargetType == RENDER_TARGET_SHADOW_MAP_V2)
        on = true;
    if (on == zWriteEnable)
        return;
    zWriteEnable = on;
    if (device)
        device->setRenderState(D3DRS_ZWRITEENABLE, on);
}

void cWin32DX9Render::setAlphaFunc(uint8_t function, uint8_t reference)
{
    // Only two comparisons exist: any code other than ALPHA_FUNC_ALWAYS becomes greater or equal.
    // With a reference of 128, alpha 128 passes and 127 does not.
    if (function != alphaFunction) {
        alphaFunction = function;
        if (device)
            device->setRenderState(D3DRS_ALPHAFUNC, function == ALPHA_FUNC_ALWAYS ? D3DCMP_ALWAYS : D3DCMP_GREATEREQUAL);
    }
    if (reference != alphaReference) {
        alphaReference = reference;
        if (device)
            device->setRenderState(D3DRS_ALPHAREF, reference);
    }
}

void cWin32DX9Render::setLightingEnable(bool on)
{
    if (on == lightingEnable)
        return;
    lightingEnable = on;
    if (device)
        device->setRenderState(D3DRS_LIGHTING, on);
}

void cWin32DX9Render::setTextureFilter(uint8_t channel, uint8_t magnification, uint8_t minification, uint8_t mip)
{
    // Keeps the index inside channelStates. bindSamplers passes a sampler unit here, not the
    // texture channel it started from.
    if (channel >= MAX_TEXTURE_CHANNEL)
        return;
    // Each unit has its own cached filters, and each of the three is compared and sent by itself.
    tChannelState& state = channelStates[channel];
    if (magnification != state.magnification) {
        state.magnification = magnification;
        if (device)
            device->setSamplerState(channel, D3DSAMP_MAGFILTER, filterValue(magnification));
    }
    if (minification != state.minification) {
        state.minification = minification;
        if (device)
            device->setSamplerState(channel, D3DSAMP_MINFILTER, filterValue(minification));
    }
    if (mip != state.mip) {
        state.mip = mip;
        if (device)
            device->setSamplerState(channel, D3DSAMP_MIPFILTER, filterValue(mip));
    }
}

void cWin32DX9Render::setTextureAddressMode(uint8_t channel, uint8_t mode)
{
    if (channel >= MAX_TEXTURE_CHANNEL)
        return;
    tChannelState& state = channelStates[channel];
    if (mode == state.addressMode)
        return;
    state.addressMode = mode;
    // The mode is already cached by now, as in the other setters.
    if (!device)
        return;
    // Any mode other than clamp or mirror gives wrap.
    const uint32_t value = mode == ADDRESS_CLAMP    ? D3DTADDRESS_CLAMP
                           : mode == ADDRESS_MIRROR ? D3DTADDRESS_MIRROR
                                                    : D3DTADDRESS_WRAP;
    // One mode serves all three directions; the third matters only for volume textures.
    device->setSamplerState(channel, D3DSAMP_ADDRESSU, value);
    device->setSamplerState(channel, D3DSAMP_ADDRESSV, value);
    device->setSamplerState(channel, D3DSAMP_ADDRESSW, value);
}
