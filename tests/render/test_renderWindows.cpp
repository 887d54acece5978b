// Render windows made for perspectives: the device on the first, swap chains for later ones,
// resets on size changes, the switches, and the frame from begin to present.

#include "engine/kernel/cWin32Global.h"
#include "engine/render/cRenderTarget.h"
#include "engine/window/cPersp.h"
#include "engine/window/cView3D.h"
#include "platform/gfx/cGfxSwapChain.h"

#include "render/renderTestSupport.h"
#include "support/sdlEvents.h"

namespace {

using namespace rendertest;

// The registry with the window global and the renderer; perspectives made here get real
// windows (hidden from nobody: the off-screen driver shows them nowhere).
class RenderWindows : public ::testing::Test {
protected:
    // The window global is installed before the renderer is made, and both must be in the registry
    // before open() is called, because perspectives get their windows and device through them.
    void SetUp() override
    {
        registry.kernel.install(ClassID::GLOBAL, kernelFactory<cWin32Global>, true);
        global = registry.kernel.getInstance<cWin32Global>(ClassID::GLOBAL);
        // Ends the set-up at once when there is no hidden window, before a renderer is made.
        ASSERT_NE(global->getHiddenWindow(), nullptr);
        renderer = new cWin32DX9Render;
        // Placed straight into the registry's slot, while the fixture keeps a plain pointer for
        // the tests to use.
        registry.kernel.instance(ClassID::RENDER) = renderer;
    }
    void TearDown() override
    {
        // The windows go first and take the device and every device object with them.
        perspectives.clear();
        EXPECT_EQ(renderer->getDevice(), nullptr);
        EXPECT_EQ(renderer->getNumRenderWindows(), 0);
        // Freed after the windows, when the device no longer holds anything made from them, and
        // before the renderer is uninstalled.
        shader.reset();
        material.reset();
        quad.reset();
        registry.kernel.uninstall(ClassID::RENDER);
        registry.kernel.uninstall(ClassID::GLOBAL);
    }

    // Constructing the perspective is what opens its window. The vector owns it, and since it
    // stores pointers, the returned address stays good when more are opened. Removing the entry
    // closes the window.
    cPerspective* open()
    {
        perspectives.push_back(std::make_unique<cPerspective>());
        return perspectives.back().get();
    }
    // Belongs to the perspective's window, so the pointer must not be used after that perspective
    // is closed.
    static tSimpleRenderWindowData* data(cPerspective* perspective)
    {
        return perspective->getWindowData()->renderWindowData;
    }
    cGfxDevice* device() { return renderer->getDevice(); }

    // The surface's pixels as 0xAARRGGBB, top row first.
    static std::vector<uint32_t> read(cGfxSurface* surface)
    {
        std::vector<uint32_t> pixels;
        if (!surface)
            return pixels;
        const uint32_t width = surface->getWidth(), height = surface->getHeight();
        pixels.resize(width * height);
        // Zeroed so that pBits is null after a failed lock, which the test below relies on.
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(surface->lockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        if (locked.pBits) {
            // Copied row by row because a locked row may be longer than width * 4 bytes: Pitch is
            // the distance between rows, padding included.
            for (uint32_t row = 0; row < height; ++row)
                std::memcpy(&pixels[row * width], static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, width * 4);
            surface->unlockRect();
        }
        return pixels;
    }
    // The back buffer of the device's own swap chain.
    std::vector<uint32_t> readBackBuffer(uint32_t& width)
    {
        // getBackBuffer hands out a reference, which is released once the pixels are copied.
        // Without a back buffer the width becomes 0 and the result is empty.
        cGfxSurface* backBuffer = nullptr;
        device()->getBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        width = backBuffer ? backBuffer->getWidth() : 0;
        std::vector<uint32_t> pixels = read(backBuffer);
        if (backBuffer)
            backBuffer->release();
        return pixels;
    }
    // The reference is dropped before returning, so the pointer serves for comparing identities
    // and not for calls.
    cGfxSwapChain* deviceChain()
    {
        cGfxSwapChain* chain = nullptr;
        device()->getSwapChain(0, &chain);
        if (chain)
            chain->release();
        return chain;
    }
    // Every pixel of the current colour target set to the colour.
    void fill(uint32_t color) { device()->clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0); }

