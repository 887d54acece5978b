// Draw submission through the renderer on a hidden window (the offscreen video driver unless
// one is set): 10,000 small items per frame, each drawn as a render component is (world matrix,
// geometry, material, per-draw data, prepareDraw, draw), then present and glFinish, after a
// warm-up until the frame time is steady (see benchFrames.h). By the argument's bits:
// another material at every draw instead of every 100 (1: render-state preset, texture and
// shader switch), another diffuse colour at every draw (2).

#include "engine/base/IRenderResource.h"
#include "engine/base/IShader.h"
#include "engine/base/cFileTexture.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cMaterial.h"
#include "engine/base/tRenderState.h"
#include "engine/kernel/IBase.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxSystem.h"
#include "platform/window/platformWindow.h"
#include "tests/support/cHeadlessDevice.h"
#include "tests/support/textureShader.h"
#include "bench/benchFrames.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

// The test's textured shader, times the fade.
const std::string SHADER = textureShader("float fade;\n", " * fade");

// Serves its source from memory, so it marks itself loaded in the constructor and preload() has
// nothing to do. Both instances return the same source and differ only in their define.
class cBenchShader : public IShader, public IRenderResource {
public:
    explicit cBenchShader(const char* define)
    {
        defines.add(define);
        stateFlags = RESOURCE_LOADED;
    }
    void preload() override {}
    void addDefine(const char* define) override { defines.add(define); }
    const char* const* getDefines() override { return defines.data(); }
    uint8_t getNumDefines() override { return defines.count(); }
    const char* getSource() override { return SHADER.c_str(); }
    // The same preset for both shaders; the difference between opaque and blended is set on the
    // materials in open().
    int32_t getRenderState() override { return FLAT; }

private:
    cShaderDefineList defines;
};

class cRendererScene {
public:
    static constexpr int DRAWS = 10000;

