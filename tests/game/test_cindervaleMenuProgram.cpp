// The built program starting the racing game on its sample content, as the README says, on a
// display of its own: the start-up picture fades into the main menu, keys walk through the
// campaign map, free play and the car selection and back, a typed cheat's message box, the
// trophy room, and "QUIT" asks and ends the program with exit code 0. Each step's picture is
// kept beside the run (KV_SHOT_DIR names another folder). The crash report is on, trapping float
// exceptions.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "pngFile.h"
#include "programOnDisplay.h"

#include "engine/game/cindervale/cCindervaleProfile.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>

namespace cindervaleMenuProgramTests {

class cMenuRun {
public:
    explicit cMenuRun(cProgramOnDisplay& run) : run(run), program(*run.program) {}

    // Presses and releases the key, then waits until the output holds the line once more. A
    // busy machine may draw no frame while the key is down: a press that no frame read (no line
    // after 15 s) is made again, at most three times.
    bool press(KeySym key, const std::string& line)
    {
        return typedUntil(line, 300, [&] { tap(key); });
    }
    // A key held over two frames the program drew and released over two more, without waiting
    // for the output (at most 3 s each way: a frame of a busy machine may take that long).
    void tap(KeySym key) { run.display.tap(run.window, key); }
    // From the main menu's first point: OPTIONS, down its points to the last one named, and
    // Enter; true once the page that opens is active.
    bool openFromOptions(std::initializer_list<const char*> points, const std::string& page)
    {
        for (int i = 0; i < 3; ++i)
            if (!press(XK_Down, "Active page point: main_"))
                return false;
        if (!press(XK_Return, "Active page: Options"))
            return false;
        for (const char* point : points)
            if (!press(XK_Down, std::string("Active page point: ") + point))
                return false;
        return press(XK_Return, "Active page: " + page);
    }
    // From the point "QUIT" of the main menu: the question, "yes", and the program ends; true
    // when it ends with exit code 0.
    bool quitThroughTheQuestion()
    {
        if (!press(XK_Return, "Active page: AreYouSureBox") || !press(XK_Left, "Active page point: yes"))
            return false;
        run.display.sendKey(run.window, XK_Return, true);
        run.display.sendKey(run.window, XK_Return, false);
        return waitFor([&] { return program.poll(); }) && program.exitCode == 0;
    }
    // Types the capital letters, then waits for the line. Letters typed while the menu is still
    // settling (a busy machine draws its first pages slowly) spoil the word: when no line follows
    // within 10 s the whole word is typed again, at most three times.
    bool type(const std::string& letters, const std::string& line)
    {
        return typedUntil(line, 200, [&] {
            for (const char letter : letters)
                tap(XK_a + (letter - 'A'));
        });
    }
    // Does the typing, then waits (steps of 50 ms) until the output holds the line once more;
    // types again when it does not, at most three times. False when the program ends.
    template <class F> bool typedUntil(const std::string& line, int steps, F typing)
    {
        const int before = program.count(line);
        for (int attempt = 0; attempt < 3; ++attempt) {
            typing();
            for (int i = 0; i < steps; ++i) {
                if (program.poll())
                    return false;
                if (program.count(line) > before)
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return false;
    }
    // True once a picture of the window holds at least that many pixels within a few steps of
    // the colour in each channel (the camera may still be flying to the page).
    bool shows(uint32_t colour, size_t atLeast)
    {
        return waitFor([&] {
            const cXvfbDisplay::tShot picture = run.display.capture(run.window);
            size_t n = 0;
            for (const uint32_t pixel : picture.pixels) {
                bool near = true;
                for (int shift : {16, 8, 0}) {
                    const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((colour >> shift) & 0xFF);
                    near = near && a - b <= 24 && b - a <= 24;
                }
                n += near ? 1 : 0;
            }
            return n >= atLeast;
        });
    }
    // The window's picture three frames on (the page the last key led to drawn; a busy machine
    // may take seconds a frame), kept as <name>.png; the number of distinct colours in it.
    size_t shot(const std::string& name)
    {
        run.display.settle(3, std::chrono::seconds(60));
        const cXvfbDisplay::tShot picture = run.display.capture(run.window);
        const char* folder = std::getenv("KV_SHOT_DIR");
        writePngFile((folder ? std::string(folder) : run.folder.path) + "/menu_" + name + ".png", picture.width,
                     picture.height, picture.pixels.data(), picture.pixels.size());
        return std::set<uint32_t>(picture.pixels.begin(), picture.pixels.end()).size();
    }

    cProgramOnDisplay& run;
    cRunningProgram& program;
};

// The sample menu's colours of a chosen point's label and of the other labels.
constexpr uint32_t HIGHLIGHT = 0xFF8C19;
// The free play page's rows below its first (the map), down to START.
constexpr const char* FREE_PLAY_ROWS[] = {"fp_race", "fp_type", "fp_laps", "fp_opponents", "fp_difficulty", "fp_start"};
constexpr uint32_t TEXT = 0xD9E0F2;

// The program started with its menu on and its skip off, whatever the sample options say; true
// once the start-up sequence has run.
bool startOnTheMenu(cProgramOnDisplay& run)
{
    std::string options = run.folder.read("ini/options.ini");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"menu = 0", "menu = 1"}, {"menuSkip = 1", "menuSkip = 0"}})
        if (const size_t at = options.find(from); at != std::string::npos)
            options.replace(at, from.size(), to);
    run.folder.write("ini/options.ini", options);
    return run.start("Load finished: NULL", {"-autousertest", "-report"}, "Torvex");
}

