// Two copies of the built racing game race each other over the LAN, as two players on one
// machine would: each is the program with the racing trailer on a copy of the sample content and
// a display of its own. One hosts a LAN game from the menu, the other hears its announcement,
// joins and says it is ready; the host adds an AI driver and starts, both load the race, each
// builds the other's car, the race waits in its cut scene until both players have pressed a key,
// both race and finish, both summaries lead back to the lobby, where the host lists the guest
// again, and both end cleanly when their windows close. The host announces to 255.255.255.255,
// so both run inside a private network that has only loopback: nothing leaves the machine.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "pngFile.h"
#include "programOnDisplay.h"

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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
                   "exec sleep 600",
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

    // A first start writes the fresh profiles; the active one then gets the player's name.
    bool makeProfile()
    {
        if (!run.start("Load finished: NULL", {"-autousertest", "-report"}, "Torvex"))
            return false;
        run.display.closeWindow(run.window);
        if (!waitFor([&] { return run.program->poll(); }) || run.program->exitCode != 0)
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

    bool start(const cLoopbackOnlyNetwork& network)
    {
        run.launcher = network.launcher();
        return run.start("Load finished: NULL", {"-autousertest", "-report"}, "Torvex");
    }

    bool press(KeySym key, const std::string& line) { return run.pressUntil(key, line); }
    // A key pressed and let go, as a player taps it.
    void tap(KeySym key)
    {
        run.display.sendKey(run.window, key, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        run.display.sendKey(run.window, key, false);
    }
    bool says(const std::string& line, int seconds = 60)
    {
        return waitFor([&] { return run.program->poll() || run.program->count(line) > 0; }, seconds) &&
               run.program->exitCode == -2;
    }

    // The window's picture, kept as lan_<name>.png beside the build's other pictures; the number
    // of distinct colours in it.
    size_t shot(const std::string& what)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        picture = run.display.capture(run.window);
        const char* folder = std::getenv("KV_SHOT_DIR");
        const std::string where = folder ? folder : std::string(std::getenv("KV_BINARY_DIR")) + "/screenshots/cindervale";
        std::filesystem::create_directories(where);
        writePngFile(where + "/lan_" + what + ".png", picture.width, picture.height, picture.pixels.data(),
                     picture.pixels.size());
        return std::set<uint32_t>(picture.pixels.begin(), picture.pixels.end()).size();
    }
    // Pictures taken one after the other, each kept as what, until one meets the condition; for
    // at most about a minute.
    template <class F> bool shows(const std::string& what, F condition)
    {
        for (int i = 0; i < 80; ++i)
            if (shot(what), condition(picture))
                return true;
        return false;
    }
    // Pixels of the last picture within a few steps of the colour in each channel.
    size_t pixelsNear(uint32_t colour) const
    {
        size_t n = 0;
        for (const uint32_t pixel : picture.pixels)
            n += !differs(pixel, colour) ? 1 : 0;
        return n;
    }

    bool endsCleanly()
    {
        run.display.closeWindow(run.window);
        return waitFor([&] { return run.program->poll(); }) && run.program->exitCode == 0;
    }

    const std::string& output() const { return run.program->text; }

    std::string name;
    cProgramOnDisplay run{"initCindervale", "data/cindervale"};
    cXvfbDisplay::tShot picture;
};

// The sample lobby's ready mark (its material's colour).
constexpr uint32_t READY_MARK = 0x4DD959;

