// A racing car on the real physics world: keys through the control script, engine and gearbox
// into Bullet's car, on a flat ground with a ring of map points for the GPS.

#include "cindervaleCarTestSupport.h"

#include "engine/base/cGraph.h"
#include "engine/game/cindervale/cCindervaleCarEngine.h"
#include "engine/game/cindervale/cCindervaleGPS.h"
#include "engine/script/cScriptEnvironment.h"
#include "engine/script/cScriptSystem.h"
#include "physics/physicsTestWorld.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using tStruct = cCindervaleCarControlScriptNativeStruct::tStruct;

constexpr float RING_RADIUS = 60.0f;
constexpr int RING_POINTS = 24;
constexpr float PI = 3.14159265f;

glm::vec3 onRing(float angle)
{
    return glm::vec3(RING_RADIUS * std::cos(angle), 0.0f, -RING_RADIUS * std::sin(angle));
}

// The handling of the sample cars, on Bullet's car.
void setHandling(tStruct& car)
{
    setDrivableCar(car);
    car.centreOfMassY = 0.2f;
    car.bodyDimensionX = 4.2f;
    car.bodyDimensionY = 0.8f;
    car.bodyDimensionZ = 1.8f;
    car.bodyLocalPoseY = 0.5f;
    car.wheelMass = 20.0f;
    car.wheelbase = 2.6f;
    car.trackFront = car.trackRear = 1.5f;
    car.damperFront = car.damperRear = 2000.0f;
    car.springFront = car.springRear = 35000.0f;
    car.suspensionTravelFront = car.suspensionTravelRear = 0.25f;
    car.lateralExtremumSlipFront = car.lateralExtremumSlipRear = 1.0f;
    car.lateralExtremumValueFront = car.lateralExtremumValueRear = 1.4f;
    car.lateralAsymptoteSlipFront = car.lateralAsymptoteSlipRear = 2.0f;
    car.lateralAsymptoteValueFront = car.lateralAsymptoteValueRear = 1.1f;
    car.lateralStiffnessFront = car.lateralStiffnessRear = 1.0f;
    car.longitudalExtremumSlipFront = car.longitudalExtremumSlipRear = 1.0f;
    car.longitudalExtremumValueFront = car.longitudalExtremumValueRear = 1.4f;
    car.longitudalAsymptoteSlipFront = car.longitudalAsymptoteSlipRear = 2.0f;
    car.longitudalAsymptoteValueFront = car.longitudalAsymptoteValueRear = 1.1f;
    car.longitudalStiffnessFront = car.longitudalStiffnessRear = 1.0f;
    car.lateralFrontMultiplier = car.lateralRearMultiplier = 1.0f;
    car.rearWheelIsSlip = 0.3f;
    car.handBrakeSpeedCoeff = 2.0f;
    car.lateralStiffnessDividerFront = car.lateralStiffnessDividerRear = 1.0f;
}

class CindervaleCarOnTrack : public ::testing::Test {
protected:
    struct tCar {
        std::unique_ptr<cCindervaleCarControlScriptResource> resource =
            std::make_unique<cCindervaleCarControlScriptResource>();
        std::unique_ptr<cCindervaleScriptComponent> component = std::make_unique<cCindervaleScriptComponent>();
        cCarPhysicsComponent* physics = nullptr;
        tStruct* data = nullptr;
        cCindervaleCarControlScript& script() { return *static_cast<cCindervaleCarControlScript*>(resource->getScript()); }
    };

    CindervaleCarOnTrack()
    {
        world.kernel.factory(ClassID::SCRIPT_ENVIRONMENT) = kernelFactory<cScriptEnvironment>;
        world.kernel.instance(ClassID::SCRIPT_SYSTEM) = &scriptSystem;
        world.kernel.instance(ClassID::NATIVE_STRUCT_CONTAINER) = &structs;
        structs.registerStruct(new cCindervaleCarControlScriptNativeStruct, cCindervaleCarControlScript::STRUCT_NAME);
        structs.registerStruct(new cCindervaleAiControlScriptNativeStruct, cCindervaleAiControlScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleFollowCameraNativeStruct, cCindervaleFollowCameraNativeStruct::NAME);
        world.body(world.grid(400.0f, 20), false, 1, glm::vec3(0.0f));
        for (int i = 0; i < RING_POINTS; i++)
            path.addNode(glm::vec4(onRing(2.0f * PI * static_cast<float>(i) / RING_POINTS), 0.0f));
        for (int i = 0; i < RING_POINTS; i++)
            path.linkNodes(static_cast<uint32_t>(i), static_cast<uint32_t>((i + 1) % RING_POINTS));
        gps.setMap(&path, onRing(0.0f), onRing(PI));
        gps.setNRaceLap(3);
    }
    ~CindervaleCarOnTrack() override
    {
        for (auto& car : cars) {
            car->physics->setScriptComponent(nullptr, nullptr);
            car->component.reset();
        }
        world.kernel.instance(ClassID::SCRIPT_SYSTEM) = nullptr;
        world.kernel.instance(ClassID::NATIVE_STRUCT_CONTAINER) = nullptr;
    }