// Each run in a folder and on a display of its own.
class CindervaleMenuProgram : public ::testing::Test {
protected:
    cProgramOnDisplay run{"initCindervale", "data/cindervale"};
};

TEST_F(CindervaleMenuProgram, WalksFromTheMainMenuThroughItsPagesAndQuits)
{
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_TRUE(startOnTheMenu(run)) << run.output();
    cMenuRun menu(run);
    cRunningProgram& program = *run.program;
    EXPECT_GE(program.count("Active page: MainMenu"), 1) << program.text;
    // The labels are drawn: the chosen point's orange and the other points' pale text.
    EXPECT_TRUE(menu.shows(HIGHLIGHT, 200));
    EXPECT_TRUE(menu.shows(TEXT, 600));
    EXPECT_GT(menu.shot("1_main"), 4u);

    ASSERT_TRUE(menu.press(XK_Down, "Active page point: main_freeplay")) << program.text;
    ASSERT_TRUE(menu.press(XK_Up, "Active page point: main_campaign")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Load finished: mapFadeSeq")) << program.text;
    EXPECT_GE(program.count("Active page: Campaign"), 1) << program.text;
    EXPECT_TRUE(menu.shows(HIGHLIGHT, 200)) << "the map's name";
    EXPECT_GT(menu.shot("2_campaign"), 4u);
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: raceSelect")) << program.text;
    ASSERT_TRUE(menu.press(XK_Escape, "Load finished: mapFadeSeq")) << program.text;

    ASSERT_TRUE(menu.press(XK_Down, "Active page point: main_freeplay")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Load finished: mapFadeSeq")) << program.text;
    EXPECT_GE(program.count("Active page: FreePlay"), 1) << program.text;
    for (const char* point : FREE_PLAY_ROWS)
        ASSERT_TRUE(menu.press(XK_Down, std::string("Active page point: ") + point)) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Load finished: mapFadeSeq")) << program.text;
    EXPECT_GE(program.count("Active page: CarSelect"), 1) << program.text;
    EXPECT_TRUE(menu.shows(HIGHLIGHT, 200)) << "the car's name";
    EXPECT_GT(menu.shot("3_carselect"), 4u);
    ASSERT_TRUE(menu.press(XK_Right, "Select car: ")) << program.text;
    EXPECT_GT(menu.shot("4_car_changed"), 4u);
    ASSERT_TRUE(menu.press(XK_Escape, "Load finished: mapFadeSeq")) << program.text;
    ASSERT_TRUE(menu.press(XK_Escape, "Load finished: mapFadeSeq")) << program.text;

    ASSERT_TRUE(menu.press(XK_Up, "Active page point: main_quit")) << program.text;
    EXPECT_TRUE(menu.quitThroughTheQuestion()) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
}

// A player who moves the mouse before anything else: once the window has the focus, the pointer
// follows the mouse from its first move, and the label it comes to rest on lights up, no click
// needed.
TEST_F(CindervaleMenuProgram, ThePointerLightsALabelOfTheFirstPageBeforeAnyClick)
{
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    // The menu's camera stands still (it sways by default, and the page with it): the label stays
    // where the pointer is put.
    std::string settings = run.folder.read("ini/menu.ini");
    for (const char* key : {"cameraIdleMovementX = ", "cameraIdleMovementY = "})
        if (const size_t at = settings.find(key); at != std::string::npos)
            settings.replace(at + std::strlen(key), settings.find('\n', at) - at - std::strlen(key), "0");
    run.folder.write("ini/menu.ini", settings);
    ASSERT_TRUE(startOnTheMenu(run)) << run.output();
    cMenuRun menu(run);
    cRunningProgram& program = *run.program;
    ASSERT_TRUE(run.display.focus(run.window));
    // From the window's right half down onto FREE PLAY, in steps as a hand moves. The menu may
    // still be settling, and it reads the pointer once a frame: the moves are made again, each
    // time to another pixel of the label, at most three times.
    const int fromX = 900, fromY = 80, toY = 250;
    bool lit = false;
    for (int attempt = 0; attempt < 3 && !lit; ++attempt) {
        const int toX = 420 + 8 * attempt;
        for (int k = 0; k <= 20; ++k)
            ASSERT_TRUE(run.display.moveMouse(run.window, fromX + (toX - fromX) * k / 20, fromY + (toY - fromY) * k / 20));
        lit = waitFor([&] { return program.count("Active page point: main_freeplay") > 0 || program.poll(); }, 15) &&
              program.count("Active page point: main_freeplay") > 0;
    }
    ASSERT_TRUE(lit) << program.text;
    EXPECT_EQ(program.count("Active page point: main_freeplay"), 1) << program.text;
    // FREE PLAY's label in the chosen point's orange, CAMPAIGN's pale again. The line comes when
    // the point changes; the picture a frame or two later (CAMPAIGN's orange was there before).
    const auto orange = [](const cXvfbDisplay::tShot& picture, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 280; x < 600; ++x) {
                const uint32_t p = picture.at(x, y);
                n += ((p >> 16) & 255) > 220 && ((p >> 8) & 255) > 110 && ((p >> 8) & 255) < 170 && (p & 255) < 70;
            }
        return n;
    };
    int freePlay = 0, campaign = 0;
    waitFor([&] {
        const cXvfbDisplay::tShot picture = run.display.capture(run.window);
        freePlay = orange(picture, 240, 300);
        campaign = orange(picture, 150, 210);
        return freePlay > 200 && campaign < 20;
    }, 15);
    EXPECT_GT(freePlay, 200) << "FREE PLAY lit";
    EXPECT_LT(campaign, 20) << "CAMPAIGN no longer lit";
    menu.shot("pointer_on_free_play");
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
}

TEST_F(CindervaleMenuProgram, ACheatOpensItsMessageBoxTheTrophyRoomScrollsAndQuitAsks)
{
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_TRUE(startOnTheMenu(run)) << run.output();
    cMenuRun menu(run);
    cRunningProgram& program = *run.program;
    ASSERT_TRUE(menu.type("BRIGHTFERNOWL", "Active page: MessageBox2")) << program.text;
    // The title colour of the box's first line and the chosen button's orange.
    EXPECT_TRUE(menu.shows(0xFFCC40, 200)) << "the box's line";
    EXPECT_TRUE(menu.shows(HIGHLIGHT, 100)) << "the OK button";
    EXPECT_GT(menu.shot("box_1_cheat"), 4u);
    ASSERT_TRUE(menu.press(XK_Return, "Active page: MainMenu")) << program.text;

    for (const char* point : {"main_freeplay", "main_lan", "main_options"})
        ASSERT_TRUE(menu.press(XK_Down, std::string("Active page point: ") + point)) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Active page: Options")) << program.text;
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: opt_music")) << program.text;
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: opt_trophy")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Trophy room: races 3 to 8")) << program.text;
    EXPECT_TRUE(menu.shows(TEXT, 600)) << "the rows";
    EXPECT_GT(menu.shot("box_2_trophy_room"), 4u);
    ASSERT_TRUE(menu.press(XK_Down, "Trophy room: races 4 to 9")) << program.text;
    EXPECT_GT(menu.shot("box_3_trophy_room_scrolled"), 4u);
    ASSERT_TRUE(menu.press(XK_Escape, "Active page: Options")) << program.text;
    ASSERT_TRUE(menu.press(XK_Escape, "Active page: MainMenu")) << program.text;

    ASSERT_TRUE(menu.press(XK_Up, "Active page point: main_quit")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Active page: AreYouSureBox")) << program.text;
    EXPECT_GT(menu.shot("box_4_quit_question"), 4u);
    // "no" goes back to the main menu drawn as it was (the camera at its page, not a black
    // window); "yes" quits.
    ASSERT_TRUE(menu.press(XK_Return, "Active page: MainMenu")) << program.text;
    EXPECT_TRUE(menu.shows(HIGHLIGHT, 200)) << "QUIT chosen";
    EXPECT_TRUE(menu.shows(TEXT, 600)) << "the other points";
    EXPECT_GT(menu.shot("box_5_quit_answered_no"), 4u);
    EXPECT_TRUE(menu.quitThroughTheQuestion()) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
}

