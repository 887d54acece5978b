// The minimal game in a real engine: its scene after init, the deferred exit on ESC, and what
// kill unwinds.

#include "engineFixture.h"

#include "engine/base/IObject.h"
#include "engine/base/cBoxObject.h"
#include "engine/base/IMaterial.h"
#include "engine/base/cLodData.h"
#include "engine/base/cTransform.h"
#include "engine/base/scene/cQuadTreeSceneManager.h"
#include "engine/game/debugHotkeys.h"
#include "engine/game/minimal/cMinimalGame.h"
#include "engine/render/cFreeCamera.h"
#include "engine/render/cRenderTarget.h"

#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Counts its kills and notes the pass each ran in.
class cCountingMinimalGame : public cMinimalGame {
public:
    void kill() override
    {
        killPasses.push_back(currentPass);
        runningAtKill = scheduler && scheduler->isRunning();
        cMinimalGame::kill();
    }

    static inline int currentPass = 0;
    std::vector<int> killPasses;
    bool runningAtKill = false;
    cScheduler* scheduler = nullptr;
};

class MinimalGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.window())
            GTEST_SKIP() << "no window and graphics device";
        game.scheduler = engine.scheduler;
        game.perspective = engine.perspective;
        game.view = engine.view;
        game.init("kovrane", engine.perspective, engine.view);
    }

    // Whether scope 0 binds the key (modifier none).
    bool bound(uint16_t key)
    {
        const cInputScope* scope = engine.input->getScope(0);
        return std::any_of(scope->hotkeys.begin(), scope->hotkeys.end(),
                           [key](const tHotkey& hotkey) { return hotkey.keyCode == key && hotkey.modifierMask == 0; });
    }

    cTestEngine engine{1280, 720};
    cCountingMinimalGame game;
};

TEST_F(MinimalGame, InitPlacesEightBoxesAtTheCornersOfTheCubeFromMinusFourToZero)
{
    ASSERT_EQ(game.boxCount, 8u);
    int i = 0;
    for (float x : {-4.0f, 0.0f})
        for (float y : {-4.0f, 0.0f})
            for (float z : {-4.0f, 0.0f}) {
                IObject* object = game.boxes[i]->getObject();
                ASSERT_NE(object, nullptr);
                float matrix[16];
                object->getTransform()->getMatrix(matrix);
                EXPECT_EQ(matrix[12], x) << "box " << i;
                EXPECT_EQ(matrix[13], y) << "box " << i;
                EXPECT_EQ(matrix[14], z) << "box " << i;
                ++i;
            }
    auto* target = dynamic_cast<cRenderTarget*>(engine.renderTarget);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getNumRenderComponentEntries(), 8u);
    EXPECT_EQ(target->getCamera(), static_cast<ICamera*>(game.camera));
    EXPECT_EQ(game.width, 1366);
    EXPECT_EQ(game.height, 768);
    EXPECT_EQ(minimalApplication, &game);
}

TEST_F(MinimalGame, InitGivesTheFreeCameraTheInputAndTheDeveloperKeys)
{
    ASSERT_NE(game.camera, nullptr);
    float matrix[16];
    game.camera->getTransform()->getMatrix(matrix);
    EXPECT_EQ(matrix[12], 0.0f);
    EXPECT_EQ(matrix[13], 0.0f);
    EXPECT_EQ(matrix[14], -10.0f);
    const cInputScope* scope = engine.input->getScope(0);
    ASSERT_LT(game.cameraInputIndex, scope->nInputComponent());
    EXPECT_EQ(scope->inputComponents[game.cameraInputIndex], game.camera->getInputComponent());
    EXPECT_EQ(scope->activeInputComponent, game.cameraInputIndex);
    for (uint16_t key : {debugKey::ESC, debugKey::RELOAD_SHADERS_EXTRA, debugKey::RELOAD_RESOURCES_EXTRA,
                         debugKey::F9, debugKey::F7})
        EXPECT_TRUE(bound(key)) << "key " << key;
    EXPECT_EQ(scope->nHotkey(), 5u);
    EXPECT_NE(gMinimalCameraContainer, nullptr);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(MinimalGame, InitAppliesTheSampleEnvironment)
{
    EXPECT_FALSE(engine.log.contains("not available")) << engine.log.all();
    auto* renderer = dynamic_cast<cWin32DX9Render*>(engine.renderer());
    ASSERT_NE(renderer, nullptr);
    // The fog and the key light of data/ini/environment/environment_01_thinlayer.ini.
    EXPECT_EQ(renderer->getParameters().fogColor, glm::vec3(0.72f, 0.78f, 0.85f));
    EXPECT_EQ(renderer->getParameters().objectFog, glm::vec3(400.0f, 0.0f, 40.0f));
    auto* scene = dynamic_cast<cQuadTreeSceneManager*>(gKernel->instance(ClassID::SPACE_PARTITION_MANAGER));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getLights().size(), 1u);
}

