#pragma once

// The HLSL compiler of the layer, in place of D3DX's: one stage of a Direct3D 9 HLSL text is
// compiled (glslang, DX9-compatible mode) to SPIR-V and cross-compiled (SPIRV-Cross) to
// GLSL 3.30, with the constant table the renderer looks its constants up in.
//
// How the GLSL is laid out, so that stages compiled apart link together and behave as they
// did on Direct3D:
// - the globals of a stage are held by that stage's constant table in the std140 layout
//   (matrices written as D3DX writes them): the vertex stage's in the uniform block
//   "kv_VSGlobals", the pixel stage's in the plain uniform array "vec4 kv_PSGlobals[n]" of the
//   same bytes, so that no block the pixel stage reads is bound again with every draw (a software
//   rasterizer would take up its whole pixel state again each time); a pixel stage with integer,
//   boolean or structure globals, which cannot share one array, keeps the block "kv_PSGlobals";
//   a structure, or an array of them, is one constant per member of each element, named as
//   D3DX names them ("lights[1].color");
// - samplers are named "kv_s_<name>" and bound to the sampler index the table answers;
// - vertex inputs sit at fixed locations by semantic (the vertex declarations use the same
//   table), varyings are named "kv_v_<SEMANTIC><n>" on both sides, pixel outputs are
//   "kv_target<n>" at location n;
// - the stage's own main is renamed kv_main; the main the device adds when it links a program
//   adds what GL lacks: the depth bias and, where the viewport cannot take it, the half-pixel
//   offset of Direct3D 9's rasterisation (vertex stage, uniform "kv_posFixup"), alpha test
//   (pixel stage, uniform "kv_alphaTest") and VPOS, with values the device sets.

#include "platform/gfx/cGfxBlob.h"
#include "platform/gfx/gfxTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class cGfxConstantTable;
class cGfxDevice;

struct tShaderConstant {
    enum tBaseType : uint8_t { FLOAT, INT, UINT, BOOL };
    std::string name;
    uint32_t nameId = 0;      // the handle of the name (see cGfxConstantTable)
    uint32_t offset = 0;      // byte offset in the stage's block
    tBaseType baseType = FLOAT;
    uint8_t rows = 1;         // GL rows (components of a vector)
    uint8_t columns = 1;      // GL columns (1 for scalars and vectors)
    bool rowMajor = false;
    uint32_t arraySize = 0;   // 0: not an array
    uint32_t arrayStride = 0;
    uint32_t matrixStride = 0;
};

struct tShaderSampler {
    std::string name;
    uint32_t nameId = 0;
    uint32_t index = 0;       // 0..15, or D3DVERTEXTEXTURESAMPLER0 + n in a vertex stage
};

struct tShaderVarying {
    std::string semantic;     // upper case with its index: "TEXCOORD0"
    uint8_t components = 4;
};

// One compiled stage; shared, never changed after the compile.
struct tShaderStage {
    bool pixel = false;
    std::string glsl;         // complete for a vertex stage; a pixel stage gets its main at link
    uint32_t blockSize = 0;   // bytes of the globals block, 0 when the stage has none
    bool plainGlobals = false;  // the globals are the array kv_VSGlobals or kv_PSGlobals, not a block
    std::vector<tShaderConstant> constants;  // those the stage uses
    std::vector<tShaderSampler> samplers;    // those the stage uses
    std::vector<tShaderVarying> varyings;    // vertex: outputs; pixel: inputs
    bool writesTarget0 = false;
    uint8_t writtenTargets = 0;  // pixel: one bit per colour target the stage writes (COLORn)
};

// The compiled code of one stage, made into a shader by the device.
class cGfxShaderCode : public cGfxBlob {
public:
    cGfxShaderCode(std::shared_ptr<const tShaderStage> stage, cGfxConstantTable* table);
    ~cGfxShaderCode() override;

    const std::shared_ptr<const tShaderStage>& getStage() const { return stage; }
    // The table the stage's constants are set through (shared with the shader made of it).
    cGfxConstantTable* getConstantTable() const { return table; }

private:
    std::shared_ptr<const tShaderStage> stage;
    cGfxConstantTable* table;
};

// Compiles one stage of an HLSL text: the stage and model come from the profile ("vs_2_0",
// "vs_3_0", "ps_2_0", "ps_3_0", ...; the 1.x models compile as 2.0 does), the entry point is
// functionName, the macros (a list ending with an entry whose Name is NULL) are defined before
// the text. Include handlers are not supported (pass NULL); the flags are accepted and ignored.
// Success: D3D_OK, the code and (when asked for) the constant table. Failure: E_FAIL and the
// compiler's text in errorMessages (when asked for).
// The GLSL of a text already compiled with the same macros, entry and profile comes from a
// cache in memory, or from the disk when an earlier run of this build compiled it (see
// cGfxShaderDiskCache).
HRESULT compileShader(const char* source, uint32_t sourceLength, const D3DXMACRO* defines, void* include,
                      const char* functionName, const char* profile, uint32_t flags, cGfxShaderCode** code,
                      cGfxBlob** errorMessages, cGfxConstantTable** constantTable);
// Starts the compiler's set-up (its tables of built-in functions for both stages, built at the
// first compile of each) on a thread of its own, so that the program's first compile does not
// wait for it; that compile, or the exit, waits for the thread.
void prepareShaderCompiler();
// Whether an earlier run of this build left compiled stages on disk: a start that compiles
// what it compiled before then needs no set-up of the compiler.
bool hasCompiledShadersOnDisk();

// The best profiles of the device: shader model 3.0.
const char* getVertexShaderProfile(cGfxDevice* device);
const char* getPixelShaderProfile(cGfxDevice* device);

} // namespace platform
