// The built program playing the end of the second castle game's campaign on a display of its
// own, with the keys alone and the win-the-map key sequence: a player who has won every land
// but the last of the orc lands and the last land looks at a won land's castles beside it, wins
// the orc land's three castles one after the other, is told of the new kind of land, wins the
// last land and sees the victory, which leads on to the high scores; the profile keeps it all.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastel2ProgramSupport.h"

#include "engine/game/brastel2/cBrastel2Profile.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace brastel2CampaignProgramTests {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;

struct tColour {
    int r, g, b;
};
bool near(uint32_t pixel, tColour colour)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return std::abs(r - colour.r) < 24 && std::abs(g - colour.g) < 24 && std::abs(b - colour.b) < 24;
}

// As the sample content draws them: the main menu's sky, the map's sea, the pages' parchment,
// the castle choice's buttons, the ground of the dark land in the new land's picture, the
// victory banner.
constexpr tColour SKY = {120, 170, 230};
constexpr tColour SEA = {52, 96, 150};
constexpr tColour PARCHMENT = {226, 206, 156};
constexpr tColour BUTTON = {112, 72, 40};
constexpr tColour DARK_LAND = {70, 60, 90};
constexpr tColour VICTORY = {120, 30, 20};
// Window pixels (y down) of menu points (y up): a corner of the page; the first castle button
// beside the halberd of the land with three castles right of the orc land; the new land's
// picture; the main menu's quit button; the middle, where the castles' dialogs stand.
constexpr int CORNER_X = 60, CORNER_Y = HEIGHT - 760;
constexpr int CASTLE_BUTTON_X = 1069 + 20, CASTLE_BUTTON_Y = HEIGHT - (431 + 17);
constexpr int NEW_LAND_X = 620, NEW_LAND_Y = HEIGHT - (420 - 20);
constexpr int QUIT_X = 640, QUIT_Y = HEIGHT - 250;
constexpr int MIDDLE_X = 640, MIDDLE_Y = HEIGHT - 400;
constexpr const char* CHEAT = "quietriversrundeeply";