    // Builds everything the frames need, in dependency order. It can return false with part of it
    // already set up, so the caller runs close() in either case.
    bool open()
    {
        // The final 0 keeps a value already in the environment, so a user can choose another
        // driver. Both variables must be set before the window opens.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        initKernelObjectLists();
        if (!headless.open("bench", 640, 480))
            return false;
        device = headless.device;
        renderer = std::make_unique<cWin32DX9Render>();
        renderer->initDevice(device);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Maps window pixels to clip space for row vectors, with the translation in the last row:
        // x becomes 2x/640 - 1 and y becomes 1 - 2y/480. Pixel (0, 0) lands at (-1, 1) and (320,
        // 240) at (0, 0).
        const float pixels[16] = {2.0f / 640, 0, 0, 0, 0, -2.0f / 480, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        renderer->setViewMatrix(identity);
        renderer->setProjectionMatrix(pixels);

        // One small triangle with texture coordinates.
        const float corners[3][3] = {{0, 0, 0.5f}, {4, 0, 0.5f}, {0, 4, 0.5f}};
        const float uvs[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        triangle.addUVSet();
        for (int i = 0; i < 3; ++i)
            triangle.addVertexProperty(triangle.addVertex(corners[i]), 3, 2, uvs[i]);
        triangle.addTriangle(0, 1, 2);
        // The one triangle is bound here, before the first frame, and shared by all draws.
        renderer->bindGeometry(&triangle);

        // Material 0 is opaque and material 1 blended, so going from one to the other changes the
        // render state as well as texture and shader.
        const int32_t states[2] = {FLAT, ALPHA_BLEND};
        for (int i = 0; i < 2; ++i) {
            shaders[i] = std::make_unique<cBenchShader>(i ? "SECOND" : "FIRST");
            textures[i] = std::make_unique<cFileTexture>(nullptr);
            cFileTexture& texture = *textures[i];
            texture.format = ITexture::ARGB32;
            texture.width = texture.height = 64;
            texture.numSurface = 1;
            // One surface of 64 x 64 pixels at 4 bytes each, 16384 bytes. Every byte is 0xFF for
            // the first texture and 0x80 for the second, whose alpha is therefore about half.
            texture.surfaces[0] = {std::vector<uint8_t>(64 * 64 * 4, i ? 0x80 : 0xFF)};
            texture.size = 64 * 64 * 4;
            // The pixels were filled in by hand, so the texture is marked loaded before the
            // material's resources are bound.
            texture.setStateFlags(IRenderResource::RESOURCE_LOADED);
            materials[i] = std::make_unique<cMaterial>();
            materials[i]->setShader(shaders[i].get());
            materials[i]->setRenderState(states[i]);
            materials[i]->addTexture(textures[i].get(), IMaterial::ADDRESS_CLAMP);
            bindMaterialResources(materials[i].get(), renderer.get());
        }
        return renderer->getDevice() != nullptr;
    }

    // Also works after a failed open(), where resetting an empty pointer does nothing. The
    // renderer goes first, while its device still exists; materials go before the shaders and
    // textures they refer to, and the window and kernel lists come last.
    void close()
    {
        renderer.reset();
        for (int i = 0; i < 2; ++i) {
            materials[i].reset();
            shaders[i].reset();
            textures[i].reset();
        }
        headless.close();
        freeKernelObjectLists();
    }

    // Bits to be combined: 3 changes both material and colour at every draw.
    enum tChanges { MATERIALS = 1, COLORS = 2 };

    void frame(int changes)
    {
        device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        float color[4] = {1, 1, 1, 1};
        for (int draw = 0; draw < DRAWS; ++draw) {
            // A grid of 100 columns 6 pixels apart and 100 rows 4 pixels apart. Draw 250 sits at
            // (300, 8) and the last one, 9999, at (594, 396), so each 4-pixel triangle stays
            // inside the 640 x 480 window.
            world[12] = static_cast<float>(draw % 100) * 6.0f;
            world[13] = static_cast<float>(draw / 100) * 4.0f;
            // With the bit set the material alternates 0, 1, 0, 1, which makes 9999 switches a
            // frame. Without it draws 0 to 99 use material 0, 100 to 199 material 1 and so on,
            // which makes 99.
            const int material = (changes & MATERIALS) ? draw & 1 : (draw / 100) & 1;
            // Green steps through 0, 1/7 and so on up to 1, then starts again at draw 8, so
            // neighbouring draws always differ. Without the bit the colour stays white.
            if (changes & COLORS)
                color[1] = static_cast<float>(draw & 7) / 7.0f;
            renderComponent(world, renderer.get(), color, nullptr, nullptr, nullptr, nullptr, nullptr, &triangle,
                            materials[material].get());
        }
        device->present(nullptr, nullptr, nullptr, nullptr);
        // OpenGL may queue work and return early; waiting here charges each frame's drawing to its
        // own iteration.
        benchFrames::finish();
    }

private:
    cHeadlessDevice headless;
    // Borrowed from the headless window, so it must not be used after headless.close().
    cGfxDevice* device = nullptr;
    std::unique_ptr<cWin32DX9Render> renderer;
    cGeometry triangle;
    std::unique_ptr<cBenchShader> shaders[2];
    std::unique_ptr<cFileTexture> textures[2];
    std::unique_ptr<cMaterial> materials[2];
};

void BM_RendererTenThousandDraws(benchmark::State& state)
{
    auto scene = std::make_unique<cRendererScene>();
    if (!scene->open()) {
        // Reports the error instead of a timing, and still closes what open() had set up.
        state.SkipWithError("no device");
        scene->close();
        return;
    }
    const int changes = static_cast<int>(state.range(0));
    // Links the programs, warms the JIT and lets the frame time settle.
    state.counters["warm_up_frames"] = benchFrames::warmUp([&] { scene->frame(changes); });
    // Setup and warm-up lie outside this loop, so only whole frames are timed.
    for (auto _ : state)
        scene->frame(changes);
    // Counts draws rather than frames, so the rate reads as draws per second.
    state.SetItemsProcessed(state.iterations() * cRendererScene::DRAWS);
    scene->close();
}
// Runs all four bit combinations; 0 is the baseline against which the cost of each kind of change
// can be read.
BENCHMARK(BM_RendererTenThousandDraws)->ArgName("changes")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace
