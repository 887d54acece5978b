/*
 * Keeps Direct3D 9 render and sampler states and turns them into GL calls as late and as seldom as
 * it can. The setters only record a value and mark its group or sampler unit dirty; apply then
 * translates what is marked and calls GL where the result differs from the shadow of GL's state in
 * gl and samplerGL. That works only while the shadow is true, so createGL must run before the
 * first apply, and code that changes these GL states must update the shadow too. openWriteMasks
 * and setPlainDraw do so, and mark what they changed so that the next apply restores it.
 */
#include "platform/gfx/cGfxStateCache.h"

#include "platform/gfx/gfxGL.h"

#include <cstring>

namespace platform {

using namespace gl;

namespace {

// Direct3D's front faces are clockwise on the screen; GL with the upper-left origin judges the
// winding as it appears on the screen too.
constexpr GLenum FRONT_FACE = GL_CW;

// D3DBLEND_ONE has no case of its own: it takes the default, as does a factor that is not listed.
GLenum blendFactor(uint32_t blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

GLenum compareFunction(uint32_t function)
{
    switch (function) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// D3DTADDRESS_WRAP arrives at the default, together with modes that are not listed.
GLenum wrapMode(uint32_t address)
{
    switch (address) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// GL holds in one value what Direct3D splits into two filters: LINEAR with a mip filter of POINT
// becomes GL_LINEAR_MIPMAP_NEAREST. With D3DTEXF_NONE the result names no mipmaps, so GL samples
// the base level only.
GLenum minificationFilter(uint32_t minification, uint32_t mip)
{
    const bool linear = minification == D3DTEXF_LINEAR;
    if (mip == D3DTEXF_POINT)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == D3DTEXF_LINEAR)
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return linear ? GL_LINEAR : GL_NEAREST;
}

// Direct3D passes float states as the bits of the float in a 32-bit integer, so they are copied
// and not converted: 0x3F800000 gives 1.0.
float floatState(uint32_t value)
{
    float number;
    std::memcpy(&number, &value, 4);
    return number;
}

} // namespace

cGfxStateCache::cGfxStateCache()
{
    reset();
}

// Tells setRenderState which part of apply a state belongs to. A state that apply reads must be
// listed here, or a change to it would not mark its group; 0 marks nothing.
uint32_t cGfxStateCache::groupOf(uint32_t state)
{
    switch (state) {
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
        return GROUP_BLEND;
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC:
        return GROUP_DEPTH;
    case D3DRS_CULLMODE:
        return GROUP_CULL;
    case D3DRS_COLORWRITEENABLE:
        return GROUP_COLOR_MASK;
    case D3DRS_SLOPESCALEDEPTHBIAS:
        return GROUP_DEPTH_BIAS;
    default:
        // Alpha test and depth bias reach GL through the stages; lighting has no GL counterpart.
        return 0;
    }
}

// Puts back the Direct3D side only and makes no GL call, so the constructor can use it before
// createGL. The gl shadow stays as it is, since GL itself has not changed; marking everything
// dirty lets the next apply find the differences.
void cGfxStateCache::reset()
{
    // The alpha test and depth bias values are overwritten below without passing through
    // setRenderState, which otherwise does this counting.
    ++shaderStatesSerial;
    renderStates.fill(0);
    renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
    renderStates[D3DRS_ZWRITEENABLE] = 1;
    renderStates[D3DRS_ALPHATESTENABLE] = 0;
    renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates[D3DRS_ALPHAREF] = 0;
    renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    renderStates[D3DRS_ALPHABLENDENABLE] = 0;
    renderStates[D3DRS_LIGHTING] = 1;
    renderStates[D3DRS_COLORWRITEENABLE] = 0xF;
    for (auto& sampler : samplerStates) {
        sampler.fill(0);
        sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    }
    dirtyGroups = GROUP_BLEND | GROUP_DEPTH | GROUP_CULL | GROUP_COLOR_MASK | GROUP_DEPTH_BIAS;
    // One bit per unit: 16 units would give 0xFFFF. The shift needs SAMPLER_UNITS to stay below
    // 32.
    dirtySamplers = (1u << SAMPLER_UNITS) - 1;
}

void cGfxStateCache::createGL()
{
    // GL's own defaults, written down so the shadow starts out true.
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The winding has no field that apply compares, so it is set here once and holds from then on.
    glFrontFace(FRONT_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.0f, 0.0f);
    // Fields not assigned below keep the defaults of tGLState, which have to agree with the calls
    // above; otherwise apply would skip a call that is needed.
    gl = tGLState{};
    gl.blendSource = GL_ONE;
    gl.blendDestination = GL_ZERO;
    gl.depthFunction = GL_LESS;
    gl.cullFace = GL_BACK;

    glGenSamplers(SAMPLER_UNITS, samplers.data());
    for (uint32_t unit = 0; unit < SAMPLER_UNITS; ++unit) {
        // The sampler objects stay bound to their units, and applySampler changes only their
        // parameters. The fresh tSamplerGL must describe a newly made sampler object for its
        // comparisons to hold.
        glBindSampler(unit, samplers[unit]);
        samplerGL[unit] = tSamplerGL{};
    }
    // States set before the GL objects existed are still recorded, so marking everything carries
    // them over at the first apply.
    dirtyGroups = GROUP_BLEND | GROUP_DEPTH | GROUP_CULL | GROUP_COLOR_MASK | GROUP_DEPTH_BIAS;
    dirtySamplers = (1u << SAMPLER_UNITS) - 1;
}

void cGfxStateCache::releaseGL()
{
    // Without a live context no GL call is made and the names are only forgotten. Zeroing them
    // also makes a second call do nothing.
    if (samplers[0] && contextAlive)
        glDeleteSamplers(SAMPLER_UNITS, samplers.data());
    samplers.fill(0);
}

// Returns false only for a state number out of range. The value is stored as given, and setting
// the same value again marks nothing.
bool cGfxStateCache::setRenderState(uint32_t state, uint32_t value)
{
    if (state >= D3DRS_COUNT)
        return false;
    if (renderStates[state] != value) {
        renderStates[state] = value;
        dirtyGroups |= groupOf(state);
        // These four states reach GL through getAlphaTest and getDepthBias instead of apply, so a
        // serial that has moved tells that those values may be out of date.
        if (state == D3DRS_ALPHATESTENABLE || state == D3DRS_ALPHAFUNC || state == D3DRS_ALPHAREF ||
            state == D3DRS_DEPTHBIAS)
            ++shaderStatesSerial;
    }
    return true;
}

uint32_t cGfxStateCache::getRenderState(uint32_t state) const
{
    return state < D3DRS_COUNT ? renderStates[state] : 0;
}

bool cGfxStateCache::setSamplerState(uint32_t unit, uint32_t type, uint32_t value)
{
    if (unit >= SAMPLER_UNITS || type >= D3DSAMP_COUNT)
        return false;
    if (samplerStates[unit][type] != value) {
        samplerStates[unit][type] = value;
        dirtySamplers |= 1u << unit;
    }
    return true;
}

uint32_t cGfxStateCache::getSamplerState(uint32_t unit, uint32_t type) const
{
    return unit < SAMPLER_UNITS && type < D3DSAMP_COUNT ? samplerStates[unit][type] : 0;
}

void cGfxStateCache::apply()
{
    if (dirtyGroups & GROUP_BLEND) {
        const bool blend = renderStates[D3DRS_ALPHABLENDENABLE] != 0;
        if (blend != gl.blend) {
            blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            gl.blend = blend;
        }
        const GLenum source = blendFactor(renderStates[D3DRS_SRCBLEND]);
        const GLenum destination = blendFactor(renderStates[D3DRS_DESTBLEND]);
        // Factors are left alone while blending is off, and the shadow keeps the old ones.
        // Switching it on marks this same group, so a factor changed in the meantime is caught up
        // then.
        if (blend && (source != gl.blendSource || destination != gl.blendDestination)) {
            glBlendFunc(source, destination);
            gl.blendSource = source;
            gl.blendDestination = destination;
        }
    }
    if (dirtyGroups & GROUP_DEPTH) {
        const bool test = renderStates[D3DRS_ZENABLE] != D3DZB_FALSE;
        if (test != gl.depthTest) {
            test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            gl.depthTest = test;
        }
        const GLenum function = compareFunction(renderStates[D3DRS_ZFUNC]);
        if (test && function != gl.depthFunction) {
            glDepthFunc(function);
            gl.depthFunction = function;
        }
        // Unlike the function, the mask is compared with the test off too, because in GL it
        // governs clears as well as draws.
        const bool mask = renderStates[D3DRS_ZWRITEENABLE] != 0;
        if (mask != gl.depthMask) {
            glDepthMask(mask ? GL_TRUE : GL_FALSE);
            gl.depthMask = mask;
        }
    }
    if (dirtyGroups & GROUP_CULL) {
        const uint32_t mode = renderStates[D3DRS_CULLMODE];
        const bool cull = mode == D3DCULL_CW || mode == D3DCULL_CCW;
        if (cull != gl.cull) {
            cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
            gl.cull = cull;
        }
        // Front faces are clockwise here, so D3DCULL_CW removes GL_FRONT and D3DCULL_CCW removes
        // GL_BACK. Another mode turns culling off and leaves the face as it was.
        const GLenum face = mode == D3DCULL_CW ? GL_FRONT : GL_BACK;
        if (cull && face != gl.cullFace) {
            glCullFace(face);
            gl.cullFace = face;
        }
    }
    if (dirtyGroups & GROUP_COLOR_MASK) {
        // Only the four channel bits count: 0x7 writes red, green and blue and leaves alpha
        // untouched.
        const uint32_t mask = renderStates[D3DRS_COLORWRITEENABLE] & 0xF;
        if (mask != gl.colorMask) {
            glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                        (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
            gl.colorMask = mask;
        }
    }
    if (dirtyGroups & GROUP_DEPTH_BIAS) {
        // The constant bias goes into the vertex stages (see getDepthBias): GL's offset units
        // depend on the depth format and, for float depth, on the depth itself, while
        // Direct3D adds the bias to the depth as it is. The slope factor means the same in both.
        const float slope = floatState(renderStates[D3DRS_SLOPESCALEDEPTHBIAS]);
        const bool offset = slope != 0.0f;
        if (offset != gl.polygonOffset) {
            offset ? glEnable(GL_POLYGON_OFFSET_FILL) : glDisable(GL_POLYGON_OFFSET_FILL);
            gl.polygonOffset = offset;
        }
        // A slope of zero has just switched the offset off, so the old factor may stay in GL and
        // in the shadow until a slope is set again.
        if (offset && slope != gl.offsetFactor) {
            glPolygonOffset(slope, 0.0f);
            gl.offsetFactor = slope;
        }
    }
    dirtyGroups = 0;
    while (dirtySamplers) {
        // Takes the lowest marked unit and clears its bit: 0b10100 gives unit 2, then unit 4. The
        // loop condition keeps zero away from __builtin_ctz, whose result would be undefined.
        const uint32_t unit = static_cast<uint32_t>(__builtin_ctz(dirtySamplers));
        dirtySamplers &= dirtySamplers - 1;
        applySampler(unit);
    }
}

void cGfxStateCache::applySampler(uint32_t unit)
{
    const auto& states = samplerStates[unit];
    tSamplerGL& current = samplerGL[unit];
    const GLuint sampler = samplers[unit];
    const GLenum magnification = states[D3DSAMP_MAGFILTER] == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    if (magnification != current.magnification) {
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magnification));
        current.magnification = magnification;
    }
    const GLenum minification = minificationFilter(states[D3DSAMP_MINFILTER], states[D3DSAMP_MIPFILTER]);
    if (minification != current.minification) {
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minification));
        current.minification = minification;
    }
    constexpr GLenum wrapNames[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    for (uint32_t axis = 0; axis < 3; ++axis) {
        // Relies on the U, V and W address states being numbered in a row, in the order of
        // wrapNames.
        const GLenum wrap = wrapMode(states[D3DSAMP_ADDRESSU + axis]);
        if (wrap != current.wrap[axis]) {
            glSamplerParameteri(sampler, wrapNames[axis], static_cast<GLint>(wrap));
            current.wrap[axis] = wrap;
        }
    }
}

// Opens the masks in GL without touching the recorded Direct3D states, for work such as a clear
// that a closed mask would hold back. Marking the group makes the next apply close them again if
// the states still ask for it.
void cGfxStateCache::openWriteMasks(bool color, bool depth)
{
    if (color && gl.colorMask != 0xF) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.colorMask = 0xF;
        dirtyGroups |= GROUP_COLOR_MASK;
    }
    if (depth && !gl.depthMask) {
        glDepthMask(GL_TRUE);
        gl.depthMask = true;
        dirtyGroups |= GROUP_DEPTH;
    }
}

