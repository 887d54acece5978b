// One contact's sparks: the pool filled to 100 at once, the trails written into the emitter's
// buffers, the spark count following deaths, the rate's refusals, and the trail of a spark whose
// life is longer than the trail formula allows.

#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleSparkEmitterScript.h"
#include "engine/kernel/kvRandom.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <vector>

namespace cCindervaleSparkEmitterScriptTests {

using tSpark = cCindervaleSparkEmitterScript::tSpark;
// Each spark owns a fixed run of TRAIL_POINTS points in the emitter's buffers, so these must hold
// the full product even when trails are short.
constexpr uint32_t POINTS = cCindervaleSparkEmitterScript::MAX_SPARKS * cCindervaleSparkEmitterScript::TRAIL_POINTS;

class cCindervaleSparkEmitterScriptTest : public cScriptTest {
protected:
    cCindervaleSparkEmitterScriptTest()
    {
        structs.registerStruct(new cCindervaleSparkEmitterScriptNativeStruct,
                               cCindervaleSparkEmitterScriptNativeStruct::NAME);
        environment = script().createEnvironment();
        script().init(environment);
        data = cCindervaleSparkEmitterScript::dataOf(environment);
        data->particlePos = positions.data();
        data->particleSize = sizes.data();
        data->particleNum = &count;
        // The chances are percentages: at 100 every spark is straight, and tests that want other
        // kinds lower both.
        data->sparkChanceToStraight = 100.0f;
        data->sparkChanceToCurve = 100.0f;
        data->sparkLife = 0.8f;
        data->sparkSpeed = 10.0f;
        data->spartSpeedModifier = 1.0f;
        data->sparkWidth = 0.5f;
        data->sparkWidthModifier = 1.0f;
        data->sparkAmount = 100.0f;
        data->contactPosition[0] = 1.0f;
        data->contactPosition[1] = 2.0f;
        data->contactPosition[2] = 3.0f;
        data->contactNormal[1] = 1.0f;
        timer.delta = 0.02f;
        // Reseeding for each test makes its random draws independent of which tests ran before it.
        kvSrand(7);
    }
    ~cCindervaleSparkEmitterScriptTest() override
    {
        script().kill(environment);
        script().deleteEnvironment(environment);
    }
    cCindervaleSparkEmitterScript& script() { return *static_cast<cCindervaleSparkEmitterScript*>(resource.getScript()); }
    // No bound is checked here: k must be below data->nSparks for the slot to hold a live spark.
    tSpark& spark(uint32_t k) { return static_cast<tSpark*>(data->sparks)[k]; }
    void steps(int n)
    {
        for (int i = 0; i < n; i++)
            script().step(environment);
    }

