// The space-flight module in a real engine: the scene its init builds, the ship flying ahead of
// the follow camera, turning under the arrow keys, and a teardown that leaves the engine clean.

#include "moduleFixture.h"

#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/debugHotkeys.h"
#include "engine/game/ostrane/cOstrane.h"
#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/render/cCameraBase.h"
#include "engine/render/cRenderTarget.h"

#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace cOstraneTests {

// Where the ship shows in the main target.
const glm::ivec4 SHIP_AREA(200, 400, 600, 580);

glm::mat4 matrixOf(IObject* object)
{
    glm::mat4 matrix;
    object->getTransform()->getMatrix(&matrix[0][0]);
    return matrix;
}

class Ostrane : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.ready())
            GTEST_SKIP() << "no window and graphics device";
        game = std::make_unique<cOstrane>();
        game->perspective = engine.perspective;
        game->view = engine.view;
        game->init("kovrane", engine.perspective, engine.view);
        ASSERT_NE(game->getShip(), nullptr) << engine.log.all();
    }

    bool bound(uint16_t key)
    {
        const cInputScope* scope = engine.input->getScope(0);
        return std::any_of(scope->hotkeys.begin(), scope->hotkeys.end(),
                           [key](const tHotkey& hotkey) { return hotkey.keyCode == key; });
    }

    cModuleEngine engine;
    std::unique_ptr<cOstrane> game;
};

TEST_F(Ostrane, InitBuildsTheShipWithItsScriptAndKeysAndTheTargetsAroundIt)
{
    IObject* ship = game->getShip();
    EXPECT_EQ(ship->getComponent(IObject::SCRIPT_COMPONENT_SLOT), game->getScriptComponent());
    IComponent* keys = ship->getComponent(IObject::INPUT_COMPONENT_SLOT);
    ASSERT_NE(keys, nullptr);
    const cInputScope* scope = engine.input->getScope(0);
    ASSERT_LT(scope->activeInputComponent, scope->nInputComponent());
    EXPECT_EQ(static_cast<IComponent*>(scope->inputComponents[scope->activeInputComponent]), keys)
        << "the ship's keys take the input";
    EXPECT_TRUE(bound(debugKey::ESC));
    EXPECT_TRUE(bound(debugKey::F9));
    EXPECT_EQ(scope->nHotkey(), 2u);

    IRenderTarget* main = game->getMainTarget();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->getWidth(), 800);
    EXPECT_EQ(main->getHeight(), 600);
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(main)->getCamera(), static_cast<ICamera*>(game->getFollowCamera()));
    // The view shows the main target through one display quad.
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(engine.renderTarget)->getNumRenderComponentEntries(), 1u);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    EXPECT_FALSE(engine.log.contains("ERR")) << engine.log.all();
}

