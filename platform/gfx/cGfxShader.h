#pragma once

#include "platform/gfx/cGfxObject.h"

#include <memory>
#include <string>

namespace platform {

class cGfxConstantTable;
class cGfxShaderCode;
class cGfxVertexShader;
class cGfxPixelShader;
struct tShaderStage;

// A stage made from compiled code. Its constants are the values held by the code's constant
// table. The GL program of a pair of stages is linked by the device when the pair first draws;
// the vertex stage's GL shader, shared by its programs, is compiled then too.
class cGfxShader : public cGfxResource {
public:
    const tShaderStage& getStage() const { return *stage; }
    cGfxConstantTable* getConstantTable() const { return table; }
    // Unique over the process, so a pair names its program.
    uint32_t getId() const { return id; }
    void releaseGL() override;

protected:
    cGfxShader(cGfxDevice* device, const cGfxShaderCode& code);
    ~cGfxShader() override;

    std::shared_ptr<const tShaderStage> stage;
    cGfxConstantTable* table;
    uint32_t id;
    mutable uint32_t glShader = 0;
    mutable bool compileFailed = false;

    friend uint32_t linkShaderProgram(const cGfxVertexShader& vertex, const cGfxPixelShader& pixel, bool alphaTest,
                                      bool halfPixelInViewport, std::string& log);
};

class cGfxVertexShader final : public cGfxShader {
public:
    // NULL when the code is not a vertex stage.
    static cGfxVertexShader* create(cGfxDevice* device, const cGfxShaderCode& code);

private:
    using cGfxShader::cGfxShader;
};

class cGfxPixelShader final : public cGfxShader {
public:
    static cGfxPixelShader* create(cGfxDevice* device, const cGfxShaderCode& code);

private:
    using cGfxShader::cGfxShader;
};

// The GL program of a pair, its blocks and samplers bound; 0 when linking fails (log says why).
// With alphaTest the pixel stage ends with the alpha test; without, it has no discard at all,
// which lets a software rasterizer test depth before shading and take its faster paths.
// With halfPixelInViewport the vertex stage leaves the half-pixel offset to the viewport's
// origin (see cGfxDevice::halfPixelInViewport); the device keeps to one choice.
uint32_t linkShaderProgram(const cGfxVertexShader& vertex, const cGfxPixelShader& pixel, bool alphaTest,
                           bool halfPixelInViewport, std::string& log);

// A GL program of two GLSL stages of the layer's own; 0 when either does not compile or they do
// not link (log says why).
uint32_t linkGLProgram(const char* vertexText, const char* fragmentText, std::string& log);

// What the device sets in every program besides the stages' own constants: the half-pixel
// offset (x, y in clip units per pixel; 0 where the viewport holds it) and the constant depth
// bias (z) of the vertex stage, the alpha test (enabled, compare function, reference) of the
// pixel stage, and each stage's globals when they are a plain array.
constexpr const char* POSITION_FIXUP_UNIFORM = "kv_posFixup";
constexpr const char* ALPHA_TEST_UNIFORM = "kv_alphaTest";
constexpr const char* VERTEX_GLOBALS_UNIFORM = "kv_VSGlobals";
constexpr const char* PIXEL_GLOBALS_UNIFORM = "kv_PSGlobals";

// Uniform block bindings the programs use.
constexpr uint32_t VERTEX_CONSTANTS_BINDING = 0;
constexpr uint32_t PIXEL_CONSTANTS_BINDING = 1;

} // namespace platform
