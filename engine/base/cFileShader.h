#pragma once

#include "engine/base/IRenderResource.h"
#include "engine/base/IShader.h"

#include <optional>
#include <string>

// A shader read from the file "<name>.shader". Only the shader manager makes them; the file is
// read by preload, never by the constructor.
class cFileShader : public IShader, public IRenderResource {
public:
    // The name went through a buffer of this size: at most 127 characters are kept.
    static constexpr size_t NAME_BUFFER_SIZE = 128;

    // The path without the ".shader" ending; FLAT until the manager chooses a render state.
    explicit cFileShader(const char* path);
    ~cFileShader() override;

    void print() override;
    void echo() override {}
    void preload() override;
    // Adds the define unless the shader has it already.
    void addDefine(const char* define) override;
    const char* const* getDefines() override { return defines.data(); }
    uint8_t getNumDefines() override { return defines.count(); }
    const char* getSource() override { return source ? source->c_str() : nullptr; }
    int32_t getRenderState() override { return renderState; }
    // A failed compile: the renderer's message, then the compiler's error text.
    void setRenderDebugMessage(const char* text) override;

    void setRenderState(int32_t state) { renderState = state; }
    // Makes this object the shader of another file, as new: materials that hold it draw with
    // the new one. The renderer's objects for the old one must have been dropped.
    void redefine(const char* path);
    const std::string& getName() const { return name; }

private:
    std::string name;
    int32_t renderState;
    // Empty until a file was read.
    std::optional<std::string> source;
    cShaderDefineList defines;
};