// Leaves GL writing all colour channels with blending, depth test, culling and polygon offset off.
// The draw has to come before the next apply, which brings the recorded states back.
void cGfxStateCache::setPlainDraw()
{
    // The depth mask can stay as it is: with the depth test disabled below, GL writes no depth.
    openWriteMasks(true, false);
    // enabled refers to a field of gl, so switching off the capability and correcting the shadow
    // happen together. A capability that is already off costs no call and marks nothing.
    const auto disable = [this](bool& enabled, GLenum capability, uint32_t group) {
        if (!enabled)
            return;
        glDisable(capability);
        enabled = false;
        dirtyGroups |= group;
    };
    disable(gl.blend, GL_BLEND, GROUP_BLEND);
    disable(gl.depthTest, GL_DEPTH_TEST, GROUP_DEPTH);
    disable(gl.cull, GL_CULL_FACE, GROUP_CULL);
    disable(gl.polygonOffset, GL_POLYGON_OFFSET_FILL, GROUP_DEPTH_BIAS);
}

float cGfxStateCache::getDepthBias() const
{
    return floatState(renderStates[D3DRS_DEPTHBIAS]);
}

// Packs the alpha test into four floats: on or off, the D3DCMP number (not the GL one), the
// reference, and an unused zero. The reference is the low byte of the state, 0 to 255 and not
// scaled to 0 to 1, so 0x180 gives 128.
void cGfxStateCache::getAlphaTest(float (&test)[4]) const
{
    test[0] = renderStates[D3DRS_ALPHATESTENABLE] ? 1.0f : 0.0f;
    test[1] = static_cast<float>(renderStates[D3DRS_ALPHAFUNC]);
    test[2] = static_cast<float>(renderStates[D3DRS_ALPHAREF] & 0xFF);
    test[3] = 0.0f;
}

} // namespace platform
