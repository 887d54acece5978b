// Displays: quads that show render targets' pictures in another render target, and the
// unfolded cube of the cube display.

#include "engine/base/cDisplayObject.h"
#include "engine/render/cDisplay.h"

#include "render/moduleTestSupport.h"
#include "support/cRecordingGraph.h"

namespace {

using namespace rendertest;

// The quad as the display lays it out, in the target's pixels: the texture of channel 0.
const char* const DISPLAY_SHADER = R"(
sampler2D tex0;
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = float4(position.xy, position.z, 1.0);
    output.uv = uv;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(VS_OUTPUT input) : COLOR0
{
    return tex2D(tex0, input.uv);
}
#endif
)";

// Owns the displays a test creates and lets it read back their geometry. Render targets, cameras
// and drawing come from the base class.
class Displays : public RenderModuleTest {
protected:
    void TearDown() override
    {
        // Displays are given targets made through the base class, so they are destroyed before its
        // own clean-up runs.
        displays.clear();
        RenderModuleTest::TearDown();
    }

    // T has to derive from cDisplay. The vector keeps ownership, and the returned pointer stays
    // good when the vector grows, because only the unique_ptrs move and not the displays.
    template <class T> T* addDisplay()
    {
        displays.push_back(std::make_unique<T>());
        return static_cast<T*>(displays.back().get());
    }

    // Copies one coordinate set out of a quad, or returns an empty list if the buffer is missing.
    // The element count is the number of floats per vertex and the 4 is the quad's vertex count,
    // so this does not fit the cube's 24 vertices.
    static std::vector<float> uvSet(cGeometry* geometry, uint8_t set)
    {
        const auto* values = static_cast<const float*>(geometry->getBuffer(IGeometry::PROPERTY_BUFFER, set));
        return values ? std::vector<float>(values, values + 4 * geometry->getBufferElementCount(
                                                                 IGeometry::PROPERTY_BUFFER, set))
                      : std::vector<float>{};
    }

    std::vector<std::unique_ptr<cDisplay>> displays;
};

