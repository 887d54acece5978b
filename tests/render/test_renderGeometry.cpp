// Device buffers of geometry and the plain draw: separate buffers interleaved, tight-packed
// layouts sharing their buffers, and the error geometry standing in.

#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"

#include "render/renderTestSupport.h"
#include "render/testGeometry.h"

namespace {

using namespace rendertest;

// Fixture for geometry on a device: the tests bind or draw through the base's renderer and read
// pixels back, so wrong buffer content shows as a wrong colour. World matrices place the shapes in
// pixels, which lets the expected edges be worked out by hand.
class RenderGeometry : public RenderDeviceTest {
protected:
    // A unit square of the tight-packed kind, as the object loaders build it.
    static std::unique_ptr<cKvoGeometryTightPacked> tightSquare()
    {
        // Vertices go in before the triangles that refer to them by index, and preload() comes
        // last, once all the data is there. The caller owns the result, so a test decides when
        // each square is destroyed.
        auto geometry = std::make_unique<cKvoGeometryTightPacked>();
        const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (uint32_t v = 0; v < 4; ++v) {
            geometry->addVertex(v, corners[v][0], corners[v][1], 0.0f);
            geometry->addVertexNormal(v, 0.0f, 0.0f, -1.0f);
        }
        // The triangles share the edge between corners 1 and 2 and turn the same way: (0,0) (1,0)
        // (0,1), then (0,1) (1,0) (1,1). Reversing one of them would make face culling treat the
        // halves differently.
        const uint32_t triangles[2][3] = {{0, 1, 2}, {2, 1, 3}};
        for (const auto& corner : triangles) {
            const uint32_t triangle = geometry->addTriangle();
            for (uint8_t k = 0; k < 3; ++k) {
                // Both calls get this local copy, while the coordinates are looked up through
                // corner[k], so the lookup does not depend on the copy keeping its value.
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
        // For row vectors, x and y come out as scale * p plus the offset. Depth is scaled by 0.01
        // whatever the scale, so a shape from -1 to 1 stays within 0.49 .. 0.51 at the default z.
        return {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 0.01f, 0, x, y, z, 1};
    }
};

TEST_F(RenderGeometry, SeparateBuffersAreInterleavedByTheirFloatCounts)
{
    cGeometry* quad = addQuad(16);
    const float rgba[4] = {0, 0, 0, 0};
    quad->addVertexProperty(3, 4, 4, rgba);  // a second set of four floats
    cWin32DX9RenderResourceContainer* container = renderer->getResourceContainer();
    // Taken before the bind, so that the difference below is this quad's share and not what the
    // container already counted.
    const uint32_t before = container->totalSize(cWin32DX9RenderResourceContainer::GEOMETRY);
    renderer->bindGeometry(quad);
    auto* data = static_cast<cWin32DX9GeometryRenderData*>(quad->getRenderData());
    ASSERT_NE(data, nullptr);
    // Nine floats per vertex make 36 bytes; with four vertices and six indices the container grows
    // by 144 + 24 = 168 bytes.
    EXPECT_EQ(data->stride, 4u * (3 + 2 + 4));
    EXPECT_NE(data->indexBuffer, nullptr);
    // The vertices, and six 32-bit indices.
    EXPECT_EQ(container->totalSize(cWin32DX9RenderResourceContainer::GEOMETRY) - before, 4u * data->stride + 6u * 4u);

    const float blue[4] = {0, 0, 1, 1};
    // Placed at 8, the 16 wide quad ends at 24: column 10 lies inside and column 30 outside.
    draw(quad, addMaterial(addShader(TINT_SHADER)), translation(8, 8), blue);
    EXPECT_TRUE(nearColor(pixel(10, 10), 0xFF0000FF));
    EXPECT_TRUE(nearColor(pixel(30, 10), 0xFF000000));
}

TEST_F(RenderGeometry, AGeometryWithoutVerticesIsNotBound)
{
    // The fixture's list owns the geometry, so it outlives the test body and any pointer the
    // renderer might hold until then.
    geometries.push_back(std::make_unique<cGeometry>());
    cGeometry* empty = geometries.back().get();
    renderer->bindGeometry(empty);
    EXPECT_FALSE(empty->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_FALSE(renderer->getResourceContainer()->hasResource(empty));
}

TEST_F(RenderGeometry, AGeometryWithoutBuffersIsDrawnAsTheErrorGeometry)
{
    // Never bound, and far larger than the cube that replaces it: drawn with its own vertices it
    // would also colour pixel (44, 32), which has to stay black.
    cGeometry* unbound = addQuad(1000);
    const float green[4] = {0, 1, 0, 1};
    // Calls renderComponent directly because draw() binds a geometry that has no buffers yet, as
    // the layout tests rely on. The lambda binds the material's resources, so the geometry alone
    // is lacking.
    renderComponent(placed(8, 32, 32).data(), renderer.get(), green, nullptr, nullptr, nullptr, nullptr, nullptr,
                    unbound, [&] {
                        cMaterial* material = addMaterial(addShader(TINT_SHADER));
                        bindMaterialResources(material, renderer.get());
                        return material;
                    }());
    // The error cube spans -1 .. 1: 16 pixels around the placement.
    EXPECT_TRUE(nearColor(pixel(32, 32), 0xFF00FF00));
    // Scale 8 around 32 covers 24 .. 40, so column 44 is four pixels past the cube's edge.
    EXPECT_TRUE(nearColor(pixel(44, 32), 0xFF000000));
    EXPECT_EQ(renderer->getActiveGeometry(), unbound);
}

TEST_F(RenderGeometry, TightPackedGeometriesShareTheirBuffersAndUnbindWhenOneGoes)
{
    // Registered before the squares exist: destroying one takes no renderer argument, yet is
    // expected to change the renderer's state further down.
    registry.kernel.instance(ClassID::RENDER) = renderer.get();
    auto first = tightSquare();
    auto second = tightSquare();
    renderer->bindGeometry(first.get());
    // Only the first square was passed to bindGeometry; the second becomes bound with it because
    // both have the same layout. Equal render data pointers then prove the sharing.
    ASSERT_TRUE(second->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_EQ(first->getRenderData(), second->getRenderData());

    const float red[4] = {1, 0, 0, 1};
    cMaterial* material = addMaterial(addShader(TINT_SHADER));
    // The squares cover 0 .. 16 and 32 .. 48, so pixel (24, 24) in the gap shows that each draw
    // takes just its own part of the shared buffers.
    draw(first.get(), material, placed(16, 0, 0), red);
    draw(second.get(), material, placed(16, 32, 32), red);
    EXPECT_TRUE(nearColor(pixel(4, 4), 0xFFFF0000));
    EXPECT_TRUE(nearColor(pixel(40, 40), 0xFFFF0000));
    EXPECT_TRUE(nearColor(pixel(24, 24), 0xFF000000));

    // The layout changes when the first goes: the buffers are dropped, to be made again.
    cWin32DX9RenderResourceContainer* container = renderer->getResourceContainer();
    // Remembered before the reset, since get() gives null afterwards. From then on the address
    // serves as a lookup key and the test never dereferences it.
    const IRenderResource* firstResource = first.get();
    const uint32_t bound = container->totalSize(cWin32DX9RenderResourceContainer::GEOMETRY);
    first.reset();
    EXPECT_FALSE(second->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_FALSE(container->hasResource(const_cast<IRenderResource*>(firstResource)));
    EXPECT_LT(container->totalSize(cWin32DX9RenderResourceContainer::GEOMETRY), bound);
    // The second square was drawn last and still exists, but its shared buffers are gone, so it
    // may not remain active either.
    EXPECT_EQ(renderer->getActiveGeometry(), nullptr);

    // The first square's draw had already turned (12, 12) red. Without this clear the check below
    // would pass even if the rebuilt buffers drew nothing.
    clear(0xFF000000);
    renderer->bindGeometry(second.get());
    draw(second.get(), material, placed(16, 8, 8), red);
    EXPECT_TRUE(nearColor(pixel(12, 12), 0xFFFF0000));
    renderer->unBindGeometry(second.get());
    EXPECT_FALSE(container->hasResource(second.get()));
    // Emptied while the renderer still exists, so the kernel keeps no pointer to it. The second
    // square is destroyed after this line and was unbound just above for that reason.
    registry.kernel.instance(ClassID::RENDER) = nullptr;
}

TEST_F(RenderGeometry, ALayoutBoundThroughOneGeometryIsUnlistedWhenAnotherGoes)
{
    registry.kernel.instance(ClassID::RENDER) = renderer.get();
    cWin32DX9RenderResourceContainer* container = renderer->getResourceContainer();
    auto first = tightSquare();
    auto second = tightSquare();
    // The layout is listed under the second square here, while the first one is destroyed. The
    // entry has to be found through the shared layout, not through the geometry that goes.
    renderer->bindGeometry(second.get());
    EXPECT_TRUE(container->hasResource(second.get()));
    first.reset();
    EXPECT_FALSE(container->hasResource(second.get()));
    // Nothing listed is left to touch once the second goes too.
    second.reset();
    // Resets the device with both squares freed: an entry left in the container would now point at
    // a destroyed geometry.
    EXPECT_EQ(renderer->reset(), 1);
    registry.kernel.instance(ClassID::RENDER) = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Layouts

class RenderGeometryLayouts : public RenderGeometry {
protected:
    // The list owns the geometry. Growing the vector moves the unique_ptrs and not the objects, so
    // pointers handed out earlier stay valid. The layout is stored unchecked, which lets a test
    // pass an unknown value.
    cTestGeometry* addTestGeometry(int32_t layout)
    {
        testGeometries.push_back(std::make_unique<cTestGeometry>());
        testGeometries.back()->layout = layout;
        return testGeometries.back().get();
    }
    // Two triangles covering (x, y) to (x + size, y + size), wound clockwise on the screen.
    static std::vector<float> triangles(float x, float y, float size)
    {
        // Each corner becomes three floats, 18 in all. For (8, 8, 16) the order is (8,8) (24,8)
        // (8,24), then (8,24) (24,8) (24,24).
        const float a[2] = {x, y}, b[2] = {x + size, y}, c[2] = {x, y + size}, d[2] = {x + size, y + size};
        std::vector<float> out;
        for (const float* corner : {a, b, c, c, b, d})
            out.insert(out.end(), {corner[0], corner[1], 0.5f});
        return out;
    }

    // A member of the derived fixture, so destroyed before the base's members are.
    std::vector<std::unique_ptr<cTestGeometry>> testGeometries;
};

TEST_F(RenderGeometryLayouts, InterleavedVerticesAreCopiedAsTheyAre)
{
    cTestGeometry* quad = addTestGeometry(IGeometry::LAYOUT_INTERLEAVED);
    // Position and one set of two floats per vertex, already interleaved in buffer 1.
    quad->sets = {{2, {}}};
    quad->positions.data = {8, 8, 0.5f, 0, 0, 24, 8, 0.5f, 1, 0, 8, 24, 0.5f, 0, 1, 24, 24, 0.5f, 1, 1};
    quad->vertexLength = 4;
    quad->indices = {0, 1, 2, 2, 1, 3};
    quad->indexLength = 6;
    draw(quad, addMaterial(addShader(TINT_SHADER)), translation(0, 0));
    ASSERT_TRUE(quad->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_EQ(static_cast<cWin32DX9GeometryRenderData*>(quad->getRenderData())->stride, 20u);
    EXPECT_TRUE(nearColor(pixel(10, 10), 0xFFFFFFFF));
    EXPECT_TRUE(nearColor(pixel(22, 22), 0xFFFFFFFF));
    EXPECT_TRUE(nearColor(pixel(26, 10), 0xFF000000));
}

TEST_F(RenderGeometryLayouts, DynamicVerticesAreUploadedEachTimeTheyAreMarkedDynamic)
{
    // Positions alone are copied whole; with a set they are interleaved.
    for (const bool withSet : {false, true}) {
        SCOPED_TRACE(withSet);
        // Both passes use the same pixels, so what the previous pass drew must go first.
        clear(0xFF000000);
        cTestGeometry* quad = addTestGeometry(IGeometry::LAYOUT_DYNAMIC);
        quad->vertexLength = 6;
        quad->positions.data = triangles(8, 8, 16);
        if (withSet)
            quad->sets = {{2, std::vector<float>(12, 0.5f)}};
        // Without index data this counts vertices: six for two triangles.
        quad->indexLength = 6;  // vertices drawn, three to a triangle
        quad->setStateFlags(IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_DYNAMIC);
        cMaterial* material = addMaterial(addShader(TINT_SHADER));
        draw(quad, material, translation(0, 0));
        EXPECT_TRUE(nearColor(pixel(12, 12), 0xFFFFFFFF));
        // The upload takes the mark away, so the owner has to set it again after each change to
        // the positions.
        EXPECT_FALSE(quad->getStateFlags() & IRenderResource::RESOURCE_DYNAMIC);

        // Moved without the mark: the last upload is drawn.
        quad->positions.data = triangles(40, 40, 16);
        // With no active geometry the next draw must select the quad afresh. The old picture then
        // comes from the old buffer content, not from a skipped selection.
        renderer->setActiveGeometry(nullptr);
        clear(0xFF000000);
        draw(quad, material, translation(0, 0));
        EXPECT_TRUE(nearColor(pixel(12, 12), 0xFFFFFFFF));
        EXPECT_TRUE(nearColor(pixel(44, 44), 0xFF000000));

        // Adds the mark to the current flags, so the bits that binding set are kept; assigning the
        // mark alone would lose them.
        quad->setStateFlags(quad->getStateFlags() | IRenderResource::RESOURCE_DYNAMIC);
        renderer->setActiveGeometry(nullptr);
        clear(0xFF000000);
        draw(quad, material, translation(0, 0));
        EXPECT_TRUE(nearColor(pixel(12, 12), 0xFF000000));
        EXPECT_TRUE(nearColor(pixel(44, 44), 0xFFFFFFFF));
    }
}

TEST_F(RenderGeometryLayouts, AnUnknownLayoutIsReportedAndLeavesTheVerticesEmpty)
{
    // Has to exist before the draw, which is what triggers the message.
    cCaptureLog log;
    cTestGeometry* quad = addTestGeometry(3);
    // Apart from the layout the data is complete and would cover (12, 12), so a black pixel there
    // is due to the layout alone.
    quad->positions.data = {8, 8, 0.5f, 24, 8, 0.5f, 8, 24, 0.5f, 24, 24, 0.5f};
    quad->vertexLength = 4;
    quad->indices = {0, 1, 2, 2, 1, 3};
    quad->indexLength = 6;
    draw(quad, addMaterial(addShader(TINT_SHADER)), translation(0, 0));
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
    EXPECT_TRUE(nearColor(pixel(12, 12), 0xFF000000));
}

// ---------------------------------------------------------------------------------------------
// Intermediate (debug line) geometry

// The colour is the vertex's first set.
const std::string LINE_SHADER_TEXT = colorShader("", ", float4 color : TEXCOORD0", "color");
// Points into the string above, which must stay defined first: within one source file such objects
// are initialised in order, and this one reads the finished text.
const char* const LINE_SHADER = LINE_SHADER_TEXT.c_str();

// Fixture for renderIntermediate, which treats positions as pairs of line end points. addLines
// builds the data and drawLines binds it if needed and draws it.
class RenderIntermediate : public RenderGeometryLayouts {
protected:
    // Horizontal lines across the window at the given rows, room for `capacity` end points,
    // the colours red, green, blue ... per end point.
    cTestGeometry* addLines(std::initializer_list<float> rows, uint32_t capacity)
    {
        cTestGeometry* lines = addTestGeometry(IGeometry::LAYOUT_DYNAMIC);
        lines->vertexLength = capacity;
        for (const float y : rows)
            lines->positions.data.insert(lines->positions.data.end(), {4, y, 0.5f, 60, y, 0.5f});
        // Pads the positions to the full capacity, so a buffer of that many vertices can be
        // filled: three rows give 18 floats, and room for 8 end points needs 24.
        lines->positions.data.resize(std::max<size_t>(lines->positions.data.size(), capacity * 3), 0.0f);
        std::vector<float> colors;
        for (uint32_t i = 0; i < capacity; ++i)
            colors.insert(colors.end(), {i % 3 == 0 ? 1.0f : 0.0f, i % 3 == 1 ? 1.0f : 0.0f, i % 3 == 2 ? 1.0f : 0.0f,
                                         1.0f});
        lines->sets = {{4, colors}};
        // Here the length counts lines, not end points or indices: three rows give 3, although
        // they use six vertices.
        lines->indexLength = static_cast<uint32_t>(rows.size());
        return lines;
    }

    void drawLines(cTestGeometry* lines)
    {
        // An earlier bind is respected, so a test can fix the buffer size first and enlarge the
        // geometry afterwards.
        if (!(lines->getStateFlags() & IRenderResource::RESOURCE_BINDED))
            renderer->bindGeometry(lines);
        cMaterial* material = addMaterial(addShader(LINE_SHADER));
        bindMaterialResources(material, renderer.get());
        renderIntermediate(IDENTITY, renderer.get(), lines, material);
    }
};

TEST_F(RenderIntermediate, LinesAreAllDrawnInTheFirstColour)
{
    cTestGeometry* lines = addLines({10, 20, 30}, 8);
    drawLines(lines);
    // The end points are red-green, blue-red and green-blue. Red at both ends of all three lines
    // therefore means the first vertex's colour is used throughout.
    for (const uint32_t row : {10u, 20u, 30u}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(nearColor(pixel(8, row), 0xFFFF0000));
        EXPECT_TRUE(nearColor(pixel(56, row), 0xFFFF0000));
    }
    EXPECT_TRUE(nearColor(pixel(32, 15), 0xFF000000));
    EXPECT_TRUE(nearColor(pixel(32, 40), 0xFF000000));
}

TEST_F(RenderIntermediate, MoreLinesThanTheVertexBufferHoldsAreDrawnInBatches)
{
    // Bound with room for two lines; then it holds three.
    cTestGeometry* lines = addLines({10, 20, 30}, 8);
    // The buffer is created for four end points. drawLines then finds the geometry bound and keeps
    // that buffer, so the six end points need two batches, two lines and then one.
    lines->vertexLength = 4;
    renderer->bindGeometry(lines);
    lines->vertexLength = 8;
    drawLines(lines);
    for (const uint32_t row : {10u, 20u, 30u})
        EXPECT_TRUE(nearColor(pixel(32, row), 0xFFFF0000)) << row;
}

TEST_F(RenderIntermediate, ALineCountBeyondThePositionsDrawsTheLinesThatExist)
{
    cTestGeometry* lines = addLines({10, 20}, 4);
    // The 12 floats hold two lines; the count has to be cut to that, or the draw would read past
    // the positions.
    lines->indexLength = 1000;
    drawLines(lines);
    EXPECT_TRUE(nearColor(pixel(32, 10), 0xFFFF0000));
    EXPECT_TRUE(nearColor(pixel(32, 20), 0xFFFF0000));
}

TEST_F(RenderIntermediate, ALineGeometryWithoutBuffersDrawsNothing)
{
    cTestGeometry* lines = addLines({10}, 4);
    cMaterial* material = addMaterial(addShader(LINE_SHADER));
    bindMaterialResources(material, renderer.get());
    // Called without drawLines, which would bind the geometry first.
    renderIntermediate(IDENTITY, renderer.get(), lines, material);
    EXPECT_TRUE(nearColor(pixel(32, 10), 0xFF000000));
    // The error geometry that stands in is still whole.
    const std::vector<float> placed = {8, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0.01f, 0, 32, 32, 0.5f, 1};
    static constexpr float GREEN[4] = {0, 1, 0, 1};
    cMaterial* tint = addMaterial(addShader(TINT_SHADER));
    bindMaterialResources(tint, renderer.get());
    // Draws the same unbound lines as a component, so the error cube stands in. It covers 24 ..
    // 40, and the pixel near its corner would show if the line draw had overwritten its vertices.
    renderComponent(placed.data(), renderer.get(), GREEN, nullptr, nullptr, nullptr, nullptr, nullptr, lines, tint);
    EXPECT_TRUE(nearColor(pixel(32, 32), 0xFF00FF00));
    EXPECT_TRUE(nearColor(pixel(38, 38), 0xFF00FF00));
}

} // namespace
