// cWin32DX9Render: the values of the predefined shader constants, the setters that feed them,
// the light banks and the motion-blur history, and their upload before a draw.

#include "engine/render/win32/dx9/cWin32DX9Render.h"

#include "engine/base/IHistoryComponent.h"
#include "engine/base/ILightComponent.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderResource.h"
#include "engine/base/IShader.h"
#include "engine/base/cReplaySystem.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/tDamageData.h"
#include "engine/render/tLightData.h"
#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxDevice.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cfloat>
#include <cstring>

using namespace platform;

namespace {

// Engine matrices are rows first with row vectors (p x A x B); glm holds row k in column k.
glm::mat4 mul(const glm::mat4& a, const glm::mat4& b)
{
    // With the storage transposed the product turns round: (A x B) transposed is B transposed x A
    // transposed. Hence mul(world, view) applies world first, as the engine writes it.
    return b * a;
}

// Copies the sixteen floats in their order without transposing, so value_ptr later gives the
// device the same layout the caller passed in.
glm::mat4 toMatrix(const float* values)
{
    return glm::make_mat4(values);
}

// Compares bits, not numbers: 0.0 and -0.0 count as different, which costs one needless upload at
// most, and a NaN equals itself.
bool sameAsValues(const glm::mat4& matrix, const float* values)
{
    return std::memcmp(glm::value_ptr(matrix), values, 16 * sizeof(float)) == 0;
}

// Leaves out the fourth element. Of a light's matrix, row 3 is used as its position and row 1 as
// its direction.
glm::vec3 row(const float* matrix, int index)
{
    return glm::vec3(matrix[index * 4], matrix[index * 4 + 1], matrix[index * 4 + 2]);
}

glm::vec3 firstThree(const float* values)
{
    return glm::vec3(values[0], values[1], values[2]);
}

} // namespace

// Only reports; the setters that call it go on and store their value.
void cWin32DX9Render::assertShaderActive()
{
    if (!activeShader)
        LOG_ASSERT_TEXT(RENDER, "activeMaterialData.shader != NULL");
}

// The value itself is already in the parameter block when this is called; only the note to upload
// it can be dropped.
void cWin32DX9Render::markDirty(uint32_t id)
{
    // Only what the shader reads is queued: the rest would be taken off the list and dropped
    // at every draw. A shader made active queues all it reads anyway.
    if (activeShaderRecord && id < cShaderConstantTable::NUM_CONSTANTS && activeShaderRecord->handles[id] != 0)
        activeShaderRecord->markDirty(id);
}

// ---------------------------------------------------------------------------------------------
// Scene-wide setters

void cWin32DX9Render::setViewMatrix(const float* matrix)
{
    if (!matrix)
        return;
    // Asked once, and the answer is used again at the end, so that the history step and the mark
    // for it go together.
    const bool advances = historyAdvances();
    if (advances) {
        // The old historyView has to be read before the new matrix replaces it. The other way
        // round, the previous and the current view would be equal and all camera motion would be
        // lost.
        parameters.previousView = parameters.historyView;
        parameters.previousViewProjection = mul(parameters.historyView, parameters.projection);
        parameters.historyView = toMatrix(matrix);
        parameters.historyProjection = parameters.projection;
        parameters.currentViewProjection = mul(parameters.historyView, parameters.projection);
        parameters.inverseViewProjection = glm::inverse(parameters.currentViewProjection);
        // Takes a clip-space position of this view back to the world and on to where the previous
        // view had it. Slot 0 is the camera's own motion; setHistoryComponent fills the slots from
        // 1 up.
        parameters.motionBlurMatrices[0] = mul(parameters.inverseViewProjection, parameters.previousViewProjection);
    }
    // Tested apart from the history, which moves on even for an equal matrix: once the camera
    // stops, the previous view must catch up with the current one or the blur would stay.
    const bool changed = !sameAsValues(parameters.view, matrix);
    if (changed)
        parameters.view = toMatrix(matrix);
    if (changed) {
        // The camera position is worked out from the view at upload, so it goes stale together
        // with it.
        markDirty(MAT_VIEW);
        markDirty(CAM_POS);
    }
    if (advances)
        markDirty(PREV_MAT_VIEW);
}

// Tells whether a new view counts as the next step of the motion history. Views set for other
// kinds of target must not count, or the previous view would come from a different pass.
bool cWin32DX9Render::historyAdvances() const
{
    if (parameters.motionBlurPaused)
        return false;
    const bool historyTarget = currentTargetType == RENDER_TARGET_HISTORY ||
                               currentTargetType == RENDER_TARGET_FLOAT2 ||
                               (currentTargetType == RENDER_TARGET_MULTI && currentTargetHoldsHistoryTarget);
    if (!historyTarget)
        return false;
    // Without a kernel or a replay system the history runs on; only a replay that is paused holds
    // it.
    auto* replay = gKernel ? dynamic_cast<cReplaySystem*>(gKernel->instance(ClassID::REPLAY_SYSTEM)) : nullptr;
    return !replay || !replay->isPaused();
}

// The history products are made in setViewMatrix from the projection stored at that time, so a new
// projection has to be set before the view it belongs to.
void cWin32DX9Render::setProjectionMatrix(const float* matrix)
{
    if (!matrix || sameAsValues(parameters.projection, matrix))
        return;
    parameters.projection = toMatrix(matrix);
    markDirty(MAT_PROJ);
}