    // A car on the ring at the angle, facing along the track (counter-clockwise from above).
    tCar& addCar(float angle, float offset = 0.0f)
    {
        cars.push_back(std::make_unique<tCar>());
        tCar& car = *cars.back();
        car.component->setResource(car.resource.get());
        car.data = car.component->getCarData();
        setHandling(*car.data);
        car.physics = new cCarPhysicsComponent();
        IObject* chassis = world.object();
        chassis->setComponent(IObject::PHYSICS_COMPONENT_SLOT, car.physics);
        for (uint8_t w = 0; w < 4; ++w) {
            IObject* wheel = world.object();
            car.physics->setWheel(w, wheel);
        }
        car.physics->setScriptComponent(&scriptSystem, car.component.get());
        car.physics->setWorld(world.physics, 2);
        car.component->setCar(car.physics);
        const glm::vec3 forward(-std::sin(angle), 0.0f, -std::cos(angle));
        const glm::vec3 up(0.0f, 1.0f, 0.0f);
        const glm::vec3 side = glm::cross(forward, up);
        const glm::vec3 at = onRing(angle) - side * offset + glm::vec3(0.0f, 0.6f, 0.0f);
        const float rows[12] = {forward.x, forward.y, forward.z, 0, up.x, up.y, up.z, 0, side.x, side.y, side.z, 0};
        const float position[4] = {at.x, at.y, at.z, 1.0f};
        car.physics->setPose(position, rows);
        car.data->resetCar = 0;
        gps.addCar(car.component.get());
        return car;
    }

    // One frame of one physics step: the components resolve, the world steps, the GPS follows.
    void frame()
    {
        for (auto& car : cars)
            car->component->resolve();
        world.physics->step();
        world.timer.delta = cPhysics::TIME_STEP;
        world.timer.seconds += cPhysics::TIME_STEP;
        gps.update();
    }
    void run(float seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds / cPhysics::TIME_STEP + 0.5f); i++)
            frame();
    }
    // Steers towards a point two map points ahead, as a driver holding the arrow keys would.
    static void steerAlongRing(tStruct& car)
    {
        const glm::vec3 position(car.worldPosition[0], car.worldPosition[1], car.worldPosition[2]);
        const float angle = std::atan2(-position.z, position.x);
        const glm::vec3 target = onRing(angle + 0.35f);
        const glm::vec3 forward(car.worldRotation[0], car.worldRotation[1], car.worldRotation[2]);
        const glm::vec3 toTarget = glm::normalize(target - position);
        // Positive: the target lies to the right (the car's third axis, forward x up, is its left).
        const float cross = glm::cross(forward, toTarget).y;
        car.keyRight = cross > 0.02f ? 1.0f : 0.0f;
        car.keyLeft = cross < -0.02f ? 1.0f : 0.0f;
    }
    static float forwardSpeed(tCar& car)
    {
        float velocity[4] = {};
        car.physics->getLinearVelocity(velocity);
        return velocity[0] * car.data->worldRotation[0] + velocity[1] * car.data->worldRotation[1] +
               velocity[2] * car.data->worldRotation[2];
    }

    cPhysicsTestWorld world;
    cScriptSystem scriptSystem;
    cNativeStructContainer structs;
    cGraph path;
    cCindervaleGPS gps;
    std::vector<std::unique_ptr<tCar>> cars;
};

TEST_F(CindervaleCarOnTrack, UpHeldShiftsUpInOrderWithinTheRpmLimitsToASpeedPlateau)
{
    tCar& car = addCar(0.0f);
    run(0.5f);
    car.data->keyAccelerate = 1.0f;
    int gear = car.script().getEngine()->getGear();
    std::vector<int> gears{gear};
    float speedAt9 = 0.0f;
    for (int step = 0; step < 500; step++) {
        frame();
        const int now = car.script().getEngine()->getGear();
        if (now != gear) {
            gears.push_back(now);
            gear = now;
        }
        const float rpm = car.script().getEngine()->getRpm();
        ASSERT_GE(rpm, car.data->minRpm) << step;
        ASSERT_LE(rpm, car.data->maxRpm) << step;
        if (step == 450)
            speedAt9 = car.data->velocity;
    }
    const std::vector<int> expected = {1, 2, 3, 4, 5};
    EXPECT_EQ(gears, expected);
    EXPECT_GT(car.data->velocity, 25.0f);
    EXPECT_NEAR(car.data->velocity, speedAt9, 0.03f * speedAt9);
}

