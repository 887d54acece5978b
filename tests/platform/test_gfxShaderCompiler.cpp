/*
 * Compiles small HLSL texts with compileShader and checks the result, the error text, the constant
 * table and the shared stage that come back. Most tests go through the compile helper, which fills
 * a tCompiled; the last two call compileShader themselves because they need their own macro list.
 * SOURCE holds the main of both stages, so the stage macro must agree with the profile for the
 * right one to be compiled. Lookups then run from a name to a handle with getConstantByName, and
 * from the handle to a setter or to getSamplerIndex, where handle 0 stands for a name not found.
 */
#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxShaderCompiler.h"

#include "lightsShader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace platform;

// Holds one reference to the code and one to the table and gives both back when the test's scope
// ends, also when an ASSERT leaves early. It is handed on by reference, since a copy would release
// the same pointers a second time. The result starts as a failure, so a compile that never ran
// cannot pass for a good one.
struct tCompiled {
    HRESULT result = E_FAIL;
    cGfxShaderCode* code = nullptr;
    cGfxConstantTable* table = nullptr;
    std::string errors;

    ~tCompiled()
    {
        // Both pointers stay null after a failed compile, so each is checked on its own.
        if (code)
            code->release();
        if (table)
            table->release();
    }
};

// Compiles the function called main with flags 0 and asks for the code, the table and the errors
// together. The object passed in should be fresh: the pointers are overwritten without releasing
// what they held.
void compile(tCompiled& compiled, const char* source, const char* profile, const char* stageMacro)
{
    // The list ends at the entry whose name is null, not at the first null definition. EXTRA has a
    // name and no value, so each compile through this helper also covers a macro of that kind.
    const D3DXMACRO macros[] = {{stageMacro, "1"}, {"EXTRA", nullptr}, {nullptr, nullptr}};
    cGfxBlob* errors = nullptr;
    compiled.result = compileShader(source, static_cast<uint32_t>(std::strlen(source)), macros, nullptr, "main",
                                    profile, 0, &compiled.code, &errors, &compiled.table);
    if (errors) {
        // The text belongs to the blob, so it is copied into the string before the blob is
        // released.
        compiled.errors = static_cast<const char*>(errors->getBufferPointer());
        errors->release();
    }
}

// Each global is here for a test: the matrices and horzTapOffs are read by the vertex main alone,
// fade, onlyInThePixelStage and the samplers by the pixel main alone, and unused by neither. Only
// tex3 asks for a register; tex0 and tex1 leave the choice to the compiler.
const char* const SOURCE = R"(
float4x4 matWorld;
float4x4 matView;
float fade;
float2 horzTapOffs[6];
float4 onlyInThePixelStage;
float unused;
sampler2D tex0;
sampler2D tex3 : register(s3);
samplerCUBE tex1;

struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(mul(position, matWorld), matView);
    output.uv = uv + horzTapOffs[5];
    return output;
}
#endif

#ifdef PIXEL_SHADER
float4 main(VS_OUTPUT input) : COLOR0
{
    return (tex2D(tex0, input.uv) + tex2D(tex3, input.uv) + texCUBE(tex1, input.uv.xyx)) * fade +
        onlyInThePixelStage;
}
#endif
)";

TEST(GfxShaderCompiler, ACompileErrorAnswersTheCompilersText)
{
    tCompiled compiled;
    // The undeclared name stands on the third line of this text, which is the number the last
    // check looks for.
    compile(compiled, "float4 main() : COLOR0\n{\n    return undeclaredThing;\n}\n", "ps_2_0", "PIXEL_SHADER");
    EXPECT_TRUE(FAILED(compiled.result));
    EXPECT_EQ(compiled.code, nullptr);
    EXPECT_EQ(compiled.table, nullptr);
    EXPECT_NE(compiled.errors.find("undeclaredThing"), std::string::npos) << compiled.errors;
    // The line of the source, not of the macros put before it.
    EXPECT_NE(compiled.errors.find(":3:"), std::string::npos) << compiled.errors;
}

