// Two copies of the built racing game race each other over the LAN, as two players on one
// machine would: each is the program with the racing trailer on a copy of the sample content and
// a display of its own. One hosts a LAN game from the menu; the other is started with the host's
// address ("+connect"), joins its lobby, picks a car and paint on the car page it opens with CAR
// and says it is ready; the host adds an AI driver and starts, both load the race, each builds
// the other's car, the race waits in its cut scene until both players have pressed a key, both
// race (each sees the guest's car in its paint: the guest behind it, the host once it has
// finished and watches the guest) and finish, both summaries lead back to the lobby, where the
// guest rejoins by the address it joined and the host lists it again; then the guest leaves,
// hears the host's game in the list, joins it from there, and both end cleanly when their
// windows close. The host announces to 255.255.255.255, so both run inside a private network
// that has only loopback: nothing leaves the machine. Each step waits for what it shows: a line
// of the program's output or a picture; a key is pressed again only while the line that says it
// was taken has not come. On a busy machine a frame may take seconds: no wait counts on a frame
// rate, each only keeps a program that hangs from holding the test for ever. Both programs'
// output is kept beside the pictures, and the test says when each step was reached.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "pngFile.h"
#include "programOnDisplay.h"

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cindervaleLanProgramTests {

// A network namespace with loopback only, held open by a sleeping process that the programs
// join. Broadcasts to 255.255.255.255 are delivered on loopback there and go nowhere else.
class cLoopbackOnlyNetwork {
public:
    cLoopbackOnlyNetwork()
    {
        int fds[2];
        if (pipe(fds) != 0) {
            unavailable = "no pipe";
            return;
        }
        holder = fork();
        if (holder == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            execlp("unshare", "unshare", "-rn", "sh", "-c",
                   "ip link set lo up && ip route add broadcast 255.255.255.255 dev lo table local && echo ready && "
                   "exec sleep infinity",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string said;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            said += c;
        close(fds[0]);
        if (said != "ready")
            unavailable = "no private network with loopback only (unshare -rn): " + said;
    }
    ~cLoopbackOnlyNetwork()
    {
        if (holder > 0) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
        }
    }
    cLoopbackOnlyNetwork(const cLoopbackOnlyNetwork&) = delete;
    cLoopbackOnlyNetwork& operator=(const cLoopbackOnlyNetwork&) = delete;

    // The command that runs a program inside the network.
    std::vector<std::string> launcher() const
    {
        return {"nsenter", "-t", std::to_string(holder), "-U", "-n", "--preserve-credentials"};
    }

    pid_t holder = -1;
    std::string unavailable;
};

std::string shotFolder()
{
    const char* folder = std::getenv("KV_SHOT_DIR");
    return folder ? folder : std::string(std::getenv("KV_BINARY_DIR")) + "/screenshots/cindervale";
}

// Each step as it is reached, with the seconds since the test began.
void reached(const std::string& what)
{
    static const auto start = std::chrono::steady_clock::now();
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start;
    std::printf("[ step ] %7.1f s: %s\n", since.count(), what.c_str());
    std::fflush(stdout);
}

// How long one step may wait for what it waits for, in seconds: long enough for the slowest
// machine, short enough that a program which hangs fails the test before its time limit.
constexpr int STEP_SECONDS = 300;

// One player's copy of the game: the program with the racing trailer in place of the plain one,
// the menu on, and a profile of its own name.
class cPlayer {
public:
    explicit cPlayer(const char* profileName) : name(profileName)
    {
        if (!run.unavailable.empty())
            return;
        const std::string binary = std::getenv("KV_BINARY_DIR");
        std::filesystem::remove(run.folder / "kovrane");
        std::filesystem::remove(run.folder / "init");
        const std::string command = "'" + binary + "/append-trailer' '" + binary + "/kovrane' '" + (run.folder / "kovrane") +
                                    "' initCindervale > /dev/null";
        if (std::system(command.c_str()) != 0) {
            run.unavailable = "append-trailer failed";
            return;
        }
        std::string options = run.folder.read("ini/options.ini");
        // The debug keys are on: End finishes each player's lap.
        run.folder.write("ini/options.ini", "menu = 1\nmenuSkip = 0\ndebugBindsEnabled = 1\n" + options);
    }

    // A first start writes the fresh profiles (launched here, so that both players' programs
    // start side by side); makeProfile ends it and gives the active one the player's name.
    void startFresh() { run.launch({"-autousertest", "-report"}); }
    bool makeProfile()
    {
        if (!run.started("Load finished: NULL", "Torvex", STEP_SECONDS))
            return false;
        run.display.closeWindow(run.window);
        if (!waitFor([&] { return run.program->poll(); }, STEP_SECONDS) || run.program->exitCode != 0)
            return false;
        std::string bytes = run.folder.read("profiles.dat");
        // The header's 20 bytes, then the records of 864 bytes with the name at 627; the fresh
        // file's active record is the first.
        constexpr size_t NAME = 20 + 627;
        if (bytes.size() != 4340)
            return false;
        bytes.replace(NAME, name.size() + 1, std::string(name) + '\0');
        run.folder.write("profiles.dat", bytes);
        return true;
    }

    // Started on the menu, or with the address of a host to join ("+connect").
    bool start(const cLoopbackOnlyNetwork& network, const char* host = nullptr)
    {
        run.launcher = network.launcher();
        if (!host)
            return run.start("Load finished: NULL", {"-autousertest", "-report"}, "Torvex", STEP_SECONDS);
        return run.start("Load finished: joinToServerFromSteam", {"-autousertest", "-report", "+connect", host}, "Torvex",
                         STEP_SECONDS);
    }

    bool press(KeySym key, const std::string& line) { return run.pressUntil(key, line, STEP_SECONDS); }
    // The key, pressed again until the line says a press was taken: it is said in the frame that
    // takes it, so a press it does not follow within a minute was not taken.
    bool pressUntilTaken(KeySym key, const std::string& line)
    {
        for (int i = 0; i < STEP_SECONDS / 60; ++i)
            if (run.pressUntil(key, line, 60))
                return true;
        return false;
    }
    // A key pressed and let go, as a player taps it: held over two frames the program drew.
    void tap(KeySym key)
    {
        run.display.sendKey(run.window, key, true);
        run.display.settle(2, std::chrono::seconds(3));
        run.display.sendKey(run.window, key, false);
    }
    bool says(const std::string& line, int seconds = STEP_SECONDS)
    {
        return waitFor([&] { return run.program->poll() || run.program->count(line) > 0; }, seconds) &&
               run.program->exitCode == -2;
    }

    // The window's picture three frames on (what the last key or line led to drawn), kept as
    // lan_<name>.png beside the build's other pictures; the number of distinct colours in it.
    size_t shot(const std::string& what)
    {
        look();
        keep(what);
        return std::set<uint32_t>(picture.pixels.begin(), picture.pixels.end()).size();
    }
    // Pictures taken one after the other, three frames apart, until `times` in a row meet the
    // condition; the last is kept as what.
    template <class F> bool shows(const std::string& what, F condition, int times = 1)
    {
        int row = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(STEP_SECONDS);
        bool seen = false;
        while (!seen && std::chrono::steady_clock::now() < end && !run.program->poll())
            seen = (look(), row = condition(picture) ? row + 1 : 0) == times;
        keep(what);
        return seen;
    }
    // Three frames on: a busy machine may take seconds a frame.
    void look()
    {
        run.display.settle(3, std::chrono::seconds(60));
        picture = run.display.capture(run.window);
    }
    void keep(const std::string& what) const
    {
        const std::string where = shotFolder();
        std::filesystem::create_directories(where);
        writePngFile(where + "/lan_" + what + ".png", picture.width, picture.height, picture.pixels.data(),
                     picture.pixels.size());
    }
    // Waits, pressing nothing, until the line has come once more than it had when the wait began.
    bool saysAgain(const std::string& line, int before)
    {
        return waitFor([&] { return run.program->poll() || run.program->count(line) > before; }, STEP_SECONDS) &&
               run.program->exitCode == -2;
    }
    int count(const std::string& line)
    {
        run.program->poll();
        return run.program->count(line);
    }
    // Pixels of the last picture within a few steps of the colour in each channel.
    size_t pixelsNear(uint32_t colour) const
    {
        size_t n = 0;
        for (const uint32_t pixel : picture.pixels)
            n += !differs(pixel, colour) ? 1 : 0;
        return n;
    }

    // What the program said, kept as lan_<name>.log beside the pictures.
    ~cPlayer()
    {
        if (!run.program)
            return;
        run.program->poll();
        std::filesystem::create_directories(shotFolder());
        std::ofstream(shotFolder() + "/lan_" + name + ".log") << run.program->text;
    }

    bool endsCleanly()
    {
        run.display.closeWindow(run.window);
        return waitFor([&] { return run.program->poll(); }, STEP_SECONDS) && run.program->exitCode == 0;
    }

    const std::string& output() const { return run.program->text; }
    // The page the output named last.
    std::string page() const
    {
        const std::string& text = run.program->text;
        const std::string said = "Active page: ";
        const size_t at = text.rfind(said);
        if (at == std::string::npos)
            return "";
        const size_t end = text.find('\n', at);
        return text.substr(at + said.size(), (end == std::string::npos ? text.size() : end) - at - said.size());
    }

    std::string name;
    cProgramOnDisplay run{"initCindervale", "data/cindervale"};
    cXvfbDisplay::tShot picture;
};

// The sample lobby's ready mark (its material's colour).
constexpr uint32_t READY_MARK = 0x4DD959;

// The yellow of the paint the guest chooses (the sample's third paint of its second open car),
// lit or in shade: much red and green, little blue.
bool yellowPaint(uint32_t pixel)
{
    const int r = static_cast<int>(pixel >> 16 & 0xFF), g = static_cast<int>(pixel >> 8 & 0xFF),
              b = static_cast<int>(pixel & 0xFF);
    return r > 100 && g > 85 && b * 2 < g && std::abs(r - g) * 4 < r;
}
// Pixels of that yellow inside the rectangle, given in hundredths of the picture's size.
size_t yellowPixels(const cXvfbDisplay::tShot& s, int left, int top, int right, int bottom)
{
    size_t n = 0;
    for (int y = s.height * top / 100; y < s.height * bottom / 100; ++y)
        for (int x = s.width * left / 100; x < s.width * right / 100; ++x)
            n += yellowPaint(s.at(x, y)) ? 1 : 0;
    return n;
}
// Where a follow camera shows the car it follows: the lower middle.
size_t followedCarYellow(const cXvfbDisplay::tShot& s)
{
    return yellowPixels(s, 35, 50, 65, 85);
}
// The cut scene's flight over the starting grid, below its yellow trophy time.
size_t gridYellow(const cXvfbDisplay::tShot& s)
{
    return yellowPixels(s, 0, 15, 100, 85);
}

TEST(CindervaleLanProgram, OneHostsTheOtherJoinsByAddressWithItsCarBothRaceAndItRejoins)
{
    cLoopbackOnlyNetwork network;
    if (!network.unavailable.empty())
        GTEST_SKIP() << network.unavailable;
    reached("the test begins");
    cPlayer host("ALDER"), guest("BIRCH");
    if (!host.run.unavailable.empty() || !guest.run.unavailable.empty())
        GTEST_SKIP() << host.run.unavailable << guest.run.unavailable;
    // Both first starts side by side, each player's program on its own display and folder.
    host.startFresh();
    guest.startFresh();
    ASSERT_TRUE(host.makeProfile()) << host.run.output();
    ASSERT_TRUE(guest.makeProfile()) << guest.run.output();
    reached("both profiles made");

    // The host: LAN GAME, then HOST (the page's first point).
    ASSERT_TRUE(host.start(network)) << host.run.output();
    ASSERT_TRUE(host.press(XK_Down, "Active page point: main_freeplay")) << host.output();
    ASSERT_TRUE(host.press(XK_Down, "Active page point: main_lan")) << host.output();
    ASSERT_TRUE(host.press(XK_Return, "Active page: Multiplayer")) << host.output();
    ASSERT_TRUE(host.press(XK_Return, "Active page: MultiplayerLobby")) << host.output();
    ASSERT_TRUE(host.says("Lobby player 0: ALDER")) << host.output();
    reached("the host's lobby");

    // The guest starts with the host's address and opens the lobby joined.
    ASSERT_TRUE(guest.start(network, "127.0.0.1:27753")) << guest.run.output();
    EXPECT_TRUE(guest.says("Active page: MultiplayerLobby")) << guest.output();
    EXPECT_TRUE(host.says("Lobby player 1: BIRCH")) << host.output() << "\n---- the guest\n" << guest.output();
    EXPECT_TRUE(guest.says("Lobby player 0: ALDER")) << guest.output();
    EXPECT_TRUE(guest.says("Lobby player 1: BIRCH")) << guest.output();
    reached("the guest in the lobby");
    // The host's own ready mark, once drawn.
    EXPECT_TRUE(host.shows("2_host_lobby", [&](auto&) { return host.pixelsNear(READY_MARK) > 50; }));
    const size_t oneMark = host.pixelsNear(READY_MARK);
    EXPECT_GT(guest.shot("2_guest_lobby"), 4u);

    // CAR opens the car page (the lobby shows a race of the first map, which the campaign starts
    // at once): the guest's second open car and its third paint, then back to the lobby.
    ASSERT_TRUE(guest.press(XK_Down, "Active page point: lobby_ready")) << guest.output();
    ASSERT_TRUE(guest.press(XK_Down, "Active page point: lobby_car")) << guest.output();
    // Pages change behind a fade, which takes no keys: each step waits for the fade's end.
    ASSERT_TRUE(guest.press(XK_Return, "Load finished: mapFadeSeq")) << guest.output();
    ASSERT_EQ(guest.page(), "CarSelect") << guest.output();
    ASSERT_TRUE(guest.press(XK_Right, "Select car: ")) << guest.output();
    ASSERT_TRUE(guest.press(XK_Up, "Select paint: 02")) << guest.output();
    ASSERT_TRUE(guest.press(XK_Up, "Select paint: 03")) << guest.output();
    guest.shot("3_guest_car_page");
    ASSERT_TRUE(guest.press(XK_Escape, "Load finished: mapFadeSeq")) << guest.output();
    ASSERT_EQ(guest.page(), "MultiplayerLobby") << guest.output();
    EXPECT_EQ(guest.run.program->count("LAN race starts on race"), 0) << guest.output();

    // The guest is ready; the host sees it, with a second ready mark.
    ASSERT_TRUE(guest.press(XK_Down, "Active page point: lobby_ready")) << guest.output();
    ASSERT_TRUE(guest.press(XK_Return, "Lobby player 1 is ready.")) << guest.output();
    ASSERT_TRUE(host.says("Lobby player 1 is ready.")) << host.output();
    EXPECT_TRUE(host.shows("3_host_lobby_ready", [&](auto&) { return host.pixelsNear(READY_MARK) > oneMark * 3 / 2; }))
        << oneMark << " pixels of one mark, " << host.pixelsNear(READY_MARK) << " now";
    reached("the guest ready");
    // The host adds an AI driver (the page's AI point, four down from START: the blank READY
    // point is skipped), who takes the place after the guest's, and goes back to START.
    for (const char* point : {"lobby_car", "chat", "lobby_01b", "lobby_02b"})
        ASSERT_TRUE(host.press(XK_Down, std::string("Active page point: ") + point)) << host.output();
    EXPECT_TRUE(host.press(XK_Right, "Lobby player 2: ")) << host.output();
    EXPECT_TRUE(guest.says("Lobby player 2: ")) << guest.output();
    host.shot("3_host_lobby_with_ai");
    for (const char* point : {"lobby_01b", "chat", "lobby_car", "lobby_start"})
        ASSERT_TRUE(host.press(XK_Up, std::string("Active page point: ") + point)) << host.output();
    ASSERT_TRUE(host.press(XK_Return, "LAN race starts on race")) << host.output();
    ASSERT_TRUE(guest.says("LAN race starts on race")) << guest.output();
    ASSERT_TRUE(host.says("Load finished: startRaceSeq")) << host.output();
    ASSERT_TRUE(guest.says("Load finished: startRaceSeq")) << guest.output();
    reached("both races loaded");

    // Each has built the other's car: the host the guest's choice.
    EXPECT_TRUE(host.says("LAN car of <BIRCH> (user 1): car_OKINAWA_Raiden")) << host.output();
    EXPECT_TRUE(guest.says("LAN car of <ALDER> (user 0)")) << guest.output();

    // The race opens on its cut scene, "Press Any Key" in white below the middle, and stays
    // there until every player has pressed a key: the guest's key alone starts nothing, also once
    // the host has taken it. Then both races start, and each shows its race screen (places and
    // laps in the upper left).
    const auto pressAnyKey = [](const cXvfbDisplay::tShot& s) { return s.brightPixels(35, 88, 65, 98); };
    const auto raceScreen = [](const cXvfbDisplay::tShot& s) { return s.brightPixels(3, 4, 30, 30); };
    for (cPlayer* player : {&host, &guest})
        EXPECT_TRUE(player->shows("4_" + player->name + "_cut_scene", [&](auto& s) { return pressAnyKey(s) > 100; }))
            << player->name << ": " << pressAnyKey(player->picture) << " bright pixels below the middle";
    // The host's flight over the grid passes the guest's car, in the yellow it chose.
    EXPECT_TRUE(host.shows("4_ALDER_sees_BIRCH", [&](auto& s) { return gridYellow(s) > 80; }, 2))
        << gridYellow(host.picture) << " yellow pixels on the grid";
    ASSERT_TRUE(guest.press(XK_Return, "LAN player 1 is ready.")) << guest.output();
    ASSERT_TRUE(host.says("LAN player 1 is confirmed.")) << host.output();
    for (cPlayer* player : {&host, &guest}) {
        player->shot("5_" + player->name + "_one_ready");
        EXPECT_LT(raceScreen(player->picture), 30) << player->name << ": the race started with one player ready";
    }
    EXPECT_TRUE(host.press(XK_Return, "LAN player 0 is ready.")) << host.output();
    for (cPlayer* player : {&host, &guest})
        EXPECT_TRUE(player->shows("6_" + player->name + "_race", [&](auto& s) { return raceScreen(s) > 30; }))
            << player->name << ": no race screen\n" << player->output();
    reached("both racing");

    // Both drive; the guest's camera follows its own car, in the yellow it chose.
    for (cPlayer* player : {&host, &guest})
        player->run.display.sendKey(player->run.window, XK_Up, true);
    EXPECT_TRUE(guest.shows("7_BIRCH_driving", [&](auto& s) { return followedCarYellow(s) > 300; }, 2))
        << followedCarYellow(guest.picture) << " yellow pixels where the guest's car is";
    EXPECT_GT(host.shot("7_ALDER_driving"), 4u);
    EXPECT_GT(raceScreen(host.picture), 30);

    // Both finish (the debug key End ends the lap, and so the race). Each summary names the
    // winner once both have finished; CONTINUE (preselected), past the winner's award, takes each
    // back to the lobby.
    for (cPlayer* player : {&host, &guest})
        player->run.display.sendKey(player->run.window, XK_Up, false);
    // End waits for the race's start (the countdown may still run): tapped until it is taken.
    for (cPlayer* player : {&host, &guest}) {
        const int before = player->count("End finishes the race.");
        const auto taken = [&] { return player->count("End finishes the race.") > before; };
        for (int i = 0; i < STEP_SECONDS && !taken(); ++i) {
            player->tap(XK_End);
            waitFor(taken, 1);
        }
        ASSERT_TRUE(taken()) << player->name << "\n" << player->output();
    }
    for (cPlayer* player : {&host, &guest}) {
        EXPECT_TRUE(player->says("Summary Screen Winner shown")) << player->name << "\n" << player->output();
        player->shot("8_" + player->name + "_summary");
    }
    reached("both summaries");
    const int birchListed = host.count("Lobby player 1: BIRCH");
    for (cPlayer* player : {&host, &guest}) {
        // CONTINUE (preselected); an award screen, when the race earned one, takes a key of its
        // own. Then the way back to the lobby, behind fades that take no keys: no key more, or it
        // would go to a page on the way (the main page, the lobby's waiting box).
        const int lobbies = player->count("Active page: MultiplayerLobby");
        const int awards = player->count("Award screen shown");
        const int shown = player->count("Achievements shown");
        ASSERT_TRUE(player->pressUntilTaken(XK_Return, "Summary screen left: continue")) << player->name << "\n"
                                                                                        << player->output();
        ASSERT_TRUE(waitFor([&] {
            return player->count("Award screen shown") > awards || player->count("Achievements shown") > shown;
        }, STEP_SECONDS)) << player->name << "\n" << player->output();
        if (player->count("Award screen shown") > awards) {
            ASSERT_TRUE(player->pressUntilTaken(XK_Return, "Award screen left: continue")) << player->name << "\n"
                                                                                          << player->output();
        }
        EXPECT_TRUE(player->saysAgain("Active page: MultiplayerLobby", lobbies))
            << player->name << ": CONTINUE did not lead back to the lobby\n" << player->output();
    }
    reached("both back in the lobby");
    // The host opens its lobby again; the guest, which joined by address, waits until it hears
    // the host there, joins the same address, and the host lists it once more.
    EXPECT_TRUE(guest.says("Back in the lobby of the host.")) << guest.output();
    EXPECT_TRUE(host.saysAgain("Lobby player 1: BIRCH", birchListed)) << host.output() << "\n---- the guest\n" << guest.output();
    reached("the guest rejoined");
    // The guest's own START point (blank) starts nothing: once the key after it is taken, no race
    // has started.
    guest.tap(XK_Return);
    ASSERT_TRUE(guest.press(XK_Down, "Active page point: lobby_ready")) << guest.output();
    for (cPlayer* player : {&host, &guest}) {
        player->run.program->poll();
        EXPECT_EQ(player->run.program->count("LAN race starts on race"), 1) << player->name << "\n" << player->output();
        EXPECT_GT(player->shot("9_" + player->name + "_back_in_lobby"), 4u);
    }

    // The guest leaves the lobby; the list of games heard shows the host's name in its first row,
    // and the guest joins it from there.
    const int birchListedAgain = host.count("Lobby player 1: BIRCH");
    ASSERT_TRUE(guest.press(XK_Escape, "Load finished: mapFadeSeq")) << guest.output();
    ASSERT_EQ(guest.page(), "Multiplayer") << guest.output();
    EXPECT_TRUE(guest.shows("10_games_heard", [](auto& s) { return s.brightPixels(30, 22, 75, 34) > 100; }))
        << guest.output();
    ASSERT_TRUE(guest.press(XK_Down, "Active page point: server0")) << guest.output();
    ASSERT_TRUE(guest.press(XK_Return, "Active page point: join")) << guest.output();
    ASSERT_TRUE(guest.press(XK_Return, "Active page: MultiplayerLobby")) << guest.output();
    EXPECT_TRUE(host.saysAgain("Lobby player 1: BIRCH", birchListedAgain))
        << host.output() << "\n---- the guest\n" << guest.output();
    EXPECT_TRUE(guest.says("Lobby player 0: ALDER")) << guest.output();
    reached("the guest joined from the list");

    EXPECT_TRUE(guest.endsCleanly()) << guest.output();
    EXPECT_TRUE(host.endsCleanly()) << host.output();
    for (cPlayer* player : {&host, &guest}) {
        EXPECT_EQ(player->run.program->count("crash report"), 0) << player->output();
        EXPECT_EQ(player->run.program->count("ASSERT"), 0) << player->output();
    }
}

} // namespace cindervaleLanProgramTests
