// Device buffers of geometry and the plain draw: separate buffers interleaved, tight-packed
// layouts sharing their buffers, and the error geometry standing in.

#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"

#include "render/renderTestSupport.h"

namespace {

using namespace rendertest;

class RenderGeometry : public RenderDeviceTest {
protected:
    // A unit square of the tight-packed kind, as the object loaders build it.
    static std::unique_ptr<cKvoGeometryTightPacked> tightSquare()
    {
        auto geometry = std::make_unique<cKvoGeometryTightPacked>();
        const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (uint32_t v = 0; v < 4; ++v) {
            geometry->addVertex(v, corners[v][0], corners[v][1], 0.0f);
            geometry->addVertexNormal(v, 0.0f, 0.0f, -1.0f);
        }
        const uint32_t triangles[2][3] = {{0, 1, 2}, {2, 1, 3}};
        for (const auto& corner : triangles) {
            const uint32_t triangle = geometry->addTriangle();
            for (uint8_t k = 0; k < 3; ++k) {
                uint32_t vertex = corner[k];
                geometry->addVertexToTriangle(triangle, k, vertex);
                geometry->addUV(triangle, k, vertex, 0, corners[corner[k]][0], corners[corner[k]][1]);
            }
        }
        geometry->preload();
        return geometry;
    }

    // Scale, then translation in row 3.
    static std::vector<float> placed(float scale, float x, float y, float z = 0.5f)
    {
        return {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 0.01f, 0, x, y, z, 1};
    }
};

TEST_F(RenderGeometry, SeparateBuffersAreInterleavedByTheirFloatCounts)
{
    cGeometry* quad = addQuad(16);
    const float rgba[4] = {0, 0, 0, 0};
    quad->addVertexProperty(3, 4, 4, rgba);  // a second set of four floats
    cWin32DX9RenderResourceContainer* container = renderer->getResourceContainer();
    const uint32_t before = container->totalSize(cWin32DX9RenderResourceContainer::GEOMETRY);
    renderer->bindGeometry(quad);
    auto* data = static_cast<cWin32DX9GeometryRenderData*>(quad->getRenderData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->stride, 4u * (3 + 2 + 4));
    EXPECT_NE(data->indexBuffer, nullptr);
    // The vertices, and six 32-bit indices.
    EXPECT_EQ(container->totalSize(cWin32DX9RenderResourceContainer::GEOMETRY) - before, 4u * data->stride + 6u * 4u);

    const float blue[4] = {0, 0, 1, 1};
    draw(quad, addMaterial(addShader(TINT_SHADER)), translation(8, 8), blue);
    EXPECT_TRUE(nearColor(pixel(10, 10), 0xFF0000FF));
    EXPECT_TRUE(nearColor(pixel(30, 10), 0xFF000000));
}

TEST_F(RenderGeometry, AGeometryWithoutVerticesIsNotBound)
{
    geometries.push_back(std::make_unique<cGeometry>());
    cGeometry* empty = geometries.back().get();
    renderer->bindGeometry(empty);
    EXPECT_FALSE(empty->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_FALSE(renderer->getResourceContainer()->hasResource(empty));
}

TEST_F(RenderGeometry, AGeometryWithoutBuffersIsDrawnAsTheErrorGeometry)
{
    cGeometry* unbound = addQuad(1000);
    const float green[4] = {0, 1, 0, 1};
    renderComponent(placed(8, 32, 32).data(), renderer.get(), green, nullptr, nullptr, nullptr, nullptr, nullptr,
                    unbound, [&] {
                        cMaterial* material = addMaterial(addShader(TINT_SHADER));
                        bindMaterialResources(material, renderer.get());
                        return material;
                    }());
    // The error cube spans -1 .. 1: 16 pixels around the placement.
    EXPECT_TRUE(nearColor(pixel(32, 32), 0xFF00FF00));
    EXPECT_TRUE(nearColor(pixel(44, 32), 0xFF000000));
    EXPECT_EQ(renderer->getActiveGeometry(), unbound);
}

TEST_F(RenderGeometry, TightPackedGeometriesShareTheirBuffersAndUnbindWhenOneGoes)
{
    registry.kernel.instance(ClassID::RENDER) = renderer.get();
    auto first = tightSquare();
    auto second = tightSquare();
    renderer->bindGeometry(first.get());
    ASSERT_TRUE(second->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_EQ(first->getRenderData(), second->getRenderData());

    const float red[4] = {1, 0, 0, 1};
    cMaterial* material = addMaterial(addShader(TINT_SHADER));
    draw(first.get(), material, placed(16, 0, 0), red);
    draw(second.get(), material, placed(16, 32, 32), red);
    EXPECT_TRUE(nearColor(pixel(4, 4), 0xFFFF0000));
    EXPECT_TRUE(nearColor(pixel(40, 40), 0xFFFF0000));
    EXPECT_TRUE(nearColor(pixel(24, 24), 0xFF000000));

    // The layout changes when the first goes: the buffers are dropped, to be made again.
    cWin32DX9RenderResourceContainer* container = renderer->getResourceContainer();
    const IRenderResource* firstResource = first.get();
    const uint32_t bound = container->totalSize(cWin32DX9RenderResourceContainer::GEOMETRY);
    first.reset();
    EXPECT_FALSE(second->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_FALSE(container->hasResource(const_cast<IRenderResource*>(firstResource)));
    EXPECT_LT(container->totalSize(cWin32DX9RenderResourceContainer::GEOMETRY), bound);
    EXPECT_EQ(renderer->getActiveGeometry(), nullptr);

    clear(0xFF000000);
    renderer->bindGeometry(second.get());
    draw(second.get(), material, placed(16, 8, 8), red);
    EXPECT_TRUE(nearColor(pixel(12, 12), 0xFFFF0000));
    renderer->unBindGeometry(second.get());
    EXPECT_FALSE(container->hasResource(second.get()));
    registry.kernel.instance(ClassID::RENDER) = nullptr;
}

TEST_F(RenderGeometry, ALayoutBoundThroughOneGeometryIsUnlistedWhenAnotherGoes)
{
    registry.kernel.instance(ClassID::RENDER) = renderer.get();
    cWin32DX9RenderResourceContainer* container = renderer->getResourceContainer();
    auto first = tightSquare();
    auto second = tightSquare();
    renderer->bindGeometry(second.get());
    EXPECT_TRUE(container->hasResource(second.get()));
    first.reset();
    EXPECT_FALSE(container->hasResource(second.get()));
    // Nothing listed is left to touch once the second goes too.
    second.reset();
    EXPECT_EQ(renderer->reset(), 1);
    registry.kernel.instance(ClassID::RENDER) = nullptr;
}

} // namespace
