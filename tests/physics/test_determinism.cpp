/*
 * Runs one crowded scene twice in the same process, each time in a fresh physics world, and
 * compares the final matrices bit for bit. The scene function returns them as one flat list, boxes
 * first and then the car, and the test relies on that order to find the chassis. A last check on
 * the chassis position keeps a scene where nothing drives from passing.
 */
#include "physicsTestWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Boxes tumbling onto a mesh and a car driving a curve through them, for 600 steps; the poses
// at the end, every float of them.
std::vector<float> runScene()
{
    cPhysicsTestWorld world;
    world.body(world.grid(200.0f, 16), false, 1, glm::vec3(0.0f));
    std::vector<cPhysicsComponent*> boxes;
    // Sizes, columns and depths repeat with different periods, so the stack is uneven and topples.
    // Box 7 has size 0.45 and starts at x 11, y 8, z -1.4.
    for (int i = 0; i < 24; ++i)
        boxes.push_back(world.dynamicBox(glm::vec3(0.4f + 0.05f * static_cast<float>(i % 3)),
                                         glm::vec3(8.0f + static_cast<float>(i % 4), 1.0f + static_cast<float>(i),
                                                   -2.0f + 0.3f * static_cast<float>(i % 5))));
    cPhysicsTestWorld::tTestCar& car = world.car(glm::vec3(0.0f, 0.5f, 0.0f));
    car.carStruct().setWheels("wheel%sTorque", 0.0f, 0.0f, 500.0f, 500.0f);
    for (int step = 0; step < 600; ++step) {
        const float steer = step < 300 ? 0.05f : -0.1f;
        car.carStruct().f("wheelFrontLeftSteer") = steer;
        car.carStruct().f("wheelFrontRightSteer") = steer;
        world.physics->step();
    }
    std::vector<float> poses;
    float m[16];
    for (cPhysicsComponent* box : boxes) {
        box->getObject()->getTransform()->getMatrix(m);
        poses.insert(poses.end(), m, m + 16);
    }
    // The chassis must come first of these five, since the test counts back five matrices to reach
    // it.
    for (IObject* object : {car.chassis, car.wheels[0], car.wheels[1], car.wheels[2], car.wheels[3]}) {
        object->getTransform()->getMatrix(m);
        poses.insert(poses.end(), m, m + 16);
    }
    return poses;
}

TEST(PhysicsDeterminism, TheSameStepsGiveBitIdenticalPoses)
{
    const std::vector<float> first = runScene();
    const std::vector<float> second = runScene();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // The scene did move: the car left the origin.
    const size_t chassis = first.size() - 5 * 16;
    // 29 matrices make 464 floats; less 80, the chassis starts at 384, and 396 and 398 are its x
    // and z. Height is left out, so falling alone doesn't count.
    EXPECT_GT(std::abs(first[chassis + 12]) + std::abs(first[chassis + 14]), 5.0f);
}

} // namespace
