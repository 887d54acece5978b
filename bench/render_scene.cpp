// A scene drawn by a render target on a hidden window (the offscreen video driver unless one is
// set): 1,000 or 10,000 box objects in a grid seen by a fixed camera, sharing four materials
// (three opaque, one alpha-blended, so the blended region is sorted every frame). One frame is
// what the window frame does for one view: the back buffer becomes current, the target
// resolves (camera matrices, sort keys, the blended region sorted, every entry drawn) and the
// frame is presented. Reports frames per second.

#include "engine/base/ILodData.h"
#include "engine/base/IRenderResource.h"
#include "engine/base/IShader.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cMaterial.h"
#include "engine/base/cObject.h"
#include "engine/base/cTransform.h"
#include "engine/base/tRenderState.h"
#include "engine/kernel/IBase.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cFixedCamera.h"
#include "engine/render/cRenderComponent.h"
#include "engine/render/cRenderTarget.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxSystem.h"
#include "platform/window/platformWindow.h"
#include "tests/support/cHeadlessDevice.h"
#include "bench/benchScene.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace platform;

class cScene {
public:
    static constexpr uint32_t WIDTH = 640;
    static constexpr uint32_t HEIGHT = 480;

    bool open(int objectCount)
    {
        if (!registry.open(WIDTH, HEIGHT, true))
            return false;
        renderer = registry.renderer.get();
        device = registry.device;

        buildBox(box);
        const int32_t states[4] = {FLAT, FLAT, ALPHA_TEST, ALPHA_BLEND};
        for (int i = 0; i < 4; ++i) {
            shaders.push_back(std::make_unique<cBenchShader>(states[i]));
            materials.push_back(std::make_unique<cMaterial>());
            materials[i]->setShader(shaders[i].get());
            materials[i]->setRenderState(NUM_RENDERSTATES);
            materials[i]->setMaterialId(static_cast<uint8_t>(i));
            materials[i]->setDiffuseR(i == 0 ? 1.0f : 0.3f);
            materials[i]->setDiffuseG(i == 1 ? 1.0f : 0.3f);
            materials[i]->setDiffuseB(i == 2 ? 1.0f : 0.3f);
            lods.push_back(std::make_unique<cBenchLodData>(&box, materials[i].get()));
        }

        camera = std::make_unique<cFixedCamera>();
        camera->setPosition(glm::vec4(0, 40, -120, 1));
        camera->setRotation(75, 0, 0);
        camera->resolve();
        target = renderer->createRenderTarget(0, 0, WIDTH, HEIGHT, IRender::RENDER_TARGET_PLAIN);
        if (!target)
            return false;
        target->setCamera(camera.get());

        // A square grid in the ground plane, two units apart, materials in stripes.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(objectCount))));
        for (int i = 0; i < objectCount; ++i) {
            auto* object = new cObject;
            auto* component = new cRenderComponent;
            component->setLodData(lods[(i / 7) % 4].get());
            object->setComponent(IObject::RENDER_COMPONENT_SLOT, component);
            object->getTransform()->setPosition(
                glm::vec4(2.0f * (i % side - side / 2), 0.0f, 2.0f * (i / side - side / 2), 1.0f));
            objects.push_back(object);
            target->addRenderComponent(component);
        }
        return true;
    }

    void close()
    {
        registry.release(target);
        for (cObject* object : objects)
            delete object;
        objects.clear();
        camera.reset();
        registry.close();
        lods.clear();
        materials.clear();
        shaders.clear();
    }

    void frame()
    {
        renderer->setRenderTarget(nullptr);
        target->resolve();
        device->present(nullptr, nullptr, nullptr, nullptr);
    }

private:
    cBenchRegistry registry;
    cGfxDevice* device = nullptr;
    cWin32DX9Render* renderer = nullptr;
    cGeometry box;
    std::vector<std::unique_ptr<cBenchShader>> shaders;
    std::vector<std::unique_ptr<cMaterial>> materials;
    std::vector<std::unique_ptr<cBenchLodData>> lods;
    std::unique_ptr<cFixedCamera> camera;
    IRenderTarget* target = nullptr;
    std::vector<cObject*> objects;
};

void BM_RenderTargetScene(benchmark::State& state)
{
    auto scene = std::make_unique<cScene>();
    if (!scene->open(static_cast<int>(state.range(0)))) {
        state.SkipWithError("no device");
        scene->close();
        return;
    }
    // Binds the geometry and materials, links the programs and warms the JIT.
    scene->frame();
    scene->frame();
    for (auto _ : state)
        scene->frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    scene->close();
}
BENCHMARK(BM_RenderTargetScene)->ArgName("objects")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
