#include "cameraTestKernel.h"

#include "engine/render/cFixedCamera.h"
#include "engine/render/cMenuCamera.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cfenv>

namespace {

class MenuCamera : public ::testing::Test {
protected:
    cFixedCamera* wayPoint(float x, float y, float z, float angleY = 0.0f)
    {
        auto* camera = new cFixedCamera;
        camera->setPosition(glm::vec4(x, y, z, 1));
        camera->setRotation(90, angleY, 0);
        wayPoints.emplace_back(camera);
        return camera;
    }
    void step(float dt)
    {
        scene.timer.delta = dt;
        camera.resolve();
    }
    glm::vec3 position() { return glm::vec3(matrixAt(camera.getViewMatrix())[3]); }

    cCameraTestKernel scene;
    cCaptureLog log;
    std::vector<std::unique_ptr<cFixedCamera>> wayPoints;
    cMenuCamera camera;
};

} // namespace

TEST_F(MenuCamera, JumpsToTheFirstCameraThenGlidesEasedToTheNext)
{
    cFixedCamera* a = wayPoint(0, 0, 0);
    cFixedCamera* b = wayPoint(8, 0, 0);
    camera.setNextCamera(a);
    EXPECT_TRUE(camera.isTransitionDone());
    EXPECT_TRUE(nearVector(glm::vec4(position(), 0), glm::vec4(0.0f)));

    camera.setNextCamera(b);
    EXPECT_EQ(camera.getDuration(), 1.0f);
    step(0.5f);
    // t = 1 - (1 - 0.5)^3 = 0.875.
    EXPECT_NEAR(position().x, 7.0f, 1e-4f);
    // The same camera again starts nothing.
    camera.setNextCamera(b);
    EXPECT_EQ(camera.getElapsed(), 0.5f);

    // Interrupted 0.25 s before its end, the next transition takes 0.75 s.
    step(0.25f);
    camera.setNextCamera(a);
    EXPECT_NEAR(camera.getDuration(), 0.75f, 1e-6f);
    step(1.0f);
    EXPECT_TRUE(camera.isTransitionDone());
    EXPECT_NEAR(position().x, 0.0f, 1e-4f);
    EXPECT_EQ(camera.getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX),
              a->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
}

TEST_F(MenuCamera, AQueueMakesASplineThroughItsCameras)
{
    camera.setNextCamera(wayPoint(0, 0, 0));
    camera.addCameraToQueue(wayPoint(4, 0, 0));
    camera.addCameraToQueue(wayPoint(4, 0, 6));
    EXPECT_EQ(camera.getQueueCount(), 3);
    EXPECT_EQ(camera.getDuration(), 2.0f);
    // Eased t = 0.5 at elapsed 2 (1 - 0.5^(1/3)) s: exactly at the first queued camera.
    step(2.0f * (1.0f - std::cbrt(0.5f)));
    EXPECT_TRUE(nearVector(glm::vec4(position(), 0), glm::vec4(4, 0, 0, 0), 1e-4f));
    step(2.0f);
    EXPECT_TRUE(nearVector(glm::vec4(position(), 0), glm::vec4(4, 0, 6, 0), 1e-4f));

    // A fourth camera ends the spline there (the knot table holds four poses).
    camera.addCameraToQueue(wayPoint(1, 0, 0));
    camera.addCameraToQueue(wayPoint(2, 0, 0));
    camera.addCameraToQueue(wayPoint(3, 0, 0));
    camera.addCameraToQueue(wayPoint(9, 0, 0));
    EXPECT_EQ(camera.getQueueCount(), cMenuCamera::MAX_QUEUE);
    step(5.0f);
    EXPECT_NEAR(position().x, 9.0f, 1e-4f);
}

// Ending a flight at once puts the camera at the flight's end, turned as that camera, whether the
// flight went to one camera or along a queue; resting there, the next frame keeps it.
TEST_F(MenuCamera, AFlightEndedAtOnceStandsAtItsLastCamera)
{
    camera.setNextCamera(wayPoint(0, 0, 0));
    camera.setNextCamera(wayPoint(8, 0, 0, 30));
    step(0.1f);
    camera.finishTransition();
    EXPECT_TRUE(camera.isTransitionDone());
    EXPECT_TRUE(nearVector(glm::vec4(position(), 0), glm::vec4(8, 0, 0, 0), 1e-4f));
    EXPECT_NEAR(camera.getCurrentAngles().y, 30.0f, 1e-4f);
    step(0.1f);
    EXPECT_TRUE(nearVector(glm::vec4(position(), 0), glm::vec4(8, 0, 0, 0), 1e-4f));

    camera.addCameraToQueue(wayPoint(4, 0, 0));
    camera.addCameraToQueue(wayPoint(4, 0, 6));
    step(0.1f);
    camera.finishTransition();
    EXPECT_EQ(camera.getQueueCount(), 0);
    EXPECT_TRUE(nearVector(glm::vec4(position(), 0), glm::vec4(4, 0, 6, 0), 1e-4f));
    // A camera at rest stays where it is.
    camera.finishTransition();
    EXPECT_TRUE(nearVector(glm::vec4(position(), 0), glm::vec4(4, 0, 6, 0), 1e-4f));
}

TEST_F(MenuCamera, RestingItDriftsOnlyWithBothAmplitudes)
{
    camera.setNextCamera(wayPoint(0, 0, 0));
    camera.setIdleMovement(1, 0, 1);
    for (int i = 0; i < 5; ++i)
        step(0.1f);
    EXPECT_TRUE(nearVector(glm::vec4(position(), 0), glm::vec4(0.0f)));
    camera.setIdleMovement(1, 1, 1);
    for (int i = 0; i < 5; ++i)
        step(0.1f);
    const glm::vec3 drifted = position();
    EXPECT_GT(glm::length(drifted), 0.0f);
    EXPECT_LE(std::abs(drifted.x), 1.5f);
    EXPECT_EQ(drifted.z, 0.0f);
}

TEST_F(MenuCamera, RefusesWhatIsNotAFixedCamera)
{
    cMenuCamera other;
    camera.setNextCamera(&other);
    EXPECT_TRUE(log.contains("camera->classId == ClassID::CAMERA_FIXED"));
    camera.addCameraToQueue(nullptr);
    EXPECT_TRUE(log.contains("camera != NULL"));
    EXPECT_EQ(camera.getQueueCount(), 0);
    camera.getProjectionMatrix(1, 1, 1, 2);
    EXPECT_TRUE(log.contains("targetCamera != NULL"));
}

// A drift too small to see is none: its offsets, squared, would underflow, which the crash
// report traps.
TEST_F(MenuCamera, ADriftTooSmallToSeeNeverUnderflows)
{
    camera.setNextCamera(wayPoint(0, 0, 0));
    std::feclearexcept(FE_ALL_EXCEPT);
    for (const float amplitude : {1e-20f, 1e-12f}) {
        camera.setIdleMovement(amplitude, amplitude, 1);
        for (int i = 0; i < 50; ++i)
            step(0.1f);
    }
    EXPECT_FALSE(std::fetestexcept(FE_UNDERFLOW));
    EXPECT_TRUE(nearVector(glm::vec4(position(), 0), glm::vec4(0.0f)));
}
