// The racing car's engine and gearbox on their own: shifting, reverse, torque curve, rev limit,
// launch and the differential, one physics step at a time.

#include "engine/game/cindervale/cCindervaleCarEngine.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cCindervaleCarEngineTests {

constexpr float TWO_PI = 6.2831853f;

// A rear-driven car: reverse and four forward gears, a flat torque curve to 7000 rpm.
void loadCar(cCindervaleCarEngine& engine)
{
    engine.setMaxTorque(1000.0f);
    engine.setMinRpm(1000.0f);
    engine.setMaxRpm(7000.0f);
    engine.setUpShiftRpm(6000.0f);
    engine.setDownShiftRpm(3000.0f);
    engine.setShiftTime(0.2f);
    engine.setWheelRpmMod(1.0f);
    engine.setDriveType(cCindervaleCarEngine::DRIVE_REAR_WHEELS);
    engine.clearAll();
    engine.addTorquePoint(0.0f, 1.0f);
    engine.addTorquePoint(7001.0f, 1.0f);
    for (float ratio : {-3.0f, 3.0f, 2.0f, 1.5f, 1.0f})
        engine.addGear(ratio);
}

// Rear wheels turning so that the rear-wheel form of the wheel speed (twice the mean rpm)
// reads wheelSideRpm.
void setRearWheels(cCindervaleCarEngine& engine, float wheelSideRpm)
{
    const float omega = wheelSideRpm / 60.0f * TWO_PI / 2.0f;
    for (int w = 0; w < 4; w++)
        engine.setWheelRotationSpeed(w, omega);
}

TEST(CindervaleCarEngine, ConstructionValues)
{
    cCindervaleCarEngine engine;
    EXPECT_EQ(engine.getGear(), 1);
    EXPECT_EQ(engine.getRearLeftShare(), 1.0f);
    EXPECT_EQ(engine.getRearRightShare(), 1.0f);
    EXPECT_EQ(engine.getDriveModifier(), 1.0f);
    EXPECT_EQ(engine.getDriveType(), cCindervaleCarEngine::DRIVE_ALL_WHEELS);
}

TEST(CindervaleCarEngine, DriveModifierIsHeldBetweenPointFourAndOnePointSix)
{
    cCindervaleCarEngine engine;
    const float cases[][2] = {{0.0f, 0.4f}, {1.0f, 1.0f}, {1.3f, 1.3f}, {5.0f, 1.6f}};
    for (const auto& c : cases) {
        engine.setDriveModifier(c[0]);
        EXPECT_EQ(engine.getDriveModifier(), c[1]) << c[0];
    }
}

TEST(CindervaleCarEngine, RisingWheelSpeedShiftsUpInOrderAndNeverPastTheLastGear)
{
    cCindervaleCarEngine engine;
    loadCar(engine);
    engine.setThrottle(1.0f);
    int lastGear = 1;
    float wheelSide = 0.0f;
    for (int step = 0; step < 3000; step++) {
        wheelSide += 10.0f;
        setRearWheels(engine, wheelSide);
        engine.step();
        const int gear = engine.getGear();
        ASSERT_TRUE(gear == lastGear || gear == lastGear + 1) << "step " << step << " gear " << gear;
        ASSERT_GE(engine.getRpm(), 1000.0f);
        ASSERT_LE(engine.getRpm(), 7000.0f);
        lastGear = gear;
    }
    EXPECT_EQ(lastGear, 4);
}

TEST(CindervaleCarEngine, FallingSpeedShiftsDownButNotBelowFirst)
{
    cCindervaleCarEngine engine;
    loadCar(engine);
    engine.setThrottle(1.0f);
    setRearWheels(engine, 6500.0f);
    for (int step = 0; step < 400; step++)
        engine.step();
    ASSERT_EQ(engine.getGear(), 4);
    setRearWheels(engine, 10.0f);
    for (int step = 0; step < 400; step++)
        engine.step();
    EXPECT_EQ(engine.getGear(), 1);
}

TEST(CindervaleCarEngine, BrakeAtRestEntersReverseAndTheCoolDownBringsFirstBack)
{
    cCindervaleCarEngine engine;
    loadCar(engine);
    engine.setBrake(1.0f);
    engine.setThrottle(0.0f);
    setRearWheels(engine, 0.0f);
    engine.step();
    EXPECT_EQ(engine.getGear(), 0);
    // At rest in reverse the gear goes back to first once the cool-down has passed (about 50 steps).
    int steps = 0;
    while (engine.getGear() == 0 && steps < 200) {
        engine.step();
        steps++;
    }
    EXPECT_EQ(engine.getGear(), 1);
    EXPECT_NEAR(steps, 50, 2);
}