TEST_F(Ostrane, TheShipFliesAheadAndTheFollowCameraShowsItFromBehind)
{
    engine.run(30);
    // The first pass starts the script; then 29 frames of 1/30 s at 50000 x dt^2 each.
    const glm::mat4 ship = matrixOf(game->getShip());
    EXPECT_NEAR(ship[3].z, 29.0f * 50000.0f / 900.0f, 0.5f);
    EXPECT_EQ(ship[3].x, 0.0f);
    const float* camera = game->getFollowCamera()->getViewMatrix();
    EXPECT_NEAR(camera[14], ship[3].z - 6.0f, 1e-3f);
    EXPECT_NEAR(camera[13], 2.0f, 1e-3f);

    // Seen from above and behind, the ship stands in the lower middle of the 800 x 600 picture,
    // filling most of it; the black sky around it has only a few asteroids.
    uint32_t width = 0;
    const std::vector<uint32_t> picture = cModuleEngine::readTarget(game->getMainTarget(), &width);
    ASSERT_EQ(width, 1024u);
    const std::vector<uint32_t> black(picture.size(), 0xFF000000u);
    EXPECT_GT(cModuleEngine::countDiffering(picture, black, width, SHIP_AREA), 20000) << "the ship";
    EXPECT_LT(cModuleEngine::countDiffering(picture, black, width, glm::ivec4(0, 0, 800, 300)), 800 * 300 / 10)
        << "the sky";
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(Ostrane, UpAndLeftTurnTheShipAndItsPicture)
{
    engine.run(3);
    uint32_t width = 0;
    const std::vector<uint32_t> before = cModuleEngine::readTarget(game->getMainTarget(), &width);
    platform::tWindow* window = engine.window();
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    sdlEvents::pushKey(window, SDL_SCANCODE_UP, true);
    sdlEvents::pushKey(window, SDL_SCANCODE_LEFT, true);
    engine.run(10);
    sdlEvents::pushKey(window, SDL_SCANCODE_UP, false);
    sdlEvents::pushKey(window, SDL_SCANCODE_LEFT, false);
    engine.run(2);
    const glm::mat4 ship = matrixOf(game->getShip());
    EXPECT_GT(ship[2].y, 0.1f) << "the nose came up";
    EXPECT_LT(ship[0].y, -0.1f) << "rolled left";
    EXPECT_GT(ship[3].y, 1.0f) << "climbing";
    const std::vector<uint32_t> after = cModuleEngine::readTarget(game->getMainTarget(), &width);
    EXPECT_GT(cModuleEngine::countDiffering(before, after, width, SHIP_AREA), 2000);
}

// Flown as a player flies it at 20 frames a second (how far the ship gets depends on the frame
// rate): the way passes a planet and a battle cruiser, and after 90 seconds rocks still pass
// by. The pictures are drawn once a second of game time; between them the main target is left
// out of the graph, which only saves the drawing.
TEST_F(Ostrane, NinetySecondsOnTheWayStillPassRocksAfterAPlanetAndACruiser)
{
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    ASSERT_NE(timer, nullptr);
    constexpr int FPS = 20;
    timer->setFixedStep(static_cast<float>(FPS));
    IRenderTarget* main = game->getMainTarget();
    ICamera* camera = game->getFollowCamera();
    engine.run(1);
    engine.graph->removeLink(camera, main);
    auto picture = [&](uint32_t* width) {
        engine.graph->queueLink(camera, main, 1, 0);
        engine.run(2);
        engine.graph->removeLink(camera, main);
        return cModuleEngine::readTarget(main, width);
    };
    // Pixels of the kind outside the ship's place: the planet's blue, the cruiser's grey-blue
    // hull (the rocks are brown).
    auto countOutsideTheShip = [](const std::vector<uint32_t>& pixels, uint32_t width, auto kind) {
        int n = 0;
        for (uint32_t y = 0; y < 600; ++y)
            for (uint32_t x = 0; x < 800; ++x) {
                const uint32_t p = pixels[y * width + x];
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                const bool ship = x >= static_cast<uint32_t>(SHIP_AREA.x) && x < static_cast<uint32_t>(SHIP_AREA.z) &&
                                  y >= static_cast<uint32_t>(SHIP_AREA.y) && y < static_cast<uint32_t>(SHIP_AREA.w);
                n += !ship && kind(r, g, b) ? 1 : 0;
            }
        return n;
    };
    auto planet = [](int r, int, int b) { return b > 120 && b > r + 60; };
    auto hull = [](int r, int g, int b) { return b > 80 && g > 70 && b > r + 8 && b < r + 50; };
    int planetSeen = 0, cruiserSeen = 0;
    std::vector<uint32_t> last;
    uint32_t width = 0;
    for (int second = 1; second <= 90; ++second) {
        engine.run(FPS - 2);
        last = picture(&width);
        planetSeen = std::max(planetSeen, countOutsideTheShip(last, width, planet));
        cruiserSeen = std::max(cruiserSeen, countOutsideTheShip(last, width, hull));
    }
    EXPECT_GT(planetSeen, 2000) << "a planet";
    EXPECT_GT(cruiserSeen, 300) << "a cruiser";
    // At 90 seconds: rocks about, and passing: a quarter of a second later the sky has changed.
    const std::vector<uint32_t> at90 = last;
    engine.run(FPS / 4 - 2);
    const std::vector<uint32_t> later = picture(&width);
    const std::vector<uint32_t> black(at90.size(), 0xFF000000u);
    const glm::ivec4 sky(0, 0, 800, SHIP_AREA.y);
    if (const char* binary = std::getenv("KV_BINARY_DIR")) {
        const std::filesystem::path shots = std::filesystem::path(binary) / "screenshots" / "ostrane";
        std::filesystem::create_directories(shots);
        cModuleEngine::savePicture(at90, width, (shots / "90-seconds.ppm").string());
    }
    EXPECT_GT(cModuleEngine::countDiffering(at90, black, width, sky), 500) << "rocks at 90 s";
    EXPECT_GT(cModuleEngine::countDiffering(at90, later, width, sky), 200) << "rocks passing at 90 s";
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(Ostrane, TheGameLeavesNothingBehindInTheEngine)
{
    engine.run(2);
    IRenderTarget* view = engine.renderTarget;
    game.reset();
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(view)->getNumRenderComponentEntries(), 0u);
    EXPECT_EQ(engine.input->getScope(0)->nInputComponent(), 0u);
    engine.run(2);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

} // namespace cOstraneTests
