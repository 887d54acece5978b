// The built program from its menu through a whole race and back, as a user plays it, on a display
// of its own: the first campaign race is started with the menu's keys, the race screen shows, Up
// drives the player's car, the debug key that finishes the player's lap ends the race, the summary
// shows, Enter leads back to the campaign map, and the menu's QUIT (answered yes) ends the
// program; the profile then holds the race. The program runs with the crash report on, which traps
// float exceptions. Each step's picture is kept beside the run (KV_SHOT_DIR names another folder).

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "heardWave.h"
#include "pngFile.h"
#include "programOnDisplay.h"

#include "engine/game/cindervale/cCindervaleProfile.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace cindervaleRaceFromMenuProgramTests {

// The share of the sampled pixels of the region (fractions of the picture) that pass the test.
double share(const cXvfbDisplay::tShot& shot, double x0, double y0, double x1, double y1,
             const std::function<bool(int, int, int)>& test)
{
    int hits = 0, all = 0;
    for (int y = static_cast<int>(shot.height * y0); y < static_cast<int>(shot.height * y1); y += 3)
        for (int x = static_cast<int>(shot.width * x0); x < static_cast<int>(shot.width * x1); x += 3, ++all) {
            const uint32_t p = shot.at(x, y);
            hits += test((p >> 16) & 255, (p >> 8) & 255, p & 255) ? 1 : 0;
        }
    return all > 0 ? static_cast<double>(hits) / all : 0.0;
}

// The share of the sampled pixels of the region that differ between the two pictures.
double changed(const cXvfbDisplay::tShot& a, const cXvfbDisplay::tShot& b, double x0, double y0, double x1, double y1)
{
    if (a.width != b.width || a.height != b.height)
        return 1.0;
    int hits = 0, all = 0;
    for (int y = static_cast<int>(a.height * y0); y < static_cast<int>(a.height * y1); y += 3)
        for (int x = static_cast<int>(a.width * x0); x < static_cast<int>(a.width * x1); x += 3, ++all)
            hits += differs(a.at(x, y), b.at(x, y)) ? 1 : 0;
    return all > 0 ? static_cast<double>(hits) / all : 0.0;
}

bool white(int r, int g, int b) { return r > 170 && g > 170 && b > 170; }
bool grey(int r, int g, int b) { return r > 40 && r < 170 && std::abs(r - g) < 20 && std::abs(g - b) < 25; }
bool dark(int r, int g, int b) { return r < 30 && g < 30 && b < 30; }
// The menu's highlight (orange) and the summary's winner (yellow).
bool orange(int r, int g, int b) { return r > 220 && g > 110 && g < 170 && b < 60; }
bool yellow(int r, int g, int b) { return r > 220 && g > 190 && b < 90; }

class CindervaleRaceFromMenuProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!run.unavailable.empty())
            GTEST_SKIP() << run.unavailable;
        std::string options = run.folder.read("ini/options.ini");
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"menu = 0", "menu = 1"}, {"menuSkip = 1", "menuSkip = 0"}})
            if (const size_t at = options.find(from); at != std::string::npos)
                options.replace(at, from.size(), to);
        // The debug keys (the one that finishes the player's lap among them) are on.
        run.folder.write("ini/options.ini", (debugKeys ? "debugBindsEnabled = 1\n" : "") + options);
        prepare();
        ASSERT_TRUE(run.start("Load finished: NULL", {"-autousertest", "-report"}, "Torvex")) << run.output();
        program = run.program.get();
    }
    // A key held over two frames the software renderer drew, then released over two more (at
    // most 3 s each way).
    void press(KeySym key) { run.display.tap(run.window, key); }
    // The output's count of the line, read up to now.
    int said(const char* line)
    {
        program->poll();
        return program->count(line);
    }
    // Enter held until the output holds one of the lines once more than it did (for at most that
    // many seconds); false when none comes.
    bool enterUntil(std::initializer_list<const char*> lines, int seconds = 15)
    {
        int before = 0;
        for (const char* line : lines)
            before += said(line);
        return run.holdUntil(XK_Return, [&] {
            int now = 0;
            for (const char* line : lines)
                now += said(line);
            return now > before;
        }, seconds);
    }
    // Waits until a picture of the window passes the check; keeps the last one as <name>.png.
    bool showsAs(const std::string& name, const std::function<bool(const cXvfbDisplay::tShot&)>& check,
                 int seconds = WAIT_SECONDS)
    {
        const bool seen = waitFor([&] {
            last = run.display.capture(run.window);
            return last.width > 0 && check(last);
        }, seconds);
        const char* folder = std::getenv("KV_SHOT_DIR");
        if (last.width > 0)
            writePngFile((folder ? std::string(folder) : run.folder.path) + "/race_from_menu_" + name + ".png",
                         last.width, last.height, last.pixels.data(), last.pixels.size());
        return seen;
    }

    // The race's view once the road and barrier beside and below the car (left of it, above the
    // speed box) stand still over ten frames: the camera has come to rest behind the car.
    cXvfbDisplay::tShot standingView()
    {
        cXvfbDisplay::tShot standing = run.display.capture(run.window);
        EXPECT_TRUE(waitFor([&] {
            run.display.waitFrames(10, std::chrono::milliseconds(0));
            const cXvfbDisplay::tShot now = run.display.capture(run.window);
            const bool still = changed(standing, now, 0.0, 0.6, 0.4, 0.95) < 0.01;
            standing = now;
            return still;
        })) << "the view behind the car never stood still";
        return standing;
    }

    // Changes to the content copy before the program starts.
    virtual void prepare() {}

    // Enter through the summary (the first skips its counting to the final table, which names
    // the winner, the next leaves it) and the award screen, when the race earned one, back to
    // the campaign map; each Enter waits for the line that says it was taken, and none comes
    // after the last screen (the map takes keys again once its return sequence has loaded: on
    // a busy machine the campaign page is active well before that).
    bool backToTheMap()
    {
        const int campaign = said("Active page: Campaign");
        const int left = said("Summary screen left: continue");
        const int awards = said("Award screen shown"), shown = said("Achievements shown");
        for (int i = 0; i < 6 && said("Summary screen left: continue") == left; ++i)
            if (!enterUntil({"Summary Screen Winner shown", "Summary screen left: continue"}) && program->poll())
                return false;
        if (!waitFor([&] {
                return program->poll() || said("Award screen shown") > awards || said("Achievements shown") > shown ||
                       said("Active page: Campaign") > campaign;
            }))
            return false;
        const int awardsLeft = said("Award screen left: continue");
        for (int i = 0; i < 6 && said("Award screen shown") > awards && said("Award screen left: continue") == awardsLeft;
             ++i)
            if (!enterUntil({"Award screen left: continue"}) && program->poll())
                return false;
        return waitFor([&] {
            return program->poll() || (said("Active page: Campaign") > campaign &&
                                       said("Load finished: returnAfterCampaignRaceSeq") > 0);
        }) && !program->poll();
    }
    // From the map: the main menu, QUIT and its question's "yes"; true once the program has ended.
    bool quitFromTheMap()
    {
        if (!run.pressUntil(XK_Escape, "Load finished: mapFadeSeq") || !run.pressUntil(XK_Up, "Active page point: main_quit") ||
            !run.pressUntil(XK_Return, "Active page: AreYouSureBox") || !run.pressUntil(XK_Left, "Active page point: yes"))
            return false;
        run.display.sendKey(run.window, XK_Return, true);
        run.display.sendKey(run.window, XK_Return, false);
        return waitFor([&] { return program->poll(); });
    }
    // Where the active profile's record of the race stands in the profile file's bytes (0 when
    // the file is not a whole one).
    static size_t raceRecordAt(const std::string& kept, size_t race)
    {
        int32_t activeProfile = -1;
        if (kept.size() == cCindervaleProfile::FILE_SIZE)
            std::memcpy(&activeProfile, kept.data() + 4, 4);
        if (activeProfile < 0 || activeProfile >= 5)
            return 0;
        return cCindervaleProfile::HEADER_SIZE + cCindervaleProfile::RECORD_SIZE * activeProfile +
               offsetof(cCindervaleProfile::tProfile, races) + race * sizeof(cCindervaleProfile::tRaceRecord);
    }

    cProgramOnDisplay run{"initCindervale", "data/cindervale"};
    cRunningProgram* program = nullptr;
    cXvfbDisplay::tShot last;
    bool debugKeys = true;
};

