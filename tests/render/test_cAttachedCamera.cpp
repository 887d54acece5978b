/*
 * Checks how a cAttachedCamera turns its target's movement into a speed, and that speed into a
 * published field of view and a collision shake. A fake physics supplies the step time and a fake
 * script environment stores the published value. Tests move the target through driveAt, which
 * resolves the camera once per call, so a speed is the distance between two calls divided by the
 * step. The last test covers the cases where the camera must stay put.
 */
#include "cameraTestKernel.h"

#include "engine/base/IPhysics.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/render/cAttachedCamera.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace {

// Pi / 180. Curve points are given in degrees, while the published value is in radians.
constexpr float kDegreesToRadians = 0.017453292f;

// A physics world that only reports its step time.
class cSteppedPhysics : public IPhysics {
public:
    bool resolve() override { return true; }
    void registerComponent(IComponent*) override {}
    void unregisterComponent(IComponent*) override {}
    void setReplay(bool) override {}
    IPhysicsMaterial* getMaterial(const char*) override { return nullptr; }
    // Speeds are worked out from this step, so driveAt has to use the same value for its
    // distances.
    float getTimeStep() override { return step; }
    float step = 0.5f;
};

// The parameter block of the racing game's follow-camera struct: its first member "fov".
class cFovEnvironment : public IScriptEnvironment {
public:
    uint32_t getParameterCount() override { return 1; }
    uint32_t getParameterType(const char* name) override { return std::string(name) == "fov" ? 7 : 15; }
    uint32_t getParameterTypeAt(uint32_t) override { return 7; }
    void* getParameterAt(uint32_t) override { return &fov; }
    // Access by name and by index lead to the same float, so the test can read what the camera
    // wrote either way.
    void* getParameter(const char* name) override { return std::string(name) == "fov" ? &fov : nullptr; }
    uint32_t getParameterSize(const char*) override { return 4; }
    // Keeps the request as text for the test to compare; no parameter is created.
    void addParameter(uint32_t type, const char* name) override { added = std::to_string(type) + " " + name; }
    bool isChanged(const char*) override { return false; }
    bool isChanged(uint32_t) override { return false; }
    bool hasParameter(const char* name) override { return std::string(name) == "fov"; }
    void commit() override { ++commits; }
    float fov = 0.0f;
    std::string added;
    int commits = 0;
};

class AttachedCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene.kernel.instance(ClassID::PHYSICS) = &physics;
        // Needed before a camera is constructed, because the camera already has its environment by
        // then.
        scene.kernel.factory(ClassID::SCRIPT_ENVIRONMENT) = kernelFactory<cFovEnvironment>;
    }
    // The physics member is destroyed before the scene, so the kernel must not keep a pointer to
    // it.
    void TearDown() override { scene.kernel.instance(ClassID::PHYSICS) = nullptr; }

    // Moves the target by the distance that gives the speed in one step, then resolves.
    void driveAt(cAttachedCamera& camera, float kmh)
    {
        // Dividing by 3.6 turns km/h into units per second: 50 km/h is 13.89, or 6.94 units in a
        // step of 0.5. The sum in z carries on from the previous call.
        z += kmh / 3.6f * physics.step;
        target.getTransform()->setPosition(glm::vec4(0, 0, z, 1));
        camera.resolve();
    }

    cCameraTestKernel scene;
    cCaptureLog log;
    cSteppedPhysics physics;
    cObject target;
    float z = 0.0f;
};

} // namespace

