// The menu demo drawn headless: the sample menu's labels show as glyphs of their colour on
// the backdrop.

#include "game/engineFixture.h"

#include "engine/base/menu/cMenu.h"
#include "engine/game/menudemo/cMenuDemoGame.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/cGfxSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

void quitNow()
{
    gKernel->getInstance<cScheduler>(ClassID::SCHEDULER)->quit();
}

void runPasses(cScheduler* scheduler, int passes)
{
    for (int i = 0; i < passes; ++i) {
        scheduler->addCallbackEvent(0, quitNow, false);
        scheduler->run();
    }
}

std::vector<uint32_t> readTarget(IRenderTarget* target)
{
    auto* data = static_cast<cWin32DX9RenderTargetData*>(target->getRenderData());
    std::vector<uint8_t> bgra;
    std::printf("data %p surface %p\n", (void*)data, data ? (void*)data->surface : nullptr);
    if (!data || !data->surface || !data->surface->readPixels(bgra))
        return {};
    std::vector<uint32_t> pixels(bgra.size() / 4);
    std::memcpy(pixels.data(), bgra.data(), pixels.size() * 4);
    return pixels;
}

TEST(MenuDemo, Dump)
{
    cTestEngine engine(1024, 768);
    if (!engine.window())
        GTEST_SKIP() << "no window and graphics device";
    gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER)->setFixedStep(10.0f);
    cMenuDemoGame game;
    game.init("kovrane", engine.perspective, engine.view);
    runPasses(engine.scheduler, 15);
    std::printf("same %d flags %d\n", engine.view->getRenderTarget() == engine.renderTarget, engine.renderTarget->getStateFlags());
    std::vector<uint32_t> pixels = readTarget(engine.view->getRenderTarget());
    std::ofstream out("/tmp/menu.ppm", std::ios::binary);
    out << "P6 1024 768 255\n";
    for (uint32_t p : pixels) {
        out.put(char((p >> 16) & 255)); out.put(char((p >> 8) & 255)); out.put(char(p & 255));
    }
    std::printf("%s\n", engine.log.all().c_str());
}

} // namespace
