// The game-module interface's shared operations, and the games and descriptors the launcher
// builds by game number.

#include "gameTestDoubles.h"

#include "engine/game/IGame.h"
#include "engine/game/IGameDescriptor.h"
#include "engine/game/cEmptyGame.h"
#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/brastel/cBrastel.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel3/cBrastel3.h"
#include "engine/game/loading/cLoadingTest.h"
#include "engine/game/minimal/cMinimalGame.h"
#include "engine/game/ostrane/cOstrane.h"
#include "engine/game/solwind2/cSolwind2.h"
#include "engine/game/vosk/cVosk.h"
#include "engine/implementation/kernel/cMain.h"
#include "engine/kernel/cScheduler.h"
#include "engine/window/cPersp.h"
#include "engine/window/cView2D.h"

#include "platform/window/platformWindow.h"
#include "support/cTempFolder.h"
#include "support/childProcess.h"
#include "support/sampleContentCopy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>

namespace IGameTests {

using namespace gametest;

// The game keeps its aspect, fills one side of the desktop and halves what is left on the other.
// For 1280 x 800 on 1920 x 1080 the aspect is 1.6, so the width is 1080 * 1.6 = 1728 and x is
// (1920 - 1728) / 2 = 96. For 1024 x 768 on 1280 x 1024 the height is 1280 * 768 / 1024 = 960 and
// y is 64 / 2 = 32.
TEST(Letterbox, KeepsTheGameAspectCentredOnTheDesktop)
{
    struct tCase {
        // The first four numbers go in; the size and the corner after them are the expected box.
        uint16_t screenWidth, screenHeight, gameWidth, gameHeight;
        uint16_t width, height;
        int32_t x, y;
    };
    const tCase cases[] = {
        // Screen wider than the game: bars left and right.
        {1920, 1080, 1280, 800, 1728, 1080, 96, 0},
        // Screen narrower: bars above and below.
        {1280, 1024, 1024, 768, 1280, 960, 0, 32},
        // Equal aspects take the second branch: the whole desktop.
        {1600, 1000, 1280, 800, 1600, 1000, 0, 0},
        // An odd difference: the bars differ by one pixel at most.
        {1921, 1080, 1280, 800, 1728, 1080, 96, 0},
        // Truncated toward zero: 1366 / 768 * 1080 = 1920.9.
        {2560, 1080, 1366, 768, 1920, 1080, 320, 0},
    };
    for (const tCase& c : cases) {
        const tLetterbox box = computeLetterbox(c.screenWidth, c.screenHeight, c.gameWidth, c.gameHeight);
        // Names the case in a failure, since the loop carries on through the remaining cases.
        const std::string name = std::to_string(c.gameWidth) + "x" + std::to_string(c.gameHeight) + " on " +
                                 std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight);
        EXPECT_EQ(box.width, c.width) << name;
        EXPECT_EQ(box.height, c.height) << name;
        EXPECT_EQ(box.x, c.x) << name;
        EXPECT_EQ(box.y, c.y) << name;
    }
}

// A game with the shared defaults, its view placed in a perspective on a recording renderer,
// with a window global on a 1920 by 1080 desktop.
class GameDefaults : public ::testing::Test {
protected:
    GameDefaults()
    {
        registry.kernel.instance(ClassID::RENDER) = &renderer;
        registry.kernel.instance(ClassID::GLOBAL) = &global;
        perspective = std::make_unique<cPerspective>();
        view.width = 1280;
        view.height = 800;
        perspective->setView(0, &view);
        perspective->setWindowSize(1280, 800);
        perspective->setWindowPosition(320, 70);
        // Setting up the view and the window may already have reached the renderer. Both logs
        // start empty, so a test sees just the calls of its own switches.
        renderer.calls.clear();
        game.perspective = perspective.get();
        game.view = &view;
        calls.clear();
    }
    ~GameDefaults() override
    {
        // Destroyed here by hand, while the renderer and the global are still registered. Left to
        // the member's own destruction it would go after this body, with both entries already
        // null.
        perspective.reset();
        registry.kernel.instance(ClassID::RENDER) = nullptr;
        registry.kernel.instance(ClassID::GLOBAL) = nullptr;
    }
    void expectView(uint16_t width, uint16_t height, int16_t x, int16_t y)
    {
        uint16_t w = 0, h = 0;
        // Starts at -1 so that a getter that writes nothing cannot pass for a view at the origin.
        int16_t px = -1, py = -1;
        perspective->getViewSize(&view, w, h);
        perspective->getViewPosition(&view, px, py);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(px, x);
        EXPECT_EQ(py, y);
    }