TEST(CindervaleCarEngine, RollingForwardDoesNotEnterReverse)
{
    cCindervaleCarEngine engine;
    loadCar(engine);
    engine.setBrake(1.0f);
    setRearWheels(engine, 500.0f);
    for (int step = 0; step < 10; step++)
        engine.step();
    EXPECT_EQ(engine.getGear(), 1);
}

TEST(CindervaleCarEngine, TorqueFollowsTheCurveAndGearRatioOnTheDrivenWheels)
{
    cCindervaleCarEngine engine;
    loadCar(engine);
    engine.clearTorqueCurve();
    engine.addTorquePoint(0.0f, 0.5f);
    engine.addTorquePoint(4000.0f, 1.0f);
    engine.addTorquePoint(7001.0f, 0.5f);
    engine.setThrottle(1.0f);
    // Wheel side 1000 rpm in first (ratio 3): engine 3000 rpm, curve 0.875.
    setRearWheels(engine, 1000.0f);
    engine.step();
    engine.step();
    const float expected = 1.0f * 3.0f * 1.0f * 0.875f * 1000.0f * 0.5f;
    EXPECT_NEAR(engine.getWheelTorque(2), expected, 1.0f);
    EXPECT_NEAR(engine.getWheelTorque(3), expected, 1.0f);
    EXPECT_EQ(engine.getWheelTorque(0), 0.0f);
    EXPECT_EQ(engine.getWheelTorque(1), 0.0f);
}

TEST(CindervaleCarEngine, AtTheRevLimitInTopGearTheTorqueIsNegative)
{
    cCindervaleCarEngine engine;
    loadCar(engine);
    engine.setThrottle(1.0f);
    setRearWheels(engine, 6500.0f);
    for (int step = 0; step < 400; step++)
        engine.step();
    ASSERT_EQ(engine.getGear(), 4);
    setRearWheels(engine, 8000.0f);
    engine.step();
    EXPECT_LT(engine.getWheelTorque(2), 0.0f);
    EXPECT_LT(engine.getWheelTorque(3), 0.0f);
}

// Reverse has no gear above it to shift into: at the rev limit it holds the car back as the top
// gear does, so a car backs no faster than its reverse ratio lets the engine turn.
TEST(CindervaleCarEngine, AtTheRevLimitInReverseTheTorqueHoldsTheCarBack)
{
    cCindervaleCarEngine engine;
    loadCar(engine);
    engine.setBrake(1.0f);
    engine.setThrottle(0.0f);
    setRearWheels(engine, 0.0f);
    engine.step();
    ASSERT_EQ(engine.getGear(), 0);
    engine.setBrake(0.0f);
    engine.setThrottle(1.0f);
    // Backing at 3000 engine rpm (ratio -3): driven backwards.
    setRearWheels(engine, -1000.0f);
    engine.step();
    ASSERT_EQ(engine.getGear(), 0);
    EXPECT_LT(engine.getWheelTorque(2), 0.0f);
    // Past the limit (9000 rpm): held back, throttle or not.
    for (float throttle : {1.0f, 0.0f}) {
        engine.setThrottle(throttle);
        setRearWheels(engine, -3000.0f);
        engine.step();
        ASSERT_EQ(engine.getGear(), 0);
        EXPECT_GT(engine.getWheelTorque(2), 0.0f) << throttle;
        EXPECT_GT(engine.getWheelTorque(3), 0.0f) << throttle;
    }
}

TEST(CindervaleCarEngine, TooFewGearsGiveNoTorque)
{
    for (int gears : {0, 1}) {
        cCindervaleCarEngine engine;
        loadCar(engine);
        engine.clearGears();
        for (int g = 0; g < gears; g++)
            engine.addGear(-3.0f);
        engine.setThrottle(1.0f);
        setRearWheels(engine, 1000.0f);
        for (int step = 0; step < 5; step++)
            engine.step();
        for (int w = 0; w < 4; w++)
            EXPECT_EQ(engine.getWheelTorque(w), 0.0f) << gears << " gears, wheel " << w;
    }
}

TEST(CindervaleCarEngine, AllWheelDriveIsReportedAndGivesNoTorque)
{
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    cCindervaleCarEngine engine;
    loadCar(engine);
    engine.setDriveType(cCindervaleCarEngine::DRIVE_ALL_WHEELS);
    engine.setThrottle(1.0f);
    setRearWheels(engine, 1000.0f);
    engine.step();
    engine.step();
    for (int w = 0; w < 4; w++)
        EXPECT_EQ(engine.getWheelTorque(w), 0.0f);
    EXPECT_EQ(log.count("cCindervaleCarEngine::calcWheelTorques ASSERT FAILED"), 2) << log.all();
}