void cWin32DX9Render::setShadowSplitMatrix(const float* matrix, uint8_t split)
{
    // The split indexes the matrix array and is added to a constant id below, so one out of range
    // is refused.
    if (!matrix || !KV_ASSERT(RENDER, split < MAX_NUM_VIEW_FRUSTUM_SPLIT))
        return;
    if (sameAsValues(parameters.shadowSplits[split], matrix))
        return;
    parameters.shadowSplits[split] = toMatrix(matrix);
    // Marked for any split, though the first constant reads split 0 and the last reads split 1; an
    // extra mark costs just an upload. The SPLIT ids must follow one another: split 2 marks
    // MAT_SHADOW_VIEW_PROJ_SPLIT3.
    markDirty(MAT_SHADOW_VIEW_PROJ);
    markDirty(MAT_SHADOW_VIEW_PROJ_SPLIT1 + split);
    markDirty(SCREEN_POS_TO_GRAY_CAMERA_POS_MATRIX);
}

void cWin32DX9Render::setShadowSplitDistances(float split1, float split2, float split3, float split4)
{
    parameters.splitDistances = glm::vec4(split1, split2, split3, split4);
    markDirty(SPLIT_DISTANCES);
}

void cWin32DX9Render::setShadowParams(float hardness, float fadeFactor)
{
    // FLT_MAX means "leave this one", so a caller can change the hardness or the fade factor
    // alone.
    if (hardness != FLT_MAX)
        parameters.shadowHardness = hardness;
    if (fadeFactor != FLT_MAX)
        parameters.shadowFadeFactor = fadeFactor;
}

void cWin32DX9Render::setShadowZBias(float bias)
{
    parameters.shadowZBias = bias;
    markDirty(SHADOW_Z_BIAS);
}

// Stores without marking, so the colour goes up when a shader that reads it is next made active,
// since setActiveShader queues everything. The same goes for the sky and object fog, bloom, colour
// correction, motion blur scale, global vertex colour blend and depth of field.
void cWin32DX9Render::setFogColor(float r, float g, float b)
{
    parameters.fogColor = glm::vec3(r, g, b);
}

void cWin32DX9Render::setSkyFog(float distance, float height, float start)
{
    parameters.skyFog = glm::vec3(distance, height, start);
}

void cWin32DX9Render::setObjectFog(float distance, float height, float start)
{
    parameters.objectFog = glm::vec3(distance, height, start);
}

void cWin32DX9Render::setFade(float fade)
{
    parameters.fade = fade;
    markDirty(FADE);
}

void cWin32DX9Render::setBloom(float factor, float minimum, float maximum)
{
    parameters.bloom = glm::vec3(factor, minimum, maximum);
}

void cWin32DX9Render::setSpecularBloom(float factor, float minimum, float maximum)
{
    parameters.specularBloom = glm::vec3(factor, minimum, maximum);
}

void cWin32DX9Render::setColorCorrection(float colorFactor, float correctionFactor)
{
    parameters.colorFactor = colorFactor;
    parameters.colorCorrectFactor = correctionFactor;
}

void cWin32DX9Render::setMotionBlurFactor(float scale)
{
    parameters.motionBlurScale = scale;
}

void cWin32DX9Render::setGlobalVertexColorBlend(float blend)
{
    parameters.globalVertexColorBlend = blend;
}

// Has no constant of its own: prepareDraw divides the material's depth biases by it, and
// renderItem compares it to see whether the biases set last still hold.
void cWin32DX9Render::setObjectDistance(float distance)
{
    parameters.objectDistance = distance;
}

void cWin32DX9Render::setDepthOfField(float zFocus, float focalLength, float scale, float maxCircleOfConfusion)
{
    parameters.zFocus = zFocus;
    parameters.focalLength = focalLength;
    parameters.dofScale = scale;
    parameters.maxCoC = maxCircleOfConfusion;
}

// Works in two places: historyAdvances stops moving the view history, and motionBlurFactor goes on
// with the last time step it stored.
void cWin32DX9Render::setMotionBlurPaused(bool paused)
{
    parameters.motionBlurPaused = paused;
}

// The factor falls as the frame time grows: a scale of 0.5 gives 1 / (0.5 x 2.2 x 0.02) = 45.5 at
// 20 ms and half of that at 40 ms. The time step is stored only when this runs, which is when a
// shader's MOTION_BLUR_FACTOR is uploaded.
float cWin32DX9Render::motionBlurFactor()
{
    float dt = 0.0f;
    if (auto* timer = gKernel ? dynamic_cast<IKernelTimer*>(gKernel->instance(ClassID::KERNEL_TIMER)) : nullptr)
        dt = timer->getDeltaSeconds();
    // A paused blur keeps the look of the frame it was paused in.
    if (parameters.motionBlurPaused)
        dt = parameters.storedDeltaTime;
    else
        parameters.storedDeltaTime = dt;
    // Either zero would divide by zero. A missing timer also ends here, with dt still 0, unless a
    // paused blur has a stored step.
    if (parameters.motionBlurScale == 0.0f || dt == 0.0f)
        return 0.0f;
    return 1.0f / (parameters.motionBlurScale * 2.2f * dt);
}

// ---------------------------------------------------------------------------------------------
// Per-draw setters