    // Declared before the renderer, which is handed this log when it is constructed.
    tCalls calls;
    windowtest::cWindowTestKernel registry;
    cGameRecordingRender renderer{calls};
    cTestGlobal global{1920, 1080};
    std::unique_ptr<cPerspective> perspective;
    cView2D view;
    cEmptyGame game;
};

// The 1280 x 800 view has to end as the 1728 x 1080 box at 96, 0 from the letterbox cases, while
// the window itself takes the whole desktop.
TEST_F(GameDefaults, FullScreenCoversTheDesktopAndLetterboxesTheViewThenSwitchesTheRenderer)
{
    game.goFullScreen();
    EXPECT_TRUE(global.isFullScreen());
    EXPECT_EQ(perspective->getWindowWidth(), 1920);
    EXPECT_EQ(perspective->getWindowHeight(), 1080);
    // The window leaves its windowed place for the desktop's corner.
    EXPECT_EQ(perspective->getWindowData()->x, 0);
    EXPECT_EQ(perspective->getWindowData()->y, 0);
    expectView(1728, 1080, 96, 0);
    // The renderer goes full screen once, last, after the window and the view have their sizes.
    ASSERT_FALSE(renderer.calls.empty());
    EXPECT_EQ(renderer.calls.back(), "setFullscreen on");
    // The exact list also rules out a second switch.
    EXPECT_EQ(calls, (tCalls{"setFullscreen on"}));
}

TEST_F(GameDefaults, WindowedAfterFullScreenTurnsBothFlagsOffAndPutsTheViewAtTheOrigin)
{
    game.goFullScreen();
    // The place is read after going full screen, so what must survive is the desktop's corner, not
    // the 320, 70 of the set-up: going windowed resizes the window without moving it.
    const int32_t x = perspective->getWindowData()->x;
    const int32_t y = perspective->getWindowData()->y;
    calls.clear();
    game.goWindowed(1024, 768);
    EXPECT_FALSE(global.isFullScreen());
    EXPECT_EQ(calls, (tCalls{"setFullscreen off"}));
    EXPECT_EQ(perspective->getWindowWidth(), 1024);
    EXPECT_EQ(perspective->getWindowHeight(), 768);
    expectView(1024, 768, 0, 0);
    EXPECT_EQ(perspective->getWindowData()->x, x);
    EXPECT_EQ(perspective->getWindowData()->y, y);
}

// With no perspective the global flag and the renderer still switch both ways. The fixture's own
// perspective still holds the view, which must keep its size and place.
TEST_F(GameDefaults, SwitchesWithoutAPerspectiveOnlyTouchTheFlags)
{
    game.perspective = nullptr;
    game.goFullScreen();
    EXPECT_TRUE(global.isFullScreen());
    game.goWindowed(800, 600);
    EXPECT_FALSE(global.isFullScreen());
    EXPECT_EQ(calls, (tCalls{"setFullscreen on", "setFullscreen off"}));
    expectView(1280, 800, 0, 0);
}

// At namespace scope because the scheduler's callback captures nothing and has no other way to the
// game and the counter.
cEmptyGame* quittingGame = nullptr;
int passes = 0;

// One registered event has to come round on three passes. The third calls quit, and a count of
// exactly 3 shows that no fourth pass begins.
TEST(GameQuit, EndsTheMainLoopAfterThePassInProgress)
{
    windowtest::cWindowTestKernel registry;
    cScheduler scheduler;
    registry.kernel.instance(ClassID::SCHEDULER) = &scheduler;
    cEmptyGame game;
    quittingGame = &game;
    passes = 0;
    scheduler.addCallbackEvent(0, [] {
        if (++passes == 3)
            quittingGame->quit();
    }, true);
    scheduler.run();
    EXPECT_EQ(passes, 3);
    EXPECT_FALSE(scheduler.isRunning());
    // The scheduler is destroyed before the registry, which must not keep a pointer to it.
    registry.kernel.instance(ClassID::SCHEDULER) = nullptr;
}

