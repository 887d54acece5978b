/*
 * Builds a small driving world in which cars are placed on a circular track and stepped by hand.
 * The constructor registers the script services with the kernel, lays the ground and gives the GPS
 * a closed path, so all of these stand before addCar wires a car's script, physics and wheels
 * together. Control and state pass through each car's tStruct: steerAlongRing reads the pose from
 * it and writes the steering keys, and frame then runs the components, the physics and the GPS in
 * turn.
 */
#pragma once

// Racing cars on the physics world without the game: a flat ground, a ring of map points for the
// GPS, cars with their control scripts and script components run frame by frame. The tests and
// the benchmark drive on it.

#include "engine/base/cGraph.h"
#include "engine/game/cindervale/cCindervaleAiControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarControlScript.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleGPS.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/cScriptEnvironment.h"
#include "engine/script/cScriptSystem.h"
#include "physics/physicsTestWorld.h"

#include <cmath>
#include <memory>
#include <vector>

namespace cindervaletest {

using tStruct = cCindervaleCarControlScriptNativeStruct::tStruct;

// A rear-driven car of 1200 units of mass with five forward gears, as the sample cars have.
inline void setDrivableCar(tStruct& car)
{
    car.maxTorque = 1500.0f;
    car.maxRpm = 7000.0f;
    car.minRpm = 1000.0f;
    car.idleRpm = 1000.0f;
    car.upShiftRpm = 6200.0f;
    car.downShiftRpm = 3000.0f;
    car.shiftTime = 0.4f;
    car.wheelRpmMod = 4.2f;
    car.differentialLock = 0.3f;
    car.drive = 2.0f;
    // The count must match the points filled in below. The last of them, at 7100, lies beyond
    // maxRpm, so the curve covers the whole range up to 7000.
    car.nTorquePoints = 3.0f;
    const float xs[] = {0.0f, 4500.0f, 7100.0f};
    const float ys[] = {0.7f, 1.0f, 0.8f};
    for (int i = 0; i < 3; i++) {
        car.torquePointX[i] = xs[i];
        car.torquePointY[i] = ys[i];
    }
    // The count includes the negative ratio at index 0, so the five forward gears are indices 1 to
    // 5, from 3.0 down to 1.0.
    car.nGears = 6.0f;
    const float gears[] = {-3.0f, 3.0f, 2.1f, 1.55f, 1.2f, 1.0f};
    for (int g = 0; g < 6; g++)
        car.gear(g) = gears[g];
    car.brakeForce = 3000.0f;
    car.handbrakeForce = 4000.0f;
    car.wheelDistribution = 0.6f;
    car.steerSense = 2.0f;
    car.maxSteerAngle = 0.5f;
    car.speedSteerCoeff = 15.0f;
    car.maxSpeed = 180.0f;
    car.wheelRadius = 0.35f;
    car.mass = 1200.0f;
    car.springmultiplier = 1.0f;
    car.resetEngine = 1;
}

constexpr float RING_RADIUS = 60.0f;
constexpr int RING_POINTS = 24;
constexpr float PI = 3.14159265f;

// Angle 0 gives (60, 0, 0) and a quarter turn gives (0, 0, -60). The minus on z has to agree with
// the forward vector in addCar and the atan2 in steerAlongRing; changing one alone sends cars the
// wrong way round.
inline glm::vec3 onRing(float angle)
{
    return glm::vec3(RING_RADIUS * std::cos(angle), 0.0f, -RING_RADIUS * std::sin(angle));
}

// The handling of the sample cars, on Bullet's car.
inline void setHandling(tStruct& car)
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

class cCindervaleTrackWorld {
public:
    // The resource is declared before the component, so the component is destroyed first and never
    // outlives the resource it was set to. physics and data are plain pointers that this struct
    // does not delete; data comes from the component and must not be used after it is gone.
    struct tCar {
        std::unique_ptr<cCindervaleCarControlScriptResource> resource =
            std::make_unique<cCindervaleCarControlScriptResource>();
        std::unique_ptr<cCindervaleScriptComponent> component = std::make_unique<cCindervaleScriptComponent>();
        cCarPhysicsComponent* physics = nullptr;
        tStruct* data = nullptr;
        // The cast is unchecked: it relies on this resource type holding a
        // cCindervaleCarControlScript.
        cCindervaleCarControlScript& script() { return *static_cast<cCindervaleCarControlScript*>(resource->getScript()); }
    };

