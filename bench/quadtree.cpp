// The quad-tree scene manager with 10,000 objects scattered over a 2000 x 2000 ground: adding
// them and building both trees, then answering rectangle queries through the flattened-plane
// test (what a camera's visibility pass does per node).

#include "engine/base/cNearData.h"
#include "engine/base/cObject.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/scene/cQuadTreeSceneManager.h"
#include "engine/kernel/cKernel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Enters both the scene's construction and the items-per-second figure, so the two stay in step
// when it changes.
constexpr int OBJECTS = 10000;
constexpr float WORLD_HALF = 1000.0f;

// One set of objects shared by both benchmarks. Members are destroyed in reverse order, so the
// objects go before the near data and the kernel that the globals point to.
struct tScene {
    tScene()
    {
        // The factory and both globals are in place before the first object is created and asked
        // for its transform.
        kernel.factory(ClassID::TRANSFORM) = kernelFactory<cTransform>;
        gKernel = &kernel;
        gDefaultNearData = &nearData;
        // A fixed seed gives the same layout on every run with the same standard library, so
        // timings stay comparable.
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> position(-WORLD_HALF, WORLD_HALF);
        std::uniform_real_distribution<float> size(0.5f, 5.0f);
        for (int i = 0; i < OBJECTS; ++i) {
            auto object = std::make_unique<cObject>();
            auto* partition = new cSpacePartitionComponent;
            const float half = size(random);
            const glm::vec4 at(position(random), 0.0f, position(random), 0.0f);
            // This box is relative to the object; the position reaches it through the transform
            // set below. With half 2 and x 100 it spans -2 to 2, while the shadow box spans 98 to
            // 102.
            partition->setBoundingBox(glm::vec4(-half, -half, -half, 0), glm::vec4(half, half, half, 0));
            // The level gives shadow boxes already placed in the world.
            partition->setShadowBoundingBox(at - glm::vec4(half), at + glm::vec4(half));
            object->setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, partition);
            object->getTransform()->setPosition(at);
            components.push_back(partition);
            objects.push_back(std::move(object));
        }
    }

    cKernel kernel;
    cNearData nearData;
    std::vector<std::unique_ptr<cObject>> objects;
    std::vector<cSpacePartitionComponent*> components;
};

tScene& scene()
{
    // Built on the first call and kept until the program exits, so later calls cost only the
    // lookup.
    static tScene instance;
    return instance;
}

void buildInto(cQuadTreeSceneManager& manager)
{
    // Every component is added before the single resolve(), so that call works on the full set.
    for (cSpacePartitionComponent* component : scene().components)
        manager.addSpacePartitionComponent(component, 0);
    manager.resolve();
}

// The leaf must not be null; empty child slots are skipped before the recursion.
void collectVisible(const cQuadTreeLeaf* leaf, const tFlatPlane* planes, std::vector<cSpacePartitionComponent*>& out)
{
    // One rejected leaf drops its whole subtree, which is where the query saves its time.
    if (cQuadTreeSceneManager::planeTest(leaf->corners, planes, 4) == cQuadTreeLeaf::OUTSIDE)
        return;
    // A leaf that is not outside gives all its components without testing them one by one, so the
    // result can hold objects beyond the rectangle.
    out.insert(out.end(), leaf->components.begin(), leaf->components.end());
    for (const cQuadTreeLeaf* child : leaf->leaf)
        if (child)
            collectVisible(child, planes, out);
}

void BM_InsertAndBuild(benchmark::State& state)
{
    // Builds the shared objects before timing starts; otherwise the first iteration would pay for
    // them.
    scene();
    for (auto _ : state) {
        // A new manager for each iteration keeps the trees from accumulating; its construction and
        // destruction are part of the measured time.
        cQuadTreeSceneManager manager;
        buildInto(manager);
        benchmark::DoNotOptimize(manager.getBoundsTree()->root);
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_InsertAndBuild)->Unit(benchmark::kMillisecond);

void BM_QueryRectangle(benchmark::State& state)
{
    cQuadTreeSceneManager manager;
    buildInto(manager);
    const float side = static_cast<float>(state.range(0));
    std::mt19937 random(777);
    // Keeps the rectangle on the ground: side 100 draws corners from -1000 to 900, side 2000
    // leaves only -1000 and so covers everything. A larger side would reverse the range.
    std::uniform_real_distribution<float> corner(-WORLD_HALF, WORLD_HALF - side);
    std::vector<cSpacePartitionComponent*> visible;
    // Room for each object once, so the timed loop need not grow the vector.
    visible.reserve(OBJECTS);
    size_t found = 0;
    for (auto _ : state) {
        const float x0 = corner(random), z0 = corner(random);
        // Normals point inwards and a point is inside when its dot product with the normal is at
        // least the distance. With x0 -300 and side 400, the first two give x >= -300 and -x >=
        // -100, so x runs from -300 to 100.
        tFlatPlane planes[4] = {
            {glm::vec4(1, 0, 0, 0), x0, {}},
            {glm::vec4(-1, 0, 0, 0), -(x0 + side), {}},
            {glm::vec4(0, 0, 1, 0), z0, {}},
            {glm::vec4(0, 0, -1, 0), -(z0 + side), {}},
        };
        // Has to follow the setting of normal and distance and come before collectVisible, which
        // hands the planes to planeTest.
        for (tFlatPlane& plane : planes)
            cQuadTreeSceneManager::setPlaneCorners(plane);
        visible.clear();
        collectVisible(manager.getBoundsTree()->root, planes, visible);
        found += visible.size();
        benchmark::DoNotOptimize(visible.data());
    }
    // Mean number of components collected per query, a check that the timed work stays alike
    // between runs.
    state.counters["found"] = benchmark::Counter(static_cast<double>(found) / state.iterations());
}
BENCHMARK(BM_QueryRectangle)->Arg(100)->Arg(400)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