TEST_F(CindervaleRaceFromMenuProgram, ARaceFromTheCampaignRunsToItsSummaryAndBackToTheMenuAndIsKept)
{
    const std::string freshProfile = run.folder.read("profiles.dat");
    ASSERT_EQ(freshProfile.size(), cCindervaleProfile::FILE_SIZE);

    // Campaign, its first race, Enter: the race loads and the loading sequence ends on it.
    ASSERT_TRUE(run.pressUntil(XK_Return, "Load finished: mapFadeSeq")) << program->text;
    ASSERT_TRUE(run.pressUntil(XK_Left, "Select map: HARBOUR")) << program->text;
    ASSERT_TRUE(run.pressUntil(XK_Down, "Active page point: raceSelect")) << program->text;
    ASSERT_TRUE(run.pressUntil(XK_Return, "Load finished: startRaceSeq")) << program->text;

    // The race's cut scene, "Press Any Key" in white below the middle, until a key.
    EXPECT_TRUE(showsAs("1_cut_scene", [](const cXvfbDisplay::tShot& s) {
        return share(s, 0.35, 0.88, 0.65, 0.98, white) > 0.02;
    })) << "text " << share(last, 0.35, 0.88, 0.65, 0.98, white);

    // The race: the grey road fills the lower part, the race screen's glyphs (laps, standings)
    // stand bright in the upper left. Enter is held until it shows: on a busy machine a press
    // that comes before the cut scene takes keys would be dropped.
    XAutoRepeatOff(run.display.display);
    run.display.sendKey(run.window, XK_Return, true);
    EXPECT_TRUE(showsAs("2_race", [](const cXvfbDisplay::tShot& s) {
        return share(s, 0.0, 0.6, 1.0, 0.95, grey) > 0.5 && share(s, 0.0, 0.0, 0.3, 0.3, white) > 0.005;
    })) << "road " << share(last, 0.0, 0.6, 1.0, 0.95, grey) << ", glyphs " << share(last, 0.0, 0.0, 0.3, 0.3, white);
    run.display.sendKey(run.window, XK_Return, false);
    // Up drives the player's car once the countdown has given control: the road and barrier
    // beside and below it move past its follow camera, from a view that stood still.
    const cXvfbDisplay::tShot standing = standingView();
    run.display.sendKey(run.window, XK_Up, true);
    EXPECT_TRUE(showsAs("3_driving", [&](const cXvfbDisplay::tShot& s) {
        return changed(standing, s, 0.0, 0.6, 0.4, 0.95) > 0.3;
    })) << "changed " << changed(standing, last, 0.0, 0.6, 0.4, 0.95);
    run.display.sendKey(run.window, XK_Up, false);

    // The player's lap finishes at once; the summary's CONTINUE is selected from its first frame.
    EXPECT_TRUE(run.pressUntil(XK_End, "Summary screen continue selected")) << program->text;

    // The summary: a dark panel over the middle of the picture with the winner's name in yellow.
    EXPECT_TRUE(showsAs("4_summary", [](const cXvfbDisplay::tShot& s) {
        return share(s, 0.3, 0.3, 0.7, 0.7, dark) > 0.5 && share(s, 0.2, 0.2, 0.8, 0.8, yellow) > 0.002;
    })) << "dark " << share(last, 0.3, 0.3, 0.7, 0.7, dark) << ", yellow " << share(last, 0.2, 0.2, 0.8, 0.8, yellow);
    EXPECT_EQ(program->exitCode, -2) << program->text;

    ASSERT_TRUE(backToTheMap()) << program->text;
    EXPECT_TRUE(showsAs("5_back_on_the_map", [](const cXvfbDisplay::tShot& s) {
        return share(s, 0.0, 0.0, 1.0, 1.0, orange) > 0.003;
    })) << "highlight " << share(last, 0.0, 0.0, 1.0, 1.0, orange);

    ASSERT_TRUE(quitFromTheMap()) << program->text;
    EXPECT_EQ(program->exitCode, 0) << program->text;
    EXPECT_EQ(program->count("crash report"), 0) << program->text;

    // The profile holds the race: the first campaign slot has the player's time.
    const std::string kept = run.folder.read("profiles.dat");
    const size_t race = raceRecordAt(kept, 0);
    ASSERT_GT(race, 0u);
    float bestTime = 0.0f;
    std::memcpy(&bestTime, kept.data() + race, 4);
    EXPECT_GT(bestTime, 0.0f);
    EXPECT_NE(kept, freshProfile);
}

