// What the renderer draws in window pixels: window-button quads in the button shader's colour,
// and screen objects through the window's pixel matrix.

#include "engine/render/IScreenObject.h"
#include "engine/render/cWindowComponentReader.h"
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"

#include "render/renderTestSupport.h"

#include <list>

namespace {

using namespace rendertest;

// The fields the renderer reads of a window component, and its render-resource part.
struct tTestComponent : IRenderResource {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    int32_t renderType = tWindowComponentInfo::WINDOW_BUTTON;
};

// Undoes the cast made by asComponent, so it must be handed pointers that came from there. The
// resource it reports is the component itself, which is why the tests can read the bound flag
// straight off the component.
bool readTestComponent(IWindowComponent* component, tWindowComponentInfo* info)
{
    auto* c = reinterpret_cast<tTestComponent*>(component);
    info->x = c->x;
    info->y = c->y;
    info->width = c->width;
    info->height = c->height;
    info->renderType = c->renderType;
    info->resource = c;
    return true;
}

// The result is a token for passing through the renderer to readTestComponent. No IWindowComponent
// object stands behind it, so using it as one is undefined.
IWindowComponent* asComponent(tTestComponent& component)
{
    return reinterpret_cast<IWindowComponent*>(&component);
}

// The window's pixel matrix: pixels with y down, depth 1 near the front.
constexpr float WINDOW_PIXELS[16] = {2.0f / 64, 0, 0, 0, 0, -2.0f / 64, 0, 0, 0, 0, 0.00025000062f, 0,
                                     -1,        1, -0.0000025000063f, 1};

// Pairs the base fixture's renderer with an installed component reader and a 64 x 64 pixel
// projection, so that positions in the tests are plain pixel coordinates.
class RenderWindowComponents : public RenderDeviceTest {
protected:
    void SetUp() override
    {
        // The base goes first because the projection set below needs its renderer.
        RenderDeviceTest::SetUp();
        cWindowComponentReader::install(readTestComponent);
        // Maps x = 0 to -1 and x = 64 to 1, with y flipped. For example x = 16 gives 16 * 2 / 64 -
        // 1 = -0.5, and y = 16 gives 1 - 0.5 = 0.5.
        renderer->setProjectionMatrix(WINDOW_PIXELS);
    }
    void TearDown() override
    {
        // The reader is installed through a static call and not on the renderer, so it is taken
        // out again here to keep it from reaching later tests.
        cWindowComponentReader::install(nullptr);
        RenderDeviceTest::TearDown();
    }

    // The renderer keeps what it binds until it goes: the components outlive it.
    tTestComponent& button(int16_t x, int16_t y, uint16_t width, uint16_t height)
    {
        tTestComponent& component = components.emplace_back();
        component.x = x, component.y = y, component.width = width, component.height = height;
        return component;
    }

    // A list, because its elements never move: the references returned by button() and the
    // pointers given to the renderer stay good as more are added.
    std::list<tTestComponent> components;