// The share of pixels inside the region (fractions of the picture) that differ between two
// pictures of the same size.
double changedShare(const cXvfbDisplay::tShot& a, const cXvfbDisplay::tShot& b, double x0, double y0, double x1, double y1)
{
    if (a.width != b.width || a.height != b.height || a.width == 0)
        return 0.0;
    int changed = 0, all = 0;
    for (int y = static_cast<int>(a.height * y0); y < static_cast<int>(a.height * y1); y += 2)
        for (int x = static_cast<int>(a.width * x0); x < static_cast<int>(a.width * x1); x += 2, ++all)
            changed += a.at(x, y) != b.at(x, y) ? 1 : 0;
    return all > 0 ? static_cast<double>(changed) / all : 0.0;
}

// With every race open, the campaign's race boxes stand on their carousel, the chosen race's box
// flips over to its details (the card's yellow head shows), and the car page draws the chosen
// car's model, another one after Right.
TEST_F(CindervaleMenuProgram, TheRaceBoxesTurnAndFlipAndTheCarPageDrawsTheCarsModel)
{
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_TRUE(startOnTheMenu(run)) << run.output();
    cMenuRun menu(run);
    cRunningProgram& program = *run.program;
    ASSERT_TRUE(menu.type("QUIETMAPLEMISTS", "Active page: MessageBox2")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Active page: MainMenu")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Load finished: mapFadeSeq")) << program.text;
    EXPECT_GT(menu.shot("carousel_1_boxes"), 4u);
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: raceSelect")) << program.text;
    ASSERT_TRUE(menu.press(XK_Right, "Select race: ")) << program.text;
    EXPECT_GT(menu.shot("carousel_2_turned"), 4u);
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: raceInfo")) << program.text;
    EXPECT_TRUE(menu.shows(0xE6C85A, 800)) << "the details card";
    EXPECT_GT(menu.shot("carousel_3_flipped"), 4u);
    ASSERT_TRUE(menu.press(XK_Up, "Active page point: mapSelect")) << program.text;
    ASSERT_TRUE(menu.press(XK_Escape, "Load finished: mapFadeSeq")) << program.text;

    ASSERT_TRUE(menu.press(XK_Down, "Active page point: main_freeplay")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Load finished: mapFadeSeq")) << program.text;
    for (const char* point : FREE_PLAY_ROWS)
        ASSERT_TRUE(menu.press(XK_Down, std::string("Active page point: ") + point)) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Load finished: mapFadeSeq")) << program.text;
    EXPECT_GT(menu.shot("car_1_model"), 4u);
    const cXvfbDisplay::tShot first = run.display.capture(run.window);
    ASSERT_TRUE(menu.press(XK_Right, "Select car: OKINAWA RAIDEN")) << program.text;
    // Where the car stands, above its name: another model.
    cXvfbDisplay::tShot second;
    EXPECT_TRUE(waitFor([&] {
        second = run.display.capture(run.window);
        return changedShare(first, second, 0.3, 0.3, 0.7, 0.58) > 0.05;
    })) << changedShare(first, second, 0.3, 0.3, 0.7, 0.58);
    EXPECT_GT(menu.shot("car_2_other_model"), 4u);
    ASSERT_TRUE(run.display.closeWindow(run.window));
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
}

