// The AI driver on a fake ray cast: the car stands at the origin facing +x (left is +z); walls
// stand across the road at a distance the test gives for each flank.

#include "cindervaleCarTestSupport.h"

#include "support/childProcess.h"

#include "engine/base/IPhysics.h"
#include "engine/base/cGraph.h"
#include "engine/game/cindervale/cCindervaleAiControlScript.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <functional>
#include <set>

namespace cCindervaleAiControlScriptTests {

using tAi = cCindervaleAiControlScript::tStruct;

// Answers each cast from a rule; records the masks asked for.
class cFakeRayPhysics : public IPhysics {
public:
    using tRule = std::function<bool(const glm::vec3& origin, const glm::vec3& direction, uint32_t mask, glm::vec3& hit,
                                     IComponent** component)>;
    bool resolve() override { return true; }
    void registerComponent(IComponent*) override {}
    void unregisterComponent(IComponent*) override {}
    void setReplay(bool) override {}
    IPhysicsMaterial* getMaterial(const char*) override { return nullptr; }
    bool raycast(const glm::vec4& origin, const glm::vec4& direction, glm::vec4* hitPoint, IComponent** hitComponent,
                 uint32_t groupMask) override
    {
        masks.push_back(groupMask);
        if (hitComponent)
            *hitComponent = nullptr;
        glm::vec3 hit(0.0f);
        if (!rule || !rule(glm::vec3(origin), glm::vec3(direction), groupMask, hit, hitComponent))
            return false;
        *hitPoint = glm::vec4(hit, 1.0f);
        return true;
    }
    tRule rule;
    std::vector<uint32_t> masks;
};

// Walls straight ahead of each flank: the left (plus) ray meets one at x = left, the right one
// at x = right.
cFakeRayPhysics::tRule walls(float left, float right)
{
    return [left, right](const glm::vec3& origin, const glm::vec3&, uint32_t, glm::vec3& hit, IComponent**) {
        hit = glm::vec3(origin.z > 0.0f ? left : right, origin.y, origin.z);
        return true;
    };
}

class CindervaleAiControlScript : public ::testing::Test {
protected:
    CindervaleAiControlScript()
    {
        ai.carRotation[0] = ai.carRotation[4] = ai.carRotation[8] = 1.0f;
        ai.brakeDistance = 30.0f;
        ai.acceleration = 1.0f;
        ai.steerDistance = 12.0f;
        ai.maxSpeed = 200.0f;
        ai.carSpeed = 20.0f;
        ai.drivemodifier = 1.0f;
        ai.carData = &car;
        car.drivemodifier = 1.0f;
    }
    void step(float dt = 0.1f) { script.step(ai, &physics, dt); }

    cCindervaleAiControlScript script;
    cFakeRayPhysics physics;
    tAi ai{};
    cCindervaleCarControlScriptNativeStruct::tStruct car{};
};

TEST_F(CindervaleAiControlScript, AtStandstillTheAiGivesFullGasAndNoBrake)
{
    ai.carSpeed = 5.0f;
    physics.rule = walls(8.0f, 8.0f);
    step();
    EXPECT_FLOAT_EQ(ai.aiGasPedal, 1.0f);
    EXPECT_FLOAT_EQ(ai.aiBrakePedal, 0.0f);
    EXPECT_EQ(physics.masks, (std::vector<uint32_t>{108, 108}));
    EXPECT_FLOAT_EQ(car.newDriveModifier, FLT_MAX);
}

// A car at rest (a race's end holds the cars still while the AI goes on driving) scales the gas
// and brake distances to 0: the crash report's unmasked exceptions trapped the division.
TEST_F(CindervaleAiControlScript, ACarAtRestDividesNothingByZero)
{
    ai.carSpeed = 0.0f;
    physics.rule = walls(8.0f, 8.0f);
    std::feclearexcept(FE_ALL_EXCEPT);
    step();
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID));
    EXPECT_FLOAT_EQ(ai.aiGasPedal, 1.0f);
    EXPECT_FLOAT_EQ(ai.aiBrakePedal, 0.0f);
}

