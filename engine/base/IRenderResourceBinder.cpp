/*
 * Has the renderer bind or unbind the textures and the shader of a material, choosing by the state
 * flags each resource carries. Nothing here changes those flags, so a repeated call skips finished
 * work only if they were updated in between.
 */
#include "engine/base/IRenderResourceBinder.h"

#include "engine/base/IMaterial.h"
#include "engine/base/IRenderResource.h"
#include "engine/base/IShader.h"
#include "engine/base/ITexture.h"
#include "engine/kernel/cKernel.h"

namespace {

// Null, or an object without the resource interface, gives 0: it counts as not bound, so it is
// never unbound here.
uint8_t binderStateFlags(IBase* object)
{
    auto* resource = dynamic_cast<IRenderResource*>(object);
    return resource ? resource->getStateFlags() : 0;
}

} // namespace

IRenderResourceBinder* getRenderResourceBinder()
{
    if (!gKernel)
        return nullptr;
    return dynamic_cast<IRenderResourceBinder*>(gKernel->instance(ClassID::RENDER));
}

void bindMaterialResources(IMaterial* material, IRenderResourceBinder* renderer)
{
    if (!material || !renderer)
        return;
    for (uint8_t i = 0; i < material->getNTexture(); ++i) {
        ITexture* texture = material->getTexture(i);
        if (texture && !(binderStateFlags(texture) & IRenderResource::RESOURCE_BINDED))
            renderer->bindTexture(texture);
    }
    IShader* shader = material->getShader();
    if (shader && !(binderStateFlags(shader) & IRenderResource::RESOURCE_BINDED))
        renderer->bindShader(shader);
}

void unBindMaterialResources(IMaterial* material, IRenderResourceBinder* renderer)
{
    if (!material || !renderer)
        return;
    // A render target keeps its binding when a material that uses it is unbound; the other bound
    // textures are released.
    for (uint8_t i = 0; i < material->getNTexture(); ++i) {
        ITexture* texture = material->getTexture(i);
        if (texture && (binderStateFlags(texture) & IRenderResource::RESOURCE_BINDED) &&
            texture->getFormat() != ITexture::RENDER_TARGET)
            renderer->unBindTexture(texture);
    }
    IShader* shader = material->getShader();
    if (shader && (binderStateFlags(shader) & IRenderResource::RESOURCE_BINDED))
        renderer->unBindShader(shader);
}
