// Render targets on the device: scenes drawn through cameras, hidden components, targets by
// type and their surfaces, switching between targets, and the limit of 255 targets.

#include "engine/render/cRenderTargetTexture.h"
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"
#include "platform/gfx/cGfxBuffer.h"
#include "platform/gfx/gfxGL.h"

#include "render/renderTargetTestSupport.h"

#include <glm/gtc/type_ptr.hpp>

namespace {

using namespace rendertest;

constexpr glm::vec4 RED_COLOR(1, 0, 0, 1);

class RenderTargets : public RenderTargetTest {
protected:
    // A 64 x 64 target seen by a camera 10 units in front of the origin, cleared opaque black.
    IRenderTarget* sceneTarget(cFixedCamera* camera)
    {
        renderer->setClearColor(0, 0, 0);
        IRenderTarget* target = addTarget(SIZE, SIZE);
        target->setCamera(camera);
        return target;
    }

    // A pixel of a surface SIZE wide; 0 outside it.
    uint32_t at(const std::vector<uint32_t>& pixels, glm::ivec2 p)
    {
        // The column needs its own check: with SIZE at 64, (64, 3) would give index 256, which is
        // (0, 4) on the next row. The size check also covers an empty read-back, which then shows
        // as a wrong colour and not as a read past the vector.
        if (p.x < 0 || p.y < 0 || p.x >= int(SIZE) || size_t(p.y) * SIZE + p.x >= pixels.size())
            return 0;
        return pixels[p.y * SIZE + p.x];
    }
};

// Checks the drawn pixels against the box's corners run through projectedPixel. The camera sits at
// z = -10, so the front face is 9 units away and the back face 11.
TEST_F(RenderTargets, ABoxSeenThroughAFixedCameraLandsWhereTheProjectionSays)
{
    cFixedCamera* camera = addCamera(glm::vec3(0, 0, -10));
    IRenderTarget* target = sceneTarget(camera);
    cObject* box = addObject(addBox(1.0f), addTintMaterial(), glm::vec3(2, 1, 0), RED_COLOR);
    target->addRenderComponent(renderComponentOf(box));
    target->resolve();

    const std::vector<uint32_t> pixels = readTarget(target);
    ASSERT_EQ(pixels.size(), SIZE * SIZE);
    // The projected corners bound the box on the surface.
    glm::ivec2 low(SIZE, SIZE), high(0, 0);
    for (int corner = 0; corner < 8; ++corner) {
        // The three low bits of the index choose the signs, so 5 (binary 101) is the corner (+1,
        // -1, +1). Near and far corners both count: the right edge comes from the near face (3 / 9
        // against 3 / 11), the left edge from the far one (1 / 11 against 1 / 9).
        const glm::vec3 offset((corner & 1) ? 1 : -1, (corner & 2) ? 1 : -1, (corner & 4) ? 1 : -1);
        const glm::ivec2 p = projectedPixel(target, glm::vec3(2, 1, 0) + offset);
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    // The middle of the face turned to the camera, at z = 0 - 1, not of the box itself.
    const glm::ivec2 centre = projectedPixel(target, glm::vec3(2, 1, -1));
    // Right of and above the middle of the surface, as the camera sees it.
    EXPECT_GT(centre.x, static_cast<int>(SIZE / 2));
    EXPECT_LT(centre.y, static_cast<int>(SIZE / 2));
    EXPECT_TRUE(nearColor(at(pixels, centre), RED));
    EXPECT_TRUE(nearColor(at(pixels, glm::ivec2(SIZE / 2, SIZE / 2)), BLACK));
    // Two pixels of slack on either side of the bounds absorb rounding at the box's edges.
    EXPECT_TRUE(nearColor(at(pixels, glm::ivec2(high.x + 2, centre.y)), BLACK));
    EXPECT_TRUE(nearColor(at(pixels, glm::ivec2(low.x - 2, centre.y)), BLACK));
    EXPECT_TRUE(nearColor(at(pixels, glm::ivec2(centre.x, low.y - 2)), BLACK));
    EXPECT_TRUE(nearColor(at(pixels, glm::ivec2(centre.x, high.y + 2)), BLACK));
    EXPECT_TRUE(nearColor(at(pixels, glm::ivec2(high.x - 2, centre.y)), RED));
    EXPECT_TRUE(nearColor(at(pixels, glm::ivec2(low.x + 2, centre.y)), RED));
}

// Hiding affects the draw alone. The entry count stays at 1, so unhiding is enough to bring the
// box back without adding the component again.
TEST_F(RenderTargets, AHiddenComponentStaysListedButIsNotDrawn)
{
    IRenderTarget* target = sceneTarget(addCamera(glm::vec3(0, 0, -10)));
    cObject* box = addObject(addBox(1.0f), addTintMaterial(), glm::vec3(0, 0, 0), RED_COLOR);
    cRenderComponent* component = renderComponentOf(box);
    target->addRenderComponent(component);
    const glm::ivec2 centre(SIZE / 2, SIZE / 2);

    drawFrame(target);
    EXPECT_TRUE(nearColor(at(readTarget(target), centre), RED));
    component->setHidden(true);
    drawFrame(target);
    EXPECT_TRUE(nearColor(at(readTarget(target), centre), BLACK));
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(target)->getNumRenderComponentEntries(), 1u);
    component->setHidden(false);
    drawFrame(target);
    EXPECT_TRUE(nearColor(at(readTarget(target), centre), RED));
}

// A component's distance is taken again every frame, whether its region is sorted or not: the
// box goes out of sight beyond its off distance and comes back when it returns.
TEST_F(RenderTargets, ABoxBeyondItsOffDistanceIsNotDrawnAndComesBackWhenItReturns)
{
    IRenderTarget* target = sceneTarget(addCamera(glm::vec3(0, 0, -10)));
    cObject* box = addObject(addBox(1.0f), addTintMaterial(), glm::vec3(0, 0, 0), RED_COLOR);
    lods.back()->offDistance = 101.0f;  // squared distances, as the sort keys
    target->addRenderComponent(renderComponentOf(box));
    const glm::ivec2 centre(SIZE / 2, SIZE / 2);
    struct tStep {
        float z;
        float key;
        bool drawn;
    };
    // Each key is (z + 10) squared for the camera at z = -10: 100, 15 * 15 = 225, 9 * 9 = 81, and
    // 10.1 * 10.1 = 102.01, just past the limit of 101. The last step catches a comparison that
    // uses the plain distance or the key of the frame before.
    const tStep steps[] = {{0.0f, 100.0f, true}, {5.0f, 225.0f, false}, {-1.0f, 81.0f, true}, {0.1f, 102.01f, false}};
    for (const tStep& step : steps) {
        moveObject(box, glm::vec3(0, 0, step.z));
        drawFrame(target);
        EXPECT_TRUE(nearColor(at(readTarget(target), centre), step.drawn ? RED : BLACK)) << step.z;
        // The key is updated in frames that skip the box too; were it not, the box could not come
        // back.
        EXPECT_NEAR(dynamic_cast<cRenderTarget*>(target)->getEntry(0).key, step.key, 1e-3f) << step.z;
    }
}

// One component is listed in two targets, and each draws it through its own camera. Seen from
// behind, left and right change places, so the box at x = 3 falls right of the middle in one view
// and left in the other. Checking each view at the other's pixel as well catches a target that
// used the wrong camera.
TEST_F(RenderTargets, TwoTargetsWithTheirOwnCamerasDrawTheirOwnViews)
{
    // One camera in front of the scene, one behind it looking back.
    IRenderTarget* front = sceneTarget(addCamera(glm::vec3(0, 0, -10)));
    IRenderTarget* back = sceneTarget(addCamera(glm::vec3(0, 0, 10), glm::vec3(90, 0, 180)));
    cObject* box = addObject(addBox(1.0f), addTintMaterial(), glm::vec3(3, 0, 0), RED_COLOR);
    front->addRenderComponent(renderComponentOf(box));
    back->addRenderComponent(renderComponentOf(box));
    front->resolve();
    back->resolve();

    const glm::ivec2 inFront = projectedPixel(front, glm::vec3(3, 0, 0));
    const glm::ivec2 inBack = projectedPixel(back, glm::vec3(3, 0, 0));
    EXPECT_GT(inFront.x, static_cast<int>(SIZE / 2));
    EXPECT_LT(inBack.x, static_cast<int>(SIZE / 2));
    const std::vector<uint32_t> frontPixels = readTarget(front);
    const std::vector<uint32_t> backPixels = readTarget(back);
    EXPECT_TRUE(nearColor(at(frontPixels, inFront), RED));
    EXPECT_TRUE(nearColor(at(frontPixels, inBack), BLACK));
    EXPECT_TRUE(nearColor(at(backPixels, inBack), RED));
    EXPECT_TRUE(nearColor(at(backPixels, inFront), BLACK));
}

// A geometry without its loaded flag is skipped and loaded during that same frame, so the box
// appears one frame late and the caller has nothing to repeat.
TEST_F(RenderTargets, AGeometryNotYetLoadedIsDrawnFromTheNextFrameOn)
{
    IRenderTarget* target = sceneTarget(addCamera(glm::vec3(0, 0, -10)));
    cGeometry* box = addBox(1.0f);
    box->setStateFlags(0);
    cObject* object = addObject(box, addTintMaterial(), glm::vec3(0, 0, 0), RED_COLOR);
    target->addRenderComponent(renderComponentOf(object));
    const glm::ivec2 centre(SIZE / 2, SIZE / 2);
    drawFrame(target);
    EXPECT_TRUE(nearColor(at(readTarget(target), centre), BLACK));
    EXPECT_TRUE(box->getStateFlags() & IRenderResource::RESOURCE_LOADED);
    drawFrame(target);
    EXPECT_TRUE(nearColor(at(readTarget(target), centre), RED));
}

// Entries are ordered by material id. The boxes stand in the order they were added until the left
// one's material gets id 5; the next frame notices this without the component being added again,
// files its entry behind the right one's, and still draws both.
TEST_F(RenderTargets, AComponentWhoseMaterialChangedItsIdMovesToItsListAndIsStillDrawn)
{
    IRenderTarget* target = sceneTarget(addCamera(glm::vec3(0, 0, -10)));
    cMaterial* changing = addTintMaterial();
    cObject* left = addObject(addBox(0.5f), changing, glm::vec3(-2, 0, 0), RED_COLOR);
    cObject* right = addObject(addBox(0.5f), addTintMaterial(), glm::vec3(2, 0, 0), RED_COLOR);
    target->addRenderComponent(renderComponentOf(left));
    target->addRenderComponent(renderComponentOf(right));
    auto* rt = dynamic_cast<cRenderTarget*>(target);
    ASSERT_EQ(rt->getEntry(0).component, renderComponentOf(left));

    changing->setMaterialId(5);
    drawFrame(target);
    EXPECT_EQ(rt->getEntry(0).component, renderComponentOf(right));
    EXPECT_EQ(rt->getEntry(1).component, renderComponentOf(left));
    EXPECT_EQ(rt->getEntry(1).materialId, 5);
    const std::vector<uint32_t> pixels = readTarget(target);
    EXPECT_TRUE(nearColor(at(pixels, projectedPixel(target, glm::vec3(-2, 0, -0.5f))), RED));
    EXPECT_TRUE(nearColor(at(pixels, projectedPixel(target, glm::vec3(2, 0, -0.5f))), RED));
}

// A 300 x 200 target gets a 512 x 256 texture and fills part of it. The UV maximum names the last
// texel, 299 / 512 and 199 / 256, while the display quad runs to the full extent, 300 / 512 and
// 200 / 256.
TEST_F(RenderTargets, ATargetIsBoundAtPowersOfTwoAndShownByAQuadOfItsOwnSize)
{
    IRenderTarget* target = renderer->createRenderTarget(10, 20, 300, 200, IRender::RENDER_TARGET_PLAIN);
    targets.push_back(target);
    renderer->bindRenderTarget(target);
    auto* rt = dynamic_cast<cRenderTarget*>(target);
    auto* data = static_cast<cWin32DX9RenderTargetData*>(target->getRenderData());
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->surface, nullptr);
    EXPECT_EQ(data->surface->getWidth(), 512u);
    EXPECT_EQ(data->surface->getHeight(), 256u);
    EXPECT_EQ(target->getTexture()->getWidth(), 512);
    EXPECT_FLOAT_EQ(rt->getUvMaximum()[0], 299.0f / 512.0f);
    EXPECT_FLOAT_EQ(rt->getUvMaximum()[1], 199.0f / 256.0f);