void cWin32DX9Render::setActiveShader(IShader* shader)
{
    cShaderConstantTable* record = nullptr;
    if (shader) {
        auto* resource = dynamic_cast<IRenderResource*>(shader);
        // A shader shared with a material that was released lost its compiled form with it.
        if (resource && !(resource->getStateFlags() & IRenderResource::RESOURCE_BINDED))
            bindShader(shader);
        // Read after the bind above, because binding can give the shader its render data. Without
        // a record the shader counts as active, but uploadChangedConstants sends nothing for it.
        record = resource ? static_cast<cShaderConstantTable*>(resource->getRenderData()) : nullptr;
        if (record) {
            if (device) {
                device->setVertexShader(record->vertexShader);
                device->setPixelShader(record->pixelShader);
            }
            // The device's constant registers are shared by all shaders, so after a switch they
            // may hold another shader's values. Everything this one reads has to go up again,
            // changed or not.
            record->markAllUsedDirty();
        }
    }
    activeShader = shader;
    activeShaderRecord = record;
}

void cWin32DX9Render::setActiveMaterial(IMaterial* material)
{
    // The remembered biases and draw call belong to the material before, so renderItem must not
    // repeat them. This happens for null too.
    repeatDraw = {};
    activeMaterial = material;
    if (!material)
        return;
    tParameterBlock& p = parameters;
    // Stores and marks only what differs from the material before, so two materials with the same
    // values cost no upload. It works on either side of setActiveShader: a shader made active
    // later queues all it reads.
    auto update = [this](float& cached, float value, uint32_t id) {
        if (cached != value) {
            cached = value;
            markDirty(id);
        }
    };
    update(p.materialReflection, material->getReflection(), MATERIAL_REFLECTION);
    update(p.materialHardness, material->getHardness(), MATERIAL_HARDNESS);
    const glm::vec3 diffuse(material->getDiffuseR(), material->getDiffuseG(), material->getDiffuseB());
    if (diffuse != p.materialDiffuse) {
        p.materialDiffuse = diffuse;
        markDirty(MATERIAL_DIFFUSE);
    }
    const glm::vec4 specular(material->getSpecularR(), material->getSpecularG(), material->getSpecularB(), 0.0f);
    if (specular != p.materialSpecular) {
        p.materialSpecular = specular;
        markDirty(MATERIAL_SPECULAR);
    }
    update(p.detailScaleX, material->getDetailMapScaleX(), DETAIL_SCALE_X);
    update(p.detailScaleY, material->getDetailMapScaleY(), DETAIL_SCALE_Y);
    update(p.rimStrength, material->getRimStrength(), RIM_STRENGTH);
    update(p.rimSpecular, material->getRimSpecular(), RIM_SPECULAR);
    update(p.vertexColorBlend, material->getVertexColorBlend(), VERTEX_COLOR_BLEND);
    update(p.specularGlowFactor, material->getSpecularGlowFactor(), SPECULAR_GLOW_FACTOR);
    update(p.rimReflection, material->getRimReflection(), RIM_REFLECTION);
    update(p.materialReflectionFactor, material->getReflectionFactor(), MATERIAL_REFLECTION_FACTOR);
    update(p.normalMapTile, material->getNormalMapTile(), MATERIAL_NORMALMAP_TILE);
}

void cWin32DX9Render::setWorldMatrix(const float* matrix)
{
    // Null means the identity. Both constants made from the world matrix are marked without a
    // comparison.
    parameters.world = matrix ? toMatrix(matrix) : glm::mat4(1.0f);
    markDirty(MAT_WORLD_VIEW_INV);
    markDirty(MAT_WORLD);
}

void cWin32DX9Render::setDiffuseColor(float r, float g, float b, float a)
{
    // The item's colour is multiplied with the material's at upload, so both setters mark the same
    // constant.
    const glm::vec4 color(r, g, b, a);
    if (color == parameters.diffuseColor)
        return;
    parameters.diffuseColor = color;
    markDirty(MATERIAL_DIFFUSE);
}

void cWin32DX9Render::setUvData(const float* uvData)
{
    // Null stands for no offset. The fourth component is 0 either way, and renderItem relies on
    // that when it compares.
    if (uvData) {
        assertShaderActive();
        parameters.uvData = glm::vec4(uvData[0], uvData[1], uvData[2], 0.0f);
    } else {
        parameters.uvData = glm::vec4(0.0f);
    }
    markDirty(UV_OFFSET);
}

void cWin32DX9Render::setSkinData(tSkinData* skinData)
{
    // Compared by pointer: bones changed behind the same pointer are not queued from here. With
    // null nothing is marked, as uploadConstant would have no matrices to send.
    if (skinData == parameters.skinData)
        return;
    parameters.skinData = skinData;
    if (skinData) {
        assertShaderActive();
        markDirty(MAT_BONE_WORLD);
    }
}

void cWin32DX9Render::setDamageData(tDamageData* damageData)
{
    // By pointer as well, so new weights in the same record do not count as a change.
    if (damageData == parameters.damageData)
        return;
    parameters.damageData = damageData;
    if (damageData) {
        assertShaderActive();
        markDirty(DAMAGE_WEIGHTS);
    }
}

// ---------------------------------------------------------------------------------------------
// Lights and the motion-blur history

