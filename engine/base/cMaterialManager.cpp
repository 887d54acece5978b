/*
 * Hands out reference-counted materials by name and variant, building each from its ini file on
 * first request. getMaterial applies name replacements, looks for a loaded entry, and otherwise
 * loads the config into a new material, picks an id, adds the file's textures and chooses the
 * shader. The scene's reflection and shadow settings are read while the shader is chosen, so they
 * must be set before the materials that need them are requested. releaseMaterial undoes this when
 * the last reference goes, giving back the id, the config and the loader's textures.
 */
#include "engine/base/cMaterialManager.h"

#include "engine/base/IMaterial.h"
#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/IShader.h"
#include "engine/base/ITexture.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cMaterial.h"
#include "engine/base/cMaterialConfigResource.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cTextureLoader.h"
#include "engine/base/tRenderState.h"
#include "engine/base/textBuffer.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <utility>

namespace {

bool sameTextIgnoringCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    // The casts matter: std::tolower is undefined for negative values, which a plain char can
    // hold.
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

// Null without a kernel, so callers check the result before they use it.
template <class T> T* singleton(ClassID id)
{
    return gKernel ? gKernel->getInstance<T>(id) : nullptr;
}

} // namespace

cMaterialManager::cMaterialManager() : textureFolder("textures")
{
    classId = ClassID::MATERIAL_MANAGER;
}

cMaterialManager::~cMaterialManager() = default;

void cMaterialManager::print()
{
    LOG_PRINT(BASE, "[ Loaded materials and reference counts ]");
    for (const tLoadedMaterial& entry : loadedMaterials)
        LOG_PRINT(BASE, "%d - %s", entry.referenceCount, entry.name.c_str());
    LOG_PRINT(BASE, "--------------------");
}

// Equal variants match, and the ordinary one also matches any variant above it, in either
// direction. Two different variants above the ordinary one do not match each other, so which entry
// is shared depends on what was loaded first. Variants below the ordinary one match only
// themselves.
bool cMaterialManager::variantMatches(float v, float x)
{
    return v == x || (v == VARIANT_ORDINARY && x >= VARIANT_ORDINARY) ||
           (x == VARIANT_ORDINARY && v >= VARIANT_ORDINARY);
}

IMaterial* cMaterialManager::getMaterial(const char* requestedName, float variant)
{
    if (!KV_ASSERT(BASE, requestedName != NULL))
        return nullptr;
    std::string name = requestedName;
    // Replacements are not chained: with A replaced by B and B by C, a request for A loads B.
    for (const tReplacement& replacement : replacements) {
        if (sameTextIgnoringCase(replacement.name, requestedName)) {
            name = replacement.replacement;
            break;
        }
    }

    // A hit costs no file access and returns the same pointer as before, so each successful
    // getMaterial needs its own releaseMaterial.
    for (tLoadedMaterial& entry : loadedMaterials) {
        if (sameTextIgnoringCase(entry.name, name.c_str()) && variantMatches(entry.variant, variant)) {
            entry.referenceCount++;
            return entry.material;
        }
    }

    auto* material = gKernel ? static_cast<IMaterial*>(gKernel->get(ClassID::MATERIAL)) : nullptr;
    auto* loader = singleton<cConfigLoader>(ClassID::CONFIG_LOADER);
    const std::string path = "ini/material/" + name + ".ini";
    IConfigResource* resource = material && loader ? loader->load(path.c_str()) : nullptr;
    auto* config = dynamic_cast<cMaterialConfigResource*>(resource);
    if (!config) {
        // Nothing to describe the material with: the error material draws in its place.
        LOG_ERR(BASE, "Failed to load material <%s>!", name.c_str());
        // The resource is not null here when the loader returned one of another type. Deleting a
        // null pointer does nothing, so both cases share this path.
        delete resource;
        delete material;
        // The error material gets no entry in loadedMaterials, so releaseMaterial would not find
        // it and would only warn. Nothing is remembered about the failure either: the next request
        // tries the file again.
        return singleton<IMaterial>(ClassID::ERROR_MATERIAL);
    }
    // The base has to be set before load, which writes the values straight into it and otherwise
    // only reads them.
    config->setBase(material);
    config->load();
    // The entry goes in before the id is chosen, because shareLastId counts the entries of this
    // name and expects the new one among them. Its count stays 0 until the material is complete.
    loadedMaterials.push_back({name, variant, material, config, 0});
    const size_t entryIndex = loadedMaterials.size() - 1;

    const uint8_t id = chooseMaterialId(name, config->getMaterialId());
    // The id setter exists on cMaterial alone; another implementation of IMaterial keeps the id it
    // has.
    if (auto* ownMaterial = dynamic_cast<cMaterial*>(material))
        ownMaterial->setMaterialId(id);

    // The file's textures come first so that they keep the indices of the ini file; chooseShader
    // appends the reflection and shadow textures behind them.
    addTextures(material, config);
    material->setShader(chooseShader(material, config, variant));
    loadedMaterials[entryIndex].referenceCount++;
    return material;
}

