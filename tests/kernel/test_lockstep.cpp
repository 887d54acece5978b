// The start-up switches that put the clock and chance in a driver's hands: what they read, and
// the main loop under frame grants read from a stream.

#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cWin32KernelTimer.h"
#include "engine/kernel/lockstep.h"
#include "platform/time/platformTime.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace lockstepTests {

TEST(LockstepSwitches, ReadTheRateAndTheSeed)
{
    const struct {
        const char* commandLine;
        uint32_t framesPerSecond;
        bool seeded;
        uint32_t seed;
    } cases[] = {
        {"kovrane", 0, false, 0},
        {"kovrane -lockstep", 50, false, 0},
        {"kovrane -report -lockstep=25 -loadLevel a.kvl", 25, false, 0},
        {"kovrane -lockstep=1000", 1000, false, 0},
        // A rate out of range or no number gives the default rate, not the machine's clock.
        {"kovrane -lockstep=0", 50, false, 0},
        {"kovrane -lockstep=1001", 50, false, 0},
        {"kovrane -lockstep=fast", 50, false, 0},
        {"kovrane -lockstep=", 50, false, 0},
        // Only whole arguments count.
        {"kovrane -lockstepped x-lockstep -seeds=3", 0, false, 0},
        {"kovrane -seed=7", 0, true, 7},
        {"kovrane -seed=0 -lockstep", 50, true, 0},
        {"kovrane -seed=4294967295", 0, true, 4294967295u},
        {"kovrane -seed=4294967296", 0, false, 0},
        {"kovrane -seed=-1", 0, false, 0},
        {"kovrane -seed=12ab", 0, false, 0},
        // The last of a switch given twice (a restart appends the one it sets).
        {"kovrane -lockstep=20 -seed=1 -lockstep=30 -seed=2", 30, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const tLockstepSwitches switches = readLockstepSwitches(c.commandLine);
        EXPECT_EQ(switches.framesPerSecond, c.framesPerSecond);
        EXPECT_EQ(switches.seeded, c.seeded);
        if (c.seeded)
            EXPECT_EQ(switches.seed, c.seed);
    }
}

TEST(LockstepSwitches, TheSeedIsTheSwitchsOrOneUnderLockstepAlone)
{
    startLockstep("kovrane -lockstep -seed=9");
    EXPECT_TRUE(isLockstep());
    EXPECT_EQ(startupRandomSeed(), 9u);
    stopLockstep();
    startLockstep("kovrane -lockstep");
    EXPECT_EQ(startupRandomSeed(), 1u);
    stopLockstep();
    startLockstep("kovrane -seed=9");
    EXPECT_FALSE(isLockstep());
    EXPECT_EQ(startupRandomSeed(), 9u);
    stopLockstep();
    EXPECT_FALSE(isLockstep());
}

// The loop's world under grants: a journal of the pump's and the solver's calls with the kernel
// timer's clock at each, a pump that quits at a given pass.
std::vector<std::string> gLockstepJournal;
cScheduler* gLockstepScheduler = nullptr;
int gLockstepQuitAtPump = -1;

IKernelTimer* lockstepTimer()
{
    return gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER);
}

void lockstepPump()
{
    gLockstepJournal.push_back("pump@" + std::to_string(lockstepTimer()->getMilliseconds()));
    if (--gLockstepQuitAtPump == 0)
        gLockstepScheduler->quit();
}

class cJournalSolver : public IDependencySolver {
public:
    void setGraph(cDependencyGraph*) override {}
    void resolve(uint32_t, int) override
    {
        IKernelTimer* timer = lockstepTimer();
        gLockstepJournal.push_back("pass@" + std::to_string(timer->getMicroseconds()) + "/" +
                                   std::to_string(timer->getDeltaMilliseconds()) + "/" +
                                   std::to_string(timer->getDeltaSeconds()));
    }
    void pause() override {}
    void resume() override {}
};

class LockstepLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLockstepJournal.clear();
        gLockstepQuitAtPump = -1;
        grants = std::tmpfile();
        reports = std::tmpfile();
        setLockstepStreams(grants, reports);
    }
    void TearDown() override
    {
        gPumpMessages = nullptr;
        if (gKernel) {
            gKernel->uninstall(ClassID::KERNEL_TIMER);
            delete gKernel;
            gKernel = nullptr;
        }
        stopLockstep();
        setLockstepStreams(nullptr, nullptr);
        std::fclose(grants);
        std::fclose(reports);
    }

    // The switches taken as a launcher takes them (before the kernel timer is made), the grants
    // given, and the loop run until it ends.
    void run(const char* commandLine, const std::string& grantText)
    {
        std::fputs(grantText.c_str(), grants);
        std::rewind(grants);
        startLockstep(commandLine);
        gKernel = new cKernel;
        gKernel->install(ClassID::KERNEL_TIMER, kernelFactory<cWin32KernelTimer>, true);
        gPumpMessages = lockstepPump;
        gLockstepScheduler = &scheduler;
        scheduler.setSolver(&solver);
        scheduler.run();
    }
    std::string reported()
    {
        std::string text;
        std::rewind(reports);
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), reports))
            text += buffer;
        return text;
    }

    std::FILE* grants = nullptr;
    std::FILE* reports = nullptr;
    cScheduler scheduler;
    cJournalSolver solver;
    cCaptureLog log;
};

// Each pass reads the messages first (the clock still at the last pass) and then runs on a clock
// one frame further, whatever the machine's clock did; a grant's frames are reported once its last has run, and the loop ends
// with the grants. Lines that are no count grant nothing (and say so), a last line without its
// end counts.
TEST_F(LockstepLoop, RunsTheGrantedFramesOnTheFrameClock)
{
    run("kovrane -lockstep", "2\n\nnone\n 1 \n0\n2");
    const std::vector<std::string> expected = {
        "pump@0",  "pass@20000/20/0.020000", "pump@20", "pass@40000/20/0.020000", "pump@40",
        "pass@60000/20/0.020000", "pump@60", "pass@80000/20/0.020000", "pump@80", "pass@100000/20/0.020000",
    };
    EXPECT_EQ(gLockstepJournal, expected);
    EXPECT_EQ(reported(), "Lockstep frame 2 shown.\nLockstep frame 3 shown.\nLockstep frame 5 shown.\n");
    EXPECT_EQ(getLockstepFrame(), 5u);
    EXPECT_FALSE(scheduler.isRunning());
    EXPECT_TRUE(log.contains("The frame grants have ended"));
}

// A rate whose frame is no whole number of microseconds: the clock is counted from the frames,
// so that no frame's rounding adds up.
TEST_F(LockstepLoop, AFrameOfAnUnevenRateDoesNotDrift)
{
    run("kovrane -lockstep=3", "3\n");
    ASSERT_EQ(gLockstepJournal.size(), 6u);
    EXPECT_EQ(gLockstepJournal[1], "pass@333333/333/0.333000");
    EXPECT_EQ(gLockstepJournal[3], "pass@666666/333/0.333000");
    EXPECT_EQ(gLockstepJournal[5], "pass@1000000/334/0.334000");
}

// A quit read from the messages at a pass's start ends the loop before that pass.
TEST_F(LockstepLoop, AQuitReadAtAPasssStartEndsTheLoopWithoutThePass)
{
    gLockstepQuitAtPump = 2;
    run("kovrane -lockstep", "5\n");
    EXPECT_EQ(gLockstepJournal, (std::vector<std::string>{"pump@0", "pass@20000/20/0.020000", "pump@20"}));
    EXPECT_EQ(reported(), "");
}

// Without the switch the loop runs as ever: no grant is read, the messages come at a pass's end.
TEST_F(LockstepLoop, WithoutTheSwitchNothingIsRead)
{
    gLockstepQuitAtPump = 2;
    run("kovrane", "1\n");
    ASSERT_EQ(gLockstepJournal.size(), 4u);
    EXPECT_EQ(gLockstepJournal[0].rfind("pass@", 0), 0u);
    EXPECT_EQ(gLockstepJournal[1].rfind("pump@", 0), 0u);
    EXPECT_EQ(std::ftell(grants), 0L);
    EXPECT_EQ(reported(), "");
}

} // namespace lockstepTests