TEST(GfxShaderCompiler, CompilesAfterThePreparedSetUpAsWithoutIt)
{
    // The set-up runs on a thread of its own; the first compile waits for it. Preparing twice
    // starts it once.
    prepareShaderCompiler();
    prepareShaderCompiler();
    tCompiled vertex, pixel, wrong;
    compile(vertex, SOURCE, "vs_3_0", "VERTEX_SHADER");
    compile(pixel, SOURCE, "ps_3_0", "PIXEL_SHADER");
    // A faulty text after two good ones shows that errors are still reported once the set-up is
    // shared.
    compile(wrong, "float4 main() : COLOR0\n{\n    return undeclaredThing;\n}\n", "ps_3_0", "PIXEL_SHADER");
    EXPECT_EQ(vertex.result, D3D_OK) << vertex.errors;
    EXPECT_EQ(pixel.result, D3D_OK) << pixel.errors;
    // The lookups below go through these pointers, so a missing table must end the test here.
    ASSERT_NE(vertex.table, nullptr);
    ASSERT_NE(pixel.table, nullptr);
    EXPECT_NE(vertex.table->getConstantByName(0, "matWorld"), 0u);
    EXPECT_NE(pixel.table->getConstantByName(0, "fade"), 0u);
    EXPECT_TRUE(FAILED(wrong.result));
    EXPECT_NE(wrong.errors.find("undeclaredThing"), std::string::npos) << wrong.errors;
}

TEST(GfxShaderCompiler, AnUnknownProfileIsRefusedWithAText)
{
    tCompiled compiled;
    // The macro selects a main that compiles under other profiles, so the refusal comes from the
    // profile alone, and the text has to quote it.
    compile(compiled, SOURCE, "fx_2_0", "PIXEL_SHADER");
    EXPECT_TRUE(FAILED(compiled.result));
    EXPECT_NE(compiled.errors.find("fx_2_0"), std::string::npos);
}

TEST(GfxShaderCompiler, TheProfilesAreShaderModelThreeAndTwoIsTaken)
{
    EXPECT_STREQ(getVertexShaderProfile(nullptr), "vs_3_0");
    EXPECT_STREQ(getPixelShaderProfile(nullptr), "ps_3_0");
    tCompiled vertex, pixel;
    compile(vertex, SOURCE, "vs_2_0", "VERTEX_SHADER");
    compile(pixel, SOURCE, "ps_2_0", "PIXEL_SHADER");
    EXPECT_EQ(vertex.result, D3D_OK) << vertex.errors;
    EXPECT_EQ(pixel.result, D3D_OK) << pixel.errors;
}

TEST(GfxShaderCompiler, ShaderModelOneProfilesCompileAsModelTwo)
{
    for (const char* profile : {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "vs_1_1"}) {
        tCompiled compiled;
        // The first letter of the profile decides which main is compiled and which constant must
        // be found: fade is read by the pixel stage only, matWorld by the vertex stage only.
        const bool pixel = profile[0] == 'p';
        compile(compiled, SOURCE, profile, pixel ? "PIXEL_SHADER" : "VERTEX_SHADER");
        EXPECT_EQ(compiled.result, D3D_OK) << profile << ": " << compiled.errors;
        ASSERT_NE(compiled.table, nullptr) << profile;
        EXPECT_NE(compiled.table->getConstantByName(0, pixel ? "fade" : "matWorld"), 0u) << profile;
    }
    // Names close to the accepted ones are still refused: minor version 0, a prefix that is
    // neither ps nor vs, and shader model 4.
    for (const char* profile : {"ps_1_0", "vs_1_0", "tx_1_0", "ps_4_0"}) {
        tCompiled compiled;
        compile(compiled, SOURCE, profile, "PIXEL_SHADER");
        EXPECT_TRUE(FAILED(compiled.result)) << profile;
    }
}

