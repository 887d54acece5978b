/*
 * Walks the registered LOD data to hand out distance modifiers and to bind their base-level
 * resources. The list holds plain pointers and owns nothing, and a removal reorders it. Loading
 * and binding are separate steps: applyModifiers has the data preloaded, and a later bindAll
 * passes to the renderer what is loaded but not yet bound. Whatever is not loaded by then is
 * passed over and waits for another call.
 */
#include "engine/base/cLodDataContainer.h"

#include "engine/base/IGeometry.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/IShader.h"
#include "engine/base/ITexture.h"
#include "engine/base/cLodData.h"
#include "engine/kernel/ILog.h"

namespace {

uint8_t containerStateFlags(IBase* object)
{
    // An object that is no render resource, or a null one, yields no flags and so counts as
    // neither loaded nor bound.
    auto* resource = dynamic_cast<IRenderResource*>(object);
    return resource ? resource->getStateFlags() : 0;
}

bool loadedNotBound(IBase* object)
{
    const uint8_t flags = containerStateFlags(object);
    return (flags & IRenderResource::RESOURCE_LOADED) && !(flags & IRenderResource::RESOURCE_BINDED);
}

// The shader and every texture are loaded, and not all of them bound yet.
bool materialWaitsForBinding(IMaterial* material)
{
    IShader* shader = material->getShader();
    if (!shader || !(containerStateFlags(shader) & IRenderResource::RESOURCE_LOADED))
        return false;
    bool anyUnbound = !(containerStateFlags(shader) & IRenderResource::RESOURCE_BINDED);
    for (uint8_t i = 0; i < material->getNTexture(); ++i) {
        ITexture* texture = material->getTexture(i);
        // An empty texture slot does not hold the material back.
        if (!texture)
            continue;
        if (!(containerStateFlags(texture) & IRenderResource::RESOURCE_LOADED))
            return false;
        anyUnbound = anyUnbound || !(containerStateFlags(texture) & IRenderResource::RESOURCE_BINDED);
    }
    return anyUnbound;
}

} // namespace

cLodDataContainer::cLodDataContainer()
{
    classId = ClassID::LOD_DATA_CONTAINER;
}

cLodDataContainer::~cLodDataContainer() = default;

void cLodDataContainer::applyModifiers()
{
    for (cLodData* lodData : lodDataList) {
        lodData->preload();
        lodData->setModifiers(offModifier, lodModifier);
    }
}

void cLodDataContainer::bindAll()
{
    IRenderResourceBinder* renderer = getRenderResourceBinder();
    if (!renderer)
        return;
    for (cLodData* lodData : lodDataList) {
        // Geometry and material are tested apart, so a geometry can be bound while its material
        // still waits.
        if (IGeometry* geometry = lodData->getGeometry(ILodData::BASE_LEVEL); geometry && loadedNotBound(geometry))
            renderer->bindGeometry(geometry);
        if (IMaterial* material = lodData->getMaterial(ILodData::BASE_LEVEL); material && materialWaitsForBinding(material))
            bindMaterialResources(material, renderer);
    }
}

void cLodDataContainer::unbindLodData(cLodData* lodData)
{
    if (!KV_ASSERT(BASE, lodData != NULL))
        return;
    lodData->unbind();
}

uint32_t cLodDataContainer::addLodData(cLodData* lodData)
{
    KV_ASSERT(BASE, lodData != NULL);
    // Adding twice keeps one entry, so a single removeLodData takes the data out.
    for (size_t i = 0; i < lodDataList.size(); ++i)
        if (lodDataList[i] == lodData)
            return static_cast<uint32_t>(i);
    lodDataList.push_back(lodData);
    return static_cast<uint32_t>(lodDataList.size() - 1);
}

void cLodDataContainer::removeLodData(cLodData* lodData)
{
    if (!KV_ASSERT(BASE, lodData != NULL))
        return;
    for (size_t i = 0; i < lodDataList.size(); ++i) {
        if (lodDataList[i] == lodData) {
            // Order is not kept: removing A from [A, B, C] leaves [C, B], so C's index changes
            // from 2 to 0.
            lodDataList[i] = lodDataList.back();
            lodDataList.pop_back();
            return;
        }
    }
}
