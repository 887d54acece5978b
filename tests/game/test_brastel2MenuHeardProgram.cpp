// The second castle game's main menu as a player hears it (the sound written to a file): each
// move between its buttons sounds "menu_move", and each choice, into the options, the
// achievements and the high scores and back again, "menu_select".

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastel2ProgramSupport.h"
#include "heardWave.h"

#include <string>
#include <utility>
#include <vector>

namespace brastel2MenuHeardProgramTests {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;

int red(uint32_t p) { return (p >> 16) & 0xFF; }
int green(uint32_t p) { return (p >> 8) & 0xFF; }
int blue(uint32_t p) { return p & 0xFF; }

// The main menu's sky, the other pages' parchment.
bool sky(uint32_t p) { return std::abs(red(p) - 120) < 24 && std::abs(green(p) - 170) < 24 && std::abs(blue(p) - 230) < 24; }
bool parchment(uint32_t p) { return red(p) > 200 && green(p) > 180 && blue(p) > 130 && blue(p) < 180; }
// A button lit under the keys or the pointer.
bool golden(uint32_t p) { return red(p) > 220 && green(p) > 170 && green(p) < 240 && blue(p) < 130; }

bool mainMenu(const cXvfbDisplay::tShot& s) { return sky(s.at(60, 40)); }
bool otherPage(const cXvfbDisplay::tShot& s) { return parchment(s.at(60, 40)); }
// The row of buttons along the main menu's foot (window y 690): options, achievements, high
// scores and the leaderboard, 290 apart from x 205.
auto lit(int column)
{
    return [column](const cXvfbDisplay::tShot& s) {
        const int x = 205 + 290 * column;
        return mainMenu(s) && countIn(s, x - 120, 670, x + 120, 710, golden) > 200;
    };
}
enum { OPTIONS, ACHIEVEMENTS, HIGH_SCORES };

TEST(Brastel2MenuHeardProgram, MovesAndChoicesOnTheMainMenuAreHeard)
{
    cBrastel2OnDisplay run;
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    run.addWindowedTester(true);
    run.hearSound();
    ASSERT_TRUE(run.start()) << run.program->text;
    cXvfbDisplay& display = run.display;
    const Window window = run.window;
    cXvfbDisplay::tShot shot;
    const auto shows = [&](auto test) {
        return waitFor([&] {
            shot = display.capture(window);
            return shot.width == WIDTH && shot.height == HEIGHT && test(shot);
        });
    };
    ASSERT_TRUE(shows(mainMenu)) << run.program->text;
    // The pointer out of the way, over no button.
    display.watchFrames(window);
    display.movePointer(window, 1250, 400);
    display.drewSince();
    ASSERT_TRUE(display.waitFrames(5, std::chrono::milliseconds(200))) << run.program->text;

    // Each key with the cue it must sound. A key goes down once the cue of the one before has
    // been written out: the sound file has grown by half a second past the picture it led to.
    std::vector<std::pair<size_t, std::string>> keys;
    const tHeardWave begun(run.local.tmp.read("heard.wav"));
    ASSERT_GT(begun.rate, 0) << "no sound file";
    const size_t halfSecond = static_cast<size_t>(begun.rate) * begun.frameBytes / 2;
    const auto key = [&](KeySym pressed, const char* cue, auto picture) {
        keys.emplace_back(run.heardSoFar(), cue);
        display.sendKey(window, pressed, true);
        display.sendKey(window, pressed, false);
        if (!shows(picture))
            return false;
        const size_t shown = run.heardSoFar();
        return waitFor([&] { return run.heardSoFar() > shown + halfSecond; });
    };
    // Down onto a button of the foot row: the keys go through the page's buttons in turn, each
    // move heard.
    const auto downTo = [&](int column) {
        for (int i = 0; i < 8; ++i) {
            if (lit(column)(shot))
                return true;
            // Each press waits for the mark to move, so that none overshoots on a slow machine.
            const cXvfbDisplay::tShot before = shot;
            const auto moved = [&](const cXvfbDisplay::tShot& s) {
                int changed = 0;
                for (int y = 300; y < 720; y += 2)
                    for (int x = 60; x < WIDTH - 60; x += 2)
                        changed += golden(s.at(x, y)) != golden(before.at(x, y));
                return mainMenu(s) && changed > 40;
            };
            if (!key(XK_Down, "menu_move", moved))
                return false;
        }
        return lit(column)(shot);
    };
    for (int column : {OPTIONS, ACHIEVEMENTS, HIGH_SCORES}) {
        SCOPED_TRACE(testing::Message() << "button " << column);
        ASSERT_TRUE(downTo(column)) << run.program->text;
        run.keep(shot, ("heard-lit-" + std::to_string(column)).c_str());
        ASSERT_TRUE(key(XK_Return, "menu_select", otherPage)) << run.program->text;
        run.keep(shot, ("heard-page-" + std::to_string(column)).c_str());
        ASSERT_TRUE(key(XK_Escape, "menu_select", mainMenu)) << run.program->text;
    }
    ASSERT_TRUE(run.closeWithAltF4()) << run.program->text;
    EXPECT_EQ(run.program->exitCode, 0) << run.program->text;
    EXPECT_EQ(run.program->soundFileFaults(), 0) << run.program->text;

    // Each key's cue (its own sound's opening) is found after where the file had come when the
    // key went down, before the next key.
    const tHeardWave sound(run.local.tmp.read("heard.wav"));
    ASSERT_GT(sound.rate, 0) << "no sound file";
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string& cue = keys[i].second;
        const tHeardWave own(run.local.tmp.read("sound/" + cue + ".wav"));
        ASSERT_GT(own.rate, 0) << cue;
        const size_t from = sound.sampleAt(keys[i].first);
        const size_t to = i + 1 < keys.size() ? sound.sampleAt(keys[i + 1].first) : sound.samples.size();
        EXPECT_GT(sound.match(own.opening(0.1, sound.rate), from, to), 0.3) << "key " << i << ": " << cue;
    }
}

} // namespace brastel2MenuHeardProgramTests