TEST(CindervaleLanProgram, OneHostsTheOtherJoinsBothRaceAndEachBuildsTheOthersCar)
{
    cLoopbackOnlyNetwork network;
    if (!network.unavailable.empty())
        GTEST_SKIP() << network.unavailable;
    cPlayer host("ALDER"), guest("BIRCH");
    if (!host.run.unavailable.empty() || !guest.run.unavailable.empty())
        GTEST_SKIP() << host.run.unavailable << guest.run.unavailable;
    ASSERT_TRUE(host.makeProfile()) << host.run.output();
    ASSERT_TRUE(guest.makeProfile()) << guest.run.output();

    ASSERT_TRUE(host.start(network)) << host.run.output();
    ASSERT_TRUE(guest.start(network)) << guest.run.output();

    // The host: LAN GAME, then HOST (the page's first point).
    ASSERT_TRUE(host.press(XK_Down, "Active page point: main_freeplay")) << host.output();
    ASSERT_TRUE(host.press(XK_Down, "Active page point: main_lan")) << host.output();
    ASSERT_TRUE(host.press(XK_Return, "Active page: Multiplayer")) << host.output();
    ASSERT_TRUE(host.press(XK_Return, "Active page: MultiplayerLobby")) << host.output();
    ASSERT_TRUE(host.says("Lobby player 0: ALDER")) << host.output();

    // The guest: LAN GAME; the host's game is heard within a few announcements, chosen, joined.
    ASSERT_TRUE(guest.press(XK_Down, "Active page point: main_freeplay")) << guest.output();
    ASSERT_TRUE(guest.press(XK_Down, "Active page point: main_lan")) << guest.output();
    ASSERT_TRUE(guest.press(XK_Return, "Active page: Multiplayer")) << guest.output();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    guest.shot("1_games_heard");
    ASSERT_TRUE(guest.press(XK_Down, "Active page point: server0")) << guest.output();
    ASSERT_TRUE(guest.press(XK_Return, "Active page point: join")) << guest.output();
    // JOIN refuses while the list is still empty: a busy machine may take longer to hear the host.
    bool joined = false;
    for (int i = 0; i < 12 && !joined; ++i)
        joined = guest.run.pressUntil(XK_Return, "Active page: MultiplayerLobby", 4);
    ASSERT_TRUE(joined) << guest.output() << "\n---- the host\n" << host.output();

    // Both lobbies list both players.
    EXPECT_TRUE(host.says("Lobby player 1: BIRCH")) << host.output();
    EXPECT_TRUE(guest.says("Lobby player 0: ALDER")) << guest.output();
    EXPECT_TRUE(guest.says("Lobby player 1: BIRCH")) << guest.output();
    EXPECT_GT(host.shot("2_host_lobby"), 4u);
    EXPECT_GT(guest.shot("2_guest_lobby"), 4u);

    // The guest is ready; the host starts and both load the same race.
    ASSERT_TRUE(guest.press(XK_Down, "Active page point: lobby_ready")) << guest.output();
    ASSERT_TRUE(guest.press(XK_Return, "Lobby player 1 is ready.")) << guest.output();
    ASSERT_TRUE(host.says("Lobby player 1 is ready.")) << host.output();
    // The host's lobby shows a second ready mark.
    const size_t oneMark = host.pixelsNear(READY_MARK);
    EXPECT_GT(oneMark, 50u);
    EXPECT_TRUE(waitFor([&] {
        host.shot("3_host_lobby_ready");
        return host.pixelsNear(READY_MARK) > oneMark * 3 / 2;
    })) << oneMark << " pixels of one mark, " << host.pixelsNear(READY_MARK) << " now";
    // The host adds an AI driver (the page's AI point, four down from START: the blank READY
    // point is skipped), who takes the place after the guest's, and goes back to START.
    for (int i = 0; i < 4; ++i)
        host.tap(XK_Down), std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(host.says("Active page point: lobby_02b")) << host.output();
    host.tap(XK_Right);
    EXPECT_TRUE(host.says("Lobby player 2: ")) << host.output();
    EXPECT_TRUE(guest.says("Lobby player 2: ")) << guest.output();
    host.shot("3_host_lobby_with_ai");
    for (int i = 0; i < 4; ++i)
        host.tap(XK_Up), std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(host.says("Active page point: lobby_start")) << host.output();
    ASSERT_TRUE(host.press(XK_Return, "LAN race starts on race")) << host.output();
    ASSERT_TRUE(guest.says("LAN race starts on race")) << guest.output();
    ASSERT_TRUE(host.says("Load finished: startRaceSeq")) << host.output();
    ASSERT_TRUE(guest.says("Load finished: startRaceSeq")) << guest.output();

    // Each has built the other's car.
    EXPECT_TRUE(host.says("LAN car of <BIRCH> (user 1)")) << host.output();
    EXPECT_TRUE(guest.says("LAN car of <ALDER> (user 0)")) << guest.output();

    // The race opens on its cut scene, "Press Any Key" in white below the middle, and stays
    // there until every player has pressed a key: the guest's key alone starts nothing. Then
    // both races start, and each shows its race screen (places and laps in the upper left).
    const auto pressAnyKey = [](const cXvfbDisplay::tShot& s) { return s.brightPixels(35, 88, 65, 98); };
    const auto raceScreen = [](const cXvfbDisplay::tShot& s) { return s.brightPixels(3, 4, 30, 30); };
    for (cPlayer* player : {&host, &guest})
        EXPECT_TRUE(player->shows("4_" + player->name + "_cut_scene", [&](auto& s) { return pressAnyKey(s) > 100; }))
            << player->name << ": " << pressAnyKey(player->picture) << " bright pixels below the middle";
    guest.tap(XK_Return);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    for (cPlayer* player : {&host, &guest}) {
        player->shot("5_" + player->name + "_one_ready");
        EXPECT_LT(raceScreen(player->picture), 30) << player->name << ": the race started with one player ready";
    }
    host.tap(XK_Return);
    for (cPlayer* player : {&host, &guest})
        EXPECT_TRUE(player->shows("6_" + player->name + "_race", [&](auto& s) { return raceScreen(s) > 30; }))
            << player->name << ": no race screen\n" << player->output();

    // Both drive for a while; the pictures are kept for a person to look at.
    for (cPlayer* player : {&host, &guest})
        player->run.display.sendKey(player->run.window, XK_Up, true);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    for (cPlayer* player : {&host, &guest}) {
        EXPECT_GT(player->shot("7_" + player->name + "_driving"), 4u);
        EXPECT_GT(raceScreen(player->picture), 30) << player->name;
    }
    for (cPlayer* player : {&host, &guest})
        player->run.display.sendKey(player->run.window, XK_Up, false);

    // The host finishes first (the debug key End ends the lap, and so the race) and watches the
    // guest's car until the guest finishes too. Each summary names the winner once both have
    // finished; CONTINUE (preselected), past the winner's award, takes each back to the lobby.
    host.tap(XK_End);
    std::this_thread::sleep_for(std::chrono::seconds(7));
    guest.tap(XK_End);
    // The AI driver finishes its laps too, at the pace of the host's frames: slow on a busy
    // machine.
    for (cPlayer* player : {&host, &guest}) {
        EXPECT_TRUE(player->says("Summary Screen Winner shown", 120)) << player->name << "\n" << player->output();
        player->shot("8_" + player->name + "_summary");
    }
    host.run.program->poll();
    const int birchListed = host.run.program->count("Lobby player 1: BIRCH");
    for (cPlayer* player : {&host, &guest}) {
        bool back = false;
        for (int i = 0; i < 10 && !back; ++i)
            back = player->run.pressUntil(XK_Return, "Active page: MultiplayerLobby", 3);
        EXPECT_TRUE(back) << player->name << ": CONTINUE did not lead back to the lobby\n" << player->output();
    }
    // The host opens its lobby again; the guest waits until it hears the host, joins, and the
    // host lists it once more. The guest's own START point (blank) starts nothing.
    EXPECT_TRUE(waitFor([&] { return host.run.program->poll() || host.run.program->count("Lobby player 1: BIRCH") > birchListed; }))
        << host.output() << "\n---- the guest\n" << guest.output();
    guest.tap(XK_Return);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    for (cPlayer* player : {&host, &guest}) {
        player->run.program->poll();
        EXPECT_EQ(player->run.program->count("LAN race starts on race"), 1) << player->name << "\n" << player->output();
        EXPECT_GT(player->shot("9_" + player->name + "_back_in_lobby"), 4u);
    }

    EXPECT_TRUE(guest.endsCleanly()) << guest.output();
    EXPECT_TRUE(host.endsCleanly()) << host.output();
    for (cPlayer* player : {&host, &guest}) {
        EXPECT_EQ(player->run.program->count("crash report"), 0) << player->output();
        EXPECT_EQ(player->run.program->count("ASSERT"), 0) << player->output();
    }
}

} // namespace cindervaleLanProgramTests
