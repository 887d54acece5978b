#pragma once

#include <cstdint>

// Render-state numbers of materials and shaders. Each selects one of the renderer's fixed
// pipeline-state presets, and render targets keep one list of components per number. Numbers
// without a name (0, 1, 5, 8, 11, 14, 20, 22) are only set by code, never by a material file.
enum tRenderState : int32_t {
    NO_ZTEST_NO_ZWRITE = 2,
    FLAT = 3,
    POLYGON_EMITTER = 4,
    ALPHA_TEST = 6,
    ALPHA_BLEND = 7,
    SPOT_SHADOW = 9,
    ADDITIVE = 10,
    NO_Z_TEST = 12,
    NO_Z_TEST_ALPHA_BLEND = 13,
    TEXT_2D = 15,
    LENS_FLARE = 16,
    PARTICLE = 17,
    FLARE = 18,
    SPARK_EMITTER = 19,
    WINDOW = 21,
    // In a material: the shader's own render state applies.
    NUM_RENDERSTATES = 23,
};

// The names a material file may give its "renderState", in the order they are looked up.
struct tRenderStateName {
    const char* name;
    tRenderState value;
};
inline constexpr tRenderStateName RENDER_STATE_NAMES[] = {
    {"NO_ZTEST_NO_ZWRITE", NO_ZTEST_NO_ZWRITE},
    {"FLAT", FLAT},
    {"POLYGON_EMITTER", POLYGON_EMITTER},
    {"ALPHA_TEST", ALPHA_TEST},
    {"ALPHA_BLEND", ALPHA_BLEND},
    {"SPOT_SHADOW", SPOT_SHADOW},
    {"ADDITIVE", ADDITIVE},
    {"NO_Z_TEST", NO_Z_TEST},
    {"NO_Z_TEST_ALPHA_BLEND", NO_Z_TEST_ALPHA_BLEND},
    {"TEXT_2D", TEXT_2D},
    {"LENS_FLARE", LENS_FLARE},
    {"PARTICLE", PARTICLE},
    {"FLARE", FLARE},
    {"SPARK_EMITTER", SPARK_EMITTER},
    {"WINDOW", WINDOW},
};