// Pixels of the picture's middle (where the menu car stands) whose red stands well above their
// green and blue: the second paint of the sample's first car is red, its first blue.
size_t redCarPixels(const cXvfbDisplay::tShot& picture)
{
    size_t n = 0;
    for (int y = picture.height * 3 / 10; y < picture.height * 6 / 10; ++y)
        for (int x = picture.width * 3 / 10; x < picture.width * 7 / 10; ++x) {
            const uint32_t pixel = picture.at(x, y);
            const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            n += r > 90 && r > 2 * g && r > 2 * b ? 1 : 0;
        }
    return n;
}

// Pixels of the menu's orange right of the paint swatches, where "LOCKED" stands.
size_t lockedLabelPixels(const cXvfbDisplay::tShot& picture)
{
    size_t n = 0;
    for (int y = picture.height * 80 / 100; y < picture.height * 88 / 100; ++y)
        for (int x = picture.width * 60 / 100; x < picture.width * 78 / 100; ++x) {
            const uint32_t pixel = picture.at(x, y);
            const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            n += r > 200 && g > 100 && g < 180 && b < 80 ? 1 : 0;
        }
    return n;
}

// On the car page a locked paint says so and starts nothing; a cheat typed there opens its
// message box, whose Enter goes back to the page and starts nothing; the paints it opened are
// chosen with Up, and the car wears the second one.
TEST_F(CindervaleMenuProgram, ALockedPaintSaysSoACheatOnTheCarPageOpensItsBoxAndTheCarWearsTheSecondPaint)
{
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_TRUE(startOnTheMenu(run)) << run.output();
    cMenuRun menu(run);
    cRunningProgram& program = *run.program;
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: main_freeplay")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Load finished: mapFadeSeq")) << program.text;
    for (const char* point : FREE_PLAY_ROWS)
        ASSERT_TRUE(menu.press(XK_Down, std::string("Active page point: ") + point)) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Load finished: mapFadeSeq")) << program.text;
    EXPECT_GT(menu.shot("paint_1_first"), 4u);
    EXPECT_LT(redCarPixels(run.display.capture(run.window)), 50u);
    // A new profile has one paint: the second is shown locked, and Enter starts nothing.
    EXPECT_TRUE(run.holdUntil(XK_Up, [&] { return lockedLabelPixels(run.display.capture(run.window)) > 100; }));
    EXPECT_GT(menu.shot("paint_2_locked"), 4u);
    menu.tap(XK_Return);
    EXPECT_TRUE(run.holdUntil(XK_Down, [&] { return lockedLabelPixels(run.display.capture(run.window)) < 20; }));
    EXPECT_EQ(program.count("startRaceSeq"), 0) << program.text;

    ASSERT_TRUE(menu.type("SILVERPEBBLESUNDERMOONS", "Active page: MessageBox2")) << program.text;
    EXPECT_GT(menu.shot("paint_3_cheat_box"), 4u);
    ASSERT_TRUE(menu.press(XK_Return, "Active page: CarSelect")) << program.text;
    EXPECT_EQ(program.count("startRaceSeq"), 0) << program.text;

    EXPECT_TRUE(run.holdUntil(XK_Up, [&] { return redCarPixels(run.display.capture(run.window)) > 400; }))
        << redCarPixels(run.display.capture(run.window));
    EXPECT_GT(menu.shot("paint_4_second"), 4u);
    EXPECT_EQ(program.count("startRaceSeq"), 0) << program.text;
    ASSERT_TRUE(run.display.closeWindow(run.window));
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
}