    float* quad = nullptr;
    ASSERT_EQ(data->displayQuad->lock(0, 0, reinterpret_cast<void**>(&quad), D3DLOCK_READONLY), D3D_OK);
    // Four vertices of x, y, z, u, v: top left, top right, bottom left, bottom right. Positions
    // are shifted by half a pixel, from 10 - 0.5 = 9.5 to 9.5 + 300 = 309.5, because Direct3D 9
    // puts pixel centres on whole coordinates and texel centres half a texel in.
    const float expected[20] = {9.5f,   19.5f,  1.5f, 0, 0, 309.5f, 19.5f,  1.5f, 300.0f / 512, 0,
                                9.5f, 219.5f, 1.5f, 0, 200.0f / 256, 309.5f, 219.5f, 1.5f, 300.0f / 512, 200.0f / 256};
    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ(quad[i], expected[i]) << i;
    data->displayQuad->unlock();

    // A new size drops the surfaces; the next use binds them again.
    renderer->resizeRenderTarget(target, 0, 0, 64, 64);
    // The resize takes away the record and the bound flag, and RESOURCE_LOADED alone remains.
    // Pointers from the old record must not be used after this, so data is fetched again once the
    // target is bound.
    EXPECT_EQ(target->getRenderData(), nullptr);
    EXPECT_EQ(target->getStateFlags(), IRenderResource::RESOURCE_LOADED);
    renderer->setRenderTarget(target);
    data = static_cast<cWin32DX9RenderTargetData*>(target->getRenderData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->surface->getWidth(), 64u);
}