TEST_F(Displays, EachTargetGetsATextureCoordinateSetCoveringWhatItFills)
{
    cDisplay* display = addDisplay<cDisplay>();
    IRenderTarget* small = addTarget(48, 40);  // on a 64 x 64 texture
    IRenderTarget* full = addTarget(64, 32);
    display->addRenderTarget(small);
    display->addRenderTarget(full);

    cGeometry* quad = display->getGeometry();
    EXPECT_EQ(quad->getNVertex(), 4u);
    EXPECT_EQ(quad->getNIndex(), 6u);
    ASSERT_EQ(quad->getNUVSet(), 2);
    // The picture fills 48 of 64 columns and 40 of 64 rows, so the coordinates end at 0.75 and
    // 0.625 and the unused rest of the texture stays off the quad.
    EXPECT_EQ(uvSet(quad, 0), (std::vector<float>{0, 0, 0.75f, 0, 0, 0.625f, 0.75f, 0.625f}));
    EXPECT_EQ(uvSet(quad, 1), (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
    ASSERT_EQ(display->getMaterial()->getNTexture(), 2);
    // Textures follow the order in which targets were added, the same as the coordinate sets:
    // index 1 is the second target.
    EXPECT_EQ(display->getMaterial()->getTexture(1), full->getTexture());
    EXPECT_EQ(display->getDisplayObject()->getParentDisplay(), display);
    EXPECT_STREQ(dynamic_cast<IRenderComponent*>(
                     display->getDisplayObject()->getComponent(IObject::RENDER_COMPONENT_SLOT))->getName(),
                 "display renderComponent");
}

TEST_F(Displays, InsertingTheObjectLinksTheTargetsBeforeTheQuadAndRemovingKeepsThem)
{
    cDisplay* display = addDisplay<cDisplay>();
    IRenderTarget* shown = addTarget(SIZE, SIZE);
    display->addRenderTarget(shown);
    cRecordingGraph graph;
    cDisplayObject* object = display->getDisplayObject();
    IComponent* quad = object->getComponent(IObject::RENDER_COMPONENT_SLOT);
    object->insert(&graph, 1);
    // Inserting a second time must not double the links, which the counts of 1 below verify.
    object->insert(&graph, 1);
    // Counting a single link leaves room for others in the graph, so the test does not depend on
    // the full list.
    EXPECT_EQ(std::count(graph.requested.begin(), graph.requested.end(), cRecordingGraph::tLink{shown, quad, 1, 0}),
              1);
    EXPECT_EQ(std::count(graph.requested.begin(), graph.requested.end(),
                         cRecordingGraph::tLink{display, object, 1, 0}),
              1);
    object->remove(&graph);
    display->remove(&graph);
    // The object and its display are both removed, yet the link from the target to the quad may be
    // taken out just once.
    EXPECT_EQ(std::count(graph.removed.begin(), graph.removed.end(), cRecordingGraph::tLink{shown, quad, 0, 0}), 1);
}

TEST_F(Displays, ADisplayShowsAnotherTargetsPictureOnItsQuad)
{
    IRenderTarget* source = addTarget(SIZE, SIZE);
    source->setCamera(addCamera(glm::vec3(0, 0, -10)));
    const glm::vec4 red(1, 0, 0, 1);
    source->addRenderComponent(renderComponentOf(addObject(addBox(1.0f), addTintMaterial(), glm::vec3(0), red)));

    cDisplay* display = addDisplay<cDisplay>();
    display->addRenderTarget(source);
    display->setShader(addShader(DISPLAY_SHADER));
    display->setRenderState(3);
    IRenderTarget* screen = addTarget(SIZE, SIZE);
    // DISPLAY_SHADER passes the quad's positions straight through, so this camera does not shift
    // or scale the picture.
    screen->setCamera(addCamera(glm::vec3(0, 0, -10)));
    screen->addRenderComponent(
        dynamic_cast<IRenderComponent*>(display->getDisplayObject()->getComponent(IObject::RENDER_COMPONENT_SLOT)));

    // The source is drawn first because the screen's quad samples its texture.
    drawFrame(source);
    drawFrame(screen);
    drawFrame(screen);  // the quad's resources come in on the first frame
    const std::vector<uint32_t> shown = readTarget(screen);
    // Stops here if the read returned too few pixels, since the checks below index into the list.
    ASSERT_EQ(shown.size(), size_t(SIZE) * SIZE);
    // The index is row * width + column, here the centre pixel, and the colour is opaque red with
    // alpha in the top byte.
    EXPECT_TRUE(nearColor(shown[SIZE / 2 * SIZE + SIZE / 2], 0xFFFF0000));
    // Pixel (2, 2) lies near a corner, outside the box, so the opaque black background shows.
    EXPECT_TRUE(nearColor(shown[2 * SIZE + 2], 0xFF000000));
    // Pixel for pixel the source's picture.
    const std::vector<uint32_t> original = readTarget(source);
    int differing = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        differing += nearColor(shown[i], original[i], 8) ? 0 : 1;
    // Up to just under two rows' worth of pixels may differ by more than the tolerance of 8, which
    // leaves room for the box's edges.
    EXPECT_LT(differing, int(SIZE) * 2);
}

TEST_F(Displays, ACubeDisplayUnfoldsTheCubeAsACrossAndRefusesOtherExtents)
{
    cCubeDisplay* display = addDisplay<cCubeDisplay>();
    IRenderTarget* cube = addTarget(32, 32, IRender::RENDER_TARGET_CUBE);
    display->addRenderTarget(cube);
    cGeometry* cross = display->getGeometry();
    // Six faces have four corners each and share none, since a corner needs a different position
    // in every cell. Two triangles per face make 36 indices.
    EXPECT_EQ(cross->getNVertex(), 24u);
    EXPECT_EQ(cross->getNIndex(), 36u);
    // Three floats per corner: a cube texture is sampled by direction, not by a flat coordinate
    // pair.
    ASSERT_EQ(cross->getBufferElementCount(IGeometry::PROPERTY_BUFFER, 0), 3);
    const auto* corners = static_cast<const float*>(cross->getBuffer(IGeometry::PROPERTY_BUFFER, 0));
    const auto* positions = static_cast<const float*>(cross->getBuffer(IGeometry::POSITION_BUFFER, 0));
    // Cell 3 (x 0 to 0.5, y -0.5 to 0): its left-bottom corner shows (0, 1, 1).
    EXPECT_EQ(glm::vec3(positions[36], positions[37], positions[38]), glm::vec3(0, -0.5f, 0.1f));
    // Cell 3 starts at vertex 3 * 4 = 12, and three floats per vertex put it at float 36.
    EXPECT_EQ(glm::vec3(corners[36], corners[37], corners[38]), glm::vec3(0, 1, 1));
    const auto* indices = static_cast<const uint32_t*>(cross->getBuffer(IGeometry::INDEX_BUFFER, 0));
    // Indices 6 to 11 are the second cell, whose vertices are 4 to 7. Its two triangles share the
    // edge from 5 to 6.
    EXPECT_EQ(std::vector<uint32_t>(indices + 6, indices + 12), (std::vector<uint32_t>{6, 5, 4, 5, 6, 7}));

    // The capture starts here, so the assertions found below come from the two calls that follow.
    cCaptureLog log;
    display->addRenderTarget(addTarget(24, 24, IRender::RENDER_TARGET_CUBE));  // fills 0.75 of 32
    display->addTexture(cube->getTexture());
    EXPECT_TRUE(log.contains("ASSERT uvX == newUvX"));
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
    // The target with the other extent is still added to the list. The assertion reports the
    // mismatch, and the cross keeps its 24 vertices.
    EXPECT_EQ(display->getNRenderTargets(), 2);
    EXPECT_EQ(cross->getNVertex(), 24u);
}

} // namespace