// Of the numbers 0 to 10 just 9 has no game and must give null. The test owns what createGame
// returns, and each game is deleted before the next number is tried.
TEST(Launcher, BuildsTheGamesThisBuildHasByNumber)
{
    for (int32_t number = 0; number <= 10; ++number) {
        std::unique_ptr<IGame> game(cMain::createGame(number));
        if (number == 2) {
            ASSERT_NE(game, nullptr);
            // typeid of the dereferenced pointer gives the object's real class, so a class derived
            // from the expected one would fail too.
            EXPECT_EQ(typeid(*game), typeid(cEmptyGame));
        } else if (number == 8) {
            ASSERT_NE(game, nullptr);
            EXPECT_EQ(typeid(*game), typeid(cMinimalGame));
            // The global points at the minimal game while it lives; the check after the loop wants
            // it null again once that game is deleted.
            EXPECT_EQ(minimalApplication, game.get());
        } else if (number == 4) {
            ASSERT_NE(game, nullptr);
            EXPECT_EQ(typeid(*game), typeid(cBrastel));
        } else if (number == 6) {
            ASSERT_NE(game, nullptr);
            EXPECT_EQ(typeid(*game), typeid(cBrastel3));
        } else if (number == 7) {
            ASSERT_NE(game, nullptr);
            EXPECT_EQ(typeid(*game), typeid(cCindervale));
        } else if (number == 0 || number == 1 || number == 3 || number == 5 || number == 10) {
            ASSERT_NE(game, nullptr) << "game number " << number;
            const std::type_info& kind = typeid(*game);
            EXPECT_EQ(kind, number == 0   ? typeid(cOstrane)
                            : number == 1 ? typeid(cVosk)
                            : number == 3 ? typeid(cSolwind2)
                            : number == 5 ? typeid(cBrastel2)
                                          : typeid(cLoadingTest));
        } else {
            // Reached by 9 alone.
            EXPECT_EQ(game, nullptr) << "game number " << number;
        }
        if (game) {
            EXPECT_EQ(game->classId, ClassID::GAME);
        }
    }
    EXPECT_EQ(minimalApplication, nullptr);
}

// The launcher's whole life twice in one process, on the sample content: set up, one frame of
// the minimal game, tear down. Teardown leaves no process-wide state behind that the second
// run would trip over.
TEST(Launcher, RunsTheMinimalGameTwiceInOneProcess)
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!source)
        GTEST_SKIP() << "no sample content (KV_SOURCE_DIR)";
    cTempFolder folder;
    // The launcher runs on a copy in a temporary folder, which leaves the source content as it
    // was.
    copySampleContent(std::filesystem::path(source) / "data", folder.path);
    // The current directory belongs to the whole process, so it is changed in the child and the
    // test's own stays put.
    const tChildResult result = runInChild([&] {
        std::filesystem::current_path(folder.path);
        for (int run = 0; run < 2; ++run) {
            // The first pass of the main loop draws a frame and then reads this quit.
            platform::postQuitMessage();
            // Number 8 is the minimal game. A new launcher is built for each run and destroyed at
            // the end of the loop body, after the "ended" line is printed.
            cMain launcher(8);
            launcher.setCommandLine("kovrane");
            launcher.run();
            std::printf("run %d ended\n", run);
            // Flushed at once, so that a crash in the second run does not lose the line that says
            // the first one ended.
            std::fflush(stdout);
        }
    });
    EXPECT_TRUE(result.exitedWith(0)) << result.status << "\n" << result.out << result.err;
    // Each search starts where the last line was found, so the lines must come in this order, with
    // other output allowed between them. "Minimal game unwound." before "run 0 ended" means the
    // game is taken down inside run(), not by the launcher's destructor. A search may match again
    // at its own start, which does no harm as no two neighbouring lines are equal.
    size_t at = 0;
    for (const char* line : {"Minimal game running: 8 boxes.", "Minimal game unwound.", "run 0 ended",
                             "Minimal game running: 8 boxes.", "Minimal game unwound.", "run 1 ended"}) {
        at = result.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << result.out;
    }
    // A clean exit status is not enough: the output must not mention an assertion either.
    EXPECT_EQ(result.out.find("ASSERT"), std::string::npos) << result.out;
}

} // namespace IGameTests