TEST_F(RenderTargets, ATargetsDepthSurfaceHasTheTargetsSizeAndItsDrawsReachItsEdges)
{
    // The colour texture is padded to powers of two; the depth surface is not, so that the
    // attachments' common area is the target's own. The memory figure stays the padded one.
    const uint32_t countedBefore =
        renderer->getResourceContainer()->totalSize(cWin32DX9RenderResourceContainer::RENDER_TARGET);
    renderer->setClearColor(0, 0, 0);
    IRenderTarget* target = addTarget(100, 60);
    target->setCamera(addCamera(glm::vec3(0, 0, -10)));
    renderer->bindRenderTarget(target);
    auto* data = static_cast<cWin32DX9RenderTargetData*>(target->getRenderData());
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->depthSurface, nullptr);
    EXPECT_EQ(data->surface->getWidth(), 128u);
    EXPECT_EQ(data->surface->getHeight(), 64u);
    EXPECT_EQ(data->depthSurface->getWidth(), 100u);
    EXPECT_EQ(data->depthSurface->getHeight(), 60u);
    // Two surfaces, colour and depth, at 4 bytes a pixel: 2 * 128 * 64 * 4 = 65536. Depth is
    // counted at the padded size although its surface is 100 x 60.
    EXPECT_EQ(renderer->getResourceContainer()->totalSize(cWin32DX9RenderResourceContainer::RENDER_TARGET),
              countedBefore + 2 * 128 * 64 * 4);

    // A red box filling the view, and a green one inside it: the depth test hides the green
    // one up to the target's last row and column.
    cObject* outer = addObject(addBox(8.0f), addTintMaterial(), glm::vec3(0, 0, 2), RED_COLOR);
    // Both boxes share a centre, so the red front face lies at z = 2 - 8 = -6 and the green one at
    // 2 - 7 = -5, which is 4 and 5 units from the camera. Where depth did not reach, a green box
    // drawn later would show.
    cObject* inner = addObject(addBox(7.0f), addTintMaterial(), glm::vec3(0, 0, 2), glm::vec4(0, 1, 0, 1));
    target->addRenderComponent(renderComponentOf(outer));
    target->addRenderComponent(renderComponentOf(inner));
    drawFrame(target);
    uint32_t width = 0;
    const std::vector<uint32_t> pixels = readTarget(target, &width);
    ASSERT_EQ(width, 128u);
    ASSERT_EQ(pixels.size(), 128u * 64u);
    // The read-back has the padded width, so rows step by 128: the target's last pixel, (99, 59),
    // is at 59 * 128 + 99 = 7651.
    for (const glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(99, 0), glm::ivec2(0, 59), glm::ivec2(99, 59), glm::ivec2(50, 30)})
        EXPECT_TRUE(nearColor(pixels[p.y * width + p.x], RED)) << p.x << ", " << p.y << ": " << std::hex
                                                                << pixels[p.y * width + p.x];
}

