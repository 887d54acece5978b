#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class IMaterial;
class IShader;
class ITexture;
class cMaterialConfigResource;

// Hands out materials by name (without regard to case) and variant, counting references. It
// reads each material's ini file, gives it a material id, picks its shader variant and adds the
// scene-wide textures and defines (reflection, shadow) a game has registered. The kernel
// singleton of MATERIAL_MANAGER.
class cMaterialManager : public IBase {
public:
    // Material ids index tables of this size in the render targets.
    static constexpr int MAX_NUM_MATERIAL = 120;
    // Ids from here upward are given to materials whose file names none.
    static constexpr int FIRST_AUTOMATIC_ID = 10;
    static constexpr uint8_t NO_ID = 255;
    // Variants callers ask for; other values give ordinary materials cached under the value.
    static constexpr float VARIANT_ORDINARY = -1.0f;
    static constexpr float VARIANT_GLOW = -2.0f;
    static constexpr float VARIANT_SHADOW = -3.0f;
    static constexpr float VARIANT_DEPTH = -7.0f;
    static constexpr float VARIANT_DEPTH_STENCIL = -8.0f;
    // Fixed text buffers names pass through.
    static constexpr size_t TEXTURE_NAME_BUFFER_SIZE = 256;
    static constexpr size_t SHADER_NAME_BUFFER_SIZE = 128;

    struct tReplacement {
        std::string name;
        std::string replacement;
    };
    struct tLoadedMaterial {
        std::string name;
        float variant;
        IMaterial* material;
        cMaterialConfigResource* configResource;
        int32_t referenceCount;
    };
    struct tMaterialId {
        std::string name;
        uint8_t id;
    };

    // Names the object whose surfaces ask for materials while it lives (its file's name): a
    // material that finds no free id is said with it.
    class cRequest {
    public:
        cRequest(cMaterialManager* manager, const std::string& object);
        ~cRequest();
        cRequest(const cRequest&) = delete;
        cRequest& operator=(const cRequest&) = delete;

    private:
        cMaterialManager* manager;
        std::string previous;
    };

    cMaterialManager();
    // Materials still loaded are not deleted: their users may still draw with them.
    ~cMaterialManager() override;

    void print() override;
    void echo() override {}
    // The material of the name and variant with one more reference; NULL for a NULL name, and
    // the error material when no material can be made.
    virtual IMaterial* getMaterial(const char* name, float variant);
    // Gives back one reference; the last one releases the material, its textures and its id.
    virtual void releaseMaterial(IMaterial* material);
    // Requests for the name load the replacement instead.
    virtual void addMaterialReplacement(const char* name, const char* replacement);
    virtual void removeMaterialReplacement(const char* name);
    // NULL clears the folder: texture names are then used as they are.
    virtual void setTextureFolder(const char* folder);
    virtual void setReflectionTexture(ITexture* texture);
    // Used when no reflection texture is set; NULL clears it.
    virtual void setReflectionTextureName(const char* name);
    virtual void setShadowTexture(ITexture* texture);
    virtual void addShadowSplitTexture(ITexture* texture);
    // Added with "DYNAMIC_SHADOW" to every shadowed shader; NULL clears it.
    virtual void setShadowDefine(const char* define);
    virtual void setSecondShadowTexture(ITexture* texture);

    // Whether an entry made for the variant v serves a request for x.
    static bool variantMatches(float v, float x);

    std::vector<tReplacement> replacements;
    std::vector<tLoadedMaterial> loadedMaterials;
    std::vector<tMaterialId> materialIds;
    ITexture* reflectionTexture = nullptr;
    std::optional<std::string> reflectionTextureName;
    ITexture* shadowTexture = nullptr;
    ITexture* secondShadowTexture = nullptr;
    std::optional<std::string> textureFolder;
    std::optional<std::string> shadowDefine;
    uint8_t usedIds[MAX_NUM_MATERIAL] = {};
    std::vector<ITexture*> shadowSplitTextures;

private:
    std::string requestingObject;
    // The id remembered for the name or taken from its file, else a free one, else the last id
    // shared (said).
    uint8_t chooseMaterialId(const std::string& name, int32_t fileId);
    uint8_t shareLastId(const std::string& name);
    void addTextures(IMaterial* material, cMaterialConfigResource* config);
    IShader* chooseShader(IMaterial* material, cMaterialConfigResource* config, float variant);
};

// Factory of MATERIAL_MANAGER.
IBase* newMaterialManager();
