// The built program starting the second castle game from its main menu on a display of its own:
// a new player is typed in, the options are visited, the tutorial is declined, the map opens on the
// first territory, its castle is won with the win-the-map key sequence, and the map comes back with
// the territory conquered and the next one open; the profile on disk holds the progress.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastel2ProgramSupport.h"
#include "lockstepDriver.h"

#include "engine/game/brastel2/cBrastel2Profile.h"


#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace brastel2MenuProgramTests {

constexpr char LEVEL_LINE[] = "Level <levels/green/12/green_level_12.kvl> started.";
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
// On the program's frames (50 a second): the most a page is waited for, and how long a key that
// has not yet been taken waits before it is pressed again.
constexpr int PAGE_FRAMES = 600;
constexpr int PRESS_FRAMES = 100;

struct tColour {
    int r, g, b;
};
// The pages' backgrounds and the map's sea, as the sample content draws them.
constexpr tColour SKY = {120, 170, 230};
constexpr tColour PARCHMENT = {226, 206, 156};
constexpr tColour SEA = {52, 96, 150};
constexpr tColour HALBERD = {120, 30, 20};
constexpr tColour FIRST_AVATAR = {200, 60, 60};
constexpr tColour CONTINUE = {200, 150, 60};

bool near(uint32_t pixel, tColour colour)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return std::abs(r - colour.r) < 24 && std::abs(g - colour.g) < 24 && std::abs(b - colour.b) < 24;
}

// A conquered territory: its land under the conqueror's blue.
bool conquered(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return b > r + 35 && b + 10 > g;
}

// Window pixels (y down) of menu points (y up).
constexpr int CORNER_X = 60, CORNER_Y = HEIGHT - 760;
constexpr int CENTRE_X = 640, CENTRE_Y = HEIGHT - 400;
// The castle's bar along the bottom; the win dialog's continue button, left of its caption.
constexpr int BAR_X = 640, BAR_Y = HEIGHT - 70;
constexpr int CONTINUE_X = 545, CONTINUE_Y = HEIGHT - 260;
constexpr int TERRITORY0_X = 300, TERRITORY0_Y = HEIGHT - 620;
// Territory 1's halberd: the territory can be attacked.
constexpr int HALBERD1_X = 495, HALBERD1_Y = HEIGHT - 595;