// The texture belongs to the gray buffers together: unbinding one must leave it to the other, and
// unbinding the last frees it, which shows as a drop in the container's total. A later bind has a
// texture again.
TEST_F(RenderTargets, GrayBuffersShareOneTextureThatGoesWithTheLastOfThem)
{
    IRenderTarget* first = addTarget(32, 32, IRender::RENDER_TARGET_GRAY_BUFFER);
    IRenderTarget* second = addTarget(32, 32, IRender::RENDER_TARGET_GRAY_BUFFER);
    renderer->bindRenderTarget(first);
    renderer->bindRenderTarget(second);
    auto textureOf = [](IRenderTarget* target) {
        auto* record = static_cast<cWin32DX9TextureRenderData*>(
            dynamic_cast<cRenderTargetTexture*>(target->getTexture())->getRenderData());
        return record ? record->texture : nullptr;
    };
    ASSERT_NE(textureOf(first), nullptr);
    EXPECT_EQ(textureOf(first), textureOf(second));

    // The second still draws into it after the first went.
    renderer->unBindRenderTarget(first);
    renderer->setRenderTarget(second);
    EXPECT_EQ(renderer->getCurrentRenderTarget(), second);
    const uint32_t counted = renderer->getResourceContainer()->totalSize(cWin32DX9RenderResourceContainer::RENDER_TARGET);
    renderer->unBindRenderTarget(second);
    EXPECT_LT(renderer->getResourceContainer()->totalSize(cWin32DX9RenderResourceContainer::RENDER_TARGET), counted);
    renderer->bindRenderTarget(first);
    EXPECT_NE(textureOf(first), nullptr);
}

