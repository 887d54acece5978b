#include "engine/base/IMaterial.h"

#include "engine/base/IRenderResource.h"
#include "engine/base/IShader.h"
#include "engine/base/ITexture.h"

namespace {

// A resource that is not a render resource has no flags and counts as never loaded.
bool needsPreload(IBase* object)
{
    auto* resource = dynamic_cast<IRenderResource*>(object);
    const uint8_t flags = resource ? resource->getStateFlags() : 0;
    return !(flags & (IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED));
}

} // namespace

void preloadMaterialResources(IMaterial* material)
{
    for (uint8_t i = 0; i < material->getNTexture(); ++i) {
        ITexture* texture = material->getTexture(i);
        if (texture && needsPreload(texture))
            texture->preload();
    }
    IShader* shader = material->getShader();
    if (shader && needsPreload(shader))
        shader->preload();
}
