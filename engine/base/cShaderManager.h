#pragma once

#include "engine/kernel/IBase.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class IShader;

// Makes the file shaders and keeps them: one shared shader per exact name, made from
// "<folder>/<name>.shader". Materials add their defines to these shared objects, so every
// material with the same shader name compiles with them. The kernel singleton of SHADER_MANAGER.
class cShaderManager : public IBase {
public:
    struct tShaderEntry {
        std::string name;
        IShader* shader;
    };
    // "<folder>/<name>" went through a buffer of this size.
    static constexpr size_t PATH_BUFFER_SIZE = 260;

    cShaderManager();
    // Removes every cached shader.
    ~cShaderManager() override;

    void print() override {}
    void echo() override {}
    // The cached shader of exactly this name, or a new one with the render state its name
    // suggests; not loaded, and without global defines.
    virtual IShader* getShader(const char* name);
    // The file "<folder>/<name>" whole, in a new buffer that the caller frees with std::free;
    // not zero-terminated. NULL with size 0 when it does not open.
    virtual char* readShaderFile(const char* name, size_t& size);
    virtual void removeShaderByName(const char* name);
    // A shader of the file under the name, with the global defines and then the listed ones
    // (NULL-terminated; NULL for none). A render state of 255 keeps the shader's own. A shader
    // already cached under the name is deleted and replaced in its entry.
    virtual void createShader(const char* name, const char* fileName, const char* const* defines,
                              uint8_t renderState);
    // NULL clears the folder: names are then used as they are.
    virtual void setShaderFolder(const char* folder);
    // Added to the shaders createShader makes from now on.
    virtual void addGlobalShaderDefine(const char* define);

    // Takes the shader out of the cache (the last entry moves into its place) and deletes it.
    void removeShader(IShader* shader);

    // The render state a shader of this name starts with.
    static int32_t renderStateForName(const char* name);

    std::optional<std::string> shaderFolder;
    std::vector<tShaderEntry> entries;
    std::vector<std::string> globalDefines;

private:
    // "<folder>/<name>", or the name alone without a folder.
    std::string pathOf(const char* name) const;
    // The same, cut to PATH_BUFFER_SIZE - 1 characters (reported).
    std::string boundedPathOf(const char* name) const;
};

// Factory of SHADER_MANAGER.
IBase* newShaderManager();