// The cube target acts as a container: binding it gives each of its six faces a colour and a depth
// surface, and unbinding it takes their records away. A face is selected and cleared like an
// ordinary target.
TEST_F(RenderTargets, ACubeTargetDrawsItsFacesIntoTheSixSidesOfOneCubeTexture)
{
    IRenderTarget* cube = addTarget(16, 16, IRender::RENDER_TARGET_CUBE);
    IRenderTarget* faces[6];
    for (IRenderTarget*& face : faces) {
        face = addTarget(16, 16, IRender::RENDER_TARGET_CUBE_FACE);
        cube->addSubRenderTarget(face);
    }
    renderer->bindRenderTarget(cube);
    EXPECT_TRUE(dynamic_cast<cRenderTargetTexture*>(cube->getTexture())->isCube());
    for (IRenderTarget* face : faces) {
        auto* data = static_cast<cWin32DX9RenderTargetData*>(face->getRenderData());
        ASSERT_NE(data, nullptr);
        EXPECT_NE(data->surface, nullptr);
        EXPECT_NE(data->depthSurface, nullptr);
    }
    // A face clears with the clear colour.
    renderer->setClearColor(0, 255, 0);
    renderer->setRenderTarget(faces[2]);
    const std::vector<uint32_t> pixels = readTarget(faces[2]);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(nearColor(pixels[0], 0xFF00FF00));
    // Goes back to the window first, so that no face is the current target when its surfaces are
    // dropped.
    renderer->setRenderTarget(nullptr);
    renderer->unBindRenderTarget(cube);
    EXPECT_EQ(faces[0]->getRenderData(), nullptr);
}

