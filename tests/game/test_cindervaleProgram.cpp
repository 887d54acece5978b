// The built program starting the racing game on a display of its own, as a user starts it: the
// window "Torvex" opens at the profile's resolution, a fresh "profiles.dat" is written with the
// default settings, the sample race starts on the ring when the options skip the menu, Escape (no menu) or closing the window
// ends the program cleanly, and so does a stop signal at any point of the start; a damaged profile
// file is kept. Every run has the crash report on, which traps float exceptions.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "programOnDisplay.h"

#include "engine/game/cindervale/cCindervaleMenuReader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace cindervaleProgramTests {

constexpr char READY_LINE[] = "Cindervale started at 1024 x 576.";

TEST(CindervaleProgram, OpensTorvexAtTheProfilesResolutionWritesTheProfileAndEndsOnClose)
{
    cProgramOnDisplay run("initCindervale", "data/cindervale");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_TRUE(run.start(READY_LINE, "-report", "Torvex")) << run.output();
    cRunningProgram& program = *run.program;

    cXvfbDisplay::tShot shot;
    ASSERT_TRUE(waitFor([&] {
        shot = run.display.capture(run.window);
        return shot.width == 1024 && shot.height == 576;
    })) << shot.width << " x " << shot.height << "\n" << program.text;

    std::ifstream file(run.folder / "profiles.dat", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 4340u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 16), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 2, 0}));

    ASSERT_TRUE(run.display.closeWindow(run.window));
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
}

TEST(CindervaleProgram, TheSampleRaceDrawsItsFinalPictureAndEscapeEndsTheProgram)
{
    cProgramOnDisplay run("initCindervale", "data/cindervale");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    // The sample race at once, without the menu (the first line of a key wins).
    run.folder.write("ini/options.ini", "menu = 0\nmenuSkip = 1\n" + run.folder.read("ini/options.ini"));
    ASSERT_TRUE(run.start(READY_LINE, "-report", "Torvex")) << run.output();
    cRunningProgram& program = *run.program;
    ASSERT_TRUE(waitFor([&] { return program.count("Race on <levels/oval_01.kvl> assembled") > 0 || program.poll(); }))
        << program.text;
    cXvfbDisplay::tShot shot;
    // The race's colour display fills the view: the grey road fills the lower part of the
    // picture, and the race screen's glyphs (laps and standings) stand bright in its upper left.
    const auto roadShare = [](const cXvfbDisplay::tShot& s) {
        int road = 0, all = 0;
        for (int y = s.height * 6 / 10; y < s.height * 95 / 100; y += 4)
            for (int x = 0; x < s.width; x += 4, ++all) {
                const uint32_t p = s.at(x, y);
                const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                road += r > 40 && r < 170 && std::abs(r - g) < 20 && std::abs(g - b) < 25 ? 1 : 0;
            }
        return all > 0 ? static_cast<double>(road) / all : 0.0;
    };
    // The corner itself is left out: the mouse pointer stands there, as bright as the glyphs.
    const auto glyphPixels = [](const cXvfbDisplay::tShot& s) { return s.brightPixels(3, 4, 30, 30); };
    EXPECT_TRUE(waitFor([&] {
        shot = run.display.capture(run.window);
        return shot.width > 0 && roadShare(shot) > 0.5 && glyphPixels(shot) > 30;
    })) << "road " << (shot.width > 0 ? roadShare(shot) : 0.0) << ", glyph pixels "
        << (shot.width > 0 ? glyphPixels(shot) : 0);
    keepShot(shot, "cindervale", "race");

    // The player's keys reach the race: Up held keeps the program running and drawing, for two
    // seconds and twenty frames (a busy machine's race goes at its frames' pace).
    ASSERT_TRUE(run.display.sendKey(run.window, XK_Up, true));
    EXPECT_TRUE(run.display.waitFrames(20, std::chrono::seconds(2))) << "no frames drawn with Up held";
    run.display.sendKey(run.window, XK_Up, false);
    EXPECT_FALSE(program.poll()) << program.text;
    shot = run.display.capture(run.window);
    EXPECT_GT(shot.width > 0 ? roadShare(shot) : 0.0, 0.5);
    keepShot(shot, "cindervale", "race_up");

    ASSERT_TRUE(run.display.sendKey(run.window, XK_Escape, true));
    run.display.sendKey(run.window, XK_Escape, false);
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    // Every shader compiles and every file of the race's content is there.
    for (const char* missing : {"shader compile failed", "Failed to open file", "Failed to load geometry",
                                "File load failed", "crash report"})
        EXPECT_EQ(program.count(missing), 0) << missing << "\n" << program.text;
}