TEST_F(AttachedCamera, PublishesTheFieldOfViewOfItsSpeedCurveScaledByNitro)
{
    cAttachedCamera camera;
    auto* environment = dynamic_cast<cFovEnvironment*>(camera.getEnvironment());
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->added, "13 cCindervaleFollowCameraNativeStruct");
    // The camera overwrites the block's initial 0 with FLT_MAX on construction; a real value
    // arrives with the first resolve.
    EXPECT_EQ(environment->fov, FLT_MAX);
    camera.setObject(&target);
    camera.setOffset(0, 1, 0);
    camera.setCurvePoint(0, 0, 60, 0);
    // With 60 degrees at speed 0 and 80 at 100, a speed of 50 lies halfway and gives 70.
    camera.setCurvePoint(1, 100, 80, 0);

    driveAt(camera, 50);
    EXPECT_NEAR(camera.getSpeed(), 50.0f, 1e-3f);
    EXPECT_NEAR(environment->fov, 70.0f * kDegreesToRadians, 1e-5f);
    EXPECT_EQ(environment->commits, 1);
    const glm::mat4 world = matrixAt(camera.getViewMatrix());
    EXPECT_TRUE(nearVector(world[3], glm::vec4(0, 1, z, 1), 1e-4f));
    EXPECT_TRUE(nearVector(world[2], glm::vec4(0, 1, 0, 0), 1e-3f));
    // Beyond the last point the curve holds its end value, so 150 still gives 80.
    driveAt(camera, 150);
    EXPECT_NEAR(environment->fov, 80.0f * kDegreesToRadians, 1e-5f);

    // Nitro factor 1.5 smoothed with weight 1: (1 x 1 + 1.5) / 2.
    camera.setNitroCurvePoint(0, 0, 1, 1);
    camera.setNitroCurvePoint(1, 1, 2, 1);
    // Nitro 0.5 lies halfway between the factors 1 and 2, giving 1.5. The smoothing then yields
    // 1.25, and 1.25 x 80 makes 100 degrees.
    camera.setNitro(0.5f, 1.0f);
    driveAt(camera, 150);
    EXPECT_NEAR(environment->fov, 1.25f * 80.0f * kDegreesToRadians, 1e-5f);

    // The published value is the projection's field of view.
    const float* projection = camera.getProjectionMatrix(1.0f, 0.3f, 1.0f, 10.0f);
    // Element 5 is the cotangent of half the vertical angle, about 0.839 for 100 degrees.
    EXPECT_NEAR(projection[5], 1.0f / std::tan(environment->fov / 2.0f), 1e-4f);
    EXPECT_EQ(camera.getFov(), environment->fov);
}

TEST_F(AttachedCamera, AnEmptySpeedCurvePublishesZero)
{
    cAttachedCamera camera;
    camera.setObject(&target);
    driveAt(camera, 50);
    // With no points the result is 0 at a speed of 50, and the initial FLT_MAX is replaced.
    EXPECT_EQ(*camera.getPublishedFov(), 0.0f);
}

TEST_F(AttachedCamera, ASpeedDropWhileArmedShakesByItsSize)
{
    const struct {
        float drop;
        float strength;
    } cases[] = {{30, 3}, {10, 1}, {100, 8}, {9, 0}};
    for (const auto& c : cases) {
        z = 0.0f;
        // The target returns to the start before the new camera receives it, so the first step
        // measures 120 and not the jump back from the previous case.
        target.getTransform()->setPosition(glm::vec4(0, 0, 0, 1));
        cAttachedCamera camera;
        camera.setObject(&target);
        camera.setFadeShake(1.0f, 0, 0, 1, 1);
        driveAt(camera, 120);
        // Arming comes once 120 is reached, so the next step is the one whose drop counts.
        camera.armShake();
        driveAt(camera, 120 - c.drop);
        EXPECT_NEAR(camera.getCollisionStrength(), c.strength, 1e-3f) << "drop " << c.drop;
    }
}

TEST_F(AttachedCamera, WithoutPhysicsOrWhileFrozenItDoesNotMove)
{
    cAttachedCamera camera;
    camera.setObject(&target);
    const glm::mat4 before = matrixAt(camera.getViewMatrix());
    camera.setFrozen(1);
    EXPECT_FALSE(camera.resolve());
    camera.setFrozen(0);
    scene.kernel.instance(ClassID::PHYSICS) = nullptr;
    target.getTransform()->setPosition(glm::vec4(3, 0, 0, 1));
    // The target has moved by 3, so an unchanged matrix shows that resolve did nothing, although
    // it returns true here and false while frozen.
    EXPECT_TRUE(camera.resolve());
    EXPECT_TRUE(nearMatrix(matrixAt(camera.getViewMatrix()), before));
}