TEST(GfxShaderCompiler, AStructureArrayGlobalIsOneConstantPerMemberOfEachElement)
{
    tCompiled compiled;
    compile(compiled, LIGHTS_SHADER, "ps_2_0", "PIXEL_SHADER");
    ASSERT_EQ(compiled.result, D3D_OK) << compiled.errors;
    cGfxConstantTable* table = compiled.table;
    // A handle exists for each innermost member, under its full path with the element's index.
    for (const char* name : {"lights[0].color", "lights[0].energy", "lights[1].direction", "lights[2].scale",
                             "lights[2].transform", "fog.color", "fog.density", "fade"})
        EXPECT_NE(table->getConstantByName(0, name), 0u) << name;
    // These answer 0: an element beyond those found above, a member without its index, a whole
    // element, a member without its structure, and a whole structure.
    for (const char* name : {"lights[3].color", "lights.color", "lights[0]", "color", "fog"})
        EXPECT_EQ(table->getConstantByName(0, name), 0u) << name;
    const float color[4] = {1, 0.5f, 0.25f, 0};
    // The handle of a member inside an element is set like that of a plain constant.
    EXPECT_EQ(table->setVector(table->getConstantByName(0, "lights[1].color"), color), D3D_OK);
    EXPECT_EQ(table->setFloat(table->getConstantByName(0, "lights[2].energy"), 0.8f), D3D_OK);
}

TEST(GfxShaderCompiler, TheTableHoldsWhatItsStageUses)
{
    tCompiled vertex, pixel;
    compile(vertex, SOURCE, "vs_3_0", "VERTEX_SHADER");
    compile(pixel, SOURCE, "ps_3_0", "PIXEL_SHADER");
    ASSERT_EQ(vertex.result, D3D_OK) << vertex.errors;
    ASSERT_EQ(pixel.result, D3D_OK) << pixel.errors;
    // Read by the vertex main only, so the pixel table must not know them although both stages are
    // compiled from the same text.
    for (const char* name : {"matWorld", "matView", "horzTapOffs"}) {
        EXPECT_NE(vertex.table->getConstantByName(0, name), 0u) << name;
        EXPECT_EQ(pixel.table->getConstantByName(0, name), 0u) << name;
    }
    for (const char* name : {"fade", "onlyInThePixelStage", "tex0", "tex1", "tex3"}) {
        EXPECT_EQ(vertex.table->getConstantByName(0, name), 0u) << name;
        EXPECT_NE(pixel.table->getConstantByName(0, name), 0u) << name;
    }
    // Declared but read by no stage, so it answers the same 0 as a name that does not occur in the
    // text at all.
    EXPECT_EQ(pixel.table->getConstantByName(0, "unused"), 0u);
    EXPECT_EQ(pixel.table->getConstantByName(0, "noSuchConstant"), 0u);
}

TEST(GfxShaderCompiler, SamplersAnswerTheirIndexAndOthersMinusOne)
{
    tCompiled pixel;
    compile(pixel, SOURCE, "ps_3_0", "PIXEL_SHADER");
    ASSERT_EQ(pixel.result, D3D_OK) << pixel.errors;
    cGfxConstantTable* table = pixel.table;
    // The register written in the source, s3, is kept.
    EXPECT_EQ(table->getSamplerIndex(table->getConstantByName(0, "tex3")), 3);
    const int tex0 = table->getSamplerIndex(table->getConstantByName(0, "tex0"));
    const int tex1 = table->getSamplerIndex(table->getConstantByName(0, "tex1"));
    // Which registers tex0 and tex1 get is left open. They must only differ from each other, stay
    // clear of the 3 that tex3 claims, and lie below 16, the number of pixel samplers in Direct3D
    // 9.
    EXPECT_GE(tex0, 0);
    EXPECT_GE(tex1, 0);
    EXPECT_NE(tex0, tex1);
    EXPECT_NE(tex0, 3);
    EXPECT_NE(tex1, 3);
    EXPECT_LT(std::max(tex0, tex1), 16);
    EXPECT_EQ(table->getSamplerIndex(table->getConstantByName(0, "fade")), -1);
    // A failed lookup gives 0, so its answer can be passed straight on and yields -1.
    EXPECT_EQ(table->getSamplerIndex(0), -1);
}

