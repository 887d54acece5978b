#include "engine/base/cMaterialConfigResource.h"

#include "engine/base/IMaterial.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/tRenderState.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kvRandom.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// "normalmapTile", spread at random over whole hundredths in [-t, t) with t the tolerance
// percentage of the tile.
float readNormalMapTile(cConfigReader* reader)
{
    float tile = reader->getFloat("normalmapTile", 2.8f);
    const int percentage = reader->getInt("normalmapTileTolerancePercentage", 0);
    if (percentage != 0) {
        const float t = percentage * 0.01f * tile;
        const float spread = t * 200.0f;
        // A tolerance below half a hundredth leaves no range to draw from (and a tile that is
        // not a number none at all): no spread. Beyond the generator's range the bound changes
        // nothing, so it is capped before it becomes an integer.
        if (std::fabs(spread) >= 1.0f) {
            const int range = static_cast<int>(std::fmax(std::fmin(spread, 1e9f), -1e9f));
            tile = (kvRand() % range) * 0.01f - t + tile;
        }
    }
    return tile;
}

} // namespace

void cMaterialConfigResource::load()
{
    shaderName.clear();
    textureFilenames.clear();
    textureAddressModes.clear();
    nTexture = 0;

    auto* configReader = gKernel ? gKernel->create<cConfigReader>(ClassID::CONFIG_READER) : nullptr;
    if (!KV_ASSERT(BASE, configReader != NULL))
        return;
    configReader->load(filename, false);
    // The count comes from a file: a count no draw could bind (or a negative one) would be
    // asserted at every draw. Refused once, here; the material goes on as one whose file failed,
    // from a reader that answers every default.
    const int32_t count = configReader->getInt("nTexture", 0);
    if (count < 0 || count > MAX_TEXTURES) {
        LOG_ERR(BASE, "Invalid nTexture %d in <%s>: at most %d textures, the material is not loaded!", count,
                filename ? filename : "", MAX_TEXTURES);
        releaseObject(configReader);
        configReader = gKernel->create<cConfigReader>(ClassID::CONFIG_READER);
        if (!configReader)
            return;
    }

    // Read in this order whatever the base: the reader answers defaults for missing keys.
    struct tFloatKey {
        const char* key;
        float defaultValue;
        void (IMaterial::*set)(float);
    };
    static const tFloatKey FLOAT_KEYS[] = {
        {"diffuse_r", 1.0f, &IMaterial::setDiffuseR},
        {"diffuse_g", 1.0f, &IMaterial::setDiffuseG},
        {"diffuse_b", 1.0f, &IMaterial::setDiffuseB},
        {"specular_r", 1.0f, &IMaterial::setSpecularR},
        {"specular_g", 1.0f, &IMaterial::setSpecularG},
        {"specular_b", 1.0f, &IMaterial::setSpecularB},
        {"hardness", 128.0f, &IMaterial::setHardness},
        {"reflection", 1.0f, &IMaterial::setReflection},
        {"reflectionFactor", 1.0f, &IMaterial::setReflectionFactor},
        {"detail_map_scale_x", 24.0f, &IMaterial::setDetailMapScaleX},
        {"detail_map_scale_y", 24.0f, &IMaterial::setDetailMapScaleY},
        {"rim_strength", 0.1f, &IMaterial::setRimStrength},
        {"rim_specular", 0.8f, &IMaterial::setRimSpecular},
        {"vertexcolor_blend", 1.0f, &IMaterial::setVertexColorBlend},
        {"specularGlow_factor", 1.0f, &IMaterial::setSpecularGlowFactor},
        {"rim_reflection", 0.1f, &IMaterial::setRimReflection},
        {"depthBiasSlopeScaled", 0.0f, &IMaterial::setDepthBiasSlopeScaled},
        {"depthBias", 0.0f, &IMaterial::setDepthBias},
    };
    auto* material = static_cast<IMaterial*>(base);
    for (const tFloatKey& key : FLOAT_KEYS) {
        const float value = configReader->getFloat(key.key, key.defaultValue);
        if (material)
            (material->*key.set)(value);
    }

    materialId = configReader->getInt("materialID", -1);

    const float tile = readNormalMapTile(configReader);
    if (material)
        material->setNormalMapTile(tile);

    shaderName = configReader->getText("shader", "complex");

    const std::string renderState = configReader->getText("renderState", "NUM_RENDERSTATES");
    for (const tRenderStateName& state : RENDER_STATE_NAMES) {
        if (renderState == state.name) {
            if (material)
                material->setRenderState(state.value);
            break;
        }
    }

    nTexture = configReader->getInt("nTexture", 0);
    for (int32_t i = 0; i < nTexture; ++i) {
        const std::string filenameKey = "texture_" + std::to_string(i) + "_filename";
        const std::string addressModeKey = "texture_" + std::to_string(i) + "_addressmode";
        textureFilenames.push_back(configReader->getText(filenameKey.c_str(), ""));
        const std::string addressMode = configReader->getText(addressModeKey.c_str(), "repeat");
        textureAddressModes.push_back(addressModeOf(addressMode.c_str()));
    }

    releaseObject(configReader);
}

int32_t cMaterialConfigResource::addressModeOf(const char* text)
{
    if (std::strcmp(text, "repeat") == 0)
        return IMaterial::ADDRESS_REPEAT;
    if (std::strcmp(text, "clamp") == 0)
        return IMaterial::ADDRESS_CLAMP;
    if (std::strcmp(text, "mirror") == 0)
        return IMaterial::ADDRESS_MIRROR;
    LOG_WRN(BASE, "Unsupported texture address mode: ");
    return IMaterial::ADDRESS_REPEAT;
}

void cMaterialConfigResource::setBase(IBase* object)
{
    // Anything else would be written through as a material.
    if (!object || object->classId != ClassID::MATERIAL) {
        LOG_ASSERT_TEXT(BASE, "base->classId == ClassID::MATERIAL");
        return;
    }
    base = object;
}

void cMaterialConfigResource::addBaseNamed(const char*, IBase*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

const char* cMaterialConfigResource::getTextureFilename(int32_t index) const
{
    if (!KV_ASSERT(BASE, index < nTexture) || index < 0)
        return nullptr;
    return textureFilenames[index].c_str();
}

int32_t cMaterialConfigResource::getTextureAddressMode(int32_t index) const
{
    if (!KV_ASSERT(BASE, index < nTexture) || index < 0)
        return IMaterial::ADDRESS_REPEAT;
    return textureAddressModes[index];
}