// The summary's CONTINUE and RESTART, one above the other in the middle of its foot (fractions
// of the picture): which is highlighted, 1 CONTINUE, 0 RESTART, -1 neither.
constexpr double CHOICE_LEFT = 0.38, CHOICE_RIGHT = 0.62, CONTINUE_TOP = 0.79, RESTART_TOP = 0.86, CHOICE_HEIGHT = 0.06;

int chosen(const cXvfbDisplay::tShot& s)
{
    const double onContinue = share(s, CHOICE_LEFT, CONTINUE_TOP, CHOICE_RIGHT, CONTINUE_TOP + CHOICE_HEIGHT, orange);
    const double onRestart = share(s, CHOICE_LEFT, RESTART_TOP, CHOICE_RIGHT, RESTART_TOP + CHOICE_HEIGHT, orange);
    return onContinue > 0.02 && onRestart < 0.005 ? 1 : onRestart > 0.02 && onContinue < 0.005 ? 0 : -1;
}

// The first campaign race as a sudden-death race that the player loses, so that it ends without
// a debug key: Up held from the start runs the car into the barrier of the first bend, where
// every second of scraping costs points, until none are left. A second's worth: a busy machine
// runs the race in slow motion (frames longer than the physics keeps up with), and a car that
// comes to stand against the barrier scrapes no more.
class CindervaleRaceKeysOnlyProgram : public CindervaleRaceFromMenuProgram {
protected:
    CindervaleRaceKeysOnlyProgram() { debugKeys = false; }
    void prepare() override
    {
        std::string race = run.folder.read("ini/race/harbour_1.ini");
        const std::string from = "raceMode = race";
        race.replace(race.find(from), from.size(), "raceMode = suddenDeath\ninitialScore = 100");
        run.folder.write("ini/race/harbour_1.ini", race);
    }
    // The summary shows the choice, and still shows it ten frames later (the pointer and the
    // keys act from one frame to the next).
    bool keepsChoice(const std::string& name, int choice)
    {
        const auto shows = [&](const cXvfbDisplay::tShot& s) { return chosen(s) == choice; };
        if (!showsAs(name, shows, 20))
            return false;
        run.display.waitFrames(10, std::chrono::milliseconds(300));
        return showsAs(name, shows, 1);
    }
};