void cWin32DX9Render::setLightData(tLightData* lightData)
{
    tParameterBlock& p = parameters;
    // The same record is taken as unchanged without looking at its lights.
    if (lightData == p.lightData)
        return;
    if (!lightData) {
        p.lightData = nullptr;
        // With no lights the item is fully visible. The banks keep their contents, but the null
        // record makes the next one fresh. That is how a light that moved or changed colour is
        // read again, since a bank already holding a light skips it otherwise.
        p.visibility = 1.0f;
        markDirty(VISIBILITY);
        return;
    }
    // Without a previous record (the first after a target switch) every light is read again.
    const bool fresh = p.lightData == nullptr;
    // On a fresh record it marks even equal values; otherwise only a change is stored and queued.
    auto store3 = [this, fresh](glm::vec3& cached, const glm::vec3& value, uint32_t id) {
        if (fresh || cached != value) {
            cached = value;
            markDirty(id);
        }
    };
    auto store1 = [this, fresh](float& cached, float value, uint32_t id) {
        if (fresh || cached != value) {
            cached = value;
            markDirty(id);
        }
    };
    float values[4];
    // Slots the scene manager found no light for are empty: a list ends at its first one.
    auto filled = [](const std::vector<ILightComponent*>& list) {
        // A list of A, B, null, C counts as 2: C is not reached. A list without a null counts in
        // full.
        return static_cast<int>(std::find(list.begin(), list.end(), nullptr) - list.begin());
    };
    const int nDistantLights = filled(lightData->lights);
    const int nPointLights = filled(lightData->second);

    if (nDistantLights > 0 && (lightData->lights[0] != p.firstDistantLight || fresh)) {
        ILightComponent* light = lightData->lights[0];
        p.firstDistantLight = light;
        // Bank 0 feeds both LIGHT1_VECTOR and SPECULAR_LIGHT_VECTOR, so this also changes what the
        // latter would upload.
        p.distantLights[0].direction = row(light->getMatrixPointer(), 1);
        markDirty(LIGHT1_VECTOR);
        if (fresh) {
            light->getColor(values);
            p.distantLights[0].color = firstThree(values);
            markDirty(LIGHT1_COLOR);
        }
    }
    // LIGHT1_COLOR, LIGHT_COLOR and SPECULAR_LIGHT_COLOR all upload the colour of bank 0, so the
    // last writer wins: the first distant light, then this point light, then the distant loop
    // below if its first light is new to the bank. The order of the three steps matters.
    if (nPointLights > 0 && (lightData->second[0] != p.firstPointLight || fresh)) {
        ILightComponent* light = lightData->second[0];
        p.firstPointLight = light;
        light->getColor(values);
        p.distantLights[0].color = firstThree(values);
        markDirty(LIGHT_COLOR);
    }

    // Lights beyond the banks are left out, so the order of the list decides which ones count.
    const int nPoint = std::min<int>(nPointLights, NUM_LIGHT_BANKS);
    for (int i = 0; i < nPoint; ++i) {
        ILightComponent* light = lightData->second[i];
        tPointLightBank& bank = p.pointLights[i];
        if (!fresh && bank.light == light)
            continue;
        bank.light = light;
        // The ids have to be laid out to match: the position ids follow one another, while energy,
        // colour and attenuation repeat in steps of three. The second light (i = 1) has its energy
        // at POINT_LIGHT1_ENERGY + 3. uploadConstant reverses the same sums.
        store3(bank.position, row(light->getMatrixPointer(), 3), POINT_LIGHT1_VECTOR + i);
        store1(bank.energy, light->getEnergy(), POINT_LIGHT1_ENERGY + 3 * i);
        light->getColor(values);
        store3(bank.color, firstThree(values), POINT_LIGHT1_COLOR + 3 * i);
        light->getAttenuation(values);
        store3(bank.attenuation, firstThree(values), POINT_LIGHT1_ATTENUATION + 3 * i);
    }

    store1(p.visibility, lightData->factor, VISIBILITY);

    const int nDistant = std::min<int>(nDistantLights, NUM_LIGHT_BANKS);
    // The group depends on the kind of light, the bank on its place in the list. The upload reads
    // bank 0 for the specular group, bank 1 for DISTANT_LIGHT1 and bank 2 for DISTANT_LIGHT2, so
    // the two agree when the specular light comes first, e.g. specular, plain, plain.
    int nonSpecular = 0;
    for (int j = 0; j < nDistant; ++j) {
        ILightComponent* light = lightData->lights[j];
        uint32_t group;
        if (light->getSpecular())
            group = SPECULAR_LIGHT_VECTOR;
        else if (nonSpecular < 2)
            group = nonSpecular++ == 0 ? DISTANT_LIGHT1_VECTOR : DISTANT_LIGHT2_VECTOR;
        else
            continue;  // a third light that is not the specular one has no constants
        tDistantLightBank& bank = p.distantLights[j];
        if (!fresh && bank.light == light)
            continue;
        bank.light = light;
        // A light new to its bank marks its whole group: the first-light step above may have put
        // its direction or colour into bank 0 already, so comparing values would miss them.
        const float* matrix = light->getMatrixPointer();
        bank.direction = row(matrix, 1);
        bank.position = row(matrix, 3);
        bank.energy = light->getEnergy();
        light->getColor(values);
        bank.color = firstThree(values);
        light->getAttenuation(values);
        bank.attenuation = firstThree(values);
        // The group's five ids (direction, position, energy, colour, attenuation) must be
        // consecutive, with the direction first.
        for (uint32_t k = 0; k < 5; ++k)
            markDirty(group + k);
    }

    // Stored last, because the early return and the fresh test above need the record that was set
    // before.
    p.lightData = lightData;
}

