// Camera culling by the quad-tree scene manager over a level of 10,000 box instances in a
// 100 x 100 grid, seen by one camera standing in the middle of the grid and looking level along
// +z with a 90-degree horizontal view: a quarter of the level is in view.
//
// BM_VisibilityUpdate: the manager's per-frame pass alone (the render target only records),
// with the camera still and with the camera turning one degree per frame.
// BM_Frame: one frame of a 640 x 480 render target drawing the level on a hidden window,
// with culling (the manager's pass, then the target draws what is shown) and without (the
// target draws all 10,000; the device clips what is out of view). Frames end with glFinish,
// after a warm-up until the frame time is steady (see benchFrames.h).

#include "engine/base/cMaterial.h"
#include "engine/base/cNearData.h"
#include "engine/base/cObject.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/scene/cQuadTreeSceneManager.h"
#include "engine/base/tRenderState.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cFixedCamera.h"
#include "engine/render/cRenderComponent.h"
#include "engine/render/cRenderTarget.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "platform/gfx/cGfxDevice.h"
#include "tests/support/cHeadlessDevice.h"
#include "tests/support/cRecordingRenderTarget.h"
#include "bench/benchFrames.h"
#include "bench/benchScene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int SIDE = 100;
constexpr int INSTANCES = SIDE * SIDE;
constexpr float SPACING = 2.0f;

// A render target that only counts what it is told to show.
class cCountingTarget : public cRecordingRenderTarget {
public:
    void setRenderComponentVisible(IRenderComponent*, uint8_t visible, float) override { shown += visible ? 1 : -1; }
    long shown = 0;
};

// The level: instances with render and space partition components, a camera, and optionally a
// renderer with a target that draws them.
class cLevelScene {
public:
    static constexpr uint32_t WIDTH = 640;
    static constexpr uint32_t HEIGHT = 480;

    bool open(bool withRenderer)
    {
        if (!registry.open(WIDTH, HEIGHT, withRenderer))
            return false;
        gDefaultNearData = &nearData;
        renderer = registry.renderer.get();
        device = registry.device;
        buildBox(box);
        shader = std::make_unique<cBenchShader>(FLAT);
        material.setShader(shader.get());
        material.setRenderState(NUM_RENDERSTATES);
        material.setDiffuseR(0.8f);
        lod = std::make_unique<cBenchLodData>(&box, &material);

        camera = std::make_unique<cFixedCamera>();
        camera->setPosition(glm::vec4(0, 3, 0, 1));
        // The fixed camera's horizontal scale is 0.75 / tan(fov / 2): 1 makes 90 degrees.
        camera->setFov(2.0f * std::atan(0.75f));
        turn(0.0f);
        camera->getProjectionMatrix(static_cast<float>(WIDTH) / HEIGHT, 1.0f, cRenderTarget::NEAR_DISTANCE,
                                    cRenderTarget::FAR_DISTANCE);
        if (renderer) {
            target = renderer->createRenderTarget(0, 0, WIDTH, HEIGHT, IRender::RENDER_TARGET_PLAIN);
            if (!target)
                return false;
            target->setCamera(camera.get());
        }

        for (int i = 0; i < INSTANCES; ++i) {
            auto* object = new cObject;
            auto* component = new cRenderComponent;
            component->setLodData(lod.get());
            object->setComponent(IObject::RENDER_COMPONENT_SLOT, component);
            auto* partition = new cSpacePartitionComponent;
            partition->setBoundingBox(glm::vec4(-0.5f, -0.5f, -0.5f, 0), glm::vec4(0.5f, 0.5f, 0.5f, 0));
            object->setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, partition);
            object->getTransform()->setPosition(glm::vec4(SPACING * (i % SIDE - SIDE / 2) + 1.0f, 0.0f,
                                                          SPACING * (i / SIDE - SIDE / 2) + 1.0f, 1.0f));
            objects.push_back(object);
            manager.addSpacePartitionComponent(partition, 0);
            if (target)
                target->addRenderComponent(component);
        }
        manager.resolve();
        return true;
    }

    void cull(IRenderTarget* culled) { manager.addCamera(camera.get(), culled); }

    // Angle y of the fixed camera turns it about the vertical.
    void turn(float degrees)
    {
        camera->setRotation(90.0f, 0.0f, degrees);
        camera->resolve();
    }

    void frame(bool culling)
    {
        if (culling)
            manager.resolve();
        renderer->setRenderTarget(nullptr);
        target->resolve();
        device->present(nullptr, nullptr, nullptr, nullptr);
        benchFrames::finish();
    }

    void close()
    {
        registry.release(target);
        for (cObject* object : objects)
            delete object;
        objects.clear();
        camera.reset();
        registry.close();
    }

    cQuadTreeSceneManager manager;
    IRenderTarget* target = nullptr;

private:
    cBenchRegistry registry;
    cNearData nearData;
    platform::cGfxDevice* device = nullptr;
    cWin32DX9Render* renderer = nullptr;
    cGeometry box;
    std::unique_ptr<cBenchShader> shader;
    cMaterial material;
    std::unique_ptr<cBenchLodData> lod;
    std::unique_ptr<cFixedCamera> camera;
    std::vector<cObject*> objects;
};

void BM_VisibilityUpdate(benchmark::State& state)
{
    const bool turning = state.range(0) != 0;
    auto scene = std::make_unique<cLevelScene>();
    cCountingTarget counted;
    if (!scene->open(false)) {
        state.SkipWithError("no scene");
        scene->close();
        return;
    }
    scene->cull(&counted);
    scene->manager.resolve();
    scene->manager.resolve();
    float angle = 0.0f;
    for (auto _ : state) {
        if (turning) {
            angle += 1.0f;
            scene->turn(angle);
        }
        scene->manager.resolve();
    }
    state.counters["shown"] = benchmark::Counter(static_cast<double>(counted.shown));
    state.SetItemsProcessed(state.iterations() * INSTANCES);
    scene->close();
}
BENCHMARK(BM_VisibilityUpdate)->ArgName("turning")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Frame(benchmark::State& state)
{
    const bool culling = state.range(0) != 0;
    auto scene = std::make_unique<cLevelScene>();
    if (!scene->open(true)) {
        state.SkipWithError("no device");
        scene->close();
        return;
    }
    if (culling)
        scene->cull(scene->target);
    // Binds the geometry and material, links the program, warms the JIT and lets the culling
    // settle (a visible pass and an invisible pass) and the frame time steady.
    state.counters["warm_up_frames"] = benchFrames::warmUp([&] { scene->frame(culling); });
    for (auto _ : state)
        scene->frame(culling);
    state.counters["drawn"] = benchmark::Counter(
        static_cast<double>(dynamic_cast<cRenderTarget*>(scene->target)->getNumRenderComponentEntries()));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    scene->close();
}
BENCHMARK(BM_Frame)->ArgName("culling")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
