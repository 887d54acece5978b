/*
 * Keeps a shader's define texts with a matching array of C string pointers, and reloads the listed
 * shaders. A reload drops the device shader first, then clears the loaded flag, then preloads the
 * source again.
 */
#include "engine/base/IShader.h"

#include "engine/base/IRenderResource.h"
#include "engine/base/IRenderResourceBinder.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cConfigResourceRegistry.h"

#include <cstring>

bool cShaderDefineList::add(const char* define)
{
    if (!KV_ASSERT(BASE, define != NULL))
        return false;
    const size_t nDefine = texts.size();
    // The count is handed out as one byte: with 255 texts held, one more would make it read 0.
    if (!KV_ASSERT(BASE, nDefine < 255))
        return false;
    texts.emplace_back(define);
    // The texts may have moved: point at them anew.
    pointers.clear();
    for (const std::string& text : texts)
        pointers.push_back(text.c_str());
    return true;
}

bool cShaderDefineList::contains(const char* define) const
{
    for (const std::string& text : texts)
        if (text == define)
            return true;
    return false;
}

void reloadShaderFiles()
{
    if (!gShaderFileList)
        return;
    for (int i = 0; i < gShaderFileList->count; ++i) {
        IShader* shader = gShaderFileList->items[i];
        if (IRenderResourceBinder* renderer = getRenderResourceBinder())
            renderer->unBindShader(shader);
        // With the flag still set, the shader would go on counting as loaded.
        if (auto* resource = dynamic_cast<IRenderResource*>(shader))
            resource->setStateFlags(resource->getStateFlags() & ~IRenderResource::RESOURCE_LOADED);
        shader->preload();
    }
}