// Reads the world matrix and the view-projection matrices as they stand, so setWorldMatrix and
// setViewMatrix have to come first.
void cWin32DX9Render::setHistoryComponent(IHistoryComponent* component)
{
    tParameterBlock& p = parameters;
    if (component) {
        const uint8_t stencilID = component->getStencilId();
        // Id 0 means no motion matrix of its own: slot 0 holds the camera's motion and must not be
        // overwritten by an object.
        if (stencilID != 0) {
            // An id beyond the table gets no matrix: the write would land outside it.
            if (KV_ASSERT(RENDER, stencilID < MAX_MOTION_BLUR_MATRICES)) {
                float motion[16];
                component->getMotionBlurMatrix(motion, glm::value_ptr(p.previousViewProjection),
                                               glm::value_ptr(p.currentViewProjection),
                                               glm::value_ptr(p.inverseViewProjection));
                p.motionBlurMatrices[stencilID] = toMatrix(motion);
                // The upload sends slots 0 up to the highest one used, so id 4 alone makes the
                // count 5. The count does not shrink here.
                p.nMotionBlurMatrices = std::max<uint8_t>(p.nMotionBlurMatrices, stencilID + 1);
            }
        }
        assertShaderActive();
        float previous[16];
        component->getPreviousMatrix(previous);
        p.previousWorld = toMatrix(previous);
        markDirty(PREV_MAT_WORLD);
        p.stencilValue = static_cast<float>(stencilID);
        markDirty(STENCIL_VALUE);
        p.historyComponent = component;
    } else {
        // Previous equals current, so the item shows no motion of its own; the camera's motion is
        // kept apart in the matrices of the view.
        p.previousWorld = p.world;
        markDirty(PREV_MAT_WORLD);
        p.stencilValue = 0.0f;
        markDirty(STENCIL_VALUE);
        p.historyComponent = nullptr;
    }
}

// An item that differs from the renderer's state in its world matrix alone (the next item of
// a run that shares geometry, material and per-item data) goes without the setters, each of
// which would find its value in place and change nothing: only the world matrix, and the
// previous world matrix that follows it without a history component, are set.
void cWin32DX9Render::renderItem(const float* worldMatrix, const float* diffuseColor, tLightData* lightData,
                                 tSkinData* skinData, const float* uvData, tDamageData* damageData,
                                 IHistoryComponent* historyComponent, IGeometry* geometry, IMaterial* material)
{
    const tParameterBlock& p = parameters;
    // The colour must point to four floats; it is read without a null test once the checks before
    // it hold.
    const auto sameColor = [&] {
        return diffuseColor[0] == p.diffuseColor.x && diffuseColor[1] == p.diffuseColor.y &&
               diffuseColor[2] == p.diffuseColor.z && diffuseColor[3] == p.diffuseColor.w;
    };
    // A null pointer matches the zeros setUvData stores for it. The w test rules out a stored
    // vector that setUvData could not have made.
    const auto sameUv = [&] {
        return uvData ? uvData[0] == p.uvData.x && uvData[1] == p.uvData.y && uvData[2] == p.uvData.z && p.uvData.w == 0.0f
                      : p.uvData.x == 0.0f && p.uvData.y == 0.0f && p.uvData.z == 0.0f && p.uvData.w == 0.0f;
    };
    // The pointers are compared first, so most differing items are found out before any colour or
    // offset is read. The history tests make sure that the previous world matrix may simply follow
    // the current one.
    const bool repeat = material && geometry && geometry == activeGeometry && material == activeMaterial &&
                        lightData == p.lightData && skinData == p.skinData && damageData == p.damageData &&
                        !historyComponent && !p.historyComponent && p.stencilValue == 0.0f &&
                        !activeWindowComponent && !activeWindowQuad && activeQuery == NO_QUERY && sameColor() &&
                        sameUv();
    // Told that the repeat is the likely way: otherwise the compiler weighs it by the many
    // tests above and builds it for size, its matrix copies as string moves, whose start
    // costs more than the 64 bytes and which cannot hand their stores to the next read.
    if (!repeat) [[unlikely]] {
        // Cleared before the full way, so that biases or a call from an earlier run cannot be
        // taken for this item's; prepareDraw notes the biases again.
        repeatDraw = {};
        IRender::renderItem(worldMatrix, diffuseColor, lightData, skinData, uvData, damageData, historyComponent,
                            geometry, material);
        return;
    }
    parameters.world = worldMatrix ? toMatrix(worldMatrix) : glm::mat4(1.0f);
    // Does what setHistoryComponent does for null. An old matrix left here would make the item
    // seem to move from the place of the one before.
    parameters.previousWorld = parameters.world;
    // The same material at the same distance makes the same biases, and the same geometry the
    // same call: neither is asked again (each a few calls into objects out of the cache).
    const bool sameBiases = repeatDraw.biasesMade && repeatDraw.biasDistance == parameters.objectDistance;
    // A shader whose only per-item value is the world matrix, with nothing else waiting to
    // go up: the device takes the matrix and repeats its last call, as the way below would
    // end, without the steps that would each find nothing to do.
    if (sameBiases && repeatDraw.geometry == geometry && repeatDraw.worldAlone &&
        repeatDraw.worldAlone == activeShaderRecord && activeShaderRecord->dirtyCount == 0 && !changedChannels &&
        device &&
        device->drawIndexedAgain(repeatDraw.worldTable, repeatDraw.worldHandle, glm::value_ptr(parameters.world)))
        return;
    // Needed here because setWorldMatrix and setHistoryComponent, which otherwise mark these, were
    // passed by.
    markDirty(MAT_WORLD_VIEW_INV);
    markDirty(MAT_WORLD);
    markDirty(PREV_MAT_WORLD);
    // Both ways end in uploadChangedConstants; prepareDraw only sets the biases before it. They
    // are needed again when the object distance changed, as it divides them.
    if (sameBiases)
        uploadChangedConstants();
    else
        prepareDraw();
    // Repeats the remembered range of the same geometry; any other case asks the geometry again
    // through drawGeometry.
    if (repeatDraw.geometry == geometry && device)
        device->drawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, repeatDraw.baseVertex, repeatDraw.vertexCount,
                                     repeatDraw.startIndex, repeatDraw.triangles);
    else
        drawGeometry();
}