TEST_F(CindervaleAiControlScript, SteeringFollowsTheRoomAheadBeforeSmoothing)
{
    struct tCase {
        float left, right;
        float smoothed;  // steeringWheel: the raw steer averaged with last frame's 0 (a 60th of a second)
    };
    // Both walls at the steer distance: 0.1 x 0.5; nothing within twice it: 0; a wall closer on
    // the right turns the car left (negative).
    const tCase cases[] = {{12.0f, 12.0f, 0.025f}, {24.5f, 30.0f, 0.0f}, {11.0f, 6.0f, -0.5f * (1.0f - 0.25f)}};
    for (const tCase& c : cases) {
        cCindervaleAiControlScript fresh;
        tAi copy = ai;
        physics.rule = walls(c.left, c.right);
        fresh.step(copy, &physics, 1.0f / 60.0f);
        EXPECT_NEAR(copy.steeringWheel, c.smoothed, 1e-5f) << c.left << " " << c.right;
        const float room = std::min(c.left, c.right) / copy.steerDistance;
        EXPECT_NEAR(copy.aiSteeringWheel, c.smoothed * (1.0f - std::min(1.0f, room)), 1e-5f);
    }
}

TEST_F(CindervaleAiControlScript, OnALongStraightTheSmoothedSteeringReachesZeroWithoutDenormals)
{
    // Nothing within twice the steer distance: each frame halves the last steering. A denormal
    // value traps where the crash report unmasks the underflow exception.
    ai.steeringWheel = 1.0f;
    physics.rule = walls(100.0f, 100.0f);
    for (int frame = 0; frame < 400; ++frame) {
        step(0.016f);
        ASSERT_NE(std::fpclassify(ai.steeringWheel), FP_SUBNORMAL) << "frame " << frame;
        ASSERT_NE(std::fpclassify(ai.aiSteeringWheel), FP_SUBNORMAL) << "frame " << frame;
    }
    EXPECT_EQ(ai.steeringWheel, 0.0f);
    EXPECT_EQ(ai.aiSteeringWheel, 0.0f);
}

// A frame of seconds (a busy machine's) leaves nothing of the last steering, and the power of two
// that tells how much is left is not too small for a float: the crash report traps the underflow
// (an exact tiny result too, which raises no flag), and the guest of a LAN race ended on its
// summary screen so.
TEST_F(CindervaleAiControlScript, ALongFrameTakesTheNewSteerWholeWithoutUnderflow)
{
    physics.rule = walls(11.0f, 6.0f);
    // The new steer: a 60th of a second from 0 goes half way to it.
    tAi halfWay = ai;
    cCindervaleAiControlScript().step(halfWay, &physics, 1.0f / 60.0f);
    const float steer = 2.0f * halfWay.steeringWheel;
    ASSERT_LT(steer, -0.5f);
    for (float dt : {2.2f, 2.45f, 5.0f, 90.0f}) {
        tAi copy = ai;
        copy.steeringWheel = 0.5f;
        const tChildResult trapped = runInChild([&] {
            feenableexcept(FE_UNDERFLOW);
            cCindervaleAiControlScript().step(copy, &physics, dt);
            fedisableexcept(FE_UNDERFLOW);
        });
        EXPECT_TRUE(trapped.exitedWith(0)) << dt << " s: the step trapped an underflow";
        cCindervaleAiControlScript().step(copy, &physics, dt);
        EXPECT_FLOAT_EQ(copy.steeringWheel, steer) << dt << " s";
    }
}