// The device keeps a colour target at its index until told otherwise, so a switch from three
// targets to two, or to one, has to clear the indices left over. Otherwise later draws would still
// have them attached.
TEST_F(RenderTargets, LeavingAMultiTargetContainerDropsTheColourTargetsTheNextDoesNotUse)
{
    IRenderTarget* container = addTarget(16, 16, IRender::RENDER_TARGET_MULTI);
    for (int i = 0; i < 3; ++i)
        container->addSubRenderTarget(addTarget(16, 16, IRender::RENDER_TARGET_PLAIN));
    IRenderTarget* pair = addTarget(16, 16, IRender::RENDER_TARGET_MULTI);
    for (int i = 0; i < 2; ++i)
        pair->addSubRenderTarget(addTarget(16, 16, IRender::RENDER_TARGET_PLAIN));
    IRenderTarget* plain = addTarget(16, 16);
    // getRenderTarget adds a reference, which is given back at once. The pointer serves for
    // comparison; the device's own binding keeps the surface alive.
    auto colourTarget = [this](uint32_t index) {
        cGfxSurface* surface = nullptr;
        device->getRenderTarget(index, &surface);
        if (surface)
            surface->release();
        return surface;
    };

    renderer->setRenderTarget(container);
    EXPECT_NE(colourTarget(2), nullptr);
    renderer->setRenderTarget(pair);
    EXPECT_NE(colourTarget(1), nullptr);
    EXPECT_EQ(colourTarget(2), nullptr);
    EXPECT_EQ(renderer->getParameters().renderTargetUvMax, glm::vec2(15.0f / 16.0f));
    renderer->setRenderTarget(container);
    renderer->setRenderTarget(plain);
    EXPECT_EQ(colourTarget(1), nullptr);
    EXPECT_EQ(colourTarget(2), nullptr);
    EXPECT_EQ(colourTarget(0), static_cast<cWin32DX9RenderTargetData*>(plain->getRenderData())->surface);
}

// The linked target has to follow its source and not a surface noted when the link was made, so
// the source is bound, resized and bound again before the linked one is used.
TEST_F(RenderTargets, ALinkedTargetDrawsWithTheDepthOfItsSourceAfterEitherIsResized)
{
    IRenderTarget* source = addTarget(32, 32);
    IRenderTarget* linked = addTarget(32, 32);
    renderer->linkRenderData(source, linked);
    renderer->bindRenderTarget(source);
    renderer->resizeRenderTarget(source, 0, 0, 32, 32);
    renderer->bindRenderTarget(source);
    renderer->setRenderTarget(linked);
    cGfxSurface* depth = nullptr;
    device->getDepthStencilSurface(&depth);
    ASSERT_NE(depth, nullptr);
    depth->release();
    EXPECT_EQ(depth, static_cast<cWin32DX9RenderTargetData*>(source->getRenderData())->depthSurface);
}

// A reset leaves no target current, which stands for the window's back buffer, and binds the
// listed targets again before it returns. The sub target was bound through its container and not
// by itself, and has to come back as well.
TEST_F(RenderTargets, TheWindowsBackBufferIsCurrentAgainAfterADeviceReset)
{
    IRenderTarget* target = addTarget(32, 32);
    IRenderTarget* container = addTarget(16, 16, IRender::RENDER_TARGET_MULTI);
    IRenderTarget* sub = addTarget(16, 16);
    container->addSubRenderTarget(sub);
    renderer->bindRenderTarget(container);
    renderer->setRenderTarget(target);
    EXPECT_EQ(renderer->reset(), 1);
    EXPECT_EQ(renderer->getCurrentRenderTarget(), nullptr);
    // Every listed target is bound again, the ones bound through their container too.
    for (IRenderTarget* bound : {target, sub}) {
        EXPECT_TRUE(bound->getStateFlags() & IRenderResource::RESOURCE_BINDED);
        EXPECT_NE(static_cast<cWin32DX9RenderTargetData*>(bound->getRenderData())->surface, nullptr);
    }
    renderer->setClearColor(255, 0, 0);
    renderer->setRenderTarget(container);
    EXPECT_TRUE(nearColor(readTarget(sub)[0], 0xFFFF0000));
}