// ---------------------------------------------------------------------------------------------
// The upload

void cWin32DX9Render::prepareDraw()
{
    if (activeMaterial) {
        // An object at the eye (distance 0, e.g. a menu panel sorted by its distance) keeps its
        // material's biases as they are: dividing would give infinity or NaN.
        const float distance = parameters.objectDistance > 0.0f ? parameters.objectDistance : 1.0f;
        // A bias of 0.002 becomes 0.0002 at a distance of 10, and stays 0.002 at a distance of 0
        // or below.
        setDepthBias(activeMaterial->getDepthBias() / distance);
        setSlopeScaleDepthBias(activeMaterial->getDepthBiasSlopeScaled() / distance);
        repeatDraw.biasesMade = true;
        // Keeps the distance as it was set, not the 1 used in place of 0, since renderItem
        // compares it with the raw value.
        repeatDraw.biasDistance = parameters.objectDistance;
    }
    uploadChangedConstants();
}

void cWin32DX9Render::uploadChangedConstants()
{
    cShaderConstantTable* record = activeShaderRecord;
    // Returns before anything is taken off the list, so pending channels and constants wait for a
    // draw with a usable shader.
    if (!activeShader || !record)
        return;
    if (changedChannels)
        bindSamplers(record);
    // popDirty gives a negative number once the list is empty, so the id is made unsigned only
    // after that test.
    for (int32_t id = record->popDirty(); id >= 0; id = record->popDirty())
        if (record->handles[id] != 0)
            uploadConstant(record, static_cast<uint32_t>(id));
}