// An id given by the file wins, then the one the name already has, then the lowest free automatic
// one, and at last the shared one. Ids are kept per name, so variants of a material normally share
// one.
uint8_t cMaterialManager::chooseMaterialId(const std::string& name, int32_t fileId)
{
    tMaterialId* known = nullptr;
    for (tMaterialId& entry : materialIds) {
        if (sameTextIgnoringCase(entry.name, name.c_str())) {
            known = &entry;
            break;
        }
    }
    uint8_t id = known ? known->id : NO_ID;

    // Files may give ids up to 254, but only ids below MAX_NUM_MATERIAL index the tables.
    if (fileId >= MAX_NUM_MATERIAL && fileId < NO_ID) {
        LOG_ERR(BASE, "materialID %d of <%s> is not below %d: ignored!", fileId, name.c_str(), MAX_NUM_MATERIAL);
        fileId = -1;
    }
    if (fileId >= 0 && fileId < MAX_NUM_MATERIAL && fileId != id) {
        usedIds[fileId] = 1;
        if (known)
            known->id = static_cast<uint8_t>(fileId);
        else
            materialIds.push_back({name, static_cast<uint8_t>(fileId)});
        id = static_cast<uint8_t>(fileId);
    }

    if (id == NO_ID) {
        // Automatic ids start at FIRST_AUTOMATIC_ID; lower ones are handed out only when a file
        // asks for them.
        for (int candidate = FIRST_AUTOMATIC_ID; candidate < MAX_NUM_MATERIAL; ++candidate) {
            if (!usedIds[candidate]) {
                usedIds[candidate] = 1;
                materialIds.push_back({name, static_cast<uint8_t>(candidate)});
                id = static_cast<uint8_t>(candidate);
                break;
            }
        }
        if (id == NO_ID)
            id = shareLastId(name);
    }
    return id;
}

uint8_t cMaterialManager::shareLastId(const std::string& name)
{
    // Render targets sort what they draw by material id; a material past the tables is sorted
    // with the last id's, drawn with its own textures and shader all the same. Said once for the
    // name: its other variants come here as well.
    const auto sameName = [&name](const tLoadedMaterial& entry) {
        return sameTextIgnoringCase(entry.name, name.c_str());
    };
    // The entry being built is already counted, so a count of 1 means that this is the first of
    // its name and the warning is due.
    if (std::count_if(loadedMaterials.begin(), loadedMaterials.end(), sameName) < 2) {
        constexpr int nIds = MAX_NUM_MATERIAL - FIRST_AUTOMATIC_ID;
        if (!requestingObject.empty())
            LOG_WRN(BASE,
                    "Object <%s>: its material <%s> shares the last material id, as all %d are taken by the "
                    "materials loaded. The object shows as any other.",
                    requestingObject.c_str(), name.c_str(), nIds);
        else
            LOG_WRN(BASE, "Material <%s> shares the last material id, as all %d are taken by the materials loaded.",
                    name.c_str(), nIds);
    }
    // Neither usedIds nor materialIds records the sharing, so a later variant of the name searches
    // for a free id again.
    return static_cast<uint8_t>(MAX_NUM_MATERIAL - 1);
}

// While the request object lives, warnings name the given object. The former name is kept and put
// back by the destructor, so requests can nest as long as they end in reverse order. A null
// manager makes both ends do nothing.
cMaterialManager::cRequest::cRequest(cMaterialManager* manager, const std::string& object) : manager(manager)
{
    if (manager)
        previous = std::exchange(manager->requestingObject, object);
}

cMaterialManager::cRequest::~cRequest()
{
    if (manager)
        manager->requestingObject = std::move(previous);
}

void cMaterialManager::addTextures(IMaterial* material, cMaterialConfigResource* config)
{
    auto* textureLoader = singleton<cTextureLoader>(ClassID::TEXTURE_LOADER);
    // A material without textures needs no loader, so a missing one is reported only when there is
    // something to load.
    if (config->getNTexture() > 0 && !KV_ASSERT(BASE, textureLoader != NULL))
        return;
    for (int32_t i = 0; i < config->getNTexture(); ++i) {
        char textureName[TEXTURE_NAME_BUFFER_SIZE];
        trim(config->getTextureFilename(i), textureName, sizeof(textureName));
        // With the folder "textures" the name "wall.dds" becomes "textures/wall.dds"; with no
        // folder set the name is the whole path.
        const std::string path = textureFolder ? *textureFolder + "/" + textureName : std::string(textureName);
        material->addTexture(textureLoader->getTexture(path.c_str()), config->getTextureAddressMode(i));
    }
}