TEST(Brastel2CampaignProgram, TheLastLandsAreWonByPlayAndTheVictoryFollows)
{
    cBrastel2OnDisplay run;
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    // Every land won but the orc land of three castles (14) and the last one (16), which its
    // neighbours have opened.
    {
        cBrastel2Profile profile;
        profile.load("profiles.dat");
        profile.createProfile("Tester", IBrastel2Profile::GENDER_MALE);
        profile.setFullScreen(0);
        profile.setTutorialState(IBrastel2Profile::TUTORIAL_STATE_SKIPPED);
        for (uint8_t t = 0; t < IBrastel2Profile::NUM_BRASTEL2_TERRITORIES; ++t)
            if (t != 14 && t != 16)
                profile.setTerritoryCompleted(t);
    }
    ASSERT_TRUE(run.start({"-report"})) << run.program->text;
    cXvfbDisplay& display = run.display;
    cRunningProgram& program = *run.program;
    const Window window = run.window;

    cXvfbDisplay::tShot shot;
    auto shows = [&](const char* what, auto looksRight, int seconds = 60) {
        const bool seen = waitFor([&] {
            shot = display.capture(window);
            return shot.width == WIDTH && shot.height == HEIGHT && looksRight(shot);
        }, seconds);
        run.keep(shot, what);
        program.poll();
        EXPECT_TRUE(seen) << what << "\n" << program.text;
        return seen;
    };
    // A key held over frames the program drew, and let go over two more, as a hand would: frames
    // are slow on a loaded machine, and the game takes each press from its events.
    ASSERT_TRUE(display.watchFrames(window));
    auto press = [&](KeySym key) { display.tap(window, key, std::chrono::seconds(10)); };
    // Presses the key now and then until the picture shows what is asked: a page takes keys once
    // it has come up.
    auto pressUntil = [&](const char* what, KeySym key, auto looksRight) {
        int tries = 0;
        return shows(what, [&](auto& s) {
            if (tries++ % 20 == 0)
                press(key);
            return looksRight(s);
        });
    };
    // Until the program says the castle has started.
    auto pressUntilStarted = [&](KeySym key, const char* level) {
        const std::string line = std::string("Level <") + level + "> started.";
        int tries = 0;
        const bool started = waitFor([&] {
            if (tries++ % 40 == 0)
                press(key);
            program.poll();
            return program.count(line.c_str()) > 0;
        });
        EXPECT_TRUE(started) << level << "\n" << program.text;
        return started;
    };
    auto map = [](auto& s) { return near(s.at(CORNER_X, CORNER_Y), SEA); };
    // A castle's dialog (its results, a monster's note): parchment in the middle, no sea.
    auto dialog = [&](auto& s) { return near(s.at(MIDDLE_X, MIDDLE_Y), PARCHMENT) && !map(s); };
    // The castle won with the key sequence; its results come up. The keys reach the castle once
    // its player has started, a frame or more after the castle has: on a slow machine the first
    // letters may come too early, and the sequence is typed again.
    auto winCastle = [&](const char* what) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            display.waitFrames(20, std::chrono::milliseconds(0));
            for (const char* c = CHEAT; *c; ++c)
                press(XK_a + (*c - 'a'));
            if (waitFor([&] {
                    shot = display.capture(window);
                    return shot.width == WIDTH && dialog(shot);
                }, 15))
                break;
        }
        return shows(what, dialog);
    };
    // Return while the results show, ten frames after the last one (the first ends their
    // presentation, the next goes on), until the picture shows what comes next: a Return too
    // many on the map would start a castle, and the picture looked at is a frame or two behind.
    auto continueUntil = [&](const char* what, auto looksRight) {
        int frames = 10;
        return shows(what, [&](auto& s) {
            frames += display.drewSince() ? 1 : 0;
            if (frames >= 10 && dialog(s)) {
                press(XK_Return);
                frames = 0;
            }
            return looksRight(s);
        });
    };
    auto started = [&](const char* level) {
        const std::string line = std::string("Level <") + level + "> started.";
        return [&program, line](auto&) {
            program.poll();
            return program.count(line.c_str()) > 0;
        };
    };

    ASSERT_TRUE(shows("main menu", [](auto& s) { return near(s.at(CORNER_X, CORNER_Y), SKY); }));
    // Play leads to the map, the cursor on the first land still to win: the orc land.
    ASSERT_TRUE(pressUntil("map", XK_Return, map));
    // Right to the dark land beside it, won, of three castles: its castles are offered beside
    // it; Escape takes the offer back.
    display.waitFrames(10, std::chrono::seconds(1));
    press(XK_Right);
    ASSERT_TRUE(pressUntil("castle choice", XK_Return, [](auto& s) {
        return near(s.at(CASTLE_BUTTON_X, CASTLE_BUTTON_Y), BUTTON);
    }));
    ASSERT_TRUE(pressUntil("castle choice gone", XK_Escape, [&](auto& s) {
        return map(s) && !near(s.at(CASTLE_BUTTON_X, CASTLE_BUTTON_Y), BUTTON);
    }));
    EXPECT_EQ(program.count("> started."), 0) << program.text;
    // Back left to the orc land, and its three castles one after the other.
    press(XK_Left);
    ASSERT_TRUE(pressUntilStarted(XK_Return, "levels/orc/08/orc_level_08.kvl"));
    ASSERT_TRUE(winCastle("won orc08"));
    ASSERT_TRUE(continueUntil("on to the second castle", started("levels/orc/09/orc_level_09.kvl")));
    ASSERT_TRUE(winCastle("won orc09"));
    ASSERT_TRUE(continueUntil("on to the third castle", started("levels/orc/10/orc_level_10.kvl")));
    // The land won, the map says that a new kind of land lies ahead.
    ASSERT_TRUE(winCastle("won orc10"));
    ASSERT_TRUE(continueUntil("new land", [&](auto& s) { return map(s) && near(s.at(NEW_LAND_X, NEW_LAND_Y), DARK_LAND); }));
    ASSERT_TRUE(pressUntil("new land read", XK_Return, [&](auto& s) {
        return map(s) && !near(s.at(NEW_LAND_X, NEW_LAND_Y), DARK_LAND);
    }));
    // The cursor stands on the last land: its castle, whose monster is described first (Return
    // closes the note), then won: the victory scrolls up over the main menu.
    ASSERT_TRUE(pressUntilStarted(XK_Return, "levels/dark/09/dark_level_09.kvl"));
    ASSERT_TRUE(shows("the last land's monster", dialog));
    ASSERT_TRUE(pressUntil("the last castle", XK_Return, [&](auto& s) { return !dialog(s); }));
    ASSERT_TRUE(winCastle("won dark09"));
    // The victory banner: a row of it across the window's middle.
    ASSERT_TRUE(continueUntil("victory", [](auto& s) {
        for (int y = 0; y < HEIGHT; y += 8) {
            bool row = true;
            for (int x = 360; x <= 920 && row; x += 40)
                row = near(s.at(x, y), VICTORY);
            if (row)
                return true;
        }
        return false;
    }));
    // On from the victory to the high scores, where the main menu under it has gone.
    ASSERT_TRUE(pressUntil("high scores", XK_Return, [](auto& s) {
        return near(s.at(CORNER_X, CORNER_Y), PARCHMENT) && !near(s.at(QUIT_X, QUIT_Y), BUTTON);
    }));

    ASSERT_TRUE(run.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.count("ERR"), 0) << program.text;
    EXPECT_EQ(program.soundFileFaults(), 0) << program.text;
    cBrastel2Profile kept;
    kept.load("profiles.dat");
    ASSERT_EQ(kept.getNumPlayers(), 1u);
    EXPECT_TRUE(kept.getTerritoryCompleted(14));
    EXPECT_TRUE(kept.getTerritoryCompleted(16));
    EXPECT_TRUE(kept.getFinalWin());
}

} // namespace brastel2CampaignProgramTests