void cWin32DX9Render::uploadConstant(cShaderConstantTable* record, uint32_t id)
{
    // The table says which of the two shader stages reads the constant; whatever is neither
    // NO_UPLOAD nor STAGE_VERTEX goes to the pixel shader's table.
    const tShaderConstantStage stage = SHADER_CONSTANTS[id].stage;
    if (stage == NO_UPLOAD)
        return;
    cGfxConstantTable* table = stage == STAGE_VERTEX ? record->vertexConstantTable : record->pixelConstantTable;
    if (!table)
        return;
    const D3DXHANDLE handle = record->handles[id];
    const tParameterBlock& p = parameters;
    auto matrix = [&](const glm::mat4& value) { table->setMatrix(handle, glm::value_ptr(value)); };
    auto vector = [&](const glm::vec4& value) { table->setVector(handle, glm::value_ptr(value)); };
    auto vector3 = [&](const glm::vec3& value, float w) { vector(glm::vec4(value, w)); };
    auto scalar = [&](float value) { table->setFloat(handle, value); };
    // With no valid target the fixed NO_TARGET size is used instead of the stored width and
    // height.
    auto targetSize = [&]() {
        return currentTargetType == RENDER_TARGET_INVALID
                   ? glm::vec2(NO_TARGET_WIDTH, NO_TARGET_HEIGHT)
                   : glm::vec2(static_cast<float>(currentTargetWidth), static_cast<float>(currentTargetHeight));
    };

    // Values are read and combined now, at the draw, so the order in which the setters ran does
    // not matter and only their last values count.
    switch (id) {
    case MAT_VIEW:
    case MAT_VIEW_PS:
        matrix(p.view);
        break;
    case LIGHT1_VECTOR:
    case SPECULAR_LIGHT_VECTOR:
        vector3(p.distantLights[0].direction, 1.0f);
        break;
    case LIGHT1_COLOR:
    case LIGHT_COLOR:
    case SPECULAR_LIGHT_COLOR:
        vector3(p.distantLights[0].color, 1.0f);
        break;
    case MAT_WORLD_VIEW_INV: {
        glm::mat4 worldView = mul(p.world, p.view);
        // Column 3 in glm is the engine's translation row. Without it, the inverse takes
        // directions from view space back to object space, free of any shift by the object's or
        // the camera's position.
        worldView[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        matrix(glm::inverse(worldView));
        break;
    }
    case CAM_POS:
        // The translation row of the inverse view is the eye's place in the world: a view that
        // only shifts by (0, 0, 5) gives an eye at (0, 0, -5).
        vector(glm::vec4(glm::vec3(glm::inverse(p.view)[3]), 1.0f));
        break;
    case MAT_WORLD:
        matrix(p.world);
        break;
    case POINT_LIGHT1_VECTOR:
    case POINT_LIGHT2_VECTOR:
    case POINT_LIGHT3_VECTOR:
        vector3(p.pointLights[id - POINT_LIGHT1_VECTOR].position, 1.0f);
        break;
    case POINT_LIGHT1_ENERGY:
    case POINT_LIGHT2_ENERGY:
    case POINT_LIGHT3_ENERGY:
        // Undoes the step of three from setLightData: POINT_LIGHT3_ENERGY is 6 past the first, and
        // 6 / 3 is bank 2.
        scalar(p.pointLights[(id - POINT_LIGHT1_ENERGY) / 3].energy);
        break;
    case POINT_LIGHT1_COLOR:
    case POINT_LIGHT2_COLOR:
    case POINT_LIGHT3_COLOR:
        vector3(p.pointLights[(id - POINT_LIGHT1_COLOR) / 3].color, 1.0f);
        break;
    case POINT_LIGHT1_ATTENUATION:
    case POINT_LIGHT2_ATTENUATION:
    case POINT_LIGHT3_ATTENUATION:
        vector3(p.pointLights[(id - POINT_LIGHT1_ATTENUATION) / 3].attenuation, 1.0f);
        break;
    case HORZ_TAP_OFFS:
    case VERT_TAP_OFFS: {
        // Six (x, y) pairs in a row. The horizontal pass fills elements 0, 2, 4 and so on, the
        // vertical pass 1, 3, 5 and so on; the other axis stays 0.
        float taps[12] = {};
        const int axis = id == HORZ_TAP_OFFS ? 0 : 1;
        for (int i = 0; i < 6; ++i)
            taps[i * 2 + axis] = TAP_OFFSETS[i];
        table->setFloatArray(handle, taps, 12);
        break;
    }
    case SHADOW_HARDNESS:
        scalar(p.shadowHardness);
        break;
    case SHADOW_FADE_FACTOR:
        scalar(p.shadowFadeFactor);
        break;
    case GRAD_TABLE:
        table->setFloatArray(handle, GRADIENT_TABLE, 96);
        break;
    case MATERIAL_HARDNESS:
        scalar(p.materialHardness);
        break;
    case MATERIAL_REFLECTION:
        scalar(p.materialReflection);
        break;
    case FOG_COLOR:
        vector3(p.fogColor, 1.0f);
        break;
    case SKY_FOG_DISTANCE:
        scalar(p.skyFog.x);
        break;
    case SKY_FOG_HEIGHT:
        scalar(p.skyFog.y);
        break;
    case SKY_FOG_START:
        scalar(p.skyFog.z);
        break;
    case OBJECT_FOG_DISTANCE:
        scalar(p.objectFog.x);
        break;
    case OBJECT_FOG_HEIGHT:
        scalar(p.objectFog.y);
        break;
    case OBJECT_FOG_START:
        scalar(p.objectFog.z);
        break;
    case BLOOM_FACTOR:
        scalar(p.bloom.x);
        break;
    case BLOOM_MIN:
        scalar(p.bloom.y);
        break;
    case BLOOM_MAX:
        scalar(p.bloom.z);
        break;
    case DETAIL_SCALE_X:
        scalar(p.detailScaleX);
        break;
    case DETAIL_SCALE_Y:
        scalar(p.detailScaleY);
        break;
    case MATERIAL_SPECULAR:
        vector(p.materialSpecular);
        break;
    case COLOR_FACTOR:
        scalar(p.colorFactor);
        break;
    case COLOR_CORRECT_FACTOR:
        scalar(p.colorCorrectFactor);
        break;
    case RIM_STRENGTH:
        scalar(p.rimStrength);
        break;
    case RIM_SPECULAR:
        scalar(p.rimSpecular);
        break;
    case MAT_SHADOW_VIEW_PROJ:
        matrix(p.shadowSplits[0]);
        break;
    case VISIBILITY:
        scalar(p.visibility);
        break;
    case MAT_BONE_WORLD:
        // Without bones nothing is sent and the registers keep what they held, so a shader that
        // reads bones needs skin data set before its draw.
        if (p.skinData && p.skinData->matrices && p.skinData->nBones)
            table->setMatrixArray(handle, p.skinData->matrices, p.skinData->nBones);
        break;
    case PREV_MAT_VIEW:
        matrix(p.previousView);
        break;
    case MAT_PROJ:
        matrix(p.projection);
        break;
    case DELTA_TIME: {
        // Asked from the timer at each upload rather than stored, and 0 when there is no timer.
        auto* timer = gKernel ? dynamic_cast<IKernelTimer*>(gKernel->instance(ClassID::KERNEL_TIMER)) : nullptr;
        scalar(timer ? timer->getDeltaSeconds() : 0.0f);
        break;
    }
    case MOTION_BLUR_FACTOR:
        // Not a plain read: unless the blur is paused, this call also stores the time step that a
        // later pause will hold.
        scalar(motionBlurFactor());
        break;
    case RENDERTARGET_UV_MAX:
        vector(glm::vec4(p.renderTargetUvMax, 0.0f, 0.0f));
        break;
    case SPECULAR_BLOOM_FACTOR:
        scalar(p.specularBloom.x);
        break;
    case SPECULAR_BLOOM_MIN:
        scalar(p.specularBloom.y);
        break;
    case SPECULAR_BLOOM_MAX:
        scalar(p.specularBloom.z);
        break;
    case DISTANT_LIGHT1_VECTOR:
    case DISTANT_LIGHT2_VECTOR:
        // Banks 1 and 2, as bank 0 is the specular light's. The position, energy, colour and
        // attenuation cases below choose in the same way.
        vector3(p.distantLights[id == DISTANT_LIGHT1_VECTOR ? 1 : 2].direction, 1.0f);
        break;
    case DISTANT_LIGHT1_POSITION:
    case DISTANT_LIGHT2_POSITION:
    case SPECULAR_LIGHT_POSITION:
        vector3(p.distantLights[id == SPECULAR_LIGHT_POSITION ? 0 : id == DISTANT_LIGHT1_POSITION ? 1 : 2].position,
                1.0f);
        break;
    case DISTANT_LIGHT1_ENERGY:
    case DISTANT_LIGHT2_ENERGY:
    case SPECULAR_LIGHT_ENERGY:
        scalar(p.distantLights[id == SPECULAR_LIGHT_ENERGY ? 0 : id == DISTANT_LIGHT1_ENERGY ? 1 : 2].energy);
        break;
    case DISTANT_LIGHT1_COLOR:
    case DISTANT_LIGHT2_COLOR:
        vector3(p.distantLights[id == DISTANT_LIGHT1_COLOR ? 1 : 2].color, 1.0f);
        break;
    case DISTANT_LIGHT1_ATTENUATION:
    case DISTANT_LIGHT2_ATTENUATION:
    case SPECULAR_LIGHT_ATTENUATION:
        vector3(p.distantLights[id == SPECULAR_LIGHT_ATTENUATION ? 0 : id == DISTANT_LIGHT1_ATTENUATION ? 1 : 2]
                    .attenuation,
                1.0f);
        break;
    case VERTEX_COLOR_BLEND:
        // The global blend scales the material's own: 0.5 x 0.5 uploads 0.25, and a global blend
        // of 0 turns the effect off for every material.
        scalar(p.vertexColorBlend * p.globalVertexColorBlend);
        break;
    case SPECULAR_GLOW_FACTOR:
        scalar(p.specularGlowFactor);
        break;
    case MAT_SCREEN_ALIGNED:
        table->setMatrix(handle, SCREEN_ALIGNED_MATRIX);
        break;
    case MATERIAL_DIFFUSE:
        // Material colour times item colour per channel: 0.5 and 0.8 give 0.4. Alpha comes from
        // the item alone.
        vector(glm::vec4(p.materialDiffuse * glm::vec3(p.diffuseColor), p.diffuseColor.a));
        break;
    case MAT_SHADOW_VIEW_PROJ_SPLIT1:
    case MAT_SHADOW_VIEW_PROJ_SPLIT2:
    case MAT_SHADOW_VIEW_PROJ_SPLIT3:
    case MAT_SHADOW_VIEW_PROJ_SPLIT4:
        // The four ids must be consecutive, as the difference is the index into the split
        // matrices.
        matrix(p.shadowSplits[id - MAT_SHADOW_VIEW_PROJ_SPLIT1]);
        break;
    case SPLIT_DISTANCES:
        vector(p.splitDistances);
        break;
    case RIM_REFLECTION:
        scalar(p.rimReflection);
        break;
    case FADE:
        scalar(p.fade);
        break;
    case DEPTH_RENDERTARGET_UV_MAX:
        vector(glm::vec4(p.depthRenderTargetUvMax, 0.0f, 1.0f));
        break;
    case MATERIAL_REFLECTION_FACTOR:
        scalar(p.materialReflectionFactor);
        break;
    case STENCIL_VALUE:
        scalar(p.stencilValue);
        break;
    case MOTION_BLUR_MATRICES:
        // Sends the first slots up to the count, with the camera's motion in front. Nothing goes
        // up until a stencil id has been used, since only that raises the count.
        if (p.nMotionBlurMatrices)
            table->setMatrixArray(handle, glm::value_ptr(p.motionBlurMatrices[0]), p.nMotionBlurMatrices);
        break;
    case INV_PROJ_VIEW:
        // Uses the view and projection kept by the last history step, not the current ones, so it
        // does not follow views set while the history stood still.
        matrix(glm::inverse(mul(p.historyView, p.historyProjection)));
        break;
    case DAMAGE_WEIGHTS:
        // The count is held to MAX_WEIGHTS so that the device does not read past the weights.
        if (p.damageData && p.damageData->count)
            table->setFloatArray(handle, p.damageData->weights,
                                 std::min<uint32_t>(p.damageData->count, tDamageData::MAX_WEIGHTS));
        break;
    case MATERIAL_NORMALMAP_TILE:
        scalar(p.normalMapTile);
        break;
    case FOCAL_LEN:
        scalar(p.focalLength);
        break;
    case Z_FOCUS:
        scalar(p.zFocus);
        break;
    case MAX_COC:
        scalar(p.maxCoC);
        break;
    case DOF_SCALE:
        scalar(p.dofScale);
        break;
    case RENDERTARGET_SIZE:
        vector(glm::vec4(targetSize(), 0.0f, 0.0f));
        break;
    case UV_OFFSET:
        vector(p.uvData);
        break;
    case SCREEN_POS_TO_GRAY_BUFFER_POS_MATRIX:
        // Goes from the camera's clip space back to the world and from there into the first shadow
        // split, in one matrix.
        matrix(mul(glm::inverse(mul(p.view, p.projection)), p.shadowSplits[0]));
        break;
    case SHADOW_Z_BIAS:
        scalar(p.shadowZBias);
        break;
    case SCREEN_POS_TO_GRAY_CAMERA_POS_MATRIX:
        // The second split's matrix as it is, with no camera transform in front, which is why
        // setShadowSplitMatrix marks this constant.
        matrix(p.shadowSplits[1]);
        break;
    case TEXEL_OFFSET: {
        const glm::vec2 size = targetSize();
        // Clip space is 2 units wide, so 1 / width is half a pixel: a 1280 x 720 target gives
        // about (-0.00078, 0.00139), half a pixel left and up. This is the shift that lines up
        // texels with pixels in Direct3D 9.
        vector(glm::vec4(-1.0f / size.x, 1.0f / size.y, 0.0f, 0.0f));
        break;
    }
    // An id with no case sends nothing, although it has been taken off the list; a new constant
    // needs its case here as well as its mark in a setter.
    default:
        break;
    }
}
