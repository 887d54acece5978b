#pragma once

#include "engine/base/IRenderResource.h"
#include "engine/base/IShader.h"

#include <string>

// The error material's shader: its source is built into the program, so it draws even when no
// shader file can be read. It transforms by matWorld, matView and matProj and samples "tex0".
class cErrorShader : public IShader, public IRenderResource {
public:
    static const char* const SOURCE;

    cErrorShader();
    ~cErrorShader() override;

    void print() override {}
    void echo() override {}
    // The source is there from the start: only marks the shader loaded.
    void preload() override { stateFlags |= RESOURCE_LOADED; }
    // Appends without looking for an equal define.
    void addDefine(const char* define) override { defines.add(define); }
    const char* const* getDefines() override { return defines.data(); }
    uint8_t getNumDefines() override { return defines.count(); }
    const char* getSource() override { return source.c_str(); }
    int32_t getRenderState() override { return renderState; }
    void setRenderDebugMessage(const char*) override {}

private:
    int32_t renderState;
    cShaderDefineList defines;
    std::string source;
};
