// The built program starting the first castle game on a display of its own, as a user plays it:
// the main menu greets the player, a click on "Play" goes to the map and Return into the first
// territory's castle; the monster description is closed, the Up key held walks a line across
// the field that captures the castle, the win dialog comes up, the profile records the
// conquest, and Return goes back to the map. Each step's picture is kept under the build
// folder ("screenshots/brastel").

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastelProgramSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace brastelProgramTests {

using namespace brastelprogram;

TEST(BrastelProgram, MenuToMapToACapturedCastleAndBackToTheMap)
{
    // A player in a window who has seen the tutorial: the new-game button leads to the map.
    // With the crash report, which unmasks the floating-point exceptions for the engine's code.
    // The castle's towers and dragon are taken out: this is the way through the menus to a
    // capture, not a fight.
    tBrastelRun run({"-report"}, true, {}, false, "levels/level01_1.kvl");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    cXvfbDisplay& display = run.display;
    cRunningProgram& program = *run.program;
    const Window window = run.window;
    ASSERT_NE(window, 0u) << program.text;
    cXvfbDisplay::tShot shot;
    auto showing = [&](auto test, int x, int y) {
        return waitFor([&] {
            shot = display.capture(window);
            return shot.width == WIDTH && shot.height == HEIGHT && test(shot.at(x, y));
        });
    };
    // Held for a few frames, as a finger would: the game reads the keys once a frame.
    auto press = [&](KeySym key) { display.press(window, {key}); };

    // The main menu.
    ASSERT_TRUE(showing(backdrop, 200, 200)) << program.text;
    keep(shot, "1-main-menu");

    // A click on "Play": the map.
    ASSERT_TRUE(display.click(window, 512, HEIGHT - 470));
    ASSERT_TRUE(showing(parchment, 1010, 100)) << program.text;
    keep(shot, "2-map");

    // Return on the first territory, once the map has put the pointer there (the menu hides it
    // while the page comes up, and the territory takes keys once it is under the pointer): its
    // castle, paused under the monster description.
    ASSERT_TRUE(waitFor([&] {
        shot = display.capture(window);
        return countIn(shot, 205, 655, 245, 690, pointer) > 100;
    })) << "the pointer on the first territory";
    press(XK_Return);
    ASSERT_TRUE(waitFor([&] { return program.count(READY_LINE) > 0 || program.poll(); }) && program.exitCode == -2)
        << program.text;
    ASSERT_TRUE(showing(paper, DIALOG_X, DIALOG_Y)) << program.text;
    keep(shot, "3-monster-description");
    // Its words: the description beside the monster and the caption of its OK button.
    EXPECT_GT(countIn(shot, 430, 210, 660, 350, ink), 100);
    EXPECT_GT(countIn(shot, 410, 410, 620, 445, [](uint32_t p) { return red(p) < 110 && green(p) < 60; }), 30);

    // Return closes it, and the green dragon's that follows once it shows (its words differ): a
    // Return before it has come up would not reach it. Then the whole field lies under the fog.
    const cXvfbDisplay::tShot towers = shot;
    auto wordsChanged = [&] { return changedIn(shot, towers, 430, 235, 670, 335) > 300; };
    press(XK_Return);
    ASSERT_TRUE(waitFor([&] {
        shot = display.capture(window);
        // Paper below the words, which reach the dialog's middle.
        return shot.width == WIDTH && shot.height == HEIGHT && paper(shot.at(DIALOG_X, 380)) && wordsChanged();
    })) << "the green dragon's description " << program.text;
    press(XK_Return);
    ASSERT_TRUE(waitFor([&] {
        shot = display.capture(window);
        return shot.width == WIDTH && shot.height == HEIGHT && foggedGrass(shot.at(LEFT_X, FIELD_Y)) &&
               foggedGrass(shot.at(DIALOG_X, DIALOG_Y));
    })) << program.text;
    EXPECT_TRUE(foggedGrass(shot.at(RIGHT_X, FIELD_Y)));
    keep(shot, "4-field");

    // Escape pauses: the pause dialog with its title and its three captioned buttons; Escape
    // again goes back to the game.
    press(XK_Escape);
    ASSERT_TRUE(showing(paper, DIALOG_X, DIALOG_Y)) << program.text;
    keep(shot, "4a-pause");
    EXPECT_GT(countIn(shot, 400, 205, 620, 240, ink), 50);          // "Paused"
    for (int y : {298, 354, 410})                                      // the buttons, top down
        EXPECT_GT(countIn(shot, 410, y - 16, 620, y + 16, caption) +
                      countIn(shot, 410, y - 16, 620, y + 16, [](uint32_t p) { return red(p) < 110 && green(p) < 60; }),
                  30) << y;
    press(XK_Escape);
    ASSERT_TRUE(showing(foggedGrass, DIALOG_X, DIALOG_Y)) << program.text;

    // Up held: the player crosses the field and closes the line at the far edge; the smaller
    // right part, which holds the castle, is captured and shows clear, and the level is won.
    // On the way the line shows behind the player.
    ASSERT_TRUE(display.sendKey(window, XK_Up, true));
    const bool drawn = waitFor([&] {
        shot = display.capture(window);
        return countIn(shot, 505, HEIGHT - 400, 520, HEIGHT - 150, lineRed) > 40;
    });
    keep(shot, "4b-line");
    EXPECT_TRUE(drawn);
    const bool captured = showing(clearGrass, RIGHT_X, FIELD_Y);
    display.sendKey(window, XK_Up, false);
    ASSERT_TRUE(captured) << program.text;
    EXPECT_TRUE(foggedGrass(shot.at(LEFT_X, FIELD_Y)));
    ASSERT_TRUE(showing(paper, DIALOG_X, DIALOG_Y)) << program.text;
    keep(shot, "5-won");
    EXPECT_TRUE(waitFor([&] {
        shot = display.capture(window);
        return countIn(shot, 410, 430, 620, 465, [](uint32_t p) { return red(p) < 110 && green(p) < 60; }) > 30;
    })) << "the continue button's caption";
    {
        cBrastelProfile saved;
        saved.load("profiles.dat");
        ASSERT_EQ(saved.getNumProfiles(), 1u);
        EXPECT_TRUE(saved.getTerritoryCompleted(0));
        EXPECT_GT(saved.getLevelBestScores(0), 0);
    }

    // Return on "Continue": the only castle of the territory is taken, so the map comes back.
    press(XK_Return);
    ASSERT_TRUE(showing(parchment, 1010, 100)) << program.text;
    keep(shot, "6-map-after-the-win");

    // Alt+F4 closes the window and ends the program.
    ASSERT_TRUE(run.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.soundFileFaults(), 0) << program.text;
    EXPECT_EQ(program.count("ERR"), 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
}

// The options page as a player leaves it: Escape, a click on "Back" and Return on "Back" each
// go back to the main menu.
TEST(BrastelProgram, TheOptionsPageIsLeftByEscapeBackAndReturn)
{
    tBrastelRun run({"-report"}, false);
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    cXvfbDisplay& display = run.display;
    cRunningProgram& program = *run.program;
    const Window window = run.window;
    ASSERT_NE(window, 0u) << program.text;
    cXvfbDisplay::tShot shot;
    // The options page's first button lies where the main menu shows its greeting.
    auto page = [&](bool options) {
        return waitFor([&] {
            shot = display.capture(window);
            return shot.width == WIDTH && shot.height == HEIGHT && backdrop(shot.at(200, 200)) &&
                   (countIn(shot, 390, 200, 410, 215, button) > 250) == options;
        });
    };
    // Held over frames the program drew, and let go over two more: the next key is a new press.
    auto press = [&](KeySym key) {
        display.press(window, {key});
        display.settle(2, std::chrono::seconds(60));
    };
    const int optionsY = HEIGHT - 400, backY = HEIGHT - 210;

    ASSERT_TRUE(page(false)) << program.text;
    ASSERT_TRUE(display.click(window, 512, optionsY));
    ASSERT_TRUE(page(true)) << program.text;
    keep(shot, "7-options");
    press(XK_Escape);
    ASSERT_TRUE(page(false)) << "Escape";

    ASSERT_TRUE(display.click(window, 512, optionsY));
    ASSERT_TRUE(page(true));
    ASSERT_TRUE(display.click(window, 512, backY));
    ASSERT_TRUE(page(false)) << "a click on Back";

    // The pointer on "Back" (without a click), and Return once its caption shows the pointer
    // there: a Return before the menu has seen the pointer would go to the page's first button.
    ASSERT_TRUE(display.click(window, 512, optionsY));
    ASSERT_TRUE(page(true));
    XWarpPointer(display.display, 0, window, 0, 0, 0, 0, 512, backY);
    XSync(display.display, False);
    ASSERT_TRUE(waitFor([&] {
        shot = display.capture(window);
        return countIn(shot, 470, backY - 10, 560, backY + 25, golden) > 30;
    })) << "the pointer on Back";
    press(XK_Return);
    ASSERT_TRUE(page(false)) << "Return on Back";
    keep(shot, "8-back-from-options");

    ASSERT_TRUE(run.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.count("Invalid function call"), 0) << program.text;
}

// The players page shows the fields of the players there are and the free one after them: the
// chosen player's in a gold frame, the free one plain, the rest hidden.
TEST(BrastelProgram, ThePlayersPageShowsThePlayersAndTheFreeFieldOnly)
{
    tBrastelRun run({"-report"});
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_NE(run.window, 0u) << run.program->text;
    // Fields 56 apart down from y 208 (window pixels); the frame's left side, then the inside
    // under the caption.
    auto fieldY = [](int i) { return HEIGHT - 560 + 56 * i; };
    constexpr int FRAME_X = 365, INSIDE_X = 400;
    int tries = 0;
    const bool seen = run.shows([&](const cXvfbDisplay::tShot& s) {
        if (tries++ % 20 == 0)
            run.display.click(run.window, 512, HEIGHT - 260);
        return golden(s.at(FRAME_X, fieldY(0))) && button(s.at(INSIDE_X, fieldY(1) + 16));
    });
    keep(run.shot, "11-players");
    ASSERT_TRUE(seen) << std::hex << run.shot.at(FRAME_X, fieldY(0)) << " " << run.shot.at(INSIDE_X, fieldY(1) + 16) << "\n"
                      << run.program->text;
    for (int i = 2; i < 7; ++i)
        EXPECT_TRUE(backdrop(run.shot.at(INSIDE_X, fieldY(i)))) << "field " << i;
    EXPECT_EQ(run.program->count("ASSERT"), 0) << run.program->text;
}

// The tutorial started at once: its first message shows its words, with the mouse and keyboard
// buttons beside each other below them, and the arrows light the one chosen.
TEST(BrastelProgram, TheTutorialsFirstMessageShowsItsWords)
{
    tBrastelRun run({"-loadLevel", "levels/tutorial.kvl"}, false);
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_NE(run.window, 0u) << run.program->text;
    // The message's parchment, (332, 223) to (692, 373) in the window, its words in the upper
    // part in dark ink; the buttons' captions in light ink on red below.
    auto parchment = [](uint32_t p) { return red(p) > 225 && green(p) > 205 && blue(p) > 155 && blue(p) < 185; };
    auto words = [](uint32_t p) { return red(p) < 120 && green(p) < 70 && blue(p) < 40; };
    ASSERT_TRUE(run.shows([&](const cXvfbDisplay::tShot& s) {
        return countIn(s, 340, 228, 684, 372, parchment) > 20000 && countIn(s, 345, 230, 680, 318, words) > 300;
    })) << run.program->text;
    keep(run.shot, "9-tutorial");
    EXPECT_GT(countIn(run.shot, 390, 336, 490, 362, caption), 40) << "Mouse";
    EXPECT_GT(countIn(run.shot, 534, 336, 634, 362, caption) + countIn(run.shot, 534, 336, 634, 362, words), 40)
        << "Keyboard";
    // Left lights the mouse button gold.
    run.press(XK_Left);
    EXPECT_TRUE(run.shows([&](const cXvfbDisplay::tShot& s) { return countIn(s, 390, 336, 490, 362, golden) > 1500; }))
        << run.program->text;
    keep(run.shot, "9a-tutorial-mouse");
}

// A level started at once whose monsters are described first: the clock stands while the
// descriptions are open, and runs once the player has closed them.
TEST(BrastelProgram, TheClockStandsWhileTheMonstersAreDescribed)
{
    tBrastelRun run({"-loadLevel", "levels/level01_1.kvl"});
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_NE(run.window, 0u) << run.program->text;
    ASSERT_TRUE(run.shows([](const cXvfbDisplay::tShot& s) {
        return paper(s.at(DIALOG_X, DIALOG_Y)) && countIn(s, 430, 210, 660, 350, ink) > 100;
    })) << run.program->text;
    keep(run.shot, "10-clock-under-the-description");
    // The clock's digits, left in the HUD's bar.
    auto clock = [](const cXvfbDisplay::tShot& s) {
        std::vector<uint32_t> digits;
        for (int y = 680; y < 712; ++y)
            for (int x = 60; x < 160; ++x)
                digits.push_back(s.at(x, y));
        return digits;
    };
    const std::vector<uint32_t> shown = clock(run.shot);
    // Watched for three seconds and over ten frames the program drew in them: a running clock
    // would turn a second on within them (a busy machine may draw none for seconds).
    ASSERT_TRUE(run.display.holdsOver(run.window, 10, std::chrono::seconds(3), [&](const cXvfbDisplay::tShot& s) {
        return s.width == WIDTH && clock(s) == shown;
    })) << "the clock ran under the description, or ten frames did not come in three minutes";
    // Return closes the tower's description and then the green dragon's, which follows once it
    // shows; the clock then runs.
    const cXvfbDisplay::tShot towers = run.shot;
    run.press(XK_Return);
    ASSERT_TRUE(run.shows([&](const cXvfbDisplay::tShot& s) {
        return paper(s.at(DIALOG_X, 380)) && changedIn(s, towers, 430, 235, 670, 335) > 300;
    })) << "the green dragon's description " << run.program->text;
    run.press(XK_Return);
    EXPECT_TRUE(run.shows([&](const cXvfbDisplay::tShot& s) {
        return foggedGrass(s.at(DIALOG_X, DIALOG_Y)) && clock(s) != shown;
    })) << run.program->text;
    keep(run.shot, "10a-clock-running");
}

} // namespace brastelProgramTests
