// The menu demo drawn headless in this process: the labels show as glyphs of their colour on
// the backdrop, and clicks, keys and typed sequences reach the menu.

#include "game/engineFixture.h"

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IText.h"
#include "engine/base/menu/cMenu.h"
#include "engine/base/cText.h"
#include "engine/game/menudemo/cMenuDemoGame.h"
#include "engine/game/menudemo/cMenuDemoPageScript.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/cGfxSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint16_t WIDTH = 1024;
constexpr uint16_t HEIGHT = 768;

void quitNow()
{
    gKernel->getInstance<cScheduler>(ClassID::SCHEDULER)->quit();
}

class MenuDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.window())
            GTEST_SKIP() << "no window and graphics device";
        // Every frame a tenth of a second: the intro's fade is over after eight.
        gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER)->setFixedStep(10.0f);
        game.init("kovrane", engine.perspective, engine.view);
        menu = game.menu;
        passes(12);
    }
    void TearDown() override
    {
        if (engine.window())
            game.kill();
    }

    void passes(int count)
    {
        for (int i = 0; i < count; ++i) {
            engine.scheduler->addCallbackEvent(0, quitNow, false);
            engine.scheduler->run();
        }
    }
    // The view's picture as 0xRRGGBB, top row first, WIDTH pixels a row.
    std::vector<uint32_t> picture()
    {
        auto* data = static_cast<cWin32DX9RenderTargetData*>(engine.renderTarget->getRenderData());
        std::vector<uint8_t> bgra;
        if (!data || !data->surface || !data->surface->readPixels(bgra))
            return {};
        const uint32_t stride = data->surface->getWidth();
        std::vector<uint32_t> pixels(size_t(WIDTH) * HEIGHT);
        for (uint32_t y = 0; y < HEIGHT; ++y)
            for (uint32_t x = 0; x < WIDTH; ++x) {
                const uint8_t* p = &bgra[(size_t(y) * stride + x) * 4];
                pixels[size_t(y) * WIDTH + x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        return pixels;
    }
    // Where a world point shows in the view, in pixels from its top left.
    glm::ivec2 pixelOf(const glm::vec4& world)
    {
        float point[3] = {world.x, world.y, world.z};
        engine.renderTarget->project(point);
        return glm::ivec2(int(point[0] * WIDTH), int((1.0f - point[1]) * HEIGHT));
    }
    // The screen rectangle around a label's text.
    void labelBox(IText* text, glm::ivec2& low, glm::ivec2& high)
    {
        const glm::vec4* quad = text->getBoundingQuad();
        low = high = pixelOf(quad[0]);
        for (int i = 1; i < 4; ++i) {
            low = glm::min(low, pixelOf(quad[i]));
            high = glm::max(high, pixelOf(quad[i]));
        }
    }
    static bool near(uint32_t a, uint32_t b, int tolerance = 24)
    {
        int sum = 0;
        for (int shift : {0, 8, 16})
            sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        return sum <= tolerance;
    }
    void click(glm::ivec2 at)
    {
        menu->handleMouseevent(1, float(at.x));
        menu->handleMouseevent(2, float(at.y));
        menu->handleMouseevent(3, 1.0f);
        menu->handleMouseevent(3, 0.0f);
    }
    int clicks()
    {
        IScriptEnvironment* environment = menu->getActivePage()->script->getEnvironment();
        return static_cast<tMenuDemoPageScriptData*>(environment->getParameter("cMenuDemoPageScriptNativeStruct"))->clicks;
    }

    cTestEngine engine{WIDTH, HEIGHT};
    cMenuDemoGame game;
    cMenu* menu = nullptr;
};

constexpr uint32_t BACKDROP = 0x0A0F1F;
constexpr uint32_t TITLE = 0xFFCC40;
constexpr uint32_t FOCUSED = 0x73D9FF;   // the label colour of the item with the focus

TEST_F(MenuDemo, TheTitlesGlyphsShowInItsColourWhereItStandsAndTheBackdropAroundIt)
{
    ASSERT_EQ(menu->getActivePage(), menu->getPage(0));
    IText* title = menu->getActivePage()->labels[0].text;
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(static_cast<cText*>(title)->getText(), "Kovrane");
    glm::ivec2 low, high;
    labelBox(title, low, high);
    ASSERT_GT(high.x - low.x, 100);
    const std::vector<uint32_t> pixels = picture();
    ASSERT_EQ(pixels.size(), size_t(WIDTH) * HEIGHT);
    int inside = 0, insideBackdrop = 0, outside = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const uint32_t pixel = pixels[size_t(y) * WIDTH + x];
            const bool inBox = x >= low.x && x <= high.x && y >= low.y && y <= high.y;
            if (inBox) {
                inside += near(pixel, TITLE);
                insideBackdrop += near(pixel, BACKDROP);
            } else {
                outside += near(pixel, TITLE);
            }
        }
    // The glyphs cover a good part of their box, the rest of it is backdrop, and no pixel of the
    // title's colour stands anywhere else.
    const int box = (high.x - low.x + 1) * (high.y - low.y + 1);
    EXPECT_GT(inside, box / 10);
    EXPECT_GT(insideBackdrop, box / 3);
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(near(pixels[10 * WIDTH + 10], BACKDROP));
    // The initial item, Options, has the focus: its label shows in the focus colour.
    glm::ivec2 focusLow, focusHigh;
    labelBox(menu->getActivePage()->labels[menu->getActivePage()->items[0].label].text, focusLow, focusHigh);
    int focused = 0;
    for (int y = focusLow.y; y <= focusHigh.y; ++y)
        for (int x = focusLow.x; x <= focusHigh.x; ++x)
            focused += near(pixels[size_t(y) * WIDTH + x], FOCUSED);
    EXPECT_GT(focused, 50);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    EXPECT_FALSE(engine.log.contains("WRN")) << engine.log.all();
}

TEST_F(MenuDemo, ClicksKeysAndTheTypedSequenceReachTheMenu)
{
    cMenu::tPage* main = menu->getActivePage();
    ASSERT_NE(main, nullptr);
    // "Click me" counts, and its label's counter shows it.
    IText* clickLabel = main->labels[main->items[1].label].text;
    click(pixelOf(clickLabel->getBoundingQuad()[0] * 0.5f + clickLabel->getBoundingQuad()[2] * 0.5f));
    passes(2);
    EXPECT_EQ(clicks(), 1);
    EXPECT_STREQ(static_cast<cText*>(main->labels.back().text)->getText(), "Clicks: 001");
    // KOVRANE typed adds a hundred.
    for (uint16_t key : {37, 24, 47, 19, 30, 49, 18})
        menu->handleKeyevent(key, IInput::EVENT_PRESS);
    passes(1);
    EXPECT_EQ(clicks(), 101);
    // Up from "Click me" focuses Options, Enter opens its page, Escape comes back.
    menu->handleKeyevent(200, IInput::EVENT_PRESS);
    menu->handleKeyevent(28, IInput::EVENT_PRESS);
    passes(2);
    EXPECT_EQ(menu->getActivePage(), menu->getPage(1));
    menu->handleKeyevent(1, IInput::EVENT_PRESS);
    passes(2);
    EXPECT_EQ(menu->getActivePage(), main);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

} // namespace