TEST_F(CindervaleMenuProgram, KeysStartTheFirstCampaignRaceWhichLoads)
{
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_TRUE(startOnTheMenu(run)) << run.output();
    cMenuRun menu(run);
    cRunningProgram& program = *run.program;
    ASSERT_TRUE(menu.press(XK_Return, "Load finished: mapFadeSeq")) << program.text;
    EXPECT_GT(menu.shot("race_1_campaign"), 4u);
    // A new profile's map opens on the second map, where its first race still to drive is.
    ASSERT_TRUE(menu.press(XK_Left, "Select map: HARBOUR")) << program.text;
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: raceSelect")) << program.text;
    // The first map's races start with the profile's car, without the car page; the sequence
    // ends only once the game says the race is assembled.
    ASSERT_TRUE(menu.press(XK_Return, "Load finished: startRaceSeq")) << program.text;
    // The race's own picture is the race's to check; it is kept here for a person to look at.
    menu.shot("race_2_race");
    ASSERT_TRUE(run.display.closeWindow(run.window));
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
}

TEST_F(CindervaleMenuProgram, AProfileTypedOnItsPageThenAControlKeyRebindIsSavedForTheNextStart)
{
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_TRUE(startOnTheMenu(run)) << run.output();
    cMenuRun menu(run);
    cRunningProgram& program = *run.program;
    ASSERT_TRUE(menu.openFromOptions({"opt_music", "opt_trophy", "opt_profile"}, "Profile")) << program.text;
    EXPECT_TRUE(menu.shows(HIGHLIGHT, 200));
    EXPECT_GT(menu.shot("profile_1_slots"), 4u);

    // The first slot, "NEW", and the name typed into its field; the box says it is made, and its
    // "OK" leads to the main menu.
    ASSERT_TRUE(menu.press(XK_Return, "Active page point: load")) << program.text;
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: create")) << program.text;
    for (KeySym key : {XK_Return, XK_a, XK_b, XK_d})
        menu.tap(key);
    EXPECT_GT(menu.shot("profile_2_typed"), 4u);
    ASSERT_TRUE(menu.press(XK_Return, "Active page: MessageBox2")) << program.text;
    EXPECT_GT(menu.shot("profile_3_created"), 4u);
    ASSERT_TRUE(menu.press(XK_Return, "Active page: MainMenu")) << program.text;

    // Through the options to the controls: control 2 rebound to F.
    ASSERT_TRUE(menu.openFromOptions({"opt_music", "opt_trophy", "opt_profile", "opt_controls"}, "Controls"))
        << program.text;
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: control1")) << program.text;
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: control2")) << program.text;
    EXPECT_GT(menu.shot("profile_4_controls"), 4u);
    menu.tap(XK_Return);
    ASSERT_TRUE(menu.press(XK_f, "Control key 2 bound to F")) << program.text;
    EXPECT_GT(menu.shot("profile_5_rebound"), 4u);
    ASSERT_TRUE(menu.press(XK_Escape, "Active page: Options")) << program.text;
    ASSERT_TRUE(menu.press(XK_Escape, "Active page: MainMenu")) << program.text;
    EXPECT_GT(menu.shot("profile_6_main"), 4u);
    ASSERT_TRUE(run.display.closeWindow(run.window));
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;

    // "profiles.dat": slot 0 active, named ABD, with F (33) as control key 2.
    const std::string bytes = run.folder.read("profiles.dat");
    ASSERT_EQ(bytes.size(), cCindervaleProfile::FILE_SIZE);
    const size_t record = cCindervaleProfile::HEADER_SIZE;
    EXPECT_EQ(bytes.substr(4, 4), std::string("\0\0\0\0", 4));
    EXPECT_STREQ(bytes.c_str() + record + offsetof(cCindervaleProfile::tProfile, name), "ABD");
    const size_t key2 = record + offsetof(cCindervaleProfile::tProfile, controlKeys) + 2 * 2;
    EXPECT_EQ(static_cast<uint8_t>(bytes[key2]), 33);
    EXPECT_EQ(static_cast<uint8_t>(bytes[key2 + 1]), 0);
}

