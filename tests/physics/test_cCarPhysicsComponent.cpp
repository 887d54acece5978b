#include "physics/cCarPhysicsComponent.h"

#include "physicsTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class CarPhysics : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.body(world.grid(400.0f, 8), false, 1, glm::vec3(0.0f));
        car = &world.car(glm::vec3(0.0f, 0.5f, 0.0f));
        world.run(1.0f);
    }
    glm::vec3 position()
    {
        float p[4];
        car->car->getPosition(p);
        return glm::vec3(p[0], p[1], p[2]);
    }
    // The car's forward axis (rotation row 0).
    glm::vec3 heading()
    {
        float rows[12];
        car->car->getRotation(rows);
        return glm::vec3(rows[0], rows[1], rows[2]);
    }
    float speed()
    {
        float v[3];
        car->car->getLinearVelocity(v);
        return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    void drive(float torque, float steer, float seconds)
    {
        car->carStruct().setWheels("wheel%sTorque", 0.0f, 0.0f, torque, torque);
        car->carStruct().f("wheelFrontLeftSteer") = steer;
        car->carStruct().f("wheelFrontRightSteer") = steer;
        world.run(seconds);
    }

    cPhysicsTestWorld world;
    cPhysicsTestWorld::tTestCar* car = nullptr;
};

TEST_F(CarPhysics, ItSettlesOnItsWheelsAndRunsItsScriptEveryStep)
{
    EXPECT_EQ(world.scripts.executed, 50);
    // At rest the chassis keeps its place (its velocity holds the suspension's last push
    // against gravity, one step's worth).
    const glm::vec3 settled = position();
    world.run(0.5f);
    EXPECT_NEAR(glm::distance(position(), settled), 0.0f, 1e-3f);
    EXPECT_EQ(world.scripts.executed, 75);
    cCarTestEnvironment& s = car->carStruct();
    for (const char* name : {"wheelHaveContactFrontLeft", "wheelHaveContactFrontRight", "wheelHaveContactRearLeft",
                             "wheelHaveContactRearRight"})
        EXPECT_EQ(s.i(name), 1) << name;
    // The four wheels carry the car's weight between them.
    const float load = s.f("wheelContactForceFrontLeft") + s.f("wheelContactForceFrontRight") +
                       s.f("wheelContactForceRearLeft") + s.f("wheelContactForceRearRight");
    EXPECT_NEAR(load, car->car->getMass() * 9.81f, car->car->getMass() * 0.5f);
}

TEST_F(CarPhysics, PositiveTorqueDrivesItForward)
{
    drive(600.0f, 0.0f, 2.0f);
    EXPECT_GT(position().x, 3.0f);
    EXPECT_NEAR(position().z, 0.0f, 0.05f);
    EXPECT_GT(speed(), 3.0f);
    cCarTestEnvironment& s = car->carStruct();
    EXPECT_NEAR(s.f("velocity"), speed(), 1e-4f);
    // Rolling forward: every wheel turns forward at about speed / radius.
    for (uint8_t w = 0; w < 4; ++w)
        EXPECT_NEAR(car->car->getWheelValueA(w), speed() / 0.35f, 1.5f) << int(w);
    EXPECT_GT(s.f("wheelRearLeftRotationSpeed"), 0.0f);
}

TEST_F(CarPhysics, NegativeSteeringTurnsLeftAndPositiveTurnsRight)
{
    struct tCase {
        float steer;
        float side;  // the sign of z after the turn: +z is the car's left
    };
    for (const tCase& c : {tCase{-0.3f, 1.0f}, tCase{0.3f, -1.0f}}) {
        cPhysicsTestWorld fresh;
        fresh.body(fresh.grid(400.0f, 8), false, 1, glm::vec3(0.0f));
        car = &fresh.car(glm::vec3(0.0f, 0.5f, 0.0f));
        fresh.run(1.0f);
        car->carStruct().setWheels("wheel%sTorque", 0.0f, 0.0f, 400.0f, 400.0f);
        car->carStruct().f("wheelFrontLeftSteer") = c.steer;
        car->carStruct().f("wheelFrontRightSteer") = c.steer;
        fresh.run(3.0f);
        EXPECT_GT(position().z * c.side, 1.0f) << c.steer;
        EXPECT_GT(heading().z * c.side, 0.2f) << c.steer;
        car = nullptr;
    }
}

