// The car driven by the test scene's car struct ("wheel0Torque", "wheel1SteerAngle", ...):
// driven wheels 0 and 2 at the rear, steered wheels 1 and 3 at the front, the speeds it writes
// back, and the reset request.

#include "physicsTestWorld.h"

#include "engine/script/IScript.h"
#include "engine/script/cScriptEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A script component that only holds an environment of the scene struct's members.
class cSceneStructComponent : public cCarTestScriptComponent {
public:
    cSceneStructComponent()
    {
        for (int w = 0; w < 4; ++w)
            for (const char* suffix : {"Torque", "BrakeTorque", "SteerAngle", "LateralStiffness", "AxleSpeed"})
                block.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, ("wheel" + std::to_string(w) + suffix).c_str());
        block.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, "carSpeed");
        block.addParameter(IScript::SCRIPT_PARAMETER_INT32, "carReset");
        block.addParameter(IScript::SCRIPT_PARAMETER_VECTOR, "velocity");
        block.addParameter(IScript::SCRIPT_PARAMETER_VECTOR, "orientation");
        for (int w = 0; w < 4; ++w)
            f("wheel" + std::to_string(w) + "LateralStiffness") = 10000.0f;
    }
    IScriptEnvironment* getEnvironment() override { return &block; }

    float& f(const std::string& name) { return *static_cast<float*>(block.getParameter(name.c_str())); }
    int32_t& i(const std::string& name) { return *static_cast<int32_t*>(block.getParameter(name.c_str())); }
    glm::vec3 vector(const char* name)
    {
        const auto* v = static_cast<const float*>(block.getParameter(name));
        return glm::vec3(v[0], v[1], v[2]);
    }

    cScriptEnvironment block;
};

class SceneCarStruct : public ::testing::Test {
protected:
    SceneCarStruct()
    {
        world.body(world.grid(400.0f, 8), false, 1, glm::vec3(0.0f));
        car = &world.car(glm::vec3(0.0f, 0.4f, 0.0f));
        car->car->setScriptComponent(&world.scripts, &driver);
        world.run(1.0f);
    }

    void drive(float torque, float steer, float seconds)
    {
        for (int w : {0, 2})
            driver.f("wheel" + std::to_string(w) + "Torque") = torque;
        for (int w : {1, 3})
            driver.f("wheel" + std::to_string(w) + "SteerAngle") = steer;
        world.run(seconds);
    }
    glm::vec3 position() { return cPhysicsTestWorld::positionOf(car->chassis); }

    cPhysicsTestWorld world;
    cPhysicsTestWorld::tTestCar* car = nullptr;
    cSceneStructComponent driver;
};

TEST_F(SceneCarStruct, TorqueOnTheDrivenWheelsMovesTheCarForwardAndItsSpeedsComeBack)
{
    const glm::vec3 start = position();
    drive(300.0f, 0.0f, 2.0f);
    const glm::vec3 moved = position();
    EXPECT_GT(moved.x, start.x + 1.0f);
    EXPECT_NEAR(moved.z, start.z, 0.05f);
    const float speed = driver.f("carSpeed");
    EXPECT_GT(speed, 0.5f);
    EXPECT_NEAR(driver.vector("velocity").x, speed, 0.05f);
    EXPECT_NEAR(driver.vector("orientation").x, 1.0f, 1e-3f);
    // Every wheel rolls with the ground: its axle speed is the car's speed over the radius.
    for (int w = 0; w < 4; ++w)
        EXPECT_NEAR(driver.f("wheel" + std::to_string(w) + "AxleSpeed"), speed / 0.35f, speed * 0.5f) << w;
}

TEST_F(SceneCarStruct, TheSteeredPairTurnsNegativeLeftAndPositiveRight)
{
    for (float steer : {-0.45f, 0.45f}) {
        const float at[4] = {0.0f, 0.4f, 0.0f, 1.0f};
        car->car->setPose(at, cPhysicsTestWorld::IDENTITY);
        drive(300.0f, steer, 2.0f);
        // Left is +z of a car heading +x.
        EXPECT_GT(position().z * (steer < 0.0f ? 1.0f : -1.0f), 0.3f) << steer;
    }
}

TEST_F(SceneCarStruct, AResetRequestPlacesTheCarBackOnceAndIsMarkedDone)
{
    const glm::vec3 start = position();
    drive(300.0f, 0.0f, 1.5f);
    ASSERT_GT(glm::distance(position(), start), 0.5f);
    driver.i("carReset") = 1;
    drive(0.0f, 0.0f, 0.02f);
    EXPECT_LT(glm::distance(position(), glm::vec3(0.0f, 0.4f, 0.0f)), 0.05f);
    EXPECT_EQ(driver.i("carReset"), 2);
    EXPECT_LT(driver.f("carSpeed"), 0.3f);
}

TEST_F(SceneCarStruct, LowStiffnessLetsTheRearSlideOutInATurn)
{
    // Driven hard into a left turn, the car keeps its grip with the struct's start values; with
    // a tenth of them on the rear pair it turns further round (the rear slides out).
    auto turnAngle = [this](float rearStiffness) {
        const float at[4] = {0.0f, 0.4f, 0.0f, 1.0f};
        car->car->setPose(at, cPhysicsTestWorld::IDENTITY);
        drive(600.0f, 0.0f, 2.0f);
        for (int w : {0, 2})
            driver.f("wheel" + std::to_string(w) + "LateralStiffness") = rearStiffness;
        drive(0.0f, -0.45f, 1.0f);
        for (int w : {0, 2})
            driver.f("wheel" + std::to_string(w) + "LateralStiffness") = 10000.0f;
        const glm::vec3 forward = driver.vector("orientation");
        return std::atan2(forward.z, forward.x);
    };
    const float gripping = turnAngle(10000.0f);
    const float sliding = turnAngle(1000.0f);
    EXPECT_GT(gripping, 0.2f);
    EXPECT_GT(sliding, gripping + 0.1f);
}

} // namespace