// Shares of a rectangle of the picture (fractions of its size), every second pixel each way.
struct tShare {
    double road = 0.0;  // the road's even grey
    double other = 0.0; // neither the road's grey nor the grass's green: the cars' paint
};

tShare shareIn(const cXvfbDisplay::tShot& s, double x0, double y0, double x1, double y1)
{
    int road = 0, other = 0, all = 0;
    for (int y = static_cast<int>(s.height * y0); y < static_cast<int>(s.height * y1); y += 2)
        for (int x = static_cast<int>(s.width * x0); x < static_cast<int>(s.width * x1); x += 2, ++all) {
            const uint32_t p = s.at(x, y);
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            const bool grey = r > 40 && r < 170 && std::max({r, g, b}) - std::min({r, g, b}) <= 10;
            const bool grass = g > r + 20 && g > b + 20;
            road += grey ? 1 : 0;
            other += !grey && !grass ? 1 : 0;
        }
    return all > 0 ? tShare{static_cast<double>(road) / all, static_cast<double>(other) / all} : tShare{};
}

// The start banner's yellow letters in the upper middle of the view.
int bannerPixels(const cXvfbDisplay::tShot& s)
{
    int yellow = 0;
    for (int y = s.height / 10; y < s.height * 55 / 100; ++y)
        for (int x = s.width * 3 / 10; x < s.width * 7 / 10; ++x) {
            const uint32_t p = s.at(x, y);
            yellow += ((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 170 && (p & 255) < 90 ? 1 : 0;
        }
    return yellow;
}

// The share of pixels of the view (the HUD's corners left out) that differ clearly.
double changedShare(const cXvfbDisplay::tShot& a, const cXvfbDisplay::tShot& b)
{
    if (a.width != b.width || a.height != b.height || a.width == 0)
        return 0.0;
    int changed = 0, all = 0;
    for (int y = a.height * 3 / 10; y < a.height * 85 / 100; y += 2)
        for (int x = 0; x < a.width; x += 2, ++all) {
            const uint32_t p = a.at(x, y), q = b.at(x, y);
            int d = 0;
            for (int shift : {0, 8, 16})
                d += std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255));
            changed += d > 60 ? 1 : 0;
        }
    return static_cast<double>(changed) / all;
}

