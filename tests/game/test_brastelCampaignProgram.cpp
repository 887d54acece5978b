// The end of the first castle game's campaign played as a player meets it: with the first ten
// territories won, the map leads into the eleventh, whose three castles follow one another, then
// back to the map and into the last territory, whose castle (Letsarb's, described first) ends
// in the final win and its credits. Every castle is won by one straight line from where the
// knight starts, walked with SPACE held (the game's own key that keeps the knight from harm).

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastelProgramSupport.h"

#include <chrono>
#include <string>

namespace brastelCampaignProgramTests {

using namespace brastelprogram;

bool map(const cXvfbDisplay::tShot& s) { return parchment(s.at(1010, 100)); }
// A HUD dialog (the win's, a monster's description): its paper round the middle of the field,
// words and pictures on it.
bool dialog(const cXvfbDisplay::tShot& s) { return countIn(s, 282, 178, 742, 478, paper) > 30000; }

TEST(BrastelCampaignProgram, TheLastTerritoriesAreWonByPlayAndEndInTheFinalWin)
{
    tBrastelRun run({"-report"}, true, [](cBrastelProfile& profile) {
        for (uint8_t territory = 0; territory < 10; ++territory)
            profile.setTerritoryCompleted(territory);
    });
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_NE(run.window, 0u) << run.program->text;
    cRunningProgram& program = *run.program;

    // Return on the open dialog until it is gone and stays gone: a key that comes while the
    // dialog is still being set up does not reach it.
    const auto closeDialog = [&] {
        for (int tries = 0; tries < 10; ++tries) {
            run.press(XK_Return);
            // Gone over a second and ten frames the program drew: a dialog being set up may not
            // show in a frame or two.
            if (run.shows([](const cXvfbDisplay::tShot& s) { return !dialog(s); }, 5) &&
                run.display.holdsOver(run.window, 10, std::chrono::seconds(1),
                                      [](const cXvfbDisplay::tShot& s) { return !dialog(s); }))
                return true;
        }
        return false;
    };
    // Plays the castle whose level is named: waits for it, closes the monster description when
    // there is one, walks the line with SPACE held until the win dialog comes, and continues.
    const auto win = [&](const char* levelFile, KeySym direction, bool described, const char* shotName) {
        const std::string started = std::string("Level <") + levelFile + "> started.";
        if (!waitFor([&] { return program.count(started) > 0 || program.poll(); }) || program.exitCode != -2)
            return testing::AssertionFailure() << "not started: " << levelFile;
        if (described && !(run.shows(dialog) && closeDialog()))
            return testing::AssertionFailure() << "the description stays";
        run.display.sendKey(run.window, XK_space, true);
        const bool won = run.hold(direction, dialog);
        run.display.sendKey(run.window, XK_space, false);
        keep(run.shot, shotName);
        if (!won)
            return testing::AssertionFailure() << "no win dialog in " << levelFile;
        if (!closeDialog())
            return testing::AssertionFailure() << "the win dialog stays";
        return testing::AssertionSuccess();
    };

    // Play: the map, where the pointer goes to the eleventh territory; Return starts it.
    ASSERT_TRUE(run.shows([](const cXvfbDisplay::tShot& s) { return backdrop(s.at(200, 200)); })) << program.text;
    run.press(XK_Return);
    ASSERT_TRUE(run.shows(map)) << program.text;
    keep(run.shot, "campaign-1-map");
    // Return on the map until it goes (the map takes keys once its pointer is on the territory);
    // no further key, which would reach the castle's first dialog.
    const auto enterTerritory = [&](const char* levelFile) {
        const std::string started = std::string("Level <") + levelFile + "> started.";
        for (int tries = 0; tries < 10 && run.shows(map, 5); ++tries) {
            run.press(XK_Return);
            if (run.shows([](const cXvfbDisplay::tShot& s) { return !map(s); }, 5))
                break;
        }
        return waitFor([&] { return program.count(started) > 0 || program.poll(); });
    };
    ASSERT_TRUE(enterTerritory("levels/level11_1.kvl")) << program.text;
    ASSERT_TRUE(win("levels/level11_1.kvl", XK_Right, false, "campaign-2-won-11-1")) << program.text;
    ASSERT_TRUE(win("levels/level11_2.kvl", XK_Up, false, "campaign-3-won-11-2")) << program.text;
    ASSERT_TRUE(win("levels/level11_3.kvl", XK_Down, false, "campaign-4-won-11-3")) << program.text;

    // The map again, the eleventh territory won; the last one is next.
    ASSERT_TRUE(run.shows(map)) << program.text;
    keep(run.shot, "campaign-5-map");
    {
        cBrastelProfile saved;
        saved.load("profiles.dat");
        EXPECT_TRUE(saved.getTerritoryCompleted(10));
        EXPECT_FALSE(saved.getTerritoryCompleted(11));
    }
    ASSERT_TRUE(enterTerritory("levels/level12_1.kvl")) << program.text;
    ASSERT_TRUE(win("levels/level12_1.kvl", XK_Left, true, "campaign-6-won-12-1")) << program.text;

    // The final win: its page with the credits' button; the profile keeps it shown.
    // The button in the lower right: most of its face, whose caption is drawn on it.
    ASSERT_TRUE(run.shows([](const cXvfbDisplay::tShot& s) {
        return backdrop(s.at(200, 200)) && countIn(s, 830, HEIGHT - 78, 970, HEIGHT - 42, button) > 2500;
    })) << program.text;
    // The profile is written once the page has come up.
    EXPECT_TRUE(waitFor([] {
        cBrastelProfile saved;
        saved.load("profiles.dat");
        return saved.getFinalWinShown();
    }));
    run.shot = run.display.capture(run.window);
    keep(run.shot, "campaign-7-final-win");
    {
        cBrastelProfile saved;
        saved.load("profiles.dat");
        EXPECT_TRUE(saved.getTerritoryCompleted(11));
        EXPECT_TRUE(saved.getFinalWinShown());
    }
    // Return leads back to the map.
    run.press(XK_Return);
    EXPECT_TRUE(run.shows(map)) << program.text;
    ASSERT_TRUE(run.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.count("ERR"), 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
}

} // namespace brastelCampaignProgramTests
