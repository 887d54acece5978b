/*
 * Builds an object with two child quads, one drawn with the additive shader and one with the flare
 * shader, and fades the glow by an occlusion query. The constructor makes the geometry, material,
 * LOD data and render component of both children, and the destructor releases the geometry,
 * materials and LOD data. setQueryRenderTarget places a query vertex at the object's world
 * position; while one exists, resolve moves the glow factor up or down according to its
 * visibility. The factor lives in nearData, whose address the children's render components receive
 * as light data.
 */
#include "engine/render/cSunObject.h"

#include "engine/base/ILodData.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/ITexture.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/IRender.h"

#include <algorithm>
#include <cmath>

namespace {

// The quad both children draw: centred on the child, one unit each way.
cGeometry* makeQuad()
{
    auto* quad = kernelNew<cGeometry>(ClassID::GEOMETRY);
    if (!quad)
        return nullptr;
    static constexpr float CORNERS[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
    static constexpr float UVS[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    static constexpr float NO_NORMAL[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const uint32_t vertex = quad->addVertex(CORNERS[i]);
        quad->addVertexProperty(vertex, IGeometry::NORMAL_BUFFER, 3, NO_NORMAL);
        quad->addVertexProperty(vertex, 3, 2, UVS[i]);
    }
    // The indices rely on the four vertices being numbered from 0 in the order added. The
    // triangles share the diagonal between corners 1 and 2 and have the same winding, so culling
    // treats both alike.
    quad->addTriangle(0, 1, 2);
    quad->addTriangle(2, 1, 3);
    quad->setStateFlags(IRenderResource::RESOURCE_LOADED);
    return quad;
}

IRender* renderer()
{
    return kernelSingleton<IRender>(ClassID::RENDER);
}

IRenderComponent* renderComponentOf(IObject* object)
{
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

bool validChild(int child, const char* function)
{
    (void)function;
    return KV_ASSERT(RENDER, child >= 0 && child < cSunObject::NUM_CHILDS);
}

} // namespace

cSunObject::cSunObject()
{
    setName("Sun Object");
    // Ties worldMatrix to the transform, so the translation is there for setQueryRenderTarget to
    // read; the destructor has to undo this.
    if (cTransform* own = getTransform())
        own->registerUpdatePointer(worldMatrix, cTransform::UPDATE_WORLD_MATRIX);
    auto* tree = dynamic_cast<cObjectTreeComponent*>(getComponent(OBJECT_TREE_COMPONENT_SLOT));
    auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER);
    static constexpr const char* SHADERS[NUM_CHILDS] = {"additive", "flare"};
    for (int i = 0; i < NUM_CHILDS; ++i) {
        geometries[i] = makeQuad();
        materials[i] = kernelNew<IMaterial>(ClassID::MATERIAL);
        if (materials[i] && shaders)
            materials[i]->setShader(shaders->getShader(SHADERS[i]));
        children[i] = kernelNew<IObject>(ClassID::OBJECT);
        // A child that could not be made is skipped, but its geometry and material stay in the
        // arrays for the destructor to release.
        if (!children[i])
            continue;
        if (tree)
            tree->addChild(children[i]);
        auto* render = kernelNew<IRenderComponent>(ClassID::RENDER_COMPONENT);
        auto* lodData = kernelNew<cLodData>(ClassID::LOD_DATA);
        if (lodData)
            lodData->addLodLevel(ILodData::BASE_LEVEL, geometries[i], materials[i]);
        if (render) {
            render->setLightData(&nearData[i]);
            render->setLodData(lodData);
        } else {
            // With no render component to take the LOD data, it has to be released here, as the
            // destructor finds it through that component.
            releaseObject(lodData);
        }
        children[i]->setComponent(RENDER_COMPONENT_SLOT, render);
    }
}

cSunObject::~cSunObject()
{
    // The query is withdrawn with the target it was placed in, which is why queryRenderTarget is
    // kept beside the id.
    if (queryId != NO_QUERY) {
        IRenderTarget* flareChildQueryRenderTarget = queryRenderTarget;
        if (KV_ASSERT(RENDER, flareChildQueryRenderTarget != NULL))
            if (IRender* render = renderer())
                render->removeQueryVertex(queryId, queryRenderTarget);
    }
    auto* container = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER);
    for (int i = 0; i < NUM_CHILDS; ++i) {
        if (IRenderComponent* render = renderComponentOf(children[i])) {
            auto* lodData = dynamic_cast<cLodData*>(render->getLodData());
            if (container && lodData)
                container->unbindLodData(lodData);
            // Detached before the release, so the render component is not left pointing at data
            // that may be gone.
            render->setLodData(nullptr);
            releaseObject(lodData);
        }
        releaseObject(geometries[i]);
        releaseObject(materials[i]);
    }
    if (cTransform* own = getTransform())
        own->unRegisterUpdatePointer(worldMatrix);
}

bool cSunObject::resolve()
{
    cDummyObject::resolve();
    if (queryId == NO_QUERY)
        return true;
    IRender* render = renderer();
    auto* clock = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    if (!render || !clock)
        return true;
    const float dt = clock->getDeltaSeconds();
    float& factor = nearData[GLOW].factor;
    // The factor changes by 2 per second, so a full fade takes half a second: at 60 frames a
    // second it moves 1/30 a frame, 30 frames from 0 to 1.
    factor += render->vertexIsVisible(queryId) ? 2.0f * dt : -2.0f * dt;
    // std::clamp lets a NaN through, and since the factor builds on its last value, one bad frame
    // would otherwise spoil all later ones.
    factor = std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
    return true;
}

void cSunObject::addTexture(ITexture* texture, int child)
{
    // The range check must come before materials[child] is read; the short circuit ensures that.
    if (!KV_ASSERT(RENDER, texture != NULL) || !validChild(child, KV_FUNCTION) || !materials[child])
        return;
    materials[child]->addTexture(texture, IMaterial::ADDRESS_REPEAT);
}

void cSunObject::setQueryRenderTarget(IRenderTarget* target)
{
    if (target == queryRenderTarget)
        return;
    IRender* render = renderer();
    if (queryId != NO_QUERY) {
        IRenderTarget* flareChildQueryRenderTarget = queryRenderTarget;
        if (KV_ASSERT(RENDER, flareChildQueryRenderTarget != NULL) && render)
            render->removeQueryVertex(queryId, queryRenderTarget);
        // Reset even when no new query follows, so that resolve stops fading and the destructor
        // does not remove the old query twice.
        queryId = NO_QUERY;
    }
    if (target && render) {
        // Elements 12 to 14 are the translation, read at the time of this call. Passing the same
        // target again returns early and does not read it anew.
        const float position[3] = {worldMatrix[12], worldMatrix[13], worldMatrix[14]};
        queryId = render->addVertexToQuery(position, target);
    }
    queryRenderTarget = target;
}

// Turns the disc so that its local z axis points along the direction; length and w do not matter.
// For (0, 0, 5), forward is (0, 0, 1), side (1, 0, 0) and up (0, 1, 0), which is no rotation. A
// zero vector is ignored, as it cannot be normalized.
void cSunObject::setDirection(const glm::vec4& direction)
{
    cTransform* transform = children[DISC] ? children[DISC]->getTransform() : nullptr;
    const glm::vec3 d(direction);
    if (!transform || glm::length(d) == 0.0f)
        return;
    const glm::vec3 forward = glm::normalize(d);
    glm::vec3 side = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), forward);
    // Straight up or down: any side will do.
    side = glm::length(side) > 0.0f ? glm::normalize(side) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 up = glm::normalize(glm::cross(forward, side));
    const glm::vec4 rows[3] = {glm::vec4(side, 0.0f), glm::vec4(up, 0.0f), glm::vec4(forward, 0.0f)};
    transform->setRotationMatrix(rows);
}

void cSunObject::scaleChildGeometry(int child, float factor)
{
    if (!validChild(child, KV_FUNCTION) || !geometries[child])
        return;
    cGeometry* quad = geometries[child];
    auto* positions = static_cast<float*>(quad->getBuffer(IGeometry::POSITION_BUFFER, 0));
    for (uint32_t i = 0; positions && i < 3 * quad->getNVertex(); ++i)
        positions[i] *= factor;
    // A quad already on the device is built anew.
    if (quad->getStateFlags() & IRenderResource::RESOURCE_BINDED)
        if (IRender* render = renderer())
            render->unBindGeometry(quad);
}