// The race seen through the player's chase camera: the countdown's banner over the cars on the
// grid, the player's car in the lower middle with the road around it, then the view following
// the car as it drives with Up held and turns with Left and Right.
TEST(CindervaleProgram, TheChaseViewShowsTheCountdownAndFollowsTheCarAsItDrivesAndSteers)
{
    cProgramOnDisplay run("initCindervale", "data/cindervale");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    run.folder.write("ini/options.ini", "menu = 0\nmenuSkip = 1\n" + run.folder.read("ini/options.ini"));
    ASSERT_TRUE(run.start(READY_LINE, "-report", "Torvex")) << run.output();
    cRunningProgram& program = *run.program;
    ASSERT_TRUE(waitFor([&] { return program.count("Race on <levels/oval_01.kvl> assembled") > 0 || program.poll(); }))
        << program.text;

    cXvfbDisplay::tShot shot;
    ASSERT_TRUE(waitFor([&] {
        shot = run.display.capture(run.window);
        return shot.width > 0 && bannerPixels(shot) > 200;
    })) << "no start banner\n" << program.text;

    // The player's car stands in the lower middle of the view, the road on both sides of it. The
    // chase camera may still be settling behind the car in the countdown's first frames, which a
    // busy machine draws slowly: any picture of the countdown will do.
    const auto carOnRoad = [](const cXvfbDisplay::tShot& s) {
        return shareIn(s, 0.4, 0.5, 0.6, 0.75).other > 0.5 && shareIn(s, 0.05, 0.55, 0.3, 0.85).road > 0.4 &&
               shareIn(s, 0.7, 0.55, 0.95, 0.85).road > 0.4;
    };
    for (cXvfbDisplay::tShot next = shot; !carOnRoad(shot) && bannerPixels(next) > 200;) {
        next = run.display.capture(run.window);
        if (bannerPixels(next) > 200)
            shot = next;
    }
    keepShot(shot, "cindervale", "countdown");
    EXPECT_TRUE(carOnRoad(shot)) << "car " << shareIn(shot, 0.4, 0.5, 0.6, 0.75).other << ", road "
                                 << shareIn(shot, 0.05, 0.55, 0.3, 0.85).road << " / "
                                 << shareIn(shot, 0.7, 0.55, 0.95, 0.85).road;
    // Nothing is added over the middle of the view as a blank white block (the lens flares and
    // the sun's glow are drawn only where their pictures are).
    int white = 0;
    for (int y = shot.height * 35 / 100; y < shot.height * 65 / 100; ++y)
        for (int x = shot.width * 4 / 10; x < shot.width * 6 / 10; ++x)
            white += (shot.at(x, y) & 0xFFFFFFu) == 0xFFFFFFu ? 1 : 0;
    EXPECT_LT(white, 200);
    // Once the banner has gone the race is on.
    ASSERT_TRUE(waitFor([&] {
        shot = run.display.capture(run.window);
        return shot.width > 0 && bannerPixels(shot) < 20;
    }));
    const cXvfbDisplay::tShot standing = shot;
    keepShot(standing, "cindervale", "car_on_road");

    // A busy machine draws few frames a second and the race's time goes at its frames' pace (a
    // tenth of a second at most a frame): a key is held until the view has changed, not for a
    // fixed time.
    const auto holdUntilTheViewChanges = [&](KeySym key, const cXvfbDisplay::tShot& from, cXvfbDisplay::tShot& now,
                                             bool release) {
        if (!run.display.sendKey(run.window, key, true))
            return false;
        // At least as long as a quick machine needs for a clear change, and as much of the race's
        // time on a slow one.
        run.display.waitFrames(15, std::chrono::milliseconds(1500));
        waitFor([&] {
            now = run.display.capture(run.window);
            return changedShare(from, now) > 0.1 || program.poll();
        });
        if (release)
            run.display.sendKey(run.window, key, false);
        return changedShare(from, now) > 0.1;
    };
    cXvfbDisplay::tShot driving;
    EXPECT_TRUE(holdUntilTheViewChanges(XK_Up, standing, driving, false)) << "the view does not move with the car";
    keepShot(driving, "cindervale", "driving");
    // Faster, the camera falls further back: the car is smaller, still in the lower middle.
    EXPECT_GT(shareIn(driving, 0.4, 0.45, 0.6, 0.7).other, 0.15) << "the car left the view's lower middle";

    for (KeySym key : {XK_Left, XK_Right}) {
        const cXvfbDisplay::tShot before = run.display.capture(run.window);
        cXvfbDisplay::tShot turned;
        EXPECT_TRUE(holdUntilTheViewChanges(key, before, turned, true)) << (key == XK_Left ? "Left" : "Right");
        keepShot(turned, "cindervale", key == XK_Left ? "steer_left" : "steer_right");
    }
    run.display.sendKey(run.window, XK_Up, false);
    EXPECT_FALSE(program.poll()) << program.text;

    ASSERT_TRUE(run.display.sendKey(run.window, XK_Escape, true));
    run.display.sendKey(run.window, XK_Escape, false);
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
}

