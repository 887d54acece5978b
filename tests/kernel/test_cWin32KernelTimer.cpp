/*
 * Checks how the kernel timer turns a microsecond clock into totals and per-frame deltas, and how
 * timer nodes behave in a dependency graph. The timer tests swap the platform's clock for a
 * variable, move it by hand and call update, so each expected number follows from the microseconds
 * added. Scale, fixed step and wrap time each change the deltas in their own way while the
 * millisecond total goes on with real time. The node tests need no clock: they look at names and
 * classes and at a branch that is cut off by a stopped node.
 */
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernelTimerNode.h"
#include "engine/kernel/cQueueBasedDependencySolver.h"
#include "engine/kernel/cTimer.h"
#include "engine/kernel/cWin32KernelTimer.h"
#include "platform/time/platformTime.h"

#include "kernel/cTestNode.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// Read through a plain function, since the platform takes a clock as a function pointer. That is
// why the time is a global and not a member of the fixture.
uint64_t gTimerNow = 0;
uint64_t timerFakeClock() { return gTimerNow; }

// Every test runs on a clock that only moves when the test moves it.
class KernelTimer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An odd start away from zero shows that the timer counts from its own beginning and not
        // from the clock's.
        gTimerNow = 1234567;
        platform::setMicrosecondClock(timerFakeClock);
    }
    void TearDown() override { platform::setMicrosecondClock(nullptr); }

    static void frame(cWin32KernelTimer& timer, uint64_t microseconds)
    {
        // The clock has to move before update, which measures the time since the update before it.
        gTimerNow += microseconds;
        timer.update();
    }
};

} // namespace

TEST_F(KernelTimer, StartsAtZeroAndCountsInMillisecondSteps)
{
    cWin32KernelTimer timer;
    EXPECT_EQ(timer.classId, ClassID::KERNEL_TIMER);
    EXPECT_EQ(timer.getMicroseconds(), 0u);
    EXPECT_EQ(timer.getDeltaMilliseconds(), 0u);
    EXPECT_EQ(timer.getDeltaSeconds(), 0.0f);

    frame(timer, 16700);
    EXPECT_EQ(timer.getMicroseconds(), 16700u);
    EXPECT_EQ(timer.getDeltaMicroseconds(), 16700u);
    EXPECT_EQ(timer.getMilliseconds(), 16u);
    EXPECT_EQ(timer.getDeltaMilliseconds(), 16u);
    // The seconds come from the whole milliseconds: 16700 microseconds give 0.016 and not 0.0167.
    EXPECT_FLOAT_EQ(timer.getDeltaSeconds(), 0.016f);
    frame(timer, 16700);
    EXPECT_EQ(timer.getMilliseconds(), 33u);
    // The total is 33400 microseconds, cut to 33 milliseconds, and the delta is the difference of
    // the cut totals, 33 - 16 = 17. The fractions are made up later instead of being lost.
    EXPECT_EQ(timer.getDeltaMilliseconds(), 17u);
    EXPECT_EQ(timer.getSeconds(), 33 * 0.001f);
}

TEST_F(KernelTimer, ScaleShortensTheDeltasButNotTheTotals)
{
    cWin32KernelTimer timer;
    timer.setTimeScale(0.5f);
    frame(timer, 33000);
    // 33 * 0.5 = 16.5 is cut to 16 for the whole count, while the seconds below keep the half as
    // 0.0165.
    EXPECT_EQ(timer.getDeltaMilliseconds(), 16u);
    EXPECT_EQ(timer.getDeltaMicroseconds(), 16500u);
    EXPECT_FLOAT_EQ(timer.getDeltaSeconds(), 0.0165f);
    EXPECT_EQ(timer.getMilliseconds(), 33u);
    EXPECT_FLOAT_EQ(timer.getSeconds(), 0.033f);
}

TEST_F(KernelTimer, NegativeScaleGivesZeroDeltaCounts)
{
    cWin32KernelTimer timer;
    // A negative product has no place in an unsigned count, so both counts give 0 and do not wrap
    // to a huge number.
    timer.setTimeScale(-1.0f);
    frame(timer, 20000);
    EXPECT_EQ(timer.getDeltaMilliseconds(), 0u);
    EXPECT_EQ(timer.getDeltaMicroseconds(), 0u);
}

TEST_F(KernelTimer, FixedStepSetsOnlyTheDeltaInSeconds)
{
    cWin32KernelTimer timer;
    // The argument is a rate: 30 per second makes each delta 1/30 second, however long the frame
    // really was.
    timer.setFixedStep(30.0f);
    for (uint64_t frameTime : {1000u, 16000u, 250000u}) {
        frame(timer, frameTime);
        EXPECT_FLOAT_EQ(timer.getDeltaSeconds(), 1.0f / 30.0f);
        EXPECT_EQ(timer.getDeltaMilliseconds(), frameTime / 1000);
    }
    // A rate of 0 switches the fixed step off again.
    timer.setFixedStep(0.0f);
    frame(timer, 16000);
    EXPECT_FLOAT_EQ(timer.getDeltaSeconds(), 0.016f);
}