// The summary is left with the keys alone, also while the pointer rests over RESTART; NO at the
// restart question brings the summary back; CONTINUE leads back to the campaign map.
TEST_F(CindervaleRaceKeysOnlyProgram, ARaceEndedWithTheKeysAloneLeavesItsSummaryBackToTheMenu)
{
    ASSERT_TRUE(run.pressUntil(XK_Return, "Load finished: mapFadeSeq")) << program->text;
    ASSERT_TRUE(run.pressUntil(XK_Left, "Select map: HARBOUR")) << program->text;
    ASSERT_TRUE(run.pressUntil(XK_Down, "Active page point: raceSelect")) << program->text;
    ASSERT_TRUE(run.pressUntil(XK_Return, "Load finished: startRaceSeq")) << program->text;
    XAutoRepeatOff(run.display.display);
    run.display.sendKey(run.window, XK_Return, true);
    EXPECT_TRUE(showsAs("keys_1_race", [](const cXvfbDisplay::tShot& s) {
        return share(s, 0.0, 0.6, 1.0, 0.95, grey) > 0.5;
    })) << "road " << share(last, 0.0, 0.6, 1.0, 0.95, grey);
    run.display.sendKey(run.window, XK_Return, false);

    // Up held until the player's points are gone and the summary shows its final table.
    run.display.sendKey(run.window, XK_Up, true);
    const bool ended = waitFor([&] { return program->poll() || program->count("Summary Screen Winner shown") > 0; });
    if (!ended)
        showsAs("keys_1_race_not_ended", [](const cXvfbDisplay::tShot&) { return true; }, 1);
    ASSERT_TRUE(ended) << "the race's end: the player's points gone\n" << program->text;
    run.display.sendKey(run.window, XK_Up, false);
    ASSERT_TRUE(keepsChoice("keys_2_summary", 1)) << "choice " << chosen(last);

    // The pointer moved onto RESTART chooses it; resting there, it leaves Up its choice.
    XWarpPointer(run.display.display, 0, run.window, 0, 0, 0, 0, last.width / 2,
                 static_cast<int>(last.height * (RESTART_TOP + CHOICE_HEIGHT / 2)));
    XSync(run.display.display, False);
    ASSERT_TRUE(keepsChoice("keys_3_pointer_on_restart", 0)) << "choice " << chosen(last);
    press(XK_Up);
    ASSERT_TRUE(keepsChoice("keys_4_up", 1)) << "choice " << chosen(last);

    // RESTART, its question, and NO: the summary again, with its keys.
    press(XK_Down);
    ASSERT_TRUE(keepsChoice("keys_5_down", 0)) << "choice " << chosen(last);
    ASSERT_TRUE(run.pressUntil(XK_Return, "Game window activeButton: no")) << program->text;
    press(XK_Return);
    ASSERT_TRUE(keepsChoice("keys_6_summary_again", 0)) << "choice " << chosen(last);
    press(XK_Up);
    ASSERT_TRUE(keepsChoice("keys_7_up_again", 1)) << "choice " << chosen(last);

    // CONTINUE (and the awards, when there are any) back to the campaign map.
    ASSERT_TRUE(backToTheMap()) << program->text;
    EXPECT_TRUE(showsAs("keys_8_back_on_the_map", [](const cXvfbDisplay::tShot& s) {
        return share(s, 0.0, 0.0, 1.0, 1.0, orange) > 0.003;
    })) << "highlight " << share(last, 0.0, 0.0, 1.0, 1.0, orange);

    ASSERT_TRUE(run.display.closeWindow(run.window));
    ASSERT_TRUE(waitFor([&] { return program->poll(); })) << program->text;
    EXPECT_EQ(program->exitCode, 0) << program->text;
    EXPECT_EQ(program->count("crash report"), 0) << program->text;
}

using tHeard = tHeardWave;

// A new profile's campaign as a player meets it, with the sound written to a file (OpenAL's
// wave writer): the map opens on the second map's first race, the car page leads into it, F2
// hands the car to the AI driver, which drives it off, the developers' End wins it (there are no
// opponents in this copy of the race), and back on the map the race that the win opened is open
// and NEW and the menu's theme plays again.
class CindervaleCampaignProgram : public CindervaleRaceFromMenuProgram {
protected:
    void prepare() override
    {
        std::string race = run.folder.read("ini/race/canyon_1.ini");
        const std::string from = "nAiOpponent = 1";
        ASSERT_NE(race.find(from), std::string::npos);
        race.replace(race.find(from), from.size(), "nAiOpponent = 0");
        run.folder.write("ini/race/canyon_1.ini", race);
        heard = run.folder.path + "/heard.wav";
        run.folder.write("alsoft.conf", "[general]\ndrivers = wave\n[wave]\nfile = " + heard + "\n");
        run.launcher = {"env", "ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + run.folder.path + "/alsoft.conf"};
    }
    // How far the sound file has come (bytes): what plays from now on lies behind it.
    size_t heardSoFar() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(heard, error);
        return error ? 0 : static_cast<size_t>(size);
    }
    std::string heard;
};

