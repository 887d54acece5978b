// One wheel's skid marks: points laid into the ring while the wheel slides and moves, strips
// closed by lifting "generate", points fading over their last three seconds and dying after ten
// with their strip's markers, the ring wrapping over its oldest entries, and the pause.

#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleSkidmarkScript.h"

#include <gtest/gtest.h>

#include <vector>

namespace cCindervaleSkidmarkScriptTests {

using S = cCindervaleSkidmarkScript;

// Plays one wheel frame by frame and reads the marks from plain buffers. The environment only
// holds pointers to the positions, colours and count, so these must stay in place, and the vectors
// must not be resized while the script is in use.
class cCindervaleSkidmarkScriptTest : public cScriptTest {
protected:
    cCindervaleSkidmarkScriptTest()
    {
        environment = script().createEnvironment();
        *static_cast<float**>(environment->getParameter("particlePos")) = positions.data();
        *static_cast<float**>(environment->getParameter("particleColor")) = colours.data();
        *static_cast<uint32_t**>(environment->getParameter("nParticle")) = &count;
        // Init writes through the three pointers, so they have to be set before it.
        script().init(environment);
        timer.delta = 0.1f;
    }
    ~cCindervaleSkidmarkScriptTest() override { script().deleteEnvironment(environment); }
    S& script() { return *static_cast<S*>(resource.getScript()); }

    // One frame with the wheel at x, sliding or not.
    void frame(float x, bool sliding = true)
    {
        // The position is written anew for each frame, which also undoes any change a step made to
        // it.
        float* at = static_cast<float*>(environment->getParameter("worldPos"));
        at[0] = x;
        at[1] = 0.0f;
        at[2] = 0.0f;
        setInt(environment, "generate", sliding ? 1 : 0);
        script().step(environment);
    }
    float x(uint32_t entry) const { return positions[entry * 4]; }
    // Both buffers hold four floats per entry, and alpha is the last of them.
    float alpha(uint32_t entry) const { return colours[entry * 4 + 3]; }

    cCindervaleSkidmarkScriptResource resource;
    IScriptEnvironment* environment = nullptr;
    // Filled with 7, and the count with 99, so the test of init can tell cleared values from
    // untouched ones.
    std::vector<float> positions = std::vector<float>(S::RING_SIZE * 4, 7.0f);
    std::vector<float> colours = std::vector<float>(S::RING_SIZE * 4, 7.0f);
    uint32_t count = 99;
};

TEST_F(cCindervaleSkidmarkScriptTest, InitClearsTheRingAndTheCount)
{
    EXPECT_EQ(count, 0u);
    EXPECT_FLOAT_EQ(x(500), 0.0f);
    EXPECT_FLOAT_EQ(alpha(500), 1.0f);
}

TEST_F(cCindervaleSkidmarkScriptTest, AStripStartsBehindAMarkerAndEndsWithOne)
{
    frame(1.0f);
    frame(2.0f);
    EXPECT_FLOAT_EQ(x(1), S::START_MARKER);
    EXPECT_FLOAT_EQ(x(2), 1.0f);
    EXPECT_FLOAT_EQ(x(3), 2.0f);
    EXPECT_FLOAT_EQ(x(4), S::END_MARKER);
    // The head rests on the end marker, so the next point of the strip overwrites it and puts a
    // new one behind itself.
    EXPECT_EQ(script().getRingHead(), 4u);
    EXPECT_FLOAT_EQ(positions[2 * 4 + 1], 0.05f) << "laid just above the road";
}

TEST_F(cCindervaleSkidmarkScriptTest, LiftingGenerateForOneFrameStartsANewStripTwoEntriesOn)
{
    frame(1.0f);
    frame(2.0f);
    // Lays no point; it only ends the strip, so the end marker at entry 4 is kept and the next
    // strip begins at 5.
    frame(3.0f, false);
    frame(4.0f);
    EXPECT_FLOAT_EQ(x(4), S::END_MARKER) << "the old strip stays closed";
    EXPECT_FLOAT_EQ(x(5), S::START_MARKER);
    EXPECT_FLOAT_EQ(x(6), 4.0f);
    EXPECT_FLOAT_EQ(x(7), S::END_MARKER);
}

TEST_F(cCindervaleSkidmarkScriptTest, AWheelMovingLessThanThreeHundredthsLaysNothing)
{
    frame(1.0f);
    // A move of 0.01 is under the 0.03 needed. The wheel is sliding, yet the frame counts as a
    // break, and the point at 2.0 opens a new strip.
    frame(1.01f);
    EXPECT_FLOAT_EQ(x(3), S::END_MARKER) << "one point, still closed after it";
    frame(2.0f);
    EXPECT_FLOAT_EQ(x(4), S::START_MARKER) << "the slow frame closed the strip";
    EXPECT_FLOAT_EQ(x(5), 2.0f);
}

TEST_F(cCindervaleSkidmarkScriptTest, APointFadesOverItsLastThreeSecondsAndItsStripGoesWithIt)
{
    frame(1.0f);
    frame(1.0f, false);
    // With the frame before the loop this makes 70 steps, or 7 s. Three of the ten seconds are
    // left, so the fade is only about to begin.
    for (int i = 0; i < 69; i++)
        frame(1.0f, false);
    EXPECT_NEAR(alpha(2), 1.0f, 1e-4f) << "7 s after it was laid";
    for (int i = 0; i < 15; i++)
        frame(1.0f, false);
    // After 8.5 s, 1.5 of the last 3 seconds remain, which gives an alpha of 0.5.
    EXPECT_NEAR(alpha(2), 0.5f, 0.02f);
    // Brings the age to 10.1 s, just past the end of the point's life.
    for (int i = 0; i < 16; i++)
        frame(1.0f, false);
    EXPECT_FALSE(script().isPointAlive(2));
    EXPECT_FLOAT_EQ(x(1), 0.0f);
    EXPECT_FLOAT_EQ(x(2), 0.0f) << "its strip is empty: start and end markers cleared";
    EXPECT_FLOAT_EQ(x(3), 0.0f);
}

TEST_F(cCindervaleSkidmarkScriptTest, TheRingWrapsOverItsOldestEntriesPerWheel)
{
    for (int i = 0; i < 1100; i++)
        frame(static_cast<float>(i));
    EXPECT_EQ(script().getRingHead(), (2u + 1100u) % S::RING_SIZE);
    // The first point lies at entry 2, so the last one would be at 1101 and wraps to 101.
    EXPECT_FLOAT_EQ(x(2 + 1099 - 1000), 1099.0f);

    // Another wheel keeps its own ring.
    cCindervaleSkidmarkScriptResource other;
    // The head belongs to the script object, so 1100 points on one wheel leave the other's at 0.
    EXPECT_EQ(static_cast<S*>(other.getScript())->getRingHead(), 0u);
}

TEST_F(cCindervaleSkidmarkScriptTest, WhilePausedPointsNeitherAgeNorAppear)
{
    frame(1.0f);
    setInt(environment, "paused", 1);
    const float life = script().getPointLife(2);
    frame(5.0f);
    EXPECT_FLOAT_EQ(script().getPointLife(2), life);
    // A new point would go to entry 3 and push the end marker to 4, so a 0 here shows that nothing
    // was laid.
    EXPECT_FLOAT_EQ(x(4), 0.0f);
    EXPECT_FLOAT_EQ(static_cast<float*>(environment->getParameter("worldPos"))[1], 0.0f);
}

} // namespace cCindervaleSkidmarkScriptTests