TEST(GfxShaderCompiler, AHandleNamesTheSameConstantInEveryTable)
{
    const char* other = "float fade;\nfloat4 main() : COLOR0 { return fade; }\n";
    tCompiled first, second;
    compile(first, SOURCE, "ps_3_0", "PIXEL_SHADER");
    compile(second, other, "ps_3_0", "PIXEL_SHADER");
    ASSERT_EQ(first.result, D3D_OK) << first.errors;
    ASSERT_EQ(second.result, D3D_OK) << second.errors;
    const D3DXHANDLE fade = first.table->getConstantByName(0, "fade");
    EXPECT_EQ(second.table->getConstantByName(0, "fade"), fade);
    // The handle was looked up in the first table and is used on the second, so a caller may look
    // a name up once and use the handle with other shaders.
    EXPECT_EQ(second.table->setFloat(fade, 0.5f), D3D_OK);
    // A handle the table does not hold is refused.
    EXPECT_EQ(second.table->setFloat(first.table->getConstantByName(0, "onlyInThePixelStage"), 1.0f),
              D3DERR_INVALIDCALL);
}

TEST(GfxShaderCompiler, TheSameTextCompiledAgainComesFromTheCache)
{
    tCompiled first, second, otherMacros;
    compile(first, SOURCE, "ps_3_0", "PIXEL_SHADER");
    compile(second, SOURCE, "ps_3_0", "PIXEL_SHADER");
    // Same text, but another macro and another profile, so it must not be given the pixel stage.
    compile(otherMacros, SOURCE, "vs_3_0", "VERTEX_SHADER");
    ASSERT_EQ(first.result, D3D_OK);
    ASSERT_EQ(second.result, D3D_OK);
    ASSERT_EQ(otherMacros.result, D3D_OK);
    // The stages are compared as pointers: equal means one shared object, not merely equal
    // contents.
    EXPECT_EQ(first.code->getStage(), second.code->getStage());
    EXPECT_NE(first.code->getStage(), otherMacros.code->getStage());
    // The values are each table's own.
    EXPECT_NE(first.table, second.table);
}

TEST(GfxShaderCompiler, MacrosReachTheText)
{
    // The #error line makes the compile fail if COLOUR does not arrive. Its value contains commas
    // and brackets, which have to come through as one definition.
    const char* source = "#ifndef COLOUR\n#error COLOUR missing\n#endif\nfloat4 main() : COLOR0 { return COLOUR; }\n";
    const D3DXMACRO macros[] = {{"PIXEL_SHADER", "1"}, {"COLOUR", "float4(1, 0, 0, 1)"}, {nullptr, nullptr}};
    cGfxShaderCode* code = nullptr;
    cGfxBlob* errors = nullptr;
    // The last argument is null because no table is wanted here.
    EXPECT_EQ(compileShader(source, static_cast<uint32_t>(std::strlen(source)), macros, nullptr, "main", "ps_2_0", 0,
                            &code, &errors, nullptr),
              D3D_OK);
    // EXPECT_EQ lets the test go on after a failure, so the code may still be null at this point.
    if (code)
        code->release();
    if (errors)
        errors->release();
}

TEST(GfxShaderCompiler, ADefineNamedAfterASemanticStaysTheShadersSwitch)
{
    // A depth pass is compiled with "DEPTH" (and a vertex stage may be given "POSITION"): the
    // shader's own define wins over the semantic the compiler maps for it.
    const char* source = "float4 main(float4 p : TEXCOORD0) : COLOR0\n{\n#ifdef DEPTH\n    return p.zzzz;\n#else\n"
                         "    return p;\n#endif\n}\n";
    // DEPTH is both a macro of the caller and the name of a semantic; the #ifdef in the text needs
    // it to remain an ordinary define.
    const D3DXMACRO macros[] = {{"PIXEL_SHADER", "1"}, {"DEPTH", "1"}, {nullptr, nullptr}};
    cGfxShaderCode* code = nullptr;
    cGfxBlob* errors = nullptr;
    EXPECT_EQ(compileShader(source, static_cast<uint32_t>(std::strlen(source)), macros, nullptr, "main", "ps_2_0", 0,
                            &code, &errors, nullptr),
              D3D_OK);
    if (code)
        code->release();
    if (errors)
        errors->release();
}

} // namespace