TEST_F(CindervaleCarOnTrack, DownFromRestEntersReverseAndBacksTheCar)
{
    tCar& car = addCar(0.0f);
    run(0.5f);
    car.data->keyBreak = 1.0f;
    run(2.0f);
    EXPECT_EQ(car.script().getEngine()->getGear(), 0);
    EXPECT_EQ(car.data->reverse, 1);
    EXPECT_LT(forwardSpeed(car), -1.0f);
}

TEST_F(CindervaleCarOnTrack, SteeringLockFallsWithSpeed)
{
    tCar& car = addCar(0.0f);
    run(0.5f);
    car.data->keyRight = 1.0f;
    run(0.5f);
    EXPECT_FLOAT_EQ(car.data->wheelFrontLeftSteer, 2.0f * car.data->maxSteerAngle);
    car.data->keyRight = 0.0f;
    car.data->keyAccelerate = 1.0f;
    run(6.0f);
    const float velocity = car.data->velocity;
    ASSERT_GT(velocity, 20.0f);
    car.data->keyRight = 1.0f;
    run(0.5f);
    // Above 20 the lock is maxSteerAngle, and above speedSteerCoeff it is divided by the ratio.
    const float lock = car.data->maxSteerAngle / (car.data->velocity / car.data->speedSteerCoeff);
    EXPECT_GT(car.data->wheelFrontLeftSteer, 0.0f);
    EXPECT_LT(car.data->wheelFrontLeftSteer, lock * 1.05f);
}

TEST_F(CindervaleCarOnTrack, DownforceAndTyreDividersReachThePhysicsCar)
{
    tCar& car = addCar(0.0f);
    run(0.5f);
    btRaycastVehicle* vehicle = car.physics->getVehicle();
    ASSERT_NE(vehicle, nullptr);
    // Nearly at rest the front dividers are near 0.1: the front tyres grip about ten times as
    // hard as the rear ones, by the ratio of the dividers the script handed over.
    const float ratio = vehicle->getWheelInfo(0).m_frictionSlip / vehicle->getWheelInfo(2).m_frictionSlip;
    EXPECT_GT(ratio, 5.0f);
    EXPECT_NEAR(ratio, car.data->lateralStiffnessDividerRearLeft / car.data->lateralStiffnessDividerFrontLeft, 1e-3f);
    car.data->keyAccelerate = 1.0f;
    run(4.0f);
    auto load = [&] {
        float sum = 0.0f;
        for (int w = 0; w < 4; w++)
            sum += vehicle->getWheelInfo(w).m_wheelsSuspensionForce;
        return sum;
    };
    const float without = load();
    car.data->aeroCoeff = 200.0f;
    run(0.5f);
    EXPECT_GT(load(), without + 0.5f * car.data->velocity * 200.0f);
}

TEST_F(CindervaleCarOnTrack, TheGpsCountsALapAndOrdersTwoCarsAndCountsWrongWayTime)
{
    tCar& player = addCar(0.05f, 2.0f);
    tCar& other = addCar(0.25f, -2.0f);
    run(0.5f);
    player.data->keyAccelerate = 1.0f;
    float seconds = 0.0f;
    while (player.data->laps < 2 && seconds < 60.0f) {
        steerAlongRing(*player.data);
        frame();
        seconds += cPhysics::TIME_STEP;
    }
    // The first crossing of the start line starts the race; the next one is a lap.
    EXPECT_EQ(player.data->laps, 2) << "after " << seconds << " s";
    EXPECT_EQ(player.data->playerPos, 1);
    EXPECT_EQ(other.data->playerPos, 2);
    EXPECT_LT(other.data->distanceFromPlayerCar, -RING_RADIUS);
    EXPECT_EQ(player.data->wrongWayTime, 0.0f);
    // Stopped on the handbrake and turned round, the player drives the wrong way.
    player.data->keyAccelerate = 0.0f;
    player.data->keyHandbrake = 1.0f;
    run(4.0f);
    player.data->keyHandbrake = 0.0f;
    float position[4] = {};
    player.physics->getPosition(position);
    const float angle = std::atan2(-position[2], position[0]);
    // Facing clockwise: against the track.
    const glm::vec3 forward(std::sin(angle), 0.0f, std::cos(angle));
    const glm::vec3 side = glm::cross(forward, glm::vec3(0.0f, 1.0f, 0.0f));
    const float rows[12] = {forward.x, 0, forward.z, 0, 0, 1, 0, 0, side.x, side.y, side.z, 0};
    player.physics->setPose(position, rows);
    player.data->keyLeft = player.data->keyRight = 0.0f;
    player.data->keyAccelerate = 1.0f;
    run(3.0f);
    EXPECT_GT(player.data->wrongWayTime, 1.0f);
}

} // namespace