// Ids start at 1, so two different motions need a table of three matrices. Each frame's
// previousView must be the historyView of the frame before; during a pause the history view, the
// ids and the checked matrix stand still.
TEST_F(RenderTargets, MotionBlurIdsAdvancePerFrameAndFreezeWhilePaused)
{
    cFixedCamera* camera = addCamera(glm::vec3(0, 0, -20));
    IRenderTarget* target = addTarget(SIZE, SIZE, IRender::RENDER_TARGET_HISTORY);
    target->setCamera(camera);
    cMaterial* material = addTintMaterial();
    cObject* movers[2] = {addObject(addBox(0.5f), material, glm::vec3(-3, 0, 0)),
                          addObject(addBox(0.5f), material, glm::vec3(3, 0, 0))};
    cHistoryComponent* histories[2];
    for (int i = 0; i < 2; ++i) {
        histories[i] = dynamic_cast<cHistoryComponent*>(historyManager.addHistoryComponent());
        ASSERT_NE(histories[i], nullptr);
        movers[i]->setComponent(IObject::HISTORY_COMPONENT_SLOT, histories[i]);
        target->addRenderComponent(renderComponentOf(movers[i]));
    }

    // One frame: the history turns, the objects and the camera move, the target draws and the
    // window shows it.
    auto frame = [&](int n, bool objectsMove) {
        // The history turns before the objects move, so that the last frame's state is kept before
        // new positions replace it.
        historyManager.resolve();
        if (objectsMove) {
            moveObject(movers[0], glm::vec3(-3 + 0.5f * n, 0, 0));
            moveObject(movers[1], glm::vec3(3, 0.25f * n, 0));
        }
        for (cHistoryComponent* history : histories)
            history->resolve();
        camera->setPosition(glm::vec4(0.1f * n, 0, -20, 1));
        camera->resolve();
        target->resolve();
        // A copy, taken before the target is shown: after that the matrix count is back to 1, and
        // the values the draw used could no longer be checked.
        const cWin32DX9Render::tParameterBlock snapshot = renderer->getParameters();
        renderer->setRenderTarget(nullptr);
        renderer->displayRenderTarget(target);
        return snapshot;
    };

    frame(0, true);
    glm::mat4 lastView = renderer->getParameters().historyView;
    for (int n = 1; n <= 3; ++n) {
        const cWin32DX9Render::tParameterBlock drawn = frame(n, true);
        // Two different motions: two ids, and the table grew to them within the frame.
        EXPECT_EQ(histories[0]->getStencilId(), 1);
        EXPECT_EQ(histories[1]->getStencilId(), 2);
        EXPECT_EQ(drawn.nMotionBlurMatrices, 3);
        EXPECT_EQ(drawn.previousView, lastView);
        EXPECT_NE(drawn.historyView, lastView);
        lastView = drawn.historyView;
        EXPECT_EQ(renderer->getParameters().nMotionBlurMatrices, 1);
    }

    // The renderer and the history manager are paused separately. The camera goes on moving, to x
    // = 0.4 and 0.5, so an unchanged historyView comes from the pause and not from a camera at
    // rest.
    renderer->setMotionBlurPaused(true);
    historyManager.setPaused(1);
    const cWin32DX9Render::tParameterBlock first = frame(4, false);
    const cWin32DX9Render::tParameterBlock second = frame(5, false);
    EXPECT_EQ(first.historyView, lastView);
    EXPECT_EQ(second.historyView, lastView);
    EXPECT_EQ(second.motionBlurMatrices[1], first.motionBlurMatrices[1]);
    EXPECT_EQ(histories[0]->getStencilId(), 1);
    EXPECT_EQ(histories[1]->getStencilId(), 2);
}

// A box that shares its geometry, material and colour with the one drawn before it differs
// in its world matrix alone: its draw costs GL what a plain GL program's does (the matrix and
// the draw call), however many boxes the scene has and frame after frame.
TEST_F(RenderTargets, EachFurtherBoxOfAnUnchangedSceneCostsTwoGLCallsFrameAfterFrame)
{
    IRenderTarget* target = sceneTarget(addCamera(glm::vec3(0, 0, -12)));
    cGeometry* box = addBox(0.4f);
    // Listed apart, each material's boxes drawn in a run.
    cMaterial* materials[2] = {addTintMaterial(), addTintMaterial()};
    materials[1]->setMaterialId(1);
    const auto addBoxes = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // Counts on from the objects already made, so the second batch continues the grid: n =
            // 0 lies at (-5, -5), and n = 79, the last, at (9 - 5, 7 - 5) = (4, 2). Even and odd
            // numbers alternate between the materials.
            const int n = static_cast<int>(objects.size());
            cObject* object = addObject(box, materials[n % 2], glm::vec3(n % 10 - 5, n / 10 - 5, 0), RED_COLOR);
            target->addRenderComponent(renderComponentOf(object));
        }
    };
    const auto frameCalls = [&] {
        const uint64_t before = platform::gl::callCount;
        drawFrame(target);
        return platform::gl::callCount - before;
    };
    constexpr int BOXES = 40;
    addBoxes(BOXES);
    frameCalls();  // binds the geometry and links the program
    const uint64_t few = frameCalls();
    EXPECT_EQ(frameCalls(), few) << "an unchanged scene's frame makes the same calls again";
    addBoxes(BOXES);
    frameCalls();
    const uint64_t many = frameCalls();

    // Forty more boxes may add at most 80 calls, as the rest of the frame cancels out. Both counts
    // are unsigned, so a result below few would wrap round and fail too.
    EXPECT_LE(many - few, 2u * BOXES);
    const std::vector<uint32_t> pixels = readTarget(target);
    EXPECT_TRUE(nearColor(at(pixels, projectedPixel(target, glm::vec3(-5, -5, 0))), RED)) << "the first box";
    EXPECT_TRUE(nearColor(at(pixels, projectedPixel(target, glm::vec3(4, 2, 0))), RED)) << "the last box";
}