TEST_F(KernelTimer, WrapTimeCutsTheDeltaIntoWholeQuantaAndCarriesTheRest)
{
    cWin32KernelTimer timer;
    timer.setWrapTime(0.01f);
    // Each frame adds 16 ms to the carry: 16 gives 10 and leaves 6, then 22 gives 20 and leaves 2,
    // 18 gives 10 and leaves 8, 24 gives 20 and leaves 4.
    const float expected[] = {0.01f, 0.02f, 0.01f, 0.02f};
    float given = 0.0f;
    for (int i = 0; i < 50; ++i) {
        frame(timer, 16000);
        const float delta = timer.getDeltaSeconds();
        given += delta;
        if (i < 4) {
            EXPECT_NEAR(delta, expected[i], 1e-6f) << "frame " << i;
        }
        // From the fifth frame on, 4 + 16 lands exactly on 20, where float rounding may give one
        // quantum or two. So either is accepted, and the sum after the loop proves the total.
        EXPECT_TRUE(std::fabs(delta - 0.01f) < 1e-5f || std::fabs(delta - 0.02f) < 1e-5f) << delta;
        EXPECT_GE(timer.getCarry(), 0.0f);
        EXPECT_LT(timer.getCarry(), 0.01f);
    }
    // Nothing is lost: what was handed out plus the carry is the real time.
    EXPECT_NEAR(given + timer.getCarry(), 50 * 0.016f, 1e-4f);
}

TEST_F(KernelTimer, WrapTimeOfZeroIsOff)
{
    cWin32KernelTimer timer;
    timer.setWrapTime(0.0f);
    frame(timer, 16000);
    EXPECT_FLOAT_EQ(timer.getDeltaSeconds(), 0.016f);
    timer.setWrapTime(0.01f);
    frame(timer, 16000);
    EXPECT_FLOAT_EQ(timer.getDeltaSeconds(), 0.01f);
}

TEST_F(KernelTimer, MillisecondGoingBackOneIsReportedAndCountsAsOne)
{
    // Leaves out the other fields of a line, so that the line below can be compared as a whole.
    cCaptureLog log(ILog::FIELD_KIND | ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    cWin32KernelTimer timer;
    frame(timer, 5000);
    // 5000 - 1 = 4999 microseconds is 4 milliseconds, one less than before. The difference of -1
    // reads 0xffffffff unsigned, which would be a frame of 49 days, and counts as 1 instead.
    gTimerNow -= 1;
    timer.update();
    EXPECT_EQ(timer.getMilliseconds(), 4u);
    EXPECT_EQ(timer.getDeltaMilliseconds(), 1u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "cWin32KernelTimer::update ERR miliDelta == 0xffffffff\n");
}

TEST_F(KernelTimer, MillisecondTotalWrapsInThirtyTwoBitsWithARightDelta)
{
    gTimerNow = 0;
    cWin32KernelTimer timer;
    // The ull suffix keeps the product in 64 bits; in 32 it would wrap before reaching the clock.
    frame(timer, 0xFFFFFFFFull * 1000);
    EXPECT_EQ(timer.getMilliseconds(), 0xFFFFFFFFu);
    frame(timer, 16000);
    EXPECT_EQ(timer.getMilliseconds(), 15u);
    // The total wrapped from 0xFFFFFFFF to 15, yet the unsigned difference of the two is still the
    // true 16.
    EXPECT_EQ(timer.getDeltaMilliseconds(), 16u);
}

TEST(TimerNodes, NamesAndClasses)
{
    cTimer root;
    cKernelTimerNode plain;
    cPausableKernelTimerNode pausable;
    EXPECT_STREQ(root.getName(), "timer");
    EXPECT_STREQ(plain.getName(), "kernelTimerNode");
    EXPECT_STREQ(pausable.getName(), "kernelTimerNode");
    EXPECT_EQ(root.classId, ClassID::TIMER);
    EXPECT_EQ(plain.classId, ClassID::TIMER);
    EXPECT_EQ(pausable.classId, ClassID::TIMER);

    // The casts give the three types one common pointer type, which the list in the loop needs.
    for (ITimer* node : {static_cast<ITimer*>(&root), static_cast<ITimer*>(&plain), static_cast<ITimer*>(&pausable)}) {
        node->invalidate();
        EXPECT_TRUE(node->resolve());
        EXPECT_TRUE(node->isValid());
    }
}

TEST(TimerNodes, StoppedPausableNodeLeavesItsBranchUnrun)
{
    cDependencyGraph graph;
    cTimer root;
    cPausableKernelTimerNode pausable;
    cTestNode a, b;
    graph.setRootNode(&root);
    // Builds a chain: root, pausable, a, b.
    graph.queueLink(&root, &pausable, 1, 0);
    graph.queueLink(&pausable, &a, 1, 0);
    graph.queueLink(&a, &b, 1, 0);
    cQueueBasedDependencySolver solver;
    solver.setGraph(&graph);

    pausable.stop();
    solver.resolve(1000, 0);
    EXPECT_FALSE(pausable.isValid());
    EXPECT_EQ(a.resolves, 0);
    EXPECT_EQ(b.resolves, 0);
    // The stop holds at the pausable node, which stays invalid; b counts as valid although it did
    // not run.
    EXPECT_TRUE(b.isValid());

    pausable.start();
    solver.resolve(1000, 0);
    EXPECT_TRUE(pausable.isValid());
    // One resolve each, so the rounds missed while stopped are not made up.
    EXPECT_EQ(a.resolves, 1);
    EXPECT_EQ(b.resolves, 1);
}