    explicit cCindervaleTrackWorld(int groundCells = 20, float groundSize = 400.0f)
    {
        world.kernel.factory(ClassID::SCRIPT_ENVIRONMENT) = kernelFactory<cScriptEnvironment>;
        world.kernel.instance(ClassID::SCRIPT_SYSTEM) = &scriptSystem;
        world.kernel.instance(ClassID::NATIVE_STRUCT_CONTAINER) = &structs;
        structs.registerStruct(new cCindervaleCarControlScriptNativeStruct, cCindervaleCarControlScript::STRUCT_NAME);
        structs.registerStruct(new cCindervaleAiControlScriptNativeStruct, cCindervaleAiControlScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleFollowCameraNativeStruct, cCindervaleFollowCameraNativeStruct::NAME);
        world.body(world.grid(groundSize, groundCells), false, 1, glm::vec3(0.0f));
        // The points lie 15 degrees apart; i = 6, for example, gives (0, 0, -60).
        for (int i = 0; i < RING_POINTS; i++)
            path.addNode(glm::vec4(onRing(2.0f * PI * static_cast<float>(i) / RING_POINTS), 0.0f));
        // The modulo closes the ring: point 23 links to point 0 rather than to a point 24 that
        // does not exist.
        for (int i = 0; i < RING_POINTS; i++)
            path.linkNodes(static_cast<uint32_t>(i), static_cast<uint32_t>((i + 1) % RING_POINTS));
        gps.setMap(&path, onRing(0.0f), onRing(PI));
        gps.setNRaceLap(3);
    }
    // Each physics component drops its pointers to the script side before the script component is
    // destroyed, while the script system and the structs are still registered. The kernel entries
    // are cleared last, because they point to members that are destroyed before world, which is
    // declared first.
    ~cCindervaleTrackWorld()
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
        // Cars are held by pointer, so the reference returned here stays valid when later cars
        // make the vector grow.
        cars.push_back(std::make_unique<tCar>());
        tCar& car = *cars.back();
        // The resource is set before the data pointer is fetched, and the handling is written
        // before the physics component joins the world further down.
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
        // The direction in which onRing moves as the angle grows: at angle 0 it is (0, 0, -1).
        const glm::vec3 forward(-std::sin(angle), 0.0f, -std::cos(angle));
        const glm::vec3 up(0.0f, 1.0f, 0.0f);
        const glm::vec3 side = glm::cross(forward, up);
        // The side vector points away from the ring's centre, (1, 0, 0) at angle 0, so a positive
        // offset moves the car inwards: an offset of 2 there starts it at x = 58. Cars with the
        // same angle need different offsets to start apart.
        const glm::vec3 at = onRing(angle) - side * offset + glm::vec3(0.0f, 0.6f, 0.0f);
        // Three axes of four floats, the fourth being padding. Forward comes first, the place
        // where steerAlongRing and forwardSpeed read it in worldRotation.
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
        // Every car resolves before the one shared step, so keys set before frame() are there for
        // its scripts, and the GPS runs after the cars have moved. The timer advances after the
        // step, so during resolve it still holds the previous frame's values.
        for (auto& car : cars)
            car->component->resolve();
        world.physics->step();
        world.timer.delta = cPhysics::TIME_STEP;
        world.timer.seconds += cPhysics::TIME_STEP;
        gps.update();
    }
    void run(float seconds)
    {
        // Adding a half rounds to the nearest whole step: a quotient of 2.999 runs 3 frames where
        // plain truncation would run 2.
        for (int i = 0; i < static_cast<int>(seconds / cPhysics::TIME_STEP + 0.5f); i++)
            frame();
    }
    // Steers towards a point two map points ahead, as a driver holding the arrow keys would.
    static void steerAlongRing(tStruct& car)
    {
        const glm::vec3 position(car.worldPosition[0], car.worldPosition[1], car.worldPosition[2]);
        const float angle = std::atan2(-position.z, position.x);
        // The target is 0.35 radians on from the car's own angle, about 21 units along the ring.
        // It lies on the ring even when the car does not, which draws a strayed car back, and it
        // never coincides with the car, so normalize gets no zero vector.
        const glm::vec3 target = onRing(angle + 0.35f);
        const glm::vec3 forward(car.worldRotation[0], car.worldRotation[1], car.worldRotation[2]);
        const glm::vec3 toTarget = glm::normalize(target - position);
        // Positive: the target lies to the right (the car's third axis, forward x up, is its left).
        const float cross = glm::cross(forward, toTarget).y;
        // Within 0.02, roughly one degree, neither key is down, which keeps the car from twitching
        // between them. A car on the ring at angle 0 facing along it gets about 0.17 and so
        // keyRight. Both keys are written on each call, so an earlier press is released; throttle
        // and brake are left to the caller.
        car.keyRight = cross > 0.02f ? 1.0f : 0.0f;
        car.keyLeft = cross < -0.02f ? 1.0f : 0.0f;
    }
    // The velocity projected on the car's forward axis: negative when it rolls backwards, and
    // without any sideways slide. A velocity of (3, 0, -4) with forward (0, 0, -1) gives 4.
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

} // namespace cindervaletest
