/*
 * Checks the group calls of the physics by their effect on moving bodies, not by reading settings
 * back. A table of cases covers which pairs collide: each sets up a floor and a box, makes its
 * calls, runs the world and looks at the box's height. The remaining tests share a fixture and
 * measure speeds, distances and sleep, with expected numbers worked out from the rates and factors
 * given. Where two settings are compared, each run builds its own world so nothing carries over.
 */
#include "physics/cPhysics.h"

#include "physicsTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// What each group call does, one behaviour per case: a box dropped on a static floor, a body
// flying free, a box sliding, a car in the air.
namespace {

// One row of the table: the groups of the floor and the box, the calls made once both are in the
// world, and the outcome expected.
struct tPairCase {
    // Used as the gtest case name, so it must be unique and free of spaces and punctuation.
    const char* name;
    int32_t floorGroup;
    int32_t boxGroup;
    std::function<void(IPhysics*, IPhysicsComponent* box)> calls;
    // False asks only that the box ends above 0.4, so one that stays at its starting height of 2
    // passes as well as one at rest on the floor.
    bool fallsThrough;
};

const tPairCase PAIR_CASES[] = {
    {"EveryPairCollidesByDefault", 1, 7, [](IPhysics*, IPhysicsComponent*) {}, false},
    {"SwitchZeroLetsThePairPass", 1, 7, [](IPhysics* p, IPhysicsComponent*) { p->setGroupFlag(1, 7, 0); }, true},
    {"TheSwitchHoldsBothWays", 1, 7, [](IPhysics* p, IPhysicsComponent*) { p->setGroupFlag(7, 1, 0); }, true},
    {"SwitchOneMakesThePairCollideAgain", 1, 7,
     [](IPhysics* p, IPhysicsComponent*) {
         p->setGroupFlag(1, 7, 0);
         p->setGroupFlag(1, 7, 1);
     },
     false},
    {"OtherPairsOfTheGroupKeepColliding", 1, 7, [](IPhysics* p, IPhysicsComponent*) { p->setGroupFlag(1, 5, 0); }, false},
    {"GroupNineNeverMeetsThePlayersCar", 2, 9, [](IPhysics*, IPhysicsComponent*) {}, true},
    {"GroupNineNeverMeetsOtherCars", 3, 9, [](IPhysics*, IPhysicsComponent*) {}, true},
    {"GroupNineStandsOnTheTrack", 1, 9, [](IPhysics*, IPhysicsComponent*) {}, false},
    {"ResettingGroupZeroKeepsTheSwitches", 1, 7,
     [](IPhysics* p, IPhysicsComponent*) {
         p->setGroupFlag(1, 7, 0);
         p->resetGroups(0, 0, 0);
     },
     true},
    {"ResettingTheGroupsSwitchesRestoresThem", 1, 7,
     [](IPhysics* p, IPhysicsComponent*) {
         // The range covers group 1 alone, one side of the pair, and that is enough to restore it.
         p->setGroupFlag(1, 7, 0);
         p->resetGroups(1, 1, cPhysics::RESET_PAIR_SWITCHES);
     },
     false},
    {"ResettingOnlyDampingKeepsTheSwitches", 1, 7,
     [](IPhysics* p, IPhysicsComponent*) {
         // The range takes in both groups of the pair, so it is the damping flag alone that leaves
         // the switch off.
         p->setGroupFlag(1, 7, 0);
         p->resetGroups(0, 31, cPhysics::RESET_DAMPING);
     },
     true},
    {"ResettingGroupNineKeepsItApartFromCars", 2, 9,
     [](IPhysics* p, IPhysicsComponent*) {
         // Neither switching the pair on nor resetting group 9 afterwards makes the two collide.
         p->setGroupFlag(9, 2, 1);
         p->resetGroups(9, 9, 0);
     },
     true},
    {"CollisionWordsNeverNarrowWhatABodyMeets", 1, 7,
     [](IPhysics*, IPhysicsComponent* box) { box->setCollisionGroups(0, 0, 0, 0); }, false},
    {"ModeNineOnTheTrackStillStands", 1, 7, [](IPhysics*, IPhysicsComponent* box) { box->setMode(9); }, false},
    {"ModeZeroTakesTheBodyOut", 1, 7, [](IPhysics*, IPhysicsComponent* box) { box->setMode(0); }, false},
};

class PairSwitches : public ::testing::TestWithParam<tPairCase> {};

TEST_P(PairSwitches, DecideWhetherTheBoxRestsOnTheFloorWhileRaysSeeBoth)
{
    const tPairCase& c = GetParam();
    cPhysicsTestWorld world;
    cPhysicsComponent* floor = world.body(world.grid(20.0f, 2), false, c.floorGroup, glm::vec3(0.0f));
    cPhysicsComponent* box = world.dynamicBox(glm::vec3(0.5f), glm::vec3(0.0f, 2.0f, 0.0f), c.boxGroup);
    // The calls come after both bodies exist and before the first step, so they must act on bodies
    // already in the world.
    c.calls(world.physics, box);
    world.run(1.5f);
    // The box starts at 2 and would rest at 0.5. The limits of -1 and 0.4 lie on either side of
    // the floor, leaving room for a small sinking at contact.
    const float y = cPhysicsTestWorld::positionOf(box->getObject()).y;
    if (c.fallsThrough)
        EXPECT_LT(y, -1.0f);
    else
        EXPECT_GT(y, 0.4f);

    // The ray starts three units off the box on both x and z. Its mask is the single bit of the
    // floor's group, 4 for group 2, and the floor must be found even where the pair is switched
    // off.
    IComponent* hit = nullptr;
    EXPECT_TRUE(world.physics->raycast(glm::vec4(3.0f, 5.0f, 3.0f, 1.0f), glm::vec4(0.0f, -10.0f, 0.0f, 0.0f), nullptr,
                                       &hit, 1u << c.floorGroup));
    EXPECT_EQ(hit, floor);
}

INSTANTIATE_TEST_SUITE_P(Groups, PairSwitches, ::testing::ValuesIn(PAIR_CASES),
                         [](const ::testing::TestParamInfo<tPairCase>& info) { return std::string(info.param.name); });

class GroupCalls : public ::testing::Test {
protected:
    cPhysicsTestWorld world;
};

// Damping values are rates per second, above 1 as well: a speed falls as e^(-rate x seconds).
TEST_F(GroupCalls, DampingRatesSlowFreeDynamicBodiesOfTheGroupOnly)
{
    // The second call replaces the first and doesn't add to it: the rates end as 3 linear and 4
    // angular. After one second 10 falls to about 0.50; the first call's rate of 2 would leave
    // 1.35.
    world.physics->setGroupParameters(7, 2, 4);
    world.physics->setGroupParameters(7, 3, 4);
    cPhysicsComponent* damped = world.dynamicBox(glm::vec3(0.5f), glm::vec3(0.0f, 100.0f, 0.0f), 7);
    cPhysicsComponent* free = world.dynamicBox(glm::vec3(0.5f), glm::vec3(0.0f, 100.0f, 10.0f), 6);
    for (cPhysicsComponent* body : {damped, free}) {
        // The speed is sideways, so gravity doesn't touch the component measured, and at height
        // 100 nothing is in the way.
        body->getBody()->setLinearVelocity(btVector3(10.0f, 0.0f, 0.0f));
        body->getBody()->setAngularVelocity(btVector3(0.0f, 5.0f, 0.0f));
    }
    world.run(1.0f);
    EXPECT_NEAR(damped->getBody()->getLinearVelocity().x(), 10.0f * std::exp(-3.0f), 0.03f);
    EXPECT_NEAR(damped->getBody()->getAngularVelocity().y(), 5.0f * std::exp(-4.0f), 0.01f);
    EXPECT_NEAR(free->getBody()->getLinearVelocity().x(), 10.0f, 1e-3f);

    // A reset of the group's damping lets it fly free again.
    world.physics->resetGroups(7, 7, cPhysics::RESET_DAMPING);
    // The earlier run has worn the speed down, so it is set afresh before checking that it now
    // holds.
    damped->getBody()->setLinearVelocity(btVector3(10.0f, 0.0f, 0.0f));
    world.run(0.5f);
    EXPECT_NEAR(damped->getBody()->getLinearVelocity().x(), 10.0f, 1e-3f);
}

TEST_F(GroupCalls, ACarsGroupDampingSteadiesItInTheAirAndNeverSlowsItOnTheRoad)
{
    world.physics->setGroupParameters(2, 1, 2);
    cPhysicsTestWorld::tTestCar& flying = world.car(glm::vec3(0.0f, 200.0f, 0.0f));
    world.run(0.1f);
    flying.car->getChassisBody()->setAngularVelocity(btVector3(0.0f, 3.0f, 0.0f));
    flying.car->getChassisBody()->setLinearVelocity(btVector3(10.0f, 0.0f, 0.0f));
    world.run(1.0f);
    // Only the angular rate of 2 acts on the car: 3 falls to about 0.41. The linear rate of 1
    // would have cut 10 to 3.7, yet the next check expects it unchanged.
    EXPECT_NEAR(flying.car->getChassisBody()->getAngularVelocity().y(), 3.0f * std::exp(-2.0f), 0.05f);
    EXPECT_NEAR(flying.car->getChassisBody()->getLinearVelocity().x(), 10.0f, 1e-3f);

    // On the road the same car coasts as far as one of a group without damping.
    auto coasted = [](int32_t group) {
        cPhysicsTestWorld road;
        road.physics->setGroupParameters(2, 1, 2);
        road.body(road.grid(400.0f, 8), false, 1, glm::vec3(0.0f));
        cPhysicsTestWorld::tTestCar& car = road.car(glm::vec3(0.0f, 0.5f, 0.0f));
        // Both runs set the same rates for group 2, so the group chosen here is the one difference
        // between them.
        car.car->setMode(group);
        // Lets the car settle on its wheels from its starting height before it is pushed.
        road.run(1.0f);
        car.car->getChassisBody()->setLinearVelocity(btVector3(15.0f, 0.0f, 0.0f));
        road.run(2.0f);
        return car.car->getChassisBody()->getCenterOfMassPosition().x();
    };
    EXPECT_NEAR(coasted(2), coasted(3), 0.01f);
}

// Pair responses are factors on what the materials give: 0 friction lets a box slide on.
TEST_F(GroupCalls, PairResponsesScaleTheMaterialsFriction)
{
    // resetGroup: the group whose pair responses are reset before the box moves, -1 none.
    auto slid = [](float friction, int32_t resetGroup = -1) {
        cPhysicsTestWorld w;
        // A negative friction means no response is set at all, which gives the plain materials as
        // a baseline.
        if (friction >= 0.0f)
            w.physics->setGroupPairResponse(1, 7, friction, 1.0f);
        if (resetGroup >= 0)
            w.physics->resetGroups(resetGroup, resetGroup, cPhysics::RESET_PAIR_RESPONSES);
        w.body(w.grid(200.0f, 4), false, 1, glm::vec3(0.0f));
        cPhysicsComponent* box = w.dynamicBox(glm::vec3(0.5f), glm::vec3(0.0f, 0.5f, 0.0f));
        w.run(0.5f);
        box->getBody()->setLinearVelocity(btVector3(5.0f, 0.0f, 0.0f));
        w.run(2.0f);
        return cPhysicsTestWorld::positionOf(box->getObject()).x;
    };
    // With no friction the speed of 5 holds for the two seconds, giving 10.
    EXPECT_NEAR(slid(0.0f), 10.0f, 0.3f);
    EXPECT_LT(slid(1.0f), 5.0f);
    // A factor of 1 must match the baseline; a value that replaced the materials' friction would
    // differ.
    EXPECT_NEAR(slid(1.0f), slid(-1.0f), 1e-4f);
    // Resetting either group of the pair forgets the response; another group keeps it.
    EXPECT_NEAR(slid(0.0f, 7), slid(-1.0f), 1e-4f);
    EXPECT_NEAR(slid(0.0f, 1), slid(-1.0f), 1e-4f);
    EXPECT_NEAR(slid(0.0f, 5), 10.0f, 0.3f);
}

TEST_F(GroupCalls, SleepModeThreeLetsAKeptAwakeBodyFallAsleepOnceItRests)
{
    world.body(world.grid(20.0f, 2), false, 1, glm::vec3(0.0f));
    cPhysicsComponent* kept = world.dynamicBox(glm::vec3(0.5f), glm::vec3(-3.0f, 0.5f, 0.0f));
    cPhysicsComponent* released = world.dynamicBox(glm::vec3(0.5f), glm::vec3(3.0f, 0.5f, 0.0f));
    // Both boxes get the same setting, so they differ only in place and in the two calls made on
    // the released one.
    kept->setExtraSetting(0);
    released->setExtraSetting(0);
    released->addForceAtLocalPos(glm::vec4(0.0f, 1000.0f, 0.0f, 0.0f), glm::vec4(0.0f));
    // Must follow the force, as the test shows that this call discards a push still waiting for
    // the next step.
    released->setSleepMode(3, 0.0f, 0.0f);
    world.run(4.0f);
    EXPECT_EQ(released->getBody()->getActivationState(), ISLAND_SLEEPING);
    // The dropped force never pushed it.
    EXPECT_LT(cPhysicsTestWorld::positionOf(released->getObject()).y, 0.6f);
    // The kept box rests just as long, which shows that rest alone doesn't put it to sleep.
    EXPECT_NE(kept->getBody()->getActivationState(), ISLAND_SLEEPING);
}

} // namespace
