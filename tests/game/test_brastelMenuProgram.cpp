// The first castle game's menu pages as a player meets them: every move between buttons and
// every choice is heard (the sound written to a file), and the options page's full-screen box
// shows the window's mode, also right after switching back to a window.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastelProgramSupport.h"
#include "heardWave.h"

#include <string>
#include <utility>
#include <vector>

namespace brastelMenuProgramTests {

using namespace brastelprogram;

// The options page's first button lies where the main menu shows its greeting.
bool optionsPage(const cXvfbDisplay::tShot& s)
{
    return backdrop(s.at(200, 200)) && countIn(s, 390, 200, 410, 215, button) > 250;
}
// A button's caption lit under the keyboard (the buttons stand at x 382 to 642, 70 apart), on
// a page of the menu.
auto lit(int y)
{
    return [y](const cXvfbDisplay::tShot& s) {
        return backdrop(s.at(200, 200)) && countIn(s, 440, y - 12, 584, y + 12, golden) > 60;
    };
}
// Presses the key until the picture passes the test, at most `presses` times; `pressing` is
// told before each press. Each press waits until the column of the page's buttons changes (the
// mark moves), so that none overshoots on a slow machine. Which button a page marks first
// depends on whether a pointer event came after the page showed: the walk does not rely on it.
template <class F, class P> bool keyUntil(tBrastelRun& run, KeySym key, F target, P pressing, int presses = 8)
{
    for (int i = 0;; ++i) {
        if (!run.shows([](const cXvfbDisplay::tShot&) { return true; }))
            return false;
        if (target(run.shot))
            return true;
        if (i == presses)
            return false;
        const cXvfbDisplay::tShot before = run.shot;
        pressing();
        run.press(key);
        if (!run.shows([&](const cXvfbDisplay::tShot& s) { return changedIn(s, before, 382, 170, 642, 600) > 40; }, 20))
            return false;
    }
}
bool mainMenu(const cXvfbDisplay::tShot& s)
{
    return backdrop(s.at(200, 200)) && countIn(s, 390, 200, 410, 215, button) < 50 &&
           countIn(s, 390, 510 - 20, 410, 510 + 20, button) > 100;
}

TEST(BrastelMenuProgram, MovesAndChoicesOnTheMainMenuOptionsAndPlayersPagesAreHeard)
{
    tBrastelRun run({}, true, {}, true);
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_NE(run.window, 0u) << run.program->text;
    ASSERT_TRUE(run.shows(mainMenu)) << run.program->text;
    // The pointer out of the way, in the corner beside the buttons.
    run.display.movePointer(run.window, 1000, 740);
    ASSERT_TRUE(run.settle()) << run.program->text;

    // Each key with the cue it must sound, after the page it leads to shows.
    std::vector<std::pair<size_t, std::string>> clicks;
    // The next key waits until half a second more has been heard: the cue of the last one (it
    // starts in the frame that shows its page) has reached the file, and stands alone in what
    // is heard between the two keys.
    const tHeardWave opening(run.local.tmp.read("heard.wav"));
    ASSERT_GT(opening.rate, 0) << "no sound file";
    const auto heardOn = [&] {
        const size_t until = run.heardSoFar() + static_cast<size_t>(opening.rate / 2) * opening.frameBytes;
        EXPECT_TRUE(waitFor([&] { return run.heardSoFar() >= until; })) << "the sound stopped";
    };
    const auto key = [&](KeySym key, const char* cue, auto page) {
        clicks.emplace_back(run.heardSoFar(), cue);
        run.press(key);
        const bool shown = run.shows(page);
        heardOn();
        return shown;
    };
    // Down to Options, each move heard.
    ASSERT_TRUE(keyUntil(run, XK_Down, lit(HEIGHT - 400), [&] {
        heardOn();
        clicks.emplace_back(run.heardSoFar(), "menu_move");
    }));
    heardOn();
    ASSERT_TRUE(key(XK_Return, "menu_select", optionsPage)) << "Return on Options";
    keep(run.shot, "menu-1-options");
    ASSERT_TRUE(key(XK_Down, "menu_move", optionsPage));
    ASSERT_TRUE(key(XK_Escape, "menu_select", mainMenu)) << "Escape back to the main menu";
    // The players page: its fields, the chosen one and the free one after it.
    const auto playersPage = [](const cXvfbDisplay::tShot& s) { return golden(s.at(365, HEIGHT - 560)); };
    clicks.emplace_back(run.heardSoFar(), "menu_select");
    ASSERT_TRUE(run.display.click(run.window, 512, HEIGHT - 260));
    ASSERT_TRUE(run.shows(playersPage)) << "a click on Players";
    heardOn();
    keep(run.shot, "menu-2-players");
    ASSERT_TRUE(key(XK_Down, "menu_move", playersPage));
    ASSERT_TRUE(key(XK_Escape, "menu_select", [](const cXvfbDisplay::tShot& s) { return !golden(s.at(365, HEIGHT - 560)); }))
        << "Escape on the players page";
    ASSERT_TRUE(run.closeWithAltF4()) << run.program->text;
    EXPECT_EQ(run.program->exitCode, 0) << run.program->text;
    EXPECT_EQ(run.program->soundFileFaults(), 0) << run.program->text;

    // Each key's cue (its own sound's opening) is found after where the file had come when the
    // key went down, before the next key.
    const tHeardWave sound(run.local.tmp.read("heard.wav"));
    ASSERT_GT(sound.rate, 0) << "no sound file";
    const size_t tenth = static_cast<size_t>(sound.rate / 10);
    for (size_t i = 0; i < clicks.size(); ++i) {
        const std::string& cue = clicks[i].second;
        const tHeardWave own(run.local.tmp.read("sound/" + cue + ".wav"));
        ASSERT_GT(own.rate, 0) << cue;
        const size_t from = sound.sampleAt(clicks[i].first);
        const size_t to = i + 1 < clicks.size() ? sound.sampleAt(clicks[i + 1].first) : from + 30 * tenth;
        EXPECT_GT(sound.match(own.opening(0.1, sound.rate), from, to), 0.3) << "key " << i << ": " << cue;
    }
}

// On the options page a player in a window chooses "Full screen" with the keys, goes full
// screen with Return and back to a window with Return again: the box beside "Full screen" is
// empty in the window, ticked and framed in gold while the button is chosen, and empty again
// at once after the switch back, though the button is still the chosen one; the button is
// whole, and no other mark stands beside it.
TEST(BrastelMenuProgram, TheFullScreenBoxShowsTheWindowsModeAtOnce)
{
    tBrastelRun run({});
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_NE(run.window, 0u) << run.program->text;
    ASSERT_TRUE(run.shows(mainMenu)) << run.program->text;
    // The pointer where it lies over no button, in the window and in full screen.
    run.display.movePointer(run.window, 1010, 20);
    const auto windowWidth = [&] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(run.display.display, run.window, &attributes);
        return attributes.width;
    };
    // The button's row (y 488 in the window): its box at x 595 to 622, its left frame at x 385.
    constexpr int ROW = HEIGHT - 280, BOX_X = 609, FRAME_X = 385;
    const auto boxEmpty = [&](const cXvfbDisplay::tShot& s) {
        return optionsPage(s) && button(s.at(BOX_X, ROW)) && !golden(s.at(FRAME_X, ROW));
    };

