/*
 * Draws shadow casters as seen from the cameras of a split sun shadow, in two arrangements. In the
 * first, a map that is not a sub target just passes the split distances to the renderer, while its
 * cascades draw into the map's surface under a colour mask. In the second, a target draws into
 * itself with colour writes off and keeps its texture matrix. Both set the matrices through
 * setCascadeMatrices before drawShadowCasters, and both put the renderer's colour mask back
 * afterwards, because later draws share it.
 */
#include "engine/render/cRenderTargetCascadedShadowMap.h"

#include "engine/base/ICamera.h"
#include "engine/base/IGeometry.h"
#include "engine/base/ILodData.h"
#include "engine/base/IMaterial.h"
#include "engine/kernel/ILog.h"
#include "engine/render/IRender.h"
#include "engine/render/cCameraBase.h"
#include "engine/render/cCameraSunCascaded_v2.h"
#include "engine/render/cRenderComponent.h"

#include <glm/gtc/type_ptr.hpp>

namespace {

// The shadow variants of the LOD data.
constexpr float SHADOW_KEY = -3.0f;

} // namespace

uint8_t cRenderTargetCascadedShadowMap_v2::nextCascadeIndex = 0;

cRenderTargetCascadedShadowMap::~cRenderTargetCascadedShadowMap()
{
    // The base destructor runs after this body and would go to the camera's transform, so the
    // pointer is cleared here first.
    camera = nullptr;
}

void cRenderTargetCascadedShadowMap::addRenderComponent(IRenderComponent* component)
{
    if (!KV_ASSERT(RENDER, component != NULL))
        return;
    // This reaches the cascades attached at the time of the call, so cascades have to be attached
    // before components are added.
    for (IRenderTarget* cascade : subRenderTargets)
        cascade->addRenderComponent(component);
    cRenderTarget::addRenderComponent(component);
}

void cRenderTargetCascadedShadowMap::removeRenderComponent(IRenderComponent* component)
{
    if (!KV_ASSERT(RENDER, component != NULL))
        return;
    for (IRenderTarget* cascade : subRenderTargets)
        cascade->removeRenderComponent(component);
    cRenderTarget::removeRenderComponent(component);
}

void cRenderTargetCascadedShadowMap::setCamera(ICamera* value)
{
    camera = value;
}

void cRenderTargetCascadedShadowMap::addSubRenderTarget(IRenderTarget* target)
{
    IRenderTarget* subRenderTarget = target;
    if (!KV_ASSERT(RENDER, subRenderTarget != NULL))
        return;
    // Taken before the base class appends the target, so the count is also the new cascade's
    // index: the first gets 0, the fourth 3, and a fifth is refused because 4 < 4 fails.
    const size_t nSubRenderTarget = subRenderTargets.size();
    if (!KV_ASSERT(RENDER, nSubRenderTarget < MAX_NUM_VIEW_FRUSTUM_SPLIT))
        return;
    cRenderTarget::addSubRenderTarget(target);
    if (auto* cascade = dynamic_cast<cRenderTargetCascadedShadowMap*>(target)) {
        cascade->parentMap = this;
        cascade->cascadeIndex = static_cast<uint8_t>(nSubRenderTarget);
    }
}

// After the division by w, x = -1 gives 0.5 * -1 + 0.5 = 0 and x = 1 gives 1. The negative y scale
// turns the image over, since texture rows run downwards: y = 1 gives 0 and y = -1 gives 1. Depth
// passes through unchanged.
glm::mat4 cRenderTargetCascadedShadowMap::textureMatrix(const float* view, const float* projection)
{
    glm::mat4 scale(1.0f);
    scale[0][0] = 0.5f;
    scale[1][1] = -0.5f;
    glm::mat4 bias(1.0f);
    bias[3][0] = 0.5f;
    bias[3][1] = 0.5f;
    // The engine's V x P x S x B with row matrices in glm's memory: the order turns round.
    return bias * scale * cCameraBase::matrixOf(projection) * cCameraBase::matrixOf(view);
}