// The wheel turns by time, not by frame: a fifth of a second of steering towards a wall on the
// right, then one straight ahead, leave it where they leave it at 60 frames a second.
TEST_F(CindervaleAiControlScript, TheWheelTurnsAsFarInAFifthOfASecondAtAnyFrameRate)
{
    struct tCase {
        float left, right;
    };
    const tCase roads[] = {{11.0f, 6.0f}, {100.0f, 100.0f}};
    float expected[2] = {};
    for (int fps : {60, 10, 25, 5}) {
        cCindervaleAiControlScript fresh;
        tAi copy = ai;
        copy.steeringWheel = 0.5f;
        for (int r = 0; r < 2; ++r) {
            physics.rule = walls(roads[r].left, roads[r].right);
            for (int frame = 0; frame < fps / 5; ++frame)
                fresh.step(copy, &physics, 1.0f / static_cast<float>(fps));
            if (fps == 60)
                expected[r] = copy.steeringWheel;
            EXPECT_NEAR(copy.steeringWheel, expected[r], 1e-4f) << fps << " frames a second, road " << r;
        }
    }
    EXPECT_LT(expected[0], -0.3f);
    EXPECT_NEAR(expected[1], expected[0] / 4096.0f, 1e-6f);
}

TEST_F(CindervaleAiControlScript, AMissedRayChangesNothing)
{
    ai.aiGasPedal = 0.3f;
    ai.aiSteeringWheel = -0.2f;
    ai.carPosition[0] = 5.0f;
    physics.rule = [](const glm::vec3& origin, const glm::vec3&, uint32_t, glm::vec3& hit, IComponent**) {
        hit = origin + glm::vec3(20.0f, 0.0f, 0.0f);
        return origin.z > 0.0f;
    };
    step();
    EXPECT_FLOAT_EQ(ai.aiGasPedal, 0.3f);
    EXPECT_FLOAT_EQ(ai.aiSteeringWheel, -0.2f);
    EXPECT_EQ(script.getPrevPosition(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(script.getPrevMinDistance(), 0.0f);
}

TEST_F(CindervaleAiControlScript, TheDeathCornerIncludesItsBoundsAndNarrowsTheRays)
{
    ai.deathCornerOnMap = 1;
    physics.rule = walls(50.0f, 50.0f);
    ai.carPosition[0] = -327.0f;
    ai.carPosition[1] = 149.0f;
    step();
    EXPECT_EQ(ai.inDeathCorner, 1);
    EXPECT_EQ(physics.masks.front(), 100u);
    ai.carPosition[1] = 149.01f;
    step();
    EXPECT_EQ(ai.inDeathCorner, 0);
}

TEST_F(CindervaleAiControlScript, ACarAheadCountsOnlyWhileItWouldStillBeThere)
{
    // A real car body stands 10 ahead on the left ray; a wall stands 40 ahead on both.
    cindervaletest::cCindervaleTrackWorld world;
    cindervaletest::cCindervaleTrackWorld::tCar& other = world.addCar(0.0f);
    const float at[4] = {10.0f, 0.0f, 0.8f, 1.0f};
    const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    other.physics->setPose(at, rows);
    struct tCase {
        float otherSpeed;
        float expectedLeft;
    };
    // This car at 20: 40 / 20 = 2 s to the wall. The other at 1 needs 30 / 1 x 1.1 = 33 s: it
    // stays in the way (10). At 100 it needs 0.33 s: it is gone, the wall counts (40).
    for (const tCase& c : {tCase{1.0f, 10.0f}, tCase{100.0f, 40.0f}}) {
        const float velocity[4] = {c.otherSpeed, 0.0f, 0.0f, 0.0f};
        other.physics->setLinearVelocity(velocity);
        physics.rule = [&](const glm::vec3& origin, const glm::vec3&, uint32_t mask, glm::vec3& hit,
                           IComponent** component) {
            if (origin.z > 0.0f && mask == 108) {
                hit = glm::vec3(10.0f, 0.0f, origin.z);
                if (component)
                    *component = other.physics;
                return true;
            }
            hit = glm::vec3(40.0f, 0.0f, origin.z);
            return true;
        };
        cCindervaleAiControlScript fresh;
        tAi copy = ai;
        fresh.step(copy, &physics, 0.1f);
        EXPECT_NEAR(fresh.getPrevMinDistance(), std::min(c.expectedLeft, 40.0f), 1e-4f) << c.otherSpeed;
    }
}

TEST_F(CindervaleAiControlScript, InRunOutNitroNeedsMoreThan3000AndThePlayersScore)
{
    cScriptEnvironment playerScoring;
    playerScoring.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, "score");
    *static_cast<float*>(playerScoring.getParameter("score")) = 2000.0f;
    cCindervaleCarControlScriptNativeStruct::tStruct player{};
    player.scoringEnvironment = &playerScoring;
    ai.playerCarData = &player;
    ai.drivingStyle = 1;
    ai.canUseNitro = 1;
    ai.raceMode = 2;
    physics.rule = walls(100.0f, 100.0f);

    ai.score = 3000;
    step();
    EXPECT_FLOAT_EQ(ai.nitroUseTime, 0.0f);
    EXPECT_FLOAT_EQ(ai.aiNitroKey, 0.0f);

    ai.score = 3001;
    step(0.0f);
    const float burst = ai.nitroUseTime;
    EXPECT_TRUE(burst == 3.0f || burst == 4.0f || burst == 5.0f) << burst;
    // Every frame of the burst holds the key; then it is released.
    int frames = 0;
    ai.score = 0;
    while (ai.nitroUseTime > 0.0f && frames < 100) {
        EXPECT_FLOAT_EQ(ai.aiNitroKey, 1.0f);
        step(0.1f);
        ++frames;
    }
    EXPECT_NEAR(frames * 0.1f, burst, 0.11f);
    step(0.1f);
    EXPECT_FLOAT_EQ(ai.aiNitroKey, 0.0f);
}

TEST_F(CindervaleAiControlScript, FlyingStartHoldsARisingSpeedAndSteersTowardsTheNextPoint)
{
    cGraph path;
    for (float x : {0.0f, 10.0f, 20.0f})
        path.addNode(glm::vec4(x, 0.0f, 0.0f, 0.0f));
    path.linkNodes(0, 1);
    path.linkNodes(1, 2);
    car.currentMapPoint = path.getNodes()[0];
    car.nextMapPoint = path.getNodes()[1];
    car.drivemodifier = 0.5f;
    ai.isFlyingStartActive = 1;
    ai.carPosition[2] = 2.0f;
    ai.carSpeed = 20.0f;
    struct tCase {
        float elapsed, target;
    };
    for (const tCase& c : {tCase{2.0f, 5.135f}, tCase{4.0f, 10.27f}, tCase{9.0f, 10.27f}}) {
        ai.elapsedTime = c.elapsed;
        ai.carSpeed = 20.0f;
        step();
        EXPECT_NEAR(ai.carSpeed, c.target, 1e-4f);
        EXPECT_FLOAT_EQ(ai.aiGasPedal, 0.0f);
    }
    ai.carSpeed = 1.0f;
    step();
    EXPECT_FLOAT_EQ(ai.aiGasPedal, 1.0f);
    EXPECT_FLOAT_EQ(ai.aiBrakePedal, 0.0f);
    EXPECT_FLOAT_EQ(car.newDriveModifier, 1.0f);
    // Two to the left of the line: it steers right (positive), sqrt(2 / |aim|) x |aim| / 10.
    const float aim = std::sqrt(104.0f);
    EXPECT_NEAR(ai.aiSteeringWheel, std::sqrt(2.0f / aim) * aim / 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ai.steeringWheel, ai.aiSteeringWheel);
    EXPECT_TRUE(physics.masks.empty());
}

TEST_F(CindervaleAiControlScript, FlyingStartWithoutACarOrAThirdPointDoesNotSteer)
{
    ai.isFlyingStartActive = 1;
    ai.aiSteeringWheel = 0.3f;
    ai.elapsedTime = 1.0f;
    ai.carData = nullptr;
    step();
    EXPECT_FLOAT_EQ(ai.aiGasPedal, 0.0f);
    ai.carData = &car;
    step();
    EXPECT_FLOAT_EQ(ai.aiGasPedal, 0.0f);
    EXPECT_FLOAT_EQ(ai.aiSteeringWheel, 0.3f);
}

} // namespace cCindervaleAiControlScriptTests
