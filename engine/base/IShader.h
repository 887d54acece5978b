#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <string>
#include <vector>

// The HLSL source of one effect, the preprocessor defines it is compiled with, and the render
// state a material takes from it by default. The renderer compiles the source twice, with
// "VERTEX_SHADER" and with "PIXEL_SHADER", entry point "main". Every shader is also a render
// resource and is listed in the kernel's shader-file list while it exists.
class IShader : public IBase {
public:
    // A shader holds at most this many defines: the count is one byte.
    static constexpr int MAX_DEFINES = 255;

    IShader() { classId = ClassID::SHADER; }

    // Makes the source text available and marks the shader loaded.
    virtual void preload() = 0;
    virtual void addDefine(const char* define) = 0;
    virtual const char* const* getDefines() = 0;
    virtual uint8_t getNumDefines() = 0;
    // The zero-terminated source, or NULL while there is none.
    virtual const char* getSource() = 0;
    // A tRenderState number.
    virtual int32_t getRenderState() = 0;
};

// The define texts of a shader, with the pointer array getDefines hands out.
class cShaderDefineList {
public:
    // Appends a copy; refuses a 256th define (the count is one byte) with an assertion.
    bool add(const char* define);
    bool contains(const char* define) const;
    const char* const* data() const { return pointers.data(); }
    uint8_t count() const { return static_cast<uint8_t>(texts.size()); }

private:
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
};

// Reads every listed shader again: marks it not loaded and preloads it.
void reloadShaderFiles();
