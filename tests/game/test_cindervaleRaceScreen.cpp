// The race screen during a race started from the options: the HUD set up with its layout and
// scene for the race. The race view's picture is kept under the build folder
// ("screenshots/cindervale/race_hud.ppm") for a person to look at.

#include "cindervaleTestSupport.h"

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/cGfxSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace cindervaleRaceScreenTests {

TEST(CindervaleRaceHud, TheRaceSetsUpItsHudFromTheLayout)
{
    cCindervaleEngine engine;
    if (!engine.ready())
        GTEST_SKIP() << "no window and graphics device";
    cCindervale* game = engine.start();
    for (int i = 0; i < 200 && !engine.log.contains("Race on <"); ++i)
        engine.run(1);
    ASSERT_TRUE(engine.log.contains("assembled"));
    tHudBlock* hud = hudBlockOf(game->hudScriptComponent ? game->hudScriptComponent->getEnvironment() : nullptr);
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->level, nullptr);
    EXPECT_GT(hud->nLabel, 80);
    std::strcpy(hud->carSpeed, "188");
    std::strcpy(hud->playerPos, "2");
    std::strcpy(hud->laps, "LAP 1/3");
    std::strcpy(hud->raceTime, "01:42:17");
    engine.run(10);

    std::vector<uint8_t> bgra;
    auto* data = static_cast<cWin32DX9RenderTargetData*>(game->view3dRenderTarget->getRenderData());
    ASSERT_TRUE(data && data->surface && data->surface->readPixels(bgra));
    const uint32_t width = data->surface->getWidth();
    const uint32_t height = static_cast<uint32_t>(bgra.size() / 4 / width);
    if (const char* binary = std::getenv("KV_BINARY_DIR")) {
        const std::filesystem::path folder = std::filesystem::path(binary) / "screenshots" / "cindervale";
        std::filesystem::create_directories(folder);
        std::ofstream out(folder / "race_hud.ppm", std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (size_t i = 0; i + 3 < bgra.size(); i += 4)
            out << bgra[i + 2] << bgra[i + 1] << bgra[i];
    }
    EXPECT_FALSE(engine.log.contains("Hud load failed"));
}

} // namespace cindervaleRaceScreenTests
