// The built program under "-lockstep" and "-seed" plays the same game for the same keys however
// busy the machine: a castle of the second castle game and the racing game's sample race, each
// played twice with the same keys and seed, once as the machine is and once beside a busy loop
// on every core, show the same pictures bit for bit at every point the test looks (the castle's
// enemies, the computer's cars, the clocks and scores all on them).

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastel2ProgramSupport.h"
#include "lockstepDriver.h"
#include "programOnDisplay.h"

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lockstepProgramTests {

using tShots = std::vector<cXvfbDisplay::tShot>;

// A busy loop on every core for as long as it lives.
class cBusyCores {
public:
    cBusyCores()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (volatile unsigned long spin = 0;; spin = spin + 1) {
                }
            }
            if (child > 0)
                loops.push_back(child);
        }
    }
    ~cBusyCores()
    {
        for (pid_t loop : loops)
            kill(loop, SIGKILL);
        for (pid_t loop : loops)
            waitpid(loop, nullptr, 0);
    }
    cBusyCores(const cBusyCores&) = delete;
    cBusyCores& operator=(const cBusyCores&) = delete;

private:
    std::vector<pid_t> loops;
};

// The pictures of both plays agree bit for bit, point by point; the game moved between the
// first point and the last.
void expectSamePlays(const tShots& quiet, const tShots& busy, const char* game)
{
    ASSERT_EQ(quiet.size(), busy.size());
    ASSERT_GE(quiet.size(), 2u);
    for (size_t i = 0; i < quiet.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(quiet[i].width, 0);
        EXPECT_EQ(quiet[i].width, busy[i].width);
        EXPECT_EQ(quiet[i].height, busy[i].height);
        size_t differing = 0;
        for (size_t p = 0; p < quiet[i].pixels.size() && p < busy[i].pixels.size(); ++p)
            differing += quiet[i].pixels[p] != busy[i].pixels[p] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << "pixels differ";
        if (differing) {
            keepShot(quiet[i], game, ("lockstep-quiet-" + std::to_string(i)).c_str());
            keepShot(busy[i], game, ("lockstep-busy-" + std::to_string(i)).c_str());
        }
    }
    EXPECT_NE(quiet.front().pixels, quiet.back().pixels) << "the game did not move";
    keepShot(quiet.back(), game, "lockstep-end");
    keepShot(quiet.front(), game, "lockstep-start");
}

// The third land's castle, with its towers, ballista, patrol, dragon and bats: the player walks
// a line into the field and back to the edge and runs along it, while the castle's actors go
// their ways (on these keys and seed one of them meets the line, and a life is lost).
tShots playCastle(bool busyMachine, std::string& output, std::string& unavailable)
{
    constexpr char LEVEL[] = "levels/green/02/green_level_02.kvl";
    tShots shots;
    cBrastel2OnDisplay run;
    unavailable = run.unavailable;
    if (!unavailable.empty())
        return shots;
    run.addWindowedTester(true);
    EXPECT_TRUE(run.start(lockstepArguments({"-loadLevel", LEVEL}, 5), "Level <levels/green/02/green_level_02.kvl> started."))
        << run.program->text;
    if (!run.program || !run.window)
        return shots;
    cLockstepDriver frames(run.display, *run.program, run.window);
    // The busy loops start once the program runs: its frames are what they slow.
    std::unique_ptr<cBusyCores> loops(busyMachine ? new cBusyCores : nullptr);
    auto look = [&] { shots.push_back(frames.picture()); };
    EXPECT_TRUE(frames.frames(60));
    look();
    for (const auto& [key, count] : {std::pair<KeySym, int>{XK_Up, 60}, {XK_Right, 40}, {XK_Down, 80}, {XK_Left, 15}}) {
        EXPECT_TRUE(frames.hold(key, count));
        look();
    }
    EXPECT_TRUE(frames.hold({XK_Control_L, XK_Right}, 50));
    look();
    EXPECT_TRUE(frames.frames(150));
    look();
    loops.reset();
    EXPECT_TRUE(frames.closeWithAltF4()) << run.program->text;
    output = run.program->text;
    return shots;
}

// The sample race at once: the countdown, then the player's car driven on along the ring
// among the computer's three.
tShots playRace(bool busyMachine, std::string& output, std::string& unavailable)
{
    tShots shots;
    cProgramOnDisplay run("initCindervale", "data/cindervale");
    unavailable = run.unavailable;
    if (!unavailable.empty())
        return shots;
    run.folder.write("ini/options.ini", "menu = 0\nmenuSkip = 1\n" + run.folder.read("ini/options.ini"));
    EXPECT_TRUE(run.start("Cindervale started at 1024 x 576.", lockstepArguments({}, 5), "Torvex")) << run.output();
    if (!run.program || !run.window)
        return shots;
    cLockstepDriver frames(run.display, *run.program, run.window);
    std::unique_ptr<cBusyCores> loops(busyMachine ? new cBusyCores : nullptr);
    auto look = [&] { shots.push_back(frames.picture()); };
    EXPECT_TRUE(frames.until([&] { return run.program->count("Race on <levels/oval_01.kvl> assembled") > 0; }, 500))
        << run.output();
    EXPECT_TRUE(frames.frames(100));
    look();
    EXPECT_TRUE(frames.hold(XK_Up, 200));
    look();
    EXPECT_TRUE(frames.hold({XK_Up, XK_Left}, 30));
    look();
    EXPECT_TRUE(frames.hold(XK_Up, 100));
    look();
    loops.reset();
    EXPECT_TRUE(frames.closeWindow()) << run.output();
    output = run.program->text;
    return shots;
}

TEST(LockstepProgram, TheSameKeysGiveTheSameCastleOnABusyMachine)
{
    std::string quietOutput, busyOutput, unavailable;
    const tShots quiet = playCastle(false, quietOutput, unavailable);
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    const tShots busy = playCastle(true, busyOutput, unavailable);
    expectSamePlays(quiet, busy, "brastel2");
    EXPECT_EQ(busyOutput.find("ERR"), std::string::npos) << busyOutput;
}

TEST(LockstepProgram, TheSameKeysGiveTheSameRaceOnABusyMachine)
{
    std::string quietOutput, busyOutput, unavailable;
    const tShots quiet = playRace(false, quietOutput, unavailable);
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    const tShots busy = playRace(true, busyOutput, unavailable);
    expectSamePlays(quiet, busy, "cindervale");
    EXPECT_EQ(busyOutput.find("crash report"), std::string::npos) << busyOutput;
}

} // namespace lockstepProgramTests
