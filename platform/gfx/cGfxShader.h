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
// table. A vertex stage compiles its GL shader at once; the GL program of a pair of stages is
// linked by the device when the pair first draws.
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
    uint32_t glShader = 0;

    friend uint32_t linkShaderProgram(const cGfxVertexShader& vertex, const cGfxPixelShader& pixel, std::string& log);
};

class cGfxVertexShader final : public cGfxShader {
public:
    // NULL when the code is not a vertex stage or GL does not compile it (log says why).
    static cGfxVertexShader* create(cGfxDevice* device, const cGfxShaderCode& code, std::string& log);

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
uint32_t linkShaderProgram(const cGfxVertexShader& vertex, const cGfxPixelShader& pixel, std::string& log);

// The block both stages of every program declare, filled by the device: the half-pixel offset
// (x, y in clip units per pixel) and the constant depth bias (z), the alpha test (enabled,
// compare function, reference).
extern const char* const FIXUP_BLOCK_GLSL;

// Uniform block bindings the programs use.
constexpr uint32_t VERTEX_CONSTANTS_BINDING = 0;
constexpr uint32_t PIXEL_CONSTANTS_BINDING = 1;
constexpr uint32_t FIXUP_BINDING = 2;

} // namespace platform