// Shadow and depth variants return early with a reduced shader and get none of the textures,
// defines or render states below. The other variants use the file's shader, whose name decides
// through its parts what is added.
IShader* cMaterialManager::chooseShader(IMaterial* material, cMaterialConfigResource* config, float variant)
{
    auto* shaderManager = singleton<cShaderManager>(ClassID::SHADER_MANAGER);
    if (!KV_ASSERT(BASE, shaderManager != NULL))
        return nullptr;
    char trimmed[SHADER_NAME_BUFFER_SIZE];
    trim(config->getShaderName(), trimmed, sizeof(trimmed));

    const char* suffix = variant == VARIANT_SHADOW          ? "_shadow"
                         : variant == VARIANT_DEPTH         ? "_depth"
                         : variant == VARIANT_DEPTH_STENCIL ? "_depth_stencil"
                                                            : nullptr;
    if (suffix) {
        // Keeps the part before the first underscore: "complex_noshadow_alphablend" in the shadow
        // variant becomes "complex_shadow_alphablend". The alpha blend part is cut off here, which
        // is why it is looked up in the full name and put back.
        std::string name(trimmed, std::strcspn(trimmed, "_"));
        name += suffix;
        if (contains(config->getShaderName(), "_alphablend"))
            name += "_alphablend";
        fitToBuffer(name, SHADER_NAME_BUFFER_SIZE);
        return shaderManager->getShader(name.c_str());
    }

    IShader* shader = shaderManager->getShader(trimmed);
    // These override a render state from the ini file, and a name with both parts ends as
    // ALPHA_BLEND, which is set last.
    if (contains(trimmed, "_alphatest"))
        material->setRenderState(ALPHA_TEST);
    if (contains(trimmed, "_alphablend"))
        material->setRenderState(ALPHA_BLEND);
    if (contains(trimmed, "_reflection")) {
        // A texture set directly wins over a texture name. One loaded by name comes from the
        // loader, so releaseMaterial gives it back, while the direct one stays with its owner. The
        // name is used as it is, without the texture folder.
        if (reflectionTexture) {
            if (shader)
                shader->addDefine("REFLECTION");
            material->addTexture(reflectionTexture, IMaterial::ADDRESS_REPEAT);
        } else if (reflectionTextureName) {
            if (shader)
                shader->addDefine("REFLECTION");
            if (auto* textureLoader = singleton<cTextureLoader>(ClassID::TEXTURE_LOADER))
                material->addTexture(textureLoader->getTexture(reflectionTextureName->c_str()),
                                     IMaterial::ADDRESS_REPEAT);
        }
    }
    if (!contains(trimmed, "_noshadow") && !contains(trimmed, "flatdisplay_")) {
        // Defines and textures are independent: without a shadow define the shadow textures are
        // still added. Their order is shadow, splits, second shadow, and it fixes the indices they
        // get in the material.
        if (shadowDefine && shader) {
            shader->addDefine(shadowDefine->c_str());
            shader->addDefine("DYNAMIC_SHADOW");
        }
        if (shadowTexture)
            material->addTexture(shadowTexture, IMaterial::ADDRESS_REPEAT);
        for (ITexture* split : shadowSplitTextures)
            material->addTexture(split, IMaterial::ADDRESS_REPEAT);
        if (secondShadowTexture)
            material->addTexture(secondShadowTexture, IMaterial::ADDRESS_REPEAT);
    }
    // The glow variant goes through all the steps above and differs only in this define.
    if (variant == VARIANT_GLOW && shader)
        shader->addDefine("GLOW");
    return shader;
}