    cCindervaleSparkEmitterScriptResource resource;
    IScriptEnvironment* environment = nullptr;
    cCindervaleSparkEmitterScript::tStruct* data = nullptr;
    std::vector<float> positions = std::vector<float>(POINTS * 4, -1.0f);
    std::vector<float> sizes = std::vector<float>(POINTS, -1.0f);
    uint32_t count = 12345;
};

TEST_F(cCindervaleSparkEmitterScriptTest, TheFirstGeneratingStepFillsThePoolAndTheSparksPlayOutWhenItStops)
{
    data->generate = 1;
    steps(1);
    EXPECT_EQ(data->nSparks, 100u);
    // 100 sparks publish 10 points each, although a new spark has only 2 points of its own; the
    // count goes by whole trails.
    EXPECT_EQ(count, 1000u);
    EXPECT_FLOAT_EQ(positions[0], 1.0f) << "a trail starts at the contact";
    EXPECT_FLOAT_EQ(positions[2], 3.0f);
    data->generate = 0;
    // 20 steps add 0.4 s, half the longest life, and the 25 after them bring the total to 0.9 s,
    // past the 0.8 s life.
    steps(20);
    EXPECT_EQ(data->nSparks, 100u) << "nothing has died yet";
    // FLT_MAX marks that there is no previous contact, so a later contact is not joined to this
    // one.
    EXPECT_EQ(data->prevContactPosition[0], FLT_MAX);
    steps(25);
    EXPECT_EQ(data->nSparks, 0u);
    EXPECT_EQ(count, 0u);
}

TEST_F(cCindervaleSparkEmitterScriptTest, NoSparkIsMadeWhileTheRateWouldOverfillThePoolOrTheStepIsLongerThanASecond)
{
    data->generate = 1;
    steps(1);
    // Lowering the count by hand frees one slot without waiting for a spark to die.
    data->nSparks = 99;
    steps(1);
    EXPECT_EQ(data->nSparks, 99u) << "k + nSparks is above 100, although a slot is free";

    // 1.5 s outlasts the 0.8 s life, so all 99 sparks die in the very step that is too long to
    // make new ones.
    timer.delta = 1.5f;
    steps(1);
    EXPECT_EQ(data->nSparks, 0u) << "the dead are removed, none are made";
    EXPECT_EQ(count, 0u);
}

TEST_F(cCindervaleSparkEmitterScriptTest, AStraightTrailShrinksToItsHeadThenGrowsAPointEachTenthOfASecond)
{
    data->generate = 1;
    steps(1);
    data->generate = 0;
    EXPECT_EQ(spark(0).nPoints, 2) << "a new spark";
    std::vector<int> counts;
    // 39 steps make 0.78 s, just short of the 0.8 s life, so slot 0 still holds the same spark at
    // the end. One point plus one for each full tenth gives 1 + 7 = 8.
    for (int i = 0; i < 39; i++) {
        steps(1);
        counts.push_back(spark(0).nPoints);
    }
    EXPECT_EQ(counts.front(), 1);
    EXPECT_EQ(counts.back(), 8);
    // The count may stay or rise by one, but never falls or skips a point.
    for (size_t i = 1; i < counts.size(); i++)
        EXPECT_TRUE(counts[i] == counts[i - 1] || counts[i] == counts[i - 1] + 1) << "step " << i;
    const float* trail = spark(0).points;
    // The unused points repeat the last real one, index 7, so the whole run of 10 can be published
    // without stray positions.
    for (int i = 8; i < 10; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_FLOAT_EQ(trail[i * 4 + k], trail[7 * 4 + k]) << "point " << i;
    EXPECT_GT(trail[7 * 4 + 1], 2.0f) << "the trail leaves the contact along the normal";
    EXPECT_FLOAT_EQ(spark(0).sizes[3], 0.5f);
}

TEST_F(cCindervaleSparkEmitterScriptTest, ALifeLongerThanTheTrailAllowsKeepsOnePointAtTheHead)
{
    data->sparkLife = 2.5f;
    data->generate = 1;
    steps(2);
    EXPECT_EQ(spark(0).nPoints, 1) << "the target count is held to at least 1";
    // All ten points are checked, not just the one in use, because the whole run reaches the
    // emitter's buffer.
    for (int i = 0; i < 10; i++)
        for (int k = 0; k < 4; k++)
            EXPECT_TRUE(std::isfinite(spark(0).points[i * 4 + k]));
}

TEST_F(cCindervaleSparkEmitterScriptTest, TheTwoChancesAreCumulativeThresholds)
{
    data->sparkChanceToStraight = 30.0f;
    // One draw is compared with both limits: below 30 is straight, from 30 to 80 is curved and the
    // rest is broken, giving shares of 30, 50 and 20 percent.
    data->sparkChanceToCurve = 80.0f;
    // A life shorter than the 0.02 s step makes the pool turn over, so each tally counts fresh
    // draws and not the same sparks again.
    data->sparkLife = 0.01f;
    data->generate = 1;
    int kinds[3] = {};
    for (int fill = 0; fill < 40; fill++) {
        steps(1);
        for (uint32_t k = 0; k < data->nSparks; k++)
            kinds[spark(k).type]++;
    }
    const int total = kinds[0] + kinds[1] + kinds[2];
    ASSERT_GT(total, 2000);
    EXPECT_NEAR(kinds[0] / static_cast<double>(total), 0.3, 0.05);
    EXPECT_NEAR(kinds[1] / static_cast<double>(total), 0.5, 0.05);
    EXPECT_NEAR(kinds[2] / static_cast<double>(total), 0.2, 0.05);
}

// The game runs with float underflow trapping: a broken spark's curve parameter a hair from 0
// (its fifth power far below the smallest float) must not underflow.
TEST_F(cCindervaleSparkEmitterScriptTest, ABrokenSparksCurveNearItsStartDoesNotUnderflow)
{
    // With both chances at 0 no draw can be straight or curved, which leaves only the broken kind.
    data->sparkChanceToStraight = 0.0f;
    data->sparkChanceToCurve = 0.0f;
    data->sparkLife = 0.003f;
    data->generate = 1;
    steps(1);
    data->generate = 0;
    ASSERT_GT(data->nSparks, 0u);
    ASSERT_EQ(spark(0).type, cCindervaleSparkEmitterScript::SPARK_BROKEN);
    // The middle trail point's parameter is one float step above 0.
    spark(0).life = std::nextafter(data->sparkLife * 0.33333334f, 0.0f);
    // A step of no time keeps the life just set, so the curve is worked out at exactly that
    // parameter.
    timer.delta = 0.0f;
    // Floating-point flags stay set until cleared, so they are reset right before the step under
    // test to leave out anything raised earlier.
    std::feclearexcept(FE_ALL_EXCEPT);
    steps(1);
    EXPECT_FALSE(std::fetestexcept(FE_UNDERFLOW | FE_INVALID | FE_OVERFLOW));
    // Index 5 is the middle point; its parameter is so close to 0 that it must land on the first
    // control point.
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(spark(0).points[5 * 4 + k], spark(0).controlPoints[0][k], 1e-4f) << "the curve starts at its first control point";
}

TEST_F(cCindervaleSparkEmitterScriptTest, NothingMovesWhilePaused)
{
    data->generate = 1;
    data->paused = 1;
    steps(3);
    EXPECT_EQ(data->nSparks, 0u);
    // The starting value is still there, so a paused step does not even write a count of 0.
    EXPECT_EQ(count, 12345u);
}

} // namespace cCindervaleSparkEmitterScriptTests