    static constexpr uint32_t BLUE = 0xFF0000FF;
    static constexpr uint32_t BLACK = 0xFF000000;
};

TEST_F(RenderWindowComponents, AWindowButtonIsDrawnInTheButtonColourWhereItsRectanglePutsIt)
{
    tTestComponent& component = button(10, 20, 30, 12);
    cWin32DX9RenderResourceContainer* container = renderer->getResourceContainer();
    // Taken before binding and subtracted below, so geometry the container already holds does not
    // count.
    const uint32_t before = container->totalSize(cWin32DX9RenderResourceContainer::GEOMETRY);
    renderer->bindWindowComponent(asComponent(component));
    EXPECT_TRUE(component.getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_TRUE(container->hasResource(&component));
    EXPECT_EQ(container->totalSize(cWin32DX9RenderResourceContainer::GEOMETRY) - before, 80u);

    renderWindowComponent(renderer.get(), asComponent(component));
    // The rectangle covers x 10 to 39 and y 20 to 31. Two samples lie just inside opposite
    // corners, the other four about two pixels beyond the left, right, top and bottom edges, which
    // leaves the border pixels themselves untested.
    EXPECT_TRUE(nearColor(pixel(11, 21), BLUE));
    EXPECT_TRUE(nearColor(pixel(38, 30), BLUE));
    EXPECT_TRUE(nearColor(pixel(8, 25), BLACK));
    EXPECT_TRUE(nearColor(pixel(42, 25), BLACK));
    EXPECT_TRUE(nearColor(pixel(25, 18), BLACK));
    EXPECT_TRUE(nearColor(pixel(25, 34), BLACK));
}

TEST_F(RenderWindowComponents, OnlyWindowButtonsAreBoundAndUnknownTypesAreReported)
{
    struct tCase {
        int32_t renderType;
        bool bound;
        bool reported;
    };
    // Type 2 is neither unknown nor a button: it must be passed over without a report, unlike the
    // unknown type.
    const tCase cases[] = {tCase{tWindowComponentInfo::WINDOW_COMPONENT_UNKNOWN, false, true},
                           tCase{tWindowComponentInfo::WINDOW_BUTTON, true, false}, tCase{2, false, false}};
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.renderType);
        // Made anew for each case, so a report from an earlier case cannot satisfy or spoil a
        // later one.
        cCaptureLog log;
        tTestComponent& component = button(0, 0, 8, 8);
        // Set before binding, since button() leaves the default type, WINDOW_BUTTON.
        component.renderType = c.renderType;
        renderer->bindWindowComponent(asComponent(component));
        EXPECT_EQ((component.getStateFlags() & IRenderResource::RESOURCE_BINDED) != 0, c.bound);
        EXPECT_EQ(log.contains("ASSERT component->renderType != IWindowComponent::WINDOW_COMPONENT_UNKNOWN"),
                  c.reported);
    }
}

TEST_F(RenderWindowComponents, ButtonsAndMaterialDrawsTakeTurns)
{
    tTestComponent& first = button(20, 0, 16, 16);
    tTestComponent& second = button(20, 40, 16, 16);
    renderer->bindWindowComponent(asComponent(first));
    renderer->bindWindowComponent(asComponent(second));
    cGeometry* quad = addQuad(16);
    cMaterial* material = addMaterial(addShader(TINT_SHADER));
    const float red[4] = {1, 0, 0, 1};
    // Twice: the second frame starts with a button active from the first.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        clear(BLACK);
        // The order covers the switch from material to button, from button to button, and from
        // button back to material. State left behind by one path would show as a wrong colour or a
        // missing quad in the next.
        draw(quad, material, translation(0, 0), red);
        renderWindowComponent(renderer.get(), asComponent(first));
        renderWindowComponent(renderer.get(), asComponent(second));
        draw(quad, material, translation(44, 0), red);
        EXPECT_TRUE(nearColor(pixel(4, 4), 0xFFFF0000));
        EXPECT_TRUE(nearColor(pixel(24, 4), BLUE));
        EXPECT_TRUE(nearColor(pixel(24, 44), BLUE));
        EXPECT_TRUE(nearColor(pixel(48, 4), 0xFFFF0000));
        // Between the two buttons: the first ends at y = 16 and the second begins at y = 40.
        EXPECT_TRUE(nearColor(pixel(24, 28), BLACK));
    }
}