TEST(CindervaleCarEngine, WithoutControlThereIsNoTorqueAndTheEngineRevsFreely)
{
    cCindervaleCarEngine engine;
    loadCar(engine);
    engine.setControlLost(true);
    engine.setThrottle(1.0f);
    float before = engine.getRpm();
    for (int step = 0; step < 20; step++)
        engine.step();
    EXPECT_GT(engine.getRpm(), before);
    for (int w = 0; w < 4; w++)
        EXPECT_EQ(engine.getWheelTorque(w), 0.0f);
    before = engine.getRpm();
    engine.setThrottle(0.0f);
    engine.step();
    EXPECT_LT(engine.getRpm(), before);
}

TEST(CindervaleCarEngine, ALaunchNearTheStartRpmMultipliesTheTorqueUntilTheWheelsCatchUp)
{
    cCindervaleCarEngine plain;
    cCindervaleCarEngine launched;
    for (cCindervaleCarEngine* engine : {&plain, &launched}) {
        loadCar(*engine);
        engine->setStartRpm(4000.0f);
        engine->setStartRpmLimit(500.0f);
        engine->setStartRpmTorqueMultiplier(1.0f);
        engine->setAnalogThrottle(true);
        engine->setControlLost(true);
    }
    // Revved before the start: half throttle holds the engine near 4000 rpm.
    launched.setThrottle(0.5f);
    for (int step = 0; step < 200; step++)
        launched.step();
    ASSERT_NEAR(launched.getRpm(), 4000.0f, 200.0f);
    for (cCindervaleCarEngine* engine : {&plain, &launched}) {
        engine->setControlLost(false);
        engine->setThrottle(1.0f);
        setRearWheels(*engine, 100.0f);
        engine->step();
    }
    EXPECT_TRUE(launched.isLaunchActive());
    EXPECT_FALSE(plain.isLaunchActive());
    EXPECT_GT(launched.getWheelTorque(2), 1.5f * plain.getWheelTorque(2));
}

// The heard rpm (the engine sound's and the HUD's) follows the engine once the car has control,
// whatever the engine did before the start: idling, revved to the limiter, held by an analog pedal
// at an rpm off the launch window, or launched. A hold at the start's rpm ends when the wheels,
// speeding up, catch up with it.
TEST(CindervaleCarEngine, TheHeardRpmFollowsTheEngineAfterTheStartHoweverItWasRevved)
{
    const struct {
        const char* name;
        bool analog;
        float throttleBefore;
    } cases[] = {{"idling", false, 0.0f}, {"at the limiter", false, 1.0f}, {"held off the window", true, 0.87f},
                 {"launched", true, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cCindervaleCarEngine engine;
        loadCar(engine);
        engine.setStartRpm(4000.0f);
        engine.setStartRpmLimit(500.0f);
        engine.setAnalogThrottle(c.analog);
        engine.setControlLost(true);
        engine.setThrottle(c.throttleBefore);
        for (int step = 0; step < 200; step++)
            engine.step();
        engine.setControlLost(false);
        engine.setThrottle(1.0f);
        // The wheels speed up to what gives 5,700 rpm in first gear (ratio 3) in two seconds, and
        // hold that speed for three more.
        for (int step = 1; step <= 250; step++) {
            setRearWheels(engine, 19.0f * std::min(step, 100));
            engine.step();
        }
        EXPECT_EQ(engine.getGear(), 1);
        EXPECT_GT(engine.getRpm(), 5000.0f);
        EXPECT_NEAR(engine.getRpmRatio() * 7000.0f, engine.getRpm(), 200.0f) << "start hold " << engine.getLaunchRpm();
    }
}

TEST(CindervaleCarEngine, ThrottleZeroLowersTheLaunchRpmByTen)
{
    cCindervaleCarEngine engine;
    engine.setLaunchRpm(15.0f);
    engine.setThrottle(0.0f);
    EXPECT_EQ(engine.getLaunchRpm(), 5.0f);
    engine.setThrottle(0.0f);
    EXPECT_EQ(engine.getLaunchRpm(), 0.0f);
}

TEST(CindervaleCarEngine, UnevenRearWheelsShareTheTorqueWithinTheLock)
{
    cCindervaleCarEngine engine;
    loadCar(engine);
    engine.setDifferentialRatio(1.0f);
    engine.setThrottle(1.0f);
    engine.setWheelRotationSpeed(2, 60.0f);
    engine.setWheelRotationSpeed(3, 40.0f);
    engine.step();
    engine.step();
    // lock 0.3 over gear ratio 3: the speed ratios are held to 1 +- 0.1, and the differential
    // ratio over the gear ratio scales what is left of them.
    EXPECT_NEAR(engine.getRearLeftShare(), 1.0f + 0.1f / 3.0f, 1e-4f);
    EXPECT_NEAR(engine.getRearRightShare(), 1.0f - 0.1f / 3.0f, 1e-4f);
}

} // namespace cCindervaleCarEngineTests