// The boxes of a run share geometry, material and colour, and each is drawn with its own
// per-item matrices: its world matrix, and the world-view inverse when the shader reads it
// too (the middle box, turned a quarter about the view axis, then shows the inverse's turned
// first row).
TEST_F(RenderTargets, EachBoxOfARunIsDrawnWithItsOwnPerItemMatrices)
{
    // Paints the first row of the world-view inverse as a colour. Unturned it is (1, 0, 0), red;
    // after a quarter turn it is (0, 1, 0) up to sign, and abs makes that green. A box given its
    // neighbour's inverse shows the wrong colour.
    const std::string inverseShader =
        colorShader("float4x4 matWorldViewINV;\n", "", "float4(abs(matWorldViewINV[0].xyz), 1)");
    const struct {
        const char* name;
        const char* shader;
        uint32_t middle;  // the middle box's colour
    } cases[] = {
        {"the world matrix alone", TINT_SHADER, RED},
        {"the world-view inverse beside it", inverseShader.c_str(), GREEN},
    };
    cGeometry* box = addBox(1.0f);
    // Sends x to y and y to -x, a turn about z, the axis the camera looks along. The box's square
    // outline stays as it was, so its middle is still the place to check.
    const glm::vec4 quarterTurn[3] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IRenderTarget* target = sceneTarget(addCamera(glm::vec3(0, 0, -12)));
        cMaterial* material = addMaterial(addShader(c.shader));
        const glm::vec3 positions[3] = {{-4, 0, 0}, {0, 0, 0}, {4, 0, 0}};
        for (const glm::vec3& position : positions) {
            cObject* object = addObject(box, material, position, RED_COLOR);
            if (position.x == 0.0f) {
                object->getTransform()->setRotationMatrix(quarterTurn);
                object->resolve();
            }
            target->addRenderComponent(renderComponentOf(object));
        }
        drawFrame(target);
        drawFrame(target);
        const std::vector<uint32_t> pixels = readTarget(target);
        EXPECT_TRUE(nearColor(at(pixels, projectedPixel(target, positions[0])), RED));
        EXPECT_TRUE(nearColor(at(pixels, projectedPixel(target, positions[1])), c.middle));
        EXPECT_TRUE(nearColor(at(pixels, projectedPixel(target, positions[2])), RED));
        // The neighbours cover x from -5 to -3 and from -1 to 1, so -2 lies in the gap, and colour
        // here would mean a misplaced box.
        EXPECT_EQ(at(pixels, projectedPixel(target, glm::vec3(-2, 0, 0))), BLACK) << "between the boxes";
    }
}

TEST_F(RenderTargets, TheTwoHundredFiftySixthTargetIsRefused)
{
    // Targets take bits of an engine-wide index: made in a child, so that they use none here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, so each check is folded into ok: 0 when they all
    // held, 1 otherwise. _Exit skips destructors and stream flushing, hence the flush by hand.
    // Since && stops at the first false, the 256th target is not even tried after an earlier
    // failure.
    EXPECT_EXIT(
        {
            cCaptureLog log;
            bool ok = true;
            for (int i = 0; i < 255; ++i) {
                IRenderTarget* target = renderer->createRenderTarget(0, 0, 8, 8, IRender::RENDER_TARGET_PLAIN);
                ok = ok && target && target->getId() == i + 1;
            }
            ok = ok && !log.contains("renderTargetId < 255");
            ok = ok && renderer->createRenderTarget(0, 0, 8, 8, IRender::RENDER_TARGET_PLAIN) == nullptr;
            ok = ok && log.contains("ASSERT renderTargetId < 255") && renderer->getNRenderTarget() == 255;
            std::fflush(stdout);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