// Without a readable menu file the game cannot show anything: it names the file and ends with
// exit code 1 on its own, instead of leaving a black window that takes no key.
TEST(CindervaleProgram, AMissingOrDamagedMenuFileIsNamedAndTheProgramEndsWithOne)
{
    const struct {
        const char* name;
        size_t keep; // bytes of the menu file left; 0 removes it
        const char* line;
    } CASES[] = {
        {"missing", 0, "Failed to open file <menu.xml>!"},
        {"cut short", 20000, "Menu load failed from <menu.xml>!"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        cProgramOnDisplay run("initCindervale", "data/cindervale");
        if (!run.unavailable.empty())
            GTEST_SKIP() << run.unavailable;
        if (c.keep == 0)
            std::filesystem::remove(run.folder / "menu.xml");
        else
            run.folder.write("menu.xml", run.folder.read("menu.xml").substr(0, c.keep));
        run.program = std::make_unique<cRunningProgram>(run.folder.path, run.display.name,
                                                        std::vector<std::string>{"-report"});
        cRunningProgram& program = *run.program;
        ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
        EXPECT_EQ(program.exitCode, 1) << program.text;
        EXPECT_EQ(program.count(c.line), 1) << program.text;
        EXPECT_EQ(program.count("The menu file <menu.xml> is missing or damaged"), 1) << program.text;
        // A game that ends at its start does not say it started.
        EXPECT_EQ(program.count("Cindervale started"), 0) << program.text;
        EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
        EXPECT_EQ(program.count("crash report"), 0) << program.text;
    }
}

// A menu file damaged once leaves no dead end: the run that refused it keeps nothing of it, and the
// good file put back with its old time starts the game, even beside a cache an older build made
// from the damaged text (newer than the file by its time).
TEST(CindervaleProgram, AMenuFileMendedWithItsOldTimeStartsTheGameAfterADamagedOne)
{
    cProgramOnDisplay run("initCindervale", "data/cindervale");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    const std::filesystem::path menuFile = run.folder / "menu.xml";
    const std::string good = run.folder.read("menu.xml");
    const auto goodTime = std::filesystem::last_write_time(menuFile) - std::chrono::hours(1);
    const std::string damaged = good.substr(0, 20000);
    run.folder.write("menu.xml", damaged);
    run.program = std::make_unique<cRunningProgram>(run.folder.path, run.display.name, std::vector<std::string>{"-report"});
    ASSERT_TRUE(waitFor([&] { return run.program->poll(); })) << run.program->text;
    EXPECT_EQ(run.program->exitCode, 1) << run.program->text;
    EXPECT_FALSE(run.folder.exists("menu.xml.bin")) << "a cache made from the damaged text";

    std::string staleCache = damaged;
    cCindervaleMenuReader::scramble(staleCache);
    run.folder.write("menu.xml.bin", staleCache);
    run.folder.write("menu.xml", good);
    std::filesystem::last_write_time(menuFile, goodTime);
    ASSERT_TRUE(run.start("Active page: MainMenu", {"-autousertest", "-report"}, "Torvex")) << run.output();
    cRunningProgram& program = *run.program;
    EXPECT_EQ(program.count("Menu load failed"), 0) << program.text;
    std::string cache = run.folder.read("menu.xml.bin");
    cCindervaleMenuReader::scramble(cache);
    EXPECT_EQ(cache, good) << "the cache is made again from the file that loaded";
    ASSERT_TRUE(run.display.closeWindow(run.window));
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
}

// A handful of the files the game reads on its way to the menu (a car's handling, the menu's
// environment, the language file, a menu object, the pointer's picture), damaged together, cut
// short and then of random bytes: with the crash report on, the game names each, opens its
// window and ends normally, writing no twin of a damaged settings file. Put back with their old
// times, as a copy that keeps the time does, the files start the game to its menu as before,
// the settings files read whole (their twins written again).
TEST(CindervaleProgram, DamagedContentFilesAreNamedAndTheMendedOnesStartTheGameAsBefore)
{
    const struct {
        const char* file;
        const char* named; // as the log names it, whichever separator it writes
        bool keyFile;
    } FILES[] = {
        {"ini/cars/DETROIT_Raptor.ini", "DETROIT_Raptor.ini", true},
        {"ini/environment/menu.ini", "menu.ini", true},
        {"english.lang", "english.lang", false},
        {"objects/levels/menu/button.kvo", "button.kvo", false},
        {"textures/custom/cursor.tga", "cursor.tga", false},
    };
    cProgramOnDisplay run("initCindervale", "data/cindervale");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    std::vector<std::string> good;
    for (const auto& f : FILES)
        good.push_back(run.folder.read(f.file));
    // Runs the game with the arguments until the condition holds and closes its window: false
    // when it ends before or does not end by itself with exit code 0.
    auto runUntil = [&](std::vector<std::string> arguments, const std::function<bool()>& condition) {
        run.program = std::make_unique<cRunningProgram>(run.folder.path, run.display.name, std::move(arguments));
        cRunningProgram& program = *run.program;
        if (!waitFor([&] { return program.poll() || (condition() && (run.window = run.display.findWindow("Torvex"))); }, 90) ||
            program.poll())
            return false;
        run.display.closeWindow(run.window);
        return waitFor([&] { return program.poll(); }) && program.exitCode == 0;
    };

    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut short" : "random bytes");
        uint32_t seed = 83;
        for (size_t i = 0; i < std::size(FILES); ++i) {
            std::string damaged = good[i];
            if (!cut) {
                for (char& byte : damaged)
                    byte = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
            } else if (FILES[i].keyFile) {
                // One letter into the key of the line at the middle.
                const size_t line = damaged.find('\n', damaged.size() / 2) + 1;
                damaged.resize(line + 1);
            } else {
                // Not right after a line's end: the language file would read as a shorter whole one.
                const size_t half = damaged.size() / 2;
                damaged.resize(half > 0 && damaged[half - 1] == '\n' ? half + 1 : half);
            }
            run.folder.write(FILES[i].file, damaged);
        }
        // Each named, its window up.
        const bool reached = runUntil({"-report"}, [&] {
            for (const auto& f : FILES)
                if (run.program->count(f.named) == 0)
                    return false;
            return true;
        });
        EXPECT_TRUE(reached) << run.output();
        for (const auto& f : FILES)
            EXPECT_GT(run.program->count(f.named), 0) << f.file << " not named\n" << run.output();
        EXPECT_EQ(run.program->count("crash report"), 0) << run.output();
        EXPECT_FALSE(run.folder.exists("ini/cars/DETROIT_Raptor.dat"));
        EXPECT_FALSE(run.folder.exists("ini/environment/menu.dat"));
    }

    for (size_t i = 0; i < std::size(FILES); ++i) {
        const std::filesystem::path path = run.folder / FILES[i].file;
        const auto time = std::filesystem::last_write_time(path) - std::chrono::hours(24);
        run.folder.write(FILES[i].file, good[i]);
        std::filesystem::last_write_time(path, time);
    }
    // The menu's first page: its car and objects are made by then.
    const bool reached = runUntil({"-autousertest", "-report"}, [&] { return run.program->count("Active page: MainMenu") > 0; });
    EXPECT_TRUE(reached) << run.output();
    EXPECT_TRUE(run.folder.exists("ini/cars/DETROIT_Raptor.dat"));
    EXPECT_TRUE(run.folder.exists("ini/environment/menu.dat"));
    EXPECT_EQ(run.program->count("crash report"), 0) << run.output();
}