TEST_F(RenderWindowComponents, AResetDropsTheQuadUntilTheButtonIsBoundAgain)
{
    tTestComponent& component = button(8, 8, 16, 16);
    renderer->bindWindowComponent(asComponent(component));
    renderWindowComponent(renderer.get(), asComponent(component));
    // The reset must clear both the bound flag and the render data. A component that kept either
    // would look usable though its quad is gone.
    EXPECT_EQ(renderer->reset(), 1);
    EXPECT_FALSE(component.getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_EQ(component.getRenderData(), nullptr);

    // Unbound, it draws nothing.
    clear(BLACK);
    renderWindowComponent(renderer.get(), asComponent(component));
    EXPECT_TRUE(nearColor(pixel(12, 12), BLACK));

    // The same component object can be bound again after a reset, with no other preparation.
    renderer->bindWindowComponent(asComponent(component));
    renderWindowComponent(renderer.get(), asComponent(component));
    EXPECT_TRUE(nearColor(pixel(12, 12), BLUE));
}

TEST_F(RenderWindowComponents, WithoutAReaderNoComponentIsBound)
{
    // Overrides what SetUp installed. TearDown then removes the reader a second time.
    cWindowComponentReader::install(nullptr);
    tTestComponent& component = button(8, 8, 16, 16);
    renderer->bindWindowComponent(asComponent(component));
    EXPECT_FALSE(component.getStateFlags() & IRenderResource::RESOURCE_BINDED);
    renderWindowComponent(renderer.get(), asComponent(component));
    EXPECT_TRUE(nearColor(pixel(12, 12), BLACK));
}

// ---------------------------------------------------------------------------------------------
// Screen objects

class cTestScreenObject : public IScreenObject {
public:
    IGeometry* getGeometry() override { return geometry; }
    IMaterial* getMaterial() override { return material; }
    // Points into the vector's storage, so the pointer must not be kept across an assignment to
    // matrix.
    const float* getWorldMatrix() override { return matrix.data(); }

    // Not owned: the tests fill these with objects that the fixture keeps.
    IGeometry* geometry = nullptr;
    IMaterial* material = nullptr;
    std::vector<float> matrix = translation(0, 0);
};

using RenderScreenObjects = RenderWindowComponents;

TEST_F(RenderScreenObjects, AScreenObjectIsDrawnInWindowPixelsWhateverTheCameraWas)
{
    // Replaces the pixel projection from SetUp, and the view below shifts by 100, more than the
    // target's 64 pixels. If drawScreenObject used either of them, the quad would miss its place.
    renderer->setProjectionMatrix(IDENTITY);
    const std::vector<float> view = translation(100, 100);
    renderer->setViewMatrix(view.data());

    cTestScreenObject cursor;
    cursor.geometry = addQuad(16);
    cMaterial* material = addMaterial(addShader(TINT_SHADER));
    material->setDiffuseR(0.0f);
    material->setDiffuseG(1.0f);
    material->setDiffuseB(0.0f);
    cursor.material = material;
    cursor.matrix = translation(20, 8);
    renderer->drawScreenObject(&cursor);

    // At (20, 8) the 16 pixel quad covers x 20 to 35 and y 8 to 23. The black samples lie two
    // pixels left of it and just below it.
    EXPECT_TRUE(nearColor(pixel(22, 10), 0xFF00FF00));
    EXPECT_TRUE(nearColor(pixel(34, 22), 0xFF00FF00));
    EXPECT_TRUE(nearColor(pixel(18, 10), BLACK));
    EXPECT_TRUE(nearColor(pixel(22, 26), BLACK));
    // Bound on demand; no material is left active.
    EXPECT_TRUE(cursor.geometry->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_TRUE(shaders.back()->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    EXPECT_EQ(renderer->getActiveMaterial(), nullptr);
}

TEST_F(RenderScreenObjects, AnObjectWhoseResourcesAreNotLoadedIsNotDrawn)
{
    struct tCase {
        bool geometryLoaded;
        bool shaderLoaded;
    };
    // One resource is missing in each case, so either one alone must be enough to stop the draw.
    for (const tCase c : {tCase{false, true}, tCase{true, false}}) {
        SCOPED_TRACE(c.geometryLoaded);
        clear(BLACK);
        cTestScreenObject cursor;
        cursor.geometry = addQuad(16);
        // The quad just added is the last in the list, and clearing its flags takes away its
        // loaded state.
        if (!c.geometryLoaded)
            geometries.back()->setStateFlags(0);
        cTestShader* shader = addShader(TINT_SHADER);
        if (!c.shaderLoaded)
            shader->setStateFlags(0);
        cursor.material = addMaterial(shader);
        cursor.matrix = translation(8, 8);
        renderer->drawScreenObject(&cursor);
        EXPECT_TRUE(nearColor(pixel(12, 12), BLACK));
        // A loaded geometry is bound even when the shader then stops the draw. The shader stays
        // unbound in both cases, also when it is loaded but the geometry is not.
        EXPECT_EQ((cursor.geometry->getStateFlags() & IRenderResource::RESOURCE_BINDED) != 0, c.geometryLoaded);
        EXPECT_FALSE(shader->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    }
}

} // namespace
