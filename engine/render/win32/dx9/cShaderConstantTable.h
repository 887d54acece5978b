#pragma once

#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/gfxTypes.h"

#include <cstdint>

namespace platform {
class cGfxConstantTable;
class cGfxPixelShader;
class cGfxVertexShader;
} // namespace platform

// The ids of the constants every shader may declare by name to receive the engine's values.
enum tShaderConstantId : uint32_t {
    MAT_VIEW = 0,
    LIGHT1_VECTOR,
    LIGHT1_COLOR,
    MAT_WORLD_VIEW_INV,
    CAM_POS,
    MAT_WORLD,
    POINT_LIGHT1_VECTOR,
    POINT_LIGHT2_VECTOR,
    POINT_LIGHT3_VECTOR,
    POINT_LIGHT1_ENERGY,
    POINT_LIGHT1_COLOR,              // 10
    POINT_LIGHT1_ATTENUATION,
    POINT_LIGHT2_ENERGY,
    POINT_LIGHT2_COLOR,
    POINT_LIGHT2_ATTENUATION,
    POINT_LIGHT3_ENERGY,
    POINT_LIGHT3_COLOR,
    POINT_LIGHT3_ATTENUATION,
    LIGHT_COLOR,
    HORZ_TAP_OFFS,
    VERT_TAP_OFFS,                   // 20
    SHADOW_HARDNESS,
    SHADOW_FADE_FACTOR,
    GRAD_TABLE,
    MATERIAL_HARDNESS,
    MATERIAL_REFLECTION,
    FOG_COLOR,
    SKY_FOG_DISTANCE,
    SKY_FOG_HEIGHT,
    OBJECT_FOG_DISTANCE,
    OBJECT_FOG_HEIGHT,               // 30
    BLOOM_FACTOR,
    BLOOM_MIN,
    BLOOM_MAX,
    DETAIL_SCALE_X,
    DETAIL_SCALE_Y,
    OBJECT_FOG_START,
    SKY_FOG_START,
    MATERIAL_SPECULAR,
    COLOR_FACTOR,
    COLOR_CORRECT_FACTOR,            // 40
    RIM_STRENGTH,
    RIM_SPECULAR,
    MAT_SHADOW_VIEW_PROJ,
    VISIBILITY,
    OCCLUSION_QUERY,
    MAT_BONE_WORLD,
    PREV_MAT_WORLD,
    PREV_MAT_VIEW,
    MAT_PROJ,
    DELTA_TIME,                      // 50
    MOTION_BLUR_FACTOR,
    RENDERTARGET_UV_MAX,
    SPECULAR_BLOOM_FACTOR,
    SPECULAR_BLOOM_MIN,
    SPECULAR_BLOOM_MAX,
    DISTANT_LIGHT1_VECTOR,
    DISTANT_LIGHT1_POSITION,
    DISTANT_LIGHT1_ENERGY,
    DISTANT_LIGHT1_COLOR,
    DISTANT_LIGHT1_ATTENUATION,      // 60
    DISTANT_LIGHT2_VECTOR,
    DISTANT_LIGHT2_POSITION,
    DISTANT_LIGHT2_ENERGY,
    DISTANT_LIGHT2_COLOR,
    DISTANT_LIGHT2_ATTENUATION,
    SPECULAR_LIGHT_VECTOR,
    SPECULAR_LIGHT_POSITION,
    SPECULAR_LIGHT_ENERGY,
    SPECULAR_LIGHT_COLOR,
    SPECULAR_LIGHT_ATTENUATION,      // 70
    VERTEX_COLOR_BLEND,
    SPECULAR_GLOW_FACTOR,
    MAT_SCREEN_ALIGNED,
    MATERIAL_DIFFUSE,
    MAT_SHADOW_VIEW_PROJ_SPLIT1,
    MAT_SHADOW_VIEW_PROJ_SPLIT2,
    MAT_SHADOW_VIEW_PROJ_SPLIT3,
    MAT_SHADOW_VIEW_PROJ_SPLIT4,
    SPLIT_DISTANCES,
    MAT_VIEW_PS,                     // 80
    RIM_REFLECTION,
    FADE,
    DEPTH_RENDERTARGET_UV_MAX,
    MATERIAL_REFLECTION_FACTOR,
    STENCIL_VALUE,
    MOTION_BLUR_MATRICES,
    INV_PROJ_VIEW,
    DAMAGE_WEIGHTS,
    MATERIAL_NORMALMAP_TILE,
    FOCAL_LEN,                       // 90
    Z_FOCUS,
    MAX_COC,
    DOF_SCALE,
    RENDERTARGET_SIZE,
    UV_OFFSET,
    SCREEN_POS_TO_GRAY_BUFFER_POS_MATRIX,
    SHADOW_Z_BIAS,
    SCREEN_POS_TO_GRAY_CAMERA_POS_MATRIX,
    UNNAMED_CONSTANT,                // no constant of its own
    TEX0,                            // 100; tex0 ... tex15 are the channel samplers
    TEXEL_OFFSET = TEX0 + 16,        // 116
    NUM_PREDEFINED_CONSTANTS,
};

// Which constant table a value goes up through; NO_UPLOAD for ids that upload nothing.
enum tShaderConstantStage : uint8_t { STAGE_VERTEX, STAGE_PIXEL, NO_UPLOAD };

struct tShaderConstantInfo {
    const char* name;  // NULL for UNNAMED_CONSTANT
    tShaderConstantStage stage;
};

// By id.
extern const tShaderConstantInfo SHADER_CONSTANTS[NUM_PREDEFINED_CONSTANTS];

// The compiled shader of one material shader (its render data): both stages, their constant
// tables, the handle of each predefined constant (0: the shader does not use it), and the ids
// whose values changed since they were last uploaded. The dirty list is a fixed array: an id
// stands in it at most once.
class cShaderConstantTable : public cWin32DX9RenderData {
public:
    static constexpr uint32_t NUM_CONSTANTS = NUM_PREDEFINED_CONSTANTS;

    cShaderConstantTable();

    // Forgets every handle and every dirty id; the shaders and tables stay.
    void reset();
    // Queues the id unless it is queued already.
    void markDirty(uint32_t id);
    // Queues exactly the ids the shader has, in id order.
    void markAllUsedDirty();
    // The last queued id, taken off the list; -1 when none is queued.
    int32_t popDirty();

    platform::cGfxVertexShader* vertexShader = nullptr;
    platform::cGfxPixelShader* pixelShader = nullptr;
    platform::cGfxConstantTable* vertexConstantTable = nullptr;
    platform::cGfxConstantTable* pixelConstantTable = nullptr;
    platform::D3DXHANDLE handles[NUM_CONSTANTS];
    uint8_t notQueued[NUM_CONSTANTS];
    uint32_t dirtyList[NUM_CONSTANTS];
    uint32_t dirtyCount = 0;
};