TEST_F(CindervaleCampaignProgram, AFreshProfileWinsItsFirstRaceAndTheRaceItOpensIsNewOnTheMap)
{
    // The theme plays from the main page on (the page comes, then its music, fading in for a
    // second): the first key waits until two and a half seconds more have been written after the
    // page came. A key's click is heard behind where the file had come when the key went down.
    ASSERT_TRUE(waitFor([&] { return program->poll() || program->count("Active page: MainMenu") > 0; }))
        << program->text;
    const size_t pageCame = heardSoFar();
    const tHeard opening(run.folder.read("heard.wav"));
    ASSERT_GT(opening.rate, 0) << "no sound file";
    EXPECT_TRUE(waitFor([&] { return heardSoFar() > pageCame + 5 * opening.rate * opening.frameBytes / 2; }));
    std::vector<std::pair<size_t, std::string>> clicks;
    const auto menuKey = [&](KeySym key, const std::string& line, const char* cue = nullptr) {
        if (cue)
            clicks.emplace_back(heardSoFar(), cue);
        return run.pressUntil(key, line);
    };
    // Orange in a box's small texts (NEW, LOCKED), however their edges blend; the black picture
    // of a locked race.
    const auto marked = [](int r, int g, int b) { return r > 120 && r > g + 40 && g > b + 20; };
    // The carousel, the chosen race in the middle: its leftmost box holds the race two slots
    // before it, its rightmost the race two after it. CANYON 4 is the first race's leftmost
    // neighbour and closed: LOCKED, its picture black.
    ASSERT_TRUE(menuKey(XK_Return, "Load finished: mapFadeSeq", "menu_select")) << program->text;
    EXPECT_GT(program->count("Select map: CANYON"), 0) << program->text;
    EXPECT_EQ(program->count("Select race: "), program->count("Select race: canyon_1")) << program->text;
    EXPECT_TRUE(showsAs("campaign_1_map", [&](const cXvfbDisplay::tShot& s) {
        return share(s, 0.04, 0.77, 0.12, 0.83, marked) > 0.02 && share(s, 0.04, 0.70, 0.12, 0.78, dark) > 0.3;
    })) << "locked " << share(last, 0.04, 0.77, 0.12, 0.83, marked) << ", black " << share(last, 0.04, 0.70, 0.12, 0.78, dark);

    // SELECT RACE, the car page, its car: a new profile's first race of its type starts through
    // that type's introduction.
    ASSERT_TRUE(menuKey(XK_Down, "Active page point: raceSelect", "menu_move")) << program->text;
    ASSERT_TRUE(menuKey(XK_Return, "Load finished: mapFadeSeq")) << program->text;
    EXPECT_GT(program->count("Active page: CarSelect"), 0) << program->text;
    ASSERT_TRUE(menuKey(XK_Return, "Load finished: tutorSeq_IntroRun")) << program->text;
    XAutoRepeatOff(run.display.display);
    run.display.sendKey(run.window, XK_Return, true);
    EXPECT_TRUE(showsAs("campaign_2_race", [](const cXvfbDisplay::tShot& s) {
        return share(s, 0.0, 0.6, 1.0, 0.95, grey) > 0.5;
    })) << "road " << share(last, 0.0, 0.6, 1.0, 0.95, grey);
    run.display.sendKey(run.window, XK_Return, false);

    // F2: the AI driver takes the car and drives it off (the road beside and below it moves past
    // the follow camera from a view that stood still, no key held); End then finishes the race,
    // first.
    const cXvfbDisplay::tShot standing = standingView();
    press(XK_F2);
    EXPECT_TRUE(showsAs("campaign_2_ai_driving", [&](const cXvfbDisplay::tShot& s) {
        return changed(standing, s, 0.0, 0.6, 0.4, 0.95) > 0.3;
    })) << "changed " << changed(standing, last, 0.0, 0.6, 0.4, 0.95);
    EXPECT_TRUE(run.pressUntil(XK_End, "Summary screen continue selected")) << program->text;
    EXPECT_TRUE(showsAs("campaign_3_summary", [](const cXvfbDisplay::tShot& s) {
        return share(s, 0.3, 0.3, 0.7, 0.7, dark) > 0.5 && share(s, 0.2, 0.2, 0.8, 0.8, yellow) > 0.002;
    })) << "dark " << share(last, 0.3, 0.3, 0.7, 0.7, dark) << ", yellow " << share(last, 0.2, 0.2, 0.8, 0.8, yellow);
    const int chosen = program->count("Select race: canyon_2");
    ASSERT_TRUE(backToTheMap()) << program->text;
    // The menu's theme again once its return has faded in: two seconds of it are kept.
    const size_t back = heardSoFar();
    const tHeard heading(run.folder.read("heard.wav"));
    ASSERT_GT(heading.rate, 0) << "no sound file";
    EXPECT_TRUE(waitFor([&] { return heardSoFar() > back + 3 * heading.rate * heading.frameBytes; }));

    // Back on the map the next race still to drive is chosen, CANYON 2; CANYON 4, which the win
    // opened, is its rightmost neighbour: NEW, its picture drawn.
    EXPECT_GT(program->count("Select race: canyon_2"), chosen) << program->text;
    EXPECT_TRUE(showsAs("campaign_4_back_on_the_map", [&](const cXvfbDisplay::tShot& s) {
        return share(s, 0.94, 0.66, 0.985, 0.70, marked) > 0.02 && share(s, 0.89, 0.72, 0.97, 0.80, dark) < 0.05;
    })) << "new " << share(last, 0.94, 0.66, 0.985, 0.70, marked) << ", black " << share(last, 0.89, 0.72, 0.97, 0.80, dark);

    ASSERT_TRUE(quitFromTheMap()) << program->text;
    EXPECT_EQ(program->exitCode, 0) << program->text;
    // Every sound file the game asked for was there, the menu's own among them.
    EXPECT_EQ(program->count("Could not"), 0) << program->text;

    // The profile: CANYON 1 (race 3) won, CANYON 4 (race 24) not yet driven.
    const std::string kept = run.folder.read("profiles.dat");
    ASSERT_GT(raceRecordAt(kept, 0), 0u);
    const auto flags = [&](size_t race) {
        return static_cast<uint8_t>(kept[raceRecordAt(kept, race) + offsetof(cCindervaleProfile::tRaceRecord, flags)]);
    };
    EXPECT_EQ(flags(3) & 4, 4);
    EXPECT_EQ(flags(24) & 6, 0);

    // What was heard: the theme, in the tenths of a second of the second and a half before the
    // first key, and each key's click (its own sound's opening) within a second and a half of it.
    const tHeard sound(run.folder.read("heard.wav"));
    ASSERT_GT(sound.rate, 0) << "no sound file";
    ASSERT_EQ(clicks.size(), 2u);
    const size_t first = sound.sampleAt(clicks[0].first), tenth = static_cast<size_t>(sound.rate / 10);
    ASSERT_GT(first, 15 * tenth);
    // A machine busy enough to keep the music's refill waiting may leave a tenth quiet; more than
    // two in a stretch is no theme.
    const auto quietTenths = [&](size_t from, size_t count) {
        std::vector<size_t> quiet;
        for (size_t k = 0; k < count; ++k)
            if (sound.rms(from + k * tenth, from + (k + 1) * tenth) <= 0.005)
                quiet.push_back(k);
        return quiet;
    };
    EXPECT_THAT(quietTenths(first - 15 * tenth, 15), ::testing::SizeIs(::testing::Le(2u)))
        << "the theme is missing in these tenths of the second and a half before the first key";
    // After the race: the loading screen of the way back stopped the theme, the return asks for
    // it again, and it is heard over the map for two seconds.
    const size_t returned = sound.sampleAt(back) + 5 * tenth;
    ASSERT_GT(sound.samples.size(), returned + 20 * tenth);
    EXPECT_THAT(quietTenths(returned, 20), ::testing::SizeIs(::testing::Le(2u)))
        << "the theme is missing in these tenths of the two seconds after the return";
    for (const auto& [at, cue] : clicks) {
        const tHeard own(run.folder.read("sound/" + cue + ".wav"));
        ASSERT_GT(own.rate, 0) << cue;
        const size_t from = sound.sampleAt(at);
        EXPECT_GT(sound.match(own.opening(0.1, sound.rate), from, from + 15 * tenth), 0.3) << cue;
    }
}

} // namespace cindervaleRaceFromMenuProgramTests

