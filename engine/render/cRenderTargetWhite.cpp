/*
 * Draws the scene once per usable cell of a three-dimensional grid of gray cameras. For such a
 * cell the gray buffer is drawn through the cell's camera, then this target is drawn with the
 * cell's matrices and depth bias, so the gray buffer's image has to be used before the next cell
 * draws into it. Component changes are forwarded to the gray buffer, which therefore has to be
 * attached before components are added.
 */
#include "engine/render/cRenderTargetWhite.h"

#include "engine/kernel/ILog.h"
#include "engine/render/IRender.h"
#include "engine/render/cCameraBase.h"
#include "engine/render/cWhiteCamera.h"

#include <glm/gtc/type_ptr.hpp>

bool cRenderTargetGrayBuffer::resolve()
{
    valid = 1;
    return true;
}

void cRenderTargetWhite::addRenderComponent(IRenderComponent* component)
{
    if (!KV_ASSERT(RENDER, component != NULL))
        return;
    if (grayBuffer)
        grayBuffer->addRenderComponent(component);
    cRenderTarget::addRenderComponent(component);
}

void cRenderTargetWhite::removeRenderComponent(IRenderComponent* component)
{
    if (!KV_ASSERT(RENDER, component != NULL))
        return;
    if (grayBuffer)
        grayBuffer->removeRenderComponent(component);
    cRenderTarget::removeRenderComponent(component);
}

void cRenderTargetWhite::setRenderComponentVisible(IRenderComponent* component, uint8_t visible, float distance)
{
    if (grayBuffer)
        grayBuffer->setRenderComponentVisible(component, visible, distance);
    cRenderTarget::setRenderComponentVisible(component, visible, distance);
}

void cRenderTargetWhite::setCamera(ICamera* value)
{
    // A null camera or one of another class leaves the earlier white camera in place, so resolve
    // still takes its cells from that one.
    if (value && value->classId == ClassID::CAMERA_WHITE)
        whiteCamera = dynamic_cast<cWhiteCamera*>(value);
    cRenderTarget::setCamera(value);
}

void cRenderTargetWhite::addSubRenderTarget(IRenderTarget* subRenderTarget)
{
    // The type is tested at attachment, so the gray buffer's setType call must come before this
    // one.
    if (!KV_ASSERT(RENDER, subRenderTarget != NULL) ||
        !KV_ASSERT(RENDER, subRenderTarget->getType() == IRender::RENDER_TARGET_GRAY_BUFFER))
        return;
    const size_t nSubRenderTarget = subRenderTargets.size();
    if (!KV_ASSERT(RENDER, nSubRenderTarget == 0))
        return;
    grayBuffer = dynamic_cast<cRenderTarget*>(subRenderTarget);
    cRenderTarget::addSubRenderTarget(subRenderTarget);
}

bool cRenderTargetWhite::resolve()
{
    if (!renderer || !whiteCamera || !grayBuffer) {
        valid = 1;
        return true;
    }
    uint8_t nx = 0, ny = 0, nz = 0;
    whiteCamera->getResolution(nx, ny, nz);
    bool first = true;
    for (uint8_t i = 0; i < nx; ++i)
        for (uint8_t j = 0; j < ny; ++j)
            for (uint8_t k = 0; k < nz; ++k) {
                cGrayCamera* gray = whiteCamera->getGrayCamera(i, j, k);
                if (!gray)
                    continue;
                const glm::mat4 emptyTest = cCameraBase::matrixOf(gray->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
                // A cell whose projection is all zeros has no volume to draw, and such a matrix
                // could not be inverted.
                if (emptyTest == glm::mat4(0.0f)) {
                    LOG_DBG(RENDER, 1, "skipped: %d %d %d", i, j, k);
                    continue;
                }
                renderer->setRenderTarget(grayBuffer);
                grayBuffer->setCamera(gray);
                // The inner call runs first: it hands the gray camera's matrices to the renderer
                // and returns the eye position the sort keys are measured from. sortRegions then
                // needs those keys.
                grayBuffer->computeSortKeys(grayBuffer->updateCameraMatrices());
                grayBuffer->sortRegions();
                grayBuffer->drawEntries();

                renderer->setRenderTarget(this);
                // Depth is cleared before the first cell actually drawn, not at 0, 0, 0, which may
                // have been skipped. Later cells keep that depth and add to the same image.
                if (first)
                    renderer->clearDepth();
                first = false;
                // The renderer still holds the gray camera's matrices from the pass above, so this
                // target's own must be set again.
                updateCameraMatrices();
                const glm::mat4 P = cCameraBase::matrixOf(
                    gray->getProjectionMatrix(renderer->getAspectRatio(), renderer->getFov(), NEAR_DISTANCE, FAR_DISTANCE));
                const glm::mat4 V = cCameraBase::matrixOf(gray->getViewMatrix());
                renderer->setShadowZBias(gray->getShadowZBias());
                // The cell's world-to-clip (inverse(V) x P) and its inverse projection.
                const glm::mat4 cellClip = P * glm::inverse(V);
                const glm::mat4 inverseProjection = glm::inverse(P);
                // The split matrix slots that cascades fill by index are used here for one cell: 0
                // takes its world-to-clip matrix, 1 its inverse projection.
                renderer->setShadowSplitMatrix(glm::value_ptr(cellClip), 0);
                renderer->setShadowSplitMatrix(glm::value_ptr(inverseProjection), 1);
                drawEntries();
            }
    valid = 1;
    return true;
}