// The active profile deleted: after the question's "yes" the profile page stands drawn again,
// every slot empty (the page was left black until Escape).
TEST_F(CindervaleMenuProgram, TheActiveProfileDeletedLeavesItsPageDrawn)
{
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_TRUE(startOnTheMenu(run)) << run.output();
    cMenuRun menu(run);
    cRunningProgram& program = *run.program;
    ASSERT_TRUE(menu.openFromOptions({"opt_music", "opt_trophy", "opt_profile"}, "Profile")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Active page point: load")) << program.text;
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: create")) << program.text;
    for (KeySym key : {XK_Return, XK_a})
        menu.tap(key);
    ASSERT_TRUE(menu.press(XK_Return, "Active page: MessageBox2")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Active page: MainMenu")) << program.text;
    ASSERT_TRUE(menu.openFromOptions({"opt_music", "opt_trophy", "opt_profile"}, "Profile")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Active page point: load")) << program.text;
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: create")) << program.text;
    ASSERT_TRUE(menu.press(XK_Down, "Active page point: delete")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Active page: AreYouSureBox")) << program.text;
    ASSERT_TRUE(menu.press(XK_Left, "Active page point: yes")) << program.text;
    ASSERT_TRUE(menu.press(XK_Return, "Active page: Profile")) << program.text;
    EXPECT_TRUE(menu.shows(TEXT, 600)) << "the slots";
    EXPECT_TRUE(menu.shows(HIGHLIGHT, 200)) << "DELETE chosen";
    EXPECT_GT(menu.shot("profile_deleted"), 4u);
    ASSERT_TRUE(run.display.closeWindow(run.window));
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
}

} // namespace cindervaleMenuProgramTests