bool cRenderTargetCascadedShadowMap::setCascadeMatrices(glm::mat4& texture)
{
    // On failure the output matrix is left untouched, and the callers skip their casters.
    if (!KV_ASSERT(RENDER, camera != NULL))
        return false;
    const float* view = camera->getViewMatrix();
    const float* projection = camera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX);
    texture = textureMatrix(view, projection);
    renderer->setShadowSplitMatrix(glm::value_ptr(texture), cascadeIndex);
    renderer->setViewMatrix(view);
    renderer->setProjectionMatrix(projection);
    return true;
}

void cRenderTargetCascadedShadowMap::drawShadowCasters()
{
    // The loop reads the entry array directly, so queued additions and removals must be applied
    // first.
    settleEntries();
    for (uint32_t i = 0; i < nRenderComponentList; ++i) {
        cRenderComponent* component = entries[i].component;
        if (component->isHidden() || component->getRenderMode() != cRenderComponent::RENDER_MODE_NORMAL)
            continue;
        ILodData* lodData = component->getLodData();
        IGeometry* geometry = lodData ? lodData->getGeometry(SHADOW_KEY) : nullptr;
        IMaterial* material = lodData ? lodData->getMaterial(SHADOW_KEY) : nullptr;
        // A caster whose parts are still loading is left out of this frame and tried again at the
        // next draw.
        if (!geometry || !material || !readyToDraw(geometry, material))
            continue;
        renderComponent(component->getMatrixPointer(), renderer, component->getColor(), component->getLightData(),
                        component->getSkinData(), component->getUvData(), component->getDamageData(),
                        component->getHistoryComponent(), geometry, material);
    }
}

bool cRenderTargetCascadedShadowMap::resolve()
{
    if (renderer && subTargetFlag && parentMap) {
        renderer->setRenderTarget(parentMap);
        // Each cascade draws into its own colour channel of the shared surface; a fourth keeps
        // the mask the third left.
        switch (cascadeIndex) {
        case 0: renderer->setColorWriteChannels(true, false, false, true); break;
        case 1: renderer->setColorWriteChannels(false, true, false, true); break;
        case 2: renderer->setColorWriteChannels(false, false, true, true); break;
        default: break;
        }
        // The cascades share the map's depth buffer; depth left by the cascade before, seen
        // through another camera, would hide casters of this one.
        renderer->clearDepth();
        glm::mat4 texture;
        if (setCascadeMatrices(texture))
            drawShadowCasters();
        renderer->setColorWriteChannels(true, true, true, true);
    } else if (renderer && !subTargetFlag) {
        if (KV_ASSERT(RENDER, camera != NULL) && KV_ASSERT(RENDER, camera->classId == ClassID::CAMERA_SUN))
            if (auto* sun = dynamic_cast<cCameraSunCascaded_v2*>(camera)) {
                const float* depths = sun->getSplitDepths();
                renderer->setShadowSplitDistances(depths[0], depths[1], depths[2], depths[3]);
            }
    }
    valid = 1;
    return true;
}

cRenderTargetCascadedShadowMap_v2::cRenderTargetCascadedShadowMap_v2()
{
    cascadeIndex = nextCascadeIndex;
    // The counter is shared by the whole class and does not go back when a target is destroyed, so
    // the index follows construction order: 0, 1, 2, then 0 again.
    nextCascadeIndex = static_cast<uint8_t>((nextCascadeIndex + 1) % 3);
}

bool cRenderTargetCascadedShadowMap_v2::resolve()
{
    if (renderer) {
        renderer->setRenderTarget(this);
        renderer->setColorWriteChannels(false, false, false, false);
        // Writing into the member makes this draw's matrix available through getSplitMatrix.
        if (setCascadeMatrices(splitMatrix))
            drawShadowCasters();
        renderer->setColorWriteChannels(true, true, true, true);
    }
    valid = 1;
    return true;
}