TEST_F(MinimalGame, KillUnwindsTheSceneTheCameraAndTheKeys)
{
    game.kill();
    EXPECT_EQ(game.boxCount, 0u);
    EXPECT_EQ(game.boxes, nullptr);
    EXPECT_EQ(game.camera, nullptr);
    auto* target = dynamic_cast<cRenderTarget*>(engine.renderTarget);
    EXPECT_EQ(target->getNumRenderComponentEntries(), 0u);
    EXPECT_EQ(target->getCamera(), nullptr);
    const cInputScope* scope = engine.input->getScope(0);
    EXPECT_EQ(scope->nInputComponent(), 0u);
    EXPECT_EQ(scope->activeInputComponent, IInput::NONE);
    EXPECT_EQ(scope->nHotkey(), 0u);
    // The graph keeps nothing of the scene: a pass resolves only the launcher's nodes.
    engine.scheduler->addCallbackEvent(0, [] { gKernel->getInstance<cScheduler>(ClassID::SCHEDULER)->quit(); },
                                       false);
    engine.scheduler->run();
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

void quitNow()
{
    gKernel->getInstance<cScheduler>(ClassID::SCHEDULER)->quit();
}

// One pass of the main loop: queued links take effect.
void onePass(cScheduler* scheduler)
{
    scheduler->addCallbackEvent(0, quitNow, false);
    scheduler->run();
}

struct tLinkCounts {
    uint16_t inputDependents, targetBlockers;
    bool operator==(const tLinkCounts&) const = default;
};

tLinkCounts linkCounts(cTestEngine& engine)
{
    const tDependencyNodeData* input = engine.input->getGraphData();
    const tDependencyNodeData* target = engine.renderTarget->getGraphData();
    return {input ? input->nDependent : uint16_t(0), target ? target->nBlocker : uint16_t(0)};
}

TEST(MinimalGameLinks, KillTakesBackEveryLinkInitMade)
{
    cTestEngine engine(640, 480);
    if (!engine.window())
        GTEST_SKIP() << "no window and graphics device";
    onePass(engine.scheduler);
    const tLinkCounts before = linkCounts(engine);
    cMinimalGame game;
    game.init("kovrane", engine.perspective, engine.view);
    onePass(engine.scheduler);
    const tLinkCounts running = linkCounts(engine);
    EXPECT_EQ(running.inputDependents, before.inputDependents + 1);
    EXPECT_GT(running.targetBlockers, before.targetBlockers);
    game.kill();
    onePass(engine.scheduler);
    EXPECT_EQ(linkCounts(engine), before);
}

cCountingMinimalGame* countingGame = nullptr;
platform::tWindow* gameWindow = nullptr;
int pressPass = 0;
std::vector<int> passesWithExitPending;

// Fires first in every pass: counts the passes, focuses the window, presses ESC at the third, and notes in which
// passes the game's exit event stood waiting.
void countPass()
{
    auto* scheduler = gKernel->getInstance<cScheduler>(ClassID::SCHEDULER);
    const int pass = ++cCountingMinimalGame::currentPass;
    if (scheduler->getEvents().size() > 1)
        passesWithExitPending.push_back(pass);
    // The window gets the keyboard as a desktop gives it.
    if (pass == 1)
        sdlEvents::pushWindowEvent(gameWindow, SDL_WINDOWEVENT_FOCUS_GAINED);
    if (pass == 3) {
        sdlEvents::pushKey(gameWindow, SDL_SCANCODE_ESCAPE, true);
        pressPass = pass;
    }
    if (pass == 5)
        sdlEvents::pushKey(gameWindow, SDL_SCANCODE_ESCAPE, false);
    // Never hang: a loop that ESC did not end stops here.
    if (pass == 300)
        scheduler->quit();
}

TEST_F(MinimalGame, EscKillsOnceInThePassAfterTheKeyThenEndsTheLoop)
{
    countingGame = &game;
    gameWindow = engine.window();
    cCountingMinimalGame::currentPass = 0;
    passesWithExitPending.clear();
    engine.scheduler->addCallbackEvent(0, countPass, true);
    engine.scheduler->run();

    ASSERT_EQ(game.killPasses.size(), 1u);
    const int killPass = game.killPasses[0];
    EXPECT_GT(killPass, pressPass);
    EXPECT_LT(killPass, 300);
    // The hot key only queued the exit: it waited for exactly one pass start, that of the kill.
    EXPECT_EQ(passesWithExitPending, std::vector<int>{killPass});
    EXPECT_TRUE(game.runningAtKill);
    // The loop ended with the pass of the kill.
    EXPECT_EQ(cCountingMinimalGame::currentPass, killPass);
    EXPECT_EQ(game.boxCount, 0u);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(MinimalGame, ASecondInstanceIsReportedAndTakesOver)
{
    {
        cMinimalGame second;
        EXPECT_TRUE(engine.log.contains("ASSERT minimalApplication == NULL")) << engine.log.all();
        EXPECT_EQ(minimalApplication, &second);
    }
    EXPECT_EQ(minimalApplication, nullptr);
}

} // namespace

namespace {

// Runs passes of the main loop, calling the step (with the pass's number) at the start of each,
// until it answers false or a hundred passes went by. Once per engine: the event stays.
std::function<bool(int)> passStep;
int passNumber = 0;
void stepPass()
{
    if (!passStep(++passNumber) || passNumber >= 100)
        gKernel->getInstance<cScheduler>(ClassID::SCHEDULER)->quit();
}
void runPasses(cTestEngine& engine, std::function<bool(int)> step)
{
    passStep = std::move(step);
    passNumber = 0;
    engine.scheduler->addCallbackEvent(0, stepPass, true);
    engine.scheduler->run();
}

IMaterial* boxMaterial()
{
    cLodData* lod = cBoxObject::getSharedLodData();
    return lod ? lod->getMaterialByIndex(0) : nullptr;
}

} // namespace

// A material file asking for more textures than a draw binds is refused once at load: the
// frames that follow draw the boxes without a word.
TEST(MinimalGameContent, AHugeTextureCountIsRefusedOnceAndTheFramesStayQuiet)
{
    cTestEngine engine(320, 240);
    if (!engine.window())
        GTEST_SKIP() << "no window and graphics device";
    engine.folder.write("ini/material/box.ini", "shader = box\nnTexture = 99999999\ntexture_0_filename = box.tga\n");
    cMinimalGame game;
    game.init("kovrane", engine.perspective, engine.view);
    runPasses(engine, [](int pass) { return pass < 5; });
    EXPECT_EQ(engine.log.count("ERR Invalid nTexture 99999999 in <ini/material/box.ini>"), 1) << engine.log.all();
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
    ASSERT_NE(boxMaterial(), nullptr);
    EXPECT_EQ(boxMaterial()->getNTexture(), 0);
    game.kill();
}

// The material file is edited within the second after its scrambled twin was written: F7 reads
// the edit at once.
TEST(MinimalGameContent, F7ShowsAMaterialEditedInTheSameSecondAsItsTwin)
{
    cTestEngine engine(320, 240);
    if (!engine.window())
        GTEST_SKIP() << "no window and graphics device";
    cMinimalGame game;
    game.init("kovrane", engine.perspective, engine.view);
    ASSERT_NE(boxMaterial(), nullptr);
    ASSERT_EQ(boxMaterial()->getDiffuseR(), 1.0f);
    ASSERT_TRUE(std::filesystem::exists(engine.folder / "ini/material/box.dat"));

    const auto second = std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now()) -
                        std::chrono::hours(1);
    std::filesystem::last_write_time(engine.folder / "ini/material/box.dat", second + std::chrono::milliseconds(200));
    std::string text = engine.folder.read("ini/material/box.ini");
    text.replace(text.find("diffuse_r = 1"), 13, "diffuse_r = 0.25");
    engine.folder.write("ini/material/box.ini", text);
    std::filesystem::last_write_time(engine.folder / "ini/material/box.ini", second + std::chrono::milliseconds(700));

    platform::tWindow* window = engine.window();
    runPasses(engine, [window](int pass) {
        if (pass == 1)
            sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
        if (pass == 2)
            sdlEvents::pushKey(window, SDL_SCANCODE_F7, true);
        if (pass == 4)
            sdlEvents::pushKey(window, SDL_SCANCODE_F7, false);
        return pass < 6;
    });
    EXPECT_EQ(boxMaterial()->getDiffuseR(), 0.25f);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
    game.kill();
}
