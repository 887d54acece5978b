// The built program starting the second castle game from its main menu on a display of its own:
// a new player is typed in, the tutorial is declined, the map opens on the first territory, its
// castle is won with the win-the-map key sequence, and the map comes back with the territory
// conquered and the next one open; the profile on disk holds the progress.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "runningProgram.h"
#include "xvfbDisplay.h"

#include "engine/game/brastel2/cBrastel2Profile.h"

#include "support/cLocalKernel.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr char LEVEL_LINE[] = "Level <levels/green/12/green_level_12.kvl> started.";
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;

struct tColour {
    int r, g, b;
};
// The pages' backgrounds and the conquered territory, as the sample content draws them.
constexpr tColour SKY = {120, 170, 230};
constexpr tColour PARCHMENT = {226, 206, 156};
constexpr tColour LAND = {160, 190, 110};
constexpr tColour CONQUERED = {90, 150, 220};
constexpr tColour TERRITORY = {200, 180, 120};

bool near(uint32_t pixel, tColour colour)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return std::abs(r - colour.r) < 24 && std::abs(g - colour.g) < 24 && std::abs(b - colour.b) < 24;
}

// Window pixels (y down) of menu points (y up).
constexpr int CORNER_X = 60, CORNER_Y = HEIGHT - 760;
constexpr int CENTRE_X = 640, CENTRE_Y = HEIGHT - 400;
constexpr int TERRITORY0_X = 300, TERRITORY0_Y = HEIGHT - 620;
constexpr int TERRITORY1_X = 540, TERRITORY1_Y = HEIGHT - 560;

TEST(Brastel2MenuProgram, NewPlayerWinsTheFirstTerritoryFromTheMainMenuAndComesBackToTheMap)
{
    const char* binary = std::getenv("KV_BINARY_DIR");
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!binary || !source || !std::filesystem::exists(std::string(binary) + "/kovrane"))
        GTEST_SKIP() << "kovrane is not built (KV_BINARY_DIR)";
    cXvfbDisplay display(1920, 1080);
    if (!display.display)
        GTEST_SKIP() << "no virtual framebuffer server";

    cFileTestKernel local;
    cTempFolder& folder = local.tmp;
    std::filesystem::copy(std::filesystem::path(source) / "data" / "brastel2", folder.path,
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(folder / "profiles.dat");
    std::filesystem::copy_file(std::string(binary) + "/kovrane", folder / "kovrane");
    folder.write("init", "initBrastel2();");
    // No player yet, in a window.
    {
        cBrastel2Profile profile;
        profile.load("profiles.dat");
        profile.setFullScreen(0);
    }

    cRunningProgram program(folder.path, display.name);
    Window window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = display.findWindow("Brastel 2")) != 0 || program.poll(); }))
        << program.text;
    std::vector<cXvfbDisplay::tShot> pages;
    auto waitForPage = [&](const char* what, auto looksRight) {
        cXvfbDisplay::tShot shot;
        const bool seen = waitFor([&] {
            shot = display.capture(window);
            return shot.width == WIDTH && shot.height == HEIGHT && looksRight(shot);
        });
        EXPECT_TRUE(seen) << what << ": " << std::hex << (shot.width ? shot.at(CORNER_X, CORNER_Y) : 0) << " "
                          << (shot.width ? shot.at(CENTRE_X, CENTRE_Y) : 0) << "\n" << program.text;
        pages.push_back(shot);
        return seen;
    };
    auto press = [&](KeySym key) {
        display.sendKey(window, key, true);
        display.sendKey(window, key, false);
    };
    auto type = [&](const char* letters) {
        for (const char* c = letters; *c; ++c)
            press(XK_a + (*c - 'a'));
    };

    // With no player the main menu sends the player to the profiles page, typing a new name.
    ASSERT_TRUE(waitForPage("profiles", [](auto& s) { return near(s.at(CORNER_X, CORNER_Y), PARCHMENT); }));
    type("test");
    press(XK_Return);
    // The name is in; the page's button leads to the main menu.
    press(XK_Return);
    ASSERT_TRUE(waitForPage("main menu", [](auto& s) { return near(s.at(CORNER_X, CORNER_Y), SKY); }));
    // Play: the tutorial question over the menu; "no" is the first answer.
    press(XK_Return);
    ASSERT_TRUE(waitForPage("tutorial question", [](auto& s) {
        return near(s.at(CORNER_X, CORNER_Y), SKY) && near(s.at(CENTRE_X, CENTRE_Y + 100), PARCHMENT);
    }));
    press(XK_Return);
    // The map: territory 0 open, territory 1 not yet won.
    ASSERT_TRUE(waitForPage("map", [](auto& s) {
        return near(s.at(CORNER_X, CORNER_Y), LAND) && !near(s.at(TERRITORY0_X, TERRITORY0_Y), CONQUERED);
    }));
    // The cursor starts on territory 0; Enter starts its castle.
    press(XK_Return);
    ASSERT_TRUE(waitFor([&] { return program.poll() || program.count(LEVEL_LINE) > 0; })) << program.text;
    ASSERT_TRUE(waitForPage("castle", [](auto& s) {
        return !near(s.at(CORNER_X, CORNER_Y), LAND) && !near(s.at(CORNER_X, CORNER_Y), PARCHMENT);
    }));
    // The first territory's monster is described first; a key goes on. Then the win-the-map
    // sequence wins the castle, and a key on the win dialog returns to the map.
    press(XK_Return);
    type("quietriversrundeeply");
    // Return skips the results, then continues; the map's own Return would start the next
    // castle, so each press waits long enough for the map to come.
    int frames = 0;
    ASSERT_TRUE(waitFor([&] {
        if (frames++ % 30 == 0)
            press(XK_Return);
        const cXvfbDisplay::tShot shot = display.capture(window);
        return shot.width == WIDTH && near(shot.at(CORNER_X, CORNER_Y), LAND);
    })) << program.text;
    ASSERT_TRUE(waitForPage("map after the win", [](auto& s) {
        return near(s.at(TERRITORY0_X, TERRITORY0_Y), CONQUERED) && near(s.at(TERRITORY1_X, TERRITORY1_Y), TERRITORY);
    }));
    for (size_t i = 1; i < pages.size(); ++i)
        EXPECT_FALSE(pages[i].pixels == pages[i - 1].pixels) << "page " << i << " looks like the one before";

    display.sendKey(window, XK_Alt_L, true);
    display.sendKey(window, XK_F4, true);
    display.sendKey(window, XK_F4, false);
    display.sendKey(window, XK_Alt_L, false);
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.count("ERR"), 0) << program.text;

    cBrastel2Profile kept;
    kept.load("profiles.dat");
    ASSERT_EQ(kept.getNumPlayers(), 1u);
    EXPECT_STREQ(kept.getName(0), "test");
    EXPECT_EQ(kept.getCurrentPlayer(), 0);
    EXPECT_EQ(kept.getTutorialState(), IBrastel2Profile::TUTORIAL_STATE_SKIPPED);
    EXPECT_TRUE(kept.getTerritoryCompleted(0));
    EXPECT_FALSE(kept.getTerritoryCompleted(1));
}

} // namespace
