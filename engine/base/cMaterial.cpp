/*
 * Keeps textures and their address modes in two parallel arrays, checks the one-byte indices into
 * them, and settles the render state between the material and its shader.
 */
#include "engine/base/cMaterial.h"

#include "engine/base/IShader.h"
#include "engine/base/ITexture.h"
#include "engine/kernel/ILog.h"

void cMaterial::print()
{
    LOG_PRINT(BASE, "%d textures ", static_cast<int>(textures.size()));
    for (ITexture* texture : textures)
        if (texture)
            texture->print();
}

void cMaterial::addTexture(ITexture* texture, int32_t addressMode)
{
    // The count and the indices are one byte: a 256th texture could never be reached.
    const size_t nTexture = textures.size();
    if (!KV_ASSERT(BASE, nTexture < 255))
        return;
    // Both arrays grow together, null textures included, so one index finds a texture and its
    // mode.
    textures.push_back(texture);
    addressModes.push_back(addressMode);
}

int32_t cMaterial::getTextureAddressMode(uint8_t index)
{
    const size_t nTexture = textures.size();
    if (!KV_ASSERT(BASE, index < nTexture))
        return ADDRESS_REPEAT;
    return addressModes[index];
}

ITexture* cMaterial::getTexture(uint8_t index)
{
    const size_t nTexture = textures.size();
    if (!KV_ASSERT(BASE, index < nTexture))
        return nullptr;
    return textures[index];
}

int32_t cMaterial::getRenderState()
{
    // NUM_RENDERSTATES marks a material without a state of its own; any other value wins over the
    // shader's.
    if (renderState != NUM_RENDERSTATES)
        return renderState;
    return shader ? shader->getRenderState() : 0;
}