// With KV_SHOTS set, a picture is written there as a PPM file named after what it shows.
void saveShot(const char* what, const cXvfbDisplay::tShot& shot)
{
    const char* folder = std::getenv("KV_SHOTS");
    if (!folder || !shot.width)
        return;
    FILE* f = std::fopen((std::string(folder) + "/" + what + ".ppm").c_str(), "wb");
    if (!f)
        return;
    std::fprintf(f, "P6 %d %d 255\n", shot.width, shot.height);
    for (uint32_t p : shot.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

// With KV_SHOTS set, the program's output so far is written there too, as "log.txt".
void saveLog(const cRunningProgram& program)
{
    const char* folder = std::getenv("KV_SHOTS");
    if (!folder)
        return;
    if (FILE* f = std::fopen((std::string(folder) + "/log.txt").c_str(), "wb")) {
        std::fwrite(program.text.data(), 1, program.text.size(), f);
        std::fclose(f);
    }
}

TEST(Brastel2MenuProgram, NewPlayerWinsTheFirstTerritoryFromTheMainMenuAndComesBackToTheMap)
{
    cBrastel2OnDisplay run;
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    // No player yet, in a window.
    {
        cBrastel2Profile profile;
        profile.load("profiles.dat");
        profile.setFullScreen(0);
    }

    // On the program's frames: each key is held for frames of the program, not for as long as the
    // test takes to look at a picture (a letter held over a busy machine's slow look was typed
    // again by the page's own key repeat).
    ASSERT_TRUE(run.start(lockstepArguments({"-report"}))) << run.program->text;
    cRunningProgram& program = *run.program;
    cLockstepDriver frames(run.display, program, run.window);
    std::vector<cXvfbDisplay::tShot> pages;
    auto waitForPage = [&](const char* what, auto looksRight) {
        cXvfbDisplay::tShot shot;
        const bool seen = frames.untilShows(
            [&](auto& s) { return s.width == WIDTH && s.height == HEIGHT && looksRight(s); }, PAGE_FRAMES, &shot);
        saveShot(what, shot);
        saveLog(program);
        EXPECT_TRUE(seen) << what << ": " << std::hex << (shot.width ? shot.at(CORNER_X, CORNER_Y) : 0) << " "
                          << (shot.width ? shot.at(CENTRE_X, CENTRE_Y) : 0) << "\n" << program.text;
        pages.push_back(shot);
        return seen;
    };
    // Each key is down for a frame and up for one.
    auto press = [&](KeySym key) { frames.tap(key); };
    auto type = [&](const char* letters) { frames.type(letters); };

    // Presses the key, and again every PRESS_FRAMES frames, until the picture shows the page
    // asked for: a page or dialog takes keys once it has come up, and a key too many on the map
    // would start the next castle.
    auto pressUntil = [&](const char* what, KeySym key, auto looksRight) {
        int framesSincePress = 0;
        cXvfbDisplay::tShot shot;
        const bool seen = frames.until(
            [&] {
                if (framesSincePress++ % PRESS_FRAMES == 0)
                    press(key);
                shot = frames.picture();
                return shot.width == WIDTH && shot.height == HEIGHT && looksRight(shot);
            },
            PAGE_FRAMES);
        saveShot(what, shot);
        saveLog(program);
        EXPECT_TRUE(seen) << what << "\n" << program.text;
        pages.push_back(shot);
        return seen;
    };
    // A page takes keys once it has come up: ten frames after its picture shows.
    auto settle = [&] { frames.frames(10); };

    // With no player the main menu sends the player to the profiles page, typing a new name.
    ASSERT_TRUE(waitForPage("profiles", [](auto& s) { return near(s.at(CORNER_X, CORNER_Y), PARCHMENT); }));
    settle();
    type("test");
    // Return takes the name, then the page's button leads to the main menu.
    ASSERT_TRUE(pressUntil("main menu", XK_Return, [](auto& s) { return near(s.at(CORNER_X, CORNER_Y), SKY); }));
    // Down to the options, which show the player's avatar; Escape leads back, Up to play again.
    settle();
    press(XK_Down);
    ASSERT_TRUE(pressUntil("options", XK_Return, [](auto& s) {
        return near(s.at(CORNER_X, CORNER_Y), PARCHMENT) && near(s.at(640, HEIGHT - 370), FIRST_AVATAR);
    }));
    ASSERT_TRUE(pressUntil("main menu from the options", XK_Escape,
                           [](auto& s) { return near(s.at(CORNER_X, CORNER_Y), SKY); }));
    settle();
    press(XK_Up);
    // Play: the tutorial question over the menu; "no" is the first answer.
    ASSERT_TRUE(pressUntil("tutorial question", XK_Return, [](auto& s) {
        return near(s.at(CORNER_X, CORNER_Y), SKY) && near(s.at(CENTRE_X, CENTRE_Y + 100), PARCHMENT);
    }));
    // The map: territory 0 open, territory 1 not yet. The map's sea lies where a castle has its
    // bar.
    auto looksLikeMap = [](auto& s) { return near(s.at(CORNER_X, CORNER_Y), SEA) && near(s.at(BAR_X, BAR_Y), SEA); };
    ASSERT_TRUE(pressUntil("map", XK_Return, [&](auto& s) {
        return looksLikeMap(s) && !conquered(s.at(TERRITORY0_X, TERRITORY0_Y)) &&
               !near(s.at(HALBERD1_X, HALBERD1_Y), HALBERD);
    }));
    // The cursor starts on territory 0; Return starts its castle, where the territory's monster
    // is described first. Return is pressed again only until the castle has started: on a slow
    // machine a Return too many would close the description before it is ever seen.
    // The panel beside the building's picture.
    constexpr int PANEL_X = 440, PANEL_Y = HEIGHT - 500;
    int framesSincePress = 0;
    ASSERT_TRUE(frames.until(
        [&] {
            if (framesSincePress++ % PRESS_FRAMES == 0)
                press(XK_Return);
            return program.count(LEVEL_LINE) > 0;
        },
        PAGE_FRAMES))
        << program.text;
    ASSERT_TRUE(waitForPage("monster description", [](auto& s) {
        return !near(s.at(CORNER_X, CORNER_Y), SEA) && near(s.at(PANEL_X, PANEL_Y), PARCHMENT);
    }));
    EXPECT_EQ(program.count(LEVEL_LINE), 1) << program.text;
    ASSERT_TRUE(pressUntil("castle", XK_Return, [](auto& s) { return !near(s.at(PANEL_X, PANEL_Y), PARCHMENT); }));
    // Play resumes once the dialog has gone; the win-the-map keys win the castle. The results
    // come up over the castle and present themselves until the continue button shows.
    settle();
    type("quietriversrundeeply");
    auto showsResults = [](auto& s) {
        return near(s.at(CENTRE_X, CENTRE_Y), PARCHMENT) && !near(s.at(BAR_X, BAR_Y), SEA);
    };
    ASSERT_TRUE(waitForPage("results", [&](auto& s) {
        return showsResults(s) && near(s.at(CONTINUE_X, CONTINUE_Y), CONTINUE);
    }));
    // The total comes last, its yellow figures on a dark plate above the plate's yellow rim.
    auto yellowFigure = [](uint32_t p) {
        return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) < 120;
    };
    ASSERT_TRUE(waitForPage("results with the total", [&](auto& s) {
        return showsResults(s) && countIn(s, 715, 402, 865, 428, yellowFigure) > 30;
    }));
    // Return continues to the map once the presentation is over; a Return during its last half
    // second only ends it. A Return too many would reach the map and start the next castle, and
    // the results stay on the window while the map loads: Return again only while the results
    // still show well after the last one.
    settle();
    int returns = 0;
    framesSincePress = 0;
    ASSERT_TRUE(waitForPage("map again", [&](auto& s) {
        if (framesSincePress++ % PRESS_FRAMES == 0 && showsResults(s)) {
            press(XK_Return);
            ++returns;
        }
        return looksLikeMap(s);
    })) << returns << " Returns";
    // The conquered territory fades in; the next one shows its halberd.
    ASSERT_TRUE(waitForPage("map after the win", [](auto& s) {
        return conquered(s.at(TERRITORY0_X, TERRITORY0_Y)) && near(s.at(HALBERD1_X, HALBERD1_Y), HALBERD);
    }));
    // No other castle has started on the way.
    EXPECT_EQ(program.count("> started."), 1) << program.text;
    // Each page differs from the one before. "map again" is the map still loading, and the
    // results' first picture may already hold the total on a slow machine (the presentation
    // ended before the first capture): both are stages of the page after them.
    pages.erase(pages.end() - 2);
    pages.erase(pages.end() - 3);
    for (size_t i = 1; i < pages.size(); ++i)
        EXPECT_FALSE(pages[i].pixels == pages[i - 1].pixels) << "page " << i << " looks like the one before";

    ASSERT_TRUE(frames.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.soundFileFaults(), 0) << program.text;
    EXPECT_EQ(program.count("ERR"), 0) << program.text;
    // The bonuses a cheat voids read as words of the language file.
    EXPECT_EQ(program.count("No localized text"), 0) << program.text;

    cBrastel2Profile kept;
    kept.load("profiles.dat");
    ASSERT_EQ(kept.getNumPlayers(), 1u);
    EXPECT_STREQ(kept.getName(0), "test");
    EXPECT_EQ(kept.getCurrentPlayer(), 0);
    EXPECT_EQ(kept.getTutorialState(), IBrastel2Profile::TUTORIAL_STATE_SKIPPED);
    EXPECT_TRUE(kept.getTerritoryCompleted(0));
    EXPECT_FALSE(kept.getTerritoryCompleted(1));
}

// The mouse reaches what the pages draw: the arrow beside the chosen player leads on to the
// player's settings, where the easy row, with progress, offers its delete button (a white cross
// on red).
TEST(Brastel2MenuProgram, TheMouseReachesThePlayersArrow)
{
    cBrastel2OnDisplay run;
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    run.addWindowedTester(true);
    ASSERT_TRUE(run.start({"-report"})) << run.program->text;
    cXvfbDisplay& display = run.display;
    cRunningProgram& program = *run.program;
    const Window window = run.window;
    auto shows = [&](const char* what, auto looksRight) {
        cXvfbDisplay::tShot shot;
        const bool seen = waitFor([&] {
            shot = display.capture(window);
            return shot.width == WIDTH && shot.height == HEIGHT && looksRight(shot);
        });
        run.keep(shot, what);
        program.poll();
        EXPECT_TRUE(seen) << what << "\n" << program.text;
        return seen;
    };
    // Clicks until the picture changes as asked: a page takes the mouse once it has come up.
    auto clickUntil = [&](const char* what, int x, int y, auto looksRight) {
        int tries = 0;
        return shows(what, [&](auto& s) {
            if (tries++ % 20 == 0)
                display.click(window, x, y);
            return looksRight(s);
        });
    };
    auto mainMenu = [](auto& s) { return near(s.at(CORNER_X, CORNER_Y), SKY); };
    ASSERT_TRUE(shows("main menu with a player", mainMenu));
    // The players page: the fields on the left, the leaf and the arrow beside the chosen one.
    constexpr int PLAYERS_X = 640, PLAYERS_Y = HEIGHT - 330;
    constexpr int ARROW_X = 501, ARROW_Y = HEIGHT - 620;
    // The second difficulty's row: the first one, lit, looks too much like the paper.
    constexpr int SETTINGS_ROW_X = 700, SETTINGS_ROW_Y = HEIGHT - 520;
    ASSERT_TRUE(clickUntil("players", PLAYERS_X, PLAYERS_Y, [&](auto& s) {
        return near(s.at(CORNER_X, CORNER_Y), PARCHMENT) && !near(s.at(ARROW_X, ARROW_Y), PARCHMENT);
    }));
    constexpr int DELETE_X = 890, DELETE_Y = HEIGHT - 600;
    constexpr tColour DELETE_RED = {170, 40, 30};
    ASSERT_TRUE(clickUntil("player's settings", ARROW_X, ARROW_Y, [&](auto& s) {
        return near(s.at(CORNER_X, CORNER_Y), PARCHMENT) && !near(s.at(SETTINGS_ROW_X, SETTINGS_ROW_Y), PARCHMENT) &&
               near(s.at(DELETE_X, DELETE_Y), {255, 255, 255}) && near(s.at(DELETE_X, DELETE_Y + 12), DELETE_RED);
    }));
    ASSERT_TRUE(run.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
}

// The options page's hamsters pop up out of the bottom edge and stay up for at least ten seconds;
// one clicked while up ducks at once. The fifth avatar is locked until all three have been
// caught: back in their holes together (each stays down 0 to 2 seconds before it rises again),
// they open it, and it becomes the player's.
TEST(Brastel2MenuProgram, AHamsterClickedOnTheOptionsPageDucksAndAllThreeOpenTheFifthAvatar)
{
    cBrastel2OnDisplay run;
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    run.addWindowedTester();
    ASSERT_TRUE(run.start({"-report"})) << run.program->text;
    cXvfbDisplay& display = run.display;
    cRunningProgram& program = *run.program;
    const Window window = run.window;
    cXvfbDisplay::tShot shot;
    auto shows = [&](const char* what, auto looksRight) {
        const bool seen = waitFor([&] {
            shot = display.capture(window);
            return shot.width == WIDTH && shot.height == HEIGHT && looksRight(shot);
        });
        run.keep(shot, what);
        program.poll();
        EXPECT_TRUE(seen) << what << "\n" << program.text;
        return seen;
    };
    ASSERT_TRUE(shows("main menu with a player", [](auto& s) { return near(s.at(CORNER_X, CORNER_Y), SKY); }));
    constexpr int OPTIONS_X = 205, OPTIONS_Y = HEIGHT - 110;
    int tries = 0;
    ASSERT_TRUE(shows("options", [&](auto& s) {
        if (tries++ % 20 == 0)
            display.click(window, OPTIONS_X, OPTIONS_Y);
        return near(s.at(CORNER_X, CORNER_Y), PARCHMENT) && near(s.at(640, HEIGHT - 370), FIRST_AVATAR);
    }));

    // The third hamster, right of the back button: up within a few seconds of the page.
    constexpr tColour HAMSTER = {170, 120, 70};
    constexpr int HAMSTER_X = 880, HAMSTER_Y = HEIGHT - 50;
    auto hamsterUp = [&](const cXvfbDisplay::tShot& s) {
        return s.width == WIDTH && s.height == HEIGHT && near(s.at(HAMSTER_X, HAMSTER_Y), HAMSTER);
    };
    // A click as it rises may come before the page takes the mouse: a few tries, each while it is
    // up and far from ducking by itself.
    bool ducked = false;
    for (int attempt = 0; attempt < 3 && !ducked; ++attempt) {
        ASSERT_TRUE(shows("hamster up", hamsterUp));
        display.click(window, HAMSTER_X, HAMSTER_Y);
        const auto clicked = std::chrono::steady_clock::now();
        while (!ducked && std::chrono::steady_clock::now() - clicked < std::chrono::seconds(4)) {
            shot = display.capture(window);
            ducked = shot.width == WIDTH && !hamsterUp(shot);
            if (!ducked)
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    run.keep(shot, "hamster ducked");
    EXPECT_TRUE(ducked) << program.text;

    // Back from the first avatar to the fifth: locked.
    constexpr tColour LOCK = {50, 50, 60}, FIFTH_AVATAR = {230, 160, 40};
    constexpr int AVATAR_X = 640, AVATAR_Y = HEIGHT - 370, PREVIOUS_X = 540;
    auto locked = [&](const cXvfbDisplay::tShot& s) { return near(s.at(AVATAR_X, AVATAR_Y), LOCK); };
    display.click(window, PREVIOUS_X, AVATAR_Y);
    ASSERT_TRUE(shows("fifth avatar locked", [&](auto& s) {
        return locked(s) && near(s.at(AVATAR_X - 40, AVATAR_Y - 40), FIFTH_AVATAR);
    }));
    // Rounds: once all three are up, each is clicked in quick succession; a round in which one
    // rises again before the last is down leaves the lock, and the next round tries again.
    const int hamsterX[3] = {110, 210, HAMSTER_X};
    bool opened = false;
    for (int round = 0; round < 10 && !opened; ++round) {
        ASSERT_TRUE(shows("three hamsters up", [&](auto& s) {
            return near(s.at(hamsterX[0], HAMSTER_Y), HAMSTER) && near(s.at(hamsterX[1], HAMSTER_Y), HAMSTER) &&
                   near(s.at(hamsterX[2], HAMSTER_Y), HAMSTER);
        }));
        for (int x : hamsterX)
            display.click(window, x, HAMSTER_Y, 60, 80);
        const auto clicked = std::chrono::steady_clock::now();
        while (!opened && std::chrono::steady_clock::now() - clicked < std::chrono::seconds(3)) {
            shot = display.capture(window);
            opened = shot.width == WIDTH && !locked(shot) && near(shot.at(AVATAR_X, AVATAR_Y), FIFTH_AVATAR);
        }
    }
    run.keep(shot, "fifth avatar open");
    EXPECT_TRUE(opened) << program.text;

    ASSERT_TRUE(run.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    cBrastel2Profile kept;
    kept.load("profiles.dat");
    EXPECT_EQ(kept.getAvatar(), 4);
    EXPECT_TRUE(kept.getAchievementCompleted(15));
}

// The achievements page names every achievement: the arrow keys walk every icon of both pages,
// each lit in turn with its name and description, and no text is missing from the language file.
TEST(Brastel2MenuProgram, TheAchievementsPageNamesEveryAchievement)
{
    cBrastel2OnDisplay run;
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    run.addWindowedTester();
    ASSERT_TRUE(run.start({"-report"})) << run.program->text;
    cXvfbDisplay& display = run.display;
    cRunningProgram& program = *run.program;
    const Window window = run.window;
    cXvfbDisplay::tShot shot;
    auto shows = [&](auto looksRight) {
        return waitFor([&] {
            shot = display.capture(window);
            return shot.width == WIDTH && shot.height == HEIGHT && looksRight(shot);
        });
    };
    // Held over two frames the program drew and let go over two more: frames are slow on a
    // software renderer under load.
    auto press = [&](KeySym key) { display.tap(window, key); };
    ASSERT_TRUE(shows([](auto& s) { return near(s.at(CORNER_X, CORNER_Y), SKY); })) << program.text;
    constexpr tColour HIGHLIGHT = {255, 240, 150};
    constexpr tColour SLOTS = {190, 170, 130};
    constexpr int ACHIEVEMENTS_X = 495, ACHIEVEMENTS_Y = HEIGHT - 110;
    int tries = 0;
    ASSERT_TRUE(shows([&](auto& s) {
        if (tries++ % 20 == 0)
            display.click(window, ACHIEVEMENTS_X, ACHIEVEMENTS_Y);
        return near(s.at(CORNER_X, CORNER_Y), PARCHMENT) && near(s.at(300, 190), SLOTS);
    })) << program.text;
    // An icon lit: framed (the frame's corner, outside the icon, while the icon's middle still
    // shows the slot), with its name in dark ink under the icons (a secret one not yet earned is
    // named "?" only; the others have two lines of description besides). The icons stand five a
    // row, 150 apart from x 340, rows 110 apart.
    auto lit = [&](int x, int y) {
        return shows([&](auto& s) {
            return near(s.at(x - 44, y - 44), HIGHLIGHT) && !near(s.at(x, y), HIGHLIGHT) &&
                   countIn(s, 400, HEIGHT - 260, 880, HEIGHT - 140, [](uint32_t p) { return ((p >> 16) & 0xFF) < 120; }) >
                       60;
        });
    };
    // The pointer lights the first achievement, in the middle row (the keys walk from a lit one).
    display.click(window, 790, HEIGHT - 450);
    ASSERT_TRUE(lit(790, HEIGHT - 450)) << program.text;
    // Each key moves the light one icon along the page's table, seen before the next key: a
    // row round (its ends lead round, or on to the page arrows beside the top row), down a row.
    // Rows and columns from the page's top left; the page's first achievement is its middle
    // row's fourth.
    struct tStep {
        KeySym key;
        int row, column;
    };
    // The walk stops at the first icon not lit, which it names.
    auto walk = [&](int topRowY, std::initializer_list<tStep> steps) -> ::testing::AssertionResult {
        for (const tStep& step : steps) {
            press(step.key);
            const int x = 340 + 150 * step.column, y = topRowY + 110 * step.row;
            if (!lit(x, y)) {
                run.keep(shot, "achievements-walk-stopped");
                return ::testing::AssertionFailure() << "row " << step.row << ", column " << step.column;
            }
        }
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(walk(HEIGHT - 560, {{XK_Right, 1, 4}, {XK_Right, 1, 0}, {XK_Right, 1, 1}, {XK_Right, 1, 2}, {XK_Down, 2, 2},
                        {XK_Right, 2, 3}, {XK_Right, 2, 4}, {XK_Right, 2, 0}, {XK_Right, 2, 1}, {XK_Down, 0, 1},
                        {XK_Left, 0, 0}, {XK_Right, 0, 1}, {XK_Right, 0, 2}, {XK_Right, 0, 3}, {XK_Right, 0, 4}}))
        << program.text;
    run.keep(shot, "achievements-first-page");
    // On to the next page's arrow and the second page; from its arrow to its last icon, then
    // along its two rows.
    press(XK_Right);
    press(XK_Return);
    // The second page's two rows of slots lie lower: parchment above them, where the first
    // page's top row stands.
    ASSERT_TRUE(shows([&](auto& s) { return near(s.at(300, 190), PARCHMENT) && near(s.at(300, 405), SLOTS); }))
        << program.text;
    ASSERT_TRUE(walk(HEIGHT - 450, {{XK_Left, 0, 4}, {XK_Left, 0, 3}, {XK_Left, 0, 2}, {XK_Left, 0, 1}, {XK_Left, 0, 0},
                        {XK_Down, 1, 0}, {XK_Right, 1, 1}, {XK_Right, 1, 2}, {XK_Right, 1, 3}, {XK_Right, 1, 4}}))
        << program.text;
    run.keep(shot, "achievements-second-page");
    program.poll();
    EXPECT_EQ(program.count("No localized text"), 0) << program.text;
    ASSERT_TRUE(run.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
}

} // namespace brastel2MenuProgramTests