// Drops one reference and takes the material apart when none is left. The pointer must not be used
// after that, but the caller cannot tell from the call whether it was the last.
void cMaterialManager::releaseMaterial(IMaterial* material)
{
    if (!KV_ASSERT(BASE, material != NULL))
        return;
    size_t i = 0;
    while (i < loadedMaterials.size() && loadedMaterials[i].material != material)
        ++i;
    if (i == loadedMaterials.size()) {
        LOG_WRN(BASE, "Material not found in materialManager!");
        return;
    }
    if (!KV_ASSERT(BASE, loadedMaterials[i].referenceCount > 0))
        return;
    if (--loadedMaterials[i].referenceCount > 0)
        return;

    // The name's id goes with this material, even while other variants of the name live on. An
    // id the material only shares, or one its name gave up already, belongs to another.
    const uint8_t id = material->getMaterialId();
    for (size_t k = 0; k < materialIds.size(); ++k) {
        if (materialIds[k].id == id && sameTextIgnoringCase(materialIds[k].name, loadedMaterials[i].name.c_str())) {
            usedIds[id] = 0;
            // The test avoids moving the last entry onto itself.
            if (k + 1 < materialIds.size())
                materialIds[k] = std::move(materialIds.back());
            materialIds.pop_back();
            break;
        }
    }

    // The config holds the material as its base, so it goes while the material still exists.
    delete loadedMaterials[i].configResource;
    // Unbinding takes the material with its textures, so it has to come before they are released
    // and the material is deleted.
    unBindMaterialResources(material, getRenderResourceBinder());
    if (auto* textureLoader = singleton<cTextureLoader>(ClassID::TEXTURE_LOADER)) {
        for (uint8_t t = 0; t < material->getNTexture(); ++t) {
            ITexture* texture = material->getTexture(t);
            // Render-target textures belong to their targets, and the scene's shadow and
            // reflection textures to whoever set them; neither came from the loader.
            const bool sceneTexture = texture == reflectionTexture || texture == shadowTexture ||
                                      texture == secondShadowTexture ||
                                      std::find(shadowSplitTextures.begin(), shadowSplitTextures.end(), texture) !=
                                          shadowSplitTextures.end();
            if (texture && texture->getFormat() != ITexture::RENDER_TARGET && !sceneTexture)
                textureLoader->releaseTexture(texture);
        }
    }
    delete material;
    // The last entry fills the gap, so no index into loadedMaterials may be kept across a release.
    if (i + 1 < loadedMaterials.size())
        loadedMaterials[i] = std::move(loadedMaterials.back());
    loadedMaterials.pop_back();
}

// Affects later getMaterial calls only; materials already handed out stay as they are. A name has
// one replacement at most, ignoring case, and adding it again overwrites the former.
void cMaterialManager::addMaterialReplacement(const char* name, const char* replacement)
{
    if (!KV_ASSERT(BASE, name != NULL) || !KV_ASSERT(BASE, replacement != NULL))
        return;
    for (tReplacement& entry : replacements) {
        if (sameTextIgnoringCase(entry.name, name)) {
            entry.replacement = replacement;
            return;
        }
    }
    replacements.push_back({name, replacement});
}

// A null or unknown name is ignored without a message.
void cMaterialManager::removeMaterialReplacement(const char* name)
{
    if (!name)
        return;
    for (size_t i = 0; i < replacements.size(); ++i) {
        if (sameTextIgnoringCase(replacements[i].name, name)) {
            if (i + 1 < replacements.size())
                replacements[i] = std::move(replacements.back());
            replacements.pop_back();
            return;
        }
    }
}

namespace {

// Null clears the setting, while an empty text counts as set. For the texture folder the
// difference shows: null leaves "wall.dds", an empty folder gives "/wall.dds".
void setOptionalText(std::optional<std::string>& target, const char* text)
{
    if (text)
        target = std::string(text);
    else
        target.reset();
}

} // namespace

void cMaterialManager::setTextureFolder(const char* folder)
{
    setOptionalText(textureFolder, folder);
}

// The texture is borrowed and must outlive the materials that use it. Materials built earlier do
// not receive it.
void cMaterialManager::setReflectionTexture(ITexture* texture)
{
    reflectionTexture = texture;
}

void cMaterialManager::setReflectionTextureName(const char* name)
{
    setOptionalText(reflectionTextureName, name);
}

void cMaterialManager::setShadowTexture(ITexture* texture)
{
    shadowTexture = texture;
}

// Splits are added to materials in the order of these calls, and the same texture given twice is
// added twice.
void cMaterialManager::addShadowSplitTexture(ITexture* texture)
{
    // The count is one byte.
    const size_t nShadowSplitTexture = shadowSplitTextures.size();
    if (!KV_ASSERT(BASE, nShadowSplitTexture < 255))
        return;
    shadowSplitTextures.push_back(texture);
}

// Null switches off both this define and DYNAMIC_SHADOW for shaders chosen afterwards.
void cMaterialManager::setShadowDefine(const char* define)
{
    setOptionalText(shadowDefine, define);
}

void cMaterialManager::setSecondShadowTexture(ITexture* texture)
{
    secondShadowTexture = texture;
}

// With std::nothrow a failed allocation gives null instead of an exception, and the caller owns
// the result.
IBase* newMaterialManager()
{
    return new (std::nothrow) cMaterialManager();
}