    // A quad of the given colour drawn at (x, y) in window pixels of the given window size.
    void drawQuad(float x, float y, float size, uint32_t windowWidth, uint32_t windowHeight, const float* color)
    {
        // Made on first use and kept for the test. The size counts in that first call alone: a
        // later call with another size still draws the first quad.
        if (!shader) {
            shader = std::make_unique<cTestShader>(TINT_SHADER);
            material = std::make_unique<cMaterial>();
            material->setShader(shader.get());
            material->setRenderState(NUM_RENDERSTATES);
            quad = makeQuad(size);
        }
        // The view is cleared so that the projection alone turns window pixels into clip space. In
        // a 320 x 200 window, x = 300 becomes 300 * 2 / 320 - 1 = 0.875 and y = 180 becomes 1 -
        // 180 * 2 / 200 = -0.8.
        renderer->setViewMatrix(IDENTITY);
        const float pixels[16] = {2.0f / windowWidth, 0, 0, 0, 0, -2.0f / windowHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
        renderer->setProjectionMatrix(pixels);
        // Skipped while the quad is still bound, so a second call also shows whether geometry kept
        // by the device can still be drawn.
        if (!(quad->getStateFlags() & IRenderResource::RESOURCE_BINDED))
            renderer->bindGeometry(quad.get());
        bindMaterialResources(material.get(), renderer);
        renderComponent(translation(x, y).data(), renderer, color, nullptr, nullptr, nullptr, nullptr, nullptr, quad.get(),
                        material.get());
    }

    // Declared first, so it exists before the registry and the windows and is destroyed after
    // them. Messages from opening a window are therefore in it too.
    cCaptureLog log;
    cRenderTestKernel registry;
    cWin32Global* global = nullptr;
    cWin32DX9Render* renderer = nullptr;
    std::vector<std::unique_ptr<cPerspective>> perspectives;
    std::unique_ptr<cTestShader> shader;
    std::unique_ptr<cMaterial> material;
    std::unique_ptr<cGeometry> quad;
};

TEST_F(RenderWindows, FirstWindowMakesTheDeviceAndIsRegisteredWithItsPerspective)
{
    cPerspective* perspective = open();
    ASSERT_NE(device(), nullptr);
    tSimpleRenderWindowData* window = data(perspective);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->hwnd, nullptr);
    // A lone window has no chain of its own here and draws through the device's. The field is
    // filled when a second window opens.
    EXPECT_EQ(window->swapChain, nullptr);
    EXPECT_EQ(window->width, 800.0f);
    EXPECT_EQ(window->height, 600.0f);
    EXPECT_STREQ(SDL_GetWindowTitle(reinterpret_cast<SDL_Window*>(window->hwnd)), "Kovrane D3D");
    int x = -1, y = -1, width = 0, height = 0;
    getWindowRect(window->hwnd, x, y, width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(global->nPerspective(), 1);
    EXPECT_EQ(global->getActivePerspective(), perspective);
    EXPECT_EQ(global->getActiveWindow(), window->hwnd);
    const D3DPRESENT_PARAMETERS& parameters = renderer->getPresentParameters();
    EXPECT_EQ(parameters.BackBufferWidth, 800u);
    EXPECT_EQ(parameters.BackBufferHeight, 600u);
    EXPECT_EQ(parameters.hDeviceWindow, window->hwnd);
    EXPECT_EQ(renderer->getWindowStyle(), cWin32DX9Render::WINDOW_STYLE_FIXED);
    // Streams the whole log into the failure message, so the assertion that was raised can be read
    // there.
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

TEST_F(RenderWindows, PerspectiveFrameClearsToBlackAndPresents)
{
    cPerspective* perspective = open();
    ASSERT_NE(device(), nullptr);
    // Starts from red, so black pixels afterwards can only come from the clear inside resolve().
    fill(RED);
    const uint32_t before = renderer->getFrameCounter();
    // Runs one whole frame, from begin to present, which moves the counter by one.
    perspective->resolve();
    EXPECT_EQ(renderer->getFrameCounter(), before + 1);
    EXPECT_EQ(renderer->getActiveRenderWindow(), data(perspective));
    uint32_t width = 0;
    const std::vector<uint32_t> pixels = readBackBuffer(width);
    ASSERT_EQ(pixels.size(), 800u * 600u);
    // The first pixel, the end of the top row, the middle (row 300, column 400) and the last
    // pixel. A clear limited to part of the buffer would leave one of them red.
    for (uint32_t index : {0u, 799u, 300u * 800u + 400u, 800u * 600u - 1u})
        EXPECT_EQ(pixels[index], BLACK) << index;
}

TEST_F(RenderWindows, WindowResizeResetsTheDeviceAndDrawingGoesOn)
{
    cPerspective* perspective = open();
    tSimpleRenderWindowData* window = data(perspective);
    // Kept for comparison: a different chain after the resize shows that the device was really
    // reset.
    cGfxSwapChain* chainBefore = deviceChain();
    sdlEvents::pushWindowEvent(window->hwnd, SDL_WINDOWEVENT_SIZE_CHANGED, 320, 200);
    // The event is only queued until the messages are pumped, so the sizes are checked after this.
    pumpMessages();
    EXPECT_EQ(perspective->getWindowWidth(), 320);
    EXPECT_EQ(perspective->getWindowHeight(), 200);
    EXPECT_EQ(window->width, 320.0f);
    EXPECT_EQ(renderer->getPresentParameters().BackBufferWidth, 320u);
    EXPECT_EQ(renderer->getPresentParameters().BackBufferHeight, 200u);
    EXPECT_NE(deviceChain(), chainBefore);

    // The next frame clears the whole new back buffer and draws into it.
    fill(RED);
    renderer->beginRenderWindow(perspective->getWindowData());
    const float green[4] = {0, 1, 0, 1};
    drawQuad(300, 180, 10, 320, 200, green);
    uint32_t width = 0;
    // Read between the draw and presentFrame, while the frame is still in the back buffer.
    const std::vector<uint32_t> pixels = readBackBuffer(width);
    renderer->presentFrame();
    ASSERT_EQ(width, 320u);
    ASSERT_EQ(pixels.size(), 320u * 200u);
    EXPECT_EQ(pixels[0], BLACK);
    // The quad covers x 300 to 309 and y 180 to 189, so (305, 185) is its middle. The next sample,
    // (299, 199), lies just left of it on the bottom row and must show the clear.
    EXPECT_TRUE(nearColor(pixels[185 * 320 + 305], 0xFF00FF00));
    EXPECT_EQ(pixels[199 * 320 + 299], BLACK);
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

TEST_F(RenderWindows, SecondWindowGetsASwapChainAndTheFirstTakesTheDevicesOwn)
{
    cPerspective* first = open();
    cPerspective* second = open();
    second->setWindowSize(320, 240);
    ASSERT_EQ(renderer->getNumRenderWindows(), 2);
    EXPECT_EQ(global->nPerspective(), 2);
    ASSERT_NE(data(first)->swapChain, nullptr);
    ASSERT_NE(data(second)->swapChain, nullptr);
    // Opening the second window gives the first one the device's own chain as its swapChain, where
    // a lone window has null.
    EXPECT_EQ(data(first)->swapChain, deviceChain());
    EXPECT_NE(data(second)->swapChain, deviceChain());
    // The device keeps the first window's size; each chain has its own window's.
    EXPECT_EQ(renderer->getPresentParameters().BackBufferWidth, 800u);
    // Asked of the chain itself, because the renderer's present parameters describe the device and
    // so the first window.
    D3DPRESENT_PARAMETERS secondParameters{};
    data(second)->swapChain->getPresentParameters(&secondParameters);
    EXPECT_EQ(secondParameters.BackBufferWidth, 320u);
    EXPECT_EQ(secondParameters.BackBufferHeight, 240u);
    EXPECT_EQ(secondParameters.hDeviceWindow, data(second)->hwnd);

    // Each frame draws into its own window's back buffer.
    for (cPerspective* perspective : {first, second}) {
        SCOPED_TRACE(perspective == first ? "first" : "second");
        renderer->beginRenderWindow(perspective->getWindowData());
        cGfxSurface* target = nullptr;
        cGfxSurface* backBuffer = nullptr;
        // Both calls return a reference, released at the end of the pass. Equal pointers show that
        // beginRenderWindow switched the device to this window's back buffer.
        device()->getRenderTarget(0, &target);
        data(perspective)->swapChain->getBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        EXPECT_EQ(target, backBuffer);
        // A different colour for each window, so a frame that landed in the other window's buffer
        // would be noticed.
        fill(perspective == first ? RED : 0xFF0000FF);
        const std::vector<uint32_t> pixels = read(backBuffer);
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(pixels[10], perspective == first ? RED : 0xFF0000FFu);
        target->release();
        backBuffer->release();
        renderer->presentFrame();
    }

    // Closing the second window leaves the first drawing on the device's own chain.
    perspectives.pop_back();
    EXPECT_EQ(renderer->getNumRenderWindows(), 1);
    EXPECT_EQ(data(first)->swapChain, nullptr);
    fill(RED);
    first->resolve();
    uint32_t width = 0;
    EXPECT_EQ(readBackBuffer(width)[10], BLACK);
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

TEST_F(RenderWindows, VerticalSyncResetsOnlyWhenItChanges)
{
    open();
    // A reset puts the device's states back to their defaults (the back buffer stays, at the
    // same size): a state set before tells whether one happened.
    const auto resetSinceMarked = [&] {
        uint32_t cull = 0;
        device()->getRenderState(D3DRS_CULLMODE, &cull);
        device()->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        return cull != D3DCULL_NONE;
    };
    // Called for its mark alone. The result says nothing yet, as no mark was set before.
    resetSinceMarked();
    // Sync is already off in a new renderer, so this changes nothing and must not reset. The same
    // holds for the second call with true below.
    renderer->setVerticalSync(false);
    EXPECT_FALSE(resetSinceMarked());
    renderer->setVerticalSync(true);
    EXPECT_TRUE(resetSinceMarked());
    EXPECT_EQ(renderer->getPresentParameters().PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    renderer->setVerticalSync(true);
    EXPECT_FALSE(resetSinceMarked());
}

TEST_F(RenderWindows, VerticalSyncKeepsWhatWasBoundAndDrawingGoesOn)
{
    cPerspective* perspective = open();
    const float red[4] = {1, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1};
    renderer->beginRenderWindow(perspective->getWindowData());
    // Draws and presents once, so the quad is bound and the renderer has states cached before the
    // sync changes.
    drawQuad(100, 100, 10, 800, 600, red);
    renderer->presentFrame();
    ASSERT_TRUE(quad->getStateFlags() & IRenderResource::RESOURCE_BINDED);

    // Only the swap interval changes: what the device holds stays, and the renderer's caches of
    // its states do not outlive the states themselves (the next draw sets them all again).
    renderer->setVerticalSync(true);
    EXPECT_EQ(renderer->getPresentParameters().PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    EXPECT_TRUE(quad->getStateFlags() & IRenderResource::RESOURCE_BINDED);
    fill(BLACK);
    renderer->beginRenderWindow(perspective->getWindowData());
    // Green this time, so red left over from the first frame cannot pass for a new draw.
    drawQuad(100, 100, 10, 800, 600, green);
    uint32_t width = 0;
    const std::vector<uint32_t> pixels = readBackBuffer(width);
    renderer->presentFrame();
    ASSERT_EQ(pixels.size(), 800u * 600u);
    EXPECT_TRUE(nearColor(pixels[105 * 800 + 105], 0xFF00FF00));
    EXPECT_EQ(pixels[120 * 800 + 120], BLACK);
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

TEST_F(RenderWindows, FullScreenAspectIsTheFirstViewsNotTheBackBuffers)
{
    cPerspective* perspective = open();
    cView3D view;
    // 1728 / 1080 = 1.6, clearly apart from the window's 800 / 600 = 1.33, so the two sources of
    // the ratio cannot be confused.
    view.width = 1728;
    view.height = 1080;
    perspective->setView(0, &view);
    // In a window the view is ignored, though it is already set.
    EXPECT_FLOAT_EQ(renderer->getAspectRatio(), 800.0f / 600.0f);

    renderer->setFullscreen(true);
    EXPECT_FLOAT_EQ(renderer->getAspectRatio(), 1.6f);
    EXPECT_FALSE(renderer->getPresentParameters().Windowed);
    EXPECT_EQ(perspective->getWindowData()->visible, 1);

    renderer->setFullscreen(false);
    EXPECT_TRUE(renderer->getPresentParameters().Windowed);
    // Direct3D 9 requires a refresh rate of 0 in windowed mode, so the full-screen value must not
    // stay behind.
    EXPECT_EQ(renderer->getPresentParameters().FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(perspective->getWindowData()->visible, 0);
    const D3DPRESENT_PARAMETERS& parameters = renderer->getPresentParameters();
    // Worked out from the current parameters instead of 4:3, so the test does not depend on which
    // size the window returns to.
    EXPECT_FLOAT_EQ(renderer->getAspectRatio(),
                    static_cast<float>(parameters.BackBufferWidth) / static_cast<float>(parameters.BackBufferHeight));
    // The view lives on this test's stack and the perspective lasts until TearDown, so it is
    // detached before the view goes.
    perspective->setView(0, nullptr);
}

TEST_F(RenderWindows, LayoutEditingGivesTheWindowASizingFrameWithItsNextUpdate)
{
    cPerspective* perspective = open();
    perspective->setLayoutMode(cPerspective::LAYOUT_EDITING);
    // Changing the layout mode is followed by a window update, which is when the style is taken
    // over. Here the move is that update; below it is setWindowVisible.
    perspective->setWindowPosition(10, 20);
    EXPECT_EQ(renderer->getWindowStyle(), cWin32DX9Render::WINDOW_STYLE_RESIZABLE);
    perspective->setLayoutMode(cPerspective::LAYOUT_NORMAL);
    perspective->setWindowVisible(1);
    EXPECT_EQ(renderer->getWindowStyle(), cWin32DX9Render::WINDOW_STYLE_FIXED);
}

TEST_F(RenderWindows, FrameCounterWrapsAt40000)
{
    cPerspective* perspective = open();
    // A tiny window keeps the many thousand presents below cheap.
    perspective->setWindowSize(8, 8);
    const uint32_t start = renderer->getFrameCounter();
    // Counts from the present value, not from 0, since opening and resizing may already have moved
    // the counter. The loop stops at the highest value, and one more present must give 0.
    for (uint32_t frame = start; frame < cWin32DX9Render::FRAME_COUNTER_LIMIT - 1; ++frame)
        renderer->presentFrame();
    EXPECT_EQ(renderer->getFrameCounter(), cWin32DX9Render::FRAME_COUNTER_LIMIT - 1);
    renderer->presentFrame();
    EXPECT_EQ(renderer->getFrameCounter(), 0u);
}

// A view shows at its place, cut at the window's edges, pixel for pixel and whatever the back
// buffer's depth holds.
TEST_F(RenderWindows, ViewsShowAtTheirPlaceCutAtTheWindowsEdges)
{
    cPerspective* perspective = open();
    ASSERT_NE(device(), nullptr);
    // One view wholly inside, one hanging over the right and bottom edges, one over the left and
    // top. They show at x 100 to 299 and y 50 to 149, x 700 to 799 and y 550 to 599, and x 0 to 39
    // and y 0 to 29.
    const struct {
        int32_t x, y;
        uint16_t width, height;
    } views[] = {{100, 50, 200, 100}, {700, 550, 200, 100}, {-20, -10, 60, 40}};
    // Set before the first createRenderTarget, which needs a class to make the target from.
    registry.kernel.factory(ClassID::RENDER_TARGET) = kernelFactory<cRenderTarget>;
    // Nothing is drawn into the targets, so this clear colour is all they show.
    renderer->setClearColor(255, 0, 0);
    for (const auto& view : views) {
        SCOPED_TRACE(std::to_string(view.x) + ", " + std::to_string(view.y));
        IRenderTarget* target = renderer->createRenderTarget(view.x, view.y, view.width, view.height,
                                                             IRender::RENDER_TARGET_PLAIN);
        ASSERT_NE(target, nullptr);
        renderer->setRenderTarget(target);
        renderer->beginRenderWindow(perspective->getWindowData());
        // Depth 0 is the nearest there is, so an ordinary depth test would reject the whole view.
        // It has to be displayed without one. The black is what the neighbouring pixels are
        // checked against.
        device()->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BLACK, 0.0f, 0);
        renderer->displayRenderTarget(target);
        uint32_t width = 0;
        const std::vector<uint32_t> pixels = readBackBuffer(width);
        renderer->presentFrame();
        ASSERT_EQ(pixels.size(), 800u * 600u);
        // The visible part, with right and bottom as the last pixels inside it. For the third
        // view, right = min(-20 + 60, 800) - 1 = 39.
        const int32_t left = std::max(view.x, 0), top = std::max(view.y, 0);
        const int32_t right = std::min(view.x + view.width, 800) - 1, bottom = std::min(view.y + view.height, 600) - 1;
        const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * 800 + x]; };
        EXPECT_EQ(at(left, top), RED);
        EXPECT_EQ(at(right, bottom), RED);
        // The pixel beyond an edge is checked only where the window has one. A view cut at that
        // edge has no neighbour there, and the index would leave the row or the buffer.
        if (left > 0) {
            EXPECT_EQ(at(left - 1, top), BLACK);
        }
        if (top > 0) {
            EXPECT_EQ(at(left, top - 1), BLACK);
        }
        if (right < 799) {
            EXPECT_EQ(at(right + 1, bottom), BLACK);
        }
        if (bottom < 599) {
            EXPECT_EQ(at(right, bottom + 1), BLACK);
        }
        // Released in every pass, so the next view is shown from a target of its own.
        renderer->releaseRenderTarget(target);
    }
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
}

} // namespace
