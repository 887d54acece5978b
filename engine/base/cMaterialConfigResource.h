#pragma once

#include "engine/kernel/IConfigResource.h"

#include <cstdint>
#include <string>
#include <vector>

// The config resource of a material file "ini/material/<name>.ini": pushes the lighting and
// effect values and the render state into its base material, and keeps the shader name, the
// texture file names with their address modes and the material id for the material manager.
// A reload of all configuration sets the values again; textures and shader stay.
// A file whose texture count lies outside 0 ... MAX_TEXTURES is refused with one error.
class cMaterialConfigResource : public IConfigResource {
public:
    // What one draw binds: the renderer's texture channels. A file that asks for more (or for
    // fewer than none) is refused whole, and the material loads as if its file had failed.
    static constexpr int32_t MAX_TEXTURES = 16;

    cMaterialConfigResource() = default;
    ~cMaterialConfigResource() override = default;

    void print() override {}
    void echo() override {}
    void load() override;
    // Takes only a material.
    void setBase(IBase* object) override;
    void addBaseNamed(const char* name, IBase* object) override;
    void removeBase(IBase*) override {}

    int32_t getNTexture() const { return nTexture; }
    const char* getShaderName() const { return shaderName.c_str(); }
    // -1 when the file gives none.
    int32_t getMaterialId() const { return materialId; }
    const char* getTextureFilename(int32_t index) const;
    int32_t getTextureAddressMode(int32_t index) const;

    // The address mode of an ini text; any other text warns and repeats.
    static int32_t addressModeOf(const char* text);

private:
    std::string shaderName;
    int32_t nTexture = 0;
    std::vector<std::string> textureFilenames;
    std::vector<int32_t> textureAddressModes;
    int32_t materialId = -1;
};