    const auto nothing = [] {};
    ASSERT_TRUE(run.settle()) << run.program->text;
    ASSERT_TRUE(keyUntil(run, XK_Down, lit(HEIGHT - 400), nothing)) << "Options lit";
    run.press(XK_Return);
    ASSERT_TRUE(run.shows(boxEmpty)) << run.program->text;
    keep(run.shot, "menu-3-options");
    // The box's gold rim, the button's face above and below its caption, no mark beside it.
    EXPECT_GT(countIn(run.shot, BOX_X - 20, ROW - 20, BOX_X + 20, ROW + 20, golden), 100);
    for (int y : {ROW - 17, ROW + 17})
        EXPECT_TRUE(button(run.shot.at(420, y))) << y;
    EXPECT_TRUE(backdrop(run.shot.at(660, ROW))) << "a mark beside the button";

    // Down to "Full screen", which lights its frame and box.
    const bool chosen = keyUntil(run, XK_Down, [&](const cXvfbDisplay::tShot& s) {
        return golden(s.at(FRAME_X, ROW)) && golden(s.at(BOX_X, ROW));
    }, nothing);
    if (!chosen)
        keep(run.shot, "menu-failed");
    ASSERT_TRUE(chosen) << "Full screen chosen";
    keep(run.shot, "menu-4-full-screen-chosen");

    // Return: full screen; Return again: a window, its box empty at once. Return is tapped, not
    // held over frames: a key still down when the window has changed its mode and has the focus
    // again counts as pressed once more. A tap a busy program's frame did not see (the mode has
    // not changed within 20 s) is made again.
    const auto tapUntil = [&](auto changed) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            run.display.sendKey(run.window, XK_Return, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            run.display.sendKey(run.window, XK_Return, false);
            if (waitFor(changed, 20))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(tapUntil([&] { return windowWidth() > WIDTH; })) << run.program->text;
    ASSERT_TRUE(tapUntil([&] { return windowWidth() == WIDTH; })) << run.program->text;
    ASSERT_TRUE(run.shows(boxEmpty)) << run.program->text;
    keep(run.shot, "menu-5-back-in-a-window");
    {
        cBrastelProfile saved;
        saved.load("profiles.dat");
        EXPECT_EQ(saved.getFullScreen(), 0);
    }
    ASSERT_TRUE(run.closeWithAltF4()) << run.program->text;
    EXPECT_EQ(run.program->count("ASSERT"), 0) << run.program->text;
}

} // namespace brastelMenuProgramTests
