// The graphics device on a hidden window (the offscreen video driver unless one is set):
// - HLSL to GLSL: the first compile of the process (the compiler's own set-up included), a
//   text not seen before, and a text compiled before (from the cache);
// - 10,000 small draws per frame, another shader every 100 draws, and at every draw (by the
//   argument's bits) a matrix constant set (1), the texture switched (2), blending switched (4).
//   A frame ends with present and glFinish, after a warm-up until the frame time is steady.

#include "platform/gfx/cGfxBlob.h"
#include "platform/gfx/cGfxBuffer.h"
#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxShader.h"
#include "platform/gfx/cGfxShaderCompiler.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/gfx/cGfxSystem.h"
#include "platform/gfx/cGfxTexture.h"
#include "platform/window/platformWindow.h"
#include "tests/support/cHeadlessDevice.h"
#include "bench/benchFrames.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace platform;

// One text serves both stages: compileStage defines VERTEX_SHADER or PIXEL_SHADER, and that picks
// which main is compiled. Positions are row vectors multiplied from the left, so a translation
// sits in the fourth row of a matrix, elements 12 to 14, which frame() relies on.
const char* const SHADER = R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;
sampler2D tex0;
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv : TEXCOORD0, float4 color : COLOR0)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.uv = uv;
    output.color = color * materialDiffuse;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(VS_OUTPUT input) : COLOR0
{
    return tex2D(tex0, input.uv) * input.color;
}
#endif
)";

// Compiles one stage of the text. With a code pointer, the compiled object is handed to the
// caller, who must release it; without one it is released here and just the success flag remains.
bool compileStage(const std::string& source, bool pixel, cGfxShaderCode** code = nullptr)
{
    // The null pair ends the macro list.
    const D3DXMACRO macros[] = {{pixel ? "PIXEL_SHADER" : "VERTEX_SHADER", "1"}, {nullptr, nullptr}};
    cGfxShaderCode* compiled = nullptr;
    const HRESULT result = compileShader(source.c_str(), static_cast<uint32_t>(source.size()), macros, nullptr,
                                         "main", pixel ? "ps_3_0" : "vs_3_0", 0, &compiled, nullptr, nullptr);
    if (code)
        *code = compiled;
    else if (compiled)
        compiled->release();
    return SUCCEEDED(result);
}

// Shared by the two benchmarks that need unseen text, and kept outside them because the library
// may call a benchmark function several times while it looks for an iteration count. A local
// counter would start over and repeat texts that are already in the cache.
int uniqueText = 0;

// Both stages; the first run of the process pays for the compiler's set-up.
void BM_CompileFirstInProcess(benchmark::State& state)
{
    for (auto _ : state) {
        // The number goes into a leading comment line, so the text is new while the shader it
        // describes stays the same.
        const std::string source = "// " + std::to_string(++uniqueText) + "\n" + SHADER;
        if (!compileStage(source, false) || !compileStage(source, true))
            state.SkipWithError("compile failed");
    }
}
// Registered before the other compiling benchmarks here and held to one iteration, since later
// compiles no longer include the set-up and would dilute the figure.
BENCHMARK(BM_CompileFirstInProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CompileNewText(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string source = "// " + std::to_string(++uniqueText) + "\n" + SHADER;
        if (!compileStage(source, false) || !compileStage(source, true))
            state.SkipWithError("compile failed");
    }
}
BENCHMARK(BM_CompileNewText)->Unit(benchmark::kMillisecond);

void BM_CompileCachedText(benchmark::State& state)
{
    const std::string source = SHADER;
    // Fills the cache for both stages before timing starts; the results can be ignored because the
    // loop repeats and checks the same calls.
    compileStage(source, false);
    compileStage(source, true);
    for (auto _ : state) {
        if (!compileStage(source, false) || !compileStage(source, true))
            state.SkipWithError("compile failed");
    }
}
BENCHMARK(BM_CompileCachedText)->Unit(benchmark::kMicrosecond);

// The field order must match the FVF flags used in open() and frame(): position, diffuse colour,
// one texture coordinate pair. The size, 12 + 4 + 8 = 24 bytes, is also the stream stride.
struct tVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};

// Owns the device and the resources for the draw benchmark. Call open(), then frame() as often as
// needed, then close(), which also follows a failed open().
class cDrawScene {
public:
    static constexpr int DRAWS = 10000;
    static constexpr int TRIANGLES = 100;