// A damaged "profiles.dat" is not lost: its bytes are kept beside the fresh file the game writes,
// and the menu's first page says so in a message box, which Enter closes.
TEST(CindervaleProgram, ADamagedProfileFileIsKeptBesideAFreshOneAndTheMenuSaysSo)
{
    cProgramOnDisplay run("initCindervale", "data/cindervale");
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    const std::string damaged = "not the profiles of this game: a file cut short, or another game's";
    run.folder.write("profiles.dat", damaged);
    ASSERT_TRUE(run.start("Load finished: NULL", {"-autousertest", "-report"}, "Torvex")) << run.output();
    cRunningProgram& program = *run.program;
    ASSERT_TRUE(waitFor([&] { return program.count("Active page: MessageBox2") > 0 || program.poll(); }))
        << program.text;
    EXPECT_EQ(run.folder.read("profiles.dat.damaged"), damaged);
    EXPECT_EQ(run.folder.read("profiles.dat").size(), 4340u);
    // Once the menu camera has flown to the box, its first line stands in yellow across the middle.
    const auto boxLine = [](const cXvfbDisplay::tShot& s) {
        int yellow = 0;
        for (int y = s.height * 34 / 100; y < s.height * 42 / 100; ++y)
            for (int x = s.width * 2 / 10; x < s.width * 8 / 10; ++x) {
                const uint32_t p = s.at(x, y);
                yellow += ((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 170 && (p & 255) < 90 ? 1 : 0;
            }
        return yellow;
    };
    cXvfbDisplay::tShot shot;
    EXPECT_TRUE(waitFor([&] {
        shot = run.display.capture(run.window);
        return shot.width > 0 && boxLine(shot) > 300;
    })) << "yellow " << (shot.width > 0 ? boxLine(shot) : 0);
    keepShot(shot, "cindervale", "damaged_profiles");
    EXPECT_TRUE(run.pressUntil(XK_Return, "Active page: MainMenu")) << program.text;

    ASSERT_TRUE(run.display.closeWindow(run.window));
    ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
}

// True once the process takes the signal with a handler of its own (its "SigCgt" mask).
bool catches(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    return false;
}

// Ctrl-C or SIGTERM ends the program with 0 whenever it comes while the game starts: before the
// window opens (as soon as the program takes the signal), as the modules are installed, while the
// menu loads behind the start-up picture, while a race level loads and once the race runs, with
// and without the crash report (which reads the program's symbols before its window opens).
TEST(CindervaleProgram, AStopAtEveryPhaseOfTheStartEndsTheProgramWithZero)
{
    const struct {
        const char* phase;
        bool menu;
        std::vector<std::string> arguments;
        const char* line;  // sent once the output holds it; none: once the handler stands
        int signal;
    } cases[] = {
        {"before the window", true, {}, nullptr, SIGINT},
        {"before the window, with the report", true, {"-report"}, nullptr, SIGINT},
        {"modules installed", true, {}, "Options read from", SIGTERM},
        {"menu loading", true, {"-report"}, "Image loaded <custom/menu_logo>", SIGINT},
        {"race level loading", false, {}, READY_LINE, SIGTERM},
        {"race running", false, {"-report"}, "Race on <levels/oval_01.kvl> assembled", SIGINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        cProgramOnDisplay run("initCindervale", "data/cindervale");
        if (!run.unavailable.empty())
            GTEST_SKIP() << run.unavailable;
        if (!c.menu)
            run.folder.write("ini/options.ini", "menu = 0\nmenuSkip = 1\n" + run.folder.read("ini/options.ini"));
        cRunningProgram program(run.folder.path, run.display.name, c.arguments);
        ASSERT_TRUE(waitFor([&] {
            return program.poll() || (c.line ? program.count(c.line) > 0 : catches(program.child, c.signal));
        })) << program.text;
        ASSERT_EQ(program.exitCode, -2) << program.text;
        kill(program.child, c.signal);
        ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
        EXPECT_EQ(program.exitCode, 0) << program.text;
        EXPECT_EQ(program.count("crash report"), 0) << program.text;
    }
}

} // namespace cindervaleProgramTests
