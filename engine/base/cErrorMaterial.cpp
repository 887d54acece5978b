/*
 * Builds the fallback material from the kernel's error texture and a shader it creates and owns.
 * The texture list starts with the error texture when the kernel supplies one. Shader and render
 * state stay as the constructor made them, since their setters only log.
 */
#include "engine/base/cErrorMaterial.h"

#include "engine/base/ITexture.h"
#include "engine/base/cErrorShader.h"
#include "engine/base/tRenderState.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <new>

cErrorMaterial::cErrorMaterial()
{
    classId = ClassID::MATERIAL;
    auto* errorTexture = gKernel ? static_cast<ITexture*>(gKernel->get(ClassID::ERROR_TEXTURE)) : nullptr;
    if (KV_ASSERT(BASE, errorTexture != NULL))
        textures.push_back(errorTexture);
    shader = new (std::nothrow) cErrorShader();
}

cErrorMaterial::~cErrorMaterial()
{
    delete shader;
}

void cErrorMaterial::addTexture(ITexture* texture, int32_t)
{
    const size_t nTexture = textures.size();
    // getNTexture reports the count in eight bits: a 256th texture would make it read 0, so the
    // list stops at 255.
    if (!KV_ASSERT(BASE, nTexture < 255))
        return;
    textures.push_back(texture);
}

ITexture* cErrorMaterial::getTexture(uint8_t index)
{
    const size_t nTexture = textures.size();
    if (!KV_ASSERT(BASE, index < nTexture))
        return nullptr;
    return textures[index];
}

void cErrorMaterial::setShader(IShader*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cErrorMaterial::setRenderState(int32_t)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

int32_t cErrorMaterial::getRenderState()
{
    return shader ? shader->getRenderState() : FLAT;
}

IBase* newErrorMaterial()
{
    return new (std::nothrow) cErrorMaterial();
}
