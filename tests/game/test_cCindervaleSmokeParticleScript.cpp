// One wheel's smoke: the emission rate with the time it carries over, particles spread along the
// wheel's path, the 1,000-particle pool's limits, and particles that live their life out.

#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleSmokeParticleScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace cCindervaleSmokeParticleScriptTests {

using S = cCindervaleSmokeParticleScript;

// Runs the smoke script against plain vectors instead of a renderer, so each test sets the inputs
// in data, picks timer.delta, calls step and reads the results straight from the arrays and count.
// The constructor body runs after the vectors are built, and the destructor body before they are
// freed, so the pointers held in data stay valid from init to kill. The vectors must not be
// resized in between, since that could move their storage.
class cCindervaleSmokeParticleScriptTest : public cScriptTest {
protected:
    cCindervaleSmokeParticleScriptTest()
    {
        structs.registerStruct(new cCindervaleSmokeParticleScriptNativeStruct,
                               cCindervaleSmokeParticleScriptNativeStruct::NAME);
        environment = script().createEnvironment();
        data = S::dataOf(environment);
        data->particlePos = positions.data();
        data->particleColor = colours.data();
        data->particleRotSize = rotSizes.data();
        data->nParticle = &count;
        script().init(environment);
        // Ten particles a second make one period 0.1 s, which the step lengths in the tests below
        // are chosen around.
        data->numGenerateParticle = 10.0f;
        data->life = 1.0f;
        data->initSize_x = 0.5f;
        data->initColor_r = 0.8f;
    }
    ~cCindervaleSmokeParticleScriptTest() override
    {
        script().kill(environment);
        script().deleteEnvironment(environment);
    }
    S& script() { return *static_cast<S*>(resource.getScript()); }
    // Element 12 is the x translation of the wheel's matrix; the other elements keep what they
    // had.
    void moveTo(float x) { data->objectMatrix[12] = x; }

    cCindervaleSmokeParticleScriptResource resource;
    IScriptEnvironment* environment = nullptr;
    S::tStruct* data = nullptr;
    std::vector<float> positions = std::vector<float>(S::MAX_PARTICLES * 4, 0.0f);
    std::vector<float> colours = std::vector<float>(S::MAX_PARTICLES * 4, 0.0f);
    std::vector<float> rotSizes = std::vector<float>(S::MAX_PARTICLES * 4, 0.0f);
    uint32_t count = 0;
};

TEST_F(cCindervaleSmokeParticleScriptTest, TenASecondOverAQuarterSecondGiveTwoAndCarryTheRest)
{
    // The period is 0.1 s, so 0.25 s pays for two particles and leaves 0.25 - 2 * 0.1 = 0.05 s for
    // the next step.
    data->generate = 1;
    timer.delta = 0.25f;
    script().step(environment);
    EXPECT_EQ(count, 2u);
    EXPECT_NEAR(script().getEmitAccumulator(), 0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(colours[0], 0.8f);
    // Alpha is still full after a 0.25 s step, so a particle is not aged in the step that makes
    // it.
    EXPECT_FLOAT_EQ(colours[3], 1.0f);
    EXPECT_FLOAT_EQ(rotSizes[1], 0.5f);
}

TEST_F(cCindervaleSmokeParticleScriptTest, AnAccumulatorOfExactlyOnePeriodEmitsNothingYet)
{
    // At 4 a second the period is 0.25 s, equal to the step, and both are exact in binary. The
    // script must therefore emit only when the accumulator is above the period, not when it equals
    // it.
    data->generate = 1;
    data->numGenerateParticle = 4.0f;
    timer.delta = 0.25f;
    script().step(environment);
    EXPECT_EQ(count, 0u);
}

TEST_F(cCindervaleSmokeParticleScriptTest, NewParticlesAreSpreadAlongThePathTheLastAtTheWheel)
{
    // This step emits nothing, but it lets the script see the wheel at x = 0, which gives the next
    // step a path to spread particles along.
    timer.delta = 0.01f;
    script().step(environment);
    data->generate = 1;
    moveTo(4.0f);
    timer.delta = 0.45f;
    script().step(environment);
    ASSERT_EQ(count, 4u);
    // Over 0.45 s four particles are due, and the 4 units travelled are split evenly: x = 1, 2, 3
    // and 4.
    for (uint32_t k = 0; k < 4; k++)
        EXPECT_NEAR(positions[k * 4], static_cast<float>(k + 1), 1e-4f) << "without scatter, on the path";
}

TEST_F(cCindervaleSmokeParticleScriptTest, ScatterLiftsAndSpreadsThemOnTheRings)
{
    data->scatter = 2.0f;
    data->generate = 1;
    // The extra 0.05 s keeps the tenth particle clear of the exact-period case, where rounding
    // would decide.
    timer.delta = 1.05f;
    script().step(environment);
    ASSERT_EQ(count, 10u);
    for (uint32_t k = 0; k < count; k++) {
        EXPECT_FLOAT_EQ(positions[k * 4 + 1], 0.1f);
        const float r = std::hypot(positions[k * 4], positions[k * 4 + 2]);
        EXPECT_GE(r, 0.1f * 2.0f - 1e-4f);
        // With a scatter of 2 the distance from the wheel lies between 0.2 and about 0.99; 1.42 is
        // just above the square root of 2, the diagonal of two equal offsets.
        EXPECT_LE(r, 0.35f * 2.0f * 1.42f);
    }
}

TEST_F(cCindervaleSmokeParticleScriptTest, ThePoolStopsAt999)
{
    data->generate = 1;
    // A long life keeps deaths out of the count, so only the pool's limit can hold it down.
    data->life = 100.0f;
    data->numGenerateParticle = 10000.0f;
    // 10000 a second over 0.2 s asks for about 2000 particles, twice what the pool takes.
    timer.delta = 0.2f;
    script().step(environment);
    EXPECT_EQ(count, 999u);
    script().step(environment);
    EXPECT_EQ(count, 999u);
}

TEST_F(cCindervaleSmokeParticleScriptTest, AParticleWhoseLifeRunsOutIsRemovedAndTheLastTakesItsPlace)
{
    data->generate = 1;
    timer.delta = 0.25f;
    script().step(environment);
    data->generate = 0;
    // Two steps of 0.5 s use up the life of 1 exactly, without rounding: alpha is 0.5 after the
    // first and the particle is gone after the second.
    timer.delta = 0.5f;
    script().step(environment);
    EXPECT_EQ(count, 2u);
    EXPECT_NEAR(colours[3], 0.5f, 1e-5f) << "alpha is the life left";
    script().step(environment);
    EXPECT_EQ(count, 0u) << "a life of exactly 0 ends";
}

} // namespace cCindervaleSmokeParticleScriptTests