// The slip angle is the angle between a wheel's heading and its way over the ground: a car that
// slides has one, a car that barely moves has none (the direction of a standing car's jitter is
// noise, which read as a slide made a car held against a barrier drift and score).
TEST_F(CarPhysics, AWheelBarelyMovingOverTheGroundHasNoSlipAngle)
{
    struct tCase {
        glm::vec3 velocity;  // forward is +x, +z the car's left
        bool slips;
    };
    const tCase cases[] = {{{0.0f, 0.0f, 0.3f}, false}, {{0.5f, 0.0f, -0.5f}, false}, {{5.0f, 0.0f, 5.0f}, true}};
    for (const tCase& c : cases) {
        const float velocity[4] = {c.velocity.x, c.velocity.y, c.velocity.z, 0.0f};
        car->car->setLinearVelocity(velocity);
        world.run(0.02f);
        for (const char* wheel : {"FrontLeft", "FrontRight", "RearLeft", "RearRight"}) {
            const float angle = car->carStruct().f((std::string("lateralSlipAngle") + wheel).c_str());
            if (c.slips) {
                EXPECT_GT(std::fabs(angle), 0.5f) << wheel << " sliding at " << c.velocity.x << ", " << c.velocity.z;
            } else {
                EXPECT_EQ(angle, 0.0f) << wheel << " creeping at " << c.velocity.x << ", " << c.velocity.z;
            }
        }
        const float still[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        car->car->setLinearVelocity(still);
        world.run(0.5f);
    }
}

TEST_F(CarPhysics, BrakesStopIt)
{
    drive(600.0f, 0.0f, 2.0f);
    ASSERT_GT(speed(), 3.0f);
    car->carStruct().setWheels("wheel%sBrakeForce", 3000.0f, 3000.0f, 3000.0f, 3000.0f);
    drive(0.0f, 0.0f, 3.0f);
    EXPECT_LT(speed(), 0.2f);
}

TEST_F(CarPhysics, ChassisAndWheelObjectsFollowTheCar)
{
    drive(600.0f, 0.2f, 1.5f);
    const glm::vec3 chassis = cPhysicsTestWorld::positionOf(car->chassis);
    EXPECT_NEAR(glm::distance(chassis, position()), 0.0f, 1e-4f);
    float rows[12];
    car->car->getRotation(rows);
    const glm::vec3 forward(rows[0], rows[1], rows[2]);
    const glm::vec3 left(rows[8], rows[9], rows[10]);
    // Wheels 0 front left, 1 front right, 2 rear left, 3 rear right.
    const float ahead[4] = {1.3f, 1.3f, -1.3f, -1.3f};
    const float aside[4] = {0.75f, -0.75f, 0.75f, -0.75f};
    for (int w = 0; w < 4; ++w) {
        const glm::vec3 offset = cPhysicsTestWorld::positionOf(car->wheels[w]) - chassis;
        EXPECT_NEAR(glm::dot(offset, forward), ahead[w], 0.02f) << w;
        EXPECT_NEAR(glm::dot(offset, left), aside[w], 0.02f) << w;
    }
}

TEST_F(CarPhysics, SetPosePlacesTheCarAtOnceAndResetComesBack)
{
    drive(600.0f, 0.0f, 1.0f);
    // Turned a quarter to the left: forward is +z.
    const float rows[12] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0};
    const float at[4] = {50.0f, 0.4f, 20.0f, 1.0f};
    car->car->setPose(at, rows);
    EXPECT_NEAR(glm::distance(position(), glm::vec3(50.0f, 0.4f, 20.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(cPhysicsTestWorld::positionOf(car->chassis), glm::vec3(50.0f, 0.4f, 20.0f)), 0.0f, 1e-4f);
    EXPECT_EQ(speed(), 0.0f);
    EXPECT_NEAR(heading().z, 1.0f, 1e-5f);
    const glm::vec3 wheel = cPhysicsTestWorld::positionOf(car->wheels[0]);
    EXPECT_NEAR(wheel.z - 20.0f, 1.3f, 0.02f);

    drive(600.0f, 0.0f, 1.0f);
    EXPECT_GT(position().z, 21.0f);
    car->car->reset();
    EXPECT_NEAR(glm::distance(position(), glm::vec3(50.0f, 0.4f, 20.0f)), 0.0f, 1e-4f);
}

TEST_F(CarPhysics, ItReportsWhatItHitsAndTheDynamicObjectScriptRunsForIt)
{
    cPhysicsComponent* crate = world.dynamicBox(glm::vec3(0.5f), glm::vec3(6.0f, 0.5f, 0.0f));
    car->carStruct().setWheels("wheel%sTorque", 0.0f, 0.0f, 800.0f, 800.0f);
    bool touched = false;
    for (int i = 0; i < 200 && !touched; ++i) {
        world.physics->step();
        touched = car->carStruct().i("nContactObjets") > 0;
    }
    ASSERT_TRUE(touched);
    auto** objects = *static_cast<IObject***>(car->carStruct().getParameter("contactObjects"));
    EXPECT_EQ(objects[0], crate->getObject());
    EXPECT_GE(car->carStruct().i("nAllocatedContactObjects"), 1);
    EXPECT_GT(car->carStruct().i("nContactPosition"), 0);
    ASSERT_GT(car->car->getNumContacts(), 0);
    EXPECT_EQ(car->car->getContact(0)->other, crate);
    // The normal points from the crate back at the car.
    EXPECT_LT(car->car->getContact(0)->normal[0], 0.0f);
    car->car->releaseContacts();
    EXPECT_EQ(car->car->getNumContacts(), 0);
}

// Each car hears of its own contacts only, whatever other cars touch in the same step, and a car
// taken out of the world leaves nothing behind in the others' lists.
TEST_F(CarPhysics, CarsHearOfTheirOwnContactsOnly)
{
    cPhysicsTestWorld::tTestCar& ahead = world.car(glm::vec3(7.0f, 0.5f, 0.0f));
    cPhysicsTestWorld::tTestCar& apart = world.car(glm::vec3(0.0f, 0.5f, 40.0f));
    cPhysicsComponent* crate = world.dynamicBox(glm::vec3(0.5f), glm::vec3(6.0f, 0.5f, 40.0f));
    world.run(0.5f);
    car->carStruct().setWheels("wheel%sTorque", 0.0f, 0.0f, 900.0f, 900.0f);
    apart.carStruct().setWheels("wheel%sTorque", 0.0f, 0.0f, 800.0f, 800.0f);
    auto contactObjects = [](cPhysicsTestWorld::tTestCar& c) {
        const int n = c.carStruct().i("nContactObjets");
        auto** objects = *static_cast<IObject***>(c.carStruct().getParameter("contactObjects"));
        return std::vector<IObject*>(objects, objects + n);
    };
    bool bumped = false, crated = false;
    for (int i = 0; i < 300 && !(bumped && crated); ++i) {
        world.physics->step();
        const std::vector<IObject*> behind = contactObjects(*car), front = contactObjects(ahead),
                                    side = contactObjects(apart);
        for (IObject* object : behind)
            EXPECT_EQ(object, ahead.chassis);
        for (IObject* object : front)
            EXPECT_EQ(object, car->chassis);
        for (IObject* object : side)
            EXPECT_EQ(object, crate->getObject());
        EXPECT_EQ(behind.empty(), front.empty()) << "step " << i;
        bumped = bumped || !behind.empty();
        crated = crated || !side.empty();
    }
    EXPECT_TRUE(bumped);
    EXPECT_TRUE(crated);
    world.physics->removeCar(ahead.car);
    for (int i = 0; i < 10; ++i) {
        world.physics->step();
        for (IObject* object : contactObjects(*car))
            EXPECT_NE(object, ahead.chassis);
    }
}

// A wheel passes at most longitudinal grip x its load to the road, divided by its divider: a
// torque far past that accelerates the car by grip x g x the driven wheels' share of the weight.
TEST_F(CarPhysics, LongitudinalGripAndDividersCapWhatTheWheelsPassToTheRoad)
{
    struct tCase {
        float grip;
        float divider;
    };
    for (const tCase& c : {tCase{0.3f, 1.0f}, tCase{0.3f, 2.0f}, tCase{0.8f, 1.0f}}) {
        cPhysicsTestWorld fresh;
        fresh.body(fresh.grid(400.0f, 8), false, 1, glm::vec3(0.0f));
        car = &fresh.car(glm::vec3(0.0f, 0.5f, 0.0f));
        car->car->setLongitudalTireRear(1.0f, c.grip, 2.0f, c.grip, 1.0f);
        car->car->reset();
        fresh.run(1.0f);
        car->carStruct().setWheels("longitudalStiffnessDivider%s", 1.0f, 1.0f, c.divider, c.divider);
        car->carStruct().setWheels("wheel%sTorque", 0.0f, 0.0f, 5000.0f, 5000.0f);
        fresh.run(1.0f);
        EXPECT_NEAR(speed(), c.grip * 9.81f * 0.5f / c.divider, 0.2f * c.grip * 9.81f * 0.5f / c.divider)
            << c.grip << " / " << c.divider;
        car = nullptr;
    }
}

TEST_F(CarPhysics, CarsPassThroughTheCarFreeGroup)
{
    world.body(world.block(glm::vec3(5.0f, 0.0f, -3.0f), glm::vec3(6.0f, 3.0f, 3.0f)), false, cPhysics::GROUP_NO_CARS,
               glm::vec3(0.0f));
    drive(600.0f, 0.0f, 3.0f);
    EXPECT_GT(position().x, 7.0f);
}

} // namespace