    bool open()
    {
        // The last argument 0 keeps a value the user has already set. Both variables have to be in
        // place before the device is opened.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        if (!headless.open("bench", 640, 480))
            return false;
        device = headless.device;
        for (int variant = 0; variant < 2; ++variant) {
            // The shader never tests VARIANT, so both variants do equal work; the define just
            // makes the texts differ, giving two separate shader pairs to switch between.
            const std::string source = variant ? std::string("#define VARIANT\n") + SHADER : SHADER;
            cGfxShaderCode* vertexCode = nullptr;
            cGfxShaderCode* pixelCode = nullptr;
            if (!compileStage(source, false, &vertexCode) || !compileStage(source, true, &pixelCode))
                return false;
            device->createVertexShader(vertexCode, &vertexShaders[variant]);
            device->createPixelShader(pixelCode, &pixelShaders[variant]);
            vertexCode->release();
            pixelCode->release();
            cGfxConstantTable* table = vertexShaders[variant]->getConstantTable();
            // View and projection stay identity, so the vertex coordinates below are already in
            // clip space when the world matrix is identity too.
            for (const char* name : {"matView", "matProj"})
                table->setMatrix(table->getConstantByName(0, name), IDENTITY);
            const float white[4] = {1, 1, 1, 1};
            table->setVector(table->getConstantByName(0, "materialDiffuse"), white);
        }
        // frame() passes this handle, taken from variant 0, to the tables of both variants, so it
        // relies on the handle meaning the same in each.
        world = vertexShaders[0]->getConstantTable()->getConstantByName(0, "matWorld");
        for (int i = 0; i < 2; ++i) {
            device->createTexture(64, 64, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &textures[i]);
            D3DLOCKED_RECT locked{};
            textures[i]->lockRect(0, &locked, nullptr, D3DLOCK_DISCARD);
            // Pitch may exceed 64 * 4 bytes, so the fill goes by pitch times rows. Texture 0
            // becomes opaque white; texture 1 has 0x80 in every channel, alpha included, so
            // blending has a visible effect with it.
            std::memset(locked.pBits, i ? 0x80 : 0xFF, static_cast<size_t>(locked.Pitch) * 64);
            textures[i]->unlockRect(0);
        }
        device->createVertexBuffer(TRIANGLES * 3 * sizeof(tVertex), D3DUSAGE_WRITEONLY,
                                   D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_DEFAULT, &vertices);
        void* data = nullptr;
        vertices->lock(0, 0, &data, 0);
        auto* vertex = static_cast<tVertex*>(data);
        // A row of triangles across the full width: number 0 starts at x = -1 and number 99 ends
        // at x = 1. Each is about 6 by 7 pixels at 640 x 480, which keeps the cost of filling
        // pixels small beside that of the draw calls.
        for (int i = 0; i < TRIANGLES; ++i) {
            const float x = -1.0f + 0.02f * static_cast<float>(i), y = 0.5f;
            vertex[i * 3 + 0] = {x, y, 0.5f, 0xFFFFFFFF, 0, 0};
            vertex[i * 3 + 1] = {x + 0.02f, y, 0.5f, 0xFFFFFFFF, 1, 0};
            vertex[i * 3 + 2] = {x, y - 0.03f, 0.5f, 0xFFFFFFFF, 0, 1};
        }
        vertices->unlock();
        return true;
    }

    // The members start as null, so after a failed open() just what was created is released. The
    // resources go before the device. The pointers are not cleared, so call this once.
    void close()
    {
        for (cGfxObject* object : {static_cast<cGfxObject*>(vertices), static_cast<cGfxObject*>(textures[0]),
                                   static_cast<cGfxObject*>(textures[1]), static_cast<cGfxObject*>(vertexShaders[0]),
                                   static_cast<cGfxObject*>(vertexShaders[1]), static_cast<cGfxObject*>(pixelShaders[0]),
                                   static_cast<cGfxObject*>(pixelShaders[1])}) {
            if (object)
                object->release();
        }
        headless.close();
    }

    // Bits that combine: 7 turns on all three kinds of change.
    enum tChanges { CONSTANTS = 1, TEXTURES = 2, BLENDING = 4 };

    void frame(int changes)
    {
        device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->setFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device->setStreamSource(0, vertices, 0, sizeof(tVertex));
        device->setRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->setRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        float matrix[16];
        std::memcpy(matrix, IDENTITY, sizeof(matrix));
        for (int draw = 0; draw < DRAWS; ++draw) {
            // Draws 0 to 99 use variant 0, 100 to 199 variant 1, and so on. The shaders are set
            // again at every draw, even when unchanged.
            const int variant = (draw / 100) & 1;
            cGfxConstantTable* table = vertexShaders[variant]->getConstantTable();
            device->setVertexShader(vertexShaders[variant]);
            device->setPixelShader(pixelShaders[variant]);
            if (changes & BLENDING)
                device->setRenderState(D3DRS_ALPHABLENDENABLE, draw & 1);
            // The texture alternates every second draw and blending every draw, so with both bits
            // set draws 0 to 3 pass through all four combinations.
            device->setTexture(0, textures[(changes & TEXTURES) ? (draw >> 1) & 1 : 0]);
            if (changes & CONSTANTS) {
                // Element 13 is the y translation. Draw 37 moves its triangle down by 0.37, from a
                // top edge of 0.5 to 0.13; the largest shift, 0.99, still leaves the triangle on
                // screen.
                matrix[13] = -0.01f * static_cast<float>(draw % 100);
                table->setMatrix(world, matrix);
            }
            // The second argument is the first vertex, not a triangle number: draw 250 takes
            // triangle 50, which starts at vertex 150.
            device->drawPrimitive(D3DPT_TRIANGLELIST, static_cast<uint32_t>(draw % TRIANGLES) * 3, 1);
        }
        device->present(nullptr, nullptr, nullptr, nullptr);
        benchFrames::finish();
    }

private:
    static constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    cHeadlessDevice headless;
    cGfxDevice* device = nullptr;
    cGfxVertexShader* vertexShaders[2] = {};
    cGfxPixelShader* pixelShaders[2] = {};
    cGfxTexture* textures[2] = {};
    cGfxVertexBuffer* vertices = nullptr;
    D3DXHANDLE world = 0;
};

void BM_TenThousandDraws(benchmark::State& state)
{
    cDrawScene scene;
    if (!scene.open()) {
        state.SkipWithError("no device");
        scene.close();
        return;
    }
    const int changes = static_cast<int>(state.range(0));
    // Links the programs, warms the JIT and lets the frame time settle.
    state.counters["warm_up_frames"] = benchFrames::warmUp([&] { scene.frame(changes); });
    for (auto _ : state)
        scene.frame(changes);
    // Makes the library report draws per second beside the time per frame.
    state.SetItemsProcessed(state.iterations() * cDrawScene::DRAWS);
    scene.close();
}
// 0 is the baseline, 1, 2 and 4 add one kind of change each, and 7 adds them all.
BENCHMARK(BM_TenThousandDraws)->ArgName("changes")->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond);

} // namespace
